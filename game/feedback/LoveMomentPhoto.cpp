// The love moment's outcome when it is clicked in time: the profile records it, the level pauses,
// and the photo comes up over a darkened screen with drifting dust, then share and continue.
#include "game/feedback/LoveMoment.h"

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/SoundNode.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Matrix3x3.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/Button.h"
#include "game/feedback/LoveMomentParts.h"
#include "game/level/Level.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <string>

using namespace NX2;
using namespace lovemoment;

namespace {

// The photo and the banner stand on either side of the buttons' gap.
constexpr float PHOTO_X = 1024.0f;
constexpr float PHOTO_Y = 350.0f;
constexpr float BANNER_Y = 300.0f;
constexpr int32_t DUST_PRE_RUN_STEPS = 300;
constexpr int32_t DUST_PRE_RUN_STEP_MS = 10;

// Builds a resource key from the id and a suffix. Id 7 with ":lovemoments" gives
// "lovemoment7:lovemoments", and "_text:lovemoments" gives its caption. An empty suffix gives
// "lovemoment7", the key sharePhoto passes on.
utf8string photoKey(int32_t id, const char* suffix)
{
    return utf8string("lovemoment" + std::to_string(id) + suffix);
}

// Turns a Lua value holding a linked C++ object back into a sprite; when that object is not a
// SpriteExt, the dynamic_cast and so the returned pointer are null.
SmartPtr<SpriteExt> spriteOf(const LuaVar& value)
{
    return SmartPtr<SpriteExt>(dynamic_cast<SpriteExt*>(LuaObject::fromLink(value.getCppPointer())));
}

// The frame walk passes a paused level by, and with it the love moment under it: while the photo
// holds the level paused this step walks the love moment's own subtree, so that its per-frame step
// moves the dust and the dust and the flash's burst go on. It ends when the love moment goes.
class PausedLevelWalk : public Modifier {
public:
    explicit PausedLevelWalk(LoveMoment* moment) : m_moment(moment) {}

    // The love moment is held only weakly, so this step never keeps it alive, and it finishes once
    // the love moment is gone or obsolete. The subtree is walked only while some ancestor is
    // suspended. Otherwise the ordinary frame walk already reaches it, and walking it here too
    // would step it twice in one frame.
    int tick(int ms) override
    {
        const SmartPtr<LoveMoment> moment = m_moment.lock();
        if (!moment || moment->isObsolete()) {
            finish();
            return ms;
        }
        if (pausedAbove(*moment))
            TaskTickUpdate::tickTree(moment.get(), ms);
        return -1;
    }

private:
    static bool pausedAbove(const GameNode& node)
    {
        for (const GameNode* up = node.getParent(); up; up = up->getParent()) {
            if (up->isSuspended())
                return true;
        }
        return false;
    }

    WeakRef<LoveMoment> m_moment;
};

// A draw-style "color" layer the size of the screen.
SmartPtr<SpriteExt> screenLayer(const PointF& screen)
{
    // With no image, the layer draws only its colour. Alpha starts at 0, so it is unseen until a
    // fade raises it; each caller sets the colour or blend it needs.
    SmartPtr<SpriteExt> layer(new SpriteExt(nullptr, 0.0f, 0.0f));
    layer->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    layer->setSize(screen.x, screen.y);
    layer->setAlpha(0.0f);
    return layer;
}

} // namespace

// Every path returns true, so a press is consumed even when the love moment is inactive or the
// press misses. A hit while active records the id only when it lies in 1 to 18. It then pauses the
// current level, stops the sounds and the flashing, and builds the photo.
bool LoveMoment::onClick(MouseMessageData* mouse)
{
    if (!active || !mouse || !isInside(mouse->x, mouse->y))
        return true;
    const SmartPtr<LoveMoment> self(this);
    const PointF screen = screenSize();

    if (loveMomentId >= FIRST_ID && loveMomentId <= LAST_ID) {
        if (CorPlayer* player = CorApp::getCurrentPlayer())
            player->foundLoveMoment(loveMomentId);
    } else {
        logf("LoveMoment: love moment %d is none of the profile's %d to %d; its photo shows, the profile stays as it "
             "was\n",
             loveMomentId, FIRST_ID, LAST_ID);
    }
    // This pause is given back once, by closePhoto's finishing step, through the weak reference;
    // if that level is gone by then, nothing is released.
    if (Level* level = Level::getLevelPtr()) {
        level->incPaused();
        m_pausedLevel.reset(level);
    }
    // With active cleared, any later press leaves at the first check, so the photo is built only
    // once.
    active = false;
    hasBeenClicked = true;
    stopLoopSample();
    // The level's pause holds the sound manager's loops only; the sparkle node is ours.
    if (sparkleSound)
        sparkleSound->setPaused(true);
    if (actualFloatingThing)
        actualFloatingThing->getLuaTable()["stopFlashing"] = true;
    startPhoto(screen.x, screen.y);
    return true;
}

void LoveMoment::startPhoto(float screenWidth, float screenHeight)
{
    const PointF screen(screenWidth, screenHeight);
    const SmartPtr<SpriteExt> dark = screenLayer(screen);
    dark->setColor(Color::BLACK);

    SmartPtr<SpriteExt> photo(new SpriteExt(image(photoKey(loveMomentId, ":lovemoments").c_str()), PHOTO_X, PHOTO_Y));
    photo->setName("photo");
    photo->setAnchorType(AnchorPoint::TOP);
    photo->setPivotType(AnchorPoint::CENTER);
    photo->setRotation(0.12f);
    photo->setAlpha(0.0f);
    SmartPtr<SpriteExt> caption(new SpriteExt(image(photoKey(loveMomentId, "_text:lovemoments").c_str()), -9.0f, 460.0f));
    caption->setAnchorType(AnchorPoint::CENTER);
    photo->addChild(caption.get());

    SmartPtr<SpriteExt> banner(new SpriteExt(image("congratulations:lovemoments"), PHOTO_X, BANNER_Y));
    banner->setName("congratulations");
    banner->setAnchorType(AnchorPoint::CENTER);
    banner->setAlpha(0.0f);

    const SmartPtr<SpriteExt> flash = screenLayer(screen);
    flash->setBlendMode(GraphicsSettings::ADDITIVE);

    // Three seconds of drift spread over the screen before the first frame shows it.
    eyeDust = SmartPtr<ParticleEffect>(new ParticleEffect(effectsLibrary(), utf8string("eye_dust")));
    eyeDust->reset();
    // Each step moves the emitter to a fresh random screen point before running 10 ms, so the
    // particles come from many points across the screen.
    for (int32_t i = 0; i < DUST_PRE_RUN_STEPS; ++i) {
        const PointF at = randomScreenPoint(screen);
        ParticleEffect::setEmitterPosition(eyeDust.get(), at.x, at.y, true, true);
        eyeDust->runAhead(DUST_PRE_RUN_STEP_MS);
    }

    addChild(dark.get());
    addChild(eyeDust.get());
    addChild(photo.get());
    addChild(banner.get());
    addChild(flash.get());

    // Without a current scene the group is null, and none of the timed steps below are scheduled.
    const std::shared_ptr<ModifierGroup> group = sceneGroup();
    if (group) {
        for (const SmartPtr<SpriteExt>& star : stars)
            fade(group, star.get(), 400, 0.0f, false);
        if (m_ClickFloatingThingLabel) {
            // The label's running modifiers are dropped first, so only the fade drives its alpha
            // from here.
            m_ClickFloatingThingLabel->removeAllModifiers();
            fade(group, m_ClickFloatingThingLabel.get(), 400, 0.0f, false);
        }
        if (m_FloatingThingNode) {
            const std::shared_ptr<Modifier> away =
                group->add(makeModifierAlpha(m_FloatingThingNode.get(), 600, makeCurvePair(0), 0.0f));
            Matrix3x3 toScreen;
            float x = 0.0f, y = 0.0f;
            // The burst goes to the floating thing's origin in screen space, raised 60 units. If
            // the matrix cannot be had, it goes to (0, -60).
            if (actualFloatingThing && actualFloatingThing->getLocalToGlobalMatrix(toScreen, nullptr, true))
                toScreen.transformPoint(0.0f, 0.0f, x, y);
            away->also(makeModifierParticles(this, effectsLibrary(), "flashing", x, y - 60.0f, 2.0f));
            away->also(makeModifierSound("for_memories_photoflash:sound", 1.0f, 0.0f, 1.0f, 0));
        }
        const std::shared_ptr<Modifier> flashIn = group->add(ModifierDelay::makeShared(200))
                                                      ->add(makeModifierAlpha(flash.get(), 0, makeCurvePair(0), 0.6f));
        flashIn->add(makeModifierAlpha(flash.get(), 1200, makeCurvePair(0), 0.0f))->add(makeModifierObsolete(flash.get()));
        const std::shared_ptr<Modifier> photoIn = group->add(ModifierDelay::makeShared(240));
        fade(photoIn, photo.get(), 300, 1.0f, false);
        fade(photoIn->getChild(0), banner.get(), 300, 1.0f, true);
        fade(group->add(ModifierDelay::makeShared(1000)), dark.get(), 600, 0.5f, false);
        group->add(ModifierDelay::makeShared(1300))->add(makeModifierSound("trophy_unlocked:sound", 1.0f, 0.0f, 1.0f, 0));
        group->add(std::make_shared<PausedLevelWalk>(this));
    }

    // The layers are kept in the Lua table under these keys; closePhoto finds them there again
    // through spriteOf.
    luaTable["congratulations"] = banner->getLuaTable();
    luaTable["darkUnder"] = dark->getLuaTable();
    luaTable["photo"] = photo->getLuaTable();

    // The share button exists only when Facebook is enabled, so it may stay null; the later steps
    // check it.
    if (isFacebookEnabled())
        m_shareButton = makeButton("button_share:default", 948.0f, 1100.0f, AnchorPoint::TOP_RIGHT, &LoveMoment::sharePhoto);
    m_continueButton =
        makeButton("button_continue:default", 1100.0f, 1100.0f, AnchorPoint::TOP_LEFT, &LoveMoment::closePhoto);

    if (group) {
        // Nothing to press before then: the buttons are invisible.
        const std::shared_ptr<Modifier> shown =
            group->add(ModifierDelay::makeShared(2500))->add(makeModifierVisible(m_continueButton.get(), true));
        if (m_shareButton)
            shown->also(makeModifierVisible(m_shareButton.get(), true));
        fade(shown, m_continueButton.get(), 1000, 1.0f, false);
        if (m_shareButton)
            fade(shown->getChild(0), m_shareButton.get(), 1000, 1.0f, true);
    }
}

// Creates a hidden, fully transparent button at the given anchor and adds it as a child, so it
// goes with the love moment. Its Lua onClick calls the given member function through the member
// pointer.
SmartPtr<Button> LoveMoment::makeButton(const char* key, float x, float y, int32_t anchor, void (LoveMoment::*handler)())
{
    SmartPtr<Button> button(new Button(image(key), x, y));
    button->setAlpha(0.0f);
    button->setVisible(false);
    button->setAnchorType(anchor);
    // Held weakly: a love moment torn down under its photo leaves the button nothing to call.
    const WeakRef<LoveMoment> owner(this);
    button->getLuaTable()["onClick"] = makeLuaFunction(getLuaTable().getState(), [owner, handler]() {
        if (const SmartPtr<LoveMoment> moment = owner.lock())
            ((*moment).*handler)();
    });
    addChild(button.get());
    return button;
}

// Once the base layout has run, the photo and banner are found by name anywhere in the subtree and
// put back at their fixed coordinates.
void LoveMoment::layout()
{
    Object::layout();
    if (GameNode* photo = findChild("photo", true))
        photo->setLocation(PHOTO_X, PHOTO_Y);
    if (GameNode* banner = findChild("congratulations", true))
        banner->setLocation(PHOTO_X, BANNER_Y);
}

void LoveMoment::sharePhoto()
{
    // Acts only under the game's own application type; elsewhere share does nothing.
    if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
        app->openWebLink("loveMomentURL", "fbpost", photoKey(loveMomentId, ""));
}

// Disables both buttons and fades the banner and dark layer over 1000 ms. After the photo's own
// 1000 ms fade it runs finish, which marks the three layers obsolete, releases the level's pause
// and removes the love moment. Without a scene group or a photo sprite, finish runs at once.
void LoveMoment::closePhoto()
{
    // A second release of the click's pause would unbalance the level's count.
    if (m_closing)
        return;
    m_closing = true;
    for (const SmartPtr<Button>& button : {m_shareButton, m_continueButton}) {
        if (button)
            button->setEnabled(false);
    }
    const SmartPtr<SpriteExt> photo = spriteOf(luaTable["photo"].toLuaVar());
    const SmartPtr<SpriteExt> dark = spriteOf(luaTable["darkUnder"].toLuaVar());
    const SmartPtr<SpriteExt> banner = spriteOf(luaTable["congratulations"].toLuaVar());

    const WeakRef<LoveMoment> owner(this);
    // Only weak references go into finish, since it runs a second later, when the layers or the
    // love moment may already be gone.
    const WeakRef<SpriteExt> photoRef(photo), darkRef(dark), bannerRef(banner);
    auto finish = [owner, photoRef, darkRef, bannerRef]() {
        for (const WeakRef<SpriteExt>& layer : {bannerRef, darkRef, photoRef}) {
            if (const SmartPtr<SpriteExt> node = layer.lock())
                node->setObsolete(true);
        }
        if (const SmartPtr<LoveMoment> moment = owner.lock()) {
            if (const SmartPtr<Level> level = moment->m_pausedLevel.lock())
                level->decPaused();
            moment->m_pausedLevel.release();
            moment->removeAll();
        }
    };

    const std::shared_ptr<ModifierGroup> group = sceneGroup();
    if (group) {
        fade(group, banner.get(), 1000, 0.0f, false);
        fade(group, dark.get(), 1000, 0.0f, false);
    }
    if (!group || !photo) {
        finish();
        return;
    }
    group->add(makeModifierAlpha(photo.get(), 1000, makeCurvePair(0), 0.0f))->add(makeModifierFunction(finish));
}

// Marks the stars, the floating thing's parts, the label and the dust obsolete and drops the
// references, so a second call finds only the love moment itself left to mark.
void LoveMoment::removeAll()
{
    for (const SmartPtr<SpriteExt>& star : stars)
        star->setObsolete(true);
    stars.clear();
    for (GameNode* node : std::initializer_list<GameNode*>{m_FloatingThingNode.get(), actualFloatingThing.get(),
                                                           m_FloatingThingBarFill.get(),
                                                           m_ClickFloatingThingLabel.get(), eyeDust.get()}) {
        if (node)
            node->setObsolete(true);
    }
    m_FloatingThingNode.reset();
    actualFloatingThing.reset();
    m_FloatingThingBarFill.reset();
    m_ClickFloatingThingLabel.reset();
    eyeDust.reset();
    // The buttons go with the love moment.
    setObsolete(true);
}
