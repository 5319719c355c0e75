#pragma once
// A level object showing endlessly scrolling horizontal layers inside a fixed window. A settings
// script under "script/parallax/" lists the layers (each a ParallaxLayer description), the
// window's size, an optional "init" and a lead time; every frame each layer moves by the object's
// speed times its own multiplier and wraps around, calling the layer's "trigger" when it does.

#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <vector>

// One layer: its background picture twice, side by side, the layer's x wrapping so that the two
// copies tile without end.
class ParallaxLayer : public NX2::Sprite {
public:
    using ParallaxLayerFactory = NX2::NodeFactoryOf<ParallaxLayer>;

    ParallaxLayer();
    ~ParallaxLayer() override;

    // Declares "Sprite" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite's keys, then "background": the two copies, the second a spacing of widths on.
    void setup(const NX2::LuaVar& description) override;

    // Moves by elapsedMs × speed × multiplier / 1000 and wraps into (−period, 0]; true when it
    // wrapped. A layer without copies, or with no period, stays where it is.
    bool scroll(int elapsedMs, float speed);

    float getSpeedMultiplier() const { return m_speedMultiplier; }
    void setSpeedMultiplier(float multiplier) { m_speedMultiplier = multiplier; }
    float getSpacing() const { return m_spacing; }
    void setSpacing(float spacing) { m_spacing = spacing; }
    const std::vector<NX2::SmartPtr<NX2::Sprite>>& getBackgroundSprites() const { return m_backgroundSprites; }

private:
    float m_speedMultiplier = 1.0f;
    float m_spacing = 1.0f;
    std::vector<NX2::SmartPtr<NX2::Sprite>> m_backgroundSprites;
};

class ParallaxObject : public Object {
public:
    using ParallaxObjectFactory = NX2::NodeFactoryOf<ParallaxObject>;
    static constexpr const char* SETTINGS_FOLDER = "script/parallax/";
    static constexpr int LEAD_STEP_MS = 100;

    ParallaxObject();
    ~ParallaxObject() override;

    // Declares "Object" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's keys, then "settingsFile", whose script builds the layers.
    void setup(const NX2::LuaVar& description) override;
    void tick(int ms) override;

    // Runs the settings script and builds from what it returns; a second call adds further layers.
    void loadSettings(const NX2::utf8string& fileName);
    // Null outside the list.
    ParallaxLayer* getLayer(int index) const;

    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    const NX2::LuaVar& getSettings() const { return m_settings; }
    const std::vector<NX2::SmartPtr<ParallaxLayer>>& getLayers() const { return m_layers; }

private:
    float m_speed = 100.0f;
    NX2::LuaVar m_settings;
    std::vector<NX2::SmartPtr<ParallaxLayer>> m_layers;
};
