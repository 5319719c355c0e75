/*
 * Gives the engine access to the system through the platform layer: message boxes, conversion
 * between UTF-8, UTF-16 and the code page, date stamps, facts about the machine, a key-value store
 * addressed by registry-style paths, the clipboard, launching desktop programs and loading
 * libraries at run time. Message boxes, the clipboard and launches first consult a hook kept in a
 * function-local static, set by the matching set call, and reach the platform only when that hook
 * is empty. Every launch, including the wallpaper commands, goes through runProgram, so the launch
 * hook sees each argument vector. Settings driven by scripts are read from the application's Lua
 * globals and fall back to fixed defaults.
 */
#include "engine/app/PlatformUtils.h"

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "platform/os/Desktop.h"
#include "platform/os/KeyValueStore.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Utf8.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace NX2 {

namespace {

// Built on first use, so a hook set early cannot be lost to the order in which globals start up;
// an empty std::function means no hook.
MessageBoxHook& messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

const char* buttonLabel(int answer)
{
    switch (answer) {
    case MessageBoxOk: return "OK";
    case MessageBoxCancel: return "Cancel";
    case MessageBoxYes: return "Yes";
    case MessageBoxNo: return "No";
    case MessageBoxAbort: return "Abort";
    case MessageBoxRetry: return "Retry";
    case MessageBoxIgnore: return "Ignore";
    }
    return "";
}

ClipboardHooks& clipboardHooks()
{
    static ClipboardHooks hooks;
    return hooks;
}

LaunchHook& launchHook()
{
    static LaunchHook hook;
    return hook;
}

// When a launch hook is set, it replaces the run entirely and its answer is the result; wait is
// not passed to it.
bool runProgram(const std::vector<std::string>& argv, bool wait)
{
    if (const LaunchHook& hook = launchHook())
        return hook(argv);
    return os::runDesktopProgram(argv, wait);
}

// Decodes one UTF-8 sequence strictly (shortest form, no surrogates, at most U+10FFFF);
// false when the bytes at i do not start a valid one.
bool decodeStrict(const std::string& s, size_t& i, uint32_t& out)
{
    // decodeUtf8 returns the number of bytes it consumed, 0 when the bytes are invalid. On failure
    // i does not move, so the caller must step past the bad bytes itself.
    const size_t used =
        platform::decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, out);
    i += used;
    return used != 0;
}

} // namespace

std::vector<int> messageBoxButtons(int kind)
{
    switch (kind) {
    case 1: return {MessageBoxOk, MessageBoxCancel};
    case 2: return {MessageBoxYes, MessageBoxNo};
    case 3: return {MessageBoxYes, MessageBoxNo, MessageBoxCancel};
    case 4: return {MessageBoxAbort, MessageBoxRetry, MessageBoxIgnore};
    default: return {MessageBoxOk};
    }
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

int showMessageBox(const utf8string& text, const utf8string& caption, int kind)
{
    const MessageBoxRequest request{text, caption, kind, messageBoxButtons(kind)};
    const std::vector<int>& offered = request.buttons;
    int answer = -1;
    if (const MessageBoxHook& hook = messageBoxHook()) {
        answer = hook(request);
    } else {
        std::vector<os::MessageBoxButton> buttons;
        for (int id : offered)
            buttons.push_back({id, buttonLabel(id)});
        const bool offersCancel = std::find(offered.begin(), offered.end(), MessageBoxCancel) != offered.end();
        if (!os::showMessageBox(text.str(), caption.str(), buttons, offersCancel ? MessageBoxCancel : -1, answer)) {
            // Nobody can answer: never wait for one.
            log(caption + ": " + text + "\n", "MessageBox");
            // The first offered answer is the kind's default, for example OK for kind 1 and Yes
            // for kinds 2 and 3.
            answer = offered.front();
        }
    }
    // Any answer outside the offered list, including -1, is reported as Cancel, even for kinds
    // that do not offer Cancel.
    if (std::find(offered.begin(), offered.end(), answer) == offered.end())
        return MessageBoxCancel;
    return answer;
}

std::u16string utf8ToWide(const utf8string& text)
{
    std::u16string out;
    const std::string& s = text.str();
    for (size_t i = 0; i < s.size();) {
        uint32_t c;
        if (!decodeStrict(s, i, c)) {
            // An invalid sequence gives one U+FFFD and skips its lead byte and any continuation
            // bytes after it, so a truncated three-byte sequence followed by A gives U+FFFD then
            // A.
            c = 0xFFFD;
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
                ++i;
        }
        // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

utf8string wideToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A high half followed by a low half joins into one code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone half of a pair
        }
        out += utf8string::fromCodePoint(c);
    }
    return utf8string(std::move(out));
}

utf8string ansiToUtf8(const std::string& bytes)
{
    bool valid = true;
    // The whole input is first checked as strict UTF-8, and a single invalid sequence sends all of
    // it through the table below.
    for (size_t i = 0; i < bytes.size() && valid;) {
        uint32_t c;
        valid = decodeStrict(bytes, i, c);
    }
    if (valid)
        return utf8string(bytes);
    // Windows-1252 differs from Latin-1 in 0x80..0x9F; its five holes stay as they are.
    static const uint16_t cp1252[32] = {
        0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
        0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178,
    };
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 0)
            break;
        // Bytes below 0x80 and from 0xA0 upward keep their value as the code point; this path
        // stops at a zero byte, while the UTF-8 path above keeps the input whole.
        out += utf8string::fromCodePoint(b >= 0x80 && b < 0xA0 ? cp1252[b - 0x80] : b);
    }
    return utf8string(std::move(out));
}

utf8string getDateTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // When gmtime_r fails, the stamp is empty.
    if (!gmtime_r(&now, &utc))
        return utf8string();
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H-%M-%S", &utc);
    // strftime returns the count it wrote, so the text holds just the formatted characters, 19 for
    // a four-digit year.
    return utf8string(buffer, n);
}

utf8string getExecutableVersion()
{
    return utf8string();
}

utf8string getPlatformName()
{
    return utf8string("WIN");
}

namespace {

// A global of the application's script state; no value without an application.
LuaVar scriptGlobal(const char* name)
{
    const Application* app = Application::getInstance();
    // Without an application or a Lua state, the empty LuaVar makes each caller fall back to its
    // default.
    if (!app || !app->getLuaState())
        return LuaVar();
    return app->getLuaGlobal(name).toLuaVar();
}

} // namespace

utf8string getUserLanguage()
{
    const LuaVar language = scriptGlobal("language");
    return language.isString() ? language.toString() : utf8string("English");
}

bool isFacebookEnabled()
{
    const LuaVar enabled = scriptGlobal("doFacebook");
    return enabled.isBoolean() ? enabled.toBool() : true;
}

utf8string getComputerName()
{
    const std::string name = os::computerName();
    return name.empty() ? utf8string("UNKNOWN") : utf8string(name);
}

uint32_t getOSName(utf8string* name, uint32_t* buildNumber)
{
    const std::string system = os::osName();
    if (name)
        *name = system.empty() ? utf8string("Unknown") : utf8string(system);
    // No build number is read; it is always reported as 0.
    if (buildNumber)
        *buildNumber = 0;
    return 0x20000000;
}

uint32_t getCPUSpeedMHz()
{
    return os::cpuSpeedMHz();
}

uint32_t getCPUFeatures()
{
    return os::cpuFeatures();
}

uint32_t getDirectXVersion()
{
    return 0x900;
}

uint32_t getPhysicalMemoryMB()
{
    // Shifting the byte count right by 20 gives whole mebibytes, rounded down; 8 GiB gives 8192.
    return static_cast<uint32_t>(os::physicalMemoryBytes() >> 20);
}

utf8string splitRegistryPath(const utf8string& path, utf8string& valueName)
{
    utf8string keyPath = path;
    // Both separators are made alike and a trailing one is dropped, so "A/B/" and "A\B" both split
    // into the key path A and the value name B.
    keyPath.replaceAll("/", "\\");
    if (keyPath.endsWith("\\"))
        keyPath = utf8string(keyPath.str().substr(0, keyPath.byteLength() - 1));
    const size_t cut = keyPath.str().rfind('\\');
    if (cut == std::string::npos) {
        // A path without a separator is all value name, and its key path is empty.
        valueName = keyPath;
        return utf8string();
    }
    valueName = utf8string(keyPath.str().substr(cut + 1));
    return utf8string(keyPath.str().substr(0, cut));
}

// The store keeps one entry per key path and value name, joined the way the path was written.
bool writeRegistryString(const utf8string& path, const utf8string& value)
{
    utf8string valueName;
    const utf8string keyPath = splitRegistryPath(path, valueName);
    // The stored key joins the key path and the value name with a backslash, so an empty key path
    // gives a key that starts with one.
    return os::writeStoredValue((keyPath + "\\" + valueName).str(), value.str());
}

utf8string readRegistryString(const utf8string& path)
{
    utf8string valueName;
    const utf8string keyPath = splitRegistryPath(path, valueName);
    // A missing entry reads as empty text.
    return utf8string(os::readStoredValue((keyPath + "\\" + valueName).str()).value_or(std::string()));
}

void setClipboardHooks(ClipboardHooks hooks)
{
    clipboardHooks() = std::move(hooks);
}

utf8string getClipboardText(GameWindow* /*window*/)
{
    // Each clipboard hook is checked on its own, so setting only getText still leaves writes going
    // to the system clipboard.
    if (const ClipboardHooks& hooks = clipboardHooks(); hooks.getText)
        return hooks.getText();
    return utf8string(os::clipboardText());
}

void setClipboardText(const utf8string& text)
{
    if (const ClipboardHooks& hooks = clipboardHooks(); hooks.setText) {
        hooks.setText(text);
        return;
    }
    os::setClipboardText(text.str());
}

void setLaunchHook(LaunchHook hook)
{
    launchHook() = std::move(hook);
}

bool shellOpen(GameWindow* window, const utf8string& file, const utf8string& /*directory*/,
               const utf8string& /*parameters*/)
{
    // Only web addresses leave the program: a local path or another scheme handed to the
    // desktop's opener could start any program the content names.
    const utf8string scheme = caseFold(file.substr(0, 8));
    // Case-folding the first eight characters lets an upper-case scheme count as web.
    const bool web = scheme.startsWith("http://") || scheme.startsWith("https://");
    bool printable = true;
    // Any byte at or below 0x20, or 0x7F, rejects the address; bytes from 0x80 upward, as in UTF-8
    // text, pass.
    for (unsigned char c : file.str())
        printable = printable && c > 0x20 && c != 0x7F;
    if (!web || !printable) {
        log("Not opened (only http and https addresses are): \"" + file + "\"\n");
        return false;
    }
    if (window && window->isFullscreen())
        window->setMinimised(true);
    // wait is false, so the opener is started and not waited for.
    return runProgram({"xdg-open", file.str()}, false);
}

PointF getCursorPosition(const GameWindow* window)
{
    if (window)
        return window->getCursorPosition();
    int x = 0, y = 0;
    os::globalCursorPosition(x, y);
    return PointF{static_cast<float>(x), static_cast<float>(y)};
}

bool setDesktopWallpaper(const utf8string& imagePath)
{
    std::string path = imagePath.str();
    if (path.empty())
        return false;
    // A relative path is made absolute against the current directory, because a file URI needs a
    // full path.
    if (path[0] != '/')
        path = getCurrentDirectory().str() + "/" + path;
    std::string uri = "file://";
    static const char* hex = "0123456789ABCDEF";
    // Letters, digits and /-._~ are kept as they are, and every other byte is percent-encoded: a
    // space becomes %20, and é becomes %C3%A9.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    const char* schema = "org.gnome.desktop.background";
    // The second command runs only when the first succeeds, and only these two decide the result.
    const bool set = runProgram({"gsettings", "set", schema, "picture-options", "centered"}, true) &&
                     runProgram({"gsettings", "set", schema, "picture-uri", uri}, true);
    // Older desktops have no dark-style picture; the wallpaper is set without it.
    if (set)
        runProgram({"gsettings", "set", schema, "picture-uri-dark", uri}, true);
    return set;
}

void* openLibrary(const char* file, const char* owner, const char* without)
{
    // RTLD_NOW resolves all symbols at load, so a missing dependency fails here rather than at the
    // first call; RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror is read at once, because any later dl call replaces its message.
        const char* error = dlerror();
        log(utf8string(owner) + ": " + file + " cannot be loaded (" + (error ? error : "") + "); " + without + "\n");
    }
    return handle;
}

void* librarySymbol(void* library, const char* name)
{
    // A null library, as after a failed openLibrary, gives a null symbol without calling dlsym, so
    // bindLibraryCall leaves the function null.
    return library ? dlsym(library, name) : nullptr;
}

void libraryLacksCalls(const char* file, const char* owner, const char* without)
{
    log(utf8string(owner) + ": " + file + " lacks the calls it needs; " + without + "\n");
}

} // namespace NX2
