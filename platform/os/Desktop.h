#pragma once
// The desktop services: message boxes, the clipboard and handing addresses to the desktop's opener.
// Each answers plainly when there is no display, so headless runs never block.

#include <string>
#include <vector>

namespace NX2::os {

// False under the off-screen and dummy video drivers and without an X11 or Wayland display.
bool hasDisplay();

struct MessageBoxButton {
    int id;             // returned when chosen
    std::string label;
};

// A modal warning box with the buttons in order (the first is the Return-key default, a button
// whose id is escapeId the Escape-key one). chosen is -1 when the box was closed without a button.
// False when no box could be shown.
bool showMessageBox(const std::string& text, const std::string& caption,
                    const std::vector<MessageBoxButton>& buttons, int escapeId, int& chosen);

// Clipboard text through the video system of the window layer; empty or false without it.
std::string clipboardText();
bool setClipboardText(const std::string& text);

// Runs a desktop program (argv[0] looked up in PATH) with an argument vector, never through a
// shell. wait: waits for its end and answers whether it succeeded; otherwise answers whether it
// started, and the child is reaped in the background.
bool runDesktopProgram(const std::vector<std::string>& argv, bool wait);

// The pointer on the screen in pixels; false without a video system.
bool globalCursorPosition(int& x, int& y);

} // namespace NX2::os
