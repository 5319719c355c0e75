// The sound layer: samples decoded whole into memory, streams decoded ahead on a thread of their
// own, 32 channels mixed by our own mixer into 16-bit stereo at the output rate.
//
// Every call is made from one thread (the window thread). The mixer runs on the output's thread
// (SDL's audio callback) or, with the silent output, inside pull() on the caller's thread; it
// neither allocates nor locks: changes reach it through a fixed lock-free queue that commit()
// publishes, so a channel started and set up in one go never plays a period at its defaults.
//
// Channel handles are positive, never 0, and carry a generation: a handle whose channel was
// stopped, ended, or reused since is refused (operations answer false). -1 means "none".
//
// Levels: a channel's gain is volume / 255, times master / 255 unless its volume was set
// absolute. The pan law is a balance: left = min(1, (255 - pan) / 127), right = min(1, pan / 127),
// so 127 and 128 both play at full level on both sides. Gains and pans move by linear ramps of
// rampMs; starts fade in and stops fade out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace NX2::audio {

struct Sample;
struct Stream;

constexpr int32_t FreeChannel = -1;   // "pick a free channel" where a channel is asked for
constexpr int32_t NoChannel = -1;     // the answer when none could be had
constexpr int32_t MinFrequency = 100;
constexpr int32_t MaxFrequency = 705600;
constexpr int32_t StreamBlockBytes = 16384;
constexpr double RampMs = 5.0;

// The five file callbacks streams read through. open gets the stream's user value and name and
// answers a handle (null: the open fails); origin of seek: 0 start, 1 current, 2 end.
struct FileCallbacks {
    void* (*open)(void* user, const char* name) = nullptr;
    void (*close)(void* handle) = nullptr;
    int32_t (*read)(void* handle, void* buffer, int32_t size) = nullptr;
    int32_t (*seek)(void* handle, int32_t position, int8_t origin) = nullptr;
    int32_t (*tell)(void* handle) = nullptr;
};

// Fills one block of 16-bit samples (interleaved when stereo) for a callback stream. Runs on the
// stream thread, never on the mixer's.
using FillCallback = bool (*)(Stream* stream, void* buffer, int32_t bytes, void* user);

// Where the mix goes. The mixer hands an output its render function at start.
class Output {
public:
    using Render = void (*)(int16_t* interleaved, int frames, void* context);
    virtual ~Output() = default;
    virtual int driverCount() const = 0;
    // Starts calling render for stereo 16-bit frames at the rate; false when it cannot.
    virtual bool start(int rate, Render render, void* context) = 0;
    virtual void stop() = 0;
    // Stops calling render at once; the device goes on closing in the background, and the
    // program may end before it has.
    virtual void beginStop() {}
    // Whether the mix is pulled by the caller (pull()) rather than by a device thread.
    virtual bool pulledByCaller() const { return false; }
};

std::unique_ptr<Output> makeSdlOutput();
std::unique_ptr<Output> makeSilentOutput();
std::unique_ptr<Output> makeNoOutput();
// Tests put another maker in place of the real one (the silent output, or none); an empty
// function restores SDL.
void setOutputMaker(std::function<std::unique_ptr<Output>()> maker);

// Why the last loadSample or openStream of this thread made nothing; empty after one that worked.
std::string lastError();
// Problems found while a stream plays (damaged data, a file cut short) go to the hook, named by
// the stream's file; without a hook they go to the standard error stream. Called from the stream
// thread as well.
void setReportHook(std::function<void(const std::string& line)> hook);

// Library.
void setFileCallbacks(const FileCallbacks& callbacks);
int driverCount();
bool init(int rate, int channels);
// Stops the output and the stream thread; frees every sample, channel and stream (open streams
// close without their callbacks). Handles given out before are refused from then on.
void shutdown();
// The program is ending: the mix stops reaching the output at once, and the output closes in the
// background (a device plays out what it holds before it closes) while the caller tears the
// rest down and ends; an output made later in the same process waits for it. The mixer and its
// handles stay usable until shutdown().
void beginShutdown();
bool isRunning();
int outputRate();
// Publishes the calls made since the last commit to the mixer.
void commit();
void setMasterVolume(int volume);

// Samples: bytes copied and decoded whole (Ogg Vorbis, or PCM WAV), found by content.
Sample* loadSample(const void* bytes, size_t count);
// The sample's PCM goes once its last channel has ended; the sample handle is invalid at once.
void freeSample(Sample* sample);
bool setSampleLoop(Sample* sample, bool looped);
int32_t sampleFrequency(Sample* sample);
uint32_t sampleLength(Sample* sample);

// Channels.
int32_t play(Sample* sample, bool paused = false);
bool setVolume(int32_t channel, int volume);
bool setVolumeAbsolute(int32_t channel, int volume);
bool setPan(int32_t channel, int pan);
bool setFrequency(int32_t channel, int32_t frequency);
bool setPaused(int32_t channel, bool paused);
bool stop(int32_t channel);
bool isPlaying(int32_t channel);

// Streams. A file stream is read through the file callbacks only and loops at its end when
// asked; its positions are PCM frames of the file. A callback stream asks for 16384-byte blocks.
Stream* openStream(const char* name, bool looped, void* user);
Stream* createStream(FillCallback fill, int32_t blockBytes, bool stereo, int32_t rate, void* user);
// The stream's channel; the channel it already plays on when playing.
int32_t playStream(Stream* stream);
bool stopStream(Stream* stream);
bool closeStream(Stream* stream);
uint32_t streamPosition(Stream* stream);
bool setStreamPosition(Stream* stream, uint32_t frame);

// For tests.
struct ChannelSettings {
    int volume = 255;
    bool absolute = false;
    int pan = 128;
    int32_t frequency = 0;
    bool paused = false;
};
bool channelSettings(int32_t channel, ChannelSettings& out);
int masterVolume();
int liveSamples();
int openStreams();
// The silent output's mix: services the streams, then mixes frames of stereo into out.
// Answers the frames mixed (0 unless the silent output runs).
int pull(int16_t* out, int frames);

} // namespace NX2::audio
