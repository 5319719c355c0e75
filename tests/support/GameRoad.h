#pragma once
// The game's whole road played through the window, from the first start's name question to the
// finale: the calendar's days, their cards, every shift (played by DemoShift) and every dialog a
// shift or the shell opens on the way. It only reads what the running program shows (scenes,
// dialogs, node places) and acts only through window events; it looks everything up again after
// each frame, since a level, a dialog or a scene may be replaced by any of them. It counts what it
// sees: each dialog opened (by name), the trophy popups and the love moments caught.

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/LoveMoment.h"
#include "game/level/Layer.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/DaySprite.h"
#include "game/shift/CorLevel.h"
#include "support/DemoShift.h"
#include "support/ScriptedPlayer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace NX2Test {

class GameRoad {
public:
    // frame runs one frame of the program (the clock's step included).
    GameRoad(NX2::Application& app, std::function<void()> frame)
        : m_app(app), m_frame(std::move(frame)), m_hand(app, [this] { step(); })
    {
    }

    ScriptedPlayer& hand() { return m_hand; }

    // One frame, then a look at what it opened.
    void step()
    {
        m_frame();
        ++m_frames;
        observe();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            step();
    }
    bool until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            step();
        return done();
    }

    // The scene on screen with no transition running; none while one runs (it takes no input).
    NX2::Scene* scene() const
    {
        const NX2::SceneManager* manager = m_app.getSceneManager();
        const NX2::SmartPtr<NX2::Scene> shown = manager ? manager->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
        if (!shown || shown != manager->getCurrentSceneOrTransition() || manager->getPendingScene())
            return nullptr;
        return shown.get();
    }
    std::string sceneName() const
    {
        const NX2::Scene* shown = scene();
        return shown ? shown->getName().str() : std::string();
    }
    bool shown(const char* name, int limit = 900)
    {
        return until([&] { return sceneName() == name; }, limit);
    }

    // The dialog of that name once it takes input (its fade-in over); none before.
    NX2::Dialog* ready(const char* name) const
    {
        const NX2::Scene* shownScene = scene();
        const NX2::SmartPtr<NX2::Dialog> dialog = shownScene ? shownScene->findDialog(name) : NX2::SmartPtr<NX2::Dialog>();
        if (!dialog || !dialog->isChildrenInputActive() || dialog->getFullColor().alpha < 1.0f)
            return nullptr;
        return dialog.get();
    }
    bool waitReady(const char* name, int limit = 600)
    {
        return until([&] { return ready(name) != nullptr; }, limit);
    }

    // A click on the middle of a button of the dialog; false when it has none such that is shown.
    bool clickButton(NX2::Dialog& dialog, const char* button)
    {
        auto* found = dialog.findChild<NX2::Button>(button);
        if (!found || !found->isVisible() || !found->isEnabled())
            return false;
        const NX2::PointF middle = found->getScreenCenter();
        m_hand.click(m_hand.pixelOf(middle.x, middle.y));
        return true;
    }

    // Drags the calendar's map sideways until the node stands inside the window, as a player looks
    // for a day the calendar did not scroll to; whether it does, the map at rest.
    bool bringIntoView(const NX2::GameNode& node)
    {
        const NX2::GameWindow* window = m_app.getGameWindow();
        const int width = window ? window->getWidth() : 0;
        // A row of the map below its lower road, where no day stands.
        const int grabY = m_hand.pixelOf(0.0f, 1150.0f).y;
        for (int tries = 0; tries < 10; ++tries) {
            const NX2::PointF at = node.getScreenLocation();
            const int x = m_hand.pixelOf(at.x, at.y).x;
            if (x >= width / 20 && x <= width - width / 20)
                return true;
            const int shift = std::clamp(width / 2 - x, -width / 3, width / 3);
            m_hand.drag({width / 2, grabY}, {width / 2 + shift, grabY});
            // The map glides on after the drag: until it stands still.
            float last = node.getScreenLocation().x;
            for (int still = 0, frames = 0; still < 3 && frames < 300; ++frames) {
                step();
                const float now = node.getScreenLocation().x;
                still = now == last ? still + 1 : 0;
                last = now;
            }
        }
        return false;
    }

    // Answers a dialog of the game scene that waits for the player (a tip's OK, a newcomer's
    // introduction, a question about the choices), and catches a love moment's floating thing;
    // true when the player must not make a move of the shift now: it answered something, or a card
    // that takes the clicks (the episode's) still stands over the level.
    bool answerShiftDialogs()
    {
        NX2::Scene* shownScene = scene();
        if (!shownScene)
            return true;
        for (const NX2::SmartPtr<NX2::Dialog>& dialog : std::vector<NX2::SmartPtr<NX2::Dialog>>(shownScene->getDialogs())) {
            if (!dialog)
                continue;
            const std::string name = dialog->getName().str();
            if (name == "levelDone" || name == "credits")
                return false;
            // The restaurant's cards take the clicks while they stand: a move made now would be lost.
            if (name == "episode" || name == "shift_start")
                return true;
            if (!dialog->isChildrenInputActive() || dialog->getFullColor().alpha < 1.0f)
                return true;
            // A tip takes no click in its first moments: one now would go to what lies behind it.
            if (const auto* tip = dynamic_cast<const DialogHint*>(dialog.get()); tip && !tip->takesClicks())
                return true;
            for (const char* answer : {"button_ok", "button_play", "BUTTON_YES", "BUTTON_CLOSE", "close", "OK"})
                if (clickButton(*dialog, answer))
                    return true;
        }
        // Between shifts: on from the shop, then from the choices.
        if (CorLevel* level = dynamic_cast<CorLevel*>(Level::getLevelPtr())) {
            if (level->shiftState == CorLevel::SHIFT_SHOP && clickShown("shop_continue"))
                return true;
            if (level->shiftState == CorLevel::SHIFT_CHOICES && clickShown("choice_continue"))
                return true;
        }
        return catchLoveMoment();
    }

    // A click on the middle of the button of that name when it is shown and takes input.
    bool clickShown(const char* name)
    {
        const auto* node = dynamic_cast<const NX2::Button*>(m_hand.find(name));
        if (!node || !node->isVisible() || !node->isEnabled() || !node->isSelfInputActive() ||
            node->getFullColor().alpha < 1.0f)
            return false;
        const NX2::PointF middle = node->getScreenCenter();
        m_hand.click(m_hand.pixelOf(middle.x, middle.y));
        return true;
    }

    // A love moment's floating thing, clicked once in the middle of its time.
    bool catchLoveMoment()
    {
        CorLevel* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        NX2::GameNode* layer = level ? level->getGameLayer() : nullptr;
        for (NX2::GameNode* node = layer ? layer->getFirstChild() : nullptr; node; node = node->getSibling()) {
            auto* moment = dynamic_cast<LoveMoment*>(node);
            if (!moment)
                continue;
            // Its photo shown, the continue button goes on with the shift.
            if (moment->getHasBeenClicked()) {
                const NX2::Button* next = moment->getContinueButton().get();
                if (m_continued.peek() == moment || !next || !next->isVisible() || next->getFullColor().alpha < 1.0f)
                    return true;
                m_continued.reset(moment);
                const NX2::PointF middle = next->getScreenCenter();
                m_hand.click(m_hand.pixelOf(middle.x, middle.y));
                return true;
            }
            if (!moment->isActive() || !moment->getFloatingThing())
                continue;
            if (moment->getElapsed() < moment->getIntroTime() + moment->getLoveMomentDuration() / 2)
                return false;
            const NX2::PointF middle = moment->getFloatingThing()->getScreenCenter();
            m_hand.click(m_hand.pixelOf(middle.x, middle.y));
            ++m_loveMomentsClicked;
            return true;
        }
        return false;
    }

    // Each dialog opened so far, by name, counted once per opening; the trophy popups as
    // "trophy popup".
    const std::map<std::string, int>& seen() const { return m_seen; }
    int count(const std::string& name) const
    {
        const auto found = m_seen.find(name);
        return found == m_seen.end() ? 0 : found->second;
    }
    int frames() const { return m_frames; }
    int loveMomentsClicked() const { return m_loveMomentsClicked; }

private:
    void observe()
    {
        if (const NX2::SceneManager* manager = m_app.getSceneManager())
            if (const NX2::SmartPtr<NX2::Scene> current = manager->getCurrentScene())
                for (const NX2::SmartPtr<NX2::Dialog>& dialog : current->getDialogs())
                    note(dialog.get(), dialog ? dialog->getName().str() : std::string());
        // The trophy popups slide in at the top of the game tree.
        static const std::string trophyPanel = "trophy_side";
        if (NX2::GameTree* tree = m_app.getGameTree())
            for (NX2::GameNode* node = tree->getFirstChild(); node; node = node->getSibling())
                if (auto* sprite = dynamic_cast<NX2::Sprite*>(node); sprite && sprite->getImage() &&
                                                                     sprite->getImage() == trophyImage())
                    note(sprite, "trophy popup");
        std::erase_if(m_known, [](const NX2::WeakRef<NX2::GameNode>& known) { return !known.peek(); });
    }

    void note(NX2::GameNode* node, const std::string& name)
    {
        if (!node)
            return;
        for (const NX2::WeakRef<NX2::GameNode>& known : m_known)
            if (known.peek() == node)
                return;
        m_known.emplace_back(node);
        ++m_seen[name];
    }

    std::shared_ptr<NX2::Image> trophyImage()
    {
        if (!m_trophyImage)
            if (NX2::ResourceManager* resources = m_app.getResourceManager())
                m_trophyImage = resources->getImage("trophy_side:trophy_scene");
        return m_trophyImage;
    }

    NX2::Application& m_app;
    std::function<void()> m_frame;
    ScriptedPlayer m_hand;
    int m_frames = 0;
    int m_loveMomentsClicked = 0;
    std::map<std::string, int> m_seen;
    std::vector<NX2::WeakRef<NX2::GameNode>> m_known;
    std::shared_ptr<NX2::Image> m_trophyImage;
    NX2::WeakRef<NX2::GameNode> m_continued;
};

} // namespace NX2Test
