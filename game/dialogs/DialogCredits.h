#pragma once
// The credits ("credits"): a column of header and name labels built from numbered texts, started
// below the screen and rolled up by itself, 2 % of its overflow a second, so every roll takes 50
// seconds whatever its length. The plain roll closes after resting at its end for its end delay,
// and on a click unless its click delay forbids it. The finale form (after the last shift of the
// story) takes no click: at its end the column fades into an end panel whose continue button leads
// on into the end scene, the calendar or the main menu.

#include "engine/scene/RefCount.h"
#include "game/dialogs/CorDialog.h"

#include <vector>

namespace NX2 {
class Label;
class ScrollPanel;
class Sprite;
} // namespace NX2

class DialogCredits : public CorDialog {
public:
    using DialogCreditsFactory = NX2::NodeFactoryOf<DialogCredits>;

    static constexpr int NUMBERED_KEYS = 50;
    // Of the roll's overflow, per millisecond.
    static constexpr float ROLL_PER_MS = 0.02f / 1000.0f;
    static constexpr int END_FADE_MS = 500;
    // Labels further than this outside the screen are not drawn.
    static constexpr float CULL_MARGIN = 10.0f;
    static constexpr const char* FONT = "font_iphone_big:default";

    DialogCredits();
    ~DialogCredits() override;

    // Declares "CorDialog" first when missing; binds "makeFinaleCreditsDialog".
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void makeFinaleCreditsDialog() { isFinale = true; }

    // Builds the column (on every show) and attaches the end panel; the dialog shows at once.
    void onShown() override;
    // The dialog's own layout, then, away from the main menu, the width of the screen (its height
    // when the screen is the wider shape), centred; after the build the labels panel spans the
    // screen's height.
    void layout() override;
    // Culling, the start delay, the end check and the roll.
    void tick(int ms) override;
    // A plain roll closes once its click delay has run out; the release is taken either way.
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;
    // Escape closes a plain roll as a click does.
    bool onKeyDown(NX2::KeyboardMessageData* key) override;

    // The finale's end frame and buttons from the description's object descriptions.
    void buildEndPanel();
    void onLike();
    void onShare();
    void onContinue();

    bool getIsFinale() const { return isFinale; }
    bool hasEnded() const { return ended; }
    int getNoClickDelay() const { return noClickDelay; }
    int getStartDelay() const { return startDelay; }
    int getEndDelay() const { return endDelay; }
    NX2::ScrollPanel* getLabelsPanel() const { return labelsPanel.get(); }
    NX2::Sprite* getEndPanel() const { return endPanel.get(); }
    const std::vector<NX2::SmartPtr<NX2::Label>>& getLabels() const { return labelList; }

private:
    // Culls, then builds the labels of the column from y on; answers the y after the last name.
    float buildColumn(float y, float labelsX, float maxWidth, const NX2::LuaVar& topHeaderSetup,
                      const NX2::LuaVar& headerSetup, const NX2::LuaVar& nameSetup);
    NX2::Label* makeLabel(const NX2::utf8string& key, float x, float y, int anchor, bool centred, float maxWidth,
                          const NX2::LuaVar& setup);
    // Away from the main menu: scaled to the screen and centred on it.
    void placeOnScreen();
    void cullLabels();
    // Every label against the screen, each through its own bounds.
    void cullEveryLabel(const NX2::Matrix3x3& toScreen);
    // Fills the labels' spans in the scroll area; false where a label hangs elsewhere or the
    // column does not run downwards, so that no search over it holds.
    bool measureSpans();
    bool isAtEnd() const;
    // Once: input off for the column, then closing (plain) or the end panel (finale).
    void endStep();
    // The continue button's first look goes; then the link of that name opens.
    void openLink(const char* urlKey, const char* action, const char* id);

    NX2::SmartPtr<NX2::ScrollPanel> labelsPanel;
    std::vector<NX2::SmartPtr<NX2::Label>> labelList;
    NX2::SmartPtr<NX2::Sprite> endPanel;
    // Each label's top and bottom in the scroll area, and the lowest bottom reached by the labels
    // up to it: the column runs downwards, so the lines on screen are found by searching these.
    struct Span {
        float top;
        float bottom;
        float reach;
    };
    std::vector<Span> labelSpans;
    bool spansMeasured = false;
    bool spansUsable = false;
    // The labels from shownFirst up to shownEnd may be shown; every other one is hidden.
    size_t shownFirst = 0;
    size_t shownEnd = 0;
    int noClickDelay = 0;
    int startDelay = 0;
    int endDelay = 0;
    bool isFinale = false;
    bool ended = false;
};
