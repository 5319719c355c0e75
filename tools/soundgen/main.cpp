// The demo's sounds, synthesised: short effects (44100 Hz mono) under <data>/sfx as 16-bit PCM WAV,
// which a game loads without decoding, and two stereo music loops under <data>/music as Ogg Vorbis,
// which it streams. The same run gives the same bytes.
#include "../common/OggVorbisFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

using Signal = std::vector<double>;

// A tone gliding from one frequency to another, with an attack and an exponential decay.
Signal tone(double fromHz, double toHz, int ms, double decayPerSecond, double level = 0.5)
{
    const int frames = Rate * ms / 1000;
    Signal out(frames);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / frames;
        phase += 2 * Pi * (fromHz + (toHz - fromHz) * t) / Rate;
        const double attack = std::min(1.0, i / (0.004 * Rate));
        const double release = std::min(1.0, (frames - i) / (0.004 * Rate));
        out[i] = level * attack * release * std::exp(-decayPerSecond * i / Rate) *
                 (std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
    return out;
}

// Deterministic noise through a one-pole low-pass.
Signal noise(int ms, double smoothing, double level, double decayPerSecond)
{
    const int frames = Rate * ms / 1000;
    Signal out(frames);
    uint32_t seed = 12345;
    double held = 0;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double white = (seed >> 8) / double(1 << 24) * 2 - 1;
        held += (white - held) * smoothing;
        const double edge = std::min(1.0, std::min(i, frames - i) / (0.004 * Rate));
        out[i] = level * edge * held * std::exp(-decayPerSecond * i / Rate);
    }
    return out;
}

Signal sequence(const std::vector<Signal>& parts, int gapMs = 0)
{
    Signal out;
    for (const Signal& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
        out.insert(out.end(), Rate * gapMs / 1000, 0.0);
    }
    return out;
}

Signal notes(const std::vector<double>& hertz, int ms, double decay)
{
    std::vector<Signal> parts;
    for (double h : hertz)
        parts.push_back(tone(h, h, ms, decay));
    return sequence(parts);
}

// A loop whose every partial completes whole periods, so its end meets its start.
Signal pad(const std::vector<double>& hertz, int seconds, double level)
{
    Signal out(size_t(Rate) * seconds);
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (double h : hertz)
            v += std::sin(2 * Pi * h * i / Rate);
        const double swell = 0.75 + 0.25 * std::sin(2 * Pi * i / out.size());
        out[i] = level * swell * v / hertz.size();
    }
    return out;
}

std::vector<int16_t> toPcm(const Signal& signal)
{
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, signal[i])) * 32767));
    return pcm;
}

// Bars of plucked chord tones over a bass, left and right voiced apart; notes fade within their
// bar, so the loop's seam is quiet.
std::vector<int16_t> music(const std::vector<std::vector<double>>& chords, double barSeconds)
{
    const size_t barFrames = static_cast<size_t>(barSeconds * Rate);
    std::vector<double> left(barFrames * chords.size()), right(left.size());
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        const auto& chord = chords[bar];
        const Signal bass = tone(chord[0] / 2, chord[0] / 2, static_cast<int>(barSeconds * 1000), 1.5, 0.35);
        for (size_t i = 0; i < bass.size(); ++i) {
            left[bar * barFrames + i] += bass[i];
            right[bar * barFrames + i] += bass[i];
        }
        for (int step = 0; step < 8; ++step) {
            const double hz = chord[(step * 2 + bar) % chord.size()] * (step % 4 == 3 ? 2 : 1);
            const Signal pluck = tone(hz, hz, static_cast<int>(barSeconds * 1000 / 8), 9.0, 0.22);
            const size_t at = bar * barFrames + step * barFrames / 8;
            const double pan = step % 2 ? 0.8 : 0.35;
            for (size_t i = 0; i < pluck.size() && at + i < left.size(); ++i) {
                left[at + i] += pluck[i] * (1 - pan);
                right[at + i] += pluck[i] * pan;
            }
        }
    }
    std::vector<int16_t> pcm(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        pcm[2 * i] = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, left[i])) * 32767));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, right[i])) * 32767));
    }
    return pcm;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        if (file)
            std::fclose(file);
        return false;
    }
    return std::fclose(file) == 0;
}

bool write(const std::string& path, const std::vector<int16_t>& pcm, int channels)
{
    return writeBytes(path, tools::encodeOggVorbis(pcm, channels, Rate, 0.3f));
}

// A canonical 44-byte header, then the samples little-endian.
bool writeWav(const std::string& path, const std::vector<int16_t>& pcm)
{
    std::vector<uint8_t> bytes;
    const auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    const auto le = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    text("RIFF");
    le(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2); // PCM
    le(1, 2); // mono
    le(Rate, 4);
    le(Rate * 2, 4);
    le(2, 2);
    le(16, 2);
    text("data");
    le(dataBytes, 4);
    for (const int16_t sample : pcm)
        le(static_cast<uint16_t>(sample), 2);
    return writeBytes(path, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: nx2_soundgen <sfx folder> <music folder>\n");
        return 2;
    }
    const std::string sfx = argv[1], musicDir = argv[2];
    const double C5 = 523.25, D5 = 587.33, E5 = 659.25, G5 = 783.99, A5 = 880.0, C6 = 1046.5;
    const std::vector<std::pair<const char*, Signal>> effects = {
        {"SOUND_BUTTON", tone(900, 700, 80, 25)},
        {"SOUND_DIALOG_SHOW", tone(400, 820, 250, 6)},
        {"SOUND_DIALOG_HIDE", tone(820, 400, 250, 6)},
        {"SOUND_CHECKBOX_ON", tone(1200, 1250, 60, 30)},
        {"SOUND_CHECKBOX_OFF", tone(700, 650, 60, 30)},
        {"SOUND_SLIDER_1", tone(C5, C5, 120, 14)},
        {"SOUND_SLIDER_2", tone(D5, D5, 120, 14)},
        {"SOUND_SLIDER_3", tone(E5, E5, 120, 14)},
        {"SOUND_SLIDER_4", tone(G5, G5, 120, 14)},
        {"SOUND_SLIDER_5", tone(A5, A5, 120, 14)},
        {"SOUND_CUSTOMER_ORDERS", notes({E5, A5}, 110, 10)},
        {"SOUND_CUSTOMER_HAPPY", notes({C5, E5, G5}, 90, 12)},
        {"SOUND_CUSTOMER_ANNOYED", notes({G5, E5}, 140, 8)},
        {"SOUND_CUSTOMER_ANGRY", tone(300, 180, 350, 4, 0.6)},
        {"SOUND_FOOD_TO_TRAY", noise(120, 0.25, 0.8, 20)},
        {"SOUND_FOOD_ON_TRAY", noise(90, 0.5, 0.7, 30)},
        {"SOUND_HINT_OPEN", tone(600, 1000, 180, 8)},
        {"SOUND_HINT_CLOSE", tone(1000, 600, 180, 8)},
        {"SOUND_STORE_OPENS", notes({C5, E5, G5, C6}, 120, 6)},
        {"SOUND_STORE_CLOSES", notes({C6, G5, E5, C5}, 120, 6)},
        {"SOUND_LEVEL_WON", notes({C5, E5, G5, C6, G5, C6}, 160, 3)},
        {"SOUND_LEVEL_FAILED", notes({G5, 622.25, 587.33, 523.25}, 220, 3)},
        {"SOUND_CLEANING_LOOP", noise(1000, 0.08, 0.5, 0)},
        {"SOUND_AMBIENCE", pad({110.0, 164.75, 220.5, 277.25}, 4, 0.25)},
        {"SOUND_REMOVE_FROM_TRAY", tone(700, 350, 140, 10)},
        // A shift's story begins; a guest sits down on a chair, eats (a quiet clatter that loops)
        // and is done; a takeaway guest is handed the order.
        {"SOUND_START_STORY", notes({G5, C6, E5 * 2}, 150, 5)},
        {"SOUND_CUSTOMER_SITS", noise(110, 0.35, 0.3, 22)},
        {"customer_eating_1_loop", noise(1200, 0.6, 0.12, 0)},
        {"SOUND_CUSTOMER_FINISH_EATING", notes({E5, C5}, 100, 10)},
        {"SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER", notes({C5, G5}, 90, 12)},
        // The kettle has boiled: a whistle rising to its pitch and holding it.
        {"SOUND_KETTLE_WHISTLE", sequence({tone(1800, 2400, 180, 2, 0.3), tone(2400, 2400, 420, 4, 0.3)})},
        // The score screen: a star reached (higher for each star) and the end of the count.
        {"end_scene_1star_reached_star", notes({E5, C6}, 90, 10)},
        {"end_scene_2star_reached_star", notes({G5, E5 * 2}, 90, 10)},
        {"end_scene_3star_reached_star", notes({C6, G5 * 2}, 90, 10)},
        {"end_level_money_totally_counted", notes({C6, C6}, 70, 16)},
        // Love moments: the shimmer that loops while the stars circle, the photo's flash and the
        // fanfare after it.
        {"for_memories_sparkles_loop", pad({A5 * 2, C6 * 2, E5 * 4}, 2, 0.12)},
        {"for_memories_photoflash", noise(260, 0.6, 0.6, 12)},
        {"trophy_unlocked", notes({G5, C6, E5 * 2, G5 * 2}, 110, 5)},
        // The episode card's jingle and the album's page turning over.
        {"episode_start", notes({C5, G5, E5 * 2, C6, G5 * 2}, 180, 3)},
        {"flip_photo_album_page", noise(220, 0.15, 0.5, 14)},
    };
    for (const auto& [name, signal] : effects)
        if (!writeWav(sfx + "/" + name + ".wav", toPcm(signal)))
            return 1;
    const double A3 = 220.0, C4 = 261.63, D4 = 293.66, E4 = 329.63, F4 = 349.23, G4 = 392.0, B3 = 246.94;
    if (!write(musicDir + "/menu.ogg", music({{C4, E4, G4}, {A3, C4, E4}, {F4, A3 * 2, C4 * 2}, {G4, B3 * 2, D4 * 2}}, 2.0), 2))
        return 1;
    if (!write(musicDir + "/game.ogg", music({{D4, F4, A3 * 2}, {G4, B3 * 2, D4 * 2}, {C4, E4, G4}, {A3 * 2, C4 * 2, E4 * 2}}, 1.5), 2))
        return 1;
    return 0;
}
