/*
 * Checks the platform layer on a desktop without a real display. It covers log routing to stderr
 * and to a hook, message box buttons and answers, UTF-8 and UTF-16 conversion, system facts and
 * script settings. It also covers registry functions backed by a key-value file, virtual key
 * translation, the clipboard, launching web addresses and setting the wallpaper. Hook setters
 * replace the system call they stand for. LogCapture and LaunchCapture install a hook in their
 * constructor and clear it in their destructor, so each capture ends with its scope, and cases
 * that make no capture must reset any hook they set themselves.
 */
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/script/LuaState.h"
#include "engine/app/MessageSender.h"
#include "engine/app/PlatformUtils.h"
#include "platform/os/KeyValueStore.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sys/stat.h>

using NX2::utf8string;

namespace {

// Collects what reaches the log hook during one test.
class LogCapture {
public:
    // The hook receives the message without its category: "x\n", not the category line.
    LogCapture()
    {
        NX2::setLogHook([this](const utf8string& message) { lines.push_back(message.str()); });
    }
    ~LogCapture() { NX2::setLogHook(nullptr); }
    std::vector<std::string> lines;
};

} // namespace

TEST(Log, CategoryLineAndHook)
{
    LogCapture capture;
    testing::internal::CaptureStderr();
    NX2::log("x\n", "Lua");
    NX2::log("y\n");
    // A message with a category is written to stderr as the category on its own line, then the
    // message indented by a tab.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lua\n\tx\ny\n");
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"x\n", "y\n"}));
}

TEST(Log, LogfCutsLongMessages)
{
    LogCapture capture;
    const std::string longText(5000, 'z');
    testing::internal::CaptureStderr();
    // The formatted text is cut to 1023 characters; the 5000 z's fill it, so "|7" never appears.
    // stderr gets the same cut text as the hook.
    NX2::logf("%s|%d", longText.c_str(), 7);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], std::string(1023, 'z'));
    EXPECT_EQ(written, capture.lines[0]);
}

TEST(MessageBox, KindsOfferTheirButtonsAndAnswers)
{
    struct Case { int kind; std::vector<int> buttons; };
    // Each kind lists the buttons it offers, in order; the unknown kinds 0 and 7 fall back to OK
    // alone.
    const Case cases[] = {
        {1, {NX2::MessageBoxOk, NX2::MessageBoxCancel}},
        {2, {NX2::MessageBoxYes, NX2::MessageBoxNo}},
        {3, {NX2::MessageBoxYes, NX2::MessageBoxNo, NX2::MessageBoxCancel}},
        {4, {NX2::MessageBoxAbort, NX2::MessageBoxRetry, NX2::MessageBoxIgnore}},
        {7, {NX2::MessageBoxOk}},
        {0, {NX2::MessageBoxOk}},
    };
    std::vector<NX2::MessageBoxRequest> seen;
    int reply = 0;
    // The hook's return value stands as the user's choice, and showMessageBox checks it against
    // the offered buttons.
    NX2::setMessageBoxHook([&](const NX2::MessageBoxRequest& r) {
        seen.push_back(r);
        return reply;
    });
    for (const Case& c : cases) {
        for (int answer : c.buttons) {
            reply = answer;
            EXPECT_EQ(NX2::showMessageBox("text", "caption", c.kind), answer);
        }
        EXPECT_EQ(seen.back().buttons, c.buttons) << c.kind;
        EXPECT_EQ(seen.back().kind, c.kind);
        // Anything the box does not offer counts as Cancel.
        for (int other : {-1, 0, 8, c.kind == 2 ? int(NX2::MessageBoxCancel) : int(NX2::MessageBoxNo)}) {
            if (std::find(c.buttons.begin(), c.buttons.end(), other) != c.buttons.end())
                continue;
            reply = other;
            EXPECT_EQ(NX2::showMessageBox("text", "caption", c.kind), NX2::MessageBoxCancel) << other;
        }
    }
    EXPECT_EQ(seen.front().text, "text");
    EXPECT_EQ(seen.front().caption, "caption");
    NX2::setMessageBoxHook(nullptr);
}

TEST(MessageBox, WithoutADisplayLogsAndAnswersTheDefault)
{
    LogCapture capture;
    testing::internal::CaptureStderr();
    // With no hook and no display, the text is logged and the first offered button answers: Yes
    // for kind 3, OK for kind 7.
    EXPECT_EQ(NX2::showMessageBox("Disk full", "Error", 3), NX2::MessageBoxYes);
    EXPECT_EQ(NX2::showMessageBox("Done", "Note", 7), NX2::MessageBoxOk);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_NE(capture.lines[0].find("Disk full"), std::string::npos);
}

TEST(TextConversion, Utf16RoundTrips)
{
    const char* texts[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80 pair", "\xF4\x8F\xBF\xBF"};
    // Each text must come back byte for byte after going to UTF-16 and back, the empty one
    // included.
    for (const char* text : texts)
        EXPECT_EQ(NX2::wideToUtf8(NX2::utf8ToWide(text)), text);
    // A character outside the 16-bit range becomes a surrogate pair, and the pair converts back to
    // the same four bytes.
    EXPECT_EQ(NX2::utf8ToWide("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(NX2::wideToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");

    // Broken input turns into replacement characters instead of wrong ones.
    EXPECT_EQ(NX2::utf8ToWide("a\xE2\x82"), (std::u16string{u'a', 0xFFFD}));
    EXPECT_EQ(NX2::utf8ToWide("\xC0\xAF!"), (std::u16string{0xFFFD, u'!'}));
    // An unpaired surrogate becomes U+FFFD, while a zero unit ends the conversion, so "b" is
    // dropped.
    EXPECT_EQ(NX2::wideToUtf8(std::u16string{u'a', 0xDC00, u'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(NX2::wideToUtf8(std::u16string{u'a', 0, u'b'}), "a");

    // Valid UTF-8 passes through unchanged; other bytes are converted from a single-byte code
    // page.
    EXPECT_EQ(NX2::ansiToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(NX2::ansiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(SystemFacts, StampsNamesAndNumbers)
{
    // The stamp uses dashes in the time part as well as the date.
    EXPECT_TRUE(std::regex_match(NX2::getDateTimeStamp().str(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2})")))
        << NX2::getDateTimeStamp();
    EXPECT_EQ(NX2::getPlatformName(), "WIN");
    EXPECT_FALSE(NX2::getComputerName().empty());
    utf8string os;
    // build starts at 1, so the expected 0 shows getOSName wrote it.
    uint32_t build = 1;
    EXPECT_EQ(NX2::getOSName(&os, &build), 0x20000000u);
    EXPECT_FALSE(os.empty());
    EXPECT_EQ(build, 0u);
    EXPECT_GT(NX2::getPhysicalMemoryMB(), 0u);
    EXPECT_EQ(NX2::getDirectXVersion(), 0x900u);
#if defined(__x86_64__)
    EXPECT_NE(NX2::getCPUFeatures() & 0x4u, 0u); // every x86-64 has SSE2
#endif
}

TEST(SystemFacts, LanguageAndSharingFromTheScript)
{
    // Without an Application, the language is English and the flag is on.
    EXPECT_EQ(NX2::getUserLanguage(), "English"); // no application
    EXPECT_TRUE(NX2::isFacebookEnabled());

    NX2::Application app;
    NX2::Application::setInstance(&app);
    NX2::LuaState& lua = *app.getLuaState();
    // With an Application but neither global set, the defaults still hold.
    EXPECT_EQ(NX2::getUserLanguage(), "English");
    EXPECT_TRUE(NX2::isFacebookEnabled());
    utf8string code = "language = 'German'; doFacebook = false";
    lua.runString(code);
    EXPECT_EQ(NX2::getUserLanguage(), "German");
    EXPECT_FALSE(NX2::isFacebookEnabled());
    // Globals of the wrong type are ignored, not converted: a number language gives English, and a
    // string doFacebook leaves the flag on.
    code = "language = 12; doFacebook = 'no'";
    lua.runString(code);
    EXPECT_EQ(NX2::getUserLanguage(), "English");
    EXPECT_TRUE(NX2::isFacebookEnabled());
    NX2::Application::setInstance(nullptr);
}

TEST(Registry, SplitPath)
{
    struct Case { const char* path; const char* key; const char* value; };
    // Either separator is accepted and a trailing one is dropped. The last element is the value
    // name and the rest is the key, joined with backslashes; a single element gives an empty key.
    const Case cases[] = {
        {"Software/Tool/Path/", "Software\\Tool", "Path"},
        {"Software\\Tool\\Path", "Software\\Tool", "Path"},
        {"Path", "", "Path"},
        {"A/B", "A", "B"},
    };
    for (const Case& c : cases) {
        utf8string value;
        EXPECT_EQ(NX2::splitRegistryPath(c.path, value), c.key) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
}

TEST(Registry, ValuesSurviveARestartInTheConfigFolder)
{
    // A missing value reads as the empty string.
    EXPECT_EQ(NX2::readRegistryString("Software/Quillmark/Test/Missing"), "");
    // Tab, newline and backslash must survive the file format and read back unchanged.
    ASSERT_TRUE(NX2::writeRegistryString("Software/Quillmark/Test/Name", "caf\xC3\xA9\tline\nnext\\end"));
    ASSERT_TRUE(NX2::writeRegistryString("Software\\Quillmark\\Test\\Other", "2"));
    EXPECT_EQ(NX2::readRegistryString("Software\\Quillmark\\Test\\Name"), "caf\xC3\xA9\tline\nnext\\end");
    EXPECT_EQ(NX2::readRegistryString("Software/Quillmark/Test/Other/"), "2");

    const std::string file = NX2::os::keyValueStorePath();
    // The store file lies under XDG_CONFIG_HOME, which must be set in the environment.
    EXPECT_EQ(file, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quillmark/keyvalues.txt");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777u, 0600u);
    // Every read goes back to the file: what a restarted program sees.
    EXPECT_EQ(NX2::os::readStoredValue("Software\\Quillmark\\Test\\Other"), std::optional<std::string>("2"));
}

TEST(Keys, EngineCodesAndVirtualKeys)
{
    namespace vk = NX2::platform::vk;
    EXPECT_EQ(NX2::translateVirtualKey(vk::F1 + 11), 64u); // F12
    EXPECT_EQ(NX2::translateVirtualKey(vk::F1 + 23), 76u); // F24
    // Letters and digits have no engine code here and translate to 0.
    EXPECT_EQ(NX2::translateVirtualKey(vk::KeyA), 0u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Key0), 0u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Left), 20u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Right), 22u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Space), 17u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Return), 5u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Next), 24u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::LeftWin), 27u); // never 26
    EXPECT_EQ(NX2::translateVirtualKey(vk::OemPeriod), 52u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Numpad0 + 9), 42u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Divide), 48u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::RightMenu), 14u);
    EXPECT_EQ(NX2::translateVirtualKey(vk::Scroll), 32u);
    // Without a window no key reads as held, at either end of the code range.
    EXPECT_FALSE(NX2::isKeyDown(6)); // no window, no keys
    EXPECT_FALSE(NX2::isKeyDown(0));
    EXPECT_FALSE(NX2::isKeyDown(77));
}

TEST(Clipboard, HooksStandInForTheSystem)
{
    utf8string stored;
    // The hooks are a getter and a setter; passing empty braces restores the system clipboard.
    NX2::setClipboardHooks({[&] { return stored; }, [&](const utf8string& t) { stored = t; }});
    NX2::setClipboardText("copied \xC3\xA9");
    EXPECT_EQ(NX2::getClipboardText(nullptr), "copied \xC3\xA9");
    NX2::setClipboardHooks({});
    // Without a video system nothing happens. The process keeps SDL's video system once any case
    // made a window, so this is seen in a fresh copy of the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NX2::setClipboardText("nowhere");
            std::exit(NX2::getClipboardText(nullptr).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Records every desktop program the engine would start.
class LaunchCapture {
public:
    // answer is what every recorded launch reports back to the engine.
    explicit LaunchCapture(bool answer = true)
    {
        NX2::setLaunchHook([this, answer](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            return answer;
        });
    }
    ~LaunchCapture() { NX2::setLaunchHook(nullptr); }
    std::vector<std::vector<std::string>> runs;
};

} // namespace

TEST(ShellOpen, OnlyWebAddressesAreLaunched)
{
    LaunchCapture launches;
    LogCapture capture;
    testing::internal::CaptureStderr();
    // The address is passed as a single argv element to xdg-open, with no shell, so characters
    // such as $() and & reach it verbatim; the directory and parameters are ignored.
    EXPECT_TRUE(NX2::shellOpen(nullptr, "https://example.org/a?b=1&c=$(x)", "", ""));
    // The scheme is matched regardless of case.
    EXPECT_TRUE(NX2::shellOpen(nullptr, "HTTP://example.org", "dir", "-x"));
    // Refused: the empty text, other schemes, plain paths, a scheme with nothing after it, a space
    // and a newline. Each refusal writes one log line, hence 8.
    for (const char* refused : {"", "ftp://example.org", "file:///etc/passwd", "/usr/bin/xterm", "https:", "javascript:alert(1)",
                                "https://a b", "http://x\n--help"})
        EXPECT_FALSE(NX2::shellOpen(nullptr, refused, "", "")) << refused;
    testing::internal::GetCapturedStderr();
    using Argv = std::vector<std::string>;
    EXPECT_EQ(launches.runs, (std::vector<Argv>{{"xdg-open", "https://example.org/a?b=1&c=$(x)"}, {"xdg-open", "HTTP://example.org"}}));
    EXPECT_EQ(capture.lines.size(), 8u);
}

TEST(ShellOpen, MinimisesAFullScreenWindowFirst)
{
    LaunchCapture launches;
    NX2::MessageSender sender;
    NX2::GameWindow window(&sender);
    // A window that is not fullscreen is left as it is.
    NX2::shellOpen(&window, "https://example.org", "", "");
    EXPECT_FALSE(window.isMinimised());
    window.setFullscreenFlag(true);
    NX2::shellOpen(&window, "https://example.org", "", "");
    EXPECT_TRUE(window.isMinimised());
    // The launch goes ahead in both cases; minimising only comes first.
    EXPECT_EQ(launches.runs.size(), 2u);
}

TEST(Wallpaper, SetThroughTheDesktopSettingsCentred)
{
    using Argv = std::vector<std::string>;
    {
        LaunchCapture launches;
        // The path is turned into a file URI with its space and '#' percent-encoded, then three
        // gsettings calls set centring and both picture keys.
        EXPECT_TRUE(NX2::setDesktopWallpaper("/home/me/My Pictures/love #1.png"));
        const std::string uri = "file:///home/me/My%20Pictures/love%20%231.png";
        const char* schema = "org.gnome.desktop.background";
        EXPECT_EQ(launches.runs, (std::vector<Argv>{{"gsettings", "set", schema, "picture-options", "centered"},
                                                    {"gsettings", "set", schema, "picture-uri", uri},
                                                    {"gsettings", "set", schema, "picture-uri-dark", uri}}));
    }
    {
        LaunchCapture refusing(false);
        EXPECT_FALSE(NX2::setDesktopWallpaper("/x.png"));
        // After the first launch fails, no further gsettings call is made.
        EXPECT_EQ(refusing.runs.size(), 1u);
        // An empty path is refused.
        EXPECT_FALSE(NX2::setDesktopWallpaper(""));
    }
}

TEST(CursorPosition, WithoutAWindowOrVideoSystem)
{
    // Without a window the cursor reads as the origin.
    const NX2::PointF p = NX2::getCursorPosition(nullptr);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}
