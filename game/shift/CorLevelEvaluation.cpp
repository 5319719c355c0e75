// The end of a shift: its stars, the result record the end-of-level dialog shows, the star money,
// the golden heart, the shift's statistics, the unlock of the next shift and the meta difficulty;
// and the two writers of the level's telemetry record.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaBinding.h"
#include "game/feedback/EventBar.h"
#include "game/level/Event.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/shell/CorApp.h"
#include "platform/os/Clock.h"

#include <algorithm>

using namespace NX2;

namespace {

// The trophy loop at the end of evaluateShiftResult re-checks every id from 1 through this count,
// inclusive.
constexpr int32_t TROPHIES = 20;
// The one trophy addWalkDistance re-checks after each walk.
constexpr int32_t WALK_TROPHY = 13;
constexpr int32_t LAST_EPISODE = 6;
// A profile whose unlocked shift is past this value has finished the whole episode; isEpisodeDone
// and isGameDone both rely on it.
constexpr int32_t LAST_SHIFT = 10;

// Yields 0 when there is no application or no Lua state, so a missing money global adds nothing to
// the star money.
int32_t globalInt(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toInt() : 0;
}

// Both analytics writers return at once when this is null.
DataGatherer* gatherer()
{
    Application* app = Application::getInstance();
    return app ? app->getDataGatherer() : nullptr;
}

// Past the last shift of the episode (or of the game) in the profile's unlocked position.
bool isEpisodeDone(const Player& player, int episode)
{
    // For example, an unlocked position of episode 3, shift 11 counts episodes 1 to 3 as done,
    // while episode 3, shift 10 counts only episodes 1 and 2.
    return episode < player.getUnlockedEpisode() ||
           (episode == player.getUnlockedEpisode() && player.getUnlockedShift() > LAST_SHIFT);
}

bool isGameDone(const Player& player)
{
    // True for any shift once the unlocked episode is past 6, or for episode 6 once its shift is
    // past 10.
    return player.getUnlockedEpisode() > LAST_EPISODE ||
           (player.getUnlockedEpisode() == LAST_EPISODE && player.getUnlockedShift() > LAST_SHIFT);
}

} // namespace

void CorLevel::evaluateShiftResult()
{
    // Holds a reference to this level for the length of the call.
    const SmartPtr<CorLevel> self(this);
    const int32_t score = getScore().target;
    const bool reached1 = score >= star1Score;
    const bool reached2 = score >= star2Score;
    const bool reached3 = score >= star3Score;

    CorPlayer* player = CorApp::getCurrentPlayer();
    auto info = std::make_shared<EndLevelInfo>();
    info->heartsCollected = hearts.target;
    info->maxHearts = maxHearts;
    info->score = score;
    info->silverCoins = silverCoins.target;
    info->star1Score = star1Score;
    info->star2Score = star2Score;
    info->star3Score = star3Score;
    info->maximumScore = maximumScore;
    // With star scores of 100, 200 and 300, a score of 250 gives 2 stars, and the shift counts as
    // won because the first threshold is met.
    info->stars = reached3 ? 3 : reached2 ? 2 : reached1 ? 1 : 0;
    info->won = reached1;
    info->foundMouse = luaTable["foundMouse"].isTrue();
    info->groupsLost = groupsLost;
    info->groupsServed = groupsServed;
    info->servedMoodPoints = servedMoodPoints;
    info->mirelMoodUpCount = mirelMoodUpCount;
    info->mirelMoodDownCount = mirelMoodDownCount;
    // Without a profile, nothing below runs: there is no money, unlock, streak or save, only the
    // telemetry record.
    if (!player) {
        // Nothing to keep it in: the level still writes its record.
        log("CorLevel: no current profile; the shift's result is not kept\n");
        writeLevelAnalytics("end");
        return;
    }
    info->episode = player->getEpisode();
    info->shift = player->getCurrentShift();
    info->level = player->getLevel();
    info->moneyBefore = player->getMoney();

    // Session events, money, statistics, streaks and trophies are kept only for gameplay levels;
    // any other level just stores its info and saves.
    if (isGamePlayLevel) {
        const int episode = player->getEpisode();
        const int shift = player->getCurrentShift();
        // Event names carry the shift's number within its episode, not the raw shift value.
        const int reported = shiftWithinEpisode(shift);
        const char* difficulty = difficultyName(player->getDifficulty());
        recordSessionEvent(formatString("levelComplete_%s_%d_%d_%s", difficulty, episode, reported,
                                        info->won ? "won" : "lost"),
                           formatString("%d", score));
        if (luaTable["foundMouse"].toLuaVar() == true)
            recordSessionEvent(formatString("FoundMouse_%d_%d", episode, reported), utf8string());

        if (info->won) {
            // These are taken before unlockShift runs, so the completion events fire only on the
            // win that crosses the boundary.
            const bool episodeDoneBefore = isEpisodeDone(*player, episode);
            const bool gameDoneBefore = isGameDone(*player);
            if (ShiftStatistics* stats = player->shiftStats()) {
                const int32_t best = stats->highestScore;
                // A star is new when the previous best fell short of it. With a best of 150 and
                // stars at 100, 200 and 300, only stars 2 and 3 are new.
                info->newStar1 = best < star1Score;
                info->newStar2 = best < star2Score;
                info->newStar3 = best < star3Score;
                // This must come before highestScore is raised, because the money test compares
                // the score against the old best.
                const int32_t money = sendStarMoneyTriggers(reached1, reached2, reached3, info->newStar1,
                                                            info->newStar2, info->newStar3, score, best);
                player->addMoney(money);
                // The golden heart needs every heart in the shift; collecting more than maxHearts
                // also counts.
                if (hearts.target >= maxHearts)
                    player->awardGoldenHeart(episode, shift);
                moneyEarned = money;
                stats->highestScore = std::max(best, score);
                stats->completedLevel = std::max(stats->completedLevel, info->stars);
                ++stats->numTimesShiftFinished;
                // The three fields are replaced together, and only when this shift served more
                // groups than the stored record, so they always describe the same run.
                if (groupsServed > stats->ncs) {
                    stats->ncl = groupsLost;
                    stats->ncs = groupsServed;
                    stats->ncstm = servedMoodPoints;
                }
            }
            // A shift whose first star needs no score unlocks nothing.
            if (star1Score > 0)
                info->unlockedNextShift = player->unlockShift(episode, shift);

            player->setWinningStreak(player->getWinningStreak() + 1);
            player->setLosingStreak(0);
            // The threshold comes from the level's Lua table. For example, with a threshold of 3,
            // the third win in a row raises meta difficulty by one, up to at most 2, and clears
            // both streaks.
            if (luaTable["levelsWonForHigherDifficulty"].toLuaVar().toInt() <= player->getWinningStreak()) {
                player->setMetaDifficulty(std::min(player->getMetaDifficulty() + 1, 2));
                player->setWinningStreak(0);
                player->setLosingStreak(0);
            }
            if (!episodeDoneBefore && isEpisodeDone(*player, episode))
                recordSessionEvent(formatString("restaurant%d_complete", episode), utf8string());
            if (!gameDoneBefore && isGameDone(*player))
                recordSessionEvent("gamewon", utf8string());
        } else {
            player->setLosingStreak(player->getLosingStreak() + 1);
            player->setWinningStreak(0);
            // Mirrors the winning rule: enough losses in a row lower meta difficulty by one, never
            // below 0, and clear both streaks.
            if (luaTable["levelsLostForLowerDifficulty"].toLuaVar().toInt() <= player->getLosingStreak()) {
                player->setMetaDifficulty(std::max(player->getMetaDifficulty() - 1, 0));
                player->setWinningStreak(0);
                player->setLosingStreak(0);
            }
        }
        // Runs after a loss as well as after a win.
        for (int32_t trophy = 1; trophy <= TROPHIES; ++trophy)
            player->checkTrophyGoal(trophy, true);
    }

    // The info is stored before the save. The telemetry is written last, so it sees the updated
    // streaks and shift statistics.
    player->setEndLevelInfo(info);
    Application* app = Application::getInstance();
    if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
        players->save();
    writeLevelAnalytics("end");
}

int32_t CorLevel::sendStarMoneyTriggers(bool reached1, bool reached2, bool reached3, bool newStar1, bool newStar2,
                                        bool newStar3, int32_t score, int32_t previousBest)
{
    // A score equal to the previous best still pays.
    if (!reached1 || score < previousBest)
        return 0;
    int32_t money = 0;
    // The first star's money needs only newStar1, because reached1 was checked above. With a best
    // of 150, a score of 250 and stars at 100, 200 and 300, only the 2-star money is paid.
    if (newStar1)
        money += globalInt("shoppingMoney1Star");
    if (reached2 && newStar2)
        money += globalInt("shoppingMoney2Star");
    if (reached3 && newStar3)
        money += globalInt("shoppingMoney3Star");
    return money;
}

void CorLevel::writeLevelAnalytics(const utf8string& reason)
{
    DataGatherer* data = gatherer();
    if (!data)
        return;
    // Closes the level's session. If that gives no table, the level's own sessionRecord is filled
    // instead.
    LuaVar record = data->closeSession("level", this);
    if (!record.isTable())
        record = sessionRecord;
    Application* app = Application::getInstance();
    // Fields are written only when there is a player manager and a table. requestUpdate still runs
    // whenever a gatherer exists.
    if (app && app->getPlayerManager() && record.isTable()) {
        const int32_t score = getScore().target;
        const bool end = reason.str() == "end";
        const CorPlayer* player = CorApp::getCurrentPlayer();
        // The outcome fields are set only when the reason is "end", and they use the same
        // thresholds as the star count.
        if (end) {
            record["Outcome"] = score >= star1Score ? "won" : "lost";
            record["OutcomeType"] = score >= star3Score   ? "3star"
                                    : score >= star2Score ? "2star"
                                    : score >= star1Score ? "1star"
                                                          : "lost";
            record["WinResult"] = score >= star1Score;
        }
        if (player) {
            // shiftStats is called through a non-const pointer; the statistics are only read.
            if (const ShiftStatistics* stats = const_cast<CorPlayer*>(player)->shiftStats())
                record["NrOfTimesShiftFinished"] = stats->numTimesShiftFinished;
        }
        record["HasMouse"] = luaTable["foundMouse"].toLuaVar();
        record["EndReason"] = reason;
        record["Score"] = score;
        record["MoneyEarned"] = moneyEarned;
        record["LosingStreak"] = player ? player->getLosingStreak() : 0;
        record["WinningStreak"] = player ? player->getWinningStreak() : 0;
        record["NumCustomersLeavesAngry"] = numCustomersLeavesAngry;
        record["NumCustomersLeavesTableFull"] = numCustomersLeavesTableFull;
        record["EntertainerUsed"] = entertainerUsed;
        record["Combo2Person"] = combo2Person;
        record["Combo3Person"] = combo3Person;
        record["CheckoutEcstatic"] = checkoutEcstatic;
        record["CheckoutHappy"] = checkoutHappy;
        record["CheckoutNeutral"] = checkoutNeutral;
        record["CheckoutAnnoyed"] = checkoutAnnoyed;
        // Every payment, whatever the mood: the reports have always counted it so.
        record["CheckoutAngry"] = groupsPaid;
        record["FullOrderAtOnce"] = fullOrderAtOnce;
        record["CustomerChains"] = customerChains;
        record["MoodNeverDropped"] = moodNeverDropped;
        record["CompoundQuit"] = compoundQuit;
        record["MouseScore"] = mouseScore;
        record["EntertainmentUse"] = entertainerUsed;
        record["ElapsedLevelTime"] = elapsedTime;
        record["LevelDuration"] = levelDuration;
        record["HeroWalkDistance"] = heroWalkDistance;
        record["AlwaysSkipStory"] = player && player->skipAllStory();
        // Event fields appear only when the level has an event. Progress is added only when the
        // EVENTBAR child is an EventBar.
        if (const std::shared_ptr<Event> event = getEventPtr()) {
            record["Event_Score"] = eventScore;
            if (const auto* bar = dynamic_cast<const EventBar*>(findChild("EVENTBAR", true)))
                record["Event_Progress"] = bar->getProgress();
            const bool won = event->getLuaTable()["won"].isTrue();
            record["EventWon"] = won;
            if (won)
                record["EventWonTime"] = eventWonTime;
        }
        record["Difficulty"] = player ? difficultyName(player->getDifficulty()) : "";
        // Meta difficulty runs from 0 to 2 and is reported as 0, 0.5 or 1.0.
        record["MetaDifficulty"] = player ? static_cast<float>(player->getMetaDifficulty()) * 0.5f : 0.0f;
    }
    data->requestUpdate();
}

void CorLevel::writeSessionAnalytics(const utf8string& reason)
{
    DataGatherer* data = gatherer();
    if (!data)
        return;
    // Updates the session without closing it, and unlike writeLevelAnalytics, asks for no update
    // afterwards.
    LuaVar record = data->updateSession("level", this);
    if (!record.isTable())
        record = sessionRecord;
    // With neither record a table, nothing is written.
    if (!record.isTable())
        return;
    // Milliseconds since storyStartTime.
    record["Duration"] = static_cast<double>(os::nowMs() - storyStartTime);
    record["End"] = reason;
    if (!balloonTimes.empty()) {
        int64_t sum = 0;
        for (const int64_t time : balloonTimes)
            sum += time;
        // The division is done on integers, so times of 100 and 101 average to 100.
        record["AverageBalloonTime"] = static_cast<double>(sum / static_cast<int64_t>(balloonTimes.size()));
    }
}

// The player's total distance and the walk trophy are updated only when there is a profile. The
// level's own heroWalkDistance, which writeLevelAnalytics reports, always grows.
void CorLevel::addWalkDistance(float pixels)
{
    if (CorPlayer* player = CorApp::getCurrentPlayer()) {
        player->getGameStatistics().pixelsTraveled += pixels;
        player->checkTrophyGoal(WALK_TROPHY, true);
    } else {
        log("CorLevel: no current profile; the walk counts for the level only\n");
    }
    heroWalkDistance += pixels;
}
