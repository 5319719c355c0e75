#pragma once
// Whether a window manager looks after the display's windows. SDL's desktop full screen on X11 is
// a request to the window manager: on a display without one (a bare X server, a kiosk) nothing
// answers it, and the window keeps its windowed size while SDL reports the screen's.

struct SDL_Window;

namespace NX2::platform {

// True unless the window is on an X display that no window manager has claimed.
bool windowManagerTakesFullScreen(SDL_Window* window);

// Returns once the window manager has put its frame round a window just shown, so that SDL knows
// the frame's borders; at once where no window manager frames the window. The manager answers in
// its own time: this waits a second at most.
void awaitWindowFrame(SDL_Window* window);

} // namespace NX2::platform
