#pragma once
// The one application object: owner of every engine manager and the central message sender.

#include "engine/app/MessageSender.h"
#include "engine/resources/ArchiveManager.h"

#include <memory>

namespace NX2 {

class ArchiveFile;

// The application is the archive manager: every content file is read through its mounts.
class Application : public ArchiveManager, public MessageSender {
public:
    Application();
    ~Application() override;

    // Null before the program entry stores the application and after it is deleted.
    static Application* getInstance();
    static void setInstance(Application* app);

    // A content file from the first mounted archive that holds it; without an application,
    // the name is opened on disk. Empty when it cannot be opened.
    static std::shared_ptr<ArchiveFile> readFile(const utf8string& name);

    // The game's id from the application script: it names the saved-data folder and the
    // single-instance lock.
    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }

private:
    utf8string m_name = "<untitled>";
};

} // namespace NX2
