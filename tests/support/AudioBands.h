#pragma once
// Measuring what an audio dump played: the power at one frequency (Goertzel) and a tone's level,
// the power of a band in dB and its spectral centre, the second difference (clicks), and the mono
// mix of an interleaved stereo dump. Header only: the run tests of the program and the in-process
// ride tests read the same figures.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace corvalo::test {

// The power at `hz` of `n` samples from `from` (Goertzel); samples past the end count as none.
template <typename Sample>
double Goertzel(const std::vector<Sample>& x, size_t from, size_t n, uint32_t rate, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / rate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < from + n && i < x.size(); ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The power in `lo`..`hi` Hz of `n` samples from `from`, in dB, summed over 50 Hz steps.
inline double BandPower(const std::vector<float>& x, size_t from, size_t n, uint32_t rate, double lo, double hi) {
    double sum = 0.0;
    for (double hz = lo; hz <= hi; hz += 50.0) sum += Goertzel(x, from, n, rate, hz);
    return 10.0 * std::log10(sum / double(n) + 1e-30);
}

// The power-weighted mean frequency of `n` samples from `from` over `lo`..`hi` Hz in `step` Hz steps.
inline double SpectralCentre(const std::vector<float>& x, size_t from, size_t n, uint32_t rate, double lo, double hi,
                             double step = 100.0) {
    double weighted = 0.0, total = 0.0;
    for (double hz = lo; hz <= hi; hz += step) {
        const double p = Goertzel(x, from, n, rate, hz);
        weighted += p * hz, total += p;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// The power at `hz` of `n` samples from `from` seen through a Hann window, whose low side lobes
// keep a loud tone out of short windows at other frequencies.
template <typename Sample>
double HannGoertzel(const std::vector<Sample>& x, size_t from, size_t n, uint32_t rate, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / rate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n && from + i < x.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n > 1 ? n - 1 : 1));
        const double s = hann * x[from + i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The amplitude at `hz` of `n` samples from `from` (Hann window), in dB of a full-scale sine (a
// sine of amplitude A reads 20 log10 A).
template <typename Sample>
double ToneLevel(const std::vector<Sample>& x, size_t from, size_t n, uint32_t rate, double hz) {
    const double power = HannGoertzel(x, from, n, rate, hz);
    return 20.0 * std::log10(4.0 * std::sqrt(std::max(0.0, power)) / double(n) + 1e-15);
}

// As BandPower, through a Hann window: a tone outside the band stays out of short windows.
inline double HannBandPower(const std::vector<float>& x, size_t from, size_t n, uint32_t rate, double lo, double hi) {
    double sum = 0.0;
    for (double hz = lo; hz <= hi; hz += 50.0) sum += HannGoertzel(x, from, n, rate, hz);
    return 10.0 * std::log10(sum / double(n) + 1e-30);
}

// The second difference at `i` (1 <= i < size - 1): how sharply the signal bends there; a step or
// a corner in a waveform stands out in it.
inline double SecondDifference(const std::vector<float>& x, size_t i) { return double(x[i + 1]) - 2.0 * x[i] + x[i - 1]; }

// Left plus right of an interleaved two-channel dump.
inline std::vector<float> MonoOfStereo(const std::vector<float>& interleaved) {
    std::vector<float> mono;
    mono.reserve(interleaved.size() / 2);
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) mono.push_back(interleaved[i] + interleaved[i + 1]);
    return mono;
}

}  // namespace corvalo::test
