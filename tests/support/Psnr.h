#pragma once
// Peak signal-to-noise ratio of two pictures of 0xRRGGBBAA pixels, over red, green and blue (alpha
// is not compared), in dB; identical pictures give 99. Tests and benches use it to say how close
// a compressed or copied picture stays to what it was made from.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvalo::test {

// Squared differences of red, green and blue summed over one pair of pixels.
inline double SquaredRgbError(uint32_t a, uint32_t b) {
    double squares = 0;
    for (int shift : {24, 16, 8}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        squares += d * d;
    }
    return squares;
}

// From a sum of squared channel differences over `pixels` pixels.
inline double PsnrOfSquares(double squares, double pixels) {
    const double mse = pixels > 0 ? squares / (3.0 * pixels) : 0.0;
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// The two spans hold the same pixels in the same order; only the common length is compared.
inline double Psnr(std::span<const uint32_t> a, std::span<const uint32_t> b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    double squares = 0;
    for (size_t i = 0; i < n; ++i) squares += SquaredRgbError(a[i], b[i]);
    return PsnrOfSquares(squares, double(n));
}

}  // namespace corvalo::test
