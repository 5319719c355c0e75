#pragma once
// The balloon that shows what a step wants: a frame with a pointer around a grid of product slots,
// with a truncation marker in the grid's last cell when more products are wanted than the balloon
// has room for, a silver coin on products that carry a tip, and an optional quick bonus fill (a
// coloured copy of the frame that drains as time passes, with a coin on it). Its location is the
// middle of its frame's bottom edge.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/SpriteExt.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace NX2 {
class Image;
class ImageFrame;
class Sprite;
} // namespace NX2

class Step;

class OrderBalloon : public SpriteExt {
public:
    // Made with 2 slots per row and 6 slots.
    class OrderBalloonFactory : public NX2::Factory {
    public:
        void registerClass(NX2::LuaState* state) override { OrderBalloon::registerClass(state); }
        NX2::SmartPtr<NX2::GameNode> create(const NX2::LuaVar& description) override;
    };

    OrderBalloon(int32_t slotsPerRow, int32_t maxSlotCount);
    ~OrderBalloon() override;

    // Declares "SpriteExt" first when missing, then "OrderBalloon" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // A balloon keeps the picture it was given: it plays no animations.
    void startAnimation(const Animation&, CandidateList) override {}

    // A centred slot showing the image (none for a product without an icon), laid out at once.
    NX2::SmartPtr<NX2::Sprite> addSlot(const std::shared_ptr<NX2::Image>& image);
    // One slot per string value of the table, each the image of that key, whatever the limit.
    void slots(const NX2::LuaVar& keys);
    // One slot per wanted product, up to the slot limit (at least one for a step that wants any).
    void setStep(const Step* step);
    // Forgets the slots; they stay in the slot container.
    void clearSlots();
    void layoutSlots();
    // For a product count (below 1: the slot limit): sizes the frame and, past the limit, hides
    // the last slot behind the truncation marker.
    void update(int32_t count);
    // An explicit size, or with 0 by 0 the size the slot grid needs; the frame is built anew.
    void resizeFrame(int32_t pointerStyle, int32_t width, int32_t height);
    void addTruncateMarker();
    // Spacing and margins grown to the largest slot picture; laid out by the next update.
    void autoSize();
    // A fill of the frame's size from the pictures with the suffix, first among the children;
    // kind 2 puts a coin on it. An earlier fill and coin go.
    void createQuickBonusFill(const NX2::utf8string& suffix, int32_t kind);
    // Drains the fill from the top as progress goes from 0 to 1; shows or hides its coin.
    void setFillProgress(float progress, bool showCoin);
    void removeQuickBonusFill(bool removeFill, bool removeCoin);

    // The slot grid's width and height between the outer slot centres, for n slots.
    NX2::Point_t<int32_t> gridExtent(int32_t n) const;

    const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& getSlotSprites() const { return m_slotSprites; }
    const NX2::SmartPtr<NX2::GameNode>& getSlotContainer() const { return m_slotContainer; }
    const NX2::SmartPtr<NX2::Sprite>& getTruncateMarker() const { return m_truncateMarker; }
    int32_t getSlotsPerRow() const { return m_slotsPerRow; }
    // Below 1: every slot in one row.
    void setSlotsPerRow(int32_t count) { m_slotsPerRow = count; }
    void setSlotSpacing(int32_t x, int32_t y)
    {
        m_slotSpacingX = x;
        m_slotSpacingY = y;
    }
    int32_t getMaxSlotCount() const { return m_maxSlotCount; }
    void setMaxSlotCount(int32_t count) { m_maxSlotCount = count; }
    int32_t getFrameWidth() const { return m_frameWidth; }
    int32_t getFrameHeight() const { return m_frameHeight; }
    int32_t getPointerStyle() const { return m_pointerStyle; }
    int32_t getFrameBodyHeight() const { return m_frameBodyHeight; }
    NX2::Point_t<int32_t> getMargins() const { return {m_marginX, m_marginY}; }
    NX2::Point_t<int32_t> getSlotSpacing() const { return {m_slotSpacingX, m_slotSpacingY}; }
    const NX2::SmartPtr<NX2::Sprite>& getQuickBonusFill() const { return m_quickBonusFill; }
    const NX2::SmartPtr<NX2::Sprite>& getQuickBonusCoin() const { return m_quickBonusCoin; }
    const NX2::NXVector<std::shared_ptr<NX2::ImageFrame>>& getFillPieces() const { return m_fillPieces; }

private:
    // Columns and rows of the grid for n slots.
    std::pair<int32_t, int32_t> gridShape(int32_t n) const;

    NX2::SmartPtr<NX2::GameNode> m_slotContainer;
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> m_slotSprites;
    NX2::SmartPtr<NX2::Sprite> m_truncateMarker;
    int32_t m_slotsPerRow;
    int32_t m_maxSlotCount;
    int32_t m_marginX = 60;
    int32_t m_marginY = 60;
    int32_t m_slotSpacingX = 86;
    int32_t m_slotSpacingY = 82;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    int32_t m_pointerStyle = 1;
    int32_t m_frameBodyHeight = 0;
    NX2::NXVector<std::shared_ptr<NX2::ImageFrame>> m_framePieces;
    NX2::NXVector<std::shared_ptr<NX2::ImageFrame>> m_fillPieces;
    NX2::SmartPtr<NX2::Sprite> m_quickBonusFill;
    NX2::SmartPtr<NX2::Sprite> m_quickBonusCoin;
};
