#pragma once
// The message balloon a level shows over one of its objects. So far it keeps when it appeared, for
// the level's record of how long players take to click balloons.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/SpriteExt.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Image;
class ImageFrame;
} // namespace NX2

class BalloonDialog : public SpriteExt {
public:
    using BalloonDialogFactory = NX2::NodeFactoryOf<BalloonDialog>;

    BalloonDialog();
    ~BalloonDialog() override;

    // Declares "SpriteExt" first when missing, then "BalloonDialog" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // ---- the frame
    // Tip types: none builds no frame; custom names a tip of its own.
    enum TipType : int32_t { TIP_NONE = 0, TIP_POINT = 1, TIP_MEDIUM_POINT = 2, TIP_LONG_POINT = 3, TIP_BUBBLE = 4,
                             TIP_CUSTOM = 5 };
    enum TipSide : int32_t { TIP_CENTER = 0, TIP_LEFT = 1, TIP_RIGHT = 2 };
    using FramePieces = NX2::NXVector<std::shared_ptr<NX2::ImageFrame>>;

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

    // The system millisecond clock when the balloon appeared.
    uint64_t shownAt = 0;
};
