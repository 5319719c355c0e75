// Text fields: editing within their limits, text from the window as UTF-8, word selection, the
// focus and its messages, password masks and width limits, and the caret's blink.
#include "engine/app/GameWindowSDL.h"
#include "engine/app/InputHandler.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/script/ObjectHandles.h"
#include "engine/render/Graphics.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/LabelInput.h"
#include "platform/window/Window.h"
#include "support/FrameDriver.h"
#include "support/MessageRecorder.h"

#include "ButtonFixture.h"
#include "LabelTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// The label text a password field is expected to show, once for each character of its text.
const std::string BULLET = "\xE2\x80\xA2";

// Text fields under test, each in the tree. Clipboard, key modifiers, focus messages and Lua hook
// calls are all routed into members here, so every case can check them.
class LabelInputTest : public test::LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        app->getObjectFactory()->registerFactory("LabelInput", std::make_shared<NodeFactoryOf<LabelInput>>());
        app->getObjectFactory()->registerFactory("Button", std::make_shared<NodeFactoryOf<Button>>());
        // The modifier keys are read from SDL's keyboard state when a key is handled.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        // The field reads modifier keys from SDL. Clearing them at the start keeps a Shift or
        // Control left over from another test from turning a plain press into a selection or a
        // shortcut.
        SDL_SetModState(KMOD_NONE);
        // Copy and paste go through this string rather than the system clipboard; copies counts
        // each write.
        setClipboardHooks({[this] { return clipboard; }, [this](const utf8string& text) {
                               clipboard = text;
                               ++copies;
                           }});
        // The recorder keeps every message the application sends; focusMessages filters it.
        app->addListener(&recorder);
        // Lets Lua hooks call note(name), which appends the name to journal so tests can count
        // hook calls.
        state->getGlobals()["note"] = makeLuaFunction(state, [this](utf8string text) { journal.push_back(text.str()); });
    }

    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        setClipboardHooks({});
        setLogHook(nullptr);
        // The fields are released before the base teardown, and SDL is shut down last, in the
        // reverse order of SetUp.
        fields.clear();
        LabelTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A field at (100, 100) in the tree showing its text through a label at its origin; each
    // character of the test font is 10 wide. Its hooks note their names.
    LabelInput& makeField(const std::string& keys = "", const test::TestFontSpec& spec = {})
    {
        // With the test font each character is 10 wide, so the text's x positions are 100, 110,
        // 120 and so on, which the mouse tests rely on.
        SmartPtr<Label> label(new Label(makeFont(spec), 0, 0));
        SmartPtr<LabelInput> field(new LabelInput());
        field->setLocation(100.0f, 100.0f);
        tree->addChild(field.get());
        // The fixture keeps a reference, so the returned field reference stays valid until
        // TearDown or until this entry is removed.
        fields.push_back(field);
        state->getGlobals()["lbl"] = label->getLuaTable();
        state->getGlobals()["f"] = field->getLuaTable();
        // Each of the four hooks is set to a function that notes its own name, e.g. pressing
        // Return adds "onReturn" to journal.
        run("for _, hook in ipairs({ 'textChanged', 'onReturn', 'onEscape', 'onTab' }) do "
            "f[hook] = function() note(hook) end end");
        // keys is spliced into the description; makeField("text = 'ab'") runs "return { label =
        // lbl, text = 'ab' }".
        field->setup(run(("return { label = lbl, " + keys + " }").c_str()));
        // Setup itself may change the text and the focus. Clearing journal and recorder here means
        // the checks count only what the test does afterwards.
        journal.clear();
        recorder.messages.clear();
        return *field;
    }

    static void keyDown(LabelInput& field, uint32_t code, uint32_t character = 0)
    {
        KeyboardMessageData key = test::keyOf(character, code);
        field.onKeyDown(&key);
    }
    static void keyUp(LabelInput& field, uint32_t code, uint32_t character = 0)
    {
        KeyboardMessageData key = test::keyOf(character, code);
        field.onKeyUp(&key);
    }
    // A full key press: key-down, then key-up, with no modifiers unless pressWith sets them.
    static void press(LabelInput& field, uint32_t code, uint32_t character = 0)
    {
        keyDown(field, code, character);
        keyUp(field, code, character);
    }
    // The modifiers are set in SDL's state only for the duration of this one press.
    static void pressWith(SDL_Keymod mods, LabelInput& field, uint32_t code, uint32_t character = 0)
    {
        SDL_SetModState(mods);
        press(field, code, character);
        SDL_SetModState(KMOD_NONE);
    }
    // Typed characters arrive through onChar, one message per code point, with no key code.
    static void type(LabelInput& field, const std::vector<uint32_t>& codePoints)
    {
        for (uint32_t c : codePoints) {
            KeyboardMessageData key = test::keyOf(c);
            field.onChar(&key);
        }
    }
    // y = 110 is inside the field's row, so only x decides which character is hit. The return
    // value is whatever the field's handler reports.
    static bool pressMouse(LabelInput& field, float x, bool doubleClick)
    {
        MouseMessageData mouse = test::mouseAt(x, 110.0f, MOUSE_LEFT);
        mouse.doubleClick = doubleClick;
        return field.onMouseLeftDown(&mouse);
    }

    // The focus messages as (id, field) pairs, in the order they were delivered.
    std::vector<std::pair<uint32_t, LabelInput*>> focusMessages() const
    {
        std::vector<std::pair<uint32_t, LabelInput*>> out;
        for (const Message& m : recorder.messages) {
            if (m.id != LabelInput::MSG_FOCUS_TAKEN && m.id != LabelInput::MSG_FOCUS_DROPPED)
                continue;
            // A focus message without LabelInput* data is listed with a null field instead of
            // being skipped.
            auto data = m.getData<TemplateMessageData<LabelInput*>>();
            out.emplace_back(m.id, data ? data->value : nullptr);
        }
        return out;
    }

    test::MessageRecorder recorder;
    std::vector<SmartPtr<LabelInput>> fields;
    std::vector<std::string> journal;
    utf8string clipboard;
    int copies = 0;
};

// One editing scenario: the description keys, the actions on a fresh field, and the expected text,
// caret, selection, clipboard and number of textChanged calls.
struct EditCase {
    const char* name;
    std::string keys;
    std::function<void(LabelInput&)> act;
    const char* text;
    int32_t cursor;
    int32_t selectionStart;
    int32_t selectionEnd;
    const char* clipboard;
    int textChanges;
};

TEST_F(LabelInputTest, EditsKeepTheLimitsTheSelectionAndTheClipboardRules)
{
    // Used by the unfocused case to show that typed characters are ignored there too.
    const auto typeD = [](LabelInput& f) { type(f, {'d'}); };
    const std::vector<EditCase> cases = {
        {"a fourth character past maxLength 3", "text = 'abc', maxLength = 3, focused = true",
         [](LabelInput& f) { press(f, KEY_END); type(f, {'d'}); }, "abc", 3, 3, 3, "", 0},
        {"maxLength as a numeric string", "text = 'ab', maxLength = '3', focused = true",
         [](LabelInput& f) { type(f, {'c', 'd'}); }, "cab", 1, 1, 1, "", 1},
        {"typing replaces the selection", "text = 'abc', focused = true",
         [](LabelInput& f) {
             // Right moves the caret to 1. Shift+Right then selects "b" (1..2), and typing 'd'
             // replaces it, giving "adc" with the caret at 2. In the numeric-string case above,
             // focused = true leaves the caret at 0: 'c' gives "cab" and the caret moves to 1,
             // while 'd' would exceed 3 and is dropped, so there is one textChanged.
             press(f, KEY_RIGHT);
             pressWith(KMOD_LSHIFT, f, KEY_RIGHT);
             type(f, {'d'});
         },
         "adc", 2, 2, 2, "", 1},
        {"paste through a digit filter", "filter = '0123456789', focused = true",
         [](LabelInput& f) { pressWith(KMOD_LCTRL, f, KEY_NONE, 'V'); }, "12", 2, 2, 2, "a1b2", 1},
        {"Backspace at the start", "text = 'ab', focused = true", [](LabelInput& f) { press(f, KEY_BACKSPACE); },
         "ab", 0, 0, 0, "", 0},
        {"Delete at the end", "text = 'ab', focused = true",
         [](LabelInput& f) {
             // With the caret at the end, Delete has nothing to remove, so the text is unchanged
             // and textChanged is not called.
             press(f, KEY_END);
             press(f, KEY_DELETE);
         },
         "ab", 2, 2, 2, "", 0},
        {"Control+C without a selection copies all", "text = 'abc', focused = true",
         [](LabelInput& f) { pressWith(KMOD_LCTRL, f, KEY_NONE, 'C'); }, "abc", 0, 0, 0, "abc", 0},
        {"a password field copies nothing and still cuts", "text = 'abc', password = true, focused = true",
         [](LabelInput& f) {
             // Control+C on a password field leaves the clipboard empty. Control+X with no
             // selection still removes the whole text, which counts as one change.
             pressWith(KMOD_RCTRL, f, KEY_NONE, 'C');
             pressWith(KMOD_RCTRL, f, KEY_NONE, 'X');
         },
         "", 0, 0, 0, "", 1},
        {"Shift+End after Home selects all", "text = 'abcd', focused = true",
         [](LabelInput& f) {
             // Home after End puts the caret back at 0; Shift+End then selects 0..4 and leaves the
             // caret at 4.
             press(f, KEY_END);
             press(f, KEY_HOME);
             pressWith(KMOD_LSHIFT, f, KEY_END);
         },
         "abcd", 4, 0, 4, "", 0},
        {"Shift+Left grows a selection from its start end", "text = 'abcde', focused = true",
         [](LabelInput& f) {
             // The caret goes to 5, then Left moves it to 4. Two Shift+Left presses select 3..4
             // and then 2..4, with the caret following the moving start at 2.
             press(f, KEY_END);
             press(f, KEY_LEFT);
             pressWith(KMOD_LSHIFT, f, KEY_LEFT);
             pressWith(KMOD_LSHIFT, f, KEY_LEFT);
         },
         "abcde", 2, 2, 4, "", 0},
        {"Shift+Left shrinks a selection from its other end", "text = 'abcde', focused = true",
         [](LabelInput& f) {
             // The caret goes to 1, and two Shift+Right presses select 1..3 with the caret at 3.
             // Shift+Left then pulls that moving end back to 2, giving 1..2.
             press(f, KEY_RIGHT);
             pressWith(KMOD_LSHIFT, f, KEY_RIGHT);
             pressWith(KMOD_LSHIFT, f, KEY_RIGHT);
             pressWith(KMOD_LSHIFT, f, KEY_LEFT);
         },
         "abcde", 2, 1, 2, "", 0},
        {"keys of an unfocused field", "text = 'abc'",
         [typeD](LabelInput& f) {
             typeD(f);
             press(f, KEY_BACKSPACE);
         },
         "abc", 0, 0, 0, "", 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard is preset only for the paste case: "a1b2" passes the digit filter as "12".
        // The clipboard itself stays "a1b2", as that case expects.
        clipboard = c.name == std::string("paste through a digit filter") ? "a1b2" : "";
        LabelInput& field = makeField(c.keys);
        c.act(field);
        EXPECT_EQ(field.getText(), c.text);
        EXPECT_EQ(field.getCursorIndex(), c.cursor);
        EXPECT_EQ(field.getSelectionStart(), c.selectionStart);
        EXPECT_EQ(field.getSelectionEnd(), c.selectionEnd);
        EXPECT_EQ(clipboard, c.clipboard);
        // Counts the textChanged hook calls noted in journal during act.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "textChanged"), c.textChanges);
    }
}

TEST_F(LabelInputTest, DroppedFocusForgetsHeldKeys)
{
    LabelInput& field = makeField("text = 'abcd', focused = true");
    // The caret is at 4. Backspace deletes "d" on its key-down while Enter is still held.
    press(field, KEY_END);
    keyDown(field, KEY_ENTER);
    keyDown(field, KEY_BACKSPACE);            // held: deletes once on its own key-down
    EXPECT_EQ(field.getText(), "abc");
    keyUp(field, KEY_ENTER);                  // Return drops the focus with Backspace still down
    // Sent while unfocused, so it has no effect.
    keyDown(field, KEY_NONE, 'Q');
    pressMouse(field, 105.0f, false);         // focused again, the caret at "a"
    // Even after refocusing, the text must still be "abc": the Backspace that was down when the
    // focus dropped has no further effect.
    keyDown(field, KEY_NONE, 'Q');
    EXPECT_EQ(field.getText(), "abc");
}

// Text is kept as scalar values whichever way it comes: typed, pasted, set or described.
TEST_F(LabelInputTest, MalformedAndNonScalarTextIsDropped)
{
    // Malformed or non-scalar UTF-8 sequences. Each is wrapped between "x" and "y" below, so
    // dropping exactly those bytes leaves "xy".
    const std::vector<std::pair<const char*, std::string>> forms = {
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate half", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lone continuation byte", "\x80"},
        {"cut sequence", "\xE2\x82"},
        {"U+0000", std::string(1, '\0')},
    };
    for (const auto& [name, bad] : forms) {
        SCOPED_TRACE(name);
        const utf8string text(std::string("x") + bad + "y");
        LabelInput& field = makeField("focused = true");
        // Each way the text can arrive is tried with the same bytes: setText, a paste, and a Lua
        // string in the setup description.
        field.setText(text);
        EXPECT_EQ(field.getText(), "xy");
        field.setText("");
        clipboard = text;
        pressWith(KMOD_LCTRL, field, KEY_NONE, 'V');
        EXPECT_EQ(field.getText(), "xy");
        state->getGlobals()["described"] = LuaVar(state, text);
        LabelInput& described = makeField("text = described");
        EXPECT_EQ(described.getText(), "xy");
    }
    LabelInput& typed = makeField("focused = true");
    // Typed code points 0, the surrogates 0xD800 and 0xDFFF, and 0x110000 are not scalar values;
    // only 'x' and 'y' remain.
    type(typed, {'x', 0, 0xD800, 0xDFFF, 0x110000, 'y'});
    EXPECT_EQ(typed.getText(), "xy");
}

TEST_F(LabelInputTest, WindowTextArrivesAsScalarValues)
{
    test::TestFontSpec spec;
    // Glyphs for code points 0xE9, 0x20AC and 0x1F600, each 10 wide, so all three can be shown and
    // measured.
    spec.extraChars = {{0xE9, 10}, {0x20AC, 10}, {0x1F600, 10}};
    LabelInput& field = makeField("maxLength = 3, focused = true", spec);
    std::shared_ptr<GameWindowSDL> window = GameWindowSDL::create(app.get(), "field", 640, 480, 1024, 768, 1024, 768);
    ASSERT_TRUE(window);
    app->setGameWindow(window);
    // Routes the window's input messages to the tree that holds the field.
    InputHandler handler(window.get(), SmartPtr<GameNode>(tree.get()));
    app->addListener(&handler);
    auto* sdlWindow = static_cast<SDL_Window*>(window->getPlatformWindow()->nativeHandle());
    // Drains the events from creating the window before the recorder is cleared, so only the
    // test's own events are counted.
    while (window->dispatchOneEvent()) {
    }
    recorder.messages.clear();

    auto text = [&](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdlWindow);
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // A key press as an SDL key-down followed by a key-up, both addressed to this window.
    auto key = [&](SDL_Keycode sym, SDL_Scancode scancode) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(sdlWindow);
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = sym;
            e.key.keysym.scancode = scancode;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
    };
    // Events become messages during dispatch, and handler.update then hands them to the focused
    // field.
    auto deliver = [&] {
        while (window->dispatchOneEvent()) {
        }
        handler.update(16);
    };

    // One text event holding three code points yields three MSG_CHAR messages. length() counts
    // characters, 3, not the nine bytes.
    text("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    deliver();
    EXPECT_EQ(recorder.withId(MSG_CHAR).size(), 3u);
    EXPECT_EQ(field.getText(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(field.getText().length(), 3u);

    // A fourth character would exceed maxLength 3, so it is dropped.
    text("a");
    deliver();
    EXPECT_EQ(field.getText().length(), 3u);

    // The caret is after the third character; Backspace also types a character the font lacks.
    key(SDLK_LEFT, SDL_SCANCODE_LEFT);
    // After Left the caret is at 2, so Backspace removes the second character and leaves the caret
    // at 1.
    key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    deliver();
    EXPECT_EQ(field.getText(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(field.getCursorIndex(), 1);

    // The handler is a local, so it is removed from the application before it goes out of scope.
    app->removeListener(&handler);
    app->setGameWindow(nullptr);
}

TEST_F(LabelInputTest, DoubleClickSelectsAWord)
{
    struct Case {
        const char* text;
        float x;
        const char* selected;
    };
    // Characters are 10 wide from x = 100: 115 hits index 1, 102 hits index 0, and 175 hits index
    // 7, inside "world".
    const Case cases[] = {
        {"hello world", 115.0f, "hello "},   // the "e": the space after the word goes with it
        {"hello, world", 102.0f, "hello"},   // the "h": the comma stays out
        {"hello world", 175.0f, "world"},    // in the last word: up to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelInput& field = makeField(std::string("text = '") + c.text + "'");
        // A double click focuses the field and selects the word; for this press the field's
        // handler returns false.
        EXPECT_FALSE(pressMouse(field, c.x, true));
        EXPECT_TRUE(field.isFocused());
        EXPECT_EQ(field.getSelectedText(), c.selected);
        EXPECT_EQ(field.getCursorIndex(), field.getSelectionEnd());
        // The release of a double click keeps the word.
        MouseMessageData up = test::mouseAt(c.x, 110.0f);
        // The release must not reset the selection made by the double click.
        field.onMouseLeftUp(&up);
        EXPECT_EQ(field.getSelectedText(), c.selected);
    }
}

TEST_F(LabelInputTest, APressInsideAlsoReachesTheButtonBelow)
{
    SmartPtr<Button> button(new Button());
    // A 200 by 40 button at the field's own location, so the same press lands on both of them.
    button->setImage(test::plainFrames(4, 200, 40));
    button->setLocation(100.0f, 100.0f);
    tree->addChild(button.get());
    LabelInput& field = makeField("text = 'hello'");
    InputHandler handler(nullptr, SmartPtr<GameNode>(tree.get()));
    auto mouse = std::make_shared<MouseMessageData>(test::mouseAt(112.0f, 110.0f, MOUSE_LEFT));
    // Sent through the input handler rather than straight to the field, so that both nodes under
    // the point receive it.
    handler.onMessage(Message(MSG_MOUSE_LEFT_DOWN, mouse));
    handler.update(16);
    EXPECT_TRUE(field.isFocused());
    // x = 112 lies in the "e" (110..120), and the caret lands at index 1.
    EXPECT_EQ(field.getCursorIndex(), 1);
    EXPECT_TRUE(button->isPressed());
    // A focused field keeps its cursor link registered with the window.
    EXPECT_TRUE(field.getCursorLink().isRegistered());
}

TEST_F(LabelInputTest, ReturnDropsTheFocusBeforeItsHook)
{
    LabelInput& field = makeField("text = 'abc', focused = true");
    bool focusedInHook = true;
    int32_t cursorInHook = -1;
    // Replaces the noting hook with one that records the field's state at the moment Return calls
    // it.
    field.getLuaTable()["onReturn"] = makeLuaFunction(state, [&] {
        focusedInHook = field.isFocused();
        cursorInHook = field.getCursorIndex();
    });
    EXPECT_EQ(field.getCursorIndex(), 0);
    press(field, KEY_ENTER);
    EXPECT_FALSE(focusedInHook);
    // In the hook the caret is at 3, the end of the text, although it was at 0 before Return was
    // pressed.
    EXPECT_EQ(cursorInHook, 3);
    EXPECT_EQ(app->getFocusedInput(), nullptr);
}

TEST_F(LabelInputTest, OneFieldHoldsTheFocusAndSaysSo)
{
    LabelInput& first = makeField("focused = true");
    LabelInput& second = makeField();
    EXPECT_EQ(app->getFocusedInput(), &first);
    // Focusing one field drops the other. The messages arrive as "dropped" for the first field,
    // then "taken" for the second.
    second.setFocused(true);
    EXPECT_FALSE(first.isFocused());
    EXPECT_EQ(app->getFocusedInput(), &second);
    using Pair = std::pair<uint32_t, LabelInput*>;
    EXPECT_EQ(focusMessages(),
              (std::vector<Pair>{{LabelInput::MSG_FOCUS_DROPPED, &first}, {LabelInput::MSG_FOCUS_TAKEN, &second}}));

    // The focused field goes: the application forgets it and hears so.
    recorder.messages.clear();
    // The raw pointer is kept only to compare it with the message data after the field is
    // destroyed.
    LabelInput* gone = &second;
    second.setObsolete(true);
    // Releases the test's own reference, so the purge is the last step in removing the field.
    fields.pop_back();
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(app->getFocusedInput(), nullptr);
    EXPECT_EQ(focusMessages(), (std::vector<Pair>{{LabelInput::MSG_FOCUS_DROPPED, gone}}));
}

TEST_F(LabelInputTest, PasswordMaskAndWidthLimit)
{
    test::TestFontSpec spec;
    spec.extraChars = {{0x2022, 5}};
    // Keys apply in their order: a password read after the text would not mask it.
    LabelInput& masked = makeField("password = true", spec);
    masked.setText("abc");
    // Three characters of text give three mask characters in the label.
    EXPECT_EQ(masked.getLabel()->getText(), BULLET + BULLET + BULLET);

    // Switched on later: the label keeps the plain text until the next edit; the caret is
    // already measured on the mask.
    LabelInput& later = makeField("text = 'abc', focused = true", spec);
    press(later, KEY_END);
    later.setPassword(true);
    EXPECT_EQ(later.getLabel()->getText(), "abc");
    // The caret after 3 characters is measured on the mask: 3 × 5 = 15, not 30 as on the plain
    // text.
    EXPECT_FLOAT_EQ(later.getCharX(3, Font::MaxPenAfter), 15.0f);
    // The edit rebuilds the label text, so all four characters are now masked.
    type(later, {'d'});
    EXPECT_EQ(later.getLabel()->getText(), BULLET + BULLET + BULLET + BULLET);

    LabelInput& narrow = makeField("maxWidth = 35", spec);
    // At 10 per character, "abc" is 30 wide and fits in 35, while a fourth character would make it
    // 40, so the text is cut to "abc".
    narrow.setText("abcdef");
    EXPECT_EQ(narrow.getText(), "abc");
    EXPECT_EQ(narrow.getLabel()->getText(), "abc");

    // Typing into a password field is checked on the plain text's width (40), not the mask's (20).
    LabelInput& secret = makeField("password = true, maxWidth = 35, text = 'abc', focused = true", spec);
    press(secret, KEY_END);
    type(secret, {'d'});
    // 'd' is refused because the plain text would be 40 wide, even though the mask would be only
    // 20.
    EXPECT_EQ(secret.getText(), "abc");
}

TEST_F(LabelInputTest, CaretBlinksShownForDurationOnThenHiddenAsLong)
{
    test::FrameDriver driver;
    app->setAnimTree(driver.treePointer());
    // A one-frame 2 by 20 image to use as the caret.
    const std::shared_ptr<Image> image = test::plainFrames(1, 2, 20);
    state->getGlobals()["caret"] = makeObjectHandle(state, image);
    LabelInput& field = makeField("cursorImage = caret, durationOn = 300, text = 'ab', focused = true");
    Sprite* caret = field.getCursor();
    ASSERT_TRUE(caret);
    ASSERT_TRUE(field.getCursorBlink());
    EXPECT_TRUE(caret->isVisible());
    // durationOff is not given in the description, yet it comes out as 300, the same as
    // durationOn.
    EXPECT_EQ(field.getDurationOff(), 300);
    std::vector<float> alphas;
    // Cumulative times are 1, 299, 301, 599 and 601 ms: shown for the first 300 ms, hidden for the
    // next 300, then shown again.
    for (int ms : {1, 298, 2, 298, 2})
        alphas.push_back((driver.frame(ms), caret->getFullColor().alpha));
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f, 1.0f}));

    // Both times 0 (negative ones count as 0): no blink, whose phases would never end; the caret stays.
    field.setCursorDurations(0, -5);
    // 0 and -5 both count as 0, so the field has no blink and the caret stays fully shown.
    EXPECT_FALSE(field.getCursorBlink());
    driver.frame(16);
    EXPECT_EQ(caret->getFullColor().alpha, 1.0f);
    // Times again: blinking again.
    field.setCursorDurations(100, 100);
    ASSERT_TRUE(field.getCursorBlink());
    // 150 ms is past the 100 ms shown phase, so the caret is hidden.
    driver.frame(150);
    EXPECT_EQ(caret->getFullColor().alpha, 0.0f);

    // Unfocused, the caret hides; without an image it goes.
    press(field, KEY_TAB);
    EXPECT_FALSE(caret->isVisible());
    // A null image removes the caret sprite altogether; on the next frame the blink also leaves
    // the animation tree.
    field.setCursorImage(nullptr);
    EXPECT_FALSE(field.getCursor());
    driver.frame(16);
    EXPECT_TRUE(driver.tree().getChildren().empty());
    // The fields are released before the animation tree is detached.
    fields.clear();
    app->setAnimTree(nullptr);
}

TEST_F(LabelInputTest, AFieldWithoutALabelTakesTextAndDrawsNoSelection)
{
    std::vector<std::string> lines;
    // Captures log lines, so the missing label can be checked for.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    SmartPtr<LabelInput> field(new LabelInput());
    tree->addChild(field.get());
    field->setup(run("return { text = 'ab', focused = true, filter = 'abc' }"));
    // Setup without a label logs exactly one line, and that line names the "label" key.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"label\""), std::string::npos);
    EXPECT_EQ(field->getText(), "ab");
    field->moveCursorTo(0, false, true);
    field->moveCursorTo(2, true, false);
    // With no label to measure, the edge of the selection is at x 0.
    EXPECT_FLOAT_EQ(field->getSelectionEndX(), 0.0f);
    type(*field, {'c', 'd'});
    // 'c' replaces the selected "ab" and the filter refuses 'd', so the text becomes "c".
    EXPECT_EQ(field->getText(), "c");

    NX2::testing::RecordingRenderer renderer;
    ASSERT_EQ(renderer.init(), 0);
    std::shared_ptr<Graphics> graphics = renderer.getGraphics();
    graphics->beginFrame();
    field->moveCursorTo(0, true, false);
    // With no label, drawing the field adds no entries to the graphics, not even the selection.
    field->draw(*graphics);
    EXPECT_EQ(graphics->getUsedEntries(), 0u);
    graphics->endFrame();
}

} // namespace
