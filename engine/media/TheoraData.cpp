/*
 * Plays an Ogg file's first Theora picture stream and first Vorbis sound stream against a playback
 * clock. openStream identifies the streams from the beginning pages, reads three header packets of
 * each, makes the decoder and the picture image, and opens a sound stream. Each decode call then
 * fills a ring of two sound blocks and decodes pictures up to the clock, reading the file in
 * chunks when packets run out, and converts the picture due into the image through fixed-point
 * colour tables. The sound thread's callback takes full blocks from the ring under m_shared, and
 * each handover moves the clock on. The Theora library is bound at run time; without it only the
 * sound plays.
 */
#include "engine/media/TheoraData.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaVar.h"
#include "platform/audio/Audio.h"
#include "platform/os/Clock.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace NX2 {

namespace {

// Bytes asked of the file per read; the sync state hands out a buffer of at least this size for
// them.
constexpr int32_t ReadChunk = 4096;
// Upper bound on passes in one decode call, so a stream that keeps yielding packets cannot hold
// the caller indefinitely.
constexpr int32_t MaxPasses = 999;
// The clock counts whole milliseconds while a picture's time comes from the stream's rate in
// floating point: a clock stepping exactly one picture at a time lands on each picture's time
// give or take a rounding step, either side. Within half a millisecond counts as on time, so such
// a clock neither drops the picture due nor holds it back a step.
constexpr double OnTime = 0.0005;
// 32-bit pixels with alpha in the high byte.
constexpr int32_t PictureFormat = 3;
// Every conversion writes the whole picture region, so the texture's earlier contents are not
// kept.
constexpr uint32_t PictureLock = Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD;

// Each chroma and luma table holds a 16.16 contribution per byte value. The clamp tables map a
// whole-unit sum from -278 to 535 (index 0 to 813) to 0..255 in its channel's byte. For example,
// y=16 with cb=cr=128 gives all contributions 0 and index 278, entry 0, so black.
TheoraData::ColourTables buildTables()
{
    TheoraData::ColourTables t{};
    // In 32-bit floats in this order (difference, coefficient, 65536), truncated toward zero: the
    // values the pictures have always been converted with.
    for (int i = 0; i < 256; ++i) {
        t.luma[i] = static_cast<int32_t>(static_cast<float>(i - 16) * 1.164f * 65536.0f);
        t.crToRed[i] = static_cast<int32_t>(1.596f * static_cast<float>(i - 128) * 65536.0f);
        t.crToGreen[i] = static_cast<int32_t>(0.813f * static_cast<float>(i - 128) * 65536.0f);
        t.cbToGreen[i] = static_cast<int32_t>(0.391f * static_cast<float>(i - 128) * 65536.0f);
        t.cbToBlue[i] = static_cast<int32_t>(2.018f * static_cast<float>(i - 128) * 65536.0f);
    }
    for (int i = 0; i < 814; ++i) {
        // Indices below 278 stand for negative sums and clamp to 0; above 533 they stand for sums
        // over 255 and clamp to 255.
        const uint32_t c = i < 278 ? 0u : i <= 533 ? static_cast<uint32_t>(i - 278) : 255u;
        t.clampBlue[i] = c;
        t.clampGreen[i] = c << 8;
        // Only the red table carries 0xFF in the top byte, so the OR of the three lookups always
        // has alpha 255.
        t.clampRed[i] = 0xFF000000u | (c << 16);
    }
    return t;
}

// Adds each chroma contribution to the luma, drops the 16 fraction bits, and looks the whole part
// up in that channel's clamp table; green subtracts because its Cb and Cr terms pull it down.
inline uint32_t pixelOf(const TheoraData::ColourTables& t, int32_t y, int32_t blue, int32_t green, int32_t red)
{
    constexpr int32_t o = TheoraData::ClampOffset;
    return t.clampBlue[((y + blue) >> 16) + o] | t.clampGreen[((y - green) >> 16) + o] | t.clampRed[((y + red) >> 16) + o];
}

// Keeps a chroma extent at zero when the picture offset lies past the end of a plane, so the row
// and column counts below never go negative.
int32_t atLeastZero(int32_t value) { return std::max(value, 0); }

// The Theora decoder is opened when the first video is made rather than linked: a start shows
// none, and the library pulls in nine others. Its calls, by their names without "th_":
#define NX2_THEORA_CALLS(call)                                                                            \
    call(info_init) call(info_clear) call(comment_init) call(comment_clear) call(decode_headerin)        \
        call(decode_alloc) call(setup_free) call(decode_ctl) call(decode_packetin) call(decode_ycbcr_out) \
            call(granule_time) call(decode_free)

// One function pointer per call listed above, each null until bound.
struct TheoraLibrary {
#define NX2_THEORA_MEMBER(name) decltype(&th_##name) name = nullptr;
    NX2_THEORA_CALLS(NX2_THEORA_MEMBER)
#undef NX2_THEORA_MEMBER

    bool loaded() const
    {
        bool all = true;
// Any single null pointer makes the whole table count as not loaded.
#define NX2_THEORA_PRESENT(name) all = all && name;
        NX2_THEORA_CALLS(NX2_THEORA_PRESENT)
#undef NX2_THEORA_PRESENT
        return all;
    }
};

// Opened once for the program and never closed; without it (said once) videos play their sound
// and show no pictures.
const TheoraLibrary& theora()
{
    // Built on first use, once for the program; every later call returns the same table.
    static const TheoraLibrary library = [] {
        TheoraLibrary found;
        constexpr const char* without = "videos show no pictures";
        void* handle = openLibrary(NX2_THEORA_LIBRARY, "TheoraVideo", without);
        if (!handle)
            return found;
#define NX2_THEORA_BIND(name) bindLibraryCall(handle, found.name, "th_" #name);
        NX2_THEORA_CALLS(NX2_THEORA_BIND)
#undef NX2_THEORA_BIND
        if (!found.loaded()) {
            libraryLacksCalls(NX2_THEORA_LIBRARY, "TheoraVideo", without);
            // Clears the pointers that were bound, so a library with some calls missing leaves no
            // half-filled table and loaded() stays false everywhere.
            found = TheoraLibrary();
        }
        return found;
    }();
    return library;
}

} // namespace

// ---- colour conversion ------------------------------------------------------------------------

const TheoraData::ColourTables& TheoraData::colourTables()
{
    // Built on first call; the constructor calls this so the building happens before any
    // conversion needs the tables.
    static const ColourTables tables = buildTables();
    return tables;
}

uint32_t TheoraData::convertPixel(uint8_t y, uint8_t cb, uint8_t cr)
{
    const ColourTables& t = colourTables();
    // Green takes both the Cb and the Cr contribution, as in convertPlanes.
    return pixelOf(t, t.luma[y], t.cbToBlue[cb], t.cbToGreen[cb] + t.crToGreen[cr], t.crToRed[cr]);
}

void TheoraData::convertPlanes(const Plane planes[3], int32_t pixelFormat, int32_t frameWidth, int32_t frameHeight,
                               int32_t pictureX, int32_t pictureY, uint8_t* destination, int32_t pitch,
                               int32_t destinationWidth, int32_t destinationHeight)
{
    const Plane& luma = planes[0];
    const Plane& blue = planes[1];
    const Plane& red = planes[2];
    // A picture offset is never negative; missing planes or a missing destination write nothing.
    if (!destination || !luma.data || !blue.data || !red.data || pictureX < 0 || pictureY < 0)
        return;
    if (pixelFormat != Format420 && pixelFormat != Format422 && pixelFormat != Format444)
        return;
    // The luma start is rounded down to even so each pair of luma samples lines up with one chroma
    // sample: pictureX 5 gives x0 4 and, with halved chroma, cx0 2.
    const int32_t x0 = pictureX & ~1;
    const int32_t y0 = pictureY & ~1;
    // The region has the frame's size from the picture offset; it never reaches past the planes
    // nor past the destination.
    const int32_t width = std::min({frameWidth, luma.width - x0, destinationWidth});
    const int32_t height = std::min({frameHeight, luma.height - y0, destinationHeight});
    if (width <= 0 || height <= 0)
        return;
    // 4:2:0 halves chroma in both directions, 4:2:2 only across, 4:4:4 in neither.
    const bool halfWidth = pixelFormat != Format444;
    const bool halfHeight = pixelFormat == Format420;
    const int32_t cx0 = halfWidth ? pictureX / 2 : pictureX;
    const int32_t cy0 = halfHeight ? pictureY / 2 : pictureY;
    const int32_t chromaWidth = atLeastZero(std::min(blue.width, red.width) - cx0);
    const int32_t chromaHeight = atLeastZero(std::min(blue.height, red.height) - cy0);
    // Columns and rows are counted in chroma samples. With halved chroma an odd width loses its
    // last luma column: width 7 gives 3 columns, 6 pixels written.
    const int32_t columns = std::min(halfWidth ? width / 2 : width, chromaWidth);
    const int32_t rows = std::min(halfHeight ? height / 2 : height, chromaHeight);

    const ColourTables& t = colourTables();
    const uint8_t* yRow = luma.data + static_cast<ptrdiff_t>(y0) * luma.stride + x0;
    const uint8_t* cbRow = blue.data + static_cast<ptrdiff_t>(cy0) * blue.stride + cx0;
    const uint8_t* crRow = red.data + static_cast<ptrdiff_t>(cy0) * red.stride + cx0;
    // In 4:2:0 each chroma row serves two luma lines, written one after the other with the same
    // chroma values.
    const int32_t lumaRows = halfHeight ? 2 : 1;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t line = 0; line < lumaRows; ++line) {
            const uint8_t* ys = yRow + static_cast<ptrdiff_t>(line) * luma.stride;
            // Output row is the chroma row times the lines per chroma row plus the line, each
            // pitch bytes apart.
            auto* out = reinterpret_cast<uint32_t*>(destination +
                                                    static_cast<ptrdiff_t>(row * lumaRows + line) * pitch);
            for (int32_t c = 0; c < columns; ++c) {
                const uint8_t cb = cbRow[c];
                const uint8_t cr = crRow[c];
                const int32_t b = t.cbToBlue[cb];
                const int32_t g = t.cbToGreen[cb] + t.crToGreen[cr];
                const int32_t r = t.crToRed[cr];
                // Two neighbouring pixels share one chroma pair when width is halved.
                if (halfWidth) {
                    out[2 * c] = pixelOf(t, t.luma[ys[2 * c]], b, g, r);
                    out[2 * c + 1] = pixelOf(t, t.luma[ys[2 * c + 1]], b, g, r);
                } else {
                    out[c] = pixelOf(t, t.luma[ys[c]], b, g, r);
                }
            }
        }
        // Luma moves on by as many lines as were just written; each chroma plane moves on one row.
        yRow += static_cast<ptrdiff_t>(lumaRows) * luma.stride;
        cbRow += blue.stride;
        crRow += red.stride;
    }
}

// Output is frame after frame, each frame's channels side by side. For example, 0.5 becomes 16383
// and -1.5 clamps to -32767.
void TheoraData::storeSamples(float* const* pcm, int32_t frames, int32_t channels, int16_t* out)
{
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            *out++ = static_cast<int16_t>(std::clamp(pcm[c][f], -1.0f, 1.0f) * 32767.0f);
}

// ---- codec state ------------------------------------------------------------------------------

struct TheoraData::Codec {
    // The sync state takes raw file bytes and yields pages into the single page buffer, which is
    // then offered to both stream states.
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_stream_state vorbisStream{};
    ogg_stream_state theoraStream{};
    th_info theoraInfo{};
    th_dec_ctx* decoder = nullptr;
    vorbis_info vorbisInfo{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    // What has been set up, so that every part is cleared exactly once.
    bool syncReady = false;
    bool theoraStreamReady = false;
    bool vorbisStreamReady = false;
    bool theoraInfoReady = false;
    bool vorbisInfoReady = false;
    bool dspReady = false;
    bool blockReady = false;

    // Only parts marked ready are cleared, so an unloaded library is never called through a null
    // pointer.
    void clearTheora()
    {
        if (theoraStreamReady)
            ogg_stream_clear(&theoraStream);
        theoraStreamReady = false;
        if (theoraInfoReady)
            theora().info_clear(&theoraInfo);
        theoraInfoReady = false;
        if (decoder)
            theora().decode_free(decoder);
        decoder = nullptr;
    }
    // The block goes before the dsp state and the dsp state before the info, the reverse of their
    // set-up in openStream.
    void clearVorbis()
    {
        if (blockReady)
            vorbis_block_clear(&block);
        blockReady = false;
        if (dspReady)
            vorbis_dsp_clear(&dsp);
        dspReady = false;
        if (vorbisStreamReady)
            ogg_stream_clear(&vorbisStream);
        vorbisStreamReady = false;
        if (vorbisInfoReady)
            vorbis_info_clear(&vorbisInfo);
        vorbisInfoReady = false;
    }
    // Sync is cleared last, after both stream sides.
    void clearAll()
    {
        clearTheora();
        clearVorbis();
        if (syncReady)
            ogg_sync_clear(&sync);
        syncReady = false;
    }
};

// The flags the sound thread reads live beside the ring's counters, under the same lock.
TheoraData::TheoraData() : m_codec(std::make_unique<Codec>())
{
    // Ensures the colour tables exist before any conversion.
    colourTables();
    // Leaves the sync and info states initialised, as openStream needs.
    reset();
}

TheoraData::~TheoraData()
{
    // close already clears the codec; the second clear finds every flag false and does nothing.
    close();
    m_codec->clearAll();
    m_pictureImage.reset();
    m_file.reset();
}

uint32_t TheoraData::clockMs() { return os::timeStampMs(); }

void TheoraData::close()
{
    // The stream goes first: its callback may be running on the sound thread and reads this state.
    // The layer waits for it, and closes even once sound is off (the callback names this state).
    if (m_soundStream)
        audio::closeStream(m_soundStream);
    m_soundStream = nullptr;
    // Only after the sound stream is closed, since the callback reads the state the codec belongs
    // with.
    m_codec->clearAll();
    m_file.reset();
}

void TheoraData::reset()
{
    close();
    Codec& c = *m_codec;
    ogg_sync_init(&c.sync);
    c.syncReady = true;
    // Without the library the Theora info stays unset and its flag false, so clearTheora never
    // calls info_clear.
    if (theora().loaded()) {
        theora().info_init(&c.theoraInfo);
        c.theoraInfoReady = true;
    }
    vorbis_info_init(&c.vorbisInfo);
    c.vorbisInfoReady = true;
    // These fields are read by the sound thread too.
    std::lock_guard lock(m_shared);
    m_hasTheora = m_hasVorbis = m_audioEnded = m_videoEnded = false;
    m_paused = m_firstPictureShown = false;
    m_startTime = m_pauseTime = 0;
    m_pictureReady = false;
    m_lastPictureDropped = false;
    m_pictureTime = 0.0;
    m_soundChannel = 0;
    m_framesHanded = 0;
    m_volume = 1.0f;
    m_vorbisChannels = m_vorbisRate = 0;
    m_conversions = 0;
    m_readIndex = m_fullCount = 0;
    // Empties both ring blocks; the read index and count are already zero.
    for (Block& block : m_ring)
        block.fill = 0;
}

// ---- reading ----------------------------------------------------------------------------------

bool TheoraData::readChunk()
{
    if (!m_file)
        return false;
    // Returns false without a file, without a sync buffer, or when a read yields nothing; a
    // negative read counts as zero bytes.
    char* area = ogg_sync_buffer(&m_codec->sync, ReadChunk);
    if (!area)
        return false;
    const int32_t got = std::max(m_file->read(area, ReadChunk), 0);
    ogg_sync_wrote(&m_codec->sync, got);
    return got > 0;
}

void TheoraData::feedPage()
{
    Codec& c = *m_codec;
    // Each stream takes only pages with its own serial number, so offering the page to both is
    // harmless.
    if (m_hasTheora && c.theoraStreamReady)
        ogg_stream_pagein(&c.theoraStream, &c.page);
    if (m_hasVorbis && c.vorbisStreamReady)
        ogg_stream_pagein(&c.vorbisStream, &c.page);
}

void TheoraData::teardownVorbis()
{
    // The stream closes before the Vorbis state is cleared, as in close; afterwards the clock runs
    // on the wall clock alone.
    if (m_soundStream)
        audio::closeStream(m_soundStream);
    m_soundStream = nullptr;
    m_codec->clearVorbis();
    std::lock_guard lock(m_shared);
    m_hasVorbis = false;
    m_soundChannel = 0;
    m_vorbisChannels = 0;
}

// ---- opening ----------------------------------------------------------------------------------

bool TheoraData::openStream(const utf8string& fileName, Renderer* renderer)
{
    // reset also calls close; the file is opened only after the codec is back to its initial
    // state.
    close();
    reset();
    m_file = Application::readFile(fileName);
    if (!m_file)
        return false;
    Codec& c = *m_codec;
    const TheoraLibrary& th = theora();
    th_comment theoraComment{};
    if (th.loaded())
        th.comment_init(&theoraComment);
    vorbis_comment vorbisComment;
    vorbis_comment_init(&vorbisComment);
    // Filled in by Theora header parsing and freed once the decoder has been made from it.
    th_setup_info* setup = nullptr;
    int theoraHeaders = 0;
    int vorbisHeaders = 0;
    bool hasTheora = false;
    bool hasVorbis = false;

    // Identification: the beginning pages name the streams; the first of each kind plays.
    for (bool identifying = true; identifying && readChunk();) {
        while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            if (!ogg_page_bos(&c.page)) {
                // The flags are set before feedPage because feedPage reads them to pick the stream
                // states the first data page goes to.
                m_hasTheora = hasTheora;
                m_hasVorbis = hasVorbis;
                feedPage();
                identifying = false;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&c.page));
            ogg_stream_pagein(&test, &c.page);
            ogg_packet packet;
            const bool got = ogg_stream_packetout(&test, &packet) > 0;
            if (got && !hasTheora && th.loaded() &&
                th.decode_headerin(&c.theoraInfo, &theoraComment, &setup, &packet) >= 0) {
                // The trial stream, its first header packet already taken, becomes the stream
                // state, so one header is counted.
                c.theoraStream = test;
                c.theoraStreamReady = hasTheora = true;
                theoraHeaders = 1;
            } else if (got && !hasVorbis && vorbis_synthesis_headerin(&c.vorbisInfo, &vorbisComment, &packet) >= 0) {
                c.vorbisStream = test;
                c.vorbisStreamReady = hasVorbis = true;
                vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    m_hasTheora = hasTheora;
    m_hasVorbis = hasVorbis;

    // The other header packets.
    while ((m_hasTheora && theoraHeaders < 3) || (m_hasVorbis && vorbisHeaders < 3)) {
        ogg_packet packet;
        while (m_hasTheora && theoraHeaders < 3) {
            const int got = ogg_stream_packetout(&c.theoraStream, &packet);
            if (got == 0)
                break;
            // decode_headerin answers 0 for a data packet, so anything but a positive answer
            // counts as a failed header.
            if (got < 0 || th.decode_headerin(&c.theoraInfo, &theoraComment, &setup, &packet) <= 0) {
                m_hasTheora = false;
                break;
            }
            ++theoraHeaders;
        }
        while (m_hasVorbis && vorbisHeaders < 3) {
            const int got = ogg_stream_packetout(&c.vorbisStream, &packet);
            if (got == 0)
                break;
            if (got < 0 || vorbis_synthesis_headerin(&c.vorbisInfo, &vorbisComment, &packet) != 0) {
                m_hasVorbis = false;
                break;
            }
            ++vorbisHeaders;
        }
        if (ogg_sync_pageout(&c.sync, &c.page) > 0) {
            feedPage();
        } else if (!readChunk()) {
            m_hasTheora = m_hasVorbis = false;
            break;
        }
    }

    if (m_hasTheora && (c.theoraInfo.frame_width > MaxFrameSide || c.theoraInfo.frame_height > MaxFrameSide)) {
        logf("TheoraVideo: \"%s\" has a %u x %u frame, larger than %u a side; its pictures are left out\n",
             fileName.c_str(), c.theoraInfo.frame_width, c.theoraInfo.frame_height, MaxFrameSide);
        m_hasTheora = false;
    }
    if (m_hasTheora) {
        // A null decoder leaves the stream flagged; decode and convertFrame then pass over its
        // pictures.
        c.decoder = th.decode_alloc(&c.theoraInfo, setup);
        if (c.decoder) {
            int level = 0;
            // Post-processing level 0.
            th.decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof level);
        }
        const auto evenDown = [](uint32_t v) { return static_cast<int32_t>(v & ~1u); };
        const th_info& info = c.theoraInfo;
        // Span from the even position at or below pic_x to the even position at or below the
        // frame's end plus one. Example: frame_width 7, pic_x 1 gives 8 - 0 = 8; frame_width 640,
        // pic_x 0 gives 640.
        const int32_t width = evenDown(info.frame_width + 1 + info.pic_x) - evenDown(info.pic_x);
        const int32_t height = evenDown(info.frame_height + 1 + info.pic_y) - evenDown(info.pic_y);
        const std::shared_ptr<ImageFrame> kept = m_pictureImage ? m_pictureImage->getFirstFrame() : nullptr;
        // A kept image of the same size is reused; otherwise one is made, or none without a
        // renderer.
        if (!kept || kept->width != width || kept->height != height)
            m_pictureImage = renderer ? renderer->createImage("TheoraVideo1", PictureFormat, width, height) : nullptr;
    } else {
        // Also frees the stream state of a Theora stream dropped above.
        c.clearTheora();
    }
    if (th.loaded()) {
        // Done whether or not the decoder was made, as decode_alloc has already used the setup.
        th.comment_clear(&theoraComment);
        th.setup_free(setup);
    }

    // The sound stream is opened stereo or mono only, so other channel counts lose the sound.
    if (m_hasVorbis && (c.vorbisInfo.channels < 1 || c.vorbisInfo.channels > 2)) {
        logf("TheoraVideo: \"%s\" has %d sound channels; it plays without sound\n", fileName.c_str(),
             c.vorbisInfo.channels);
        teardownVorbis();
    }
    if (m_hasVorbis) {
        vorbis_synthesis_init(&c.dsp, &c.vorbisInfo);
        c.dspReady = true;
        vorbis_block_init(&c.dsp, &c.block);
        c.blockReady = true;
        {
            std::lock_guard lock(m_shared);
            // Written under the lock because fillSound and playbackTime read them.
            m_vorbisChannels = c.vorbisInfo.channels;
            m_vorbisRate = static_cast<int32_t>(c.vorbisInfo.rate);
        }
        int32_t channel = 0;
        if (SoundManager::isSoundAvailable()) {
            // One callback asks for BlockBytes, one ring block; the state itself is the user data.
            m_soundStream = audio::createStream(&TheoraData::soundStreamCallback, BlockBytes,
                                                c.vorbisInfo.channels != 1, m_vorbisRate, this);
            if (m_soundStream)
                channel = audio::playStream(m_soundStream);
        }
        // Without a playing channel the Vorbis side is torn down and the video plays silent on the
        // wall clock.
        if (channel > 0) {
            std::lock_guard lock(m_shared);
            m_soundChannel = channel;
        } else {
            teardownVorbis();
        }
    } else {
        c.clearVorbis();
    }
    vorbis_comment_clear(&vorbisComment);
    // True even when neither stream was found.
    return true;
}

// ---- decoding ---------------------------------------------------------------------------------

double TheoraData::playbackTime() const
{
    std::lock_guard lock(m_shared);
    const double handed = m_hasVorbis && m_vorbisRate >= 1 ? static_cast<double>(m_framesHanded) / m_vorbisRate : 0.0;
    if (m_paused) {
        // Frozen at the pause, sound handed over included.
        const auto span = static_cast<int32_t>(m_pauseTime - m_startTime);
        // A handover after the pause moves m_startTime past m_pauseTime; the negative span then
        // counts as zero.
        return span > 0 ? static_cast<float>(span) / 1000.0f + handed : handed;
    }
    // Unsigned subtraction keeps the span right across the millisecond counter wrapping.
    return static_cast<uint32_t>(clockMs() - m_startTime) / 1000.0 + handed;
}

// Returns true when it stored samples; otherwise decodes at most one packet into the dsp state and
// sets starved when none is waiting.
bool TheoraData::decodeSoundPass(bool& starved)
{
    Codec& c = *m_codec;
    float** pcm = nullptr;
    const int waiting = vorbis_synthesis_pcmout(&c.dsp, &pcm);
    if (waiting > 0) {
        int32_t write, fill;
        {
            std::lock_guard lock(m_shared);
            // The write block is the one after the full blocks; decode calls this only while fewer
            // than two are full, so it is never one the sound thread reads.
            write = (m_readIndex + m_fullCount) % 2;
            fill = m_ring[static_cast<size_t>(write)].fill;
        }
        const int32_t channels = m_vorbisChannels;
        // Limited to the room left: fill 8000 in stereo leaves room for 96 frames; samples beyond
        // wait in the dsp state for later passes.
        const int32_t frames = std::min(waiting, (BlockSamples - fill) / channels);
        // The block being written is not counted full: the sound thread does not read it.
        storeSamples(pcm, frames, channels, m_ring[static_cast<size_t>(write)].samples.data() + fill);
        vorbis_synthesis_read(&c.dsp, frames);
        std::lock_guard lock(m_shared);
        Block& block = m_ring[static_cast<size_t>(write)];
        block.fill += frames * channels;
        if (block.fill >= BlockSamples)
            ++m_fullCount;
        return true;
    }
    ogg_packet packet;
    const int got = ogg_stream_packetout(&c.vorbisStream, &packet);
    if (got > 0) {
        // A packet that fails synthesis is passed over.
        if (vorbis_synthesis(&c.block, &packet) == 0)
            vorbis_synthesis_blockin(&c.dsp, &c.block);
    } else if (got == 0) {
        // A negative answer (a gap in the stream) neither decodes nor counts as starved.
        starved = true;
    }
    return false;
}

void TheoraData::padLastBlock()
{
    // The sound's last block is handed over padded with silence rather than never heard.
    std::lock_guard lock(m_shared);
    // Nothing to pad when both blocks are full, or when the write block is empty or already full.
    if (m_fullCount >= 2)
        return;
    Block& block = m_ring[static_cast<size_t>((m_readIndex + m_fullCount) % 2)];
    if (block.fill <= 0 || block.fill >= BlockSamples)
        return;
    std::fill(block.samples.begin() + block.fill, block.samples.end(), int16_t(0));
    block.fill = BlockSamples;
    ++m_fullCount;
}

void TheoraData::decode()
{
    {
        std::lock_guard lock(m_shared);
        // Zero means the clock has not started; the first decode starts it.
        if (m_startTime == 0)
            m_startTime = clockMs();
    }
    // One time for the whole call, so every picture in it is judged against the same moment.
    const double now = playbackTime();
    Codec& c = *m_codec;
    bool done = false;
    // Each pass takes at most one sound step and one picture packet, and reads more of the file
    // only when one of them found no packet.
    for (int pass = 0; pass < MaxPasses && !done; ++pass) {
        int32_t fullCount;
        {
            std::lock_guard lock(m_shared);
            fullCount = m_fullCount;
        }
        const bool soundWanted = m_hasVorbis && fullCount < 2;
        // Stops once a picture is waiting and the ring is full, or a side not wanted is missing.
        if (!(m_hasTheora && !m_pictureReady) && !soundWanted)
            break;
        bool videoStarved = false;
        bool soundStarved = false;
        if (soundWanted)
            decodeSoundPass(soundStarved);
        if (m_hasTheora && !m_pictureReady) {
            ogg_packet packet;
            const int got = ogg_stream_packetout(&c.theoraStream, &packet);
            if (got > 0) {
                if (packet.granulepos >= 0 && c.decoder)
                    theora().decode_ctl(c.decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos,
                                       sizeof packet.granulepos);
                ogg_int64_t granule = 0;
                // Any other answer (a packet without a new picture, or an error) is passed over.
                if (c.decoder && theora().decode_packetin(c.decoder, &packet, &granule) == 0) {
                    // A picture counts as ready if its time is at most OnTime before now: at now
                    // 1.000, a picture at 0.9996 is kept.
                    m_pictureTime = theora().granule_time(c.decoder, granule);
                    // A late picture is decoded (the next ones build on it) but never shown.
                    m_pictureReady = m_pictureTime + OnTime >= now;
                    m_lastPictureDropped = !m_pictureReady;
                }
            } else if (got == 0) {
                videoStarved = true;
            }
        }
        if (!videoStarved && !soundStarved)
            continue;
        // Pages already waiting go first; then a chunk of the file at a time.
        bool taken = false;
        // Takes every page the sync state already holds; only if there are none does it read
        // chunks until a page appears or the file ends.
        for (;;) {
            while (ogg_sync_pageout(&c.sync, &c.page) > 0) {
                feedPage();
                taken = true;
            }
            if (taken || !readChunk())
                break;
        }
        if (taken)
            continue;
        // The end of the file's data.
        if (m_hasVorbis && soundStarved)
            padLastBlock();
        std::lock_guard lock(m_shared);
        // At the end of the data the loop stops once each side either has what it wanted or has
        // nothing left.
        const bool videoDone = !m_hasTheora || videoStarved || m_pictureReady;
        const bool soundDone = !m_hasVorbis || soundStarved || m_fullCount == 2;
        done = videoDone && soundDone;
        // Video ends only with no picture waiting; sound ends only with no full block left.
        m_videoEnded = !m_hasTheora || (videoStarved && !m_pictureReady);
        m_audioEnded = !m_hasVorbis || (soundStarved && m_fullCount <= 0);
    }

    bool firstShown;
    {
        std::lock_guard lock(m_shared);
        firstShown = m_firstPictureShown;
    }
    // A file whose last pictures all came late still ends on its last picture, not an earlier one.
    const bool lastDue = m_videoEnded && m_lastPictureDropped;
    // The first picture shows as soon as it is ready, whatever its time; fillSound holds the sound
    // back until then.
    if (lastDue || (m_pictureReady && (!firstShown || now + OnTime >= m_pictureTime))) {
        // Converts whatever picture the decoder holds, which at the end is the last one decoded,
        // even if late.
        convertFrame();
        m_pictureReady = false;
        m_lastPictureDropped = false;
        std::lock_guard lock(m_shared);
        m_firstPictureShown = true;
    }

    if (m_soundChannel > 0) {
        const SoundManager* manager = SoundManager::getInstance();
        const float effects = manager ? manager->getSoundVolume() : 1.0f;
        // Absolute: the effects volume is multiplied in here, and the inactive window's muting
        // (which works through the effects master) does not reach it.
        audio::setVolumeAbsolute(m_soundChannel, channelLevel(m_volume * effects * 255.0f));
    }
}

void TheoraData::convertFrame()
{
    Codec& c = *m_codec;
    th_ycbcr_buffer buffer;
    // The picture is taken out even when there is no image to put it in.
    const bool decoded = c.decoder && theora().decode_ycbcr_out(c.decoder, buffer) == 0;
    const std::shared_ptr<ImageFrame> frame = m_pictureImage ? m_pictureImage->getFirstFrame() : nullptr;
    if (!frame || !frame->texture)
        return;
    ImageData& data = *frame->texture;
    if (!data.lock(PictureLock))
        return;
    if (decoded) {
        Plane planes[3];
        for (int p = 0; p < 3; ++p)
            planes[p] = {buffer[p].width, buffer[p].height, buffer[p].stride, buffer[p].data};
        const th_info& info = c.theoraInfo;
        convertPlanes(planes, info.pixel_fmt, static_cast<int32_t>(info.frame_width),
                      static_cast<int32_t>(info.frame_height), static_cast<int32_t>(info.pic_x),
                      static_cast<int32_t>(info.pic_y), static_cast<uint8_t*>(data.getBits()), data.getPitch(),
                      std::min(data.getWidth(), data.getPitch() / 4), data.getHeight());
        // Counts only conversions that had a decoded picture.
        ++m_conversions;
    }
    data.unlock();
}

// ---- pause and sound --------------------------------------------------------------------------

void TheoraData::pause()
{
    {
        std::lock_guard lock(m_shared);
        // A second pause leaves the first pause time standing.
        if (m_paused)
            return;
        m_paused = true;
        m_pauseTime = clockMs();
    }
    if (m_soundChannel > 0)
        audio::setPaused(m_soundChannel, true);
}

void TheoraData::resume()
{
    {
        std::lock_guard lock(m_shared);
        if (!m_paused)
            return;
        m_paused = false;
        // With sound too: the paused span does not count, so the clock goes on where it stood.
        m_startTime += clockMs() - m_pauseTime;
    }
    if (m_soundChannel > 0)
        audio::setPaused(m_soundChannel, false);
}

bool TheoraData::soundStreamCallback(audio::Stream*, void* buffer, int32_t length, void* user)
{
    // Silence when sound is off or there is no state or length; true in every case.
    if (SoundManager::isSoundAvailable() && user && buffer)
        static_cast<TheoraData*>(user)->fillSound(buffer, length);
    else if (buffer && length > 0)
        std::memset(buffer, 0, static_cast<size_t>(length));
    return true;
}

void TheoraData::fillSound(void* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return;
    std::lock_guard lock(m_shared);
    // Nothing is handed over before the first picture when there is video, while paused, or while
    // no block is full unless the sound has ended.
    const bool handOver = m_hasVorbis && !m_paused && (!m_hasTheora || m_firstPictureShown) &&
                          (m_audioEnded || m_fullCount > 0) && m_vorbisChannels > 0;
    if (handOver) {
        // A block's worth of frames is counted even when the sound has ended and only silence goes
        // out, so the clock keeps running after the sound.
        m_framesHanded += static_cast<uint32_t>(BlockSamples / m_vorbisChannels);
        m_startTime = clockMs();
        if (m_fullCount > 0) {
            Block& block = m_ring[static_cast<size_t>(m_readIndex)];
            // At most one block is copied; any longer request is filled with silence.
            const size_t copied = std::min<size_t>(static_cast<size_t>(bytes), BlockBytes);
            std::memcpy(buffer, block.samples.data(), copied);
            if (copied < static_cast<size_t>(bytes))
                std::memset(static_cast<uint8_t*>(buffer) + copied, 0, static_cast<size_t>(bytes) - copied);
            // The block is emptied and handed back for writing; the next block becomes the one
            // read.
            block.fill = 0;
            m_readIndex = (m_readIndex + 1) % 2;
            --m_fullCount;
            return;
        }
    }
    std::memset(buffer, 0, static_cast<size_t>(bytes));
}

} // namespace NX2
