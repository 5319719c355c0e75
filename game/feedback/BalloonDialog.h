#pragma once
// The message balloon a level shows over one of its objects: a framed bubble whose tip points at
// the object, holding a text label named "message" and, below it, a node of further content. Level
// scripts make it through the object factory, show it with onShow, let its owner keep it over
// itself (placeAt, from the owner's overhead update) and take it away with onHide; once popped out
// it asks its owner's table to forget it and goes. Its frame is one image composited from nine
// pieces and a tip, sized around the message and kept within a line limit and on the screen.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/SpriteExt.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Image;
class ImageFrame;
class Label;
class Modifier;
} // namespace NX2

class BalloonDialog : public SpriteExt, public NX2::iInputListener {
public:
    using BalloonDialogFactory = NX2::NodeFactoryOf<BalloonDialog>;

    // Tip types: none builds no frame; custom names a tip of its own.
    enum TipType : int32_t { TIP_NONE = 0, TIP_POINT = 1, TIP_MEDIUM_POINT = 2, TIP_LONG_POINT = 3, TIP_BUBBLE = 4,
                             TIP_CUSTOM = 5 };
    enum TipSide : int32_t { TIP_CENTER = 0, TIP_LEFT = 1, TIP_RIGHT = 2 };
    using FramePieces = NX2::NXVector<std::shared_ptr<NX2::ImageFrame>>;

    // The name of the contents node a new balloon makes.
    static constexpr const char* CONTENTS_NAME = "Balloon dialog: Icons node";
    // The widening loop gives up after this many passes (a label that cannot reach the width
    // bound, such as one scaled to nothing, would otherwise widen for ever).
    static constexpr int32_t MAX_WIDENING_PASSES = 400;

    BalloonDialog();
    ~BalloonDialog() override;

    // Declares "SpriteExt" first when missing, then "BalloonDialog" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The level sprite's keys, then the balloon's: choiceId, the four hooks (functions, or texts
    // naming them), doPopIn (only true is taken), tipSide, tipType, customTip, content, textId.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }
    bool isInputListener() const override { return true; }

    // The text of the id, or of id + "_" + the selected upgrade of the group the table's choiceId
    // names when the texts hold it; an id the texts do not hold leaves the message as it is.
    void setTextId(const NX2::utf8string& id);

    // ---- showing and hiding (the built-in forms of the script methods)
    void onShow();
    void onShowEnd();
    void onHide(int32_t delay);
    void onHideEnd();

    // ---- placement
    // Puts the tip on the owner's point (its screen point plus the relative point and the table's
    // offset), fits the balloon to the line limit and the screen's top, then into the level's
    // horizontal bounds, moving the tip so that it still points at the owner.
    void placeAt(const NX2::Point_t<float>& relativePoint, const NX2::Point_t<float>& ownerScreenPoint);
    // The tip on the target point, moved by (dx, dy).
    void positionAtTarget(float dx, float dy);

    // ---- layout
    // The scripting object's layout (the table's "layout" method) stays as it is.
    using SpriteExt::layout;
    // Sizes the balloon around the message (at least w0 wide) and the contents, builds its frame
    // (only measures it when measureOnly) and centres the content in it.
    void layout(float w0, bool measureOnly);
    // Widens the balloon 10 units a pass until the message takes at most maxLineCount lines (or,
    // above the screen, one line), then lays it out once; keeps its top edge on the screen.
    void resize();

    // ---- the frame
    // Composites a frame of whole tiles of at least width x height units from the nine "balloon_"
    // pieces of "gamescene" (looked up with the suffix into an empty cache, then reused) and the
    // tip, at the window's pixel scale, and gives it to the node as its image and size. Writes the
    // body height and the tip's bottom centre, in units. Nothing without a tip or with a piece
    // missing or empty; a measuring build sizes the node and leaves it without image.
    static std::shared_ptr<NX2::Image> buildFrame(NX2::GameNode* node, FramePieces& pieces, int32_t width,
                                                  int32_t height, int32_t tipType, int32_t tipSide, bool measureOnly,
                                                  int32_t* bodyHeightOut, NX2::Point_t<float>* tipPointOut,
                                                  int32_t tipShift, const NX2::utf8string& frameSuffix);
    // A plain copy of the piece's pixels, as much as both frames hold, to (x, y) of the target.
    static void copyPiece(const NX2::ImageFrame& piece, NX2::ImageFrame& target, int32_t x, int32_t y);
    // The piece's size in pixels: its display size times the part of its full size it holds.
    static int32_t pieceWidth(const NX2::ImageFrame* piece);
    static int32_t pieceHeight(const NX2::ImageFrame* piece);

    // ---- state
    bool getDoPopIn() const { return m_doPopIn; }
    void setDoPopIn(bool pop) { m_doPopIn = pop; }
    bool getDoPopOut() const { return m_doPopOut; }
    void setDoPopOut(bool pop) { m_doPopOut = pop; }
    bool isHiding() const { return m_hiding; }
    bool getRestrictScreenPosition() const { return m_restrictScreenPosition; }
    void setRestrictScreenPosition(bool restrict) { m_restrictScreenPosition = restrict; }
    float getSidePadding() const { return m_sidePadding; }
    void setSidePadding(float padding) { m_sidePadding = padding; }
    float getTopPadding() const { return m_topPadding; }
    void setTopPadding(float padding) { m_topPadding = padding; }
    float getBottomPadding() const { return m_bottomPadding; }
    void setBottomPadding(float padding) { m_bottomPadding = padding; }
    float getMinWidth() const { return m_minWidth; }
    void setMinWidth(float width) { m_minWidth = width; }
    float getMinHeight() const { return m_minHeight; }
    void setMinHeight(float height) { m_minHeight = height; }
    float getVerticalSlack() const { return m_verticalSlack; }
    int32_t getMaxLineCount() const { return m_maxLineCount; }
    void setMaxLineCount(int32_t count) { m_maxLineCount = count; }
    int32_t getTipType() const { return m_tipType; }
    int32_t getTipSide() const { return m_tipSide; }
    const NX2::utf8string& getCustomTip() const { return m_customTip; }
    const NX2::Point_t<float>& getTipPoint() const { return m_tipPoint; }
    float getTipShift() const { return m_tipShift; }
    const NX2::Point_t<float>& getTargetPoint() const { return m_targetPoint; }
    float getContentsBaseY() const { return m_contentsBaseY; }
    const NX2::SmartPtr<NX2::GameNode>& getContents() const { return m_contents; }
    const std::shared_ptr<NX2::Modifier>& getPopModifier() const { return m_popModifier; }
    const FramePieces& getFramePieces() const { return m_framePieces; }
    // The first label named "message" below the balloon; null when there is none.
    NX2::Label* findMessageLabel() const;

    // The system millisecond clock when the balloon was last shown.
    uint64_t shownAt = 0;

private:
    // Calls the table's function of that name with the table (the built-in method unless the
    // table holds its own).
    void callHook(const char* name);
    // The table's function of that name, run with the table after the pop modifier.
    void attachHook(const char* name);
    void dropPopModifier(bool cancel);
    // The label's round-to-pixel flag, when the balloon has a label.
    void setMessageRoundPos(bool on);
    // The frame again at the balloon's size with the tip shift, for the horizontal fitting.
    void rebuildFrame();

    bool m_settingUp = false;
    bool m_doPopIn = true;
    bool m_doPopOut = true;
    bool m_hiding = false;
    bool m_restrictScreenPosition = true;
    float m_sidePadding = 0.0f;
    float m_topPadding = 0.0f;
    float m_bottomPadding = 0.0f;
    float m_minWidth = 0.0f;
    float m_minHeight = 0.0f;
    float m_verticalSlack = 0.0f;
    int32_t m_maxLineCount = -1;
    int32_t m_tipType = TIP_POINT;
    NX2::utf8string m_customTip;
    int32_t m_tipSide = TIP_CENTER;
    NX2::Point_t<float> m_tipPoint;
    float m_tipShift = 0.0f;
    NX2::Point_t<float> m_targetPoint;
    float m_contentsBaseY = 0.0f;
    NX2::SmartPtr<NX2::GameNode> m_contents;
    std::shared_ptr<NX2::Modifier> m_popModifier;
    FramePieces m_framePieces;
};
