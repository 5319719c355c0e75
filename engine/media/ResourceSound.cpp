/*
 * Loads the resource kinds Sound and Stream from resource lists. Each keeps a strong pointer while
 * loaded and a weak one after unload, so load first takes back a sound or stream still held
 * elsewhere instead of making a new one. When the resolved path is not in the archives, other
 * extensions are tried in turn and the first found replaces m_file; if none is found the asked
 * name is logged and ErrorFileNotFound is set. List numbers go through soundNumber, so a NaN keeps
 * the default.
 */
#include "engine/media/ResourceSound.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/media/ResourceStream.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

namespace {

bool archiveHolds(const utf8string& path)
{
    Application* app = Application::getInstance();
    // False without an application, so every lookup then counts as missing.
    return app && app->fileExists(path);
}

utf8string replaced(utf8string text, const char* from, const char* to)
{
    text.replaceAll(from, to);
    return text;
}

// A resource list is the game maker's to edit: a number there may be NaN.
void readNumber(const LuaVar& description, const char* key, float& out, const utf8string& resource)
{
    const LuaVar value = description[key].toLuaVar();
    // An absent or non-number key leaves out unchanged.
    if (value.isNumber())
        out = soundNumber(value.toNumber(), out, resource, key);
}

// How log lines name a resource: its id, else its file.
utf8string labelOf(const char* kind, const utf8string& id, const utf8string& file)
{
    return utf8string(kind) + " '" + (id.empty() ? file : id) + "'";
}

utf8string resolved(ResourceManager* manager, const utf8string& file)
{
    // Without a manager the file name is looked up as given.
    return manager ? manager->resolvePath(file) : file;
}

} // namespace

// ---- ResourceSound ----

ResourceSound::~ResourceSound() = default;

void ResourceSound::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceSound", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceSound::readProperties(const LuaVar& description)
{
    ResourceObject::readProperties(description);
    const utf8string label = labelOf("Sound", m_id, m_file);
    readNumber(description, "volume", m_volume, label);
    readNumber(description, "panning", m_panning, label);
    readNumber(description, "pitch", m_pitch, label);
    // Matches ".ogg" or ".m4a" anywhere in the path, not only at its end, and gives the name
    // without its extension a ".mp3".
    if (m_file.str().find(".ogg") != std::string::npos || m_file.str().find(".m4a") != std::string::npos)
        m_file = removeExtension(m_file) + ".mp3";
}

std::shared_ptr<Sound> ResourceSound::makeSound(float volume, float panning, float pitch) const
{
    return std::make_shared<Sound>(volume, panning, pitch);
}

void ResourceSound::load(ResourceManager* manager)
{
    // An earlier sound still held elsewhere is reused as it is, with no file lookup or reload.
    if (!m_sound)
        m_sound = m_weakSound.lock();
    if (m_sound) {
        setLoaded();
        return;
    }
    m_sound = makeSound(m_volume, m_panning, m_pitch);
    m_weakSound = m_sound;
    if (!archiveHolds(resolved(manager, m_file))) {
        const utf8string asked = m_file;
        // The letters are replaced anywhere in the path, a folder's name included.
        const utf8string candidates[] = {
            replaced(replaced(m_file, "m4a", "mp3"), "ogg", "mp3"),
            replaced(replaced(replaced(m_file, "m4a", "mp3"), "ogg", "mp3"), "mp3", "m4a"),
            replaced(replaced(replaced(replaced(m_file, "m4a", "mp3"), "ogg", "mp3"), "mp3", "m4a"), "m4a", "ogg"),
        };
        // Each step works on the previous result: for "boom.ogg" the candidates are "boom.mp3",
        // "boom.m4a", then "boom.ogg"; for "boom.mp3" they are "boom.mp3", "boom.m4a", "boom.ogg".
        bool found = false;
        for (const utf8string& candidate : candidates) {
            m_file = candidate;
            if ((found = archiveHolds(resolved(manager, m_file))))
                break;
        }
        if (!found) {
            logf("Sound '%s' cannot be read: the file is missing\n", asked.c_str());
            setError(ErrorFileNotFound);
            return;
        }
    }
    // A file that is found but will not decode still ends loaded, with ErrorUnspecified set first.
    if (!m_sound->load(resolved(manager, m_file)))
        setError(ErrorUnspecified);
    setLoaded();
}

void ResourceSound::unload()
{
    ResourceObject::unload();
    // The weak pointer stays, so unload only drops this resource's own hold.
    m_sound.reset();
}

// ---- ResourceStream ----

ResourceStream::~ResourceStream() = default;

void ResourceStream::registerClass(LuaState* state)
{
    registerLuaClass(state, "ResourceStream", "ResourceObject", &ResourceObject::registerClass, nullptr);
}

void ResourceStream::readProperties(const LuaVar& description)
{
    ResourceObject::readProperties(description);
    const utf8string label = labelOf("Sound stream", m_id, m_file);
    readNumber(description, "volume", m_volume, label);
    readNumber(description, "panning", m_panning, label);
}

void ResourceStream::load(ResourceManager* manager)
{
    if (!m_stream)
        m_stream = m_weakStream.lock();
    if (m_stream) {
        setLoaded();
        return;
    }
    m_stream = std::make_shared<SoundStream>();
    m_weakStream = m_stream;
    // Without an application nothing can be read, so the stream fails before any lookup.
    if (!Application::getInstance()) {
        setError(ErrorFileNotFound);
        return;
    }
    if (!archiveHolds(resolved(manager, m_file))) {
        // Only the extension changes here.
        const utf8string asked = m_file;
        const utf8string base = removeExtension(m_file);
        bool found = false;
        // With base "theme", theme.mp3, theme.m4a and theme.ogg are tried in that order.
        for (const char* extension : {".mp3", ".m4a", ".ogg"}) {
            m_file = base + extension;
            if ((found = archiveHolds(resolved(manager, m_file))))
                break;
        }
        if (!found) {
            logf("Sound stream '%s' cannot be read: the file is missing\n", asked.c_str());
            setError(ErrorFileNotFound);
            return;
        }
    }
    // The archive file is opened now and kept on the stream with the list's volume and panning; a
    // failed open sets an error but still ends loaded.
    if (std::shared_ptr<ArchiveFile> file = Application::readFile(resolved(manager, m_file))) {
        m_stream->file = file;
        m_stream->baseVolume = m_volume;
        m_stream->panning = m_panning;
    } else {
        setError(ErrorFileNotFound);
    }
    setLoaded();
}

void ResourceStream::unload()
{
    ResourceObject::unload();
    m_stream.reset();
}

} // namespace NX2
