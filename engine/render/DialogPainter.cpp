/*
 * Paints dialog backgrounds on the processor from up to nine part images, which are fetched by
 * name and section when first needed. The dialog asks fitWidth and fitHeight for snapped sizes and
 * gets a texture from createImage at the content scale. paint then locks that texture, and
 * paintFrame clears it, covers the centre, tiles the four edges and finally lays the corners over
 * them, all through tileImage. getPartFrame loads the parts on first use and again after
 * setSection clears the loaded flag.
 */
#include "engine/render/DialogPainter.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NX2 {

namespace {

// Descriptions and odd frames can ask for anything; sizes stay within what int32 holds.
int32_t saturate(double value)
{
    // NaN compares unequal to itself, so a NaN size becomes 0 instead of going through an
    // undefined conversion.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

int32_t tileSize(const ImageFrame* part, int32_t outer, int32_t pixels, int32_t logical)
{
    if (!part || logical == 0)
        return 0;
    // The ratio is pixel size over logical size. A part 32 pixels wide with sw 16 has ratio 2, so
    // an ow of 16 gives a tile of ceil(32) = 32 pixels.
    const float ratio = static_cast<float>(pixels) / static_cast<float>(logical);
    // Far beyond any texture, and small enough that sums of a few sizes stay within int32.
    constexpr int32_t limit = 1 << 24;
    return std::clamp(saturate(std::ceil(static_cast<float>(outer) * ratio)), -limit, limit);
}

// The part's "ow" or "oh", 0 for an empty place.
int32_t outerWidth(const std::shared_ptr<ImageFrame>& part)
{
    return part ? part->ow : 0;
}

int32_t outerHeight(const std::shared_ptr<ImageFrame>& part)
{
    return part ? part->oh : 0;
}

// Border plus a whole number of steps, never below the request.
float fitToSteps(float request, int32_t border, int32_t step)
{
    // Example: border 20, step 10, request 45 gives ceil(2.5) = 3 steps, so 50. A request of 5,
    // not above the step, keeps just the border, 20. The 64-bit sum keeps border plus steps from
    // wrapping before the float conversion.
    int64_t fitted = border;
    if (step != 0 && request > static_cast<float>(step)) {
        const float steps = (request - static_cast<float>(border)) / static_cast<float>(step);
        fitted = int64_t(border) + int64_t(saturate(std::ceil(static_cast<double>(steps)))) * step;
    }
    const auto result = static_cast<float>(fitted);
    // With a zero step nothing is snapped, and the result is the larger of border and request.
    return result > request ? result : request;
}

} // namespace

// ---- AbstractPainter ----

void AbstractPainter::registerClass(LuaState* state)
{
    registerLuaClass(state, "AbstractPainter", "", nullptr, nullptr);
}

void AbstractPainter::setup(const LuaVar& description)
{
    const LuaVar section = description["section"].toLuaVar();
    if (section.isString())
        setSection(section.toString());
    const LuaVar images = description["images"].toLuaVar();
    if (images.isTable()) {
        // A table replaces the whole list; a description without one keeps the names already set.
        m_imageNames.clear();
        // toString gives a number its text and every other non-string the empty name.
        for (const auto& pair : images)
            m_imageNames.push_back(pair.value.isString() || pair.value.isNumber() ? pair.value.toString()
                                                                                  : utf8string());
    }
    const LuaVar clear = description["clearImageOnLock"].toLuaVar();
    // Only a boolean changes the flag; any other value keeps it.
    if (clear.isBoolean())
        m_clearImageOnLock = clear.isTrue();
}

std::shared_ptr<Image> AbstractPainter::createImage(float width, float height)
{
    Application* app = Application::getInstance();
    Renderer* renderer = app ? app->getRenderer() : nullptr;
    // Without an application or renderer no image is made, and callers get an empty pointer.
    if (!renderer)
        return nullptr;
    return renderer->createImage("Painter background", 1, saturate(std::ceil(double(width))),
                                 saturate(std::ceil(double(height))));
}

std::shared_ptr<ImageFrame> AbstractPainter::getPartFrame(int32_t position)
{
    // Loading first means a section change or a cleared load flag takes effect on the next lookup;
    // once loaded, loadImages fetches nothing.
    loadImages();
    if (position < 0 || position >= static_cast<int32_t>(m_imageFrames.size()))
        return nullptr;
    return m_imageFrames[static_cast<size_t>(position)];
}

void AbstractPainter::loadImages()
{
    // When already loaded or when there are no names, nothing is fetched, but the flag is still
    // set so later lookups skip this.
    if (!m_imagesLoaded && !m_imageNames.empty()) {
        // The list is only grown, so it is at least as long as the names.
        if (m_imageFrames.size() < m_imageNames.size())
            m_imageFrames.resize(m_imageNames.size());
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        for (size_t i = 0; i < m_imageNames.size(); ++i) {
            // Each place is reset first, so an empty name, a missing resource manager or a failed
            // lookup leaves it empty instead of holding the frame from the previous section.
            m_imageFrames[i].reset();
            if (m_imageNames[i].empty() || !resources)
                continue;
            // The lookup key is the name, a colon and the section, so the name frame in section
            // blue is fetched as frame:blue.
            if (const std::shared_ptr<Image> image = resources->getImage(m_imageNames[i] + ":" + m_section))
                m_imageFrames[i] = image->getFirstFrame();
        }
    }
    m_imagesLoaded = true;
}

void AbstractPainter::setSection(const utf8string& section)
{
    m_section = section;
    // Dirty makes the dialog repaint, and unloaded makes the next getPartFrame fetch with the new
    // section.
    m_dirty = true;
    m_imagesLoaded = false;
}

int32_t AbstractPainter::tileWidth(const ImageFrame* part)
{
    return part ? tileSize(part, part->ow, part->width, part->sw) : 0;
}

int32_t AbstractPainter::tileHeight(const ImageFrame* part)
{
    return part ? tileSize(part, part->oh, part->height, part->sh) : 0;
}

float AbstractPainter::contentScale()
{
    Application* app = Application::getInstance();
    GameWindow* window = app ? app->getGameWindow() : nullptr;
    if (!window)
        return 1.0f;
    // Example: built for 2048 × 1536 with a unit size of 1024 × 1024 gives max(2, 1.5) = 2.
    return std::max(static_cast<float>(window->getBuiltForWidth()) / window->getUnitWidth(),
                    static_cast<float>(window->getBuiltForHeight()) / window->getUnitHeight());
}

// ---- DialogPainter ----

DialogPainter::Bounds DialogPainter::Bounds::read(const LuaVar& table)
{
    Bounds bounds;
    int32_t* fields[] = {&bounds.offsetLeft, &bounds.offsetRight, &bounds.offsetTop, &bounds.offsetBottom};
    const char* names[] = {"offsetLeft", "offsetRight", "offsetTop", "offsetBottom"};
    // Names win over positions. When offsetLeft is missing, a number at position 1 still fills it;
    // offsetTop is position 3.
    for (int i = 0; i < 4; ++i)
        if (!table.readInt(names[i], *fields[i]))
            table.getIntAt(i + 1, *fields[i]);
    return bounds;
}

void DialogPainter::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogPainter", "AbstractPainter", &AbstractPainter::registerClass, nullptr);
}

void DialogPainter::setup(const LuaVar& description)
{
    AbstractPainter::setup(description);
    const auto isColourValue = [](const LuaVar& value) {
        return value.isNumber() || value.isTable() || value.isString();
    };
    // Only red, green and blue come from a colour key: the alphas have their own meaning.
    const auto readRgb = [&](const char* key, Color& target) {
        const LuaVar value = description[key].toLuaVar();
        if (!isColourValue(value))
            return;
        // The colour is read into a white scratch colour and only red, green and blue are copied,
        // so the target keeps its own alpha.
        Color read = Color::WHITE;
        read.loadDescription(value);
        target.red = read.red;
        target.green = read.green;
        target.blue = read.blue;
        target.toColor32();
    };
    readRgb("clearColor", m_clearColor);
    readRgb("centerColor", m_centerColor);
    const LuaVar alpha = description["centerAlpha"].toLuaVar();
    // centerAlpha sets only the centre colour's alpha, taken through toNumber whatever its type.
    if (isColourValue(alpha)) {
        m_centerColor.alpha = static_cast<float>(alpha.toNumber());
        m_centerColor.toColor32();
    }
    description.readBool("centerImages", m_centerImages);
    description.readBool("useCopyToDrawBorder", m_useCopyToDrawBorder);
    const LuaVar bounds = description["bounds"].toLuaVar();
    // A bounds table wins; otherwise the offset keys on the description itself are used when
    // getFirstOf finds a number among them. With neither, m_bounds stays as it was, and without
    // bounds paintFrame insets by the edge tile sizes.
    if (bounds.isTable())
        m_bounds = std::make_unique<Bounds>(Bounds::read(bounds));
    else if (description.getFirstOf("offsetLeft|offsetRight|offsetTop|offsetBottom").isNumber())
        m_bounds = std::make_unique<Bounds>(Bounds::read(description));
}

bool DialogPainter::paint(ImageFrame* frame)
{
    ImageData* data = frame ? frame->texture.get() : nullptr;
    // The lock is a discarding write lock, so the previous contents are not kept. When it fails,
    // nothing is painted and dirty stays set.
    if (!data || !data->lock(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD))
        return false;
    // Blending draws over whatever is there, so the texture is cleared whenever copies are not
    // used; a copy overwrites each tile it covers.
    if (m_clearImageOnLock || !m_useCopyToDrawBorder)
        data->clear();
    paintFrame(frame);
    // The unlock is the upload: the next draw of the image shows what was painted.
    if (!data->unlock())
        return false;
    m_dirty = false;
    return true;
}

void DialogPainter::reportViewSize(const std::shared_ptr<Image>& image, float width, float height)
{
    const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr;
    if (!frame)
        return;
    // Example: 100.2 × 50 is reported as 101 × 50, while the frame keeps its own pixel width and
    // height.
    const int32_t w = saturate(std::ceil(double(width)));
    const int32_t h = saturate(std::ceil(double(height)));
    frame->setGeometry(frame->x, frame->y, frame->width, frame->height, w, h, 0, 0, w, h);
}

std::shared_ptr<Image> DialogPainter::createImage(float width, float height)
{
    const float scale = contentScale();
    // Example: at scale 2, a 100 × 50 request is fitted from 200 × 100 pixels, but reportViewSize
    // makes the frame report 100 × 50.
    std::shared_ptr<Image> image = AbstractPainter::createImage(fitWidth(scale * width), fitHeight(scale * height));
    reportViewSize(image, width, height);
    return image;
}

float DialogPainter::fitWidth(float width)
{
    auto ow = [this](int32_t i) { return outerWidth(getPartFrame(i)); };
    // The wider corner on each side counts. Example: top-left 8, bottom-left 10, right corners 8
    // and a top edge 16 give border 18 and step 16, so 100 becomes 18 + 6 × 16 = 114. Without
    // corners, the left and right edges form the border.
    int32_t border = std::max(ow(TOP_LEFT), ow(BOTTOM_LEFT)) + std::max(ow(TOP_RIGHT), ow(BOTTOM_RIGHT));
    if (border == 0)
        border = ow(LEFT) + ow(RIGHT);
    int32_t step = std::max(ow(TOP), ow(BOTTOM));
    // Without top or bottom edges, the centre part sets the step.
    if (step == 0)
        step = ow(CENTER);
    return fitToSteps(width, border, step);
}

float DialogPainter::fitHeight(float height)
{
    auto oh = [this](int32_t i) { return outerHeight(getPartFrame(i)); };
    int32_t border = std::max(oh(TOP_LEFT), oh(TOP_RIGHT)) + std::max(oh(BOTTOM_LEFT), oh(BOTTOM_RIGHT));
    if (border == 0)
        border = oh(TOP) + oh(BOTTOM);
    // Heights mirror fitWidth: the corners above and below form the border, and the side edges set
    // the step.
    int32_t step = std::max(oh(LEFT), oh(RIGHT));
    if (step == 0)
        step = oh(CENTER);
    return fitToSteps(height, border, step);
}

void DialogPainter::tileImage(ImageFrame* frame, const std::shared_ptr<ImageFrame>& part, int32_t x, int32_t y,
                              int32_t w, int32_t h, bool centred)
{
    if (!frame || !part || w <= 0 || h <= 0)
        return;
    // Tile sizes are widened to 64 bits so positions plus tiles cannot overflow during the walk.
    const int64_t tw = tileWidth(part.get());
    const int64_t th = tileHeight(part.get());
    // A part without a positive tile size would never advance.
    if (tw <= 0 || th <= 0)
        return;
    // One read lock across all tiles; each copy nests its own inside it.
    LockHolder lock(part->texture, Lockable::LOCK_READ);
    // With no texture or a failed read lock, nothing is drawn.
    if (!part->texture || !lock.isLocked())
        return;
    int64_t ox = 0, oy = 0;
    if (centred) {
        const auto overhang = [](int32_t length, int64_t tile) {
            // The overhang is the unused part of the last whole tile. A length of 100 with
            // 32-pixel tiles needs 4 tiles, 128 − 100 = 28, so the walk starts 14 pixels before
            // the area.
            const double tiles = std::ceil(double(static_cast<float>(length) / static_cast<float>(tile)));
            return int64_t(std::lround(static_cast<float>(tiles) * static_cast<float>(tile) - static_cast<float>(length)));
        };
        ox = overhang(w, tw);
        oy = overhang(h, th);
    }
    const int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
    // Tiles before 0 or past the frame's end are skipped whole: the walk starts at the first one
    // that can be drawn and stops past the frame, so a huge area costs no more than the frame.
    const auto firstFrom = [](int64_t start, int64_t tile) {
        // A negative start moves forward by whole tiles to the first tile at or past 0: start −14
        // with 32-pixel tiles becomes 18.
        return start >= 0 ? start : start + (-start + tile - 1) / tile * tile;
    };
    for (int64_t ty = firstFrom(y - oy / 2, th); ty < bottom && ty < frame->height; ty += th) {
        // The last row and column are cut at the area's end. A tile that would cross the frame's
        // edge ends the row or the walk instead of being drawn in part.
        const int64_t rh = std::min(bottom - ty, th);
        if (ty + rh > frame->height)
            break;
        for (int64_t tx = firstFrom(x - ox / 2, tw); tx < right && tx < frame->width; tx += tw) {
            const int64_t cw = std::min(right - tx, tw);
            if (tx + cw > frame->width)
                break;
            // A copy writes the tile's pixels over the frame; otherwise they are blended at full
            // opacity onto what is there.
            if (m_useCopyToDrawBorder)
                part->copyRect(0, 0, int32_t(cw), int32_t(rh), *frame, int32_t(tx), int32_t(ty));
            else
                part->blendInto(int32_t(cw), int32_t(rh), *frame, int32_t(tx), int32_t(ty), 1.0f);
        }
    }
}

void DialogPainter::paintFrame(ImageFrame* frame)
{
    if (!frame)
        return;
    const int32_t W = frame->width, H = frame->height;
    const auto part = [this](int32_t i) { return getPartFrame(i); };
    const auto tw = [&](int32_t i) { return tileWidth(part(i).get()); };
    const auto th = [&](int32_t i) { return tileHeight(part(i).get()); };
    // The whole frame starts as the clear colour with its alpha forced to 0.
    frame->fillRect(0, 0, W, H, m_clearColor.argb & 0x00FFFFFFu);

    // Without bounds, the centre is inset by the edge tiles' sizes.
    const int32_t left = m_bounds ? m_bounds->offsetLeft : tw(LEFT);
    const int32_t top = m_bounds ? m_bounds->offsetTop : th(TOP);
    const int32_t right = m_bounds ? m_bounds->offsetRight : tw(RIGHT);
    const int32_t bottom = m_bounds ? m_bounds->offsetBottom : th(BOTTOM);
    // The size is computed in double and saturated, so large insets give a negative size, which
    // tileImage and the fill below skip, instead of wrapping.
    const int32_t cw = saturate(double(W) - right - left);
    const int32_t ch = saturate(double(H) - bottom - top);
    if (const std::shared_ptr<ImageFrame> centre = part(CENTER))
        tileImage(frame, centre, left, top, cw, ch, m_centerImages);
    else if (cw > 0 && ch > 0)
        frame->fillRect(left, top, cw, ch, m_centerColor.argb);

    // Each edge runs between its two corners: the top one starts at the top-left corner's width
    // and spans W minus both top corner widths, th(TOP) high. Edges come after the centre, so they
    // lie over it.
    if (const auto edge = part(TOP))
        tileImage(frame, edge, tw(TOP_LEFT), 0, W - tw(TOP_LEFT) - tw(TOP_RIGHT), th(TOP), m_centerImages);
    if (const auto edge = part(BOTTOM))
        tileImage(frame, edge, tw(BOTTOM_LEFT), H - th(BOTTOM), W - tw(BOTTOM_LEFT) - tw(BOTTOM_RIGHT), th(BOTTOM),
                  m_centerImages);
    if (const auto edge = part(LEFT))
        tileImage(frame, edge, 0, th(TOP_LEFT), tw(LEFT), H - th(TOP_LEFT) - th(BOTTOM_LEFT), m_centerImages);
    if (const auto edge = part(RIGHT))
        tileImage(frame, edge, W - tw(RIGHT), th(TOP_RIGHT), tw(RIGHT), H - th(TOP_RIGHT) - th(BOTTOM_RIGHT),
                  m_centerImages);

    // Corners come last so they cover the ends of the edges.
    paintCorners(frame, m_centerImages);
}

void DialogPainter::paintCorners(ImageFrame* frame, bool centred)
{
    const int32_t W = frame->width, H = frame->height;
    const auto tw = [this](int32_t i) { return tileWidth(getPartFrame(i).get()); };
    const auto th = [this](int32_t i) { return tileHeight(getPartFrame(i).get()); };
    // Each area is exactly one tile, so centring finds no overhang and each corner sits flush in
    // its corner of the frame.
    if (const auto corner = getPartFrame(TOP_LEFT))
        tileImage(frame, corner, 0, 0, tw(TOP_LEFT), th(TOP_LEFT), centred);
    if (const auto corner = getPartFrame(TOP_RIGHT))
        tileImage(frame, corner, W - tw(TOP_RIGHT), 0, tw(TOP_RIGHT), th(TOP_RIGHT), centred);
    if (const auto corner = getPartFrame(BOTTOM_LEFT))
        tileImage(frame, corner, 0, H - th(BOTTOM_LEFT), tw(BOTTOM_LEFT), th(BOTTOM_LEFT), centred);
    if (const auto corner = getPartFrame(BOTTOM_RIGHT))
        tileImage(frame, corner, W - tw(BOTTOM_RIGHT), H - th(BOTTOM_RIGHT), tw(BOTTOM_RIGHT), th(BOTTOM_RIGHT),
                  centred);
}

} // namespace NX2
