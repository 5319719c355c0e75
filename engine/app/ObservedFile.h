#pragma once
// Base of files whose content may be supplied from outside the program (the player list's
// observer overrides the notifications to queue the texts under its own lock).

#include "engine/app/Interface.h"
#include "engine/app/utf8string.h"

#include <cstddef>

namespace NX2 {

class ObservedFile : public Interface {
public:
    ObservedFile(const utf8string& fileName, const utf8string& path, const utf8string& extra)
        : m_fileName(fileName), m_path(path), m_extra(extra)
    {
    }

    virtual bool onContent(const char* /*text*/, size_t /*length*/) { return true; }
    virtual bool onContentAt(int /*index*/, const char* /*text*/, size_t /*length*/) { return true; }

    const utf8string& getFileName() const { return m_fileName; }
    const utf8string& getPath() const { return m_path; }

private:
    utf8string m_fileName;
    utf8string m_path;
    utf8string m_extra;
};

} // namespace NX2
