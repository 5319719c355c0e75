#pragma once
// Ogg Vorbis output shared by the build-time sound generator and the tests' fixtures. The encoder
// is seeded with a fixed stream serial, so the same samples always give the same bytes.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace tools {

// Where a page of an encoded stream stands: the stream's first page (its first header alone), the
// pages of its other headers, or a data page.
enum class OggPageKind { Beginning, Header, Data };
using OggPageSink = std::function<void(const ogg_page& page, OggPageKind kind)>;

// Encodes interleaved (frames of channels 16-bit samples; quality from -0.1 to 1.0) as a Vorbis
// stream of that serial, handing each page to sink in order. False when the encoder refuses the
// layout.
inline bool encodeVorbisPages(const std::vector<int16_t>& interleaved, int channels, int rate, float quality,
                              int serial, const OggPageSink& sink)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The stream's first page carries the first header alone.
    for (OggPageKind kind = OggPageKind::Beginning; ogg_stream_flush(&stream, &page); kind = OggPageKind::Header)
        sink(page, kind);

    const size_t frames = interleaved.size() / channels;
    const size_t piece = 1024;
    for (size_t at = 0;; at += piece) {
        const size_t n = at < frames ? std::min(piece, frames - at) : 0;
        if (n) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = interleaved[(at + f) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0: the end of the stream
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    sink(page, OggPageKind::Data);
            }
        }
        if (!n)
            break;
    }
    while (ogg_stream_flush(&stream, &page))
        sink(page, OggPageKind::Data);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

// interleaved holds frames of channels 16-bit samples; quality runs from -0.1 to 1.0.
// Empty when the encoder refuses the layout.
inline std::vector<uint8_t> encodeOggVorbis(const std::vector<int16_t>& interleaved, int channels, int rate,
                                            float quality = 0.4f)
{
    std::vector<uint8_t> bytes;
    const bool encoded = encodeVorbisPages(interleaved, channels, rate, quality, 0x4e583253,
                                           [&bytes](const ogg_page& page, OggPageKind) {
                                               bytes.insert(bytes.end(), page.header, page.header + page.header_len);
                                               bytes.insert(bytes.end(), page.body, page.body + page.body_len);
                                           });
    return encoded ? bytes : std::vector<uint8_t>();
}

} // namespace tools
