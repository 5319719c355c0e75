#pragma once
// Ogg video clips for tests, written by the same encoder code as the demo's video: Theora only,
// Vorbis only or both, mono or stereo sound, a picture inside a larger frame, a lying header.

#include <cstdint>
#include <functional>
#include <vector>

namespace fixtures {

struct YCbCr {
    uint8_t y = 16, cb = 128, cr = 128;
};

struct ClipOptions {
    // The coded frame (a multiple of 16 each way); the picture defaults to the whole frame.
    int width = 64;
    int height = 64;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int pictureX = 0;
    int pictureY = 0;
    int framesPerSecond = 25;
    int frames = 0;  // 0: no pictures
    // The colour at a frame pixel; by default each picture is one grey telling its number
    // (greyOf(frame)).
    std::function<YCbCr(int frame, int x, int y)> pixel;
    int channels = 0;  // 0: no sound
    int rate = 44100;
    int soundFrames = -1;  // -1: as long as the pictures
    double toneHz = 440.0;
    int claimedWidth = 0;  // a header that claims another frame size
    int claimedHeight = 0;
};

// The grey of picture n: luma 40 + 6n (up to picture 35).
YCbCr greyOf(int frame);
// The picture number a converted grey pixel (0xAARRGGBB) shows, -1 when it shows none.
int frameOfPixel(uint32_t argb);

std::vector<uint8_t> videoClip(const ClipOptions& options);

} // namespace fixtures
