// The sound layer's state and mixer. Three sides meet here:
// - the caller (window thread): every public function; it owns the channel slots, samples and
//   streams, and sends changes to the mixer through a lock-free queue published by commit();
// - the mixer (the output's callback, or pull()): owns the voices; it only mixes decoded PCM and
//   stream rings, and hands what ends back through a second lock-free queue;
// - the stream thread: decodes file streams ahead and asks callback streams for blocks, under
//   the service lock that the caller takes to open, seek and close streams.
#include "platform/audio/Audio.h"
#include "platform/audio/Decoders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace NX2::audio {

struct Sample {
    Pcm pcm;
    bool looped = false;
    bool freed = false;
    int voices = 0;  // plays not yet handed back by the mixer
};

// One open stream of either kind. A stream with a reader is serviced as a file stream, and one
// with only a fill function as a callback stream. The caller creates it, the stream side fills its
// ring, and the mixer reads the ring through a voice.
struct Stream {
    // Set at open, read by every side.
    std::string name;
    int channels = 1;
    int32_t rate = 44100;
    bool looped = false;
    void* user = nullptr;
    // File streams.
    void* handle = nullptr;
    std::unique_ptr<VorbisStreamReader> reader;
    uint64_t total = 0;
    // Callback streams.
    FillCallback fill = nullptr;
    int32_t blockFrames = 0;
    std::vector<int16_t> scratch;
    // The ring the stream side writes and the mixer reads; indices count frames for ever.
    // Atomic samples: after a seek the stream side overwrites frames the mixer may be reading;
    // the mixer notices by the discard mark and reads again.
    std::unique_ptr<std::atomic<int16_t>[]> ring;
    // Frames the ring holds. Ring index i lives at element (i % ringFrames) * channels, so written
    // and consumed can grow for ever while the storage wraps.
    uint32_t ringFrames = 0;
    // Frames the stream side has stored so far. Only writeRing advances it, and its release store
    // makes the samples visible to the mixer's acquire load in fetch.
    std::atomic<uint64_t> written{0};
    // Frames the mixer has taken. Only fetch stores it, and ringSpace and streamPosition read it.
    std::atomic<uint64_t> consumed{0};
    std::atomic<uint64_t> discardUntil{0};  // frames before this were decoded before a seek
    std::atomic<bool> ended{false};         // nothing more will be written
    std::atomic<bool> playing{false};
    // Under the service lock.
    bool seekPending = false;
    // The file frame a pending seek goes to. streamPosition reports it until serviceFile has done
    // the seek.
    uint64_t seekTo = 0;
    uint64_t baseFrame = 0;  // the file frame at ring index baseIndex
    uint64_t baseIndex = 0;
    // Caller side.
    int32_t channel = NoChannel;
};

namespace {

// Also the multiplier in channel handles, gen * 64 + index, so handle % 64 gives the slot index
// and every index fits the uint8_t in Command and Event.
constexpr int MaxChannels = 64;
// Stopped voices fading to silence. When all 32 are busy, a stop cuts its voice off at once.
constexpr int TailVoices = 32;
// render mixes and limits in chunks of this many frames, and m_sums and m_need are sized by it.
constexpr int ChunkFrames = 256;
// Ring size of a file stream: at 44100 Hz, 16384 frames are about 0.37 s of sound decoded ahead.
constexpr uint32_t FileRingFrames = 16384;
// Each read asks the reader for this many frames, and serviceFile only reads when the ring has at
// least this much room.
constexpr int DecodeFrames = 1024;
// At most this many frames are decoded per stream in one service pass, so one stream cannot hold
// the service lock while the others starve.
constexpr int DecodeBudgetFrames = 4096;
// The loudest sample the mix gives out, a little below full scale; how far ahead the limiter looks
// within a chunk (a quarter of a 170 Hz wave), how fast its gain may fall ahead of that (from 1
// to 0 over 256 frames) and its release time constant.
constexpr float LimitCeiling = 32000.0f;
constexpr int LimitHoldFrames = 64;
constexpr float LimitAttackStep = 1.0f / 256.0f;
// The constructor turns this into a per-frame factor, 1 - exp(-1000 / (150 * rate)). At 44100 Hz
// that is about 0.000151, so the gain closes about 63% of its gap to 1 in 150 ms.
constexpr double LimitReleaseMs = 150.0;

// One producer, one consumer; the producer publishes what it pushed only when told to.
template <typename T, uint32_t N>
class Queue {
public:
    // Producer only. m_pending counts pushed items, published or not, so the queue is full once N
    // items are neither popped nor dropped. The unsigned subtraction and % N stay correct when the
    // counters wrap, because the N used here, 4096 and 1024, divide 2^32.
    bool push(const T& item)
    {
        if (m_pending - m_head.load(std::memory_order_acquire) >= N)
            return false;
        m_items[m_pending % N] = item;
        ++m_pending;
        return true;
    }
    // The release store makes every item pushed so far visible to pop together, so the consumer
    // never sees half of a batch.
    void publish() { m_tail.store(m_pending, std::memory_order_release); }
    // Consumer only. It takes the oldest published item. The release store of m_head tells push
    // that the item's place is free.
    bool pop(T& out)
    {
        const uint32_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        out = m_items[head % N];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    void clear()
    {
        m_head.store(0);
        m_tail.store(0);
        m_pending = 0;
    }

private:
    T m_items[N];
    std::atomic<uint32_t> m_head{0};
    std::atomic<uint32_t> m_tail{0};
    uint32_t m_pending = 0;
};

// One change for the mixer. Play and the per-channel commands name a voice by index and gen,
// Master uses only value, and DetachStream only stream.
struct Command {
    enum Type : uint8_t { Play, Volume, Pan, Frequency, Pause, Stop, Master, DetachStream };
    Type type = Play;
    uint8_t index = 0;
    bool flag = false;    // Play: paused; Volume: absolute; Pause: paused
    bool looped = false;  // Play
    uint32_t gen = 0;
    int32_t value = 0;    // Volume, Pan, Frequency, Master
    Sample* sample = nullptr;
    Stream* stream = nullptr;
};

// What the mixer hands back. Ended frees the caller's slot when gen still matches, Released only
// drops a sample's play count, and StreamReleased lets a closed stream's memory go.
struct Event {
    enum Type : uint8_t { Ended, Released, StreamReleased };
    Type type = Ended;
    uint8_t index = 0;
    uint32_t gen = 0;
    Sample* sample = nullptr;
    Stream* stream = nullptr;
};

// Second-order low-pass (transposed direct form II).
struct Biquad {
    // The defaults pass the input through unchanged until lowPass sets real coefficients.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // Cookbook low-pass coefficients, all divided by a0. For example, a voice stepping 2 source
    // frames per output frame gets cutoff 0.225, so w = 0.45 pi.
    void lowPass(double cutoff, double q)  // cutoff as a fraction of the source rate
    {
        const double w = 2.0 * M_PI * cutoff;
        const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = static_cast<float>((1.0 - c) / 2.0 / a0);
        b1 = static_cast<float>((1.0 - c) / a0);
        b2 = b0;
        a1 = static_cast<float>(-2.0 * c / a0);
        a2 = static_cast<float>((1.0 - alpha) / a0);
    }
    // z holds the two state values of one stage on one channel. They carry between calls, so the
    // filter must see each source frame of its voice in order.
    float run(float x, float* z) const
    {
        const float y = b0 * x + z[0];
        z[0] = b1 * x - a1 * y + z[1];
        z[1] = b2 * x - a2 * y;
        return y;
    }
};

// Frame means a source frame was fetched. Underrun means a stream ring was empty: silence is
// given, but the voice plays on. End means nothing more will come.
enum class Fetch { Frame, Underrun, End };

// The mixer's copy of one play. a and b are the two source frames that phase interpolates between.
// Only render, apply and mixVoice touch it.
struct Voice {
    bool active = false;
    uint32_t gen = 0;
    Sample* sample = nullptr;
    Stream* stream = nullptr;
    const int16_t* pcm = nullptr;
    uint32_t frames = 0;
    int channels = 1;
    bool looped = false;
    // The next frame to fetch from pcm. It wraps to 0 on a looped sample.
    uint32_t position = 0;
    // False until the first mixVoice fetches a and b, so a Play command costs no fetch on the
    // caller's side.
    bool primed = false;
    float a[2] = {0, 0}, b[2] = {0, 0};
    Fetch aState = Fetch::Frame, bState = Fetch::Frame;
    // phase is the fraction of the way from a to b. step is how many source frames each output
    // frame advances: source rate / output rate, and 0 for a stream's fading tail.
    double phase = 0, step = 1;
    int volume = 255;
    bool absolute = false;
    int pan = 128;
    bool paused = false;
    bool stopping = false;
    // Per side: the gain in use, the gain being ramped to, and the change per frame while rampLeft
    // frames remain.
    float gain[2] = {0, 0}, target[2] = {0, 0}, delta[2] = {0, 0};
    int rampLeft = 0;
    bool filtering = false;
    Biquad stage[2];
    // Filter state, zeroed by setFrequency whenever filtering switches on, so no stale values leak
    // into the new sound.
    float z[2][2][2] = {};  // stage, channel, state
};

// The caller's record of one channel. A handle is valid only while busy and gen matches the
// handle's gen. settings mirrors what was sent, so channelSettings never asks the mixer.
struct Slot {
    uint32_t gen = 0;
    bool busy = false;
    ChannelSettings settings;
    Sample* sample = nullptr;
    Stream* stream = nullptr;
};

class Library;
// Made by init and deleted by shutdown. Every public function returns early while it is null.
Library* g_library = nullptr;
FileCallbacks g_callbacks;

// A function-local static, so it exists before any other static uses it. When it is empty, init
// and driverCount use makeSdlOutput.
std::function<std::unique_ptr<Output>()>& outputMaker()
{
    static std::function<std::unique_ptr<Output>()> maker;
    return maker;
}

class Library {
public:
    // The channel count is clamped to 1..64. The ramp length is RampMs at this rate, rounded and
    // at least 1 frame, so retargetVoice never divides by zero.
    Library(std::unique_ptr<Output> output, int rate, int channels)
        : m_output(std::move(output)), m_rate(rate), m_channelCount(std::clamp(channels, 1, MaxChannels)),
          m_rampFrames(std::max(1, static_cast<int>(std::lround(RampMs * rate / 1000.0)))),
          m_limitRelease(static_cast<float>(1.0 - std::exp(-1000.0 / (LimitReleaseMs * std::max(rate, 1)))))
    {
    }

    // In pulled mode no thread is started: pull() services the streams and renders in the caller's
    // thread.
    bool start()
    {
        if (!m_output->start(m_rate, &Library::renderEntry, this))
            return false;
        if (!m_output->pulledByCaller())
            m_thread = std::thread([this] { streamLoop(); });
        return true;
    }

    // The output stops first, so render no longer runs. m_quit is then set under the service lock,
    // so the stream thread cannot miss it between its check and its wait.
    ~Library()
    {
        m_output->stop();
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_serviceLock);
                m_quit = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }
        // The mixer is gone: whatever is still open closes without its callbacks.
    }

    // Passes an early stop request to the output; the library itself stays whole until shutdown
    // deletes it.
    void beginStop() { m_output->beginStop(); }

    // ---- caller side ----

    void drain()
    {
        Event event;
        // Takes every published event from the mixer. The public functions call this first, so
        // slots of ended plays are free and counts are current before anything else is done.
        while (m_events.pop(event)) {
            switch (event.type) {
            case Event::Ended: {
                Slot& slot = m_slots[event.index];
                // A slot started again since the play ended has a new gen and keeps its new play.
                // The old play's sample is still released below.
                if (slot.busy && slot.gen == event.gen) {
                    // The stream's channel is cleared only when it is still this slot's handle, so
                    // a stream that was stopped and played again keeps its new channel.
                    if (slot.stream && slot.stream->channel == handleOf(event.index)) {
                        slot.stream->channel = NoChannel;
                        slot.stream->playing = false;
                    }
                    // gen is kept, so the next startSlot on this index counts up from it and the
                    // old handle stays invalid.
                    slot = Slot{slot.gen, false, {}, nullptr, nullptr};
                }
                release(event.sample);
                break;
            }
            case Event::Released:
                release(event.sample);
                break;
            // The mixer has dropped every voice that read this stream, so the retired Stream and
            // its ring can be destroyed now.
            case Event::StreamReleased:
                m_retiring.erase(event.stream);
                break;
            }
        }
    }

    // When the queue is full, the pending items are published so the mixer can take them. In
    // pulled mode no other thread renders, so the commands are applied here directly. Otherwise it
    // waits up to 2000 times 1 ms, about 2 s, and then drops the command. Each try also drains
    // events, so the mixer's event queue does not fill and lose events meanwhile.
    void send(const Command& command)
    {
        for (int tries = 0; !m_commands.push(command); ++tries) {
            // Full: the mixer has not taken the last batches yet.
            m_commands.publish();
            if (m_output->pulledByCaller()) {
                applyCommands();
            } else if (tries < 2000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                std::fprintf(stderr, "audio: the mixer takes no changes; one dropped\n");
                return;
            }
            drain();
        }
    }

    // Changes reach the mixer only from here, from a full queue in send, or from pull. The wake
    // gets the stream thread to fill a newly played stream without waiting out its 5 ms sleep.
    void commit()
    {
        m_commands.publish();
        m_wake.notify_all();
    }

    // Example: gen 3 at index 5 gives 3 * 64 + 5 = 197.
    int32_t handleOf(int index) const { return static_cast<int32_t>(m_slots[index].gen * MaxChannels + index); }

    // Undoes handleOf: 197 gives index 5 and gen 3. Handles of 0 or below, indices past the open
    // channel count, idle slots and older generations all give null.
    Slot* slotOf(int32_t channel)
    {
        if (channel <= 0)
            return nullptr;
        const int index = channel % MaxChannels;
        Slot& slot = m_slots[index];
        if (index >= m_channelCount || !slot.busy || slot.gen != static_cast<uint32_t>(channel / MaxChannels))
            return nullptr;
        return &slot;
    }

    // Searches round-robin from just past the last slot given out. It returns -1 when all
    // m_channelCount slots are busy.
    int freeSlot()
    {
        for (int i = 0; i < m_channelCount; ++i) {
            const int index = (m_nextSlot + i) % m_channelCount;
            if (!m_slots[index].busy) {
                m_nextSlot = (index + 1) % m_channelCount;
                return index;
            }
        }
        return -1;
    }

    int32_t startSlot(Sample* sample, Stream* stream, bool paused)
    {
        const int index = freeSlot();
        if (index < 0)
            return NoChannel;
        Slot& slot = m_slots[index];
        // Generations keep the handle positive and below 2^31.
        slot.gen = slot.gen + 1 >= (1u << 24) ? 1 : slot.gen + 1;
        slot.busy = true;
        slot.sample = sample;
        slot.stream = stream;
        slot.settings = ChannelSettings{};
        // The frequency starts at the source's own rate, which gives a step of source rate /
        // output rate.
        slot.settings.frequency = sample ? sample->pcm.rate : stream->rate;
        slot.settings.paused = paused;
        Command command;
        command.type = Command::Play;
        command.index = static_cast<uint8_t>(index);
        command.gen = slot.gen;
        command.flag = paused;
        command.sample = sample;
        command.stream = stream;
        command.looped = sample && sample->looped;
        command.value = slot.settings.frequency;
        // The play is counted before it is sent, so freeSample cannot erase the sample while the
        // Play command is still queued. release() takes the count back when the mixer ends or
        // replaces the play.
        if (sample)
            ++sample->voices;
        send(command);
        return handleOf(index);
    }

    // Records the change in the caller's settings and sends it to the mixer, which applies it only
    // if the voice at that index still has this gen. Returns false for a handle slotOf rejects.
    bool channelCommand(int32_t channel, Command::Type type, int32_t value, bool flag)
    {
        Slot* slot = slotOf(channel);
        if (!slot)
            return false;
        switch (type) {
        case Command::Volume:
            slot->settings.volume = value;
            slot->settings.absolute = flag;
            break;
        case Command::Pan:
            slot->settings.pan = value;
            break;
        case Command::Frequency:
            slot->settings.frequency = value;
            break;
        case Command::Pause:
            slot->settings.paused = flag;
            break;
        default:
            break;
        }
        Command command;
        command.type = type;
        command.index = static_cast<uint8_t>(channel % MaxChannels);
        command.gen = slot->gen;
        command.value = value;
        command.flag = flag;
        // A stop frees the slot at once, so the handle is invalid as soon as this returns. The
        // voice itself moves to a fading tail when the mixer gets the command.
        if (type == Command::Stop) {
            if (slot->stream && slot->stream->channel == channel) {
                slot->stream->channel = NoChannel;
                slot->stream->playing = false;
            }
            *slot = Slot{slot->gen, false, {}, nullptr, nullptr};
        }
        send(command);
        return true;
    }

    // m_masterSet is what masterVolume() reports. The mixer keeps its own m_master, which is set
    // when the command arrives.
    void setMaster(int volume)
    {
        m_masterSet = volume;
        Command command;
        command.type = Command::Master;
        command.value = volume;
        send(command);
    }

    // The raw pointer is both the map key and the handle the caller gets. The map owns the Sample.
    Sample* addSample(Pcm&& pcm)
    {
        auto sample = std::make_unique<Sample>();
        sample->pcm = std::move(pcm);
        Sample* raw = sample.get();
        m_samples.emplace(raw, std::move(sample));
        return raw;
    }

    // A freed sample counts as gone, even though it stays in the map until its last play is handed
    // back.
    Sample* findSample(Sample* sample)
    {
        const auto it = m_samples.find(sample);
        return it != m_samples.end() && !it->second->freed ? sample : nullptr;
    }

    // Erases at once when nothing plays the sample. Otherwise the last release() erases it.
    void freeSample(Sample* sample)
    {
        if (!findSample(sample))
            return;
        sample->freed = true;
        if (sample->voices == 0)
            m_samples.erase(sample);
    }

    // This count includes freed samples still waiting for their plays to end.
    int liveSamples() const { return static_cast<int>(m_samples.size()); }

    Stream* findStream(Stream* stream)
    {
        const auto it = m_streams.find(stream);
        return it != m_streams.end() ? stream : nullptr;
    }

    // Takes the service lock, because the stream thread walks m_streams while holding it.
    Stream* addStream(std::unique_ptr<Stream> stream)
    {
        Stream* raw = stream.get();
        std::lock_guard lock(m_serviceLock);
        m_streams.emplace(raw, std::move(stream));
        return raw;
    }

    // A stream already holding a live slot keeps it, and its handle is returned again. playing
    // lets serviceCallback ask for blocks, and the wake starts that without delay.
    int32_t playStream(Stream* stream)
    {
        if (slotOf(stream->channel))
            return stream->channel;
        stream->channel = startSlot(nullptr, stream, false);
        if (stream->channel != NoChannel) {
            stream->playing = true;
            m_wake.notify_all();
        }
        return stream->channel;
    }

    // Always true. A stream that was not playing is simply left stopped.
    bool stopStream(Stream* stream)
    {
        if (slotOf(stream->channel))
            channelCommand(stream->channel, Command::Stop, 0, false);
        stream->channel = NoChannel;
        stream->playing = false;
        return true;
    }

    // The stream must be in m_streams; the public closeStream checks this. Once the erase is done
    // under the lock, the stream thread can no longer be inside this stream's callbacks. The
    // reader and file are then closed outside the lock. The Stream waits in m_retiring until the
    // mixer answers DetachStream, because a fading tail may still read its ring.
    void closeStream(Stream* stream)
    {
        stopStream(stream);
        std::unique_ptr<Stream> owned;
        {
            // Waits for a callback of this stream that runs now.
            std::lock_guard lock(m_serviceLock);
            const auto it = m_streams.find(stream);
            owned = std::move(it->second);
            m_streams.erase(it);
        }
        owned->reader.reset();
        if (owned->handle && g_callbacks.close)
            g_callbacks.close(owned->handle);
        owned->handle = nullptr;
        // The mixer may still hold the ring: it goes when the mixer hands it back.
        m_retiring.emplace(stream, std::move(owned));
        Command command;
        command.type = Command::DetachStream;
        command.stream = stream;
        send(command);
    }

    int openStreams() const { return static_cast<int>(m_streams.size()); }

    // Example: baseFrame 1000, baseIndex 5000, consumed 5300 gives 1300. With total 1200 and
    // looping it gives 100, and without looping 1200. The max with baseIndex covers the time after
    // a seek, when the mixer has not yet skipped past the stale frames.
    uint32_t streamPosition(Stream* stream)
    {
        std::lock_guard lock(m_serviceLock);
        if (stream->seekPending)
            return static_cast<uint32_t>(stream->seekTo);
        const uint64_t heard = std::max(stream->consumed.load(std::memory_order_acquire), stream->baseIndex);
        uint64_t position = stream->baseFrame + (heard - stream->baseIndex);
        if (stream->total)
            position = stream->looped ? position % stream->total : std::min(position, stream->total);
        return static_cast<uint32_t>(position);
    }

    // Only file streams can seek. The seek itself is done by serviceFile on the stream side; here
    // the target is only recorded, clamped to the length when the length is known.
    bool setStreamPosition(Stream* stream, uint32_t frame)
    {
        if (!stream->reader)
            return false;
        {
            std::lock_guard lock(m_serviceLock);
            stream->seekPending = true;
            stream->seekTo = stream->total ? std::min<uint64_t>(frame, stream->total) : frame;
        }
        m_wake.notify_all();
        return true;
    }

    bool channelSettings(int32_t channel, ChannelSettings& out)
    {
        const Slot* slot = slotOf(channel);
        if (!slot)
            return false;
        out = slot->settings;
        return true;
    }

    // Works only when the output is pulled by the caller. Each pass services the streams and
    // renders up to 512 frames, then drains, so events do not pile up during a long pull. It
    // always reports all frames as filled.
    int pull(int16_t* out, int frames)
    {
        if (!m_output->pulledByCaller())
            return 0;
        commit();
        drain();
        for (int done = 0; done < frames;) {
            {
                std::lock_guard lock(m_serviceLock);
                serviceStreams();
            }
            const int n = std::min(frames - done, 2 * ChunkFrames);
            render(out + 2 * done, n);
            done += n;
            drain();
        }
        return frames;
    }

    int rate() const { return m_rate; }
    int masterVolume() const { return m_masterSet; }

private:
    // Takes back one play counted by startSlot. A freed sample is erased when its count reaches
    // zero.
    void release(Sample* sample)
    {
        if (!sample)
            return;
        --sample->voices;
        if (sample->freed && sample->voices <= 0)
            m_samples.erase(sample);
    }

    // ---- stream side (under the service lock) ----

    void streamLoop()
    {
        // The lock is held except while waiting, so the caller's open, seek and close wait for a
        // service pass to finish. A pass runs every 5 ms or on a wake.
        std::unique_lock lock(m_serviceLock);
        while (!m_quit) {
            serviceStreams();
            m_wake.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    // A file stream is recognised by its reader. A callback stream has none, so it is serviced
    // through fill.
    void serviceStreams()
    {
        for (auto& entry : m_streams) {
            Stream& stream = *entry.second;
            if (stream.reader)
                serviceFile(stream);
            else if (stream.fill)
                serviceCallback(stream);
        }
    }

    // The caller has already checked that count frames fit, through ringSpace. Samples are stored
    // relaxed, and the release store of written publishes them all together.
    static void writeRing(Stream& stream, const int16_t* frames, uint32_t count)
    {
        const uint64_t at = stream.written.load(std::memory_order_relaxed);
        for (uint32_t f = 0; f < count; ++f) {
            std::atomic<int16_t>* slot = stream.ring.get() + ((at + f) % stream.ringFrames) * stream.channels;
            for (int c = 0; c < stream.channels; ++c)
                slot[c].store(frames[size_t(f) * stream.channels + c], std::memory_order_relaxed);
        }
        stream.written.store(at + count, std::memory_order_release);
    }

    // Frames below discardUntil count as free, because the mixer skips them. Example: ring 16384,
    // written 20000, consumed 10000 gives 6384 free. After a seek sets the mark to 20000, all
    // 16384 are free.
    static uint32_t ringSpace(const Stream& stream)
    {
        const uint64_t heard = std::max(stream.consumed.load(std::memory_order_acquire),
                                        stream.discardUntil.load(std::memory_order_relaxed));
        const uint64_t unplayed = stream.written.load(std::memory_order_relaxed) - heard;
        return stream.ringFrames - static_cast<uint32_t>(std::min<uint64_t>(unplayed, stream.ringFrames));
    }

    void serviceFile(Stream& stream)
    {
        // A failed seek restarts the stream from frame 0. Everything already in the ring becomes
        // stale: the mark is set to the current written count. The release fence pairs with the
        // acquire fence in fetch, so a mixer that reads a frame written after the seek also sees
        // the new mark. Clearing ended lets a stream that had finished decode again.
        if (stream.seekPending) {
            stream.seekPending = false;
            if (!stream.reader->seek(stream.seekTo))
                stream.reader->seek(stream.seekTo = 0);
            const uint64_t at = stream.written.load(std::memory_order_relaxed);
            stream.discardUntil.store(at, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_release);
            stream.baseIndex = at;
            stream.baseFrame = stream.seekTo;
            stream.ended.store(false, std::memory_order_release);
        }
        // Decoding stops when the budget is spent, when the stream has ended, or when less than
        // one read's worth of room is left.
        for (int budget = DecodeBudgetFrames; budget > 0 && !stream.ended.load(std::memory_order_relaxed);) {
            const uint32_t space = ringSpace(stream);
            if (space < DecodeFrames)
                break;
            const int got = stream.reader->read(stream.scratch.data(), DecodeFrames);
            if (got > 0) {
                writeRing(stream, stream.scratch.data(), static_cast<uint32_t>(got));
                budget -= got;
            } else if (got == 0 && stream.looped && stream.total > 0 && stream.reader->seek(0)) {
                continue;  // the loop's seam: the next frames follow without a gap
            } else {
                if (got < 0)
                    report("stream \"" + stream.name + "\" is damaged; it ends here");
                stream.ended.store(true, std::memory_order_release);
            }
        }
    }

    // Only playing streams are asked for blocks. The loop runs while fewer than blockFrames frames
    // are unplayed. Example: block 1024 and ring 2048 means it is asked once the unplayed frames
    // drop below 1024. The size passed is in bytes, 2 per 16-bit sample.
    void serviceCallback(Stream& stream)
    {
        if (!stream.playing.load(std::memory_order_relaxed))
            return;
        // Asked only while less than one block is unplayed (the ring holds two).
        while (ringSpace(stream) > stream.ringFrames - static_cast<uint32_t>(stream.blockFrames)) {
            stream.fill(&stream, stream.scratch.data(), stream.blockFrames * stream.channels * 2, stream.user);
            writeRing(stream, stream.scratch.data(), static_cast<uint32_t>(stream.blockFrames));
        }
    }

    // ---- mixer side: no allocation, no lock, no system call ----

    static void renderEntry(int16_t* out, int frames, void* context)
    {
        static_cast<Library*>(context)->render(out, frames);
    }

    // Only published commands are taken; ones pushed but not yet committed stay queued.
    void applyCommands()
    {
        Command command;
        while (m_commands.pop(command))
            apply(command);
    }

    void post(const Event& event)
    {
        // The caller drains at every call; should it ever fall this far behind, the play is
        // dropped from its count rather than the mixer waiting.
        if (m_events.push(event))
            m_events.publish();
    }

    // The target gain is volume / 255, times master / 255 unless absolute, and 0 while paused or
    // stopping. Pan 128 gives left min(1, 127/127) = 1 and right min(1, 128/127) = 1, so both
    // sides are full. Pan 0 gives left 1 and right 0. Any change ramps over m_rampFrames frames.
    void retargetVoice(Voice& voice)
    {
        float level = voice.paused || voice.stopping ? 0.0f : voice.volume / 255.0f;
        if (!voice.absolute)
            level *= m_master / 255.0f;
        const float left = std::min(1.0f, (255 - voice.pan) / 127.0f);
        const float right = std::min(1.0f, voice.pan / 127.0f);
        voice.target[0] = level * left;
        voice.target[1] = level * right;
        voice.rampLeft = voice.target[0] == voice.gain[0] && voice.target[1] == voice.gain[1] ? 0 : m_rampFrames;
        for (int c = 0; c < 2; ++c)
            voice.delta[c] = (voice.target[c] - voice.gain[c]) / m_rampFrames;
    }

    // Example: 88200 Hz on a 44100 Hz output gives step 2. The cutoff is then 0.225 of the source
    // rate, which is 0.45 of the output rate. The filter runs only when source frames are skipped,
    // that is when step is above 1.
    void setFrequency(Voice& voice, int32_t frequency)
    {
        voice.step = static_cast<double>(frequency) / m_rate;
        const bool filter = voice.step > 1.0001;
        if (filter && !voice.filtering)
            std::memset(voice.z, 0, sizeof voice.z);
        voice.filtering = filter;
        if (filter) {
            // A fourth-order Butterworth below the output's Nyquist rate, seen from the source.
            const double cutoff = 0.45 / voice.step;
            voice.stage[0].lowPass(cutoff, 0.5412);
            voice.stage[1].lowPass(cutoff, 1.3066);
        }
    }

    void apply(const Command& command)
    {
        // Only voices that follow the master volume take its new value.
        if (command.type == Command::Master) {
            m_master = command.value;
            for (Voice& voice : m_voices)
                if (voice.active && !voice.absolute)
                    retargetVoice(voice);
            return;
        }
        // The voices are dropped without an Ended event, because the caller already freed their
        // slots when it stopped and closed the stream.
        if (command.type == Command::DetachStream) {
            for (Voice& voice : m_voices)
                if (voice.active && voice.stream == command.stream)
                    voice.active = false;
            for (Voice& voice : m_tails)
                if (voice.active && voice.stream == command.stream)
                    voice.active = false;
            post(Event{Event::StreamReleased, 0, 0, nullptr, command.stream});
            return;
        }
        Voice& voice = m_voices[command.index];
        if (command.type == Command::Play) {
            // Playing over a live voice hands back the old play's sample count; the slot is the
            // caller's and is already reassigned.
            if (voice.active)
                post(Event{Event::Released, 0, 0, voice.sample, nullptr});
            // The fresh Voice starts with gain 0, so every play ramps in from silence.
            voice = Voice{};
            voice.active = true;
            voice.gen = command.gen;
            voice.sample = command.sample;
            voice.stream = command.stream;
            if (command.sample) {
                voice.pcm = command.sample->pcm.samples.data();
                voice.frames = command.sample->pcm.frames();
                voice.channels = command.sample->pcm.channels;
                voice.looped = command.looped;
            } else {
                voice.channels = command.stream->channels;
            }
            voice.paused = command.flag;
            setFrequency(voice, command.value);
            retargetVoice(voice);
            return;
        }
        // Commands meant for an older play on this index are dropped.
        if (!voice.active || voice.gen != command.gen)
            return;
        switch (command.type) {
        case Command::Volume:
            voice.volume = command.value;
            voice.absolute = command.flag;
            retargetVoice(voice);
            break;
        case Command::Pan:
            voice.pan = command.value;
            retargetVoice(voice);
            break;
        case Command::Frequency:
            setFrequency(voice, command.value);
            break;
        case Command::Pause:
            voice.paused = command.flag;
            retargetVoice(voice);
            break;
        // The voice moves to a tail, where stopping ramps it to 0, and mixVoice then ends it with
        // a Released event. With no free tail, the sample count is handed back at once and the
        // sound is cut.
        case Command::Stop: {
            voice.active = false;
            Voice* tail = nullptr;
            for (Voice& candidate : m_tails)
                if (!candidate.active) {
                    tail = &candidate;
                    break;
                }
            if (!tail) {
                post(Event{Event::Released, 0, 0, voice.sample, nullptr});
                break;
            }
            *tail = voice;
            tail->active = true;
            tail->stopping = true;
            // A stream's tail holds its last frame while it fades: reading on would move the
            // stream past where its listener stopped it.
            if (tail->stream)
                tail->step = 0;
            retargetVoice(*tail);
            break;
        }
        default:
            break;
        }
    }

    Fetch fetch(Voice& voice, float* frame)
    {
        // A mono sample gives the same value to both sides, because channels - 1 is 0.
        if (voice.pcm) {
            if (voice.position >= voice.frames) {
                frame[0] = frame[1] = 0;
                return Fetch::End;
            }
            const int16_t* source = voice.pcm + size_t(voice.position) * voice.channels;
            frame[0] = source[0];
            frame[1] = source[voice.channels - 1];
            if (++voice.position == voice.frames && voice.looped)
                voice.position = 0;
        } else if (voice.stream) {
            Stream& stream = *voice.stream;
            // Reading starts past any frames decoded before a seek.
            uint64_t at = std::max(stream.consumed.load(std::memory_order_relaxed),
                                   stream.discardUntil.load(std::memory_order_acquire));
            for (;;) {
                const uint64_t written = stream.written.load(std::memory_order_acquire);
                // An empty ring means End only if the stream has ended. written is read again
                // after ended, so frames stored just before the end are not lost. Otherwise the
                // skip past stale frames is stored and silence is given.
                if (at >= written) {
                    frame[0] = frame[1] = 0;
                    if (stream.ended.load(std::memory_order_acquire) &&
                        at >= stream.written.load(std::memory_order_acquire))
                        return Fetch::End;
                    stream.consumed.store(at, std::memory_order_release);
                    return Fetch::Underrun;
                }
                const std::atomic<int16_t>* source = stream.ring.get() + (at % stream.ringFrames) * stream.channels;
                frame[0] = source[0].load(std::memory_order_relaxed);
                frame[1] = source[stream.channels - 1].load(std::memory_order_relaxed);
                std::atomic_thread_fence(std::memory_order_acquire);
                const uint64_t discard = stream.discardUntil.load(std::memory_order_relaxed);
                if (discard <= at)
                    break;
                at = discard;  // a seek came while reading: the frame may be from after it
            }
            stream.consumed.store(at + 1, std::memory_order_release);
        } else {
            frame[0] = frame[1] = 0;
            return Fetch::End;
        }
        // Each fetched source frame passes through both stages in order, so the filter state
        // follows the source frames, not the output frames.
        if (voice.filtering) {
            for (int c = 0; c < 2; ++c)
                frame[c] = voice.stage[1].run(voice.stage[0].run(frame[c], voice.z[0][c]), voice.z[1][c]);
        }
        return Fetch::Frame;
    }

    // Mixes one voice into the float sums; false when it has ended.
    bool mixVoice(Voice& voice, float* sums, int frames)
    {
        // The two frames that the first output frame interpolates between.
        if (!voice.primed) {
            voice.aState = fetch(voice, voice.a);
            voice.bState = fetch(voice, voice.b);
            voice.primed = true;
        }
        for (int f = 0; f < frames; ++f) {
            // With the gain fully at 0, a stopping voice is done. A paused voice returns for the
            // rest of the chunk without moving its place.
            if (voice.rampLeft == 0 && voice.gain[0] == 0 && voice.gain[1] == 0) {
                if (voice.stopping)
                    return false;
                if (voice.paused)
                    return true;  // holds its place until resumed
            }
            if (voice.aState == Fetch::End)
                return false;
            const float phase = static_cast<float>(voice.phase);
            // Linear interpolation: a = 100, b = 200 at phase 0.25 gives 125.
            sums[2 * f] += (voice.a[0] + (voice.b[0] - voice.a[0]) * phase) * voice.gain[0];
            sums[2 * f + 1] += (voice.a[1] + (voice.b[1] - voice.a[1]) * phase) * voice.gain[1];
            if (voice.rampLeft > 0) {
                // The last step sets the gain exactly to the target, so float drift cannot leave a
                // faded voice slightly above 0, which would stop the check above from ever ending
                // it.
                if (--voice.rampLeft == 0) {
                    voice.gain[0] = voice.target[0];
                    voice.gain[1] = voice.target[1];
                } else {
                    voice.gain[0] += voice.delta[0];
                    voice.gain[1] += voice.delta[1];
                }
            }
            voice.phase += voice.step;
            // A step above 1 crosses several source frames per output frame. A step of 0 never
            // moves on.
            while (voice.phase >= 1.0) {
                voice.phase -= 1.0;
                voice.a[0] = voice.b[0];
                voice.a[1] = voice.b[1];
                voice.aState = voice.bState;
                voice.bState = voice.aState == Fetch::End ? Fetch::End : fetch(voice, voice.b);
            }
        }
        return voice.aState != Fetch::End;
    }

    // Commands are applied once per call. Voices are then mixed in chunks of 256 frames: slot
    // voices report Ended with their index and gen, and tails report only Released.
    void render(int16_t* out, int frames)
    {
        applyCommands();
        while (frames > 0) {
            const int n = std::min(frames, ChunkFrames);
            std::fill(m_sums, m_sums + 2 * n, 0.0f);
            for (int i = 0; i < m_channelCount; ++i) {
                Voice& voice = m_voices[i];
                if (voice.active && !mixVoice(voice, m_sums, n)) {
                    voice.active = false;
                    post(Event{Event::Ended, static_cast<uint8_t>(i), voice.gen, voice.sample, voice.stream});
                }
            }
            for (Voice& voice : m_tails) {
                if (voice.active && !mixVoice(voice, m_sums, n)) {
                    voice.active = false;
                    post(Event{Event::Released, 0, 0, voice.sample, nullptr});
                }
            }
            limit(out, n);
            out += 2 * n;
            frames -= n;
        }
    }

    // Loud sounds together (a bell and coins over the music) would sum past full scale and be cut
    // flat, heard as a crackle. Each frame allows at most the gain that keeps it under the ceiling.
    // The chunk is known before it is given out, so a frame takes the lowest gain allowed within
    // the frames just ahead of it (the gain is down before a peak rather than cutting its rise),
    // the gain slopes down towards it, and after it creeps back over the release time. Below the
    // ceiling the gain is 1 and the samples pass unchanged; at no point does the mix reach full
    // scale.
    void limit(int16_t* out, int frames)
    {
        // Example: a frame peaking at 40000 needs gain 32000 / 40000 = 0.8.
        for (int f = 0; f < frames; ++f) {
            const float peak = std::max(std::fabs(m_sums[2 * f]), std::fabs(m_sums[2 * f + 1]));
            m_need[f] = peak > LimitCeiling ? LimitCeiling / peak : 1.0f;
        }
        // Each frame takes the lowest need among itself and the 64 frames after it, within this
        // chunk only.
        for (int f = 0; f < frames; ++f) {
            const int last = std::min(frames - 1, f + LimitHoldFrames);
            for (int k = f + 1; k <= last; ++k)
                m_need[f] = std::min(m_need[f], m_need[k]);
        }
        // Going backward, each frame may need at most 1/256 more gain than the next. A need of 0.5
        // at frame 100 therefore gives at most 0.5039 at frame 99, so the gain slopes down towards
        // a dip.
        for (int f = frames - 2; f >= 0; --f)
            m_need[f] = std::min(m_need[f], m_need[f + 1] + LimitAttackStep);
        // The gain first moves a fraction m_limitRelease of the way back to 1, snapping to 1
        // within 1e-5, and is then held under the frame's need. The clamp keeps any rounding from
        // passing the ceiling.
        for (int f = 0; f < frames; ++f) {
            if (m_limitGain < 1.0f) {
                m_limitGain += (1.0f - m_limitGain) * m_limitRelease;
                if (m_limitGain > 1.0f - 1e-5f)
                    m_limitGain = 1.0f;
            }
            m_limitGain = std::min(m_limitGain, m_need[f]);
            for (int c = 0; c < 2; ++c) {
                const float value = std::clamp(m_sums[2 * f + c] * m_limitGain, -LimitCeiling, LimitCeiling);
                out[2 * f + c] = static_cast<int16_t>(std::lrint(value));
            }
        }
    }

    std::unique_ptr<Output> m_output;
    const int m_rate;
    const int m_channelCount;
    const int m_rampFrames;

    // Caller side.
    Slot m_slots[MaxChannels];
    // Where freeSlot's round-robin search starts.
    int m_nextSlot = 0;
    int m_masterSet = 255;
    // Every loaded sample, freed or not, until its last play is handed back.
    std::unordered_map<Sample*, std::unique_ptr<Sample>> m_samples;
    // Closed streams whose rings the mixer may still read, kept until a StreamReleased event
    // arrives.
    std::unordered_map<Stream*, std::unique_ptr<Stream>> m_retiring;
    Queue<Command, 4096> m_commands;

    // Caller and stream side.
    std::mutex m_serviceLock;
    // Wakes the stream thread after a play, seek, commit or quit.
    std::condition_variable m_wake;
    // Open streams. The caller changes the map only under m_serviceLock, and the stream side walks
    // it under that lock.
    std::unordered_map<Stream*, std::unique_ptr<Stream>> m_streams;
    // Set under m_serviceLock by the destructor; streamLoop checks it each pass.
    bool m_quit = false;
    std::thread m_thread;

    // Mixer side.
    Voice m_voices[MaxChannels];
    Voice m_tails[TailVoices];
    int m_master = 255;
    // Interleaved stereo float sums of one chunk, before limiting.
    float m_sums[2 * ChunkFrames];
    float m_need[ChunkFrames];
    // Kept across chunks, so release and attack carry over chunk borders.
    float m_limitGain = 1.0f;
    const float m_limitRelease;
    // Mixer to caller. An event that finds it full is dropped.
    Queue<Event, 1024> m_events;
};

// Volume and pan arrive in 0..255.
int level(int value) { return std::clamp(value, 0, 255); }

} // namespace

// Takes effect for the next init or driverCount; an output already running is not replaced.
void setOutputMaker(std::function<std::unique_ptr<Output>()> maker) { outputMaker() = std::move(maker); }

namespace {

// Each thread sees only the reason from its own last call.
thread_local std::string t_lastError;

std::mutex& reportMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& reportHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void setLastError(const std::string& reason)
{
    t_lastError = reason;
}

std::string lastError()
{
    return t_lastError;
}

void setReportHook(std::function<void(const std::string& line)> hook)
{
    std::lock_guard<std::mutex> lock(reportMutex());
    reportHook() = std::move(hook);
}

// The hook is copied under the lock and called outside it. A hook can therefore call setReportHook
// without locking the non-recursive mutex twice, and the stream thread does not block other
// reports while the hook runs.
void report(const std::string& line)
{
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(reportMutex());
        hook = reportHook();
    }
    if (hook)
        hook(line);
    else
        std::fprintf(stderr, "audio: %s\n", line.c_str());
}

void setFileCallbacks(const FileCallbacks& callbacks) { g_callbacks = callbacks; }

// A temporary output is made just to count its drivers, and it is destroyed on return.
int driverCount()
{
    const auto output = outputMaker() ? outputMaker()() : makeSdlOutput();
    return output ? output->driverCount() : 0;
}

// A second call while running returns true and keeps the first rate and channel count. release()
// hands ownership to g_library, which shutdown deletes.
bool init(int rate, int channels)
{
    if (g_library)
        return true;
    auto output = outputMaker() ? outputMaker()() : makeSdlOutput();
    if (!output || output->driverCount() < 1 || rate < 8000 || rate > 192000)
        return false;
    auto library = std::make_unique<Library>(std::move(output), rate, channels);
    g_library = library.get();
    if (!library->start()) {
        g_library = nullptr;
        return false;
    }
    library.release();
    return true;
}

void shutdown()
{
    delete g_library;
    g_library = nullptr;
}

void beginShutdown()
{
    if (g_library)
        g_library->beginStop();
}

bool isRunning() { return g_library != nullptr; }

int outputRate() { return g_library ? g_library->rate() : 0; }

// Drains first, then publishes every change queued since the last commit to the mixer in one
// batch.
void commit()
{
    if (!g_library)
        return;
    g_library->drain();
    g_library->commit();
}

void setMasterVolume(int volume)
{
    if (!g_library)
        return;
    g_library->drain();
    g_library->setMaster(level(volume));
}

// lastError is cleared first, so after a success it is empty. decodeSound sets the reason for a
// decode failure.
Sample* loadSample(const void* bytes, size_t count)
{
    setLastError(std::string());
    if (!g_library)
        return nullptr;
    if (!bytes || count == 0) {
        setLastError("the file is empty");
        return nullptr;
    }
    g_library->drain();
    Pcm pcm;
    if (!decodeSound(static_cast<const uint8_t*>(bytes), count, pcm))
        return nullptr;
    if (pcm.frames() == 0) {
        setLastError("no sound in it");
        return nullptr;
    }
    return g_library->addSample(std::move(pcm));
}

void freeSample(Sample* sample)
{
    if (!g_library)
        return;
    g_library->drain();
    g_library->freeSample(sample);
}

// looped is copied into each Play command, so a change affects only later plays.
bool setSampleLoop(Sample* sample, bool looped)
{
    if (!g_library || !g_library->findSample(sample))
        return false;
    sample->looped = looped;
    return true;
}

int32_t sampleFrequency(Sample* sample)
{
    return g_library && g_library->findSample(sample) ? sample->pcm.rate : 0;
}

uint32_t sampleLength(Sample* sample)
{
    return g_library && g_library->findSample(sample) ? sample->pcm.frames() : 0;
}

int32_t play(Sample* sample, bool paused)
{
    if (!g_library)
        return NoChannel;
    g_library->drain();
    if (!g_library->findSample(sample))
        return NoChannel;
    return g_library->startSlot(sample, nullptr, paused);
}

bool setVolume(int32_t channel, int volume)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Volume, level(volume), false);
}

bool setVolumeAbsolute(int32_t channel, int volume)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Volume, level(volume), true);
}

bool setPan(int32_t channel, int pan)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Pan, level(pan), false);
}

// The frequency is clamped before the slot records it, so channelSettings reports the clamped
// value.
bool setFrequency(int32_t channel, int32_t frequency)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Frequency, std::clamp(frequency, MinFrequency, MaxFrequency),
                                     false);
}

bool setPaused(int32_t channel, bool paused)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Pause, 0, paused);
}

bool stop(int32_t channel)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelCommand(channel, Command::Stop, 0, false);
}

// After the drain, a play is reported as stopped once the mixer has posted its end and the caller
// has drained it.
bool isPlaying(int32_t channel)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->slotOf(channel) != nullptr;
}

Stream* openStream(const char* name, bool looped, void* user)
{
    setLastError(std::string());
    if (!g_library || !g_callbacks.open)
        return nullptr;
    g_library->drain();
    const std::string streamName = name ? name : "";
    void* handle = g_callbacks.open(user, streamName.c_str());
    if (!handle) {
        setLastError("the file cannot be opened");
        return nullptr;
    }
    // Seeks to the end, reads the last min(size, 69632) bytes and checks them for the
    // end-of-stream page. A 10000-byte file is read whole from offset 0. Only a report is given:
    // the stream still opens and plays as far as it goes.
    if (g_callbacks.seek && g_callbacks.tell && g_callbacks.read) {
        // Its last page tells whether the file was cut short: it then plays as far as it goes.
        g_callbacks.seek(handle, 0, 2);
        const int32_t size = g_callbacks.tell(handle);
        const int32_t tail = std::min<int32_t>(std::max<int32_t>(size, 0), 65536 + 4096);
        std::vector<uint8_t> bytes(static_cast<size_t>(tail));
        g_callbacks.seek(handle, size - tail, 0);
        const int32_t got = tail > 0 ? g_callbacks.read(handle, bytes.data(), tail) : 0;
        if (got != tail || !endsWithStreamEnd(bytes.data(), bytes.size()))
            report("stream \"" + streamName + "\" is cut short or damaged at its end");
        g_callbacks.seek(handle, 0, 0);
    }
    auto reader = VorbisStreamReader::open(g_callbacks, handle);
    if (!reader) {
        setLastError("not Ogg Vorbis of 1 or 2 channels");
        if (g_callbacks.close)
            g_callbacks.close(handle);
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    stream->name = streamName;
    stream->channels = reader->channels();
    stream->rate = reader->rate();
    stream->total = reader->totalFrames();
    stream->looped = looped;
    stream->user = user;
    stream->handle = handle;
    stream->reader = std::move(reader);
    stream->ringFrames = FileRingFrames;
    // The ring starts zeroed, and its size in frames is FileRingFrames.
    stream->ring.reset(new std::atomic<int16_t>[size_t(FileRingFrames) * stream->channels]());
    stream->scratch.resize(size_t(DecodeFrames) * stream->channels);
    return g_library->addStream(std::move(stream));
}

Stream* createStream(FillCallback fill, int32_t blockBytes, bool stereo, int32_t rate, void* user)
{
    if (!g_library || !fill || blockBytes < 4 || rate < 1)
        return nullptr;
    g_library->drain();
    auto stream = std::make_unique<Stream>();
    stream->channels = stereo ? 2 : 1;
    stream->rate = rate;
    stream->user = user;
    stream->fill = fill;
    // Example: stereo with 4096-byte blocks gives 1024 frames per block and a 2048-frame ring.
    // Mono with 4096 bytes gives 2048 frames.
    stream->blockFrames = blockBytes / (2 * stream->channels);
    stream->ringFrames = static_cast<uint32_t>(2 * stream->blockFrames);
    stream->ring.reset(new std::atomic<int16_t>[size_t(stream->ringFrames) * stream->channels]());
    stream->scratch.resize(size_t(stream->blockFrames) * stream->channels);
    return g_library->addStream(std::move(stream));
}

// Every stream call below first checks the pointer against the open streams, so a closed or
// unknown stream gives NoChannel, false or 0.
int32_t playStream(Stream* stream)
{
    if (!g_library)
        return NoChannel;
    g_library->drain();
    return g_library->findStream(stream) ? g_library->playStream(stream) : NoChannel;
}

bool stopStream(Stream* stream)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->findStream(stream) && g_library->stopStream(stream);
}

bool closeStream(Stream* stream)
{
    if (!g_library)
        return false;
    g_library->drain();
    if (!g_library->findStream(stream))
        return false;
    g_library->closeStream(stream);
    return true;
}

uint32_t streamPosition(Stream* stream)
{
    if (!g_library)
        return 0;
    g_library->drain();
    return g_library->findStream(stream) ? g_library->streamPosition(stream) : 0;
}

bool setStreamPosition(Stream* stream, uint32_t frame)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->findStream(stream) && g_library->setStreamPosition(stream, frame);
}

bool channelSettings(int32_t channel, ChannelSettings& out)
{
    if (!g_library)
        return false;
    g_library->drain();
    return g_library->channelSettings(channel, out);
}

int masterVolume() { return g_library ? g_library->masterVolume() : 0; }

int liveSamples() { return g_library ? g_library->liveSamples() : 0; }

int openStreams() { return g_library ? g_library->openStreams() : 0; }

// Returns 0 without a library, without a buffer, for a count of 0 or below, or when the output is
// not pulled by the caller.
int pull(int16_t* out, int frames)
{
    if (!g_library || !out || frames <= 0)
        return 0;
    return g_library->pull(out, frames);
}

} // namespace NX2::audio
