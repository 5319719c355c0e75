#pragma once
// The game window as the engine sees it: its size in pixels, the game area in game units and
// the scale between them, the full-screen, minimised, active and session states, and the cursor
// to show. Every change is announced as an engine message through the application's sender.
//
// This class holds the logic and runs without a desktop window (tests use it as it is);
// GameWindowSDL puts a real window under it. windowProc turns the platform's window events
// into engine messages.

#include "engine/app/WindowFitting.h"
#include "engine/app/utf8string.h"
#include "engine/render/Geometry.h"
#include "engine/widgets/CursorAnimation.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace NX2 {

namespace platform {
struct WindowEvent;
}

class MessageSender;

// Cursor ids: requests for these, and for 1000 and above (custom cursors the engine draws).
enum CursorId : int {
    CURSOR_ARROW = 0,
    CURSOR_HAND = 1,
    CURSOR_HAND2 = 2,
    CURSOR_TEXT = 3,
    CURSOR_WAIT = 4,
    CURSOR_ARROW_WAIT = 5,
    CURSOR_HELP = 6,
    CURSOR_NOT_ALLOWED = 7,
    CURSOR_NONE = 8,
    CURSOR_CUSTOM_FIRST = 1000,
};

// What the window shows of the system's cursors; Hidden while none (or a custom one) is shown.
enum class ShownCursor { Arrow, Hand, TextBeam, Wait, ArrowWait, NotAllowed, Hidden };

using PixelPoint = Point_t<int>;
// {x, y, width, height} in pixels.
using PixelRect = Rectangle_t<int>;

class GameWindow {
public:
    explicit GameWindow(MessageSender* sender);
    virtual ~GameWindow();

    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    virtual void destroyWindow();
    virtual void show();
    virtual void setMinimised(bool minimised);
    virtual void setFullscreen(bool fullscreen);
    virtual PointF windowToGame(float x, float y) const;
    virtual void setTitle(const utf8string& title);
    virtual bool fitsOnScreen() const;
    // No display mode is ever fixed here: full screen can always be asked for, and leaving it
    // needs a window that reaches past its client rectangle's corner.
    bool canLeaveFullscreen() const;
    bool canEnterFullscreen() const { return true; }
    virtual bool canMaximise() const { return true; }
    virtual void updateGameArea();
    // The cursor steps through the frames of image.
    virtual void setCustomCursor(int id, std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime);
    virtual void setCustomCursorsEnabled(bool enabled) { m_customCursorsEnabled = enabled; }
    virtual bool isCustomCursorShown() const;
    virtual void advanceCustomCursor(int ms);
    virtual std::shared_ptr<CursorAnimation> getCustomCursor() const;
    virtual void updateCursor();
    virtual PixelRect getClientRect() const;
    virtual void setAcceptFiles(bool) {}
    virtual void requestFullscreen(bool fullscreen) { setFullscreen(fullscreen); }
    virtual void setFullscreenFlag(bool fullscreen) { m_fullscreen = fullscreen; }
    virtual bool createWindow();
    virtual void moveWindow() {}
    virtual PixelRect getWindowRect() const { return getClientRect(); }

    // Takes one pending desktop event through the window procedure; false when none is pending
    // (always, for a window without a desktop window).
    virtual bool dispatchOneEvent() { return false; }
    // Restores and raises the window (a second copy of the program hands over to this one).
    virtual void raise() {}

    // The window procedure: one platform event in, engine messages out (posted to the sender).
    void windowProc(const platform::WindowEvent& event);
    // Answers whether the event was a mouse event (and then posts its message).
    bool handleMouse(const platform::WindowEvent& event);
    // Answers whether the event was a key or character (and then posts its message).
    bool handleKey(const platform::WindowEvent& event);

    // Factor from game units to window pixels; the render task scales the frame by it.
    float getScale() const;

    // Cursor requests: owners stand in the vector of the id they want (more than once if they like).
    std::vector<const void*>& listenersFor(int cursorId);
    void removeInputListener(int cursorId, const void* owner);

    // The unit size from the configured one (a non-positive side follows the other), within the
    // aspect limits; the same repair updateGameArea applies.
    void setUnitSize(float unitWidth, float unitHeight);
    void setBuiltFor(int width, int height);

    // Where the pointer is in game units (client pixels through the input factor and offset).
    PointF getCursorPosition() const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    void setSize(int width, int height);
    float getUnitWidth() const { return m_unitWidth; }
    float getUnitHeight() const { return m_unitHeight; }
    int getBuiltForWidth() const { return m_builtForWidth; }
    int getBuiltForHeight() const { return m_builtForHeight; }
    bool isFixedWidth() const { return m_fixedWidth; }
    float getMinAspectRatio() const { return m_minAspect; }
    float getMaxAspectRatio() const { return m_maxAspect; }
    void setAspectRatioLimits(float minimum, float maximum);
    int getScreenWidth() const { return m_screenWidth; }
    int getScreenHeight() const { return m_screenHeight; }
    void setScreenSize(int width, int height);
    const utf8string& getTitle() const { return m_title; }
    bool isFullscreen() const { return m_fullscreen; }
    bool isActive() const { return m_active; }
    bool isMinimised() const { return m_minimised; }
    bool isSessionAway() const { return m_sessionAway; }
    bool areCustomCursorsEnabled() const { return m_customCursorsEnabled; }
    int getCurrentCursorId() const { return m_currentCursorId; }
    ShownCursor getShownCursor() const { return m_shownCursor; }
    MessageSender* getMessageSender() const { return m_sender; }
    // Set by a close that no listener vetoed.
    bool isCloseAccepted() const { return m_closeAccepted; }

    // Window pixel p maps to factor × p − offset; the renderer sets them when its back buffer
    // and the window differ.
    float inputOffsetX = 0.0f;
    float inputOffsetY = 0.0f;
    float inputFactorX = 1.0f;
    float inputFactorY = 1.0f;

protected:
    // The platform below; the plain window has none.
    virtual bool hasHandle() const { return false; }
    virtual PixelPoint cursorClientPosition() const { return m_cursorClientPosition; }
    virtual void applyCursor(ShownCursor cursor) { m_appliedCursor = cursor; }
    virtual void setMouseCapture(bool) {}
    virtual void applyMinimised(bool) {}
    // Switches the desktop window; false when full screen could not be had.
    virtual bool switchFullscreen(bool) { return true; }
    virtual void hideWindow() {}
    virtual void applyTitle() {}

    void post(uint32_t id);
    void postBool(uint32_t id, bool value);
    PointF clientToGame(int x, int y) const;
    bool isInsideGameArea(PointF point) const;
    int requestedCursorId() const;
    void clampUnitSize();
    GameAreaShape getShape() const;
    void applyUnitSize(const UnitSize& units);

    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_windowedWidth = 0;
    int m_windowedHeight = 0;
    float m_minAspect = 4.0f / 3.0f;
    float m_maxAspect = 16.0f / 9.0f;
    int m_screenWidth = 1024;
    int m_screenHeight = 768;
    float m_unitWidth = 1024.0f;
    float m_unitHeight = 768.0f;
    int m_builtForWidth = 1024;
    int m_builtForHeight = 768;
    utf8string m_title = "<untitled>";
    bool m_fullscreen = false;
    bool m_active = true;
    bool m_minimised = false;
    bool m_customCursorsEnabled = true;
    MessageSender* m_sender;
    int m_currentCursorId = 0;
    bool m_sessionAway = false;
    bool m_fixedWidth = true;
    bool m_mouseTracking = false;
    bool m_closeAccepted = false;
    ShownCursor m_shownCursor = ShownCursor::Arrow;
    ShownCursor m_appliedCursor = ShownCursor::Arrow;
    PixelPoint m_cursorClientPosition{-1, -1};
    std::unordered_map<int, std::shared_ptr<CursorAnimation>> m_customCursors;
    std::unordered_map<int, std::vector<const void*>> m_cursorRequests;

    friend class GameWindowTestAccess;
};

} // namespace NX2
