/*
 * A transition in three phases, kept in m_phase. onEnter fades the transition's own black colour
 * to opaque and calls unload at the end of that fade. unload empties and drops the left scene and
 * enters WAITING. tick counts down the loading label's delay and showing time and then calls
 * reveal. reveal may free loaded resources, shows the entered scene, and fades the black out, with
 * finish called at the end. Each fade runs in a new group in the transition's own modifier root,
 * so the fades run independently of one another.
 */
#include "engine/scene/SceneTransitionFadeBlack.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Task.h"
#include "engine/media/ResourceStream.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierTextDots.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceMask.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Label.h"

namespace NX2 {

namespace {

// The curve shared by the linear alpha fades below.
const CurvePair LINEAR = makeCurvePair(0);

// Null when there is no application instance, so the transition then has no manager.
SceneManager* applicationSceneManager()
{
    Application* app = Application::getInstance();
    return app ? app->getSceneManager() : nullptr;
}

} // namespace

// ---- fade to black -----------------------------------------------------------------------------

SceneTransitionFadeBlack::SceneTransitionFadeBlack() : SceneTransition(applicationSceneManager())
{
    construct();
}

SceneTransitionFadeBlack::SceneTransitionFadeBlack(SceneManager* sceneManager) : SceneTransition(sceneManager)
{
    construct();
}

// The transition starts as fully transparent black, drawn as a plain colour. It is sized to the
// window's unit size so it covers the screen. Without a window it keeps the sprite's default quad.
// The Sprite:: qualifier calls the sprite's own setSize.
void SceneTransitionFadeBlack::construct()
{
    setLuaClass("SceneTransitionFadeBlack");
    setFullColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    setDrawStyle(DRAW_COLOR);
    Application* app = Application::getInstance();
    if (GameWindow* window = app ? app->getGameWindow() : nullptr)
        Sprite::setSize(window->getUnitWidth(), window->getUnitHeight());
}

// Only a transition that registered itself in onEnter removes itself, so one that never entered
// leaves the application's listener list alone.
SceneTransitionFadeBlack::~SceneTransitionFadeBlack()
{
    if (m_listening) {
        if (Application* app = Application::getInstance())
            app->removeListener(this);
    }
}

void SceneTransitionFadeBlack::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneTransitionFadeBlack", "SceneTransition", &SceneTransition::registerClass, nullptr);
}

// Keys that are absent keep the defaults: time 1000, showDelay 1000, showTime 1500.
void SceneTransitionFadeBlack::setup(const LuaVar& description)
{
    SceneTransition::setup(description);
    description.readInt("time", m_time);
    description.readInt("showDelay", m_showDelay);
    description.readInt("showTime", m_showTime);
    description.readBool("showGPN", m_showGPN);
}

Label* SceneTransitionFadeBlack::getLoadingLabel() const
{
    return m_loadingLabel.lock().get();
}

// If no group can be added to the scene, the modifier is dropped and never runs.
void SceneTransitionFadeBlack::runInOwnRoot(const std::shared_ptr<Modifier>& modifier)
{
    if (const std::shared_ptr<ModifierGroup> group = ModifierGroup::addToScene(this))
        group->add(modifier);
}

void SceneTransitionFadeBlack::onEnter()
{
    if (Application* app = Application::getInstance()) {
        app->addListener(this);
        m_listening = true;
    }
    // Fades to opaque over m_time. unload runs when the fade completes, that is, while the screen
    // is fully black.
    const std::shared_ptr<Modifier> fade = makeModifierAlpha(this, m_time, LINEAR, 1.0f);
    fade->add(makeModifierMemberCall(this, &SceneTransitionFadeBlack::unload));
    runInOwnRoot(fade);
    if (const SmartPtr<Scene> from = m_sourceScene.lock())
        from->setVisible(true);

    // The label is searched for through the whole subtree. It is re-added as a direct child so it
    // draws after the black. With a positive show delay it starts invisible, and tick fades it in
    // later.
    if (auto* label = dynamic_cast<Label*>(findChild("LOADING_LABEL", true))) {
        m_loadingLabel = WeakRef<Label>(label);
        runInOwnRoot(makeModifierTextDots(label, label->getText()));
        if (m_showDelay > 0)
            label->setAlpha(0.0f);
        // In front of the black.
        addChildRef(SmartPtr<GameNode>(label));
    }
    // The loading sprite fades in at the same time as the black.
    if (auto* sprite = dynamic_cast<Sprite*>(findChild("LOADING_SPRITE", true))) {
        sprite->setAlpha(0.0f);
        runInOwnRoot(makeModifierAlpha(sprite, m_time, LINEAR, 1.0f));
        addChildRef(SmartPtr<GameNode>(sprite));
    }
}

// While the black rises, the left scene is made visible again on every tick. In WAITING, a loading
// label first uses up showDelay. When the delay crosses zero, a 300 ms fade-in starts, and after
// that showTime counts down. With 16 ms ticks and a delay of 1000, the delay reaches -8 on the
// 63rd tick. The 1500 of showTime then lasts about 94 more ticks. REVEALING ignores ticks.
void SceneTransitionFadeBlack::tick(int ms)
{
    if (m_phase == FADING_TO_BLACK) {
        if (const SmartPtr<Scene> from = m_sourceScene.lock())
            from->setVisible(true);
        return;
    }
    if (m_phase != WAITING)
        return;
    const SmartPtr<Label> label = m_loadingLabel.lock();
    if (label) {
        if (m_showDelay > 0) {
            m_showDelay -= ms;
            if (m_showDelay <= 0)
                runInOwnRoot(makeModifierAlphaFromTo(label.get(), 300, 0.0f, 1.0f));
        } else {
            m_showTime -= ms;
        }
    }
    // With no label, the reveal happens on the first waiting tick. The phase changes before reveal
    // is called, so later ticks do nothing.
    if (!label || (m_showDelay <= 0 && m_showTime <= 0)) {
        m_phase = REVEALING;
        reveal();
    }
}

// Runs at the end of the fade to black. The phase moves to WAITING even when the left scene is
// already gone.
void SceneTransitionFadeBlack::unload()
{
    const SmartPtr<Scene> from = m_sourceScene.lock();
    // A transition back into the scene it leaves keeps that scene whole.
    if (from && from.get() != m_targetScene.lock().get()) {
        // Children are released, the image is cleared, and the scene is hidden. Only after that is
        // it marked obsolete and removed from the manager's list.
        GameTree::releaseChildren(from.get());
        from->setImage(nullptr);
        from->hide();
        // An emptied scene must not be found and entered again: the purge clears the mark at the
        // frame's end, before the manager's next step could drop it, so the list lets it go now.
        from->setObsolete(true);
        if (SceneManager* manager = getSceneManager())
            manager->removeScene(from.get());
    }
    m_phase = WAITING;
}

// Only when "unload" is set (the default): loaded images, masks and streams are freed through type
// predicates. Then the renderer is asked to purge, using the task manager's current stamp.
void SceneTransitionFadeBlack::reveal()
{
    Application* app = Application::getInstance();
    if (m_unload && app) {
        if (ResourceManager* resources = app->getResourceManager()) {
            resources->unloadLoaded([](const ResourceObject& r) { return dynamic_cast<const ResourceImage*>(&r); });
            resources->unloadLoaded([](const ResourceObject& r) { return dynamic_cast<const ResourceMask*>(&r); });
            resources->unloadLoaded([](const ResourceObject& r) { return dynamic_cast<const ResourceStream*>(&r); });
        }
        if (Renderer* renderer = app->getRenderer()) {
            if (TaskManager* tasks = app->getTaskManager())
                renderer->purgeStale(tasks->getCurrentStamp());
        }
    }
    const SmartPtr<Scene> to = m_targetScene.lock();
    // The entered scene is shown while the screen is still fully black.
    if (to)
        to->show();
    // Fades from opaque to clear over m_time, and hands the target to the manager through finish
    // at the end.
    const std::shared_ptr<Modifier> fade = makeModifierAlphaFromTo(this, m_time, 1.0f, 0.0f);
    fade->add(makeModifierMemberCall(this, &SceneTransition::finish));
    runInOwnRoot(fade);
    const SmartPtr<Scene> from = m_sourceScene.lock();
    // The visibility swap happens in the same call, so the left scene never appears under the
    // clearing black.
    if (from)
        from->setVisible(false);
    if (to)
        to->setVisible(true);
    if (const SmartPtr<Label> label = m_loadingLabel.lock())
        runInOwnRoot(makeModifierAlphaFromTo(label.get(), m_time, label->getFullColor().alpha, 0.0f));
    if (auto* sprite = dynamic_cast<Sprite*>(findChild("LOADING_SPRITE", true)))
        runInOwnRoot(makeModifierAlpha(sprite, m_time / 4, LINEAR, 0.0f));
}

} // namespace NX2
