// The program itself at a first start, in full screen on a real (virtual) X display of the sizes of
// most computers' screens: the name card that greets a new player stands whole on the screen, as
// the display shows it. Runs from tests.cmake under xvfb-run, without a window manager; skipped in
// the headless run.
#include "support/GameRun.h"
#include "support/ReferencePicture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The card's picture: a brown border 14 pixels wide round a cream face, 1100 x 900 in all.
constexpr int kFace[3] = {250, 236, 210};
constexpr int kBorder[3] = {120, 70, 40};
constexpr float kFaceAspect = (1100.0f - 28.0f) / (900.0f - 28.0f);

bool near(const uint8_t* pixel, const int (&colour)[3], int by)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > by)
            return false;
    return true;
}

// What the display shows on its whole screen.
NX2Test::RgbPicture grabScreen(Display* display)
{
    NX2Test::RgbPicture picture;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return picture;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            picture.rgb.push_back(static_cast<uint8_t>((p & image->red_mask) >> 16));
            picture.rgb.push_back(static_cast<uint8_t>((p & image->green_mask) >> 8));
            picture.rgb.push_back(static_cast<uint8_t>(p & image->blue_mask));
        }
    XDestroyImage(image);
    return picture;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// Where the card's face shows, and "" when the card stands whole there: its border on every side
// inside the screen and the face as wide for its height as the picture's.
std::string cardOn(const NX2Test::RgbPicture& screen, Box& face)
{
    face = Box{screen.width, screen.height, -1, -1};
    auto at = [&screen](int x, int y) { return &screen.rgb[(static_cast<size_t>(y) * screen.width + x) * 3]; };
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (near(at(x, y), kFace, 6)) {
                face.left = std::min(face.left, x);
                face.right = std::max(face.right, x);
                face.top = std::min(face.top, y);
                face.bottom = std::max(face.bottom, y);
            }
    if (face.empty())
        return "no card shows";
    std::ostringstream found;
    found << "the card's face shows from (" << face.left << ", " << face.top << ") to (" << face.right << ", "
          << face.bottom << ") on a screen of " << screen.width << " x " << screen.height;
    const int middleX = (face.left + face.right) / 2;
    const int middleY = (face.top + face.bottom) / 2;
    // The border lies a few pixels out from the face on each side.
    auto borderBy = [&](int x, int y, int dx, int dy) {
        for (int step = 1; step <= 6; ++step) {
            const int px = x + dx * step, py = y + dy * step;
            if (px < 0 || py < 0 || px >= screen.width || py >= screen.height)
                return false;
            if (near(at(px, py), kBorder, 30))
                return true;
        }
        return false;
    };
    if (!borderBy(middleX, face.top, 0, -1) || !borderBy(middleX, face.bottom, 0, 1) ||
        !borderBy(face.left, middleY, -1, 0) || !borderBy(face.right, middleY, 1, 0))
        return found.str() + ", cut off on a side";
    const float aspect = float(face.right - face.left + 1) / float(face.bottom - face.top + 1);
    if (std::abs(aspect - kFaceAspect) > 0.03f)
        return found.str() + ", not as wide for its height as the card";
    // The title's white letters in the face's top fifth.
    int white = 0;
    for (int y = face.top; y < face.top + (face.bottom - face.top) / 5; ++y)
        for (int x = face.left; x <= face.right; ++x)
            white += at(x, y)[0] > 235 && at(x, y)[1] > 235 && at(x, y)[2] > 235 ? 1 : 0;
    if (white < 200)
        return found.str() + ", without its title";
    return std::string();
}

TEST(FullScreenFirstStart, TheNameCardStandsWholeOnTheScreen)
{
    if (!std::getenv("NX2_REAL_SCREEN"))
        GTEST_SKIP() << "needs a real display (run through xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const fs::path data = NX2Test::copyBuiltData("fullscreen");
    ASSERT_FALSE(data.empty());
    const fs::path output = data / "program-output.txt";
    const std::string program = NX2Test::binaryPath("/app/restaurant");
    // The saved-data folders are the test's own, empty: a first start, full screen by default.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(data.c_str()) != 0 || !std::freopen(output.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "w", stdout))
            _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);

    // The splash shows its picture for some seconds before the card opens and fades in.
    NX2Test::RgbPicture screen;
    Box face, before;
    std::string fault = "no card shows";
    for (int look = 0; look < 240; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        screen = grabScreen(display);
        ASSERT_GT(screen.width, 0);
        fault = cardOn(screen, face);
        const bool settled = !face.empty() && face.left == before.left && face.top == before.top &&
                             face.right == before.right && face.bottom == before.bottom;
        before = face;
        if (settled && fault.empty())
            break;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!fault.empty())
        NX2Test::writePngPicture(NX2Test::binaryPath("/fullscreen-first-start.png"), screen);
    EXPECT_EQ(fault, "") << "(the screen is in the build folder as fullscreen-first-start.png)";
    std::error_code ignored;
    fs::remove_all(data, ignored);
}

} // namespace
