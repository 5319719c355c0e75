/*
 * Fills a calendar day cell with its children in one of two forms. The locked form is a disabled
 * lock button at the origin. The playable form is a day switch, an optional stars sprite and the
 * day's number, all centred on one point. Images and the font come from the application's resource
 * manager and are null when there is no application, so widgets are then made without a picture or
 * font. Each child is kept in a SmartPtr field and also added as a child; unlock swaps the lock
 * for the playable form at the lock's position.
 */
#include "game/shell/DaySprite.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/render/Color.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Switch.h"

using namespace NX2;

namespace {

const char* const kLockImage = "button_locked:calendar";
const char* const kDayImage = "button_day:calendar";
const char* const kStarsImage = "stars:calendar";
const char* const kDayFont = "font_iphone_big:default";
// The number sits a little above the switch's centre.
constexpr float kLabelRise = 9.0f;
// The number's ink on the day button.
const Color kLabelColor(1.0f, 0x59 / 255.0f, 0x0D / 255.0f, 0x02 / 255.0f);

// image() relies on this returning null, and then returns a null image instead of failing.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<Image> image(const char* key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void DaySprite::registerClass(LuaState* state)
{
    registerLuaClass(state, "DaySprite", "Sprite", &Sprite::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

DaySprite::DaySprite() : Sprite(nullptr, 0.0f, 0.0f)
{
    setLuaClass("DaySprite");
}

DaySprite::~DaySprite()
{
    // Releases each held child reference.
    m_dayLabel = nullptr;
    m_lockButton = nullptr;
    m_daySwitch = nullptr;
    m_starsSprite = nullptr;
}

// ---- filling -----------------------------------------------------------------------------------

void DaySprite::fillLocked()
{
    // Disabled so the lock takes no clicks; the field keeps a reference alongside the child list.
    m_lockButton = SmartPtr<Button>(new Button(image(kLockImage), 0.0f, 0.0f));
    m_lockButton->setEnabled(false);
    m_lockButton->setAnchorType(AnchorPoint::CENTER);
    addChild(m_lockButton.get());
}

void DaySprite::refreshLocked()
{
    // A cell never filled locked, or already unlocked, is left alone.
    if (!m_lockButton)
        return;
    m_lockButton->setImage(image(kLockImage));
    m_lockButton->setEnabled(false);
}

void DaySprite::fillPlayable(int shift, int stars, PointF p, std::function<void()> onClick)
{
    m_daySwitch = SmartPtr<Switch>(new Switch(nullptr, p.x, p.y));
    // The script gives the switch its look; what follows overrides what it must.
    if (Application* app = Application::getInstance()) {
        // The look is read only when "setups" is a table, and it is applied only when "swtch" is
        // one; otherwise the switch keeps its defaults.
        const LuaVar setups = app->getLuaGlobal("setups").toLuaVar();
        const LuaVar look = setups.isTable() ? setups["swtch"].toLuaVar() : LuaVar();
        if (look.isTable())
            m_daySwitch->setup(look);
    }
    m_daySwitch->setSoundId("section", "default");
    m_daySwitch->setSoundId("on", "SOUND_CHECKBOX_ON");
    m_daySwitch->setSoundId("off", "SOUND_CHECKBOX_OFF");
    m_daySwitch->setAnchorType(AnchorPoint::CENTER);
    // The image is set after setup so that the script's look cannot replace it.
    m_daySwitch->setImage(image(kDayImage));
    // The callback is installed only when the switch's table has a Lua state; the wrapper drops
    // the click's arguments and does nothing for an empty onClick.
    if (LuaState* lua = m_daySwitch->getLuaTable().getState())
        m_daySwitch->getCallback() = makeLuaFunction(lua, [onClick = std::move(onClick)]() {
            if (onClick)
                onClick();
        });
    m_daySwitch->setEnabled(true);
    m_daySwitch->setGroup(SWITCH_GROUP);
    addChild(m_daySwitch.get());

    // 0 or fewer stars makes no stars sprite; 1 keeps the sprite's first frame, 2 shows frame 1,
    // and 3 or more show frame 2.
    if (stars >= 1) {
        m_starsSprite = SmartPtr<Sprite>(new Sprite(image(kStarsImage), p.x, p.y));
        m_starsSprite->setAnchorType(AnchorPoint::CENTER);
        addChild(m_starsSprite.get());
        if (stars >= 3)
            m_starsSprite->setFrame(2);
        else if (stars == 2)
            m_starsSprite->setFrame(1);
    }

    ResourceManager* manager = resources();
    // The label sits 9 units above p, e.g. p.y = 100 puts it at 91; with no resource manager its
    // font is null.
    m_dayLabel = SmartPtr<Label>(new Label(manager ? manager->getFont(kDayFont) : nullptr, p.x, p.y - kLabelRise));
    m_dayLabel->setText(NX2::toString(shift));
    m_dayLabel->setAnchorType(AnchorPoint::CENTER);
    m_dayLabel->setLayerColor(kLabelColor, 1);
    m_dayLabel->setTextScale(2.0f);
    addChild(m_dayLabel.get());

    // The switch was enabled at creation, so this always checks it; in the shared group the most
    // recently filled day ends up checked.
    if (m_daySwitch->isEnabled())
        m_daySwitch->setChecked(true);
}

bool DaySprite::unlock(int shift, int stars, std::function<void()> onClick)
{
    if (!m_lockButton)
        return false;
    // The location is read before the lock is marked obsolete and released; clearing the field
    // makes a second unlock return false.
    const PointF p = m_lockButton->getLocation();
    m_lockButton->setObsolete(true);
    m_lockButton = nullptr;
    fillPlayable(shift, stars, p, std::move(onClick));
    return true;
}
