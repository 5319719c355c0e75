/*
 * Builds the calendar screen and keeps it current. Patches and day cells are found by name in the
 * scroll panel, and each day is shown locked or playable from the current player's progress, with
 * the newest unlocked day given an unlock animation. Progress is a snapshot read afresh from the
 * current player in each build, refresh and dialog opening. build must run first, because it fills
 * m_patches, m_days and the counter widgets that refreshDays, scrollToDay, presentNewDay and tick
 * use. A day click or the play command sets the player's current level and opens the start or
 * restart dialog, and tick keeps both counters in step with the player.
 */
#include "game/shell/CalendarScene.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DayCards.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shell/PatchSprite.h"

#include <algorithm>
#include <string>

using namespace NX2;

namespace {

const char* const kUnlockDaysSound = "calendar_unlock_days:sound";
const char* const kParticles = "effects:particles";
const char* const kLockImage = "button_locked:calendar";
// Patch numbers past this end the search even without a gap.
constexpr int kMaxPatches = 10000;

// What the calendar reads of the profile: the highest day reached (E, S) and the stars and
// presentation flag of each day. Without a current player the calendar shows a new profile.
struct Progress {
    // A null player leaves the defaults (1, 1), so only the first day counts as reached.
    CorPlayer* player = nullptr;
    int unlockedEpisode = 1;
    int unlockedShift = 1;

    static Progress current()
    {
        Progress progress;
        progress.player = CorApp::getCurrentPlayer();
        if (progress.player) {
            progress.unlockedEpisode = progress.player->getUnlockedEpisode();
            progress.unlockedShift = progress.player->getUnlockedShift();
        }
        return progress;
    }

    bool reached(int episode, int shift) const
    {
        // Example: with (2, 3) unlocked, (1, 9) and (2, 3) are reached and (2, 4) is not.
        return episode < unlockedEpisode || (episode == unlockedEpisode && shift <= unlockedShift);
    }
    bool restaurantReached(int restaurant) const
    {
        // An earlier restaurant always counts; the unlocked one counts once its shift is at least
        // 1.
        return restaurant < unlockedEpisode || (restaurant == unlockedEpisode && unlockedShift >= 1);
    }
    bool replay(int episode, int shift) const
    {
        // The highest unlocked day itself is not a replay: with (2, 3) unlocked, (2, 2) is a
        // replay and (2, 3) is not. This choice picks restartlevel or startlevel.
        return episode < unlockedEpisode || (episode == unlockedEpisode && shift < unlockedShift);
    }
    ShiftStatistics* record(int episode, int shift) const
    {
        return player ? player->getShiftStatistics(episode, shift) : nullptr;
    }
    int stars(int episode, int shift) const
    {
        const ShiftStatistics* day = record(episode, shift);
        // completedLevel is read as the star count; no player or no record gives 0.
        return day ? day->completedLevel : 0;
    }
};

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<Image> image(const utf8string& key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

void playOnce(const char* key)
{
    ResourceManager* manager = resources();
    if (const std::shared_ptr<Sound> sound = manager ? manager->getSound(key) : nullptr)
        sound->play(false, 1.0f, 0.0f, 1.0f);
}

utf8string restImage(int restaurant, bool reached)
{
    // Example: restaurant 2 gives "rest2:calendar" when reached and "rest2-locked:calendar" when
    // not.
    return utf8string("rest" + std::to_string(restaurant) + (reached ? ":calendar" : "-locked:calendar"));
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void CalendarScene::registerClass(LuaState* state)
{
    registerLuaClass(state, "CalendarScene", "CorScene", &CorScene::registerClass, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

CalendarScene::CalendarScene()
{
    setLuaClass("CalendarScene");
}

CalendarScene::~CalendarScene()
{
    m_loveMomentsLeftLabel = nullptr;
    m_loveMomentsLeftSprite = nullptr;
    m_loveMomentsButton = nullptr;
    m_collectablesLeftLabel = nullptr;
    m_collectablesLeftSprite = nullptr;
    m_collectablesButton = nullptr;
    m_patches.clear();
    m_days.fill(nullptr);
    m_scrollArea = nullptr;
}

DaySprite* CalendarScene::getDay(int dayIndex) const
{
    // Indices run from 0 to DAY_COUNT - 1. Any other index, or a cell that was never found, gives
    // null.
    return dayIndex >= 0 && dayIndex < DAY_COUNT ? m_days[size_t(dayIndex)].get() : nullptr;
}

// ---- building ----------------------------------------------------------------------------------

void CalendarScene::fillPlayable(DaySprite& day, int episode, int shift, int stars)
{
    const WeakRef<GameNode> self = getWeakRef();
    // The handler holds only a weak reference, so a click after the scene is gone does nothing.
    auto onClick = [self, episode, shift]() {
        const SmartPtr<GameNode> alive = self.lock();
        if (auto* calendar = dynamic_cast<CalendarScene*>(alive.get()))
            calendar->startDay(episode, shift);
    };
    // A cell that still has a lock button was shown locked before and is unlocked in place; any
    // other cell is filled as playable directly.
    if (day.getLockButton())
        day.unlock(shift, stars, onClick);
    else
        day.fillPlayable(shift, stars, PointF{0.0f, 0.0f}, onClick);
}

void CalendarScene::build()
{
    CorScene::build();
    const Progress progress = Progress::current();
    int newDay = -1;

    m_scrollArea = findChild<ScrollPanel>("scroll");
    if (!m_scrollArea) {
        log("Calendar: the layout has no scroll area \"scroll\"; no patches, days or scrolling\n");
    } else {
        // Patches are patch1, patch2 and so on, up to the first missing name or kMaxPatches - 1.
        for (int i = 1; i < kMaxPatches; ++i) {
            auto* patch = m_scrollArea->findChild<PatchSprite>(utf8string("patch" + std::to_string(i)));
            if (!patch)
                break;
            m_patches.emplace_back(patch);
            patch->collectExtraObjects();
            const int first = patch->getLevelStartId();
            // Level numbers count days from 1 across restaurants. Example: level
            // DAYS_PER_RESTAURANT + 1 is restaurant 2, shift 1.
            const auto reachedLevel = [&progress](int level) {
                return progress.reached((level - 1) / DAYS_PER_RESTAURANT + 1, (level - 1) % DAYS_PER_RESTAURANT + 1);
            };
            // The patch learns whether its first day is reached, and gets 2 when its second day is
            // reached as well, else 1.
            patch->setUnlocked(reachedLevel(first), reachedLevel(first + 1) ? 2 : 1);
        }
        if (m_patches.empty())
            log("Calendar: the scroll area has no \"patch1\"\n");
        for (int n = 1; n <= DAY_COUNT; ++n) {
            // Missing cells are logged and stay null, and every later loop skips them.
            m_days[size_t(n - 1)] = m_scrollArea->findChild<DaySprite>(utf8string("day" + std::to_string(n)));
            if (!m_days[size_t(n - 1)])
                log("Calendar: the scroll area has no day cell \"day" + std::to_string(n) + "\"\n");
        }
    }

    for (int r = 1; r <= RESTAURANTS; ++r) {
        if (Button* rest = findChild<Button>(utf8string("rest" + std::to_string(r)))) {
            // Only the locked picture is set here; refreshDays sets either picture.
            if (!progress.restaurantReached(r))
                rest->setImage(image(restImage(r, false)));
            // A picture, not a command.
            rest->setEnabled(false);
        }
        for (int s = 1; s <= DAYS_PER_RESTAURANT; ++s) {
            // n is the day number counted from 1 across all restaurants.
            const int n = DAYS_PER_RESTAURANT * (r - 1) + s;
            DaySprite* day = m_days[size_t(n - 1)].get();
            if (!day)
                continue;
            if (!progress.reached(r, s)) {
                day->fillLocked();
                continue;
            }
            fillPlayable(*day, r, s, progress.stars(r, s));
            const ShiftStatistics* record = progress.record(r, s);
            // A reached day whose record has sua false is taken as the day to present. The last
            // one in order wins, day 1 is never chosen, and newDay holds its index counted from 0.
            if (n != 1 && record && !record->sua)
                newDay = n - 1;
        }
    }

    if (m_scrollArea && !m_patches.empty())
        if (Sprite* content = m_scrollArea->getScrollArea())
            content->setWidth(m_patches.back()->getRight());

    const LuaVar addScrollBar = getLuaTable()["addScrollBar"].toLuaVar();
    if (addScrollBar.isCallable())
        addScrollBar.call(getLuaTable());
    else
        log("Calendar: the scene has no addScrollBar\n");

    if (m_scrollArea)
        m_scrollArea->enableDragScrolling(true);

    if (progress.player) {
        int episode = progress.player->getEpisode();
        // The player's current day as an index counted from 0.
        int index = DAYS_PER_RESTAURANT * (episode - 1) + progress.player->getCurrentShift() - 1;
        if (DaySprite* day = getDay(index)) {
            if (Switch* daySwitch = day->getDaySwitch()) {
                daySwitch->setChecked(true);
            } else {
                // A day not reached: show the highest one reached, checking nothing.
                episode = progress.unlockedEpisode;
                // The scroll index moves to the highest reached day, but the switch of that day is
                // not checked.
                index = DAYS_PER_RESTAURANT * (progress.unlockedEpisode - 1) + progress.unlockedShift - 1;
            }
        }
        // A negative index, which comes from episode or shift 0, scrolls nowhere.
        if (index >= 0)
            scrollToDay(episode, index);
    }

    m_collectablesLeftSprite = findChild<Sprite>("collectables_left");
    m_collectablesLeftLabel = findChild<Label>("collectables_left_text");
    m_collectablesButton = findChild<Button>("collectables");
    if (!m_collectablesButton || !m_collectablesLeftSprite || !m_collectablesLeftLabel)
        log("Calendar: the layout lacks \"collectables\", \"collectables_left\" or \"collectables_left_text\"\n");
    if (m_collectablesButton) {
        m_collectablesButton->setVisible(true);
        // Each introduction sparkles only once per profile, because the flag is set right after
        // it.
        if (progress.player && !progress.player->isCollectablesIntroduced()) {
            introduce(*m_collectablesButton);
            progress.player->setCollectablesIntroduced();
        }
    }

    m_loveMomentsLeftSprite = findChild<Sprite>("lovemoments_left");
    m_loveMomentsLeftLabel = findChild<Label>("lovemoments_left_text");
    m_loveMomentsButton = findChild<Button>("lovemoments");
    if (!m_loveMomentsButton || !m_loveMomentsLeftSprite || !m_loveMomentsLeftLabel)
        log("Calendar: the layout lacks \"lovemoments\", \"lovemoments_left\" or \"lovemoments_left_text\"\n");
    if (m_loveMomentsButton) {
        m_loveMomentsButton->setVisible(true);
        if (progress.player && !progress.player->isLoveMomentsIntroduced()) {
            introduce(*m_loveMomentsButton);
            progress.player->setLoveMomentsIntroduced();
        }
    }

    // An index of 0 would be day 1, which the loop above never picks, so > 0 is enough.
    if (newDay > 0)
        presentNewDay(newDay);

    if (progress.player) {
        // A current day past the last one is clamped to the last restaurant's last day.
        if (DAYS_PER_RESTAURANT * (progress.player->getEpisode() - 1) + progress.player->getCurrentShift() > DAY_COUNT)
            progress.player->setEpisodeAndShift(RESTAURANTS, DAYS_PER_RESTAURANT);
        progress.player->clearEndLevelInfo();
    }

    bindCommands(this);
}

// ---- showing -----------------------------------------------------------------------------------

void CalendarScene::onShow()
{
    CorScene::onShow();
    playMenuMusic();
    // Showing the scene again refreshes the days, so progress made elsewhere appears.
    refreshDays();
}

void CalendarScene::onMessage(const Message& message)
{
    CorScene::onMessage(message);
    if (message.id != MSG_ACTIVATED)
        return;
    const auto active = message.getBoolData();
    // Only activation refreshes the days; deactivation does nothing.
    if (active && active->value)
        refreshDays();
}

void CalendarScene::refreshDays()
{
    const Progress progress = Progress::current();
    for (int r = 1; r <= RESTAURANTS; ++r) {
        if (Button* rest = findChild<Button>(utf8string("rest" + std::to_string(r)))) {
            // Unlike build, both pictures are set here, so a restaurant reached while the scene
            // was away changes picture.
            rest->setImage(image(restImage(r, progress.restaurantReached(r))));
            rest->setEnabled(false);
        }
        for (int s = 1; s <= DAYS_PER_RESTAURANT; ++s) {
            DaySprite* day = m_days[size_t(DAYS_PER_RESTAURANT * (r - 1) + s - 1)].get();
            if (!day)
                continue;
            // Locked days refresh their locked look. Only cells still holding a lock button are
            // filled; cells that are already playable are not filled again.
            if (!progress.reached(r, s))
                day->refreshLocked();
            else if (day->getLockButton())
                fillPlayable(*day, r, s, progress.stars(r, s));
        }
    }
}

// ---- scrolling ---------------------------------------------------------------------------------

void CalendarScene::scrollToDay(int episode, int dayIndex)
{
    DaySprite* day = getDay(dayIndex);
    Sprite* content = m_scrollArea ? m_scrollArea->getScrollArea() : nullptr;
    if (!day || !content)
        return;
    const float width = content->getBounds().width;
    // An empty map has nowhere to scroll to.
    float fraction = width > 0.0f ? day->getX() / width : 0.0f;
    // The first and last restaurants pin the scroll to either end. Example: a day at x 600 on a
    // width of 2400 gives 0.25 for a restaurant between them.
    if (episode == 1)
        fraction = 0.0f;
    else if (episode == RESTAURANTS)
        fraction = 1.0f;
    m_scrollArea->setScrollFractionX(fraction);
}

// ---- starting a day ----------------------------------------------------------------------------

void CalendarScene::startDay(int episode, int shift)
{
    // The player's current level is set before the dialog opens.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->setCurrentLevel(episode, shift, 1);
    openLevelDialog(episode, shift);
}

void CalendarScene::playCurrentDay()
{
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player) {
        log("Calendar: no current player to play\n");
        return;
    }
    const int episode = player->getEpisode();
    // A profile that has played nothing yet has no last day: its first is played.
    const int shift = std::max(player->getCurrentShift(), 1);
    player->setCurrentLevel(episode, shift, 1);
    openLevelDialog(episode, shift);
}

void CalendarScene::openLevelDialog(int episode, int shift)
{
    const char* name = Progress::current().replay(episode, shift) ? "restartlevel" : "startlevel";
    SceneManager* manager = getSceneManager();
    // The dialog is made and opened in the scene manager's current scene, which need not be this
    // one.
    const SmartPtr<Scene> scene = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    const SmartPtr<Dialog> dialog = scene ? scene->createDialog(name) : SmartPtr<Dialog>();
    if (!dialog) {
        log(utf8string("Calendar: the dialog \"") + name + "\" cannot be made\n");
        return;
    }
    // Content may describe the cards with any dialog class; only the game's cards take the day.
    if (auto* card = dynamic_cast<DayCardDialog*>(dialog.get())) {
        card->episode = episode;
        card->shift = shift;
    }
    scene->openDialog(dialog);
}

// ---- commands ----------------------------------------------------------------------------------

void CalendarScene::goTo(const char* sceneName, const char* transition)
{
    // Without a scene manager nothing happens and nothing is logged.
    if (getSceneManager() && !goToNewScene(sceneName, transition))
        log(utf8string("Calendar: the scene \"") + sceneName + "\" cannot be made\n");
}

void CalendarScene::handleCommand(const utf8string& command, BaseObject* sender)
{
    // The base class sees every command first; the calendar then acts on its own names and ignores
    // all others.
    CorScene::handleCommand(command, sender);
    if (command == "mainmenu") {
        goTo("selection", "defaultTransition");
    } else if (command == "play") {
        playCurrentDay();
    } else if (command == "lovemoments") {
        if (m_loveMomentsButton) {
            // The button's modifiers and children are cleared before leaving; without the button
            // the scene still changes.
            m_loveMomentsButton->removeAllModifiers();
            GameTree::releaseChildren(m_loveMomentsButton.get());
        }
        goTo("scrapbooks", nullptr);
        recordSessionEvent("OpenScrapbooks", utf8string());
    } else if (command == "collectables") {
        // Unlike love moments, collectables do not change scene when the button is missing.
        if (!m_collectablesButton)
            return;
        m_collectablesButton->removeAllModifiers();
        GameTree::releaseChildren(m_collectablesButton.get());
        goTo("trophy", "defaultTransition");
    } else if (command == "fb") {
        if (auto* app = dynamic_cast<CorApp*>(Application::getInstance()))
            app->openWebLink("facebookLikeURL", "like", "corvellan");
    }
}

// ---- presenting --------------------------------------------------------------------------------

std::shared_ptr<ModifierGroup> CalendarScene::sparkle(Button& button)
{
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToScene(this, utf8string());
    // A null group is returned as it is and nothing is added; callers check it before adding more.
    if (!group)
        return group;
    ResourceManager* manager = resources();
    const std::shared_ptr<ParticleLibrary> library = manager ? manager->getParticleLibrary(kParticles) : nullptr;
    const Rectangle_t<float> bounds = button.getBounds();
    const float w = bounds.width;
    const float h = bounds.height;
    // Two sparkle emitters sit a quarter of the button's width to each side, at half its height.
    // Example: a 200 by 80 button gives offsets (50, 40) and (-50, 40).
    group->add(makeModifierParticlesTimed(&button, library, "sparkle_table", w / 4.0f, h / 2.0f, -1, 2.0f));
    group->add(makeModifierParticlesTimed(&button, library, "sparkle_table", -w / 4.0f, h / 2.0f, -1, 2.0f));
    return group;
}

void CalendarScene::introduce(Button& button)
{
    const std::shared_ptr<ModifierGroup> group = sparkle(button);
    if (!group)
        return;
    ResourceManager* manager = resources();
    // A got_expert burst at half the button's height is added on top of the sparkles.
    group->add(makeModifierParticles(&button, manager ? manager->getParticleLibrary(kParticles) : nullptr,
                                     "got_expert", 0.0f, button.getBounds().height / 2.0f, 2.0f));
}

void CalendarScene::presentNewDay(int dayIndex)
{
    // dayIndex counts from 0. Example: index DAYS_PER_RESTAURANT is day DAYS_PER_RESTAURANT + 1,
    // restaurant 2, shift 1.
    const int n = dayIndex + 1;
    const int episode = dayIndex / DAYS_PER_RESTAURANT + 1;
    const int shift = dayIndex % DAYS_PER_RESTAURANT + 1;
    // The record is marked before the cell check, so it is marked even when no cell exists.
    if (ShiftStatistics* record = Progress::current().record(episode, shift))
        record->setUnlockShown();
    DaySprite* day = getDay(dayIndex);
    if (!day)
        return;
    Switch* daySwitch = day->getDaySwitch();
    if (daySwitch && daySwitch->isChecked())
        daySwitch->setUniformScale(0.8f);

    // A lock picture is placed 10 units below the cell's centre to play the unlock.
    SmartPtr<Sprite> lock(new Sprite(image(kLockImage), 0.0f, 10.0f));
    lock->setAnchorType(AnchorPoint::CENTER);
    day->addChild(lock.get());

    int wait = 0;
    // The first patch that starts at this day plays its unlock and delays the lock by
    // NEW_AREA_LOCK_DELAY_MS; a patch whose second day this is only pops its second extra objects.
    // The search stops at the first match of either kind.
    for (const SmartPtr<PatchSprite>& patch : m_patches) {
        if (patch->getLevelStartId() == n) {
            patch->playUnlockAnimation();
            patch->popUpExtraObjects(0, NEW_AREA_POP_DELAY_MS);
            wait = NEW_AREA_LOCK_DELAY_MS;
            break;
        }
        if (patch->getLevelStartId() + 1 == n) {
            patch->popUpExtraObjects(1, SECOND_DAY_POP_DELAY_MS);
            break;
        }
    }

    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string());
    if (!group)
        return;
    const WeakRef<GameNode> self = getWeakRef();
    // Each add is called on the modifier the previous add returned: a wait, then the lock's blink,
    // then the sound, then the 2.5 scale held in grow. The lock's shrink, the switch's scale and
    // the fade are all added to grow. The sound runs only while the scene is alive.
    const std::shared_ptr<Modifier> grow =
        group->add(ModifierDelay::makeShared(wait))
            ->add(addModifierBlink(lock.get(), 190, 190, 0, 0, 4, makeCurvePair(1), 1.0f, 0.5f))
            ->add(makeModifierFunction([self]() {
                const SmartPtr<GameNode> alive = self.lock();
                if (auto* calendar = dynamic_cast<CalendarScene*>(alive.get()))
                    calendar->playUnlockDaysSound();
            }))
            ->add(makeModifierScale(lock.get(), 200, makeCurvePair(1), 2.5f));
    grow->add(makeModifierScale(lock.get(), 100, makeCurvePair(2), 0.0f));
    if (daySwitch)
        grow->add(makeModifierScale(daySwitch, 200, makeCurvePair(2), 1.0f));
    grow->add(makeModifierAlpha(lock.get(), 120, makeCurvePair(0), 0.0f))->add(makeModifierObsolete(lock.get()));
}

void CalendarScene::playUnlockDaysSound()
{
    playOnce(kUnlockDaysSound);
}

// ---- counters ----------------------------------------------------------------------------------

void CalendarScene::updateCounter(Label* label, Sprite* sprite, int count)
{
    if (sprite)
        sprite->setVisible(count > 0);
    // Callers check the label first, and the sprite may be null. The tag keeps the count so tick
    // can compare it.
    label->setVisible(count > 0);
    label->setTag(count);
    if (count > 0)
        label->setText(toGroupedString(count, getText("CTEXT_DIGIT_GROUPING_SYMBOL")));
}

void CalendarScene::tick(int ms)
{
    CorScene::tick(ms);
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        return;
    ResourceManager* manager = resources();
    // The label's tag is the count it shows: nothing changes while the count stays.
    const int left = player->countLoveMomentsLeft();
    // The counter updates only while its button is visible. The sparkle plays when
    // updateLoveMomentCount answers true, and the particles on the counter follow 1000 ms later.
    if (m_loveMomentsLeftLabel && m_loveMomentsLeftLabel->getTag() != left && m_loveMomentsButton &&
        m_loveMomentsButton->isVisible()) {
        if (player->updateLoveMomentCount())
            if (const std::shared_ptr<ModifierGroup> group = sparkle(*m_loveMomentsButton); group && m_loveMomentsLeftSprite)
                group->add(ModifierDelay::makeShared(1000))
                    ->add(makeModifierParticlesForNode(m_loveMomentsLeftSprite.get(),
                                                       manager ? manager->getParticleLibrary(kParticles) : nullptr,
                                                       "got_expert", 2.0f));
        updateCounter(m_loveMomentsLeftLabel.get(), m_loveMomentsLeftSprite.get(), left);
    }
    const int count = player->countNewTrophies();
    if (m_collectablesLeftLabel && m_collectablesLeftLabel->getTag() != count && m_collectablesButton &&
        m_collectablesButton->isVisible()) {
        // The reference is the count last seen, and the sparkle plays only when the count grew.
        // Example: reference 3 and count 5 sparkle and store 5; a drop to 4 updates the label
        // without a sparkle.
        const int taken = player->getNewTrophyReference();
        player->setNewTrophyReference(count);
        if (taken < count)
            if (const std::shared_ptr<ModifierGroup> group = sparkle(*m_collectablesButton); group && m_collectablesLeftSprite)
                group->add(ModifierDelay::makeShared(1000))
                    ->add(makeModifierParticlesForNode(m_collectablesLeftSprite.get(),
                                                       manager ? manager->getParticleLibrary(kParticles) : nullptr,
                                                       "got_expert", 2.0f));
        updateCounter(m_collectablesLeftLabel.get(), m_collectablesLeftSprite.get(), count);
    }
}
