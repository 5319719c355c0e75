/*
 * Decodes sound data held in memory into 16-bit PCM, and reads Ogg Vorbis files bit by bit through
 * the program's file callbacks. decodeSound picks the decoder from the first bytes. decodeWav
 * walks the RIFF chunks itself and converts each accepted sample format to 16 bits. decodeVorbis
 * first checks with endsWithStreamEnd that the Ogg data is complete, then reads it through
 * vorbisfile over a memory cursor. VorbisStreamReader wraps a vorbisfile handle whose data source
 * forwards to the user's callbacks; it gives interleaved frames on demand and seeks by PCM frame.
 * Failures are recorded with setLastError, and the in-memory decoders cap their output at
 * MaxSamples.
 */
#include "platform/audio/Decoders.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace NX2::audio {

namespace {

// A sample longer than this (an hour of stereo at 48 kHz) is not an effect: refuse it rather
// than let a hostile header ask for gigabytes.
constexpr size_t MaxSamples = size_t(48000) * 3600 * 2;

// The top byte of le32 is widened before it is shifted, so the shift never reaches an int's sign
// bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The caller that has the file's name reports it (lastError).
void logFailure(const char* what) { setLastError(what); }

struct MemoryCursor {
    const uint8_t* bytes;
    size_t count;
    size_t position = 0;
};

// Copies whole items only. With 10 bytes left and a size of 4, two items (8 bytes) are copied and
// the last 2 bytes stay unread. A cursor at the end answers 0.
size_t memoryRead(void* out, size_t size, size_t items, void* source)
{
    auto* cursor = static_cast<MemoryCursor*>(source);
    if (size == 0)
        return 0;
    const size_t items_left = (cursor->count - cursor->position) / size;
    const size_t taken = std::min(items, items_left);
    std::memcpy(out, cursor->bytes + cursor->position, taken * size);
    cursor->position += taken * size;
    return taken;
}

// Any whence other than SEEK_CUR or SEEK_END counts from the start. The target may equal count
// (the end), but a target past it or below 0 answers -1 and leaves the position unchanged.
int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* cursor = static_cast<MemoryCursor*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(cursor->position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(cursor->count);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(cursor->count))
        return -1;
    cursor->position = static_cast<size_t>(target);
    return 0;
}

long memoryTell(void* source) { return static_cast<long>(static_cast<MemoryCursor*>(source)->position); }

} // namespace

// Answers whether the Ogg data ends cleanly: the last page found carries the end-of-stream flag
// and no bytes follow it. Bytes go to the sync layer in pieces of at most 64 KiB, and pages are
// pulled after each piece. A hole resets the flag until a later page sets it again. Empty input,
// or a partial page at the end, answers false.
bool endsWithStreamEnd(const uint8_t* bytes, size_t count)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool lastWasEnd = false;
    size_t offset = 0;
    while (offset < count) {
        const size_t piece = std::min<size_t>(count - offset, 65536);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(piece));
        std::memcpy(buffer, bytes + offset, piece);
        ogg_sync_wrote(&sync, static_cast<long>(piece));
        offset += piece;
        ogg_page page;
        int result;
        while ((result = ogg_sync_pageout(&sync, &page)) != 0) {
            if (result < 0) {  // skipped bytes: a hole in the file
                lastWasEnd = false;
                continue;
            }
            lastWasEnd = ogg_page_eos(&page) != 0;
        }
    }
    // Bytes the sync layer took in but never returned as a page mean the data ends part way
    // through a page.
    const bool leftover = sync.fill > sync.returned;
    ogg_sync_clear(&sync);
    return lastWasEnd && !leftover;
}

namespace {

} // namespace

bool decodeSound(const uint8_t* bytes, size_t count, Pcm& out)
{
    // Chosen by content: RIFF with WAVE at offset 8, otherwise OggS. Null bytes or data too short
    // for the check fall through to the failure.
    if (bytes && count >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return decodeWav(bytes, count, out);
    if (bytes && count >= 4 && std::memcmp(bytes, "OggS", 4) == 0)
        return decodeVorbis(bytes, count, out);
    logFailure("not a sound format we read (PCM WAV or Ogg Vorbis)");
    return false;
}

bool decodeWav(const uint8_t* bytes, size_t count, Pcm& out)
{
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
    size_t at = 12;
    // Chunks are walked from just past the 12-byte RIFF header, and a later fmt or data chunk
    // replaces an earlier one. The size test is written as count - at - 8 so it cannot overflow.
    // An odd size also skips its pad byte, so a 9-byte chunk moves at forward by 18.
    while (at + 8 <= count) {
        const uint8_t* chunk = bytes + at;
        const size_t size = le32(chunk + 4);
        if (size > count - at - 8) {
            logFailure("WAV chunk runs past the end of the file");
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            // For the extensible format the sub-format word sits 24 bytes into the fmt payload,
            // and a size of at least 26 ensures it is there.
            if (format == 0xFFFE && size >= 26)  // extensible: the sub-format's first word
                format = le16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataBytes = size;
        }
        at += 8 + size + (size & 1);
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floats = format == 3 && bits == 32;
    if (!data || !(pcm || floats) || channels < 1 || channels > 2 || rate < 1 || rate > 1000000) {
        logFailure("WAV without a PCM format of 1 or 2 channels and its data");
        return false;
    }
    // Bytes that do not fill a whole frame are dropped: 10 bytes of 16-bit stereo give 2 frames.
    const size_t bytesPerSample = bits / 8;
    const size_t frameCount = dataBytes / (bytesPerSample * channels);
    // This is checked before the resize, so an oversized header never allocates.
    if (frameCount * channels > MaxSamples) {
        logFailure("WAV too long for an effect");
        return false;
    }
    out.channels = channels;
    out.rate = static_cast<int32_t>(rate);
    out.samples.resize(frameCount * channels);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const uint8_t* p = data + i * bytesPerSample;
        int32_t value = 0;
        if (floats) {
            float f;
            std::memcpy(&f, p, 4);
            // NaN is unequal to itself and becomes 0, and values out of range are clamped: 0.5
            // gives 16383 and 2.0 gives 32767.
            f = std::clamp(f == f ? f : 0.0f, -1.0f, 1.0f);
            value = static_cast<int32_t>(f * 32767.0f);
        } else if (bits == 8) {
            // Unsigned 8-bit data is centred and scaled: 255 gives 32512, 128 gives 0, and 0 gives
            // -32768.
            value = (p[0] - 128) << 8;
        } else if (bits == 16) {
            value = static_cast<int16_t>(le16(p));
        } else if (bits == 24) {
            // 24-bit and 32-bit samples keep their top two bytes; the 24-bit bytes 12 34 56 give
            // 0x5634.
            value = static_cast<int16_t>(le16(p + 1));
        } else {
            value = static_cast<int16_t>(le16(p + 2));
        }
        out.samples[i] = static_cast<int16_t>(value);
    }
    return true;
}

bool decodeVorbis(const uint8_t* bytes, size_t count, Pcm& out)
{
    // A file cut short is refused outright rather than decoded in part.
    if (!endsWithStreamEnd(bytes, count)) {
        logFailure("Ogg file cut short or damaged");
        return false;
    }
    MemoryCursor cursor{bytes, count};
    OggVorbis_File file;
    // No close callback is given, because the bytes belong to the caller and the cursor lives on
    // this stack frame.
    const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0) {
        logFailure("Ogg file without a Vorbis stream");
        return false;
    }
    bool ok = true;
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1) {
        logFailure("Vorbis stream of other than 1 or 2 channels");
        ok = false;
    } else {
        out.channels = info->channels;
        out.rate = static_cast<int32_t>(info->rate);
        out.samples.clear();
        // The whole length is known up front from a stream in memory: one allocation instead of a
        // buffer that grows (and is copied) again and again.
        const ogg_int64_t frames = ov_pcm_total(&file, -1);
        // Reserves only when the total is known and within the cap; otherwise the buffer grows as
        // data arrives, and the cap is checked on each read.
        if (frames > 0 && static_cast<uint64_t>(frames) * static_cast<uint64_t>(out.channels) <= MaxSamples)
            out.samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(out.channels));
        char buffer[8192];
        for (;;) {
            int section = 0;
            // Asks for little-endian, signed, 16-bit samples. got is a count of bytes, so it holds
            // got / 2 samples.
            const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
            if (got == 0)
                break;
            const vorbis_info* now = ov_info(&file, section);
            // Each chained section must keep the first section's channel count and rate, because
            // one Pcm holds only one of each.
            if (got < 0 || !now || now->channels != out.channels || now->rate != out.rate) {
                logFailure("Vorbis stream damaged");
                ok = false;
                break;
            }
            const size_t added = static_cast<size_t>(got) / 2;
            if (out.samples.size() + added > MaxSamples) {
                logFailure("Vorbis stream too long for an effect");
                ok = false;
                break;
            }
            const size_t old = out.samples.size();
            out.samples.resize(old + added);
            std::memcpy(out.samples.data() + old, buffer, added * 2);
        }
        // Drops a partial frame at the end: 7 stereo samples become 6.
        out.samples.resize(out.samples.size() - out.samples.size() % out.channels);
    }
    ov_clear(&file);
    return ok;
}

struct VorbisStreamReader::File {
    OggVorbis_File vorbis;
    bool opened = false;
};

namespace {

struct CallbackSource {
    const FileCallbacks* callbacks;
    void* handle;
};

// A request is capped at 1 GiB so that the byte count fits the callbacks' int32_t. The answer
// counts whole items, and a read of zero or less answers 0.
size_t callbackRead(void* out, size_t size, size_t items, void* source)
{
    auto* cs = static_cast<CallbackSource*>(source);
    if (size == 0 || !cs->callbacks->read)
        return 0;
    const size_t wanted = std::min<size_t>(size * items, 1 << 30);
    const int32_t got = cs->callbacks->read(cs->handle, out, static_cast<int32_t>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int callbackSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* cs = static_cast<CallbackSource*>(source);
    // Offsets outside int32_t are refused because the seek callback takes a 32-bit position.
    if (!cs->callbacks->seek || offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    // The callbacks' answers differ between files (a position, or a status): the position told
    // afterwards is what vorbisfile goes by.
    cs->callbacks->seek(cs->handle, static_cast<int32_t>(offset), static_cast<int8_t>(whence));
    return 0;
}

long callbackTell(void* source)
{
    auto* cs = static_cast<CallbackSource*>(source);
    return cs->callbacks->tell ? cs->callbacks->tell(cs->handle) : -1;
}

} // namespace

VorbisStreamReader::~VorbisStreamReader()
{
    // The data source is freed and detached before ov_clear. No close callback was given to
    // vorbisfile, so the file handle itself is not closed here.
    if (m_file && m_file->opened) {
        delete static_cast<CallbackSource*>(m_file->vorbis.datasource);
        m_file->vorbis.datasource = nullptr;
        ov_clear(&m_file->vorbis);
    }
}

std::unique_ptr<VorbisStreamReader> VorbisStreamReader::open(const FileCallbacks& callbacks, void* handle)
{
    std::unique_ptr<VorbisStreamReader> reader(new VorbisStreamReader());
    reader->m_callbacks = callbacks;
    reader->m_handle = handle;
    reader->m_file = std::make_unique<File>();
    // The source points at the reader's own copy of the callbacks, which lives as long as the
    // reader, so the caller's struct need not outlive this call.
    auto* source = new CallbackSource{&reader->m_callbacks, handle};
    const ov_callbacks ov{callbackRead, callbackSeek, nullptr, callbackTell};
    // On this failure the reader is not marked opened, so its destructor leaves vorbisfile alone,
    // and the source is freed here.
    if (ov_open_callbacks(source, &reader->m_file->vorbis, nullptr, 0, ov) != 0) {
        delete source;
        return nullptr;
    }
    reader->m_file->opened = true;
    const vorbis_info* info = ov_info(&reader->m_file->vorbis, -1);
    // Returning null here still cleans up: the reader is destroyed with opened set, and its
    // destructor frees the source and clears vorbisfile.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1)
        return nullptr;
    reader->m_channels = info->channels;
    reader->m_rate = static_cast<int32_t>(info->rate);
    const ogg_int64_t total = ov_pcm_total(&reader->m_file->vorbis, -1);
    // Holds 0 when vorbisfile reports no length, as it does for a source it cannot seek.
    reader->m_total = total > 0 ? static_cast<uint64_t>(total) : 0;
    return reader;
}

int VorbisStreamReader::read(int16_t* out, int frames)
{
    int done = 0;
    while (done < frames) {
        int section = 0;
        // Asks for the frames still wanted, in bytes, written after the frames already done: 1000
        // stereo frames ask for 4000 bytes.
        const int bytes = (frames - done) * m_channels * 2;
        const long got = ov_read(&m_file->vorbis, reinterpret_cast<char*>(out + done * m_channels), bytes, 0, 2, 1,
                                 &section);
        // A hole in the data is skipped and reading goes on.
        if (got == OV_HOLE)
            continue;
        // An error after some frames answers those frames; with none read it answers -1.
        if (got < 0)
            return done ? done : -1;
        if (got == 0)
            break;
        const vorbis_info* info = ov_info(&m_file->vorbis, section);
        if (!info || info->channels != m_channels)
            return done ? done : -1;  // a chained part of another layout cannot be mixed as this stream
        // Whole frames are counted from the bytes returned.
        done += static_cast<int>(got / (2 * m_channels));
    }
    return done;
}

bool VorbisStreamReader::seek(uint64_t frame)
{
    // True only when vorbisfile reports success; frame is a PCM frame of the file.
    return ov_pcm_seek(&m_file->vorbis, static_cast<ogg_int64_t>(frame)) == 0;
}

} // namespace NX2::audio
