/*
 * Holds the window's state as the engine sees it and turns platform window events into engine
 * messages. windowProc is the entry point: close and terminate requests come first, mouse and key
 * events are converted by handleMouse and handleKey, and the other events update the minimised,
 * active and fullscreen state. Positions are mapped from client pixels through the input factors
 * and offsets and then divided by the game-area scale, which updateGameArea keeps in step with the
 * window or screen size. Cursor requests are kept per cursor id with the owners that asked for
 * them; the highest id that has an owner wins, custom ids only while custom cursors are enabled.
 * Every message goes through the sender with POST_DRAIN and is skipped when there is no sender.
 */
#include "engine/app/GameWindow.h"

#include "engine/app/Application.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "platform/window/WindowEvent.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// Custom ids hide the system cursor so that it does not show over the custom one; any other
// unlisted id shows the arrow.
ShownCursor systemCursorFor(int id)
{
    switch (id) {
    case CURSOR_HAND:
    case CURSOR_HAND2: return ShownCursor::Hand;
    case CURSOR_TEXT: return ShownCursor::TextBeam;
    case CURSOR_WAIT: return ShownCursor::Wait;
    case CURSOR_ARROW_WAIT: return ShownCursor::ArrowWait;
    case CURSOR_NOT_ALLOWED: return ShownCursor::NotAllowed;
    case CURSOR_NONE: return ShownCursor::Hidden;
    // The desktop has no help cursor to offer: the arrow stands in for it.
    default: return id >= CURSOR_CUSTOM_FIRST ? ShownCursor::Hidden : ShownCursor::Arrow;
    }
}

// A client coordinate after the input mapping: positions left of or above the window
// (reported while the mouse is captured) become -1, those beyond it the client size.
float limitToClient(float value, int size)
{
    // Example with size 800: 400 stays 400, 850 gives 800, and -5 gives -1.
    if (value > 60000.0f || value < 0.0f)
        return -1.0f;
    if (value > static_cast<float>(size))
        return static_cast<float>(size);
    return value;
}

} // namespace

GameWindow::GameWindow(MessageSender* sender) : m_sender(sender) {}

GameWindow::~GameWindow() = default;

// Without a sender nothing is posted.
void GameWindow::post(uint32_t id)
{
    if (m_sender)
        m_sender->postMessage(Message(id), POST_DRAIN);
}

void GameWindow::postBool(uint32_t id, bool value)
{
    if (m_sender)
        m_sender->postMessage(Message(id, new TemplateMessageData<bool>(value)), POST_DRAIN);
}

void GameWindow::destroyWindow() {}

void GameWindow::show() {}

bool GameWindow::createWindow()
{
    updateGameArea();
    return hasHandle();
}

void GameWindow::setTitle(const utf8string& title)
{
    m_title = title;
    applyTitle();
}

void GameWindow::setSize(int width, int height)
{
    // Sets both the current and the windowed size, so the size comes back after a round trip
    // through full screen.
    m_width = m_windowedWidth = width;
    m_height = m_windowedHeight = height;
}

void GameWindow::setScreenSize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

void GameWindow::setAspectRatioLimits(float minimum, float maximum)
{
    m_minAspect = minimum;
    m_maxAspect = maximum;
}

void GameWindow::setBuiltFor(int width, int height)
{
    // A width of 0 or less means the width is not fixed; getShape passes this on to the game-area
    // sizing.
    m_fixedWidth = width > 0;
    m_builtForWidth = width;
    m_builtForHeight = height;
}

void GameWindow::setMinimised(bool minimised)
{
    // Only a change is acted on, so a repeated call posts no duplicate MSG_MINIMIZED.
    if (minimised == m_minimised)
        return;
    m_minimised = minimised;
    postBool(MSG_MINIMIZED, minimised);
    setMouseCapture(false);
    applyMinimised(minimised);
}

void GameWindow::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    setFullscreenFlag(fullscreen);
    // A refused switch to full screen clears the flag and returns to the window; a refused switch
    // to the window is left as it is.
    if (!switchFullscreen(fullscreen) && fullscreen) {
        setFullscreenFlag(false);
        switchFullscreen(false);
    }
    updateGameArea();
    show();
    // The mode in force: a refused full screen has fallen back to the window.
    postBool(MSG_FULLSCREEN_SWITCHED, m_fullscreen);
}

PixelRect GameWindow::getClientRect() const
{
    return {m_x, m_y, m_width, m_height};
}

bool GameWindow::canLeaveFullscreen() const
{
    const PixelRect rect = getClientRect();
    return m_width > rect.x && m_height > rect.y;
}

bool GameWindow::fitsOnScreen() const
{
    const PixelRect rect = getClientRect();
    return m_screenWidth > rect.x && m_screenHeight > rect.y;
}

void GameWindow::clampUnitSize()
{
    // repairUnitSize brings the unit size back within the shape's limits before it is stored.
    applyUnitSize(repairUnitSize({m_unitWidth, m_unitHeight}, getShape()));
}

GameAreaShape GameWindow::getShape() const
{
    return {m_fixedWidth, m_minAspect, m_maxAspect};
}

void GameWindow::applyUnitSize(const UnitSize& units)
{
    m_unitWidth = units.width;
    m_unitHeight = units.height;
}

void GameWindow::setUnitSize(float unitWidth, float unitHeight)
{
    // The raw values are stored first because clampUnitSize reads them back from the members.
    m_unitWidth = unitWidth;
    m_unitHeight = unitHeight;
    clampUnitSize();
}

void GameWindow::updateGameArea()
{
    const PixelRect client = getClientRect();
    // Full screen uses the screen size; in a window the client size is read back when there is a
    // handle, otherwise the last windowed size stands.
    if (m_fullscreen) {
        m_width = m_screenWidth;
        m_height = m_screenHeight;
    } else {
        if (hasHandle()) {
            m_windowedWidth = client.width;
            m_windowedHeight = client.height;
        }
        m_width = m_windowedWidth;
        m_height = m_windowedHeight;
    }
    // A window without a size (minimised, not yet shown) keeps the game area it had.
    applyUnitSize(unitSizeForWindow(m_width, m_height, {m_unitWidth, m_unitHeight}, getShape()));
}

float GameWindow::getScale() const
{
    return gameAreaScale(m_width, m_height, {m_unitWidth, m_unitHeight}, getShape());
}

PointF GameWindow::windowToGame(float x, float y) const
{
    const float scale = getScale();
    // Example: at scale 2, window point (300, 100) maps to game point (150, 50).
    return {x / scale, y / scale};
}

PointF GameWindow::clientToGame(int x, int y) const
{
    // The input factors and offsets map client pixels into window space first; the scale then maps
    // that into game units.
    return windowToGame(inputFactorX * static_cast<float>(x) - inputOffsetX,
                        inputFactorY * static_cast<float>(y) - inputOffsetY);
}

PointF GameWindow::getCursorPosition() const
{
    const PixelPoint client = cursorClientPosition();
    return clientToGame(client.x, client.y);
}

bool GameWindow::isInsideGameArea(PointF point) const
{
    // The area is half-open: a point at exactly m_unitWidth or m_unitHeight lies outside.
    return point.x >= 0.0f && point.x < m_unitWidth && point.y >= 0.0f && point.y < m_unitHeight;
}

// Cursor requests ----------------------------------------------------------------------------------

std::vector<const void*>& GameWindow::listenersFor(int cursorId)
{
    // operator[] creates an empty list for an id not yet seen; requestedCursorId skips empty
    // lists, so such an entry does no harm.
    return m_cursorRequests[cursorId];
}

void GameWindow::removeInputListener(int cursorId, const void* owner)
{
    auto found = m_cursorRequests.find(cursorId);
    if (found == m_cursorRequests.end())
        return;
    auto& owners = found->second;
    // Only the first matching entry is removed.
    auto entry = std::find(owners.begin(), owners.end(), owner);
    if (entry != owners.end())
        owners.erase(entry);
}

int GameWindow::requestedCursorId() const
{
    // Starts at CURSOR_ARROW, so ids at or below it never win; among the rest the highest id that
    // has an owner is chosen, with custom ids passed over while custom cursors are off.
    int best = CURSOR_ARROW;
    for (const auto& [id, owners] : m_cursorRequests) {
        if (owners.empty() || id <= best)
            continue;
        if (id >= CURSOR_CUSTOM_FIRST && !m_customCursorsEnabled)
            continue;
        best = id;
    }
    return best;
}

void GameWindow::updateCursor()
{
    // Inside the game area the requested cursor applies; outside it the arrow is shown.
    if (isInsideGameArea(getCursorPosition())) {
        const int id = requestedCursorId();
        // MSG_CURSOR_CHANGED is posted only when the chosen id changes, but the system cursor to
        // show is worked out again on every call.
        if (id != m_currentCursorId) {
            m_currentCursorId = id;
            // A custom cursor starts its animation when it becomes the current one.
            if (auto cursor = getCustomCursor()) {
                cursor->elapsed = 0;
                cursor->frameIndex = 0;
            }
            post(MSG_CURSOR_CHANGED);
        }
        m_shownCursor = systemCursorFor(id);
    } else if (m_shownCursor != ShownCursor::Arrow) {
        m_shownCursor = ShownCursor::Arrow;
        post(MSG_CURSOR_CHANGED);
    }
    // While a custom cursor has a frame to show inside the game area, the system cursor is hidden
    // whatever was chosen.
    applyCursor(isCustomCursorShown() ? ShownCursor::Hidden : m_shownCursor);
}

void GameWindow::setCustomCursor(int id, std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime)
{
    // Replaces any cursor stored under the same id.
    m_customCursors[id] = std::make_shared<CursorAnimation>(std::move(image), hotSpot, frameTime);
    post(MSG_CURSOR_CHANGED);
}

std::shared_ptr<CursorAnimation> GameWindow::getCustomCursor() const
{
    // An id below the custom range has no custom image, even if one was stored under it.
    if (m_currentCursorId < CURSOR_CUSTOM_FIRST)
        return nullptr;
    auto found = m_customCursors.find(m_currentCursorId);
    return found == m_customCursors.end() ? nullptr : found->second;
}

bool GameWindow::isCustomCursorShown() const
{
    auto cursor = getCustomCursor();
    return cursor && cursor->getCurrentFrame() && isInsideGameArea(getCursorPosition());
}

void GameWindow::advanceCustomCursor(int ms)
{
    // A message is posted only when advance returns true.
    if (isCustomCursorShown() && getCustomCursor()->advance(ms))
        post(MSG_CURSOR_CHANGED);
}

// The window procedure -----------------------------------------------------------------------------

bool GameWindow::handleMouse(const platform::WindowEvent& event)
{
    uint32_t id = 0;
    switch (event.kind) {
    case platform::EventKind::MouseMove:
        id = MSG_MOUSE_MOVED;
        // Tracking is set on every move and cleared by MouseLeave.
        m_mouseTracking = true;
        break;
    case platform::EventKind::MouseDown:
        // Any button that is neither left nor middle counts as the right one.
        id = event.button == platform::ButtonLeft    ? MSG_MOUSE_LEFT_DOWN
           : event.button == platform::ButtonMiddle ? MSG_MOUSE_MIDDLE_DOWN
                                                    : MSG_MOUSE_RIGHT_DOWN;
        // A double click does not start a capture; a release of any button ends it.
        if (!event.doubleClick)
            setMouseCapture(true);
        break;
    case platform::EventKind::MouseUp:
        id = event.button == platform::ButtonLeft    ? MSG_MOUSE_LEFT_UP
           : event.button == platform::ButtonMiddle ? MSG_MOUSE_MIDDLE_UP
                                                    : MSG_MOUSE_RIGHT_UP;
        setMouseCapture(false);
        break;
    default:
        return false;
    }

    auto data = std::make_shared<MouseMessageData>();
    if (event.heldButtons & platform::ButtonLeft)
        data->buttons |= MOUSE_LEFT;
    if (event.heldButtons & platform::ButtonRight)
        data->buttons |= MOUSE_RIGHT;
    if (event.heldButtons & platform::ButtonMiddle)
        data->buttons |= MOUSE_MIDDLE;
    if (event.modifiers & platform::ModShift)
        data->buttons |= MOUSE_SHIFT;
    if (event.modifiers & platform::ModControl)
        data->buttons |= MOUSE_CONTROL;
    // Example: with factor 1, offset 0 and scale 2, a press at client (100, 40) is sent as game
    // (50, 20); a position off the window becomes -1 before the division, -0.5 in game units.
    const float x = limitToClient(inputFactorX * static_cast<float>(event.x) - inputOffsetX, m_width);
    const float y = limitToClient(inputFactorY * static_cast<float>(event.y) - inputOffsetY, m_height);
    const PointF game = windowToGame(x, y);
    data->x = game.x;
    data->y = game.y;
    data->doubleClick = event.doubleClick;
    data->pointerIndex = 0;
    if (m_sender)
        m_sender->postMessage(Message(id, data), POST_DRAIN);
    return true;
}

bool GameWindow::handleKey(const platform::WindowEvent& event)
{
    uint32_t id = 0;
    switch (event.kind) {
    case platform::EventKind::KeyDown: id = MSG_KEY_DOWN; break;
    case platform::EventKind::KeyUp: id = MSG_KEY_UP; break;
    case platform::EventKind::Character: id = MSG_CHAR; break;
    default: return false;
    }

    auto data = std::make_shared<KeyboardMessageData>();
    if (id == MSG_CHAR) {
        data->character = event.codePoint;
        data->key = 0;
        data->location = 0;
        data->specificKey = 0;
    } else {
        const uint32_t code = translateVirtualKey(event.virtualKey);
        const uint32_t vk = event.virtualKey;
        // A key without a translation is kept only as a letter or digit, with its virtual-key
        // value as the character; anything else returns false so windowProc goes on to its other
        // events.
        if (code == 0) {
            const bool letterOrDigit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
            if (!letterOrDigit)
                return false;
            data->character = vk;
        } else {
            data->character = characterOfKeyCode(code);
        }
        data->key = code;

        if (id == MSG_KEY_DOWN) {
            // Escape leaves full screen only when fitsOnScreen allows it, Alt+Enter toggles full
            // screen and Ctrl+P posts the print message; the key message is still posted
            // afterwards.
            if (code == KEY_ESCAPE) {
                if (fitsOnScreen())
                    setFullscreen(false);
            } else if (code == KEY_ENTER && (event.modifiers & platform::ModAlt)) {
                setFullscreen(!m_fullscreen);
            } else if (data->character == 'P' && (event.modifiers & platform::ModControl)) {
                post(MSG_PRINT_KEY);
            }
        }

        // location is 1 for a standard key and 2 for an extended one; for the generic Shift,
        // Control and Alt the extended bit is also added to the left-hand code to give
        // specificKey.
        const uint32_t extended = event.extendedKey ? 1 : 0;
        data->location = 1 + extended;
        data->specificKey = code;
        switch (code) {
        case KEY_SHIFT: data->specificKey = KEY_LSHIFT + extended; break;
        case KEY_CONTROL: data->specificKey = KEY_LCONTROL + extended; break;
        case KEY_ALT: data->specificKey = KEY_LALT + extended; break;
        case KEY_LWIN:
        case KEY_RWIN: data->key = KEY_WIN; break;
        default: break;
        }
        // Checked on code, not specificKey, so a generic Shift, Control or Alt keeps location 1 or
        // 2 while side-specific keys and the range from KEY_LALT to KEY_WIN report 0.
        if (code == KEY_LSHIFT || code == KEY_RSHIFT || code == KEY_LCONTROL || code == KEY_RCONTROL ||
            (code >= KEY_LALT && code <= KEY_WIN))
            data->location = 0;
    }
    data->repeat = event.repeat;
    // Only a non-zero character gets a text, folded by caseFoldCodePoint.
    if (data->character)
        data->text = caseFoldCodePoint(data->character);
    if (m_sender)
        m_sender->postMessage(Message(id, data), POST_DRAIN);
    return true;
}

void GameWindow::windowProc(const platform::WindowEvent& event)
{
    using platform::EventKind;
    if (event.kind == EventKind::Close) {
        // A close request leaves the minimised state before the listeners are asked.
        setMinimised(false);
        auto cancel = std::make_shared<CancelMessage>();
        if (m_sender)
            m_sender->postMessage(Message(MSG_CLOSE_REQUESTED, cancel), POST_DRAIN);
        // cancelled is read straight after posting, so only a listener that answers during the
        // post can keep the window open.
        if (cancel->cancelled)
            return;
        hideWindow();
        m_closeAccepted = true;
        if (Application* app = Application::getInstance())
            app->quit();
        return;
    }
    if (event.kind == EventKind::Terminate) {
        // Told to end from outside (Ctrl+C in the terminal, a kill): nobody is at the window to
        // answer a question, so the program ends as after a yes, saving on its way out.
        m_closeAccepted = true;
        if (Application* app = Application::getInstance())
            app->quit();
        return;
    }
    // Mouse and key events end here; only what neither handles reaches the switch.
    if (handleMouse(event) || handleKey(event))
        return;

    switch (event.kind) {
    case EventKind::Minimised:
        if (!m_minimised) {
            m_minimised = true;
            postBool(MSG_MINIMIZED, true);
        }
        break;
    case EventKind::Restored:
        if (m_minimised) {
            m_minimised = false;
            postBool(MSG_MINIMIZED, false);
        }
        // Restored also refreshes the game area and posts MSG_RESIZED, whether or not the window
        // was minimised.
        updateGameArea();
        post(MSG_RESIZED);
        break;
    case EventKind::Maximised:
        // Maximising the window is taken as a request for full screen.
        setFullscreen(true);
        break;
    case EventKind::Activated:
        if (!m_active) {
            m_active = true;
            // In full screen, losing focus also minimises the window and regaining it restores it;
            // a window keeps its state either way.
            if (m_fullscreen)
                setMinimised(false);
            postBool(MSG_ACTIVATED, true);
        }
        break;
    case EventKind::Deactivated:
        if (m_active) {
            m_active = false;
            if (m_fullscreen)
                setMinimised(true);
            postBool(MSG_ACTIVATED, false);
        }
        break;
    case EventKind::DisplayChanged:
        // Only in a window: it is moved and listeners are told that full screen is off.
        if (!m_fullscreen) {
            moveWindow();
            postBool(MSG_FULLSCREEN_SWITCHED, false);
        }
        break;
    case EventKind::MouseWheel: {
        auto data = std::make_shared<ScrollMessageData>();
        data->x = 0.0f;
        // Only the vertical wheel amount is passed on; x is always 0 here.
        data->y = event.wheel;
        data->wheel = true;
        if (m_sender)
            m_sender->postMessage(Message(MSG_MOUSE_WHEEL, data), POST_DRAIN);
        break;
    }
    case EventKind::MouseLeave:
        m_mouseTracking = false;
        post(MSG_MOUSE_LEAVE);
        break;
    case EventKind::FilesDropped: {
        auto data = std::make_shared<DragDropMessageData>();
        for (const std::string& file : event.files)
            data->value.emplace_back(file);
        // The drop point stays in client pixels.
        data->x = limitToClient(inputFactorX * static_cast<float>(event.x) - inputOffsetX, m_width);
        data->y = limitToClient(inputFactorY * static_cast<float>(event.y) - inputOffsetY, m_height);
        if (m_sender)
            m_sender->postMessage(Message(MSG_FILES_DROPPED, data), POST_DRAIN);
        break;
    }
    case EventKind::CommandLine:
        // A second copy of the program handed over: the player expects this window in front.
        raise();
        if (m_sender)
            m_sender->postMessage(
                Message(MSG_COMMAND_LINE, new TemplateMessageData<utf8string>(utf8string(event.text))), POST_DRAIN);
        break;
    default:
        break;
    }
}

} // namespace NX2
