/*
 * Turns SDL's events into the engine's WindowEvent values and hands them out one at a time. Each
 * SDL event is translated into zero or more entries of the shared pending queue, and pollEvent
 * empties that queue before it asks SDL for more. Some state lives across SDL events: the held
 * mouse-button bits, which are stamped on every mouse event, and the files of a drop whose begin,
 * files and completion come as separate events. Key events are mapped from SDL keycodes to the
 * desktop's virtual-key numbers, and isVirtualKeyDown runs the same mapping over SDL's keyboard
 * state. postCommandLine goes through SDL's own queue and comes back out of translate as a
 * CommandLine event.
 */
#include "platform/window/WindowEvent.h"

#include "platform/os/Utf8.h"
#include "platform/window/VirtualKeys.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <mutex>

namespace NX2::platform {

namespace {

std::deque<WindowEvent> g_pending;      // events made from one SDL event, handed out one by one
// The held ButtonLeft, ButtonRight and ButtonMiddle bits as last seen. A motion event replaces the
// whole value from SDL's mask, while a button event sets or clears one bit, so a missed release is
// corrected at the next motion.
uint32_t g_heldButtons = 0;
std::vector<std::string> g_dropped;     // files of a drop under way
// True between SDL_DROPBEGIN and SDL_DROPCOMPLETE. While it is false, each SDL_DROPFILE is
// reported at once as a drop of its own.
bool g_dropping = false;

// Registers one user event type with SDL on first use and returns that same number afterwards.
// call_once keeps two threads that post command lines at once from registering two types.
uint32_t commandLineEventType()
{
    static std::once_flag once;
    static uint32_t type = 0;
    std::call_once(once, [] { type = SDL_RegisterEvents(1); });
    return type;
}

// Only the left, right and middle buttons have a bit. Any other button gives 0, and translate then
// drops its events.
uint32_t buttonBitOf(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return ButtonLeft;
    case SDL_BUTTON_RIGHT: return ButtonRight;
    case SDL_BUTTON_MIDDLE: return ButtonMiddle;
    default: return 0;
    }
}

uint32_t buttonsOfState(uint32_t state)
{
    uint32_t bits = 0;
    if (state & SDL_BUTTON_LMASK)
        bits |= ButtonLeft;
    if (state & SDL_BUTTON_RMASK)
        bits |= ButtonRight;
    if (state & SDL_BUTTON_MMASK)
        bits |= ButtonMiddle;
    return bits;
}

// The SDL masks cover both sides, so either Shift, Ctrl or Alt sets the bit. GUI, Num Lock and
// Caps Lock are not passed on.
uint32_t modifiersOf(uint16_t mod)
{
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT)
        bits |= ModShift;
    if (mod & KMOD_CTRL)
        bits |= ModControl;
    if (mod & KMOD_ALT)
        bits |= ModAlt;
    return bits;
}

// The keys the desktop flags as extended: the right-hand Ctrl and Alt, keypad Enter and "/",
// the navigation cluster, the arrows and a few system keys. Right Shift is not among them.
bool isExtended(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME: case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

// Keypad digits and the decimal key with Num Lock off act as the navigation keys printed on them.
uint32_t keypadWithoutNumLock(SDL_Keycode key)
{
    // 0 means the key has no navigation meaning, and virtualKeyOf goes on to its other rules.
    // Keypad 5 therefore needs a nonzero number; with 0 it would fall through to the numpad digit.
    switch (key) {
    case SDLK_KP_0: return vk::Insert;
    case SDLK_KP_1: return vk::End;
    case SDLK_KP_2: return vk::Down;
    case SDLK_KP_3: return vk::Next;
    case SDLK_KP_4: return vk::Left;
    case SDLK_KP_5: return 12;   // the desktop's "clear" key: no engine code
    case SDLK_KP_6: return vk::Right;
    case SDLK_KP_7: return vk::Home;
    case SDLK_KP_8: return vk::Up;
    case SDLK_KP_9: return vk::Prior;
    case SDLK_KP_PERIOD: return vk::Delete;
    default: return 0;
    }
}

// Tries the contiguous ranges first and the table after; 0 means the key has no number. The
// modifier state only decides how the keypad acts under Num Lock.
uint32_t virtualKeyOf(SDL_Keycode key, uint16_t mod)
{
    // SDL's letters and digits are lower-case ASCII; the desktop numbers them by the upper-case value.
    if (key >= SDLK_a && key <= SDLK_z)
        return vk::KeyA + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return vk::Key0 + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return vk::F1 + static_cast<uint32_t>(key - SDLK_F1);
    // SDL keeps F13 to F24 as a separate range, but the desktop's numbers run on from F12. F13
    // gives F1 + 12 and F24 gives F1 + 23.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return vk::F1 + 12 + static_cast<uint32_t>(key - SDLK_F13);
    if (!(mod & KMOD_NUM))
        if (uint32_t navigation = keypadWithoutNumLock(key))
            return navigation;
    // In SDL, KP_0 follows KP_9 rather than coming before KP_1, so this range starts at 1 and KP_0
    // is handled in the table. For example, KP_3 gives Numpad0 + 3.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return vk::Numpad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);

    switch (key) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return vk::Return;
    // Both sides give the general Shift, Control and Menu numbers. The left and right numbers come
    // only from isVirtualKeyDown.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT: case SDLK_RALT: return vk::Menu;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_CAPSLOCK: return vk::Capital;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_PRINTSCREEN: return vk::Snapshot;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_LGUI: return vk::LeftWin;
    case SDLK_RGUI: return vk::RightWin;
    case SDLK_APPLICATION: return vk::Apps;
    // KP_0 and the keypad decimal reach this table only with Num Lock on. With it off, the check
    // above has already returned Insert and Delete.
    case SDLK_KP_0: return vk::Numpad0;
    case SDLK_KP_MULTIPLY: return vk::Multiply;
    case SDLK_KP_PLUS: return vk::Add;
    case SDLK_KP_COMMA: return vk::Separator;
    case SDLK_KP_MINUS: return vk::Subtract;
    case SDLK_KP_PERIOD: return vk::Decimal;
    case SDLK_KP_DIVIDE: return vk::Divide;
    case SDLK_NUMLOCKCLEAR: return vk::NumLock;
    case SDLK_SCROLLLOCK: return vk::Scroll;
    case SDLK_SEMICOLON: return vk::Oem1;
    case SDLK_EQUALS: return vk::OemPlus;
    case SDLK_COMMA: return vk::OemComma;
    case SDLK_MINUS: return vk::OemMinus;
    case SDLK_PERIOD: return vk::OemPeriod;
    case SDLK_SLASH: return vk::Oem2;
    case SDLK_BACKQUOTE: return vk::Oem3;
    case SDLK_LEFTBRACKET: return vk::Oem4;
    case SDLK_BACKSLASH: return vk::Oem5;
    case SDLK_RIGHTBRACKET: return vk::Oem6;
    case SDLK_QUOTE: return vk::Oem7;
    default: return 0;
    }
}

// Return, Backspace, Tab and Escape type a character on the desktop but not in SDL's text input;
// buttons fire on those characters, so the layer makes them itself.
uint32_t controlCharacterOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return 0;
    }
}

// One character event per scalar value; a malformed, overlong or out-of-range sequence is
// dropped and the text goes on at the next lead byte.
void pushCharacters(uint32_t windowId, const char* text)
{
    // The loop ends only because each step moves forward: a decoded scalar by the bytes it used,
    // and an invalid lead by what skipInvalidUtf8 returns.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        uint32_t cp = 0;
        size_t used = decodeUtf8(p, left, cp);
        if (used == 0) {
            used = skipInvalidUtf8(p, left);
        } else {
            WindowEvent event;
            event.kind = EventKind::Character;
            event.windowId = windowId;
            event.codePoint = cp;
            g_pending.push_back(event);
        }
        p += used;
        left -= used;
    }
}

// Each mouse event takes g_heldButtons as it stands when pushed, so callers must update it first.
// The modifiers come from SDL's current state, not from the SDL event.
void mouseEvent(EventKind kind, uint32_t windowId, int x, int y)
{
    WindowEvent event;
    event.kind = kind;
    event.windowId = windowId;
    event.x = x;
    event.y = y;
    event.heldButtons = g_heldButtons;
    event.modifiers = modifiersOf(SDL_GetModState());
    g_pending.push_back(event);
}

void simpleEvent(EventKind kind, uint32_t windowId)
{
    WindowEvent event;
    event.kind = kind;
    event.windowId = windowId;
    g_pending.push_back(event);
}

void translateWindowEvent(const SDL_WindowEvent& w)
{
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: simpleEvent(EventKind::Close, w.windowID); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: simpleEvent(EventKind::Activated, w.windowID); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: simpleEvent(EventKind::Deactivated, w.windowID); break;
    case SDL_WINDOWEVENT_MINIMIZED: simpleEvent(EventKind::Minimised, w.windowID); break;
    case SDL_WINDOWEVENT_MAXIMIZED: simpleEvent(EventKind::Maximised, w.windowID); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: simpleEvent(EventKind::Restored, w.windowID); break;
    case SDL_WINDOWEVENT_LEAVE: simpleEvent(EventKind::MouseLeave, w.windowID); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: simpleEvent(EventKind::DisplayChanged, w.windowID); break;
    default: break;
    }
}

void translateKey(const SDL_KeyboardEvent& k)
{
    WindowEvent event;
    // The key event is pushed before any control character, so a consumer sees KeyDown before the
    // Character it types.
    event.kind = k.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
    event.windowId = k.windowID;
    event.virtualKey = virtualKeyOf(k.keysym.sym, k.keysym.mod);
    event.extendedKey = isExtended(k.keysym.scancode);
    event.repeat = k.repeat != 0;
    event.modifiers = modifiersOf(k.keysym.mod);
    g_pending.push_back(event);
    // Repeat is not checked here, so auto-repeated presses of Return, Backspace, Tab or Escape
    // also type their character again.
    if (k.type == SDL_KEYDOWN)
        if (uint32_t character = controlCharacterOf(k.keysym.sym)) {
            WindowEvent typed;
            typed.kind = EventKind::Character;
            typed.windowId = k.windowID;
            typed.codePoint = character;
            typed.modifiers = event.modifiers;
            g_pending.push_back(typed);
        }
}

// An empty list gives no event, for example when a drop carried only text.
void finishDrop(uint32_t windowId)
{
    if (g_dropped.empty())
        return;
    int x = 0, y = 0;
    // The desktop tells no drop point: the pointer is where the files were let go.
    SDL_GetMouseState(&x, &y);
    WindowEvent event;
    event.kind = EventKind::FilesDropped;
    event.windowId = windowId;
    event.x = x;
    event.y = y;
    // The swap moves the paths into the event without copying them, and leaves g_dropped empty for
    // the next drop.
    event.files.swap(g_dropped);
    g_pending.push_back(std::move(event));
}

void translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEMOTION:
        g_heldButtons = buttonsOfState(e.motion.state);
        mouseEvent(EventKind::MouseMove, e.motion.windowID, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const uint32_t bit = buttonBitOf(e.button.button);
        if (!bit)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The bit is updated before the event is made. A MouseDown therefore already shows its own
        // button held, and a MouseUp no longer does.
        g_heldButtons = down ? (g_heldButtons | bit) : (g_heldButtons & ~bit);
        mouseEvent(down ? EventKind::MouseDown : EventKind::MouseUp, e.button.windowID, e.button.x, e.button.y);
        // mouseEvent has just pushed, so back() is that event. SDL counts a quick series of
        // presses as 1, 2, 3, 4, so the second and fourth presses are double clicks, the third is
        // not, and a release never is.
        g_pending.back().button = bit;
        // The desktop reports every second click of a series as the double click.
        g_pending.back().doubleClick = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        break;
    }
    case SDL_MOUSEWHEEL: {
        // A purely horizontal scroll gives no event, because only the vertical axis is reported.
        if (e.wheel.y == 0 && e.wheel.preciseY == 0.0f)
            break;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        mouseEvent(EventKind::MouseWheel, e.wheel.windowID, x, y);
        // The fractional amount is used whenever SDL gives one. A flipped direction is negated so
        // that positive stays away from the user: a preciseY of 0.5 that is flipped gives -0.5.
        const float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        g_pending.back().wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(e.key);
        break;
    case SDL_TEXTINPUT:
        pushCharacters(e.text.windowID, e.text.text);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(e.window);
        break;
    case SDL_DISPLAYEVENT:
        // A display change is not tied to one window, so it carries window id 0, which means every
        // window.
        simpleEvent(EventKind::DisplayChanged, 0);
        break;
    case SDL_QUIT:
        // With closing the last window left out, only a signal (SIGINT, SIGTERM) or the desktop's
        // session asks the program as a whole to end.
        simpleEvent(EventKind::Terminate, 0);
        break;
    case SDL_DROPBEGIN:
        // Starts each drop with an empty list, so files from an unfinished earlier drop are not
        // carried over.
        g_dropping = true;
        g_dropped.clear();
        break;
    case SDL_DROPFILE:
        if (e.drop.file) {
            g_dropped.emplace_back(e.drop.file);
            // SDL hands the path to the receiver to free. It is copied into the list first.
            SDL_free(e.drop.file);
        }
        if (!g_dropping)
            finishDrop(e.drop.windowID);
        break;
    case SDL_DROPCOMPLETE:
        g_dropping = false;
        finishDrop(e.drop.windowID);
        break;
    default:
        // The posted std::string belongs to this event. It is moved out and deleted here; null
        // data gives an empty command line, and the window id stays 0.
        if (e.type == commandLineEventType()) {
            auto* text = static_cast<std::string*>(e.user.data1);
            WindowEvent event;
            event.kind = EventKind::CommandLine;
            if (text)
                event.text = std::move(*text);
            delete text;
            g_pending.push_back(std::move(event));
        } else if (e.type == SDL_DROPTEXT && e.drop.file) {
            SDL_free(e.drop.file);
        }
        break;
    }
}

uint32_t sidedVirtualKey(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return vk::LeftShift;
    case SDL_SCANCODE_RSHIFT: return vk::RightShift;
    case SDL_SCANCODE_LCTRL: return vk::LeftControl;
    case SDL_SCANCODE_RCTRL: return vk::RightControl;
    case SDL_SCANCODE_LALT: return vk::LeftMenu;
    case SDL_SCANCODE_RALT: return vk::RightMenu;
    default: return 0;
    }
}

uint16_t modifierBitsOf(uint32_t virtualKey)
{
    switch (virtualKey) {
    case vk::Shift: return KMOD_SHIFT;
    case vk::LeftShift: return KMOD_LSHIFT;
    case vk::RightShift: return KMOD_RSHIFT;
    case vk::Control: return KMOD_CTRL;
    case vk::LeftControl: return KMOD_LCTRL;
    case vk::RightControl: return KMOD_RCTRL;
    case vk::Menu: return KMOD_ALT;
    case vk::LeftMenu: return KMOD_LALT;
    case vk::RightMenu: return KMOD_RALT;
    default: return 0;
    }
}

} // namespace

bool pollEvent(WindowEvent& event)
{
    // Many SDL events give no WindowEvent, such as unknown types, side buttons and horizontal
    // scrolls, so SDL is polled until the queue gets something or SDL has nothing left.
    while (g_pending.empty()) {
        if (!SDL_WasInit(SDL_INIT_EVENTS))
            return false;
        SDL_Event e;
        if (!SDL_PollEvent(&e))
            return false;
        translate(e);
    }
    event = std::move(g_pending.front());
    g_pending.pop_front();
    return true;
}

bool waitForEvent(int timeoutMs)
{
    if (!g_pending.empty())
        return true;
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_PumpEvents();
    // A peek with a null array only counts what SDL has queued, so events that are already pumped
    // return true at once.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return true;
    // With a null event SDL waits without removing anything, so the event stays for pollEvent. A
    // true result can still give no WindowEvent if the SDL event translates to nothing.
    return SDL_WaitEventTimeout(nullptr, timeoutMs) != 0;
}

void postCommandLine(const std::string& commandLine)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event e{};
    e.type = commandLineEventType();
    // The copy's owner is the event from here on. If SDL refuses the push, nothing else holds the
    // pointer, so it is deleted below.
    e.user.data1 = new std::string(commandLine);
    if (SDL_PushEvent(&e) != 1)
        delete static_cast<std::string*>(e.user.data1);
}

void setFileDropAccepted(bool accepted)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    const int state = accepted ? SDL_ENABLE : SDL_DISABLE;
    // All four drop events are switched together, so a drop's begin, files and completion are
    // never split between on and off.
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_EventState(type, state);
}

// Answers false until SDL's video system is up.
bool isVirtualKeyDown(uint32_t virtualKey)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    const uint16_t mod = static_cast<uint16_t>(SDL_GetModState());
    // Shift, Ctrl and Alt answer from SDL's modifier state, which follows the keyboard and is
    // also what SDL_SetModState sets.
    if (const uint16_t modBits = modifierBitsOf(virtualKey); modBits && (mod & modBits))
        return true;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Each held scancode is mapped through its keycode under the current Num Lock state. With Num
    // Lock off, a held keypad 8 answers for vk::Up, not vk::Numpad8.
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!state[scancode])
            continue;
        const auto code = static_cast<SDL_Scancode>(scancode);
        const uint32_t vkHeld = virtualKeyOf(SDL_GetKeyFromScancode(code), mod);
        if (vkHeld == virtualKey)
            return true;
        // The left and right variants of Shift, Ctrl and Alt answer for themselves too.
        const uint32_t sided = sidedVirtualKey(code);
        if (sided && sided == virtualKey)
            return true;
    }
    return false;
}

} // namespace NX2::platform
