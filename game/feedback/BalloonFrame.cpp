// The balloon frame: nine pieces tiled around the body and a tip below it, composited into one
// image at the window's pixel scale so that the frame is sharp and draws as one quad.
#include "game/feedback/BalloonDialog.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Lockable.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

enum Piece { TOP_LEFT, TOP, TOP_RIGHT, LEFT, MIDDLE, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, PIECE_COUNT };

const char* const PIECE_NAMES[PIECE_COUNT] = {
    "balloon_topleft",    "balloon_top",    "balloon_topright",    "balloon_left",  "balloon_middle",
    "balloon_right",      "balloon_bottomleft", "balloon_bottom", "balloon_bottomright",
};

// By tip type, from "point" to "bubble".
const char* const TIP_NAMES[] = {"balloon_pointer1", "balloon_pointer2", "balloon_pointer3", "balloon_bubble"};

// Named images are drawn from the "gamescene" section.
const char* const FRAME_SECTION = ":gamescene";

// The image that uses the pixel size of the balloon's frame: the texture's name.
const char* const FRAME_IMAGE_NAME = "Balloon SpriteExt";

// A 32-bit picture with alpha.
constexpr int32_t FRAME_FORMAT = 3;

// Transparent white below the body, where only the tip is drawn.
constexpr uint32_t BELOW_BODY = 0x00FFFFFFu;

std::shared_ptr<Image> imageNamed(const utf8string& name)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(name) : std::shared_ptr<Image>();
}

// Window pixels per game unit, the larger of the two directions; 1 without a window.
float displayScale()
{
    Application* app = Application::getInstance();
    GameWindow* window = app ? app->getGameWindow() : nullptr;
    if (!window || window->getUnitWidth() <= 0.0f || window->getUnitHeight() <= 0.0f)
        return 1.0f;
    return std::max(static_cast<float>(window->getWidth()) / window->getUnitWidth(),
                    static_cast<float>(window->getHeight()) / window->getUnitHeight());
}

void fillPieces(BalloonDialog::FramePieces& pieces, const utf8string& suffix)
{
    pieces.resize(PIECE_COUNT);
    for (int i = 0; i < PIECE_COUNT; ++i) {
        if (!imageNamed(PIECE_NAMES[i]))
            continue;
        const std::shared_ptr<Image> image = imageNamed(utf8string(PIECE_NAMES[i]) + suffix + FRAME_SECTION);
        if (image)
            pieces[i] = image->getFirstFrame();
    }
}

std::shared_ptr<Image> tipImage(const GameNode* node, int32_t tipType, const utf8string& suffix)
{
    // A balloon may name a tip of its own; without one (or without its picture) it has the point.
    if (tipType == BalloonDialog::TIP_CUSTOM) {
        const auto* balloon = dynamic_cast<const BalloonDialog*>(node);
        if (balloon && !balloon->getCustomTip().empty()) {
            if (std::shared_ptr<Image> custom = imageNamed(balloon->getCustomTip() + FRAME_SECTION))
                return custom;
        }
        tipType = BalloonDialog::TIP_POINT;
    }
    if (tipType < BalloonDialog::TIP_POINT || tipType > BalloonDialog::TIP_BUBBLE)
        return nullptr;
    return imageNamed(utf8string(TIP_NAMES[tipType - 1]) + suffix + FRAME_SECTION);
}

} // namespace

int32_t BalloonDialog::pieceWidth(const ImageFrame* piece)
{
    if (!piece || piece->ow == 0)
        return 0;
    return static_cast<int32_t>(std::ceil(static_cast<double>(piece->sw) * piece->width / piece->ow));
}

int32_t BalloonDialog::pieceHeight(const ImageFrame* piece)
{
    if (!piece || piece->oh == 0)
        return 0;
    return static_cast<int32_t>(std::ceil(static_cast<double>(piece->sh) * piece->height / piece->oh));
}

void BalloonDialog::copyPiece(const ImageFrame& piece, ImageFrame& target, int32_t x, int32_t y)
{
    piece.copyRect(0, 0, std::min(piece.width, target.width), std::min(piece.height, target.height), target, x, y);
}

std::shared_ptr<Image> BalloonDialog::buildFrame(GameNode* node, FramePieces& pieces, int32_t width, int32_t height,
                                                 int32_t tipType, int32_t tipSide, bool measureOnly,
                                                 int32_t* bodyHeightOut, Point_t<float>* tipPointOut,
                                                 int32_t tipShift, const utf8string& frameSuffix)
{
    const float k = displayScale();
    const auto W = static_cast<int32_t>(std::ceil(width * k));
    const auto H = static_cast<int32_t>(std::ceil(height * k));
    const auto S = static_cast<int32_t>(std::ceil(tipShift * k));
    if (pieces.empty())
        fillPieces(pieces, frameSuffix);

    const std::shared_ptr<Image> tip = tipImage(node, tipType, frameSuffix);
    if (!tip)
        return nullptr;
    const std::shared_ptr<ImageFrame> t = tip->getFirstFrame();
    const int32_t tipW = pieceWidth(t.get());
    const int32_t tipH = pieceHeight(t.get());

    // A piece that could not be found cannot be measured or drawn: no frame, as for an empty one.
    if (std::any_of(pieces.begin(), pieces.end(), [](const auto& piece) { return !piece; }))
        return nullptr;
    const int32_t wL = pieceWidth(pieces[TOP_LEFT].get());
    const int32_t wM = pieceWidth(pieces[MIDDLE].get());
    const int32_t wR = pieceWidth(pieces[TOP_RIGHT].get());
    const int32_t hT = pieceHeight(pieces[TOP_LEFT].get());
    const int32_t hM = pieceHeight(pieces[MIDDLE].get());
    const int32_t hB = pieceHeight(pieces[BOTTOM_LEFT].get());
    if (wL == 0 || wM == 0 || wR == 0 || hT == 0 || hM == 0 || hB == 0)
        return nullptr;

    const auto cols = static_cast<int32_t>(std::ceil(static_cast<double>(std::max(W - wL - wR, tipW)) / wM));
    const auto rows = static_cast<int32_t>(std::ceil(static_cast<double>(std::max(H - hT - hB, 0)) / hM));
    const int32_t frameW = wL + cols * wM + wR;
    const int32_t bodyH = hT + rows * hM + hB;
    const int32_t bottomY = hT + rows * hM;
    const int32_t rightX = frameW - wR;
    const int32_t totalH = bottomY + std::max(hB, tipH);

    int32_t tipX = (frameW - tipW) / 2;
    if (t && tipSide == TIP_LEFT)
        tipX = wL;
    else if (t && tipSide == TIP_RIGHT)
        tipX = rightX - tipW;
    tipX += S;
    tipX = tipX <= wL ? wL : std::min(tipX, rightX - tipW);

    if (bodyHeightOut)
        *bodyHeightOut = static_cast<int32_t>(std::ceil(bodyH / k));
    if (tipPointOut)
        *tipPointOut = {std::floor((tipX + tipW / 2) / k), totalH / k};

    auto* sprite = dynamic_cast<Sprite*>(node);
    if (measureOnly) {
        if (sprite) {
            sprite->setImage(nullptr);
            sprite->setSize(frameW / k, totalH / k);
        }
        return nullptr;
    }

    Application* app = Application::getInstance();
    Renderer* renderer = app ? app->getRenderer() : nullptr;
    if (!renderer)
        return nullptr;
    std::shared_ptr<Image> image = renderer->createImage(FRAME_IMAGE_NAME, FRAME_FORMAT, frameW, totalH);
    if (!image)
        return nullptr;
    if (sprite) {
        sprite->setImage(image);
        sprite->setSize(frameW / k, totalH / k);
    }
    // The node's size is in units; the frame keeps its pixel rectangle as its drawn extent, so the
    // renderer stretches the whole picture over the node (a smaller extent would read as a trim).
    const std::shared_ptr<ImageFrame> frame = image->getFirstFrame();
    if (!frame || !frame->texture)
        return image;
    LockHolder lock(frame->texture, Lockable::LOCK_WRITE);
    if (!lock.isLocked())
        return image;
    if (totalH > bodyH)
        frame->fillRect(0, bodyH, frameW, totalH - bodyH, BELOW_BODY);
    ImageFrame& target = *frame;
    copyPiece(*pieces[TOP_LEFT], target, 0, 0);
    copyPiece(*pieces[TOP_RIGHT], target, rightX, 0);
    copyPiece(*pieces[BOTTOM_LEFT], target, 0, bottomY);
    copyPiece(*pieces[BOTTOM_RIGHT], target, rightX, bottomY);
    for (int32_t i = 0; i < cols; ++i) {
        copyPiece(*pieces[TOP], target, wL + i * wM, 0);
        copyPiece(*pieces[BOTTOM], target, wL + i * wM, bottomY);
    }
    for (int32_t j = 0; j < rows; ++j) {
        const int32_t y = hT + j * hM;
        copyPiece(*pieces[LEFT], target, 0, y);
        for (int32_t i = 0; i < cols; ++i)
            copyPiece(*pieces[MIDDLE], target, wL + i * wM, y);
        copyPiece(*pieces[RIGHT], target, rightX, y);
    }
    if (t)
        copyPiece(*t, target, tipX, bottomY);
    return image;
}
