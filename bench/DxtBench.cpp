// The screenshot encoder's speed (blocks per ms) at qualities 20 and 100, and the PSNR of its
// DXT1 output next to the reference library's range-fit encoder on the same picture. Figures
// only: the PSNRs are printed as counters, nothing is asserted.

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tools/tpl/TplWriter.h"
#include "wiidxt/wiidxt.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    int width = 0, height = 0;
    Bytes argb;  // a, r, g, b per pixel
    Bytes rgba;  // r, g, b, a per pixel, for the reference
};

Sample FromRgba(uint32_t w, uint32_t h, const std::vector<uint32_t>& px) {
    Sample s{int(w / 4 * 4), int(h / 4 * 4), {}, {}};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint32_t c = px[size_t(y) * w + x];
            uint8_t r = uint8_t(c >> 24), g = uint8_t(c >> 16), b = uint8_t(c >> 8), a = uint8_t(c);
            s.argb.insert(s.argb.end(), {a, r, g, b});
            s.rgba.insert(s.rgba.end(), {r, g, b, a});
        }
    return s;
}

const Sample& Synthetic() {
    static const Sample s = [] {
        std::vector<uint32_t> px(320 * 240);
        std::mt19937 rng(1);
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x) {
                uint32_t n = rng() % 20;
                px[y * 320 + x] = ((x * 255 / 319 + n) & 0xFF) << 24 | ((y + n) & 0xFF) << 16 | (((x ^ y) + n) & 0xFF) << 8 | 0xFF;
            }
        return FromRgba(320, 240, px);
    }();
    return s;
}

// A rendered frame from the renderer's goldens stands in for a world view.
const Sample& World() {
    static const Sample s = [] {
        corvalo::tools::tpl::Image image;
        std::string error;
        if (!corvalo::tools::tpl::ReadPng(CORVALO_WORLD_PNG, image, error)) return Sample{};
        return FromRgba(image.width, image.height, image.rgba);
    }();
    return s;
}

Bytes Encode(const Sample& s, int quality) {
    const int across = s.width / 4;
    Bytes out(size_t(across) * (s.height / 4) * 8);
    for (int row = 0; row < s.height / 4; ++row)
        qe::dxt::wiidxt(out.data() + size_t(row) * across * 8, s.argb.data() + size_t(row) * 16 * s.width,
                        s.width * 4, across, qe::dxt::kDxt1, quality);
    return out;
}

double Psnr(const Sample& s, const Bytes& blocks) {
    Bytes back(s.rgba.size());
    squish::DecompressImage(back.data(), s.width, s.height, blocks.data(), squish::kDxt1);
    double se = 0;
    for (size_t i = 0; i < back.size(); ++i)
        if (i % 4 != 3) se += (double(back[i]) - s.rgba[i]) * (double(back[i]) - s.rgba[i]);
    double mse = se / (double(s.width) * s.height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void BM_Wiidxt(benchmark::State& state, const Sample& (*sample)(), int quality) {
    const Sample& s = sample();
    if (s.width == 0) {
        state.SkipWithError("picture missing");
        return;
    }
    Bytes out;
    for (auto _ : state) {
        out = Encode(s, quality);
        benchmark::DoNotOptimize(out.data());
    }
    const double blocks = double(s.width / 4) * (s.height / 4);
    state.counters["blocks_per_ms"] =
        benchmark::Counter(blocks * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    Bytes ref(out.size());
    squish::CompressImage(s.rgba.data(), s.width, s.height, ref.data(), squish::kDxt1 | squish::kColourRangeFit);
    state.counters["psnr"] = Psnr(s, out);
    state.counters["psnr_rangefit"] = Psnr(s, ref);
}

BENCHMARK_CAPTURE(BM_Wiidxt, synthetic_q20, Synthetic, 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wiidxt, synthetic_q100, Synthetic, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wiidxt, world_q20, World, 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wiidxt, world_q100, World, 100)->Unit(benchmark::kMillisecond);

}  // namespace
