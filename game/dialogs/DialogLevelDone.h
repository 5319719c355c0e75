#pragma once
// The score screen at the end of a shift ("levelDone"): the shift's counts, the money, and a score
// that counts up over two seconds while the bar fills past the three star marks, each star lit
// with hearts as the count passes it (a star new for this shift also with its sound and its bonus
// added to the money shown). Its one button continues to the calendar after a won shift and plays
// the shift again after a lost one; either way the game scene goes, and the screen with it. The
// game scene hands it the shift's result before it opens it.

#include "engine/scene/RefCount.h"
#include "game/dialogs/CorDialog.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Label;
class Sprite;
} // namespace NX2

struct EndLevelInfo;

class DialogLevelDone : public CorDialog {
public:
    // Units between the replay and the calendar button of a lost day.
    static constexpr float BUTTON_GAP = 40.0f;
    using DialogLevelDoneFactory = NX2::NodeFactoryOf<DialogLevelDone>;

    static constexpr int32_t COUNT_UP_DURATION = 2000;
    static constexpr int32_t PICTURE_DELAY = 2950;

    DialogLevelDone();
    ~DialogLevelDone() override;
    static void registerClass(NX2::LuaState* state);

    // Keeps the result and shows its score, the money before its star bonuses and the mouse.
    void setEndLevelInfo(const std::shared_ptr<EndLevelInfo>& info);
    const std::shared_ptr<EndLevelInfo>& getEndLevelInfo() const { return m_info; }

    void onShown() override;
    // One frame of the count-up, from the frame after the build.
    void tick(int ms) override;
    // Lights the stars a counted value has reached.
    void showStars(int32_t value);
    void onStarReached(int star);
    void onContinue();
    void onReplay();
    void gotoCalendar();

    int32_t getCountUpState() const { return m_countUpState; }
    int32_t getBank() const { return m_bank; }

private:
    // The end-of-shift jingle, then the menu's music once it is over.
    void playJingle(const char* key);

    // Where the bar ends for the final score.
    float barEnd() const;
    void countFrame(int ms, float end);
    void finishCount(float end);
    void clip(NX2::Sprite* sprite, float x, float width);
    bool playsEndSound() const;

    std::shared_ptr<EndLevelInfo> m_info;
    NX2::SmartPtr<NX2::Sprite> m_star[3];
    int32_t m_countUpState = 0;
    NX2::SmartPtr<NX2::Label> m_scoreLabel;
    NX2::SmartPtr<NX2::Sprite> m_bar;
    NX2::SmartPtr<NX2::Sprite> m_silverBar;
    bool m_starReached[3] = {false, false, false};
    int32_t m_countUpDuration = COUNT_UP_DURATION;
    int32_t m_countUpElapsed = 0;
    int32_t m_bank = 0;
    float m_silverStartX = 0.0f;
    // The count starts on a later frame than the one that built the screen.
    uint64_t m_builtInFrame = 0;
    bool m_silent = false;
};
