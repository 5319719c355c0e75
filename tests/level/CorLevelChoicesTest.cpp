// Between shifts: the choice and shop bars and where the layout puts them, the customer forecast
// and its button, the choices dialog it opens, choice cards, the choice hint and shop purchases.
#include "ShiftFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogChoiceItem.h"
#include "game/dialogs/DialogHint.h"
#include "game/dialogs/DialogShopItem.h"
#include "game/shell/PatchButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Shift-level fixture with the widget and dialog factories, a 1024 by 768 window, the choice
// images and the bar templates the levels build from.
class ChoicesTest : public test::ShiftTest {
protected:
    void SetUp() override
    {
        ShiftTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        factory->registerFactory("Button", std::make_shared<NodeFactoryOf<Button>>());
        factory->registerFactory("CorDialog", std::make_shared<CorDialog::CorDialogFactory>());
        factory->registerFactory("DialogHint", std::make_shared<DialogHint::DialogHintFactory>());
        factory->registerFactory("DialogChoiceItem", std::make_shared<NodeFactoryOf<DialogChoiceItem>>());
        factory->registerFactory("DialogShopItem", std::make_shared<NodeFactoryOf<DialogShopItem>>());
        // The window is handed to the application here and taken back in TearDown before the base
        // teardown runs.
        window = std::make_shared<GameWindow>(app.get());
        window->setUnitSize(1024.0f, 768.0f);
        app->setGameWindow(window);

        std::string list = "resourceList = {\n";
        // Writes a solid w by h PNG under gfx/ and appends its Image entry, in the given section,
        // to the resource list.
        auto image = [&](const char* id, const char* section, int w, int h) {
            const std::string file = std::string("gfx/") + id + ".png";
            folder.write(file, NX2Test::makeSolidPng(w, h, 90, 90, 90, 255));
            list += std::string("{class = 'Image', id = '") + id + "', file = '" + file + "', sections = '" + section +
                    "'},\n";
        };
        image("forecast_box", "choice", 200, 250);
        image("forecast_button_top", "choice", 60, 40);
        image("forecast_button_middle", "choice", 60, 30);
        image("forecast_button_bottom", "choice", 60, 40);
        image("kitchen_bar", "choice", 2048, 100);
        image("shoptitle_kitchen", "choice", 300, 80);
        image("choices", "choice", 400, 300);
        // The list is closed and registered before readResourceList, so every image exists when
        // levels look it up.
        folder.write("choices.lua", list + "}");
        resources->addResourceFile("choices.lua");
        resources->readResourceList();

        // Texts, plus the dialog classes the level opens: choices, character_intro, choice_item,
        // shop_item and hint.
        run(R"(texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ',', TEXT_FORECAST = 'Forecast', HINT_HEAD = 'Tip',
                        HINT_ChoiceTutorial2_5 = 'Pick one'}
            dialogs.choices = {class = 'CorDialog', image = 'choices:choice'}
            dialogs.character_intro = {class = 'Dialog'}
            dialogs.choice_item = {class = 'DialogChoiceItem'}
            dialogs.shop_item = {class = 'DialogShopItem'}
            dialogs.hint = {class = 'DialogHint'})");
        // The bar templates go on the command scene's table. Each level builds its bars from them,
        // so a test can swap one before making its level.
        LuaVar sceneTable = commandScene->getLuaTable();
        sceneTable["guiHud"] = run("return {class = 'Sprite', name = 'hud'}");
        sceneTable["guiBar"] = run("return {class = 'Sprite', name = 'bar'}");
        sceneTable["choiceBar"] = run(R"(return {class = 'Sprite', name = 'choicebar', children = {
            {class = 'Sprite', name = 'choice_gui'}, {class = 'Button', name = 'choice_continue'},
            {class = 'Label', name = 'EPISODE_CHOICE_TEXT'}, {class = 'Label', name = 'EPISODE_CHOICE_VALUE'}}})");
        sceneTable["shopBar"] = run(R"(return {class = 'Sprite', name = 'shopbar', children = {
            {class = 'Sprite', name = 'shop_gui'}, {class = 'Sprite', name = 'shop_mode'},
            {class = 'Sprite', name = 'shop_text'}, {class = 'Button', name = 'shop_continue'},
            {class = 'Label', name = 'shop_money'}, {class = 'Label', name = 'EPISODE_SHOP_TEXT'},
            {class = 'Label', name = 'EPISODE_SHOP_VALUE'}}})");
        // Unlocks episode 1 shift 2. With only 1-1 unlocked, the forecast button is disabled.
        player->setUnlocked(1, 2);
    }

    void TearDown() override
    {
        app->setGameWindow(nullptr);
        window.reset();
        ShiftTest::TearDown();
    }

    // Builds count customer types, with count at most 3. types(2) yields gardener with weight 10.9
    // and dancer with 20.9, which the forecast test expects to read "10%" and "20%".
    static std::string types(int count)
    {
        std::string list = "availableCustomerTypes = {";
        const char* const names[] = {"gardener", "dancer", "cook"};
        for (int i = 0; i < count; ++i)
            list += std::string("{base = '") + names[i] + "', weight = " + std::to_string(10 * (i + 1)) + ".9},";
        return list + "}";
    }

    // A level showing its choices with that many customer types.
    SmartPtr<CorLevel> choosing(int count, const std::string& fields = std::string())
    {
        SmartPtr<CorLevel> level = makeShiftLevel(types(count) + ", " + fields);
        level->preChoices();
        EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
        return level;
    }

    template <typename T>
    static T* below(GameNode* root, const char* name)
    {
        // Finds the first node below root with that name. The cast gives null when no node matches
        // or the node is of another type.
        return dynamic_cast<T*>(Level::walkBelow(root, [name](GameNode* node) { return node->getName() == name; }));
    }

    static PatchButton* forecastButton(CorLevel& level) { return dynamic_cast<PatchButton*>(level.forecastButton.get()); }

    std::shared_ptr<GameWindow> window;
};

// ---- the bars ----------------------------------------------------------------------------------

TEST_F(ChoicesTest, TheBarsKeepTheirNodesAndShowTheDayAndTheMoneyUngrouped)
{
    player->setMoney(12345);
    SmartPtr<CorLevel> level = makeShiftLevel();
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    EXPECT_EQ(level->choiceContinueButton.get(), below<Button>(level.get(), "choice_continue"));
    EXPECT_EQ(level->shopContinueButton.get(), below<Button>(level.get(), "shop_continue"));
    // The texts set ',' as the grouping symbol, yet the money reads "12345".
    EXPECT_EQ(below<Label>(level.get(), "shop_money")->getText(), "12345");
    EXPECT_EQ(below<Label>(level.get(), "EPISODE_SHOP_VALUE")->getText(), "1-2");
    EXPECT_EQ(below<Label>(level.get(), "EPISODE_CHOICE_VALUE")->getText(), "1-2");
    EXPECT_NE(below<Sprite>(level.get(), "choice_gui")->getImage(), nullptr);
    EXPECT_NE(below<Sprite>(level.get(), "shop_text")->getImage(), nullptr);

    // Bottom layout in the shop: the two texts meet at x 140, the title stands at the top middle.
    auto* text = below<Label>(level.get(), "EPISODE_SHOP_TEXT");
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->getAnchor().type, AnchorPoint::BOTTOM_RIGHT);
    EXPECT_FLOAT_EQ(text->getX(), 140.0f);
    // The text stands 15 units above the visible bottom.
    EXPECT_FLOAT_EQ(text->getY(), level->visibleHeight - 15.0f);
    EXPECT_FLOAT_EQ(below<Sprite>(level.get(), "shop_text")->getX(), 1024.0f);
    EXPECT_FLOAT_EQ(level->shopContinueButton->getX(), 1854.0f);

    // Side layout: the texts and the continue button stand on x = xm.
    window->setUnitSize(1280.0f, 720.0f);
    level->buildGui();
    ASSERT_TRUE(level->isGuiAtSide);
    // xm is the middle of the strip left of the room, in level units and on the negative side. For
    // example, a strip of 200 units gives xm = −100.
    const float xm = -0.5f * level->layoutLeft / level->layoutScale;
    EXPECT_FLOAT_EQ(text->getX(), xm);
    EXPECT_FLOAT_EQ(text->getY(), level->visibleHeight - 232.0f);
    EXPECT_FLOAT_EQ(level->shopContinueButton->getX(), xm);
    // The bar, turned upright, is made as thick as the strip left of the room, so its outer edge
    // meets the screen's left edge.
    auto* gui = below<Sprite>(level.get(), "shop_gui");
    // A quarter turn: −π/2 as a float.
    EXPECT_FLOAT_EQ(gui->getRotation(), -1.5707964f);
    const float strip = level->layoutLeft / level->layoutScale;
    ASSERT_GT(strip, 100.0f);
    // x = −strip puts the bar's outer edge on the screen's left edge.
    EXPECT_FLOAT_EQ(gui->getX(), -strip);
}

TEST_F(ChoicesTest, AMissingBarNodeSkipsItsStepsWithALogLine)
{
    // A shop bar with no children, so every lookup of its nodes fails.
    commandScene->getLuaTable()["shopBar"] = run("return {class = 'Sprite', name = 'shopbar'}");
    std::string logged;
    setLogHook([&logged](const utf8string& line) { logged += line.str(); });
    SmartPtr<CorLevel> level = makeShiftLevel();
    setLogHook(nullptr);
    // One log line names every absent node.
    EXPECT_NE(logged.find("the shop bar lacks EPISODE_SHOP_VALUE, shop_gui, shop_text, shop_continue, shop_money"),
              std::string::npos)
        << logged;
    // The absent nodes leave their fields null, and the level still reaches the shop.
    EXPECT_EQ(level->shopMoneyLabel, nullptr);
    EXPECT_EQ(level->shopContinueButton, nullptr);
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
}

// ---- the forecast ------------------------------------------------------------------------------

TEST_F(ChoicesTest, TheForecastBoxesShowEachTypesShareAndItsCount)
{
    // One corner choice introduces dancer. The player has picked it, so dancer's count reads 1 and
    // gardener's reads 0.
    run("choiceDesc = {kitchen = {{upgradeGroup = 'corner', shiftId = 1, choice1 = {characterId = 'dancer'}}}}");
    player->setUpgradeChoice("corner", "a", "dancer");
    SmartPtr<CorLevel> level = choosing(2, "characterToIntroduce = 'dancer'");
    ASSERT_EQ(level->forecastEntries.size(), 2);
    GameNode* gardener = level->forecastBoxes["gardener"].get();
    // The entries keep the order in which they were built.
    EXPECT_EQ(level->forecastEntries[0].get(), gardener);
    EXPECT_EQ(below<Label>(gardener, "value")->getText(), "10%");
    EXPECT_EQ(below<Label>(level->forecastBoxes["dancer"].get(), "value")->getText(), "20%");
    EXPECT_EQ(below<Label>(gardener, "count")->getText(), "0");
    EXPECT_EQ(below<Label>(level->forecastBoxes["dancer"].get(), "count")->getText(), "1");
    // The boxes are children of choice_gui.
    EXPECT_EQ(gardener->getParent(), below<Sprite>(level.get(), "choice_gui"));
    // The character introduction opens with the choices.
    EXPECT_NE(commandScene->findDialog("character_intro"), nullptr);

    // A type built twice: the map keeps the later box, the bar both.
    SmartPtr<CorLevel> twice = makeShiftLevel("availableCustomerTypes = {{base = 'cook', weight = 5}, "
                                              "{base = 'cook', weight = 7}}");
    twice->preChoices();
    ASSERT_EQ(twice->forecastEntries.size(), 2);
    // The map holds the later box, at index 1, and both entries share one parent.
    EXPECT_EQ(twice->forecastBoxes["cook"], twice->forecastEntries[1]);
    EXPECT_EQ(twice->forecastEntries[0]->getParent(), twice->forecastEntries[1]->getParent());
}

TEST_F(ChoicesTest, TheForecastPanelStandsWhereEachLayoutPutsIt)
{
    // One entry at the bottom.
    SmartPtr<CorLevel> level = choosing(1);
    ASSERT_FALSE(level->isGuiAtSide);
    GameNode* entry = level->forecastEntries[0].get();
    EXPECT_FLOAT_EQ(entry->getX(), 830.0f);
    EXPECT_FLOAT_EQ(entry->getY(), 48.92f);
    PatchButton* button = forecastButton(*level);
    ASSERT_NE(button, nullptr);
    auto* label = below<Label>(button, "foracast_label");
    ASSERT_NE(label, nullptr);
    const float lw = label->getSize().x;
    // The button's length for one entry: 60, plus the label's width, plus 250.
    const float length = 60.0f + lw + 250.0f;
    const float built = button->getTotalHeight();
    // x = 800 − ((built − length) / 2 + lw). If the built height equals length, x = 800 − lw.
    EXPECT_FLOAT_EQ(button->getX(), 800.0f - ((built - length) * 0.5f + lw));
    EXPECT_FLOAT_EQ(button->getY(), 124.0f);
    // The bottom layout uses scale 0.7 and rotation −π/2. The side layout uses 0.94 and +π/2.
    EXPECT_FLOAT_EQ(button->getScale().x, 0.7f);
    EXPECT_FLOAT_EQ(button->getRotation(), -1.5707964f);
    EXPECT_EQ(button->getName(), "choicesButton");
    EXPECT_TRUE(button->isEnabled());
    // The entries are drawn over the button.
    EXPECT_EQ(button->getParent(), entry->getParent());
    EXPECT_EQ(entry->getParent()->getLastChild(), entry);

    // Three entries at the side.
    window->setUnitSize(1280.0f, 720.0f);
    SmartPtr<CorLevel> side = choosing(3);
    ASSERT_TRUE(side->isGuiAtSide);
    for (int i = 0; i < 3; ++i) {
        // Side entries step left by 206 from 1950: 1950, 1744 and 1538.
        EXPECT_FLOAT_EQ(side->forecastEntries[i]->getX(), 1950.0f - 206.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(side->forecastEntries[i]->getY(), 160.0f);
    }
    PatchButton* sideButton = forecastButton(*side);
    ASSERT_NE(sideButton, nullptr);
    // 16 + 100 + 3 × 250 = 866 for three entries.
    const float sideLength = 16.0f + 100.0f + 3 * 250.0f;
    // x = 1980 + (total height − 866) / 2 + 40.
    EXPECT_FLOAT_EQ(sideButton->getX(), 1980.0f + (sideButton->getTotalHeight() - sideLength) * 0.5f + 40.0f);
    EXPECT_FLOAT_EQ(sideButton->getScale().x, 0.94f);
    EXPECT_FLOAT_EQ(sideButton->getRotation(), 1.5707964f);
    // The continue button stands on x = xm, which is 0 when the level starts at the screen's edge.
    const float xm = -0.5f * side->layoutLeft / side->layoutScale;
    EXPECT_FLOAT_EQ(side->choiceContinueButton->getX(), xm);
    // With this shifts table, day 2 holds a story level. After buildGui, layoutLeft is 0, so xm is
    // 0 too.
    run("shifts = {{room = 'kitchen', [2] = {levels = {{'story.lua', story = true}}}}}");
    side->buildGui();
    EXPECT_EQ(side->layoutLeft, 0.0f);
    EXPECT_EQ(side->choiceContinueButton->getX(), 0.0f);
}

TEST_F(ChoicesTest, NothingUnlockedBeyondTheFirstDayDisablesTheForecastButton)
{
    // Nothing past episode 1 shift 1 is unlocked.
    player->setUnlocked(1, 1);
    SmartPtr<CorLevel> level = choosing(1);
    ASSERT_NE(forecastButton(*level), nullptr);
    EXPECT_FALSE(forecastButton(*level)->isEnabled());
}

TEST_F(ChoicesTest, LayingOutAgainReplacesTheButtonAndClosesTheForecastHints)
{
    // Each row gives the open hint, the layout, and whether mayShowHint is true after the new
    // layout.
    struct Row {
        const char* hint;
        bool side;
        bool closed;
    };
    // ChoiceTutorial11 is closed in both layouts, 9 and 12 only at the bottom, and 1 in neither.
    const Row rows[] = {
        {"ChoiceTutorial11", false, true}, {"ChoiceTutorial11", true, true},  {"ChoiceTutorial9", false, true},
        {"ChoiceTutorial9", true, false},  {"ChoiceTutorial12", false, true}, {"ChoiceTutorial12", true, false},
        {"ChoiceTutorial1", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.hint) + (row.side ? " at the side" : " at the bottom"));
        window->setUnitSize(row.side ? 1280.0f : 1024.0f, row.side ? 720.0f : 768.0f);
        SmartPtr<CorLevel> level = choosing(2);
        // The first button is kept here so it can still be checked after it is replaced.
        const SmartPtr<GameNode> first = level->forecastButton;
        SmartPtr<DialogHint> hint(new DialogHint());
        hint->setName("DIALOG_HINT");
        hint->setHintId(row.hint);
        commandScene->addDialog(hint);
        commandScene->openDialog(hint);
        // The hint is marked never-show before the layout. A hint the layout closes can be shown
        // again; one it leaves open keeps the mark.
        player->setNeverShowHint(row.hint);
        level->buildGui();
        EXPECT_TRUE(first->isObsolete());
        EXPECT_NE(level->forecastButton, first);
        EXPECT_FALSE(level->forecastButton->isObsolete());
        EXPECT_EQ(player->mayShowHint(row.hint), row.closed);
        // The hint is removed so the next row starts without it.
        commandScene->removeDialog(hint.get());
    }
}

TEST_F(ChoicesTest, TheForecastButtonOpensAndClosesTheChoicesSlidingOutOfIt)
{
    SmartPtr<CorLevel> level = choosing(2);
    PatchButton* button = forecastButton(*level);
    ASSERT_NE(button, nullptr);
    // Calling the callback acts as a click.
    button->getCallback().call();
    const SmartPtr<Dialog> choices = commandScene->findDialog("choices");
    ASSERT_NE(choices, nullptr);
    // Cover, dialog and button stand in that order.
    ASSERT_NE(level->choicesCover, nullptr);
    EXPECT_EQ(level->choicesCover->getSibling(), choices.get());
    EXPECT_EQ(choices->getSibling(), button);
    EXPECT_EQ(level->choicesCover->getDrawStyle(), GraphicsSettings::DRAW_COLOR);
    // The cover is a flat colour at half alpha.
    EXPECT_FLOAT_EQ(level->choicesCover->getFullColor().alpha, 0.5f);
    // It rises out from behind the button over 500 ms.
    const float scale = choices->getScale().y;
    // The dialog starts 60 above the button's y.
    EXPECT_FLOAT_EQ(choices->getY(), button->getY() - 60.0f);
    driver->frame(250);
    // After 250 ms it has not yet reached its end.
    EXPECT_GT(choices->getY(), button->getY() - 300.0f * scale - 60.0f);
    driver->frame(250);
    driver->frame(16);
    // After 516 ms the slide is over at button y − 300 × scale − 60, where 300 is the choices
    // image's height. With scale 1 the dialog ends 360 above the button.
    EXPECT_FLOAT_EQ(choices->getY(), button->getY() - 300.0f * scale - 60.0f);
    // The product of the x scales up to the root is 1 again.
    EXPECT_NEAR(GameTree::getAccumulatedScaleX(choices.get()), 1.0f, 1e-5f);
    ASSERT_NE(level->choiceContinueButton, nullptr);

    // The second click closes it; its close handler takes the cover away.
    button->getCallback().call();
    // Closing drops the cover and re-enables continue at once, before the slide back ends.
    EXPECT_EQ(level->choicesCover, nullptr);
    EXPECT_TRUE(level->choiceContinueButton->isEnabled());
    // A layout during the slide back leaves the slide to end: the list goes and the button answers.
    driver->frame(250);
    // The layout runs 250 ms into the 500 ms slide back.
    level->buildGui();
    driver->frame(260);
    driver->frame(16);
    // After 250 + 260 + 16 = 526 ms the slide is over, the dialog is gone and the new button takes
    // input.
    EXPECT_EQ(commandScene->findDialog("choices"), nullptr);
    PatchButton* laidOut = forecastButton(*level);
    ASSERT_NE(laidOut, nullptr);
    EXPECT_TRUE(laidOut->isSelfInputActive());
    EXPECT_TRUE(laidOut->isChildrenInputActive());
}

TEST_F(ChoicesTest, OnlySkipChoicesExactlyTrueMakesTheChoicesAtOnce)
{
    // Groups are due on shifts 1, 2, 2 and 5. At episode 1 shift 2, the first three are due and
    // "later" is not.
    run(R"(choiceDesc = {kitchen = {
            {upgradeGroup = 'corner', shiftId = 1, choice1 = {characterId = 'gardener'}},
            {upgradeGroup = 'door', shiftId = 2, choice1 = {characterId = 'dancer'}},
            {upgradeGroup = 'shelf', shiftId = 2, choice1 = {characterId = 'cook'}},
            {upgradeGroup = 'later', shiftId = 5, choice1 = {characterId = 'cook'}}}})");
    struct Row {
        const char* value;
        bool skipped;
    };
    // Only the Lua value true skips the choices; the number 1 and the string 'true' do not.
    for (const Row& row : {Row{"true", true}, Row{"1", false}, Row{"'true'", false}}) {
        SCOPED_TRACE(row.value);
        run((std::string("SKIP_CHOICES = ") + row.value).c_str());
        // A fresh player for each row, so picks from a skipped row do not carry over.
        player = std::make_shared<CorPlayer>("Ann");
        player->setEpisodeAndShift(1, 2);
        players->setCurrentPlayer(player);
        SmartPtr<CorLevel> level = makeShiftLevel(types(3));
        level->preChoices();
        if (row.skipped) {
            EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
            for (const char* group : {"corner", "door", "shelf"})
                EXPECT_EQ(player->getUpgradeSelection(group), "a") << group;
            EXPECT_EQ(player->getUpgradeSelection("later"), "");
            EXPECT_TRUE(level->forecastEntries.empty());
            EXPECT_EQ(commandScene->findDialog("ChoiceTutorial2_5"), nullptr);
        } else {
            EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
            EXPECT_EQ(level->forecastEntries.size(), 3);
            // When the choices are not skipped, nothing is pending yet.
            EXPECT_TRUE(player->getPendingUpgradeChoices().empty());
        }
    }
}

// ---- choice cards --------------------------------------------------------------------------

TEST_F(ChoicesTest, ASecondCardClosesTheFirstAndTheCoverFollowsTheCard)
{
    SmartPtr<CorLevel> level = choosing(1);
    SmartPtr<Button> corner(new Button());
    corner->setName("corner");
    SmartPtr<Button> door(new Button());
    door->setName("door");

    // The button's name is taken as the card's upgrade group.
    level->showChoiceItem(corner.get());
    SmartPtr<GameNode> first = level->openChoiceCard.lock();
    auto* card = dynamic_cast<DialogChoiceItem*>(first.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getUpgradeGroup(), "corner");
    run("closedCards = 0");
    // The onClose function counts closes, which shows that the next show closes the first card.
    card->getLuaTable()["onClose"] = run("return function() closedCards = closedCards + 1 end");
    level->showChoiceItem(door.get());
    EXPECT_EQ(run("return closedCards").toInt(), 1);
    EXPECT_EQ(dynamic_cast<DialogChoiceItem*>(level->openChoiceCard.lock().get())->getUpgradeGroup(), "door");
    // Showing a card alone lays no cover.
    EXPECT_EQ(level->choicesCover, nullptr);

    // Each row gives whether a cover is set beforehand and whether a forecast button is present,
    // then the expected cover and continue state while the card is open.
    struct Row {
        const char* label;
        bool coverBefore;
        bool forecastButton;
        bool coverWhileOpen;
        bool proceedWhileOpen;
    };
    // A cover appears only when there is a forecast button. Continue stays enabled while the card
    // is open unless a fresh cover is laid.
    const Row rows[] = {
        {"a fresh cover", false, true, true, false},
        {"the dialog's cover", true, true, true, true},
        {"no forecast button", false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SmartPtr<CorLevel> shown = choosing(1);
        Button* proceed = shown->choiceContinueButton.get();
        proceed->setEnabled(true);
        // setObsolete followed by reset removes the forecast button.
        if (!row.forecastButton) {
            shown->forecastButton->setObsolete(true);
            shown->forecastButton.reset();
        }
        SmartPtr<Sprite> earlier;
        if (row.coverBefore) {
            earlier = SmartPtr<Sprite>(new Sprite());
            shown->choicesCover = earlier;
        }
        shown->openChoice(corner.get());
        EXPECT_EQ(shown->choicesCover != nullptr, row.coverWhileOpen);
        if (row.coverBefore) {
            EXPECT_EQ(shown->choicesCover, earlier);
        }
        EXPECT_EQ(proceed->isEnabled(), row.proceedWhileOpen);
        // A fresh cover is placed just before the forecast button.
        if (shown->choicesCover && !row.coverBefore) {
            EXPECT_EQ(shown->choicesCover->getSibling(), shown->forecastButton.get());
        }
        // Closing the card removes the cover, marks a cover set beforehand as obsolete, and
        // re-enables continue.
        dynamic_cast<Dialog*>(shown->openChoiceCard.lock().get())->close();
        EXPECT_EQ(shown->choicesCover, nullptr);
        EXPECT_TRUE(proceed->isEnabled());
        if (earlier) {
            EXPECT_TRUE(earlier->isObsolete());
        }
    }
}

TEST_F(ChoicesTest, TheSecondDaysChoiceHintShowsOnceThePresentsAreOpened)
{
    run("choiceDesc = {kitchen = {{upgradeGroup = 'corner', shiftId = 1, choice1 = {characterId = 'cook'}}}}");
    // Each row gives the episode and shift, whether the gift is still marked, whether the hint is
    // allowed, whether the player made the pick, and whether the hint is expected.
    struct Row {
        const char* label;
        int episode, shift;
        bool marked, allowed, byPlayer, shown;
    };
    // Only the first row shows the hint: episode 1 shift 2, no marked gift, hint allowed and
    // picked by the player.
    const Row rows[] = {
        {"the second day", 1, 2, false, true, true, true},
        {"by default", 1, 2, false, true, false, false},
        {"the third day", 1, 3, false, true, true, false},
        {"another episode", 2, 2, false, true, true, false},
        {"a present still open", 1, 2, true, true, true, false},
        {"seen before", 1, 2, false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        player->setEpisodeAndShift(row.episode, row.shift);
        // allowed clears the never-show mark; otherwise the mark is set.
        if (row.allowed)
            player->removeNeverShowHint("ChoiceTutorial2_5");
        else
            player->setNeverShowHint("ChoiceTutorial2_5");
        SmartPtr<CorLevel> level = choosing(1, "objects = {{class = 'SpriteExt', name = 'gift'}}");
        // A marked gift stands for a present that is still unopened.
        level->findSpriteExt("gift")->setChoiceMark(row.marked);
        level->selectChoice("corner", "a", "cook", row.byPlayer);
        const SmartPtr<Dialog> hint = commandScene->findDialog("ChoiceTutorial2_5");
        EXPECT_EQ(hint != nullptr, row.shown);
        if (auto* bubble = dynamic_cast<DialogHint*>(hint.get())) {
            EXPECT_EQ(bubble->getHintId(), "ChoiceTutorial2_5");
            EXPECT_EQ(bubble->getFlags(), 3u);
            EXPECT_FALSE(bubble->isModal());
            EXPECT_TRUE(bubble->getDoDarkenBackground());
            // Without a header label the fallback "Tip" is compared, so only an existing header's
            // text is really checked.
            EXPECT_EQ(bubble->getHeaderLabel() ? bubble->getHeaderLabel()->getText() : utf8string("Tip"), "Tip");
            commandScene->removeDialog(hint.get());
        }
        // The forecast follows the pick.
        EXPECT_EQ(player->getUpgradeChoice("corner").upgrade, "a");
    }
}

// ---- the shop ----------------------------------------------------------------------------------

TEST_F(ChoicesTest, APurchaseUpdatesTheMoneyRebuildsTheShopAndIsRecorded)
{
    player->setMoney(100);
    SmartPtr<CorLevel> level = makeShiftLevel();
    ASSERT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    EXPECT_EQ(dynamic_cast<Label*>(level->shopMoneyLabel.get())->getText(), "100");
    // The money is raised after the level was built, and the effect refreshes the label.
    player->setMoney(12345);
    level->showBoughtEffect("stove", "stove", "steel");
    EXPECT_EQ(dynamic_cast<Label*>(level->shopMoneyLabel.get())->getText(), "12345");
    // The event records the three arguments joined by hyphens.
    EXPECT_EQ(events("ShopItemBought"), std::vector<std::string>({"stove-stove-steel"}));

    SmartPtr<Button> focus(new Button());
    focus->setName("stove");
    // The button's name selects the card's upgrade group.
    level->openShopItem(focus.get());
    auto* card = dynamic_cast<DialogShopItem*>(commandScene->findDialog("shop_item").get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getUpgradeGroup(), "stove");
}

} // namespace
