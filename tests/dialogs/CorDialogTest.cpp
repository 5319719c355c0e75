// The game dialog base: the close handler from code, fades timed by the script global with their
// sounds, darkening and input, close and dismiss, destruction mid-fade, button binding and the
// mouse hook.
#include "DialogFixture.h"

#include "engine/app/Message.h"
#include "engine/modifiers/Modifier.h"
#include "engine/widgets/Button.h"
#include "game/dialogs/CorDialog.h"
#include "game/dialogs/DayCards.h"

using namespace NX2;
using namespace NX2::test;

namespace {

// Four descriptions share this script: "plain" gives its close handler as code that counts its
// runs in self.ran and returns a function, "noHandler" as code that returns nothing, "numbered" as
// a number, and "card" is a DialogLevelStart with a function handler and a red cover at quarter
// alpha. Each handler adds one to the global closes, which tests read back with run.
const char* const kDialogs = R"(
dialogs.plain = { class = "CorDialog", onClose = [[
    self.ran = (self.ran or 0) + 1
    return function(dialog) closes = (closes or 0) + 1 end
]], components = {
    { class = "Button", name = "ok", image = "button:selection_scene", x = 10, y = 10 },
} }
dialogs.noHandler = { class = "CorDialog", onClose = "self.ran = 1" }
dialogs.numbered = { class = "CorDialog", onClose = 5 }
dialogs.card = { class = "DialogLevelStart", coverColor = { a = 0.25, r = 1, g = 0, b = 0 },
    onClose = function(self) closes = (closes or 0) + 1 end, components = {
    { class = "Button", name = "play", image = "button:selection_scene", x = 10, y = 10 },
} }
)";

class CorDialogTest : public DialogTest {
protected:
    // The extra script runs after the descriptions, so tests set the dialogFadeTime global here;
    // an empty string leaves it unset.
    void openWith(const std::string& more) { open(std::string(kDialogs) + more); }

    // A dialog counts as taking input only when both it and its children do.
    static bool inputOn(const Dialog& dialog) { return dialog.isSelfInputActive() && dialog.isChildrenInputActive(); }
    // Compares the dialog found by name with this very object, so another dialog of the same name
    // does not count as this one.
    bool listed(const Dialog& dialog) const { return scene->findDialog(dialog.getName()).get() == &dialog; }
};

TEST_F(CorDialogTest, ACloseHandlerGivenAsCodeIsWhatTheCodeReturns)
{
    openWith("");
    const SmartPtr<Dialog> plain = make("plain");
    ASSERT_NE(plain, nullptr);
    const LuaVar& table = plain->getLuaTable();
    EXPECT_EQ(table["ran"].toLuaVar().toInt(), 1) << "the code runs once, with self the dialog's table";
    EXPECT_TRUE(table["onClose"].toLuaVar().isCallable());
    EXPECT_TRUE(table["__onCloseString"].toLuaVar().isString());
    EXPECT_EQ(plain->getCallback().toLuaVar(), table["onClose"].toLuaVar());

    // Code that returns nothing still runs once but leaves no callable handler.
    const SmartPtr<Dialog> silent = make("noHandler");
    EXPECT_EQ(silent->getLuaTable()["ran"].toLuaVar().toInt(), 1);
    EXPECT_FALSE(silent->getLuaTable()["onClose"].toLuaVar().isCallable());

    // A number is neither run nor kept as code: no handler and no __onCloseString.
    const SmartPtr<Dialog> numbered = make("numbered");
    EXPECT_FALSE(numbered->getLuaTable()["onClose"].toLuaVar().isCallable());
    EXPECT_FALSE(numbered->getLuaTable()["__onCloseString"].toLuaVar().isString());
}

TEST_F(CorDialogTest, AGameDialogFadesInOverTheGlobalsWholeMilliseconds)
{
    // 250.9 counts as 250 whole milliseconds: 5 frames of 20 ms are 100 ms, so alpha is about 100
    // / 250 = 0.4; 8 more frames reach 260 ms, past the end, so alpha is 1 and input is on.
    openWith("dialogFadeTime = 250.9");
    const SmartPtr<Dialog> card = make("card");
    scene->openDialog(card);
    EXPECT_EQ(played("SOUND_DIALOG_SHOW"), 1);
    // Darkening replaces the description's red quarter-alpha cover with black at half alpha.
    EXPECT_FLOAT_EQ(card->getCoverColor().alpha, 0.5f);
    EXPECT_FLOAT_EQ(card->getCoverColor().red, 0.0f);
    EXPECT_FLOAT_EQ(card->getFullColor().alpha, 0.0f);
    EXPECT_FALSE(inputOn(*card));
    frames(5, 20);
    EXPECT_NEAR(card->getFullColor().alpha, 0.4f, 0.05f);
    EXPECT_FALSE(inputOn(*card)) << "a click at 100 ms reaches no button";
    frames(8, 20);
    EXPECT_FLOAT_EQ(card->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(inputOn(*card)) << "at 260 ms it does";
    auto* corDialog = dynamic_cast<CorDialog*>(card.get());
    // The finished fade leaves no animation behind, and reaching full alpha does not play the show
    // sound again.
    EXPECT_EQ(corDialog->getShowHideAnimation(), nullptr);
    EXPECT_EQ(played("SOUND_DIALOG_SHOW"), 1);
}

TEST_F(CorDialogTest, WithoutTheGlobalTheFadeTakesNoTime)
{
    // A global that is not a number gives a fade of no length, so one 20 ms frame reaches full
    // alpha and input.
    openWith("dialogFadeTime = 'slow'");
    const SmartPtr<Dialog> card = make("card");
    scene->openDialog(card);
    frames(1, 20);
    EXPECT_FLOAT_EQ(card->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(inputOn(*card));
}

TEST_F(CorDialogTest, APlainDialogDarkensWithoutFadingAndTheFlagsTurnSoundAndDarkeningOff)
{
    openWith("dialogFadeTime = 250");
    const SmartPtr<Dialog> plain = make("plain");
    // A CorDialog that is not a day card darkens and plays the show sound but starts at full alpha
    // with its children taking input.
    scene->openDialog(plain);
    EXPECT_EQ(played("SOUND_DIALOG_SHOW"), 1);
    EXPECT_FLOAT_EQ(plain->getCoverColor().alpha, 0.5f);
    EXPECT_FLOAT_EQ(plain->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(plain->isChildrenInputActive());

    const SmartPtr<Dialog> card = make("card");
    // Scripts set the flags as properties.
    card->getLuaTable()["playShowHideSound"] = false;
    // 0 is set first to show that a number does not turn darkening off, since in Lua only false
    // and nil are false.
    card->getLuaTable()["doDarkenBackground"] = 0;
    EXPECT_EQ(card->getLuaTable()["doDarkenBackground"].toLuaVar() == true, true) << "0 is true to scripts";
    card->getLuaTable()["doDarkenBackground"] = false;
    // With both flags false the show sound count stays at plain's one, and the cover keeps the
    // description's colour.
    scene->openDialog(card);
    EXPECT_EQ(played("SOUND_DIALOG_SHOW"), 1);
    EXPECT_FLOAT_EQ(card->getCoverColor().alpha, 0.25f) << "the description's cover stays";
    EXPECT_FLOAT_EQ(card->getCoverColor().red, 1.0f);
    // 280 ms passes the 250 ms fade in; the same again after close passes the fade out.
    frames(14, 20);
    card->close();
    frames(14, 20);
    EXPECT_FALSE(listed(*card));
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 0);
}

TEST_F(CorDialogTest, CloseRunsTheHandlerOnceFadesOutAndThenPlaysTheHideSound)
{
    openWith("dialogFadeTime = 100");
    const SmartPtr<Dialog> card = make("card");
    scene->openDialog(card);
    // 120 ms passes the 100 ms fade in; close then calls the handler at once and turns input off
    // before any fade step.
    frames(6, 20);
    card->close();
    EXPECT_EQ(run("result = closes").toInt(), 1);
    EXPECT_FALSE(inputOn(*card));
    // 60 ms into the fade out alpha is about 1 - 60 / 100 = 0.4; the dialog is still listed and
    // the hide sound waits for the end.
    frames(3, 20);
    EXPECT_TRUE(listed(*card));
    EXPECT_NEAR(card->getFullColor().alpha, 0.4f, 0.05f);
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 0);
    frames(3, 20);
    EXPECT_FALSE(listed(*card));
    EXPECT_EQ(card->getParent(), nullptr);
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 1);
    EXPECT_EQ(run("result = closes").toInt(), 1);

    const SmartPtr<Dialog> other = make("card");
    scene->openDialog(other);
    frames(6, 20);
    // dismiss fades out and plays the hide sound like close, so the sound count reaches 2 while
    // closes stays 1.
    dynamic_cast<CorDialog*>(other.get())->dismiss();
    frames(6, 20);
    EXPECT_FALSE(listed(*other));
    EXPECT_EQ(run("result = closes").toInt(), 1) << "dismiss skips the handler";
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 2);
}

TEST_F(CorDialogTest, AFadeOutOverARunningFadeInStillEndsRemoved)
{
    openWith("dialogFadeTime = 100");
    const SmartPtr<Dialog> card = make("card");
    scene->openDialog(card);
    // close comes 40 ms into the 100 ms fade in; 200 ms later the fade out has still ended in
    // removal and one hide sound.
    frames(2, 20);
    card->close();
    frames(10, 20);
    EXPECT_FALSE(listed(*card));
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 1);
}

TEST_F(CorDialogTest, ADialogDestroyedMidFadeLeavesNoStepBehind)
{
    openWith("dialogFadeTime = 100");
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing);
        SmartPtr<Dialog> card = make("card");
        scene->openDialog(card);
        frames(2, 20);
        if (closing)
            card->close();
        WeakRef<GameNode> gone = card->getWeakRef();
        scene->removeDialog(card.get());
        card = nullptr;
        // Two zero-millisecond frames let the released dialog be freed without advancing a fade;
        // the 200 ms after that would reach the end of any fade still stepping, and no hide sound
        // may come of it.
        frames(2, 0);
        EXPECT_EQ(gone.lock(), nullptr);
        frames(10, 20);
    }
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 0);
}

TEST_F(CorDialogTest, ButtonsAreBoundByNameAndTheMouseHookGetsThePointOnly)
{
    openWith("");
    const SmartPtr<DialogLevelStart> card = make<DialogLevelStart>("card");
    scene->openDialog(card);
    EXPECT_EQ(card->bindButton("missing", &DialogLevelStart::onShowFinished), nullptr);
    GameNode* node = card->bindButton("play", &DialogLevelStart::dismiss);
    ASSERT_NE(node, nullptr);
    auto* button = dynamic_cast<Button*>(node);
    ASSERT_NE(button, nullptr);
    // The button's click passes its table and its target; the handler takes neither.
    button->getCallback().toLuaVar().call(button->getLuaTable(), 42);
    frames(2, 20);
    EXPECT_FALSE(listed(*card));

    run("function hooked(a, b, c) got = { a, b, c } end");
    const SmartPtr<Dialog> plain = make("plain");
    // onMouseDown receives only the press's x and y; a third argument stays nil.
    plain->getLuaTable()["onMouseDown"] = global("hooked");
    MouseMessageData mouse;
    mouse.x = 12.5f;
    mouse.y = 40.0f;
    plain->onMouseLeftDown(&mouse);
    EXPECT_FLOAT_EQ(run("result = got[1]").toFloat(), 12.5f);
    EXPECT_FLOAT_EQ(run("result = got[2]").toFloat(), 40.0f);
    EXPECT_TRUE(run("result = got[3]").isNil());
    // The hook is then a number and the press is sent again; the test only needs this call to
    // return.
    plain->getLuaTable()["onMouseDown"] = 7;
    plain->onMouseLeftDown(&mouse);
}

} // namespace
