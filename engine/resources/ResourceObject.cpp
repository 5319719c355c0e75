/*
 * Holds the state every resource kind shares. setFile normalises names, so isSameAs compares a
 * single spelling. readProperties reads the id, work folder and file. loadFileOnly checks that the
 * file can be read, seen from the manager's work folder. unload resets the loaded flag and the
 * error, and the status text reports all three.
 */
#include "engine/resources/ResourceObject.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <string>

namespace NX2 {

ResourceObject::ResourceObject(const utf8string& file)
{
    setFile(file);
}

void ResourceObject::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceObject", "", nullptr, nullptr);
}

void ResourceObject::setFile(const utf8string& file)
{
    // An empty name stays empty, so it is never normalised into some other path.
    m_file = file.empty() ? file : normalizeRelativePath(file);
}

void ResourceObject::readProperties(const LuaVar& description)
{
    description.readString("id", m_id);
    description.readString("workDir", m_workDir);
    utf8string file;
    // The file is replaced only when the description has a "file" string. Otherwise the one given
    // to the constructor is kept.
    if (description.readString("file", file))
        setFile(file);
}

void ResourceObject::loadFileOnly(ResourceManager* manager)
{
    if (m_file.empty()) {
        setError(ErrorFileNameEmpty);
        return;
    }
    if (!Application::readFile(manager ? manager->resolvePath(m_file) : m_file)) {
        setError(ErrorFileNotFound);
        return;
    }
    setLoaded();
}

void ResourceObject::unload()
{
    // Clearing the error as well lets a failed resource start its next load afresh.
    m_loaded = false;
    m_error = ErrorNone;
}

bool ResourceObject::isSameAs(const ResourceObject& other) const
{
    // Two resources without a file never count as the same, even though their empty names are
    // equal.
    return !m_file.empty() && m_file == other.m_file;
}

utf8string ResourceObject::getErrorText(int32_t code)
{
    switch (code) {
    case ErrorNone:
        return "None.";
    case ErrorUnspecified:
        return "Unspecified.";
    case ErrorOutOfMemory:
        return "Out of memory.";
    case ErrorPrerequisites:
        return "Prerequisites not fulfilled.";
    case ErrorFileNotFound:
        return "File not found.";
    case ErrorFileNameEmpty:
        return "Filename is empty.";
    case ErrorInvalidFormat:
        return "Invalid format.";
    case ErrorSubResource:
        return "A sub-resource didn't load.";
    case ErrorTooBig:
        return "The file or the dimensions is too big.";
    default:
        return "Unknown.";
    }
}

utf8string ResourceObject::getStatusText() const
{
    // For example, file "a.png", loaded, with error 3 gives "\"a.png\" Loaded. Error: File not
    // found. [3]".
    utf8string text = "\"" + m_file + "\"";
    if (m_loaded)
        text += " Loaded.";
    if (m_error != ErrorNone)
        text += " Error: " + getErrorText(m_error) + " [" + std::to_string(m_error) + "]";
    return text;
}

} // namespace NX2
