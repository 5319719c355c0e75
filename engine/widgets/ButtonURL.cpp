/*
 * Extends the button so that a click first hands the stored address to the platform's shell open
 * call on the game window, then runs the base click report. setup reads the address and may
 * replace the image with one loaded from a file through the resource manager, using a given frame
 * count. reset clears the address after the base reset.
 */
#include "engine/widgets/ButtonURL.h"

#include "engine/app/Application.h"
#include "engine/app/PlatformUtils.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

namespace {

constexpr int32_t DEFAULT_FILE_FRAMES = 4;

} // namespace

void ButtonURL::registerClass(LuaState* state)
{
    registerLuaClass(state, "ButtonURL", "Button", &Button::registerClass, nullptr);
}

ButtonURL::ButtonURL()
{
    setLuaClass("ButtonURL");
}

void ButtonURL::setup(const LuaVar& description)
{
    Button::setup(description);
    // Either key spelling is accepted, but saving writes only "URL".
    description.readString("url|URL", m_url);
    utf8string file;
    if (description.readString("file", file)) {
        int32_t frames = DEFAULT_FILE_FRAMES;
        // A "frames" entry that is missing or unreadable leaves the count at 4.
        description.readInt("frames", frames);
        loadImageFile(file, frames);
    }
}

// A file that does not load leaves the image as it is.
void ButtonURL::loadImageFile(const utf8string& file, int32_t frames)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (!resources)
        return;
    auto resource = std::make_shared<ResourceImage>(app->getRenderer(), file, frames);
    resources->loadResource(resource);
    if (resource->getError() != ResourceObject::ErrorNone)
        return;
    if (std::shared_ptr<Image> image = resource->getImage())
        setImage(image);
}

void ButtonURL::saveDescription(LuaVar& description)
{
    Button::saveDescription(description);
    if (!m_url.empty())
        description["URL"] = m_url;
}

void ButtonURL::reset()
{
    Button::reset();
    m_url.clear();
}

void ButtonURL::fireOnClick()
{
    Application* app = Application::getInstance();
    // The address is opened before the script's onClick runs; without an application, the window
    // passed is null.
    shellOpen(app ? app->getGameWindow() : nullptr, m_url, utf8string(), utf8string());
    Button::fireOnClick();
}

} // namespace NX2
