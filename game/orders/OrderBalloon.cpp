#include "game/orders/OrderBalloon.h"

#include "engine/app/Application.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/orders/Order.h"

#include <algorithm>

using namespace NX2;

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
    registerLuaClass(state, "OrderBalloon", "SpriteExt", &SpriteExt::registerClass, nullptr);
}

SmartPtr<GameNode> OrderBalloon::OrderBalloonFactory::create(const LuaVar& description)
{
    return setUpNode(new OrderBalloon(2, 6), description);
}

std::pair<int32_t, int32_t> OrderBalloon::gridShape(int32_t n) const
{
    const int32_t columns = m_slotsPerRow >= 1 && m_slotsPerRow <= n ? m_slotsPerRow : n;
    const int32_t rows = columns > 0 ? (n + columns - 1) / columns : 0;
    return {columns, rows};
}

Point_t<int32_t> OrderBalloon::gridExtent(int32_t n) const
{
    const auto [columns, rows] = gridShape(n);
    return {std::max(columns - 1, 0) * m_slotSpacingX, std::max(rows - 1, 0) * m_slotSpacingY};
}

SmartPtr<Sprite> OrderBalloon::addSlot(const std::shared_ptr<Image>& image)
{
    SmartPtr<Sprite> slot(new Sprite(image, 0.0f, 0.0f));
    slot->setAnchorType(AnchorPoint::CENTER);
    m_slotSprites.push_back(slot);
    m_slotContainer->addChild(slot.get());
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

// Product icons come with the level's product list, which levels do not keep yet: until then every
// product shows as one without an icon, in an empty slot.
std::shared_ptr<Image> productImage(const ProductEntry&)
{
    return std::shared_ptr<Image>();
}

} // namespace

void OrderBalloon::setStep(const Step* step)
{
    clearSlots();
    if (!step)
        return;
    for (const ProductEntry& entry : step->getProductNames()) {
        const SmartPtr<Sprite> slot = addSlot(productImage(entry));
        if (entry.tipBonus > 0) {
            SmartPtr<Sprite> coin(new Sprite(namedImage("silvercoin:icons"), -29.0f, 34.0f));
            coin->setAnchorType(AnchorPoint::CENTER);
            coin->setFrame(0);
            coin->setUniformScale(0.9f);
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
    m_slotContainer->setLocation(bounds.width * 0.5f - anchor.x, -anchor.y);
    const int32_t n = static_cast<int32_t>(m_slotSprites.size());
    const auto [columns, rows] = gridShape(n);
    const Point_t<int32_t> extent = gridExtent(n);
    const int32_t startX = -(extent.x / 2);
    const int32_t startY = (m_frameBodyHeight - extent.y) / 2;
    int32_t column = 0;
    int32_t row = 0;
    for (const SmartPtr<Sprite>& slot : m_slotSprites) {
        slot->setLocation(static_cast<float>(m_slotSpacingX * column + startX),
                          static_cast<float>(m_slotSpacingY * row + startY));
        if (++column == m_slotsPerRow) {
            column = 0;
            ++row;
        }
    }
    if (m_truncateMarker)
        m_truncateMarker->setLocation(static_cast<float>((columns - 1) * m_slotSpacingX + startX),
                                      static_cast<float>((rows - 1) * m_slotSpacingY + startY));
}

void OrderBalloon::update(int32_t count)
{
    if (count < 1)
        count = m_maxSlotCount;
    resizeFrame(1, 0, 0);
    if (m_truncateMarker)
        m_truncateMarker->setVisible(false);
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
        const Point_t<int32_t> extent = gridExtent(static_cast<int32_t>(m_slotSprites.size()));
        m_frameWidth = extent.x + 2 * m_marginX;
        m_frameHeight = extent.y + 2 * m_marginY;
    }
    // The frame picture itself comes from the message balloons' frame builder, which this balloon
    // will share; until then the balloon keeps no picture and its body height stays 0.
}

void OrderBalloon::addTruncateMarker()
{
    if (!m_truncateMarker) {
        m_truncateMarker = SmartPtr<Sprite>(new Sprite(namedImage("order_truncate"), 0.0f, 0.0f));
        m_truncateMarker->setAnchorType(AnchorPoint::CENTER);
        m_slotContainer->addChild(m_truncateMarker.get());
    }
    m_truncateMarker->setVisible(true);
}
