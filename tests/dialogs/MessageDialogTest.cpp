// The game's question and message box: headers by derived key, room for the message, message mode,
// description keys, the default action of its buttons, one box per name, the "yes" and "no"
// properties, and the quit, choice and script questions made with it.
#include "DialogFixture.h"

#include "engine/render/Quad.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/shell/MessageDialogs.h"
#include "platform/window/WindowEvent.h"

using namespace NX2;
using namespace NX2::test;

namespace {

// Lua descriptions read by open(). box(extra) builds an 800 by 300 DialogYesNo with HEADER and
// MESSAGE labels in the "msg" font and YES, NO and CLOSE buttons, then copies each field of extra
// over it. Each typed_* entry therefore differs only in its text key and its type: the string
// "message", the number 1, or the capitalised "Message". handlers gives yes as a string of code
// and no as a function. plain is a bare Dialog, not a question box.
const char* const kQuestions = R"(
dialogFadeTime = 0
texts.TEXT_GOTO_CALENDAR = "Back?"
texts.TEXT_GOTO_CALENDAR_HEADER = "Calendar"
texts.OTHER_HEADER = "Other"
texts.LONG = "first line\nsecond line"
texts.CTEXT_QUESTION_QUIT = "Quit?"
texts.CTEXT_QUIT_HEADER = "Quit"
local function box(extra)
    local made = { class = "DialogYesNo", width = 800, height = 300, components = {
        { class = "Label", name = "HEADER", font = "msg" },
        { class = "Label", name = "MESSAGE", font = "msg", scaleY = 0.5, lineHeight = 80 },
        { class = "Button", name = "BUTTON_YES", image = "d01_pin:calendar", x = 100, y = 200 },
        { class = "Button", name = "BUTTON_NO", image = "d01_pin:calendar", x = 500, y = 200 },
        { class = "Button", name = "BUTTON_CLOSE", image = "d01_pin:calendar", x = 700, y = 10 },
    } }
    for k, v in pairs(extra or {}) do made[k] = v end
    return made
end
dialogs.yes_no = box()
dialogs.typed_message = box({ text = "TEXT_GOTO_CALENDAR", type = "message" })
dialogs.typed_one = box({ text = "TEXT_GOTO_CALENDAR", type = 1 })
dialogs.typed_capital = box({ text = "TEXT_GOTO_CALENDAR", type = "Message" })
dialogs.handlers = box({ yes = "function() return 'y' end", no = function() return 'n' end })
dialogs.plain = { class = "Dialog" }
)";

class MessageDialogTest : public DialogTest {
protected:
    // The base fixture is set up first. The font files are written before open(kQuestions), and
    // the resource list follows it. That list maps the "msg" font named by the descriptions and
    // the "button_ok" picture that the message test compares against.
    void SetUp() override
    {
        DialogTest::SetUp();
        // A font of 10-unit glyphs, lines 80 apart (two lines: 90 high), and the OK picture.
        std::string chars;
        // Every printable code from 32 to 126 gets a glyph 10 wide and 10 high, so any text key's
        // message has a known size.
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 10},";
        write("fonts/atlas.png", NX2Test::makeSolidPng(16, 16, 255, 255, 255, 255));
        write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}, layers = {{}}}");
        open(kQuestions);
        write("script/message_resources.lua",
              "resourceList = {\n"
              "  { class = 'Font', id = 'msg', sections = 'default', file = 'fonts/f.lua' },\n"
              "  { class = 'Image', id = 'button_ok', sections = 'default', file = 'gfx/mark.png' },\n"
              "}\n");
        app->getResourceManager()->addResourceFile("script/message_resources.lua");
        app->getResourceManager()->readResourceList();
    }

    // The height of the quad's bounds stands for the drawn height of a label or of the whole box.
    static float quadHeight(const Sprite& sprite) { return sprite.getQuad()->getBounds().height; }
    // A missing label reads as "(none)" and not as an empty string, so a null label and a blank
    // one fail differently.
    static std::string text(Label* label) { return label ? label->getText().str() : "(none)"; }
    // The Lua onClick handler is called directly, without any mouse input. On a null button the
    // ASSERT only returns from this helper, and the calling test goes on.
    static void click(Button* button)
    {
        ASSERT_NE(button, nullptr);
        button->callLuaHandler("onClick");
    }
};

// With an empty header key, showYesNo names the box after the text key. It reads the header from
// that key plus "_HEADER": TEXT_GOTO_CALENDAR gives TEXT_GOTO_CALENDAR_HEADER, which is
// "Calendar".
TEST_F(MessageDialogTest, TheHeaderKeyIsDerivedFromTheTextKeyUnlessOneIsGiven)
{
    const SmartPtr<DialogYesNo> asked = DialogYesNo::showYesNo("TEXT_GOTO_CALENDAR", "", scene.get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->getName(), "TEXT_GOTO_CALENDAR");
    EXPECT_EQ(text(asked->getHeaderLabel()), "Calendar");
    EXPECT_EQ(text(asked->getMessageLabel()), "Back?");
    EXPECT_EQ(asked->getParent(), nullptr);

    // An explicit header key wins over the derived one, and the box is named "x", not after its
    // text.
    const SmartPtr<DialogYesNo> other = DialogYesNo::show("x", "TEXT_GOTO_CALENDAR", "OTHER_HEADER", "yes_no", scene.get());
    EXPECT_EQ(text(other->getHeaderLabel()), "Other");
    // No scene, or a description that makes no question box: nothing.
    EXPECT_EQ(DialogYesNo::showOk("TEXT_GOTO_CALENDAR", "", nullptr), nullptr);
    // "plain" describes a Dialog and not a DialogYesNo, so show returns null and leaves no dialog
    // named "y" in the scene.
    EXPECT_EQ(DialogYesNo::show("y", "TEXT_GOTO_CALENDAR", "", "plain", scene.get()), nullptr);
    EXPECT_EQ(scene->findDialog("y"), nullptr);
}

TEST_F(MessageDialogTest, TheMessagesScaledHeightMovesTheButtonsAndGrowsTheBox)
{
    // NO_SUCH_TEXT has no entry in texts. This box gives the baseline height, with the buttons at
    // their described y of 200.
    const SmartPtr<DialogYesNo> empty = DialogYesNo::show("empty", "NO_SUCH_TEXT", "", "yes_no", scene.get());
    const float plainHeight = quadHeight(*empty);
    EXPECT_FLOAT_EQ(empty->getYesButton()->getY(), 200.0f);

    const SmartPtr<DialogYesNo> asked = DialogYesNo::show("long", "LONG", "", "yes_no", scene.get());
    Label* message = asked->getMessageLabel();
    // LONG has two lines, one line height of 80 plus a 10-high glyph: 90.
    EXPECT_FLOAT_EQ(quadHeight(*message), 90.0f);
    EXPECT_FLOAT_EQ(message->getScale().y, 0.5f);
    // The shift is the message's scaled height, 90 × scaleY 0.5 = 45. Both buttons move down by it
    // and the box grows by it.
    const float grown = 45.0f;
    EXPECT_FLOAT_EQ(asked->getYesButton()->getY(), 200.0f + grown);
    EXPECT_FLOAT_EQ(asked->getNoButton()->getY(), 200.0f + grown);
    EXPECT_FLOAT_EQ(quadHeight(*asked), plainHeight + grown);

    // Each filling works from where the last one left things.
    asked->setContent(message->getText(), utf8string());
    // Filling a second time adds another 45 to the 245 already there, giving 290, not 245 again.
    EXPECT_FLOAT_EQ(asked->getYesButton()->getY(), 200.0f + 2.0f * grown);
}

TEST_F(MessageDialogTest, AMessageHasOneCentredOkButtonAndOnlyTheStringMessageSwitches)
{
    const SmartPtr<DialogYesNo> message = DialogYesNo::showOk("TEXT_GOTO_CALENDAR", "", scene.get());
    ASSERT_NE(message, nullptr);
    Button* no = message->getNoButton();
    EXPECT_FALSE(no->isVisible());
    EXPECT_FALSE(no->isEnabled());
    Button* ok = message->getYesButton();
    // The OK button is centred at half the box's quad width, anchored at its top, and its picture
    // becomes "button_ok".
    EXPECT_FLOAT_EQ(ok->getX(), 0.5f * message->getQuad()->getBounds().width);
    EXPECT_EQ(ok->getImage(), app->getResourceManager()->getImage("button_ok:default"));
    EXPECT_FLOAT_EQ(ok->getAnchor().y, 0.0f);

    // Each case pairs a description with whether it should come out in message mode.
    struct Case {
        const char* description;
        bool message;
    };
    // Only the exact string "message" hides the no button. The number 1 and the capitalised
    // "Message" leave it visible.
    for (const Case& c : {Case{"typed_message", true}, Case{"typed_one", false}, Case{"typed_capital", false}}) {
        const auto made = make<DialogYesNo>(c.description);
        ASSERT_NE(made, nullptr) << c.description;
        // Filled from the description, without a header key: no header.
        EXPECT_EQ(text(made->getMessageLabel()), "Back?") << c.description;
        // The header label exists but is blank, so this is "" and not "(none)".
        EXPECT_EQ(text(made->getHeaderLabel()), "") << c.description;
        EXPECT_EQ(made->getNoButton()->isVisible(), !c.message) << c.description;
    }
}

TEST_F(MessageDialogTest, DefaultButtonsAndCloseRemoveTheBoxWithoutItsOnClose)
{
    for (const char* name : {"BUTTON_YES", "BUTTON_NO", "BUTTON_CLOSE"}) {
        const SmartPtr<DialogYesNo> asked = DialogYesNo::showYesNo("TEXT_GOTO_CALENDAR", "", scene.get());
        // The onClose counter lives in Lua. It still reading 0 after the click shows that the
        // default button actions remove the box without calling onClose.
        run("closes = 0");
        asked->getLuaTable()["onClose"] = run("result = function() closes = closes + 1 end");
        // The box is opened in the scene, and frames run before and after the click so the removal
        // can take effect.
        scene->openDialog(SmartPtr<Dialog>(asked.get()));
        frames(2, 16);
        click(asked->findChild<Button>(name));
        frames(2, 16);
        EXPECT_EQ(scene->findDialog("TEXT_GOTO_CALENDAR"), nullptr) << name;
        EXPECT_EQ(asked->getParent(), nullptr) << name;
        EXPECT_EQ(run("result = closes").toInt(), 0) << name;
    }
}

// Showing a second box with a name already in use makes the first one obsolete. A box with another
// name is left alone.
TEST_F(MessageDialogTest, OneBoxPerNameAndScenesRemoveThemByName)
{
    const SmartPtr<DialogYesNo> first = DialogYesNo::showYesNo("TEXT_GOTO_CALENDAR", "", scene.get());
    const SmartPtr<DialogYesNo> other = DialogYesNo::showYesNo("LONG", "", scene.get());
    const SmartPtr<DialogYesNo> second = DialogYesNo::showYesNo("TEXT_GOTO_CALENDAR", "", scene.get());
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(scene->findDialog("TEXT_GOTO_CALENDAR"), SmartPtr<Dialog>(second.get()));
    EXPECT_EQ(scene->findDialog("LONG"), SmartPtr<Dialog>(other.get()));

    scene->removeDialogByName("LONG");
    // Removing a name that is not present changes nothing: the remaining box is still found.
    scene->removeDialogByName("NOT_THERE");
    EXPECT_TRUE(other->isObsolete());
    EXPECT_EQ(scene->findDialog("TEXT_GOTO_CALENDAR"), SmartPtr<Dialog>(second.get()));
}

TEST_F(MessageDialogTest, YesAndNoPropertiesAreTheButtonsClickSlotsAndDescriptionsKeepTheirOwn)
{
    const SmartPtr<DialogYesNo> asked = DialogYesNo::showYesNo("TEXT_GOTO_CALENDAR", "", scene.get());
    // The box's Lua table is made the global "box", so scripts can read and write its yes and no
    // properties.
    app->getLuaGlobal("box") = asked->getLuaTable();
    run("answered = 0 function answer() answered = answered + 1 end");
    run("box.yes = answer");
    // Writing box.yes sets the yes button's click callback, and reading it returns the same
    // function. box.no still holds its own, different value.
    EXPECT_TRUE(asked->getYesCallback().toLuaVar() == global("answer"));
    EXPECT_TRUE(run("result = box.yes == answer").isTrue());
    EXPECT_TRUE(run("result = box.no ~= nil and box.no ~= answer").isTrue());
    click(asked->getYesButton());
    EXPECT_EQ(global("answered").toInt(), 1);

    // Handlers of a description, as code or as a function, sit in the box's own table; the
    // buttons keep their action.
    const auto handled = make<DialogYesNo>("handlers");
    const LuaVar table = handled->getLuaTable();
    // rawGet reads the stored value without Lua metamethods. Both forms of handler, the code
    // string and the function, read back as callables that return their letter.
    EXPECT_EQ(table.rawGet("yes").call().toString(), "y");
    EXPECT_EQ(table.rawGet("no").call().toString(), "n");
    // The description's yes handler is not put on BUTTON_YES.
    EXPECT_FALSE(handled->findChild<Button>("BUTTON_YES")->getCallback().toLuaVar() == table.rawGet("yes"));

    // Before its buttons are found, writing the properties does nothing.
    const auto unfilled = make<DialogYesNo>("yes_no");
    app->getLuaGlobal("unfilled") = unfilled->getLuaTable();
    // The callback is captured before the writes so the test can show that they left it unchanged.
    const LuaVar yesBefore = unfilled->findChild<Button>("BUTTON_YES")->getCallback().toLuaVar();
    run("unfilled.yes = answer unfilled.no = answer");
    // The write is dropped: reading the property back gives nil.
    EXPECT_TRUE(run("result = unfilled.yes").isNil());
    EXPECT_TRUE(unfilled->findChild<Button>("BUTTON_YES")->getCallback().toLuaVar() == yesBefore);
    EXPECT_FALSE(unfilled->findChild<Button>("BUTTON_NO")->getCallback().toLuaVar() == global("answer"));
}

} // namespace

namespace {

// A Close event is handed straight to the game window's windowProc, the path a close from the
// window frame takes.
void closeWindow(Application& app)
{
    platform::WindowEvent event;
    event.kind = platform::EventKind::Close;
    app.getGameWindow()->windowProc(event);
}

TEST_F(MessageDialogTest, TheCloseButtonAsksAndOnlyYesQuits)
{
    closeWindow(*app);
    auto* question = dynamic_cast<DialogYesNo*>(scene->findDialog("CTEXT_QUESTION_QUIT").get());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(text(question->getHeaderLabel()), "Quit");
    EXPECT_EQ(text(question->getMessageLabel()), "Quit?");
    // The quit question is already in the scene, unlike the box returned by showYesNo in the first
    // test.
    EXPECT_EQ(question->getParent(), scene.get());
    frames(2, 16);
    click(question->getNoButton());
    frames(2, 16);
    // Answering no keeps the application running and removes the question.
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(scene->findDialog("CTEXT_QUESTION_QUIT"), nullptr);

    // A second close brings a fresh question. Yes stops the application at once, with no frames
    // run after the click.
    closeWindow(*app);
    question = dynamic_cast<DialogYesNo*>(scene->findDialog("CTEXT_QUESTION_QUIT").get());
    ASSERT_NE(question, nullptr);
    frames(2, 16);
    click(question->getYesButton());
    EXPECT_FALSE(app->isRunning());
}

TEST_F(MessageDialogTest, ScriptsMakeRealMessagesWithTheirHandlersOnTheButtons)
{
    app->getLuaGlobal("egg") = scene->getLuaTable();
    // The first positional entry is the text key, and ok is the handler. The call returns the
    // box's own Lua table.
    const LuaVar made = run("function ok() end result = egg:createMessageDialog{ 'TEXT_GOTO_CALENDAR', ok = ok }");
    auto* message = dynamic_cast<DialogYesNo*>(scene->findDialog("TEXT_GOTO_CALENDAR").get());
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(made == message->getLuaTable());
    EXPECT_EQ(text(message->getHeaderLabel()), "Calendar");
    // A script message is in message mode: the no button is hidden and ok is on the yes button.
    EXPECT_FALSE(message->getNoButton()->isVisible());
    EXPECT_TRUE(message->getYesCallback().toLuaVar() == global("ok"));
}

} // namespace
