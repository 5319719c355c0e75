#pragma once
// A demo day played to its end by the scripted player, for tests and the benchmark: it waits for
// the first group to order, sends the entertainer to its table, then the heroine with the order
// the kitchen handed her; from then on it keeps a soup and a sandwich from the buttons on her tray
// and serves them to each group that orders at a table (the booked pair too), fetching first from
// its own button whatever else the order names (tea, cake), and hands the takeaway guest at the
// desk what it ordered; on a day with more tables it sends the entertainer to each group that
// orders; it closes each tip with its OK once it has faded in, and the tip that asks for the crying
// child with a click on her; it lets the shift run to its closing story and skips that. It
// decides only from what the running program shows (states, tray, skip button) and acts only
// through clicks. A hash of the run sums up what came of it: score, money, the shift record, the
// level's counters and, every 25 frames and at the end, every game-layer object's place and state.

#include "engine/app/Application.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "game/level/Layer.h"
#include "game/objects/Character.h"
#include "game/orders/IngredientButton.h"
#include "game/orders/Order.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/dialogs/DialogHint.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Table.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "support/ScriptedPlayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace NX2Test {

class DemoShift {
public:
    DemoShift(NX2::Application& app, std::function<void()> frame)
        : m_app(app), m_frame(std::move(frame)), m_player(app, [this] { step(); })
    {
    }

    // Plays until the score screen is up (at most frameLimit frames); whether it got there.
    bool play(int frameLimit = 6000)
    {
        bool skipped = false;
        for (m_frames = 0; m_frames < frameLimit;) {
            CorLevel* level = currentLevel();
            if (level && level->shiftState == CorLevel::SHIFT_FINISHED)
                break;
            // The tip that asks for the crying child stands until she is clicked.
            if (comfortChild())
                continue;
            // Something else has the player's turn (a dialog answered or waiting): a frame passes.
            if (m_hold && m_hold()) {
                step();
                continue;
            }
            // A tip stands over the paused shift: read, and closed with its OK.
            if (answerTip())
                continue;
            if (level && level->shiftState == CorLevel::SHIFT_RUNNING && entertainOrderingGroup(*level))
                continue;
            // Guests who came in before closing time are still served while the shift waits for them.
            if (level && level->shiftState >= CorLevel::SHIFT_RUNNING &&
                level->shiftState <= CorLevel::SHIFT_WAITING_TO_FINISH && serve(*level))
                continue;
            if (level && !skipped && level->shiftState == CorLevel::SHIFT_FINISHING && level->skipButton &&
                level->skipButton->isEnabled() && level->skipButton->getFullColor().alpha >= 1.0f) {
                skipped = true;
                const NX2::PointF middle = level->skipButton->getScreenCenter();
                m_player.click(m_player.pixelOf(middle.x, middle.y));
                continue;
            }
            step();
        }
        mixState();
        const NX2::SmartPtr<NX2::Scene> scene =
            m_app.getSceneManager() ? m_app.getSceneManager()->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
        return scene && scene->hasDialog("levelDone");
    }

    uint64_t hash() const { return m_hash; }
    int frames() const { return m_frames; }
    // The groups the player served: clicked for (on their table or on the takeaway guest) and handed
    // their order; a group gone since counts as it stood when last seen.
    int served() const
    {
        return static_cast<int>(std::count_if(m_clickedFor.begin(), m_clickedFor.end(), [](const ClickedFor& clicked) {
            const CustomerGroup* group = clicked.group.peek();
            return group ? handedTheirOrder(*group) : clicked.handed;
        }));
    }
    ScriptedPlayer& player() { return m_player; }
    // The tips it closed with their OK.
    int tipsAnswered() const { return m_tipsAnswered; }
    // Called with the level after every frame the shift steps, a click's frames too.
    void watch(std::function<void(CorLevel&)> watcher) { m_watch = std::move(watcher); }
    // Asked before every move: true keeps the player's hands off the shift for a frame (it may
    // click itself, through the same window, before it answers).
    void hold(std::function<bool()> holder) { m_hold = std::move(holder); }

private:
    // A group it clicked for, watched without being held: the groups are the program's, and go with it.
    struct ClickedFor {
        NX2::WeakRef<CustomerGroup> group;
        bool handed = false;
    };

    static CorLevel* currentLevel() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

    static bool handedTheirOrder(const CustomerGroup& group)
    {
        return group.getOrder() && group.getOrder()->countProducts() > 0;
    }

    static bool isAmong(const std::vector<NX2::WeakRef<CustomerGroup>>& groups, const CustomerGroup* group)
    {
        return std::any_of(groups.begin(), groups.end(), [group](const auto& each) { return each.peek() == group; });
    }

    // The groups for the tables, in the order they came.
    static std::vector<CustomerGroup*> seatedGroups(CorLevel& level)
    {
        std::vector<CustomerGroup*> list;
        for (NX2::GameNode* node = level.getFirstChild(); node; node = node->getSibling())
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                if (group->getGroupKind() == CustomerGroup::GROUP_TABLE)
                    list.push_back(group);
        return list;
    }

    // The takeaway guest at the desk that shows its order, or none.
    static CustomerGroup* orderingAtTheDesk(CorLevel& level)
    {
        for (NX2::GameNode* node = level.getFirstChild(); node; node = node->getSibling())
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                if (group->getGroupKind() == CustomerGroup::GROUP_COUNTER &&
                    group->getState() == CustomerGroup::STATE_ORDERING && group->getMain())
                    return group;
        return nullptr;
    }

    static bool holds(const Tray& tray, const char* product)
    {
        for (const auto& held : tray.getProducts())
            if (held->getName() == product)
                return true;
        return false;
    }

    // One move of the player when the heroine stands idle; whether it made one. The first group's
    // order comes ready onto her tray: the entertainer plays for it first, then she serves it. After
    // that she makes the next soup and sandwich at the buttons at once, and serves them to the
    // next group that orders.
    bool serve(CorLevel& level)
    {
        Character* hero = level.getHero();
        const Tray* tray = hero ? level.getTray(hero) : nullptr;
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        if (!tray || !tasks || hero->getCurrentTask() || tasks->hasAnyTaskFor(hero))
            return false;
        const std::vector<CustomerGroup*> groups = seatedGroups(level);
        // The kitchen hands the order over only to a heroine idle with an empty tray; when it did
        // not, she makes it like any other.
        CustomerGroup* first = groups.empty() ? nullptr : groups.front();
        const bool handedOver = first && static_cast<int32_t>(tray->getProducts().size()) == orderSize(*first);
        if (m_served == 0 && (handedOver || !level.getLuaTable()["firstOrderHandedOver"].isTrue())) {
            if (!first || first->getState() != CustomerGroup::STATE_ORDERING || !handedOver)
                return false;
            // The entertainer is picked only while he stands idle: a pick while he walks back to
            // his place is lost. His act over (or never come), she serves; with another group
            // ordering too (on the days with more tables) she serves at once.
            const bool othersWait = std::any_of(groups.begin(), groups.end(), [first](const CustomerGroup* group) {
                return group != first && group->getState() == CustomerGroup::STATE_ORDERING;
            });
            if (othersWait && !m_entertained)
                return serveAt(*first);
            if (!m_entertained) {
                Character* entertainer = level.findCharacter("entertainer");
                if (!entertainer || entertainer->getCurrentTask() || tasks->hasAnyTaskFor(entertainer))
                    return false;
                m_entertained = true;
                m_entertainedAt = m_frames;
                m_player.clickMiddleOf("entertainer");
                return clickTableOf(*first);
            }
            if (!first->getLuaTable()["hasBeenEntertained"].isTrue() && m_frames < m_entertainedAt + 300)
                return false;
            return serveAt(*first);
        }
        // The takeaway guest: handed at once what it wants when her tray holds it, else what it
        // wants from its button while no table waits for its order, then a click on the guest.
        if (CustomerGroup* takeaway = orderingAtTheDesk(level)) {
            const std::vector<std::string> wanted = wantedProducts(*takeaway);
            const auto missing = std::find_if(wanted.begin(), wanted.end(),
                                              [&](const std::string& name) { return !holds(*tray, name.c_str()); });
            const bool tableWaits = std::any_of(groups.begin(), groups.end(), [](const CustomerGroup* group) {
                return group->getState() == CustomerGroup::STATE_ORDERING && group->getTable();
            });
            if (missing != wanted.end() && !tableWaits && tray->getProducts().size() < tray->maxSize)
                return clickButton(buttonGiving(*missing).c_str());
            if (missing == wanted.end()) {
                const NX2::PointF middle = takeaway->getMain()->getScreenCenter();
                ++m_served;
                noteClickFor(*takeaway);
                m_player.click(m_player.pixelOf(middle.x, middle.y));
                return true;
            }
        }
        // Her tray kept ready for the next guest.
        if (!holds(*tray, "#soup"))
            return clickButton("pot");
        if (!holds(*tray, "#bread#cheese")) {
            if (!clickButton(m_breadTaken ? "cheese" : "bread"))
                return false;
            m_breadTaken = !m_breadTaken;
            return true;
        }
        CustomerGroup* next = nullptr;
        for (CustomerGroup* group : groups)
            if (group->getState() == CustomerGroup::STATE_ORDERING && group->getTable()) {
                next = group;
                break;
            }
        // And whatever else the menu has at a button of its own (tea, cake), on her way to the tables,
        // unless a group waits for no more than she holds.
        std::string missing;
        for (const std::string& wanted : next ? wantedProducts(*next) : std::vector<std::string>())
            if (missing.empty() && !holds(*tray, wanted.c_str()))
                missing = wanted;
        if (!next || !missing.empty())
            for (const auto& [button, product] : otherButtons(level))
                if (!holds(*tray, product.c_str()) && tray->getProducts().size() < tray->maxSize &&
                    clickButton(button.c_str()))
                    return true;
        if (!next)
            return false;
        // What else the order names comes from the button that gives it.
        if (!missing.empty())
            return clickButton(buttonGiving(missing).c_str());
        return serveAt(*next);
    }

public:
    // A click on the OK of the tip bubble shown, once it has faded in and takes clicks; whether there
    // was one.
    bool answerTip()
    {
        const NX2::SmartPtr<NX2::Scene> scene =
            m_app.getSceneManager() ? m_app.getSceneManager()->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
        const NX2::SmartPtr<NX2::Dialog> tip = scene ? scene->findDialog("DIALOG_HINT") : NX2::SmartPtr<NX2::Dialog>();
        auto* ok = tip ? tip->findChild<NX2::Button>("button_ok") : nullptr;
        const auto* bubble = dynamic_cast<const DialogHint*>(tip.get());
        if (!ok || !ok->isVisible() || !tip->isChildrenInputActive() || tip->getFullColor().alpha < 1.0f ||
            (bubble && !bubble->takesClicks()))
            return false;
        ++m_tipsAnswered;
        const NX2::PointF middle = ok->getScreenCenter();
        m_player.click(m_player.pixelOf(middle.x, middle.y));
        return true;
    }

private:
    // The tip that asks the player to carry the crying child home stands over the paused shift until
    // she is clicked (its bubble has no OK): a click on her, at most every half second; whether it
    // clicked. Otherwise she is left to cry: carrying her home takes the heroine across the room.
    bool comfortChild()
    {
        if (m_frames < m_comfortedAt + 30)
            return false;
        const NX2::SmartPtr<NX2::Scene> scene =
            m_app.getSceneManager() ? m_app.getSceneManager()->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
        const NX2::SmartPtr<NX2::Dialog> tip = scene ? scene->findDialog("DIALOG_HINT") : NX2::SmartPtr<NX2::Dialog>();
        const auto* hint = dynamic_cast<const DialogHint*>(tip.get());
        if (!hint || hint->getHintId() != "MirelTutorial4" || !hint->isChildrenInputActive() ||
            hint->getFullColor().alpha < 1.0f || !hint->takesClicks())
            return false;
        m_comfortedAt = m_frames;
        return m_player.clickMiddleOf("mirel");
    }

    // On a day with more than one table for the guests, the entertainer idle, he is sent to a group
    // that orders and has had no act yet (a click on him, then on its table); whether he was.
    bool entertainOrderingGroup(CorLevel& level)
    {
        // The tables are counted once: they stand all day.
        if (m_tablesOf != &level) {
            m_tablesOf = &level;
            m_tables = 0;
            for (NX2::GameNode* node = level.getGameLayer()->getFirstChild(); node; node = node->getSibling())
                if (const auto* table = dynamic_cast<const Table*>(node); table && table->usedInGameplay)
                    ++m_tables;
        }
        Character* entertainer = m_tables > 1 ? level.findCharacter("entertainer") : nullptr;
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        if (!entertainer || !tasks || entertainer->getCurrentTask() || tasks->hasAnyTaskFor(entertainer))
            return false;
        for (CustomerGroup* group : seatedGroups(level)) {
            if (group->getState() != CustomerGroup::STATE_ORDERING || !group->getTable() ||
                group->getLuaTable()["hasBeenEntertained"].isTrue() || isAmong(m_sentEntertainer, group))
                continue;
            m_sentEntertainer.emplace_back(group);
            m_player.clickMiddleOf("entertainer");
            return clickTableOf(*group);
        }
        return false;
    }

    // The products the group's order still wants, by name ("#tea").
    static std::vector<std::string> wantedProducts(const CustomerGroup& group)
    {
        std::vector<std::string> names;
        const Step* step = group.getOrder() ? group.getOrder()->getCurrentStep() : nullptr;
        if (step)
            for (const ProductEntry& entry : step->getProductNames())
                names.push_back(Step::productName(entry.name).str());
        return names;
    }

    // How many products the group's whole order has: the two of a soup and a sandwich unless it
    // names more.
    static int32_t orderSize(const CustomerGroup& group)
    {
        const Step* step = group.getOrder() ? group.getOrder()->getCurrentStep() : nullptr;
        return step && step->getOriginalProductNames().size() > 2 ? step->getOriginalProductNames().size() : 2;
    }

    // The ingredient buttons beside the soup pot, bread and cheese, with the product each gives.
    static std::vector<std::pair<std::string, std::string>> otherButtons(CorLevel& level)
    {
        std::vector<std::pair<std::string, std::string>> found;
        NX2::GameNode* layer = level.getGameLayer();
        for (NX2::GameNode* node = layer ? layer->getFirstChild() : nullptr; node; node = node->getSibling())
            if (auto* button = dynamic_cast<IngredientButton*>(node)) {
                const std::string name = button->getName().str();
                if (name != "pot" && name != "bread" && name != "cheese")
                    found.emplace_back(name, button->getLuaTable()["ingredient"].toString().str());
            }
        return found;
    }

    // The name of the ingredient button whose ingredient is the product; empty when none stands.
    std::string buttonGiving(const std::string& product)
    {
        CorLevel* level = currentLevel();
        NX2::GameNode* layer = level ? level->getGameLayer() : nullptr;
        for (NX2::GameNode* node = layer ? layer->getFirstChild() : nullptr; node; node = node->getSibling())
            if (auto* button = dynamic_cast<IngredientButton*>(node))
                if (button->getLuaTable()["ingredient"].toString().str() == product)
                    return button->getName().str();
        return {};
    }

    // A click on the group's table: her serving, or the entertainer's act, which a pick lost while
    // he walks back turns into her serving.
    bool clickTableOf(CustomerGroup& group)
    {
        noteClickFor(group);
        return m_player.clickNode(group.getTable()->getName().c_str(), 64.0f, 40.0f);
    }

    void noteClickFor(CustomerGroup& group)
    {
        if (std::none_of(m_clickedFor.begin(), m_clickedFor.end(),
                         [&group](const ClickedFor& clicked) { return clicked.group.peek() == &group; }))
            m_clickedFor.push_back(ClickedFor{NX2::WeakRef<CustomerGroup>(&group), false});
    }

    bool serveAt(CustomerGroup& group)
    {
        ++m_served;
        return clickTableOf(group);
    }

    // A click on an ingredient button that gives its product now; none while it prepares.
    bool clickButton(const char* name)
    {
        auto* button = dynamic_cast<IngredientButton*>(m_player.find(name));
        if (!button || button->getState() != IngredientButton::AVAILABLE)
            return false;
        return m_player.clickMiddleOf(name);
    }

    void step()
    {
        m_frame();
        ++m_frames;
        for (ClickedFor& clicked : m_clickedFor)
            if (const CustomerGroup* group = clicked.group.peek())
                clicked.handed = handedTheirOrder(*group);
        if (CorLevel* level = currentLevel(); level && m_watch)
            m_watch(*level);
        if (m_frames % 25 == 0)
            mixState();
    }

    void mix(const std::string& text)
    {

        // FNV-1a, 64 bits.
        for (const unsigned char c : text) {
            m_hash ^= c;
            m_hash *= 1099511628211ull;
        }
        m_hash ^= 0xFF;
        m_hash *= 1099511628211ull;
    }

    void mixNodes(NX2::GameNode* node)
    {
        char line[160];
        for (; node; node = node->getSibling()) {
            std::snprintf(line, sizeof line, "%s %.3f %.3f", node->getName().c_str(), node->getX(), node->getY());
            mix(line);
            if (const auto* character = dynamic_cast<const Character*>(node))
                mix(character->getState().str());
            mixNodes(node->getFirstChild());
        }
    }

    void mixState()
    {
        char line[400];
        if (CorLevel* level = currentLevel()) {
            std::snprintf(line, sizeof line, "t %.3f state %d score %d/%d served %d lost %d paid %d full %d chains %d "
                                             "entertained %d never %d mood %d",
                          level->elapsedTime, level->shiftState, level->getScore().target, level->getScore().value,
                          level->groupsServed, level->groupsLost, level->groupsPaid, level->fullOrderAtOnce,
                          level->customerChains, level->entertainerUsed, level->moodNeverDropped,
                          level->servedMoodPoints);
            mix(line);
            for (NX2::GameNode* node = level->getFirstChild(); node; node = node->getSibling())
                if (const auto* group = dynamic_cast<const CustomerGroup*>(node))
                    mix(group->getState().str() + " " + std::to_string(group->getMood()));
            if (level->getGameLayer())
                mixNodes(level->getGameLayer()->getFirstChild());
        }
        if (const CorPlayer* profile = CorApp::getCurrentPlayer()) {
            mix("money " + std::to_string(profile->getMoney()));
            if (const auto& record = profile->getEndLevelInfo()) {
                std::snprintf(line, sizeof line, "record %d %d %d score %d stars %d won %d before %d served %d lost %d",
                              record->episode, record->shift, record->level, record->score, record->stars,
                              record->won ? 1 : 0, record->moneyBefore, record->groupsServed, record->groupsLost);
                mix(line);
            }
        }
    }

    NX2::Application& m_app;
    std::function<void()> m_frame;
    ScriptedPlayer m_player;
    std::function<void(CorLevel&)> m_watch;
    std::function<bool()> m_hold;
    uint64_t m_hash = 14695981039346656037ull;
    int m_frames = 0;
    int m_served = 0;
    // The groups it clicked for (a gone one's weak reference never matches a later group at its address).
    std::vector<ClickedFor> m_clickedFor;
    int m_tipsAnswered = 0;
    bool m_entertained = false;
    int m_entertainedAt = 0;
    int m_comfortedAt = -30;
    // The groups the entertainer was sent to on a day with more tables.
    std::vector<NX2::WeakRef<CustomerGroup>> m_sentEntertainer;
    const CorLevel* m_tablesOf = nullptr;
    int m_tables = 0;
    bool m_breadTaken = false;
};

} // namespace NX2Test
