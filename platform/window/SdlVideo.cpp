#include "platform/window/SdlVideo.h"

#include <SDL.h>

#include <cstdio>

namespace NX2::platform {

bool acquireVideo()
{
    // The engine decides itself when a full-screen window minimises and when closing quits.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Window: no video system: %s\n", SDL_GetError());
        return false;
    }
    // The video system and its OpenGL driver stay loaded until the process ends: unloading the
    // driver with the last window would cost every new window a reload, and Mesa's EGL driver
    // leaves a block behind each time it goes.
    static const bool keptForTheProcess = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)keptForTheProcess;
    return true;
}

void releaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

} // namespace NX2::platform
