#pragma once
// The one concrete scene transition: it covers the screen with black while the old scene is
// emptied, shows an optional loading label ("LOADING_LABEL", with running dots) and loading sprite
// ("LOADING_SPRITE"), builds and shows the new scene while the screen is black, and fades the
// black away.

#include "engine/app/MessageSender.h"
#include "engine/scene/SceneTransition.h"

namespace NX2 {

class Label;

class SceneTransitionFadeBlack : public SceneTransition, public iMessageListener {
public:
    enum Phase : int32_t { FADING_TO_BLACK = 0, WAITING = 1, REVEALING = 2 };

    // The application's scene manager when none is given.
    SceneTransitionFadeBlack();
    explicit SceneTransitionFadeBlack(SceneManager* sceneManager);
    ~SceneTransitionFadeBlack() override;

    static void registerClass(LuaState* state);

    // Reads the transition's keys, then "time", "showDelay", "showTime" and "showGPN".
    void setup(const LuaVar& description) override;
    void onEnter() override;
    void tick(int ms) override;
    // Nothing reaches the phase that would act on messages; "showGPN" is kept only.
    void onMessage(const Message&) override {}

    // While the screen is black: the left scene is emptied, hidden and marked obsolete.
    virtual void unload();
    // Frees resources when asked, builds and shows the entered scene, fades the black away.
    virtual void reveal();

    int32_t getPhase() const { return m_phase; }
    int32_t getTime() const { return m_time; }
    int32_t getShowDelay() const { return m_showDelay; }
    int32_t getShowTime() const { return m_showTime; }
    bool isShowingGPN() const { return m_showGPN; }
    Label* getLoadingLabel() const;

private:
    void construct();
    // A new unnamed group in the transition's own root, for one fade.
    void runInOwnRoot(const std::shared_ptr<Modifier>& modifier);

    WeakRef<Label> m_loadingLabel;
    int32_t m_showDelay = 1000;
    int32_t m_showTime = 1500;
    int32_t m_time = 1000;
    int32_t m_phase = FADING_TO_BLACK;
    bool m_showGPN = false;
    bool m_listening = false;
};

} // namespace NX2
