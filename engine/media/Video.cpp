/*
 * Holds what every video node shares and binds it to Lua. The script properties and methods
 * forward to the virtual playback operations of the concrete kind, so a script's "paused = true"
 * reaches its pause. setCustomStream resolves a resource name to a sound stream through the
 * application's resource manager.
 */
#include "engine/media/Video.h"

#include "engine/app/Application.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

Video::Video(const utf8string& fileName) : m_fileName(fileName)
{
    setLuaClass("Video");
}

Video::~Video() { m_customStream.reset(); }

// ---- registration -----------------------------------------------------------------------------

void Video::registerClass(LuaState* state)
{
    // "Sprite" is the parent, so the sprite's script members also work on videos.
    registerLuaClass(state, "Video", "Sprite", &Sprite::registerClass, &Video::exportToLua);
}

void Video::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("playing", [](Video* v) { return v->isPlaying(); });
    binder.propertyGetter("paused", [](Video* v) { return v->isPaused(); });
    // Setting false calls play, so it also opens a video that has no playback state yet.
    binder.propertySetter("paused", [](Video* v, bool paused) { v->setPaused(paused); });
    binder.propertyGetter("volume", [](Video* v) { return v->getVolume(); });
    binder.propertySetter("volume", [](Video* v, float volume) {
        // The script's value goes through soundNumber, with the current volume and a label naming
        // the file, before it reaches the virtual setVolume.
        v->setVolume(soundNumber(volume, v->getVolume(), "Video '" + v->getFileName() + "'", "volume"));
    });
    binder.propertyGetter("fileName", [](Video* v) { return v->getFileName(); });
    binder.propertyGetter("holdLastFrame", [](Video* v) { return v->getHoldLastFrame(); });
    binder.propertySetter("holdLastFrame", [](Video* v, bool hold) { v->setHoldLastFrame(hold); });
    // looped can only be set from scripts; "holdLastFrame" can also be read.
    binder.propertySetter("looped", [](Video* v, bool looped) { v->setLooped(looped); });
    binder.propertySetter("customStream", [](Video* v, utf8string name) { v->setCustomStream(name); });
    binder.method("open", [](Video* v, utf8string name) { return v->open(name); });
    binder.method("play", [](Video* v) { v->play(); });
    binder.method("pause", [](Video* v) { v->pause(); });
    binder.method("stop", [](Video* v) { v->stop(); });
    // The flag is passed on to hide, which pauses only when it is true.
    binder.method("hide", [](Video* v, bool pause) { v->hide(pause); });
    binder.method("show", [](Video* v, bool play) { v->show(play); });
}

// ---- operations -------------------------------------------------------------------------------

bool Video::open(const utf8string& fileName)
{
    if (fileName != m_fileName)
        m_fileName = fileName;
    // The base only records the name; opening the file is left to the override.
    return !m_fileName.empty();
}

void Video::setPaused(bool paused)
{
    if (paused)
        pause();
    else
        play();
}

void Video::hide(bool pauseToo)
{
    setVisible(false);
    if (pauseToo)
        pause();
}

void Video::show(bool playToo)
{
    setVisible(true);
    if (playToo)
        play();
}

void Video::setCustomStream(const utf8string& resourceName)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Without an application, a resource manager or a stream of that name, any earlier stream is
    // dropped.
    m_customStream = resources ? resources->getStream(resourceName) : nullptr;
}

} // namespace NX2
