#pragma once
// A newcomer who knows of the game only what its tips say. It closes each tip with its OK once the
// tip has faded in and takes clicks (a tip without OK asks for a click on what it points at, and gets it), then
// clicks what the tip names, in order: one click each time the heroine stands idle, a button only
// while it gives its product. What a tip teaches about serving a kind of guest it does again for
// every later guest of that kind that shows its order. It acts only through clicks in the window
// and reads only what the running program shows (tips, states, buttons). A newcomer's pace is a
// delay before each click: the time, on the game's clock, from when the click could first be made.

#include "engine/app/Application.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "game/dialogs/DialogHint.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/orders/IngredientButton.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "platform/os/Clock.h"
#include "support/ScriptedPlayer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace NX2Test {

class TipsOnlyPlayer {
public:
    explicit TipsOnlyPlayer(ScriptedPlayer& hand, uint64_t delayMs = 0) : m_hand(hand), m_delayMs(delayMs) {}

    // One move, when there is one to make and the player has taken its time over it: whether it
    // clicked.
    bool move()
    {
        // A click it could have made at the last move and can make no more is not waited for.
        if (!m_sawMove)
            m_moveSince.reset();
        m_sawMove = false;
        bool clicked = false;
        if (answerTip(clicked))
            return clicked;
        CorLevel* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        if (!level || level->shiftState < CorLevel::SHIFT_RUNNING || level->shiftState > CorLevel::SHIFT_WAITING_TO_FINISH)
            return false;
        Character* hero = level->getHero();
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        if (!hero || !tasks || hero->getCurrentTask() || tasks->hasAnyTaskFor(hero))
            return false;
        if (m_todo.empty())
            serveAsTaught(*level);
        while (!m_todo.empty()) {
            Click next = m_todo.front();
            NX2::GameNode* node = next.name.empty() ? next.subject.peek() : m_hand.find(next.name.c_str());
            if (!node) {
                m_todo.pop_front();
                continue;
            }
            // A button is clicked when it gives its product, not while it prepares.
            if (auto* button = dynamic_cast<IngredientButton*>(node); button && button->getState() != IngredientButton::AVAILABLE)
                return false;
            if (!tookItsTime(*node))
                return false;
            m_todo.pop_front();
            clickMiddleOf(*node);
            return true;
        }
        return false;
    }

    // Whether it has no click left to make of what the tips asked so far.
    bool idle() const { return m_todo.empty(); }
    // The ids of the tips it read, in the order they opened.
    const std::vector<std::string>& tips() const { return m_tips; }

private:
    struct Click {
        std::string name;                    // a node of the level by name
        NX2::WeakRef<NX2::GameNode> subject; // or what the tip pointed at
    };

    // Whether the delay has passed since the click on that node, the one it could make now, first
    // could be made.
    bool tookItsTime(NX2::GameNode& node)
    {
        m_sawMove = true;
        const uint64_t now = NX2::os::nowMs();
        if (!m_moveSince || m_moveOn.peek() != &node) {
            m_moveSince = now;
            m_moveOn.reset(&node);
        }
        return now - *m_moveSince >= m_delayMs;
    }

    void clickMiddleOf(const NX2::GameNode& node)
    {
        const NX2::PointF middle = node.getScreenCenter();
        m_hand.click(m_hand.pixelOf(middle.x, middle.y));
        m_moveSince.reset();
    }

    // What each tip asks, in order: "@" stands for what the tip points at.
    static const std::map<std::string, std::vector<std::string>>& asked()
    {
        static const std::map<std::string, std::vector<std::string>> clicks = {
            {"DemoTray", {"pot", "bread", "cheese"}},
            {"DemoServe", {"@"}},
            {"DemoTakeaway", {"pot", "@"}},
            {"MirelTutorial4", {"@"}},
            {"DirtyTables", {"cleaner", "@"}},
        };
        return clicks;
    }

    // Whether a tip stands that has the player's turn; clicked tells whether it was answered now.
    bool answerTip(bool& clicked)
    {
        NX2::Application* app = NX2::Application::getInstance();
        const NX2::SmartPtr<NX2::Scene> scene =
            app && app->getSceneManager() ? app->getSceneManager()->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
        const NX2::SmartPtr<NX2::Dialog> dialog = scene ? scene->findDialog("DIALOG_HINT") : NX2::SmartPtr<NX2::Dialog>();
        auto* tip = dynamic_cast<DialogHint*>(dialog.get());
        if (!tip || !tip->isChildrenInputActive() || tip->getFullColor().alpha < 1.0f || !tip->takesClicks())
            return false;
        const std::string id = tip->getHintId().str();
        NX2::WeakRef<NX2::GameNode> subject;
        for (const NX2::WeakRef<NX2::GameNode>& each : tip->getSubjects())
            if (each.peek())
                subject = each;
        if (m_answered.peek() != dialog.get()) {
            m_tips.push_back(id);
            m_answered = dialog;
            const auto found = asked().find(id);
            if (found != asked().end())
                for (const std::string& name : found->second)
                    m_todo.push_back(name == "@" ? Click{std::string(), subject} : Click{name, {}});
            m_learned.insert(id);
        }
        NX2::Button* ok = tip->getOkButton();
        if (ok && ok->isVisible()) {
            clicked = tookItsTime(*ok);
            if (clicked)
                clickMiddleOf(*ok);
            return true;
        }
        // A tip without OK closes with the click it asks for: the first of its clicks.
        if (!m_todo.empty() && m_todo.front().subject.peek()) {
            const NX2::SmartPtr<NX2::GameNode> subject(m_todo.front().subject.peek());
            clicked = tookItsTime(*subject);
            if (clicked) {
                m_todo.pop_front();
                clickMiddleOf(*subject);
            }
            return true;
        }
        return false;
    }

    // The guests that show their orders, served as the tips taught: a table's order made at the
    // buttons and handed over with a click on the table; the takeaway guest's soup from the pot and
    // a click on the guest.
    void serveAsTaught(CorLevel& level)
    {
        for (NX2::GameNode* node = level.getFirstChild(); node; node = node->getSibling()) {
            auto* group = dynamic_cast<CustomerGroup*>(node);
            if (!group || !group->isState(CustomerGroup::STATE_ORDERING) ||
                std::any_of(m_served.begin(), m_served.end(), [group](const auto& each) { return each.peek() == group; }))
                continue;
            if (group->getGroupKind() == CustomerGroup::GROUP_TABLE && group->getTable() &&
                m_learned.count("DemoTray") && m_learned.count("DemoServe")) {
                m_served.emplace_back(group);
                for (const char* name : {"pot", "bread", "cheese"})
                    m_todo.push_back(Click{name, {}});
                m_todo.push_back(Click{std::string(), NX2::WeakRef<NX2::GameNode>(group->getTable())});
                return;
            }
            if (group->getGroupKind() == CustomerGroup::GROUP_COUNTER && group->getMain() &&
                m_learned.count("DemoTakeaway")) {
                m_served.emplace_back(group);
                m_todo.push_back(Click{"pot", {}});
                m_todo.push_back(Click{std::string(), NX2::WeakRef<NX2::GameNode>(group->getMain())});
                return;
            }
        }
    }

    ScriptedPlayer& m_hand;
    uint64_t m_delayMs = 0;
    // Since when the click it could make now, on that node, could be made, on the game's clock.
    std::optional<uint64_t> m_moveSince;
    NX2::WeakRef<NX2::GameNode> m_moveOn;
    bool m_sawMove = false;
    std::deque<Click> m_todo;
    std::vector<std::string> m_tips;
    std::set<std::string> m_learned;
    // The groups it has set out to serve, and the tip it read last: watched, not held, as they are
    // the program's (a gone one's weak reference never matches a later one at its address).
    std::vector<NX2::WeakRef<CustomerGroup>> m_served;
    NX2::WeakRef<NX2::Dialog> m_answered;
};

} // namespace NX2Test
