/*
 * Builds Ogg test clips through the same `tools::encodeOggVideo` path as the real encoder tool.
 * `videoClip` copies `ClipOptions` into an `OggVideoClip`, paints every Theora plane through a
 * callback and, when channels are asked for, fills interleaved sine samples. `greyOf` and
 * `frameOfPixel` form a pair: each picture is painted one grey that encodes its number, and a
 * decoded pixel turns back into that number.
 */
#include "support/VideoFixtures.h"

#include "../../tools/common/OggTheoraFile.h"

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
#define NX2_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NX2_LEAK_CHECKED 1
#endif
#endif
#ifdef NX2_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace fixtures {

// Luma rises 6 per picture from 40 and is capped at 250, so picture 5 is 70 and pictures 35 and
// later all read 250. Chroma 128 keeps the colour neutral grey.
YCbCr greyOf(int frame) { return {static_cast<uint8_t>(std::min(40 + 6 * frame, 250)), 128, 128}; }

int frameOfPixel(uint32_t argb)
{
    // Grey: the three channels agree within the codec's error.
    const int red = static_cast<int>((argb >> 16) & 0xFF);
    const int green = static_cast<int>((argb >> 8) & 0xFF);
    const int blue = static_cast<int>(argb & 0xFF);
    if (std::abs(red - green) > 4 || std::abs(green - blue) > 4)
        return -1;
    // Undoes the video-range conversion, in which green ≈ 1.164 × (Y − 16). Picture 5 (Y 70)
    // decodes to green ≈ 63, which gives 63 / 1.164 + 16 ≈ 70.1, and (70.1 − 40) / 6 rounds to 5.
    const double luma = green / 1.164 + 16.0;
    return static_cast<int>(std::lround((luma - 40.0) / 6.0));
}

std::vector<uint8_t> videoClip(const ClipOptions& options)
{
    tools::OggVideoClip clip;
    clip.frameWidth = options.width;
    clip.frameHeight = options.height;
    // An unset picture size takes whatever is left of the frame past the picture's offset.
    clip.pictureWidth = options.pictureWidth ? options.pictureWidth : options.width - options.pictureX;
    clip.pictureHeight = options.pictureHeight ? options.pictureHeight : options.height - options.pictureY;
    clip.pictureX = options.pictureX;
    clip.pictureY = options.pictureY;
    clip.framesPerSecond = options.framesPerSecond;
    clip.frames = options.frames;
    clip.claimedWidth = options.claimedWidth;
    clip.claimedHeight = options.claimedHeight;
    const auto pixel = options.pixel;
    clip.paint = [pixel](int frame, th_ycbcr_buffer planes) {
        for (int p = 0; p < 3; ++p) {
            // Chroma planes may be smaller than luma. A 64-wide luma plane with 32-wide chroma
            // gives scale 2, so the pixel callback always gets frame-pixel coordinates.
            const int scaleX = planes[0].width / planes[p].width;
            const int scaleY = planes[0].height / planes[p].height;
            for (int y = 0; y < planes[p].height; ++y)
                for (int x = 0; x < planes[p].width; ++x) {
                    const YCbCr c = pixel ? pixel(frame, x * scaleX, y * scaleY) : greyOf(frame);
                    planes[p].data[y * planes[p].stride + x] = p == 0 ? c.y : p == 1 ? c.cb : c.cr;
                }
        }
    };
    clip.channels = options.channels;
    clip.rate = options.rate;
    if (options.channels > 0) {
        // By default the sound lasts as long as the pictures, with at least one picture's worth.
        // 10 pictures at 25 fps and 44100 Hz give 17640 frames; 0 pictures give 1764. The product
        // is taken in 64 bits so rate × frames cannot overflow.
        const int frames = options.soundFrames >= 0
                               ? options.soundFrames
                               : static_cast<int>(static_cast<int64_t>(options.rate) * std::max(options.frames, 1) /
                                                  options.framesPerSecond);
        clip.samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(options.channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < options.channels; ++c)
                clip.samples[static_cast<size_t>(i) * options.channels + c] = static_cast<int16_t>(
                    std::lround(12000.0 * std::sin(2 * M_PI * options.toneHz * (c + 1) * i / options.rate)));
    }
#ifdef NX2_LEAK_CHECKED
    // libvorbisenc's six-channel set-up keeps one block for ever: the library's, not ours.
    __lsan::ScopedDisabler libraryLeak;
#endif
    return tools::encodeOggVideo(clip);
}

} // namespace fixtures
