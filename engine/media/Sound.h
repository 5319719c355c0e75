#pragma once
// A sound effect as the modifiers use it. Only what they call is declared here; the sound
// manager's side (channels, volumes, keyed plays) belongs with the sound manager.

namespace NX2 {

class Sound {
public:
    virtual ~Sound() = default;

    // Plays the sound once or looped; the channel, or -1 while sound is off.
    virtual int play(bool looped, float volume, float panning, float pitch) = 0;
    // The play time in milliseconds; 0 while sound is off.
    virtual int getTimeMs() const = 0;
};

} // namespace NX2
