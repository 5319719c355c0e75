#include "platform/audio/Audio.h"

#include <SDL.h>

#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace NX2::audio {

namespace {

// A device left closing on a thread of its own when the program ends (SDL lets a closing device
// play out two buffers first). The program need not wait for it; the next output made in the
// same process does, and only then gives SDL's audio system back.
struct Closing {
    std::mutex lock;
    std::shared_future<void> done;
    int heldSystems = 0;
};

Closing& closing()
{
    static Closing* const instance = new Closing;  // outlives a close still running at exit
    return *instance;
}

void awaitClosing()
{
    Closing& state = closing();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.done.valid())
        state.done.wait();
    state.done = {};
    for (; state.heldSystems > 0; --state.heldSystems)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL's audio device. SDL converts our 44100 Hz 16-bit stereo to whatever the device takes.
class SdlOutput : public Output {
public:
    SdlOutput()
    {
        awaitClosing();
        m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!m_initialised)
            std::fprintf(stderr, "audio: no audio system: %s\n", SDL_GetError());
    }
    ~SdlOutput() override
    {
        stop();
        if (!m_initialised)
            return;
        if (m_closing) {
            // The closing device still needs the audio system; the next output gives it back.
            std::lock_guard<std::mutex> lock(closing().lock);
            ++closing().heldSystems;
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    int driverCount() const override { return m_initialised ? 1 : 0; }

    bool start(int rate, Render render, void* context) override
    {
        if (!m_initialised)
            return false;
        m_render = render;
        m_context = context;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            std::fprintf(stderr, "audio: no audio device: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void stop() override
    {
        // Closing waits for a running callback, so the mixer is left alone afterwards.
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }

    void beginStop() override
    {
        if (m_device == 0)
            return;
        // Pausing waits for a running callback and calls none after it; closing then waits a
        // further two buffers for the device to play out, which another thread sits through.
        SDL_PauseAudioDevice(m_device, 1);
        auto closed = std::make_shared<std::promise<void>>();
        {
            std::lock_guard<std::mutex> lock(closing().lock);
            closing().done = closed->get_future().share();
        }
        std::thread([device = m_device, closed] {
            SDL_CloseAudioDevice(device);
            closed->set_value();
        }).detach();
        m_device = 0;
        m_closing = true;
    }

private:
    static void callback(void* user, Uint8* stream, int bytes)
    {
        auto* self = static_cast<SdlOutput*>(user);
        self->m_render(reinterpret_cast<int16_t*>(stream), bytes / 4, self->m_context);
    }

    bool m_initialised = false;
    SDL_AudioDeviceID m_device = 0;
    bool m_closing = false;
    Render m_render = nullptr;
    void* m_context = nullptr;
};

// No device: the caller pulls the mix (tests read it).
class SilentOutput : public Output {
public:
    int driverCount() const override { return 1; }
    bool start(int, Render, void*) override { return true; }
    void stop() override {}
    bool pulledByCaller() const override { return true; }
};

class NoOutput : public Output {
public:
    int driverCount() const override { return 0; }
    bool start(int, Render, void*) override { return false; }
    void stop() override {}
};

} // namespace

std::unique_ptr<Output> makeSdlOutput() { return std::make_unique<SdlOutput>(); }
std::unique_ptr<Output> makeSilentOutput() { return std::make_unique<SilentOutput>(); }
std::unique_ptr<Output> makeNoOutput() { return std::make_unique<NoOutput>(); }

} // namespace NX2::audio
