/*
 * ParallaxObject runs a settings script that names its layers, clip size, an init function and a
 * head start. On each tick it scrolls every ParallaxLayer and calls the layer's script "trigger"
 * when the layer wraps. A ParallaxLayer is a sprite holding two copies of its background, the
 * second spacing times the image width to the right, and scroll keeps its X within (-period, 0].
 * The distance is elapsed time times the object's speed times the layer's multiplier. Both classes
 * are declared to scripts, with the speeds, the spacing and getLayer exposed.
 */
#include "game/shell/ParallaxObject.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

float quadWidth(const Sprite& sprite)
{
    // The background's width; scroll multiplies it by the spacing to get the wrap period.
    return sprite.getSize().x;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void ParallaxLayer::registerClass(LuaState* state)
{
    registerLuaClass(state, "ParallaxLayer", "Sprite", &Sprite::registerClass, &ParallaxLayer::exportToLua);
}

void ParallaxObject::registerClass(LuaState* state)
{
    registerLuaClass(state, "ParallaxObject", "Object", &Object::registerClass, &ParallaxObject::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void ParallaxLayer::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("speedMultiplier", [](ParallaxLayer* layer) { return layer->getSpeedMultiplier(); });
    binder.propertySetter("speedMultiplier", [](ParallaxLayer* layer, float value) { layer->setSpeedMultiplier(value); });
    binder.propertyGetter("spacing", [](ParallaxLayer* layer) { return layer->getSpacing(); });
    binder.propertySetter("spacing", [](ParallaxLayer* layer, float value) { layer->setSpacing(value); });
}

void ParallaxObject::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("speed", [](ParallaxObject* object) { return object->getSpeed(); });
    binder.propertySetter("speed", [](ParallaxObject* object, float value) { object->setSpeed(value); });
    binder.method("getLayer", [](ParallaxObject* object, int index) { return object->getLayer(index); });
}

// ---- construction ------------------------------------------------------------------------------

ParallaxLayer::ParallaxLayer()
{
    setLuaClass("ParallaxLayer");
}

ParallaxLayer::~ParallaxLayer() = default;

ParallaxObject::ParallaxObject()
{
    setLuaClass("ParallaxObject");
}

ParallaxObject::~ParallaxObject() = default;

// ---- setup -------------------------------------------------------------------------------------

void ParallaxLayer::setup(const LuaVar& description)
{
    Sprite::setup(description);
    utf8string background;
    // Without "background" no sprites are made and scroll always returns false.
    if (!description.readString("background", background))
        return;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    const std::shared_ptr<Image> image = resources && !background.empty() ? resources->getImage(background) : nullptr;
    SmartPtr<Sprite> first(new Sprite(image, 0.0f, 0.0f));
    m_backgroundSprites.push_back(first);
    addChild(first.get());
    // Placed one period to the right, e.g. width 1024 at spacing 1 puts it at x 1024.
    SmartPtr<Sprite> second(new Sprite(image, m_spacing * quadWidth(*first), 0.0f));
    m_backgroundSprites.push_back(second);
    addChild(second.get());
}

void ParallaxObject::setup(const LuaVar& description)
{
    Object::setup(description);
    utf8string fileName;
    // A missing settingsFile leaves fileName empty, and loadSettings still runs with it.
    description.readString("settingsFile", fileName);
    loadSettings(fileName);
}

void ParallaxObject::loadSettings(const utf8string& fileName)
{
    Application* app = Application::getInstance();
    LuaState* lua = app ? app->getLuaState() : nullptr;
    if (!lua)
        return;
    m_settings = lua->runFile(utf8string(SETTINGS_FOLDER) + fileName, 1, true);
    // A settings result that is false or nil leaves the object with no layers and no clip.
    if (!m_settings.isTrue())
        return;

    const LuaVar layers = m_settings["layers"].toLuaVar();
    if (layers.isTable()) {
        NX2::ObjectFactory* factory = app->getObjectFactory();
        for (const auto& entry : layers) {
            // Every entry goes through the object factory; entries that make no ParallaxLayer are
            // logged and skipped, and made layers are kept in m_layers and added as children.
            const SmartPtr<GameNode> made = factory ? factory->create(entry.value) : SmartPtr<GameNode>();
            auto* layer = dynamic_cast<ParallaxLayer*>(made.get());
            if (!layer) {
                log(utf8string("ParallaxObject: an entry of \"layers\" in ") + fileName + " makes no ParallaxLayer\n");
                continue;
            }
            m_layers.emplace_back(layer);
            addChild(layer);
        }
    } else if (!layers.isNil()) {
        log(utf8string("ParallaxObject: \"layers\" in ") + fileName + " is no table\n");
    }

    const float width = float(m_settings["width"].toLuaVar().toNumber());
    const float height = float(m_settings["height"].toLuaVar().toNumber());
    // The clip starts at the object's position as it stands when the settings load.
    setClipRectangle({getX(), getY(), width, height});

    const LuaVar init = m_settings["init"].toLuaVar();
    // init is called with the object's script table.
    if (init.isTrue())
        init.call(luaTable);

    int start = 0;
    // Integer division drops the remainder, so a start under one step runs no tick; each step goes
    // through tick, so triggers can fire during the head start.
    if (m_settings.readInt("start", start))
        for (int i = 0; i < start / LEAD_STEP_MS; ++i)
            tick(LEAD_STEP_MS);
}

// ---- frames ------------------------------------------------------------------------------------

bool ParallaxLayer::scroll(int elapsedMs, float speed)
{
    if (m_backgroundSprites.empty())
        return false;
    const float period = m_spacing * quadWidth(*m_backgroundSprites.back());
    // Without a period there is nothing to wrap into.
    if (!(period > 0.0f))
        return false;
    // E.g. 100 ms at speed -200 and multiplier 0.5 moves the layer by -10.
    const float d = float(elapsedMs) * speed * m_speedMultiplier / 1000.0f;
    const float moved = getX() + d;
    if (!std::isfinite(moved))
        return false;
    // The whole wrap in one step, whatever the distance; the same result as stepping a period at a
    // time (a still layer at 0 goes to -period and back, and counts as wrapped).
    const double p = period;
    double x = moved;
    bool wrapped = false;
    // E.g. at period 1024, x = 5 gives floor(5/1024) + 1 = 1 period off, so x becomes -1019.
    if (x >= 0.0) {
        wrapped = true;
        x -= (std::floor(x / p) + 1.0) * p;
        if (x >= 0.0)
            x -= p;
    }
    // E.g. x = -1030 gives floor(6/1024) + 1 = 1 period on, so x becomes -6; the two checks after
    // that catch rounding past either end.
    if (x <= -p) {
        wrapped = true;
        x += (std::floor((-p - x) / p) + 1.0) * p;
        if (x <= -p)
            x += p;
        if (x > 0.0)
            x = 0.0;
    }
    float result = float(x);
    // Narrowing may land on the excluded end.
    if (result <= -period)
        result = std::min(result + period, 0.0f);
    setX(result);
    return wrapped;
}

void ParallaxObject::tick(int ms)
{
    Object::tick(ms);
    // A trigger may add layers (through setup): the list is read afresh at every step.
    for (size_t i = 0; i < m_layers.size(); ++i) {
        // The copy keeps the layer alive while its trigger runs script code.
        const SmartPtr<ParallaxLayer> layer = m_layers[i];
        if (!layer->scroll(ms, m_speed))
            continue;
        const LuaVar trigger = layer->getLuaTable()["trigger"].toLuaVar();
        if (trigger.isCallable())
            trigger.call(luaTable, layer->getLuaTable());
    }
}

ParallaxLayer* ParallaxObject::getLayer(int index) const
{
    // An index outside the list gives null instead of failing.
    if (index < 0 || size_t(index) >= m_layers.size())
        return nullptr;
    return m_layers[size_t(index)].get();
}
