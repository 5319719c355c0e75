// The shop card: the item on sale from the room's shop entries, its texts, picture and price, buy
// enabled by the money, the purchase (money, record, the level's reaction between two saves), a
// group whose look follows another group's choice, and the group's picture as the fallback.
#include "DialogFixture.h"

#include "engine/app/PlayerManager.h"
#include "engine/script/LuaDataReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogShopItem.h"
#include "game/level/Level.h"

#include <filesystem>
#include <fstream>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kShop = R"(
dialogFadeTime = 0
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/day.lua" } } } end
end
upgradeGroups = { sofa = "corner" }
shopDesc = { diner = {
    { upgradeGroup = "stove", selection = "1", price = 100 },
    { upgradeGroup = "stove", selection = "2", price = 250 },
    { upgradeGroup = "lamp", price = 40 },
    { upgradeGroup = "sofa", selection = "1", price = 60 },
    { upgradeGroup = "sofa_b", selection = "1" },
} }
texts.SHOP_stove_1_TITLE = "Steel stove"
texts.SHOP_stove_1_DESCRIPTION = "Cooks faster"
texts.SHOP_stove_2_TITLE = "Gold stove"
texts.SHOP_lamp_TITLE = "Lamp"
texts.SHOP_sofa_b_1_TITLE = "Red sofa"
texts.SHOP_sofa_1_TITLE = "Sofa"
dialogs.shop_item = { class = "DialogShopItem", components = {
    { class = "Sprite", name = "SPRITE_BG" },
    { class = "Label", name = "TEXT_BUY", text = "?" },
    { class = "Label", name = "TEXT_HEADER" }, { class = "Label", name = "TEXT_DESC" },
    { class = "Sprite", name = "SPRITE_ITEM" },
    { class = "Button", name = "BUTTON_CLOSE", image = "d01_pin:calendar" },
    { class = "Button", name = "BUTTON_BUY", image = "d01_pin:calendar" },
} }
)";

struct Purchase {
    std::string group, displayKey, selection;
    int savedMoney;
};

std::string savedFileText(const std::string& folder)
{
    std::ifstream file(std::filesystem::path(folder) / "players.dtt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The first profile's field as saved, as text; "" when the file cannot be read.
std::string savedField(const std::string& folder, const std::string& chunk)
{
    LuaState reader;
    if (!loadLuaDataAs(&reader, savedFileText(folder), "playerManager"))
        return "";
    reader.getGlobals()["profile"] = reader.getGlobals()["playerManager"]["players"][1].toLuaVar();
    utf8string code("return tostring(" + chunk + ")");
    return reader.runString(code).toString().str();
}

int savedMoney(const std::string& folder)
{
    const std::string money = savedField(folder, "profile._money");
    return money.empty() || money == "nil" ? -1 : std::stoi(money);
}

// The level's reaction to a purchase, noting what the player file held when it came.
class ShopLevel : public Level {
public:
    explicit ShopLevel(std::string folder) : m_folder(std::move(folder)) {}
    void showBoughtEffect(const utf8string& group, const utf8string& displayKey, const utf8string& selection) override
    {
        purchases.push_back({group.str(), displayKey.str(), selection.str(), savedMoney(m_folder)});
    }
    std::vector<Purchase> purchases;

private:
    std::string m_folder;
};

class ShopItemTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        profiles = "{ class = 'CorPlayer', _name = 'Ann', _money = 100 }";
        open(kShop);
        write("script/shop_resources.lua",
              "resourceList = {\n"
              "  { class = 'Image', id = 'rest1_backdrop', sections = 'shop2', file = 'gfx/wide.png' },\n"
              "  { class = 'Image', id = 'stove_1', sections = 'shop2', file = 'gfx/mark.png' },\n"
              "  { class = 'Image', id = 'sofa', sections = 'shop2', file = 'gfx/pin.png' },\n"
              "}\n");
        app->getResourceManager()->addResourceFile("script/shop_resources.lua");
        app->getResourceManager()->readResourceList();
        level = SmartPtr<ShopLevel>(new ShopLevel(saved));
    }

    void TearDown() override
    {
        card = nullptr;
        {
            // Gone before the program that holds its script state.
            SmartPtr<Level> gone(level.get());
            level = nullptr;
            Level::destroy(gone);
        }
        DialogTest::TearDown();
    }

    void openCard(const char* group)
    {
        card = make<DialogShopItem>("shop_item");
        ASSERT_NE(card, nullptr);
        card->setUpgradeGroup(group);
        scene->openDialog(SmartPtr<Dialog>(card.get()));
        frames(1, 16);
    }

    std::string text(const char* name) { return card->findChild<Label>(name)->getText().str(); }
    Button* buyButton() { return card->findChild<Button>("BUTTON_BUY"); }
    std::shared_ptr<Image> picture() { return card->findChild<Sprite>("SPRITE_ITEM")->getImage(); }
    std::shared_ptr<Image> image(const char* key) { return app->getResourceManager()->getImage(key); }

    SmartPtr<DialogShopItem> card;
    SmartPtr<ShopLevel> level;
};

} // namespace

TEST_F(ShopItemTest, TheNextUpgradeIsOnSaleAndBuyNeedsItsPrice)
{
    openCard("stove");
    EXPECT_EQ(card->getSelection(), "1");
    EXPECT_EQ(card->getPrice(), 100);
    EXPECT_EQ(text("TEXT_BUY"), "100");
    EXPECT_EQ(text("TEXT_HEADER"), "Steel stove");
    EXPECT_EQ(text("TEXT_DESC"), "Cooks faster");
    EXPECT_EQ(picture(), image("stove_1:shop2"));
    EXPECT_EQ(card->findChild<Sprite>("SPRITE_BG")->getImage(), image("rest1_backdrop:shop2"));
    EXPECT_TRUE(buyButton()->isEnabled());

    player()->setMoney(99);
    openCard("stove");
    EXPECT_FALSE(buyButton()->isEnabled());

    // An entry without a selection is the item at once, priced by itself.
    player()->setMoney(0);
    openCard("lamp");
    EXPECT_EQ(card->getPrice(), 40);
    EXPECT_EQ(text("TEXT_HEADER"), "Lamp");
    EXPECT_FALSE(buyButton()->isEnabled());
}

TEST_F(ShopItemTest, BuyingPaysRecordsTellsTheLevelBetweenTwoSavesAndCloses)
{
    player()->setMoney(130);
    player()->getUpgradeRecord("stove").count("1") = 3;
    openCard("stove");
    buyButton()->callLuaHandler("onClick");
    EXPECT_EQ(player()->getMoney(), 30);
    UpgradeRecord& record = player()->getUpgradeRecord("stove");
    EXPECT_EQ(record.selection, "1");
    EXPECT_TRUE(record.selectionMade);
    EXPECT_EQ(record.count("1"), 3);
    ASSERT_EQ(level->purchases.size(), 1u);
    EXPECT_EQ(level->purchases[0].group, "stove");
    EXPECT_EQ(level->purchases[0].displayKey, "stove");
    EXPECT_EQ(level->purchases[0].selection, "1");
    // Saved with the money taken before the level heard of it, and with the purchase after.
    EXPECT_EQ(level->purchases[0].savedMoney, 30);
    EXPECT_EQ(savedField(saved, "profile.upgrades.stove.s"), "1");
    frames(2, 16);
    EXPECT_EQ(scene->findDialog("shop_item"), nullptr);

    // The line sells its next upgrade now, whose count starts below 2.
    player()->setMoney(250);
    openCard("stove");
    EXPECT_EQ(card->getSelection(), "2");
    EXPECT_EQ(text("TEXT_HEADER"), "Gold stove");
    buyButton()->callLuaHandler("onClick");
    EXPECT_EQ(player()->getUpgradeRecord("stove").count("2"), 2);
}

TEST_F(ShopItemTest, AGroupFollowingAChoiceShowsThatLineButIsPricedAndBoughtUnderItself)
{
    player()->setUpgradeSelection("corner", "b", true);
    openCard("sofa");
    EXPECT_EQ(card->getDisplayKey(), "sofa_b");
    EXPECT_EQ(text("TEXT_HEADER"), "Red sofa");
    EXPECT_EQ(card->getPrice(), 60);
    // No picture of the line's item: the group's.
    EXPECT_EQ(picture(), image("sofa:shop2"));
    buyButton()->callLuaHandler("onClick");
    EXPECT_EQ(player()->getMoney(), 40);
    EXPECT_EQ(player()->getUpgradeRecord("sofa").selection, "1");
    EXPECT_EQ(player()->getUpgradeRecord("sofa_b").selection, "1");
    ASSERT_EQ(level->purchases.size(), 1u);
    EXPECT_EQ(level->purchases[0].group, "sofa");
    EXPECT_EQ(level->purchases[0].displayKey, "sofa_b");

    // The line's upgrade is sold: the card offers it no more.
    openCard("sofa");
    EXPECT_EQ(card->getSelection(), "");
}
