#pragma once
// The playback state of one opened Ogg video: the Theora picture stream decoded against a playback
// clock into one picture image, and the Vorbis sound decoded into a ring of two 16 KB blocks that
// the sound layer's stream pulls from on its own thread. With sound, the clock stands on the sound
// handed over; without, on the wall clock. The codec headers stay in the .cpp.

#include "engine/app/utf8string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace NX2 {

namespace audio {
struct Stream;
}
class ArchiveFile;
class Image;
class Renderer;

class TheoraData {
public:
    // One block of the sound ring: 8192 16-bit samples, interleaved when stereo.
    static constexpr int32_t BlockSamples = 8192;
    static constexpr int32_t BlockBytes = BlockSamples * 2;
    // Frames above this a side are refused before any decoder is made.
    static constexpr uint32_t MaxFrameSide = 4096;

    // The fixed-point BT.601 tables the conversion works with (16.16; clamp tables indexed with
    // the sum shifted right by 16, plus ClampOffset).
    static constexpr int32_t ClampOffset = 278;
    struct ColourTables {
        int32_t luma[256];
        int32_t crToRed[256];
        int32_t crToGreen[256];
        int32_t cbToGreen[256];
        int32_t cbToBlue[256];
        uint32_t clampBlue[814];
        uint32_t clampGreen[814];
        uint32_t clampRed[814];
    };
    static const ColourTables& colourTables();
    // One pixel through the tables: 0xAARRGGBB, alpha always 255.
    static uint32_t convertPixel(uint8_t y, uint8_t cb, uint8_t cr);

    // A decoded plane as the decoder hands it out.
    struct Plane {
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        const uint8_t* data = nullptr;
    };
    // Theora's pixel formats.
    enum PixelFormat : int32_t { Format420 = 0, Format422 = 2, Format444 = 3 };
    // Converts the region of the frame's size at the picture offset into 32-bit pixels rows
    // pitch bytes apart; the region is clamped to the planes and to the destination's size.
    static void convertPlanes(const Plane planes[3], int32_t pixelFormat, int32_t frameWidth, int32_t frameHeight,
                              int32_t pictureX, int32_t pictureY, uint8_t* destination, int32_t pitch,
                              int32_t destinationWidth, int32_t destinationHeight);
    // Decoded float samples (per channel) into interleaved 16-bit: clamped to -1..1, times 32767,
    // truncated toward zero.
    static void storeSamples(float* const* pcm, int32_t frames, int32_t channels, int16_t* out);

    TheoraData();
    ~TheoraData();
    TheoraData(const TheoraData&) = delete;
    TheoraData& operator=(const TheoraData&) = delete;

    // True when the file was opened, whatever it holds; the flags tell which parts play.
    bool openStream(const utf8string& fileName, Renderer* renderer);
    // One decoding step up to the playback clock; the picture due goes into the picture image.
    void decode();
    void pause();
    void resume();
    void close();
    void reset();
    // Seconds.
    double playbackTime() const;
    // The decoder's current picture into the picture image.
    void convertFrame();

    // Given to the sound layer with the state as user data; runs on its stream thread.
    static bool soundStreamCallback(audio::Stream* stream, void* buffer, int32_t length, void* user);
    // One block of sound, or silence.
    void fillSound(void* buffer, int32_t bytes);

    bool hasTheora() const { return m_hasTheora; }
    bool hasVorbis() const { return m_hasVorbis; }
    bool isVideoEnded() const { return m_videoEnded; }
    bool isAudioEnded() const { return readShared(m_audioEnded); }
    bool isPaused() const { return readShared(m_paused); }
    bool isFirstPictureShown() const { return readShared(m_firstPictureShown); }
    const std::shared_ptr<Image>& getPictureImage() const { return m_pictureImage; }
    void setPictureImage(const std::shared_ptr<Image>& image) { m_pictureImage = image; }
    float getVolume() const { return m_volume; }
    void setVolume(float volume) { m_volume = volume; }
    int32_t getSoundChannel() const { return m_soundChannel; }
    int32_t getSoundChannels() const { return m_vorbisChannels; }
    int32_t getSoundRate() const { return m_vorbisRate; }
    // The time of the last decoded picture, in seconds.
    double getPictureTime() const { return m_pictureTime; }
    // Pictures converted since the opening.
    uint32_t getConversions() const { return m_conversions; }
    // Sample frames handed to the sound layer.
    uint32_t getFramesHandedOver() const { return readShared(m_framesHanded); }

private:
    struct Codec;

    static uint32_t clockMs();
    template <typename T>
    T readShared(const T& field) const
    {
        std::lock_guard lock(m_shared);
        return field;
    }
    bool readChunk();
    void feedPage();
    void teardownVorbis();
    bool decodeSoundPass(bool& starved);
    void padLastBlock();

    std::shared_ptr<ArchiveFile> m_file;
    std::unique_ptr<Codec> m_codec;
    bool m_hasTheora = false;
    bool m_hasVorbis = false;
    bool m_audioEnded = false;
    bool m_videoEnded = false;
    bool m_paused = false;
    bool m_firstPictureShown = false;
    uint32_t m_startTime = 0;
    uint32_t m_pauseTime = 0;
    std::shared_ptr<Image> m_pictureImage;
    bool m_pictureReady = false;
    bool m_lastPictureDropped = false;
    double m_pictureTime = 0.0;
    struct Block {
        std::array<int16_t, BlockSamples> samples{};
        int32_t fill = 0;
    };
    std::array<Block, 2> m_ring;
    int32_t m_readIndex = 0;
    int32_t m_fullCount = 0;
    audio::Stream* m_soundStream = nullptr;
    int32_t m_soundChannel = 0;
    uint32_t m_framesHanded = 0;
    float m_volume = 1.0f;
    int32_t m_vorbisChannels = 0;
    int32_t m_vorbisRate = 0;
    uint32_t m_conversions = 0;
    // The sound layer's stream thread shares the ring's counters, the start time, the frames handed
    // over and the flags it reads; each side holds the lock only briefly. Block contents are
    // written only while not counted full and read only while full.
    mutable std::mutex m_shared;
};

} // namespace NX2
