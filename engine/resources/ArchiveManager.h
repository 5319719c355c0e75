#pragma once
// The list of mounted archives. The archive mounted last is searched first; "root", the
// current folder, is mounted by the constructor and so is always searched last.

#include "engine/app/utf8string.h"

#include <memory>
#include <vector>

namespace NX2 {

class Archive;
class ArchiveFile;
class LuaVar;

class ArchiveManager {
public:
    ArchiveManager();
    virtual ~ArchiveManager();
    ArchiveManager(const ArchiveManager&) = delete;
    ArchiveManager& operator=(const ArchiveManager&) = delete;

    // The application script's "ArchiveManager" entry: mounts every {path, id, enc} of its
    // table "archives", in table order.
    virtual void init(const LuaVar& entry);

    // Mounts one archive. "%l" becomes the language name + ".lproj"; a path with "%L" mounts
    // twice: with "%L" removed (searched first) and, as id + "_loc", with "%L" replaced by "_"
    // and the case-folded language name. A path that names nothing mounts nothing.
    void addArchive(const utf8string& id, const utf8string& path, bool enc = false,
                    const utf8string& prefix = utf8string());

    // The standard mounts of a data folder (empty: the current folder).
    void mountStandardArchives(const utf8string& dataFolder);

    bool fileExists(const utf8string& path);
    // From the first archive in search order that can open it; empty when none can.
    std::shared_ptr<ArchiveFile> openFile(const utf8string& path);

    // In search order: index 0 is searched first.
    const std::vector<std::shared_ptr<Archive>>& archives() const { return m_archives; }

protected:
    // The user's language for "%l" and "%L".
    virtual utf8string userLanguage() const;

private:
    bool isLookupAllowed(const utf8string& path) const;

    std::vector<std::shared_ptr<Archive>> m_archives;
};

} // namespace NX2
