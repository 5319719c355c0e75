#pragma once
// The main menu ("selection"): its layout comes from its scene description with buttons of fixed
// names, which the scene binds; it adds the quit and bonus buttons a layout leaves out, greets the
// current player, plays the menu music, scrolls its background and goes to the calendar on play.
// Three decorations clicked in turn lead to a hidden scene.

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

namespace NX2 {
class Sprite;
class GameNode;
} // namespace NX2

class SelectionScene : public CorScene {
public:
    using SelectionSceneFactory = NX2::NodeFactoryOf<SelectionScene>;

    // The decorations of the hidden click sequence, in the order they must be hit.
    static const char* const HIDDEN_CLICK_NODES[3];

    SelectionScene();
    ~SelectionScene() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    void tick(int ms) override;
    void onShow() override;
    void build() override;
    void onLeave() override;
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;
    void onMessage(const NX2::Message& message) override;

    void play();
    void changePlayer();
    void openSettings();
    void exitGame();
    void showBonusMenu();
    void updateWelcome();
    void setButtonsEnabled(bool enabled);

    NX2::Sprite* getGuiBar() const { return m_guiBar.get(); }
    int getHiddenClickStep() const { return m_hiddenClickStep; }

private:
    void bindClick(const char* nodeName, void (SelectionScene::*handler)());
    // A button of the bar that the layout left out; null when there is no bar to put it on.
    void addBarButton(const char* name, const NX2::utf8string& image, float x, void (SelectionScene::*handler)());
    void fadeGuiBar(float alpha);
    void startMusic();
    // Opens the dialog described by that name; false when none could be made.
    bool openNamedDialog(const char* name);

    NX2::SmartPtr<NX2::Sprite> m_guiBar;
    NX2::SmartPtr<NX2::GameNode> m_scrollingBackground;
    int m_hiddenClickStep = 0;
};
