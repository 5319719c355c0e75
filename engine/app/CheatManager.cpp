/*
 * Watches key presses for typed cheat words. onKeyDown toggles the hidden mode and appends typed
 * text; examineTypedText matches it against the registered words; take either runs a matched cheat
 * or keeps it pending while its extra characters are collected; run checks the owner and calls the
 * callback. m_mode, m_typed and m_pending are the shared state, and every run ends in reset, which
 * turns the mode off.
 */
#include "engine/app/CheatManager.h"

#include "engine/app/InputHandler.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"

#include <algorithm>

namespace NX2 {

CheatManager::CheatManager(InputHandler* inputHandler, SceneManager* sceneManager)
    : m_sceneManager(sceneManager)
{
    if (inputHandler)
        inputHandler->addInputListener(this);
}

void CheatManager::addCheat(const utf8string& word, Callback callback, int userData, int extraCount, GameNode* owner)
{
    auto cheat = std::make_shared<Cheat>();
    cheat->callback = std::move(callback);
    cheat->word = word;
    cheat->userData = userData;
    cheat->extraCount = extraCount;
    if (owner)
        cheat->owner = owner->getWeakRef();
    m_cheats.push_back(std::move(cheat));
}

void CheatManager::removeCheats(GameNode* owner)
{
    // Null removes the unowned cheats together with those whose owner is gone, since both lock to
    // null.
    std::erase_if(m_cheats, [owner](const std::shared_ptr<Cheat>& cheat) { return cheat->owner.lock().get() == owner; });
}

GameNode* CheatManager::currentScene() const
{
    return m_sceneManager ? m_sceneManager->getCurrentScene().get() : nullptr;
}

bool CheatManager::isScene(GameNode* node) const
{
    return dynamic_cast<Scene*>(node) != nullptr;
}

// A running transition stands for the scene it leads to.
bool CheatManager::sceneHoldsDialog(GameNode* scene, GameNode* dialog) const
{
    SmartPtr<Scene> holder(dynamic_cast<Scene*>(scene));
    if (auto* transition = dynamic_cast<SceneTransition*>(holder.get()))
        holder = transition->getTargetScene();
    return holder && holder->containsDialog(dynamic_cast<Dialog*>(dialog));
}

bool CheatManager::isSwitchModifierHeld() const
{
    return isKeyDown(KEY_CONTROL);
}

void CheatManager::reset()
{
    m_mode = 0;
    m_typed.clear();
}

bool CheatManager::onKeyDown(KeyboardMessageData* key)
{
    if (!key)
        return false;
    if (key->key == SWITCH_KEY && isSwitchModifierHeld()) {
        // From mode 2 this also turns the mode off. The status text stays in m_typed and the next
        // typed characters are appended to it, so examineTypedText trims it from the front.
        m_mode = m_mode == 0 ? 1 : 0;
        m_typed = m_mode ? "Cheat mode ON." : "Cheat mode OFF.";
        m_pending.reset();
        return false;
    }
    if (m_mode == 0)
        return false;

    if (key->key != KEY_ENTER && key->key != KEY_ESCAPE) {
        m_typed += key->text;
        examineTypedText();
        return true;
    }
    // Taken out of m_pending first, so Escape, or Enter without an open-ended cheat, just drops
    // it.
    const std::shared_ptr<Cheat> pending = std::move(m_pending);
    if (key->key == KEY_ENTER && pending && pending->extraCount < 0)
        run(pending, m_typed);
    reset();
    return true;
}

void CheatManager::examineTypedText()
{
    if (m_mode == 2) {
        if (!m_pending) {
            m_mode = 1;
        } else {
            // With an extra count of 3, the third character runs the cheat with those three
            // characters, which are not case-folded. Negative counts never pass here, so they wait
            // for Enter.
            if (m_pending->extraCount > 0 && m_typed.length() >= static_cast<uint32_t>(m_pending->extraCount)) {
                const std::shared_ptr<Cheat> pending = std::move(m_pending);
                run(pending, m_typed);
            }
            return;
        }
    }

    // Words are compared with the folded text as stored. Example with the words "god" and "gold":
    // "xgo" is neither, so "x" is dropped and "go" begins both; then "l" makes "gol" and "d" makes
    // "gold", which is taken.
    m_typed = caseFold(m_typed);
    // A wrongly typed character never blocks a word typed after it: drop from the front until
    // the text is a word or the beginning of one.
    while (!m_typed.empty()) {
        for (const auto& cheat : m_cheats)
            if (cheat->word == m_typed) {
                take(cheat);
                return;
            }
        const bool beginsWord = std::any_of(m_cheats.begin(), m_cheats.end(), [this](const auto& cheat) {
            return cheat->word.length() > m_typed.length() && cheat->word.startsWith(m_typed);
        });
        if (beginsWord)
            return;
        m_typed.erase(0, 1);
    }
}

void CheatManager::take(const std::shared_ptr<Cheat>& cheat)
{
    // The cleared text then collects only the extra characters.
    if (cheat->extraCount != 0) {
        m_pending = cheat;
        m_mode = 2;
        m_typed.clear();
        return;
    }
    run(cheat, utf8string());
}

void CheatManager::run(const std::shared_ptr<Cheat>& cheat, const utf8string& extra)
{
    GameNode* scene = currentScene();
    GameNode* target = scene;
    bool allowed = true;
    // Without a live owner the cheat may run in any scene, with the current scene as target. A
    // scene owner must be the current scene; a dialog owner must be held by it, or by its
    // transition's target, and report its own input active.
    if (SmartPtr<GameNode> owner = cheat->owner.lock()) {
        target = owner.get();
        if (isScene(owner.get())) {
            allowed = owner.get() == scene;
        } else {
            auto* listener = dynamic_cast<iInputListener*>(owner.get());
            allowed = scene && sceneHoldsDialog(scene, owner.get()) && listener && listener->isSelfInputActive();
        }
    }
    // m_cheatUsed is set only when the callback reports success, and reset never clears it.
    if (allowed && cheat->callback && cheat->callback(target, cheat->userData, extra))
        m_cheatUsed = true;
    // Every cheat needs the mode switched on again.
    reset();
}

} // namespace NX2
