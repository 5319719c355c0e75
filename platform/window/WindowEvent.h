#pragma once
// Events of the game window, shaped after what the engine's window procedure handles
// (mouse with held buttons and modifiers, double clicks, wheel, keys with the desktop's
// virtual-key numbers, characters, activation, size, close, dropped files, forwarded command line),
// and the request to end that comes from outside the window.

#include <cstdint>
#include <string>
#include <vector>

namespace NX2::platform {

enum class EventKind : uint8_t {
    None,
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    MouseLeave,
    KeyDown,
    KeyUp,
    Character,
    Activated,
    Deactivated,
    Minimised,
    Restored,      // also sent when the client size changed
    Maximised,
    Close,
    Terminate,     // the program is told to end from outside its window: Ctrl+C, a kill, the session's end
    DisplayChanged,
    FilesDropped,
    CommandLine,
};

enum MouseButtonBits : uint32_t { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
enum ModifierBits : uint32_t { ModShift = 1, ModControl = 2, ModAlt = 4 };

struct WindowEvent {
    EventKind kind = EventKind::None;
    uint32_t windowId = 0;          // 0: meant for every window (a quit request, a command line)

    // Mouse: client pixels; while the mouse is captured they may lie outside the client area.
    int x = 0;
    int y = 0;
    uint32_t button = 0;            // the button that went down or up (a MouseButtonBits value)
    bool doubleClick = false;
    uint32_t heldButtons = 0;       // MouseButtonBits held after the event
    uint32_t modifiers = 0;         // ModifierBits held at the event
    float wheel = 0.0f;             // notches, positive away from the user

    // Keys: the desktop's virtual-key number (platform/window/VirtualKeys.h), 0 for keys without one.
    uint32_t virtualKey = 0;
    bool extendedKey = false;       // right Ctrl and Alt, keypad Enter and "/", navigation keys, arrows
    bool repeat = false;

    uint32_t codePoint = 0;         // Character

    std::string text;               // CommandLine
    std::vector<std::string> files; // FilesDropped (full paths, UTF-8), dropped at x, y
};

// Takes the next pending event; false when there is none. One SDL event may give several.
bool pollEvent(WindowEvent& event);
// Waits at most timeoutMs for an event to arrive (it stays pending); false on time-out.
bool waitForEvent(int timeoutMs);

// Hands a command line to the window thread as a CommandLine event; callable from any thread.
void postCommandLine(const std::string& commandLine);

// Files dropped on a window are reported only while accepted (off until asked for).
void setFileDropAccepted(bool accepted);

// Whether the key with this virtual-key number is held now.
bool isVirtualKeyDown(uint32_t virtualKey);

} // namespace NX2::platform
