#pragma once
// Ogg files with a Theora picture stream and a Vorbis sound stream, shared by the build-time video
// generator and the tests' clips. Both streams have fixed serials and neither encoder draws on the
// clock, so the same clip always gives the same bytes.
#include "OggVorbisFile.h"

#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace tools {

struct OggVideoClip {
    // The coded frame: a multiple of 16 each way. The picture lies inside it at its offset.
    int frameWidth = 64;
    int frameHeight = 64;
    int pictureWidth = 64;
    int pictureHeight = 64;
    int pictureX = 0;
    int pictureY = 0;
    int pixelFormat = TH_PF_420;
    int framesPerSecond = 25;
    int frames = 0;  // 0: no Theora stream
    int quality = 48;  // 0..63
    // Fills one frame's three planes (Y', Cb, Cr; sized for the pixel format).
    std::function<void(int frame, th_ycbcr_buffer planes)> paint;
    // Sound: channels 0 means no Vorbis stream.
    int channels = 0;
    int rate = 44100;
    std::vector<int16_t> samples;  // interleaved
    float soundQuality = 0.3f;
    // When non-zero, the identification header claims this frame size instead (a lying header).
    int claimedWidth = 0;
    int claimedHeight = 0;
};

namespace detail {

struct TimedPage {
    double time;
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> pageBytes(const ogg_page& page)
{
    std::vector<uint8_t> bytes(page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    return bytes;
}

inline void putBigEndian(unsigned char* at, int bytes, uint32_t value)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<unsigned char>(value & 0xFF);
}

} // namespace detail

// Empty when an encoder refuses the settings.
inline std::vector<uint8_t> encodeOggVideo(const OggVideoClip& clip)
{
    using detail::TimedPage;
    std::vector<uint8_t> bos, headers;
    std::vector<TimedPage> theoraPages, vorbisPages;
    auto append = [](std::vector<uint8_t>& to, const ogg_page& page) {
        const std::vector<uint8_t> bytes = detail::pageBytes(page);
        to.insert(to.end(), bytes.begin(), bytes.end());
    };

    if (clip.frames > 0) {
        th_info info;
        th_info_init(&info);
        info.frame_width = static_cast<ogg_uint32_t>(clip.frameWidth);
        info.frame_height = static_cast<ogg_uint32_t>(clip.frameHeight);
        info.pic_width = static_cast<ogg_uint32_t>(clip.pictureWidth);
        info.pic_height = static_cast<ogg_uint32_t>(clip.pictureHeight);
        info.pic_x = static_cast<ogg_uint32_t>(clip.pictureX);
        info.pic_y = static_cast<ogg_uint32_t>(clip.pictureY);
        info.colorspace = TH_CS_UNSPECIFIED;
        info.pixel_fmt = static_cast<th_pixel_fmt>(clip.pixelFormat);
        info.target_bitrate = 0;
        info.quality = clip.quality;
        info.fps_numerator = static_cast<ogg_uint32_t>(clip.framesPerSecond);
        info.fps_denominator = 1;
        info.aspect_numerator = 1;
        info.aspect_denominator = 1;
        info.keyframe_granule_shift = 6;
        th_enc_ctx* encoder = th_encode_alloc(&info);
        if (!encoder) {
            th_info_clear(&info);
            return {};
        }
        ogg_stream_state stream;
        ogg_stream_init(&stream, 0x5448454f);
        th_comment comment;
        th_comment_init(&comment);
        ogg_packet packet;
        bool first = true;
        while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
            if (first && clip.claimedWidth > 0 && packet.bytes >= 22) {
                unsigned char* id = packet.packet;
                detail::putBigEndian(id + 10, 2, static_cast<uint32_t>((clip.claimedWidth + 15) / 16));
                detail::putBigEndian(id + 12, 2, static_cast<uint32_t>((clip.claimedHeight + 15) / 16));
                detail::putBigEndian(id + 14, 3, static_cast<uint32_t>(clip.claimedWidth));
                detail::putBigEndian(id + 17, 3, static_cast<uint32_t>(clip.claimedHeight));
                id[20] = id[21] = 0;
            }
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            // The first header goes alone on the stream's first page.
            if (first)
                while (ogg_stream_flush(&stream, &page))
                    append(bos, page);
            first = false;
        }
        ogg_page page;
        while (ogg_stream_flush(&stream, &page))
            append(headers, page);

        const int chromaShiftX = clip.pixelFormat == TH_PF_444 ? 0 : 1;
        const int chromaShiftY = clip.pixelFormat == TH_PF_420 ? 1 : 0;
        std::vector<unsigned char> planes[3];
        th_ycbcr_buffer buffer;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? clip.frameWidth : clip.frameWidth >> chromaShiftX;
            const int h = p == 0 ? clip.frameHeight : clip.frameHeight >> chromaShiftY;
            planes[p].assign(static_cast<size_t>(w) * h, p == 0 ? 16 : 128);
            buffer[p].width = w;
            buffer[p].height = h;
            buffer[p].stride = w;
            buffer[p].data = planes[p].data();
        }
        for (int frame = 0; frame < clip.frames; ++frame) {
            if (clip.paint)
                clip.paint(frame, buffer);
            th_encode_ycbcr_in(encoder, buffer);
            const int last = frame + 1 == clip.frames;
            while (th_encode_packetout(encoder, last, &packet) > 0) {
                ogg_stream_packetin(&stream, &packet);
                while (last ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
                    const ogg_int64_t granule = ogg_page_granulepos(&page);
                    const double time = granule >= 0 ? th_granule_time(encoder, granule)
                                                     : (theoraPages.empty() ? 0.0 : theoraPages.back().time);
                    theoraPages.push_back({time, detail::pageBytes(page)});
                }
            }
        }
        while (ogg_stream_flush(&stream, &page))
            theoraPages.push_back({theoraPages.empty() ? 0.0 : theoraPages.back().time, detail::pageBytes(page)});
        ogg_stream_clear(&stream);
        th_comment_clear(&comment);
        th_encode_free(encoder);
        th_info_clear(&info);
    }

    if (clip.channels > 0) {
        const bool encoded = encodeVorbisPages(
            clip.samples, clip.channels, clip.rate, clip.soundQuality, 0x564f5242,
            [&](const ogg_page& page, OggPageKind kind) {
                if (kind == OggPageKind::Beginning) {
                    append(bos, page);
                } else if (kind == OggPageKind::Header) {
                    append(headers, page);
                } else {
                    const ogg_int64_t granule = ogg_page_granulepos(&page);
                    const double time = granule >= 0 ? static_cast<double>(granule) / clip.rate
                                                     : (vorbisPages.empty() ? 0.0 : vorbisPages.back().time);
                    vorbisPages.push_back({time, detail::pageBytes(page)});
                }
            });
        if (!encoded)
            return {};
    }

    // Every beginning page first, then the other headers, then the data pages in time order so
    // that a player reading straight through finds sound and pictures side by side.
    std::vector<uint8_t> bytes = bos;
    bytes.insert(bytes.end(), headers.begin(), headers.end());
    size_t t = 0, v = 0;
    while (t < theoraPages.size() || v < vorbisPages.size()) {
        const bool takeTheora =
            v >= vorbisPages.size() || (t < theoraPages.size() && theoraPages[t].time <= vorbisPages[v].time);
        const TimedPage& page = takeTheora ? theoraPages[t++] : vorbisPages[v++];
        bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
    }
    return bytes;
}

} // namespace tools
