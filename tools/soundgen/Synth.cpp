/*
 * Synthesizes short sounds as float samples by adding decaying or gliding sines into a buffer.
 * Silence fixes the length first; the Add methods then mix on top of what is there and drop
 * whatever runs past the end, so layers may overlap but never lengthen the signal. FadeEdges and
 * Normalize rework the finished mix in place, and Loudness only measures it. Nothing limits the
 * sum while layers are added, so peak scaling belongs after the last one.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SoundGen {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// 0 at x <= 0, 1 at x >= 1, a half cosine in between.
double Ramp(double x)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// A small xorshift generator; the noise must be the same on every run.
class Noise {
public:
    explicit Noise(std::uint32_t seed)
        : state(seed ? seed : 0x9e3779b9u) { }
    // Scales the 32-bit state to between -1 and 1. A zero state would stay zero forever, which is
    // why the constructor replaces a zero seed.
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

}

Signal Synth::Silence(float seconds) const
{
    return Signal(std::size_t(std::lround(double(seconds) * sampleRate)), 0.0f);
}

void Synth::AddChime(Signal& signal, float start, float frequency, float decay, float gain) const
{
    struct Partial {
        double ratio, level, decayShare;
    };
    // Higher partials fade sooner: with a decay of 1 s the second one falls to 1/e after 0.5 s, so
    // the tone starts bright and ends nearly pure.
    static constexpr Partial PARTIALS[] = { { 1.0, 1.0, 1.0 }, { 2.0, 0.22, 0.5 }, { 3.0, 0.06, 0.33 } };
    auto first = std::size_t(std::lround(double(start) * sampleRate));
    for (std::size_t i = first; i < signal.size(); ++i) {
        double t = double(i - first) / sampleRate;
        double attack = Ramp(t / 0.006);
        double value = 0.0;
        for (auto& partial : PARTIALS)
            value += partial.level * std::exp(-t / (decay * partial.decayShare)) * std::sin(TAU * frequency * partial.ratio * t);
        signal[i] += float(gain * attack * value);
    }
}

void Synth::AddGlide(Signal& signal, float start, float length, float from, float to, float gain) const
{
    auto first = std::size_t(std::lround(double(start) * sampleRate));
    auto count = std::size_t(std::lround(double(length) * sampleRate));
    double phase = 0.0;
    for (std::size_t n = 0; n < count && first + n < signal.size(); ++n) {
        double share = double(n) / double(count);
        // Equal steps in pitch rather than in hertz: from 200 to 400 the halfway point is about
        // 283, not 300.
        double frequency = from * std::pow(double(to) / from, share);
        double swell = Ramp(share / 0.3) * Ramp((1.0 - share) / 0.4);
        double value = std::sin(phase) + 0.18 * std::sin(2.0 * phase) + 0.05 * std::sin(3.0 * phase);
        signal[first + n] += float(gain * swell * value);
        // Summing the phase sample by sample keeps the wave continuous while the frequency moves.
        // Wrapping at a full turn is inaudible because the overtones are whole multiples of the
        // phase.
        phase = std::fmod(phase + TAU * frequency / sampleRate, TAU);
    }
}

void Synth::AddKnock(Signal& signal, float start, float frequency, float gain, std::uint32_t seed) const
{
    struct Mode {
        double ratio, level, decay;
    };
    // Ratios that are not whole numbers keep the knock from sounding like a pitched tone.
    static constexpr Mode MODES[] = { { 1.0, 1.0, 0.045 }, { 2.57, 0.4, 0.022 }, { 4.21, 0.16, 0.012 } };
    constexpr double TICK = 0.004;
    auto first = std::size_t(std::lround(double(start) * sampleRate));
    Noise noise(seed);
    double filtered = 0.0;
    for (std::size_t i = first; i < signal.size(); ++i) {
        double t = double(i - first) / sampleRate;
        // By now even the slowest mode has decayed to about 0.0001 of its level.
        if (t > 0.4)
            break;
        double attack = Ramp(t / 0.0015);
        double value = 0.0;
        for (auto& mode : MODES)
            value += mode.level * std::exp(-t / mode.decay) * std::sin(TAU * frequency * mode.ratio * t);
        if (t < TICK) {
            // A one-pole low-pass keeps the tick woody rather than hissing.
            filtered += 0.35 * (noise.Next() - filtered);
            value += 0.25 * filtered * (1.0 - t / TICK);
        }
        signal[i] += float(gain * attack * value);
    }
}

void Synth::FadeEdges(Signal& signal, float fadeIn, float fadeOut) const
{
    auto size = signal.size();
    // Capped at the signal's length so that short signals stay in bounds; where the two fades
    // overlap, both gains apply.
    auto in = std::min(size, std::size_t(std::lround(double(fadeIn) * sampleRate)));
    auto out = std::min(size, std::size_t(std::lround(double(fadeOut) * sampleRate)));
    for (std::size_t i = 0; i < in; ++i)
        signal[i] *= float(Ramp(double(i) / double(in)));
    for (std::size_t i = 0; i < out; ++i)
        signal[size - 1 - i] *= float(Ramp(double(i) / double(out)));
}

void Synth::Normalize(Signal& signal, float peak)
{
    float largest = 0.0f;
    for (float sample : signal)
        largest = std::max(largest, std::fabs(sample));
    // A silent or empty signal has no peak to divide by and stays as it is.
    if (largest <= 0.0f)
        return;
    float scale = peak / largest;
    for (float& sample : signal)
        sample *= scale;
}

// Root mean square over windows of 20 ms, leaving out the quiet ones so that pauses and long tails
// don't lower the result.
float Synth::Loudness(const Signal& signal, int sampleRate)
{
    auto window = std::max<std::size_t>(1, std::size_t(sampleRate / 50));
    std::vector<double> energies;
    for (std::size_t start = 0; start < signal.size(); start += window) {
        auto end = std::min(signal.size(), start + window);
        double energy = 0.0;
        for (std::size_t i = start; i < end; ++i)
            energy += double(signal[i]) * signal[i];
        energies.push_back(energy / double(end - start));
    }
    double loudest = energies.empty() ? 0.0 : *std::max_element(energies.begin(), energies.end());
    if (loudest <= 0.0)
        return 0.0f;
    double sum = 0.0;
    std::size_t counted = 0;
    for (double energy : energies) {
        // A hundredth of the energy is a tenth of the amplitude. With energies 0.04, 0.01 and
        // 0.0001 the limit is 0.0004, the last is skipped, and the result is sqrt(0.025), about
        // 0.158. The loudest window passes, so the count is at least one.
        if (energy >= loudest / 100.0) {
            sum += energy;
            ++counted;
        }
    }
    return float(std::sqrt(sum / double(counted)));
}

}
