#pragma once

#include <cstdint>
#include <vector>

namespace SoundGen {

using Signal = std::vector<float>;

// Building blocks for short cues at one sample rate. Every voice is mixed into an existing
// signal at a start time in seconds; parts that would run past its end are cut off. Nothing here
// draws on a clock or a system random source, so the same calls give the same samples.
class Synth {
public:
    explicit Synth(int sampleRate)
        : sampleRate(sampleRate) { }

    int SampleRate() const { return sampleRate; }
    Signal Silence(float seconds) const;

    // A soft sine chime: the fundamental with a quiet octave and twelfth, a 6 ms attack and an
    // exponential decay with time constant `decay` seconds.
    void AddChime(Signal& signal, float start, float frequency, float decay, float gain) const;
    // A tone that glides from `from` to `to` Hz, evenly in pitch, and swells in and out over its
    // `length` seconds.
    void AddGlide(Signal& signal, float start, float length, float from, float to, float gain) const;
    // A knock on a small wooden block: three inharmonic damped modes over a short filtered noise
    // tick. `seed` picks the tick's noise.
    void AddKnock(Signal& signal, float start, float frequency, float gain, std::uint32_t seed) const;

    // Shapes the first `fadeIn` and last `fadeOut` seconds with half cosine ramps, so the signal
    // starts and ends at exactly zero.
    void FadeEdges(Signal& signal, float fadeIn, float fadeOut) const;
    // Scales the signal so that its largest magnitude is `peak`; silence stays silent.
    static void Normalize(Signal& signal, float peak);
    // How loud the signal sounds while it sounds: the root mean square over the 20 ms windows
    // within 20 dB of its loudest window, so that a clip's silent tail does not count.
    static float Loudness(const Signal& signal, int sampleRate);

private:
    int sampleRate;
};

}
