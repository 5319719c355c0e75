#pragma once
// Cheat words for testers. A hidden mode is switched on with Ctrl+F12; in it, typed characters are
// collected and compared with the registered words, and a complete word runs its cheat, optionally
// after a number of extra characters handed to it. Each cheat belongs to a scene or a dialog and
// works only while that owner is current or shown. The manager sees every key before the node tree.

#include "engine/app/utf8string.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"

#include <functional>
#include <memory>
#include <vector>

namespace NX2 {

class GameNode;
class InputHandler;
class SceneManager;

class CheatManager : public iInputListener {
public:
    // The owner (or the current scene), the user data and the extra characters; true when it took effect.
    using Callback = std::function<bool(GameNode* owner, int userData, const utf8string& extra)>;

    // Extra counts: 0 none; above 0 exactly that many, taken as soon as typed; below 0 any, ended by Enter.
    struct Cheat {
        Callback callback;
        utf8string word;            // compared with the case-folded typed text
        int userData = 0;
        int extraCount = 0;
        WeakRef<GameNode> owner;    // a scene or a dialog; empty = valid everywhere
    };

    // Leaves the input handler's listeners when destroyed (as every listener does), also after the
    // handler itself is gone: the application releases the handler first.
    CheatManager(InputHandler* inputHandler, SceneManager* sceneManager);

    void addCheat(const utf8string& word, Callback callback, int userData = 0, int extraCount = 0,
                  GameNode* owner = nullptr);
    // Scenes call it when they are left or unloaded, dialogs when they are destroyed.
    void removeCheats(GameNode* owner);

    bool onKeyDown(KeyboardMessageData* key) override;

    int getMode() const { return m_mode; }
    const utf8string& getTypedText() const { return m_typed; }
    bool isCheatUsed() const { return m_cheatUsed; }

    static constexpr uint32_t SWITCH_KEY = 64;   // F12, with Control held

protected:
    // What the manager asks of the scenes; the scene manager answers.
    virtual GameNode* currentScene() const;
    virtual bool isScene(GameNode* node) const;
    virtual bool sceneHoldsDialog(GameNode* scene, GameNode* dialog) const;
    virtual bool isSwitchModifierHeld() const;

private:
    void examineTypedText();
    void take(const std::shared_ptr<Cheat>& cheat);
    void run(const std::shared_ptr<Cheat>& cheat, const utf8string& extra);
    void reset();

    SceneManager* m_sceneManager;
    std::vector<std::shared_ptr<Cheat>> m_cheats;
    int m_mode = 0;   // 0 off, 1 typing a word, 2 collecting extra characters
    std::shared_ptr<Cheat> m_pending;
    bool m_cheatUsed = false;
    utf8string m_typed;
};

} // namespace NX2
