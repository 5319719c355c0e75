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

// Starts the desktop's opener ("xdg-open") with target as its one argument: an argument
// vector, never a shell. The child is reaped in the background. Returns its process id, 0 on failure.
int launchDesktopOpener(const std::string& target);

} // namespace NX2::os
