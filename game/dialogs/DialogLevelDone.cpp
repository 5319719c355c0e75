/*
 * Shows a finished shift's score card. setEndLevelInfo fills the score, the bank and the mouse
 * picture. onShown needs a result, making a silent won one when none was given, then sets the
 * buttons, the picture and the jingle and starts the count-up in state 1. From the frame after
 * onShown, tick moves a bar position from the bar's start towards barEnd, turning the position
 * back into a shown score between the star marks. showStars calls onStarReached once for each star
 * as it is passed. finishCount sets the final state 2. Continue leads to the calendar scene, and
 * replay restarts the shift in the current game scene.
 */
#include "game/dialogs/DialogLevelDone.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/Sound.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DayCards.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/ShiftStatistics.h"
#include "game/shell/CorApp.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"

#include <algorithm>

using namespace NX2;

namespace {

const CurvePair LINEAR = makeCurvePair(0);

// These three arrays are indexed by star number minus one.
const char* const STAR_SOUNDS[3] = {"end_scene_1star_reached_star:sound", "end_scene_2star_reached_star:sound",
                                     "end_scene_3star_reached_star:sound"};
const char* const STAR_BONUSES[3] = {"shoppingMoney1Star", "shoppingMoney2Star", "shoppingMoney3Star"};
const char* const STAR_NODES[3] = {"1star", "2star", "3star"};

ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

// Gives 0 when there is no application or task manager.
uint64_t currentFrame()
{
    Application* app = Application::getInstance();
    TaskManager* tasks = app ? app->getTaskManager() : nullptr;
    return tasks ? tasks->getFrameCount() : 0;
}

// Groups digits with the symbol from the text GROUPING_SYMBOL_TEXT.
utf8string grouped(int32_t value)
{
    return toGroupedString(value, getText(GROUPING_SYMBOL_TEXT));
}

// The heart burst of a reached star, started where it is put.
void addHeart(GameNode* parent, float x, float y, float scale)
{
    if (!parent)
        return;
    ResourceManager* manager = resources();
    const SmartPtr<ParticleEffect> hearts(
        new ParticleEffect(manager ? manager->getParticleLibrary("effects:particles") : nullptr, "mirel_heart_gain"));
    parent->addChildRef(hearts);
    hearts->setLocation(x, y);
    hearts->setUniformScale(scale);
    hearts->reset();
}

template <typename T>
T* nodeOf(const GameNode& dialog, const char* name)
{
    // A missing node is logged and comes back null, and every caller checks for it.
    T* node = dialog.findChild<T>(name);
    if (!node)
        log(utf8string("Score screen: the layout has no \"") + name + "\"\n");
    return node;
}

} // namespace

DialogLevelDone::DialogLevelDone()
{
    setLuaClass("DialogLevelDone");
}

DialogLevelDone::~DialogLevelDone() = default;

void DialogLevelDone::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogLevelDone", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogLevelDone::setEndLevelInfo(const std::shared_ptr<EndLevelInfo>& info)
{
    m_info = info;
    if (!info)
        return;
    // Starts at the money before the shift. onStarReached adds each new star's bonus.
    m_bank = info->moneyBefore;
    if (Label* score = nodeOf<Label>(*this, "score"))
        score->setText(NX2::toString(info->score));
    if (Label* bank = nodeOf<Label>(*this, "bank"))
        bank->setText(NX2::toString(m_bank));
    // The mouse counts as found if this result or the player's stored record for the shift says
    // so. Frame 1 shows it found and frame 0 not.
    bool found = info->foundMouse;
    if (!found) {
        CorPlayer* player = CorApp::getCurrentPlayer();
        const ShiftStatistics* record = player ? player->getShiftStatistics(info->episode, info->shift) : nullptr;
        found = record && record->foundMouse;
    }
    if (Sprite* mouse = nodeOf<Sprite>(*this, "mouse"))
        mouse->setFrame(found ? 1 : 0);
}

bool DialogLevelDone::playsEndSound() const
{
    // Without a level the property's default holds.
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    // Silent screens, made without a result, play no jingle.
    return !m_silent && (!level || level->playEndLevelSound);
}

void DialogLevelDone::onShown()
{
    CorDialog::onShown();
    fadeIn();
    if (!m_info) {
        log("Score screen: opened without a shift's result; it shows nothing and leads to the calendar\n");
        setEndLevelInfo(std::make_shared<EndLevelInfo>());
        // Won, so the continue path leads to the calendar.
        m_info->won = true;
        m_silent = true;
    }
    const EndLevelInfo& info = *m_info;
    ResourceManager* manager = resources();
    if (!info.won)
        if (Sprite* header = nodeOf<Sprite>(*this, "header"))
            header->setImage(manager ? manager->getImage("day_try_again:scoredialog") : nullptr);
    m_scoreLabel = nodeOf<Label>(*this, "score");
    m_bar = nodeOf<Sprite>(*this, "bar");
    m_silverBar = nodeOf<Sprite>(*this, "bar_silver");
    for (int i = 0; i < 3; ++i)
        m_star[i] = nodeOf<Sprite>(*this, STAR_NODES[i]);
    Sprite* picture = nodeOf<Sprite>(*this, "liora");
    const std::pair<const char*, int32_t> counts[] = {{"served", info.groupsServed},
                                                      {"lost", info.groupsLost},
                                                      {"positive", info.mirelMoodUpCount},
                                                      {"negative", info.mirelMoodDownCount}};
    for (const auto& [name, value] : counts)
        if (Label* label = nodeOf<Label>(*this, name))
            label->setText(NX2::toString(value));

    // Behind the card the scene's own way back is out of reach: a lost day offers it beside the
    // replay; after a won one the continue button leads there already.
    if (auto* calendar = findChild<Button>("calendar")) {
        if (info.won) {
            calendar->setVisible(false);
            calendar->setEnabled(false);
        } else {
            bindButton("calendar", &DialogLevelDone::onContinue);
            // The two stand side by side, centred where the one button stands alone.
            if (auto* replay = findChild<Sprite>("replay")) {
                const float replayWidth = replay->getSize().x * replay->getScale().x;
                const float calendarWidth = calendar->getSize().x * calendar->getScale().x;
                // Centres the pair on replay's old x. For example, with replay at 500 and 200
                // wide, a gap of 20 and calendar 160 wide, left is 310, replay moves to 410 and
                // calendar to 610.
                const float left = replay->getX() - (replayWidth + BUTTON_GAP + calendarWidth) * 0.5f;
                replay->setX(left + replayWidth * 0.5f);
                calendar->setLocation(left + replayWidth + BUTTON_GAP + calendarWidth * 0.5f, replay->getY());
            }
        }
    }
    if (!info.won) {
        bindButton("replay", &DialogLevelDone::onReplay);
        if (picture)
            picture->setImage(manager ? manager->getImage("liora1:scoredialog") : nullptr);
        if (playsEndSound())
            playJingle("SOUND_LEVEL_FAILED:sound");
    } else {
        // When won, replay becomes the continue button.
        if (auto* replay = dynamic_cast<Sprite*>(bindButton("replay", &DialogLevelDone::onContinue)))
            replay->setImage(manager ? manager->getImage("button_continue:default") : nullptr);
        const int32_t s = info.score;
        const char* chosen = nullptr;
        // The best star whose positive threshold the score meets picks the picture. With none, the
        // picture stays.
        if (info.star3Score > 0 && s >= info.star3Score)
            chosen = "liora4:scoredialog";
        else if (info.star2Score > 0 && s >= info.star2Score)
            chosen = "liora3:scoredialog";
        else if (info.star1Score > 0 && s >= info.star1Score)
            chosen = "liora2:scoredialog";
        if (chosen && picture)
            picture->setImage(manager ? manager->getImage(chosen) : nullptr);
        if (playsEndSound()) {
            playJingle("SOUND_LEVEL_WON:sound");
            if (picture) {
                // Starts ten times larger and transparent. After PICTURE_DELAY it shrinks to full
                // size and fades in over 200 ms. Without an animation group it is shown at once.
                picture->setUniformScale(10.0f);
                picture->setAlpha(0.0f);
                if (const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string())) {
                    const std::shared_ptr<Modifier> delay = group->add(ModifierDelay::makeShared(PICTURE_DELAY));
                    delay->add(makeModifierScale(picture, 200, makeCurvePair(1), 1.0f))
                        ->also(makeModifierAlpha(picture, 200, LINEAR, 1.0f));
                } else {
                    picture->setUniformScale(1.0f);
                    picture->setAlpha(1.0f);
                }
            }
        }
    }
    // A screen without a result has nothing to count.
    m_countUpState = m_silent ? 2 : 1;
    // tick skips the frame the screen was built in.
    m_builtInFrame = currentFrame();
}

void DialogLevelDone::playJingle(const char* key)
{
    ResourceManager* manager = resources();
    const std::shared_ptr<Sound> jingle = manager ? manager->getSound(key) : nullptr;
    uint32_t length = 0;
    if (jingle) {
        jingle->play(false, 1.0f, 0.0f, 1.0f);
        length = jingle->getTimeMs();
    }
    // The shift's music fell silent for the jingle; the menu's follows it, so the screen is not
    // silent for as long as the player stays, and plays on into the calendar.
    CorScene::playMenuMusic(static_cast<int32_t>(std::min<uint32_t>(length, 10000)));
}

// ---- the count-up ------------------------------------------------------------------------------

float DialogLevelDone::barEnd() const
{
    // Finds the segment between star marks that holds the final score, and places the end within
    // it by scoreFraction of the score between that segment's bounds. Each higher star needs the
    // one before. Past the third mark the segment reaches the bar's right edge at top.
    const EndLevelInfo& info = *m_info;
    const int32_t s = info.score;
    const int32_t t1 = info.star1Score;
    const int32_t t2 = info.star2Score;
    const int32_t t3 = info.star3Score;
    // The top is at least the score itself.
    const int32_t top = std::max(s, info.maximumScore);
    const float xb = m_bar->getX();
    const float x1 = m_star[0]->getX();
    const float x2 = m_star[1]->getX();
    const float x3 = m_star[2]->getX();
    const bool first = t1 > 0 && s >= t1;
    const bool second = first && t2 > 0 && s >= t2;
    if (second && t3 > 0 && s >= t3)
        return x3 + (m_bar->getRight() - x3) * scoreFraction(t3, top, s);
    if (second)
        return x2 + (x3 - x2) * scoreFraction(t2, t3, s);
    if (first)
        return x1 + (x2 - x1) * scoreFraction(t1, t2, s);
    return xb + (x1 - xb) * scoreFraction(0, t1, s);
}

void DialogLevelDone::clip(Sprite* sprite, float x, float width)
{
    // Only the horizontal extent matters, since the rectangle is far taller than the bar.
    if (sprite)
        sprite->setClipRectangle(Rectangle_t<float>(x, -1000.0f, width, 3000.0f));
}

void DialogLevelDone::tick(int ms)
{
    CorDialog::tick(ms);
    // Only state 1 counts up.
    if (m_countUpState != 1 || currentFrame() == m_builtInFrame)
        return;
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    // Without the bar and all three marks the count is skipped, ending at 0.
    if (!m_bar || !m_star[0] || !m_star[1] || !m_star[2]) {
        // Without the bar and its marks there is no count to show: the final state at once.
        finishCount(0.0f);
        return;
    }
    const float end = barEnd();
    // A score of 0 or less, or used-up time, ends the count.
    if (m_info->score > 0 && m_countUpElapsed < m_countUpDuration)
        countFrame(ms, end);
    else
        finishCount(end);
}

void DialogLevelDone::countFrame(int ms, float end)
{
    const EndLevelInfo& info = *m_info;
    const int32_t t1 = info.star1Score;
    const int32_t t2 = info.star2Score;
    const int32_t t3 = info.star3Score;
    const int32_t top = std::max(info.score, info.maximumScore);
    m_countUpElapsed += ms;
    const float u = static_cast<float>(m_countUpElapsed) / static_cast<float>(m_countUpDuration);
    const float xb = m_bar->getX();
    const float x1 = m_star[0]->getX();
    const float x2 = m_star[1]->getX();
    const float x3 = m_star[2]->getX();
    const float r = m_bar->getRight();
    // The position moves evenly from the bar's start to end. The shown value is read back through
    // the same marks. For example, with xb at 0, x1 at 100, t1 at 1000 and p at 50, the shown
    // value is 500.
    const float p = xb + (end - xb) * u;
    // A zero-width segment counts as complete instead of dividing by zero.
    const auto along = [p](float from, float to) { return to - from == 0.0f ? 1.0f : (p - from) / (to - from); };
    float shown;
    if (x1 > p)
        shown = static_cast<float>(t1) * along(xb, x1);
    else if (x2 > p)
        shown = static_cast<float>(t1) + static_cast<float>(t2 - t1) * along(x1, x2);
    else if (x3 > p)
        shown = static_cast<float>(t2) + static_cast<float>(t3 - t2) * along(x2, x3);
    else
        shown = static_cast<float>(t3) + static_cast<float>(top - t3) * along(x3, r);
    const auto v = static_cast<int32_t>(shown);
    showStars(v);
    if (m_scoreLabel)
        m_scoreLabel->setText(grouped(v));
    // Up to score minus silverCoins, the main bar grows and the silver start follows it. Beyond
    // that, the silver bar runs from that start to p. For example, with a score of 1000 and 200
    // silver, the silver shows for the last 200.
    if (v <= info.score - info.silverCoins) {
        clip(m_bar.get(), 0.0f, p);
        clip(m_silverBar.get(), 0.0f, 0.0f);
        m_silverStartX = p;
    } else {
        clip(m_silverBar.get(), m_silverStartX, p - m_silverStartX);
    }
}

void DialogLevelDone::finishCount(float end)
{
    const int32_t s = m_info->score;
    if (s > 0)
        playSound("end_level_money_totally_counted:sound");
    showStars(s);
    if (m_scoreLabel)
        m_scoreLabel->setText(grouped(s));
    // The final clips reuse the last silver start.
    clip(m_bar.get(), 0.0f, m_silverStartX);
    clip(m_silverBar.get(), m_silverStartX, end - m_silverStartX);
    // State 2 ends the count, and tick does nothing more.
    m_countUpState = 2;
}

void DialogLevelDone::showStars(int32_t value)
{
    if (!m_info)
        return;
    // The value is capped at the score and floored at 0. A threshold of 0 or less is met by any
    // value.
    const int32_t reached = value <= 0 ? 0 : std::min(value, m_info->score);
    const int32_t thresholds[3] = {m_info->star1Score, m_info->star2Score, m_info->star3Score};
    for (int i = 0; i < 3; ++i) {
        if (reached < thresholds[i])
            continue;
        if (m_star[i])
            m_star[i]->setFrame(i + 1);
        // Each star triggers onStarReached once for the screen's life.
        if (!m_starReached[i]) {
            m_starReached[i] = true;
            onStarReached(i + 1);
        }
    }
}

void DialogLevelDone::onStarReached(int star)
{
    if (star < 1 || star > 3 || !m_info)
        return;
    const int i = star - 1;
    const bool isNew[3] = {m_info->newStar1, m_info->newStar2, m_info->newStar3};
    // Only a star new in this shift plays its sound, adds the bonus from its Lua global and bursts
    // hearts on the bank. Every reached star bursts hearts on its own mark.
    if (isNew[i]) {
        playSound(STAR_SOUNDS[i]);
        Application* app = Application::getInstance();
        if (app && app->getLuaState())
            m_bank += app->getLuaGlobal(STAR_BONUSES[i]).toInt();
        if (Label* bank = nodeOf<Label>(*this, "bank")) {
            bank->setText(NX2::toString(m_bank));
            addHeart(bank->getParent(), bank->getX(), bank->getY(), 2.0f);
        }
    }
    if (m_star[i])
        addHeart(m_star[i].get(), 0.0f, 0.0f, 1.5f);
}

// ---- the button --------------------------------------------------------------------------------

void DialogLevelDone::onContinue()
{
    gotoCalendar();
}

void DialogLevelDone::gotoCalendar()
{
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    manager->setTransition("defaultTransition");
    // When the scene cannot be made, it is logged and the card stays.
    if (const SmartPtr<Scene> calendar = manager->createSceneByName("calendar", utf8string()))
        manager->setPendingScene(calendar);
    else
        log("Score screen: the scene \"calendar\" cannot be made\n");
}

void DialogLevelDone::onReplay()
{
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> scene = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    if (auto* game = dynamic_cast<SceneGame*>(scene.get()))
        game->restartGame(m_info ? m_info->episode : 1, m_info ? m_info->shift : 1);
    else
        log("Score screen: no game scene to play the shift again in\n");
}
