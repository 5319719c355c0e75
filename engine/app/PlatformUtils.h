#pragma once
// The engine's access to the system: message boxes, text conversions, date stamps, facts about
// the machine, the key-value store in place of the registry, key states, the clipboard and
// opening web addresses. Failures show in the result (empty text, false, 0); nothing here throws.
// Message boxes, the clipboard and launches have hooks so that tests and headless runs observe
// them instead of reaching the desktop.

#include "engine/app/GameWindow.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/utf8string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NX2 {

// Message boxes. Kinds: 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel, 4 Abort/Retry/Ignore, other OK.
enum MessageBoxAnswer : int {
    MessageBoxOk = 1, MessageBoxCancel = 2, MessageBoxYes = 3, MessageBoxNo = 4,
    MessageBoxAbort = 5, MessageBoxRetry = 6, MessageBoxIgnore = 7,
};
// The answers a kind offers, the default first.
std::vector<int> messageBoxButtons(int kind);

struct MessageBoxRequest {
    utf8string text;
    utf8string caption;
    int kind;
    std::vector<int> buttons; // messageBoxButtons(kind)
};
// A hook answers in place of the desktop's box.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void setMessageBoxHook(MessageBoxHook hook);

// Shows a modal box and waits for the answer. An answer the kind does not offer counts as Cancel.
// Without a display it logs the text and answers the kind's default.
int showMessageBox(const utf8string& text, const utf8string& caption, int kind = 0);

// Text conversions. Invalid sequences become U+FFFD; wideToUtf8 stops at the first zero.
std::u16string utf8ToWide(const utf8string& text);
utf8string wideToUtf8(const std::u16string& text);
// Bytes of the system's 8-bit code page: valid UTF-8 passes unchanged, anything else is read as
// Windows-1252.
utf8string ansiToUtf8(const std::string& bytes);

// The current UTC time as "yyyy-MM-dd HH-mm-ss".
utf8string getDateTimeStamp();

// Libraries the program opens when it first needs them rather than links. openLibrary gives the
// library's handle, kept for the program's life, or null after the line "<owner>: <file> cannot
// be loaded (why); <without>", without saying what goes without it. bindLibraryCall binds one of
// its calls by name; when one is missing, libraryLacksCalls says so in the same form.
void* openLibrary(const char* file, const char* owner, const char* without);
void* librarySymbol(void* library, const char* name);
void libraryLacksCalls(const char* file, const char* owner, const char* without);
template <typename Function>
void bindLibraryCall(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(librarySymbol(library, name));
}

// Facts about the program and the machine.
utf8string getExecutableVersion(); // empty: the program carries no version record
utf8string getPlatformName();      // "WIN": texts and telemetry key their platform variants on it
utf8string getComputerName();      // "UNKNOWN" when it cannot be read
// The script global "language" when it is a text, else "English".
utf8string getUserLanguage();
// The script global "doFacebook" when it is a boolean, else true.
bool isFacebookEnabled();
// The system's name (and build number) and its code (0x20000000 for systems the table does not name).
uint32_t getOSName(utf8string* name = nullptr, uint32_t* buildNumber = nullptr);
uint32_t getCPUSpeedMHz();
uint32_t getCPUFeatures();
// The Direct3D generation the graphics device stands in for.
uint32_t getDirectXVersion();
uint32_t getPhysicalMemoryMB();

// The key-value store in place of the registry. Paths use "/" or "\" between parts; the
// last part is the value name.
utf8string splitRegistryPath(const utf8string& path, utf8string& valueName);
bool writeRegistryString(const utf8string& path, const utf8string& value);
utf8string readRegistryString(const utf8string& path);

// Clipboard; hooks stand in for the system clipboard when set.
struct ClipboardHooks {
    std::function<utf8string()> getText;
    std::function<void(const utf8string&)> setText;
};
void setClipboardHooks(ClipboardHooks hooks);
utf8string getClipboardText(GameWindow* window);
void setClipboardText(const utf8string& text);

// Desktop programs (the web opener, the wallpaper setting) run with an argument vector, never
// through a shell. A hook sees each argument vector instead and answers for the program.
using LaunchHook = std::function<bool(const std::vector<std::string>& argv)>;
void setLaunchHook(LaunchHook hook);

// Opens a web address in the user's browser: only http and https addresses reach the desktop's
// opener ("xdg-open"); anything else is logged and ignored. A full-screen game window is
// minimised first. parameters and directory have no meaning for an address.
bool shellOpen(GameWindow* window, const utf8string& file, const utf8string& directory,
               const utf8string& parameters);

// The pointer in game units of the window; without a window, on the screen in pixels.
PointF getCursorPosition(const GameWindow* window);

// Makes the image the desktop's wallpaper, centred and not tiled (through the desktop's
// settings tool); false when that cannot be done.
bool setDesktopWallpaper(const utf8string& imagePath);

} // namespace NX2
