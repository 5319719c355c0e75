/*
 * Builds and arranges a balloon of product slots. Slots come from a step, from script image names
 * or one at a time, and each added slot triggers layoutSlots, which centres the grid in the frame
 * body. update sizes the frame through resizeFrame, whose frame builder reports the body height
 * that the layout centres on, and shows the truncation marker when too many products are wanted.
 * The quick bonus fill copies the frame's current size and pointer style, so it should be made
 * once the frame exists; setFillProgress then clips it from the top.
 */
#include "game/orders/OrderBalloon.h"

#include "engine/app/Application.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/feedback/BalloonDialog.h"
#include "game/orders/Order.h"
#include "game/shift/CorLevel.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

// The two values a script gives packed in one table, or a single value as the first of them.
std::pair<LuaVar, LuaVar> packedPair(const LuaVar& value)
{
    // A table yields its entries 1 and 2. Any other value stands first with an empty second, which
    // the callers read as not a boolean. Example: {0.4, false} gives 0.4 and false, while 0.4
    // alone gives 0.4 and nothing.
    if (value.isTable())
        return {value[1].toLuaVar(), value[2].toLuaVar()};
    return {value, LuaVar()};
}

} // namespace

OrderBalloon::OrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount)
    : m_slotContainer(new GameNode()), m_slotsPerRow(slotsPerRow), m_maxSlotCount(maxSlotCount)
{
    setLuaClass("OrderBalloon");
    setAnchorType(AnchorPoint::BOTTOM);
    addChild(m_slotContainer.get());
}

OrderBalloon::~OrderBalloon() = default;

void OrderBalloon::registerClass(LuaState* state)
{
    registerLuaClass(state, "OrderBalloon", "SpriteExt", &SpriteExt::registerClass, &OrderBalloon::exportToLua);
}

void OrderBalloon::exportToLua(LuaVar& classTable)
{
    using B = OrderBalloon;
    LuaBinder binder(classTable);
    binder.propertyGetter("maxSlotCount", [](B* b) { return b->m_maxSlotCount; });
    binder.propertySetter("maxSlotCount", [](B* b, int32_t count) { b->m_maxSlotCount = count; });
    binder.method("slots", [](B* b, LuaVar keys) { b->slots(keys); })->requireObject();
    binder.method("autoSize", [](B* b) { b->autoSize(); })->requireObject();
    binder.method("update", [](B* b, int32_t count) { b->update(count); })->requireObject();
    // Scripts get kind 1 here every time, so a fill made from a script carries no coin.
    binder.method("createQuickBonusFill", [](B* b, utf8string suffix) { b->createQuickBonusFill(suffix, 1); })
        ->requireObject();
    // {progress, showCoin} (two arguments arrive packed so), or a progress alone.
    binder.method("setQuickBonusProgress", [](B* b, LuaVar value) {
        const auto [progress, showCoin] = packedPair(value);
        // A missing or non-number progress counts as 0. The coin shows unless the boolean false is
        // given, so setQuickBonusProgress(0.25) shows it and {0.25, false} hides it.
        b->setFillProgress(progress.isNumber() ? progress.toFloat() : 0.0f, !showCoin.isBoolean() || showCoin.toBool());
    })->requireObject();
    // {removeFill, removeCoin} (two arguments arrive packed so), or removeFill alone.
    binder.method("removeQuickBonusFill", [](B* b, LuaVar value) {
        const auto [removeFill, removeCoin] = packedPair(value);
        // Each flag holds unless it is the boolean false: {true, false} removes the fill but keeps
        // the coin.
        b->removeQuickBonusFill(!removeFill.isBoolean() || removeFill.toBool(),
                                !removeCoin.isBoolean() || removeCoin.toBool());
    })->requireObject();
}

SmartPtr<GameNode> OrderBalloon::OrderBalloonFactory::create(const LuaVar& description)
{
    return setUpNode(new OrderBalloon(2, 6), description);
}

std::pair<int32_t, int32_t> OrderBalloon::gridShape(int32_t n) const
{
    // A row limit outside 1..n puts all n slots in one row. Example: 5 slots at 2 per row give 2
    // columns and 3 rows, 1 slot gives 1 by 1, and 0 slots give 0 by 0 without dividing.
    const int32_t columns = m_slotsPerRow >= 1 && m_slotsPerRow <= n ? m_slotsPerRow : n;
    const int32_t rows = columns > 0 ? (n + columns - 1) / columns : 0;
    return {columns, rows};
}

Point_t<int32_t> OrderBalloon::gridExtent(int32_t n) const
{
    const auto [columns, rows] = gridShape(n);
    // Centre-to-centre span, clamped at 0 for an empty grid. Example: 5 slots in 2 columns and 3
    // rows, with spacing 86 by 82, span 86 by 164.
    return {std::max(columns - 1, 0) * m_slotSpacingX, std::max(rows - 1, 0) * m_slotSpacingY};
}

SmartPtr<Sprite> OrderBalloon::addSlot(const std::shared_ptr<Image>& image)
{
    SmartPtr<Sprite> slot(new Sprite(image, 0.0f, 0.0f));
    slot->setAnchorType(AnchorPoint::CENTER);
    m_slotSprites.push_back(slot);
    m_slotContainer->addChild(slot.get());
    // Laid out at once, so each slot sits in its cell as the count grows.
    layoutSlots();
    return slot;
}

namespace {

std::shared_ptr<Image> namedImage(const char* name)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(name) : std::shared_ptr<Image>();
}

// The current level's icon of the product; none without a restaurant level.
std::shared_ptr<Image> productImage(const ProductEntry& entry)
{
    // Null unless the current level is a CorLevel; slots then stay without pictures.
    auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
    return level ? level->getProductImage(entry.name) : std::shared_ptr<Image>();
}

// Slot sizes a picture fits in: spacing and margins grow by what a picture needs beyond them.
constexpr int32_t MARGIN = 60;
constexpr int32_t SPACING_X = 86;
// A tip's coin sits at the slot's lower left, a little smaller than its picture.
constexpr float TIP_COIN_X = -29.0f;
constexpr float TIP_COIN_Y = 34.0f;
constexpr float TIP_COIN_SCALE = 0.9f;
constexpr int32_t SPACING_Y = 82;
constexpr int32_t SLOT_PADDING_X = 4;
constexpr int32_t SLOT_PADDING_Y = 12;

// The fill keeps a band at its top and its bottom however far it drains.
constexpr float FILL_TOP_BAND = 7.0f;
constexpr float FILL_BOTTOM_BAND = 12.0f;
// The fill's coin stands this far in from the frame's top-left corner.
constexpr float FILL_COIN_INSET = 5.0f;

} // namespace

void OrderBalloon::setStep(const Step* step)
{
    clearSlots();
    // A null step leaves the balloon without slots.
    if (!step)
        return;
    for (const ProductEntry& entry : step->getProductNames()) {
        const SmartPtr<Sprite> slot = addSlot(productImage(entry));
        // The coin is the slot's child, so it moves with the slot whenever the grid is laid out
        // again.
        if (entry.tipBonus > 0) {
            SmartPtr<Sprite> coin(new Sprite(namedImage("silvercoin:icons"), TIP_COIN_X, TIP_COIN_Y));
            coin->setAnchorType(AnchorPoint::CENTER);
            coin->setFrame(0);
            coin->setUniformScale(TIP_COIN_SCALE);
            slot->addChild(coin.get());
        }
        // The limit is tested after the slot: a step that wants anything shows at least one.
        if (static_cast<int32_t>(m_slotSprites.size()) >= m_maxSlotCount)
            break;
    }
}

void OrderBalloon::clearSlots()
{
    m_slotSprites.clear();
}

void OrderBalloon::layoutSlots()
{
    const Rectangle_t<float> bounds = getBounds();
    const AnchorPoint& anchor = getAnchor();
    // Offsetting by the anchor puts the container's origin at half the bounds' width, so slot
    // positions are relative to that point.
    m_slotContainer->setLocation(bounds.width * 0.5f - anchor.x, -anchor.y);
    const int32_t n = static_cast<int32_t>(m_slotSprites.size());
    const auto [columns, rows] = gridShape(n);
    const Point_t<int32_t> extent = gridExtent(n);
    const int32_t startX = -(extent.x / 2);
    // The grid is centred across, and centred within the frame body height set by the last frame
    // build. Example: extent 86 by 164 and body height 200 give a start of -43, 18, and the slot
    // in column 1, row 2 then sits at 43, 182.
    const int32_t startY = (m_frameBodyHeight - extent.y) / 2;
    int32_t column = 0;
    int32_t row = 0;
    for (const SmartPtr<Sprite>& slot : m_slotSprites) {
        slot->setLocation(static_cast<float>(m_slotSpacingX * column + startX),
                          static_cast<float>(m_slotSpacingY * row + startY));
        // Only an exact match wraps, so a row limit below 1 keeps every slot in row 0.
        if (++column == m_slotsPerRow) {
            column = 0;
            ++row;
        }
    }
    // The marker takes the grid's last cell. When the slots fill the grid, that is the last slot's
    // cell, and update hides that slot.
    if (m_truncateMarker)
        m_truncateMarker->setLocation(static_cast<float>((columns - 1) * m_slotSpacingX + startX),
                                      static_cast<float>((rows - 1) * m_slotSpacingY + startY));
}

void OrderBalloon::update(int32_t count)
{
    if (count < 1)
        count = m_maxSlotCount;
    // Pointer style 1 with 0 by 0 sizes the frame to the grid. The marker is hidden first so that
    // only an over-limit count shows it.
    resizeFrame(1, 0, 0);
    if (m_truncateMarker)
        m_truncateMarker->setVisible(false);
    // Example: limit 6 and count 8 with six slots in 2 by 3. The sixth slot hides and the marker
    // takes its cell, column 1, row 2.
    if (count > m_maxSlotCount) {
        if (!m_slotSprites.empty())
            m_slotSprites.back()->setVisible(false);
        addTruncateMarker();
    }
    layoutSlots();
}

void OrderBalloon::resizeFrame(int32_t pointerStyle, int32_t width, int32_t height)
{
    m_pointerStyle = pointerStyle;
    if (width != 0 || height != 0) {
        m_frameWidth = width;
        m_frameHeight = height;
    } else {
        // Margins go on both sides: six slots in 2 by 3 at default spacing give 86 + 120 by 164 +
        // 120, so 206 by 284.
        const Point_t<int32_t> extent = gridExtent(static_cast<int32_t>(m_slotSprites.size()));
        m_frameWidth = extent.x + 2 * m_marginX;
        m_frameHeight = extent.y + 2 * m_marginY;
    }
    // The builder reports the frame body height, which layoutSlots uses to centre the grid
    // vertically.
    BalloonDialog::buildFrame(this, m_framePieces, m_frameWidth, m_frameHeight, m_pointerStyle,
                              BalloonDialog::TIP_CENTER, false, &m_frameBodyHeight, nullptr, 0, utf8string());
}

void OrderBalloon::addTruncateMarker()
{
    // Made once and reused; later calls only show it again.
    if (!m_truncateMarker) {
        m_truncateMarker = SmartPtr<Sprite>(new Sprite(namedImage("order_truncate"), 0.0f, 0.0f));
        m_truncateMarker->setAnchorType(AnchorPoint::CENTER);
        m_slotContainer->addChild(m_truncateMarker.get());
    }
    m_truncateMarker->setVisible(true);
}

void OrderBalloon::slots(const LuaVar& keys)
{
    if (!keys.isTable())
        return;
    for (const auto& entry : keys) {
        if (entry.value.isString())
            addSlot(namedImage(entry.value.toString().c_str()));
    }
}

void OrderBalloon::autoSize()
{
    // Margins and spacing start from the defaults on each call, so repeated calls do not pile up
    // growth.
    m_marginX = MARGIN;
    m_marginY = MARGIN;
    int32_t spacingX = SPACING_X;
    int32_t spacingY = SPACING_Y;
    for (const SmartPtr<Sprite>& slot : m_slotSprites) {
        const Rectangle_t<float> bounds = slot->getBounds();
        // Spacing grows to each picture's size less its padding and never drops below the
        // defaults. Example: a 100 by 100 picture gives spacing 96 by 88, and the margins grow by
        // the same 10 and 6, to 70 and 66.
        spacingX = std::max(spacingX, static_cast<int32_t>(bounds.width) - SLOT_PADDING_X);
        spacingY = std::max(spacingY, static_cast<int32_t>(bounds.height) - SLOT_PADDING_Y);
    }
    m_marginX += spacingX - SPACING_X;
    m_marginY += spacingY - SPACING_Y;
    m_slotSpacingX = spacingX;
    m_slotSpacingY = spacingY;
}

void OrderBalloon::createQuickBonusFill(const utf8string& suffix, int32_t kind)
{
    // Any earlier fill and coin are dropped first, so at most one of each exists.
    removeQuickBonusFill(true, true);
    m_quickBonusFill = SmartPtr<Sprite>(new Sprite(std::shared_ptr<Image>(), 0.0f, 0.0f));
    m_quickBonusFill->setAnchor(getAnchor());
    int32_t unusedBodyHeight = 0;
    // Same size and pointer style as the balloon's current frame; the body height this build
    // reports is not needed here.
    BalloonDialog::buildFrame(m_quickBonusFill.get(), m_fillPieces, m_frameWidth, m_frameHeight, m_pointerStyle,
                              BalloonDialog::TIP_CENTER, false, &unusedBodyHeight, nullptr, 0, suffix);
    if (kind == 2) {
        const Rectangle_t<float> bounds = getBounds();
        // With the location at the frame's bottom middle, minus half the width and minus the
        // height reach the top-left corner, and the coin sits 5 in from it. Example: a 206 by 284
        // frame puts it at -98, -279.
        m_quickBonusCoin = SmartPtr<Sprite>(new Sprite(namedImage("product_coin:icons"),
                                                       FILL_COIN_INSET - std::floor(bounds.width * 0.5f),
                                                       FILL_COIN_INSET - bounds.height));
        m_quickBonusCoin->setAnchorType(AnchorPoint::CENTER);
        // Linked in front first, so that the fill, linked in front after it, comes before it.
        linkNodeUnderAtFront(m_quickBonusCoin.get());
    }
    linkNodeUnderAtFront(m_quickBonusFill.get());
}

void OrderBalloon::setFillProgress(float progress, bool showCoin)
{
    if (m_quickBonusFill) {
        const Rectangle_t<float> bounds = m_quickBonusFill->getBounds();
        const float top = m_quickBonusFill->getTop();
        // The clip's top moves from top + 7 at progress 0 down to top + height - 12 at progress 1,
        // keeping both bands. Example: height 284 at progress 0.5 clips from top + 139.5.
        m_quickBonusFill->setClipRectangle(
            {m_quickBonusFill->getLeft(),
             top + FILL_TOP_BAND + (bounds.height - FILL_TOP_BAND - FILL_BOTTOM_BAND) * progress, bounds.width,
             bounds.height});
    }
    if (m_quickBonusCoin)
        m_quickBonusCoin->setVisible(showCoin);
}

void OrderBalloon::removeQuickBonusFill(bool removeFill, bool removeCoin)
{
    if (removeFill && m_quickBonusFill) {
        // Marked obsolete to leave the scene, and the reference dropped so that a later fill
        // starts afresh.
        m_quickBonusFill->setObsolete(true);
        m_quickBonusFill.reset();
    }
    if (removeCoin && m_quickBonusCoin) {
        m_quickBonusCoin->setObsolete(true);
        m_quickBonusCoin.reset();
    }
}
