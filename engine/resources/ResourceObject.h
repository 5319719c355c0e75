#pragma once
// The base of every named resource (images, fonts, masks, particle libraries, shaders, sounds,
// streams): its id, its file, the folder it loads in, whether it is loaded and why it failed.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/ToStringable.h"

#include <cstdint>

namespace NX2 {

class LuaState;
class LuaVar;
class ResourceManager;

// Reads a resource's file for it; shared between resources of one file through the manager.
class Loader {
public:
    virtual ~Loader() = default;
    // Opens the file and reads its header.
    virtual bool open() = 0;
    // Decodes the content into memory.
    virtual bool prepare() = 0;
    // Frees the decoder state and the file.
    virtual void close() = 0;
    virtual bool isSameAs(const Loader& other) const = 0;
    virtual bool isReady() const { return true; }
};

class ResourceObject : public BaseObject, public ToStringable {
public:
    enum Error : int32_t {
        ErrorNone = -1,
        ErrorUnspecified = 0,
        ErrorOutOfMemory = 1,
        ErrorPrerequisites = 2,
        ErrorFileNotFound = 3,
        ErrorFileNameEmpty = 4,
        ErrorInvalidFormat = 5,
        ErrorSubResource = 6,
        ErrorTooBig = 7,
    };

    ResourceObject() = default;
    explicit ResourceObject(const utf8string& file);
    ~ResourceObject() override = default;

    // Declares the Lua class "ResourceObject" (no base); resource classes declare theirs on it.
    static void registerClass(LuaState* state);
    // The factory's set-up: the description's properties.
    void setup(const LuaVar& description) { readProperties(description); }

    // "id" and "workDir" when strings; "file" when a string, normalised without a leading "/".
    virtual void readProperties(const LuaVar& description);
    virtual void layout() {}
    virtual void prepareLoader(ResourceManager* /*manager*/) {}
    // Loads, then either marks the resource loaded or sets an error.
    virtual void load(ResourceManager* manager) = 0;
    virtual void unload();
    virtual bool isSameAs(const ResourceObject& other) const;
    // Whether the loaded object is at hand (held, or still alive elsewhere).
    virtual bool isAvailable() const = 0;
    // The quoted file name, " Loaded." when loaded, and the error with its code when there is one.
    virtual utf8string getStatusText() const;
    virtual void setLoaded() { m_loaded = true; }
    virtual void setError(int32_t code) { m_error = code; }

    static utf8string getErrorText(int32_t code);

    const utf8string& getId() const { return m_id; }
    void setId(const utf8string& id) { m_id = id; }
    const utf8string& getFile() const { return m_file; }
    void setFile(const utf8string& file);
    const utf8string& getWorkDir() const { return m_workDir; }
    bool isLoaded() const { return m_loaded; }
    int32_t getError() const { return m_error; }

protected:
    // For kinds whose content their own part decodes later: loaded when an archive holds the file
    // (in the manager's work folder), else error 3, or 4 without a file name.
    void loadFileOnly(ResourceManager* manager);

    utf8string m_id;
    utf8string m_file;
    utf8string m_workDir;
    bool m_loaded = false;
    int32_t m_error = ErrorNone;
};

} // namespace NX2
