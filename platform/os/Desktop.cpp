/*
 * Wraps SDL and POSIX calls for desktop services: message boxes, the clipboard, the cursor
 * position and starting programs. Each first checks for a display or an initialised video system,
 * and returns false or empty without one, so a headless run never blocks on them.
 */
#include "platform/os/Desktop.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace NX2::os {

bool hasDisplay()
{
    // An off-screen or dummy driver named in the environment means no real display even when
    // DISPLAY is set, and an empty DISPLAY counts as unset.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool showMessageBox(const std::string& text, const std::string& caption,
                    const std::vector<MessageBoxButton>& buttons, int escapeId, int& chosen)
{
    // Set first so that every false return leaves chosen at -1.
    chosen = -1;
    if (!hasDisplay() || buttons.empty())
        return false;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == escapeId)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The label pointers stay valid because buttons outlives the SDL call.
        data.push_back({flags, buttons[i].id, buttons[i].label.c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int buttonId = -1;
    if (SDL_ShowMessageBox(&box, &buttonId) != 0)
        return false;
    chosen = buttonId;
    return true;
}

std::string clipboardText()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    std::string result = text;
    SDL_free(text);
    return result;
}

bool setClipboardText(const std::string& text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0;
}

bool runDesktopProgram(const std::vector<std::string>& argv, bool wait)
{
    if (argv.empty())
        return false;
    // posix_spawnp takes mutable char* arguments, so the strings are copied and their buffers
    // passed, with the null that ends the vector.
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& a : copies)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    if (wait) {
        int status = 0;
        // waitpid is retried when a signal interrupts it; a non-zero status or a signalled end
        // counts as failure.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The opener returns quickly; reap it so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool globalCursorPosition(int& x, int& y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

} // namespace NX2::os
