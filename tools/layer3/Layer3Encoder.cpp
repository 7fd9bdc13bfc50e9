#include "tools/layer3/Layer3Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace corvalo::tools::layer3 {

namespace core3 = zt::audio::core::layer3;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct EncoderTables {
    double analysis[512];    // the synthesis window / 32 (16-bit scale taken out)
    double matrix[32][64];
    double mdct[18][36];
    double window[36];
    double cs[8], ca[8];

    EncoderTables() {
        // The decoder's window is the synthesis window x 32768; the analysis window is it / 32.
        for (int32_t i = 0; i < 512; ++i) analysis[i] = double(core3::SynthesisWindow(uint32_t(i))) / 32768.0 / 32.0;
        for (int32_t k = 0; k < 32; ++k)
            for (int32_t i = 0; i < 64; ++i) matrix[k][i] = std::cos((2 * k + 1) * (i - 16) * kPi / 64.0);
        for (int32_t n = 0; n < 36; ++n) {
            window[n] = std::sin(kPi / 36.0 * (n + 0.5));
            for (int32_t k = 0; k < 18; ++k) mdct[k][n] = std::cos(kPi / 72.0 * (2 * n + 19) * (2 * k + 1));
        }
        static const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int32_t i = 0; i < 8; ++i) {
            cs[i] = 1.0 / std::sqrt(1.0 + c[i] * c[i]);
            ca[i] = c[i] / std::sqrt(1.0 + c[i] * c[i]);
        }
    }
};

const EncoderTables& Tables() {
    static const EncoderTables tables;
    return tables;
}

}  // namespace

Layer3Encoder::Layer3Encoder(const EncoderConfig& config) : mConfig(config) {
    int32_t row = -1;
    for (int32_t i = 0; i < 9; ++i)
        if (core3::kSampleRates[i] == config.sampleRate) row = i;
    if (row < 0 || config.channels < 1 || config.channels > 2) return;
    mFormat.rateRow = uint8_t(row);
    mFormat.lsf = row >= 3;
    mFormat.mpeg25 = row >= 6;
    mFormat.channels = uint8_t(config.channels);
    mFormat.mode = config.channels == 1 ? 3 : 0;
    // The frame's bits less header and side information, shared by its granules.
    const int32_t sideBytes = mFormat.lsf ? (config.channels == 1 ? 9 : 17) : (config.channels == 1 ? 17 : 32);
    const int32_t frameBytes = (mFormat.lsf ? 72000 : 144000) * config.kbps / config.sampleRate;
    const int32_t granules = mFormat.lsf ? 1 : 2;
    if (frameBytes - 4 - sideBytes <= 0) return;
    mGranuleBudget = uint32_t((frameBytes - 4 - sideBytes) * 8 / granules);
    mValid = true;
}

Granule Layer3Encoder::EncodeGranule(const float* const in[2], int32_t index) {
    const EncoderTables& t = Tables();
    double xr[2][576];
    for (int32_t c = 0; c < mFormat.channels; ++c) {
        double sub[18][32];
        for (int32_t slot = 0; slot < 18; ++slot) {
            float* fifo = mFifo[c];
            std::memmove(fifo + 32, fifo, sizeof(float) * 480);
            for (int32_t i = 0; i < 32; ++i) fifo[31 - i] = in[c][32 * slot + i];
            double y[64] = {};
            for (int32_t i = 0; i < 64; ++i)
                for (int32_t j = 0; j < 8; ++j) y[i] += t.analysis[i + 64 * j] * fifo[i + 64 * j];
            for (int32_t k = 0; k < 32; ++k) {
                double s = 0;
                for (int32_t i = 0; i < 64; ++i) s += t.matrix[k][i] * y[i];
                sub[slot][k] = s;
            }
        }
        for (int32_t sb = 0; sb < 32; ++sb) {
            double z[36];
            for (int32_t n = 0; n < 18; ++n) {
                z[n] = mPrevious[c][sb][n];
                double v = sub[n][sb];
                if ((sb & 1) && (n & 1)) v = -v;  // frequency inversion, undone by the decoder
                z[18 + n] = v;
                mPrevious[c][sb][n] = float(v);
            }
            for (int32_t k = 0; k < 18; ++k) {
                double s = 0;
                for (int32_t n = 0; n < 36; ++n) s += z[n] * t.window[n] * t.mdct[k][n];
                xr[c][18 * sb + k] = s * (2.0 / 18.0);
            }
        }
        // The decoder's alias butterflies, undone.
        for (int32_t sb = 1; sb < 32; ++sb)
            for (int32_t i = 0; i < 8; ++i) {
                const double a = xr[c][18 * sb - 1 - i], b = xr[c][18 * sb + i];
                xr[c][18 * sb - 1 - i] = a * t.cs[i] + b * t.ca[i];
                xr[c][18 * sb + i] = b * t.cs[i] - a * t.ca[i];
            }
    }
    // The smallest global gain whose coded lines fit the budget (bisection over 0-255).
    auto tryGain = [&](int32_t gain, Granule* out) {
        ChannelSideInfo side[2];
        QuantisedChannel q[2];
        const double step = std::pow(2.0, 0.25 * (gain - 210));
        for (int32_t c = 0; c < mFormat.channels; ++c) {
            side[c].globalGain = uint8_t(gain);
            for (int32_t i = 0; i < 576; ++i) {
                const double m = std::pow(std::abs(xr[c][i]) / step, 0.75) + 0.4054;
                if (m > 8206) return false;
                const int32_t v = int32_t(m);
                q[c].lines[i] = xr[c][i] < 0 ? -v : v;
            }
        }
        if (!CodeGranule(mFormat, index, side, q, out)) return false;
        return out->mainBits <= mGranuleBudget;
    };
    Granule best;
    int32_t lo = 0, hi = 255;
    if (!tryGain(hi, &best)) return best;  // cannot happen for sound input: every line quantises to 0
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        Granule g;
        if (tryGain(mid, &g)) {
            hi = mid;
            best = std::move(g);
        } else {
            lo = mid + 1;
        }
    }
    if (best.mainBits == 0 && hi == 255) tryGain(255, &best);
    return best;
}

std::vector<Granule> Layer3Encoder::EncodeGranules(const std::vector<float>& interleaved) {
    std::vector<Granule> out;
    if (!mValid) return out;
    const int32_t channels = mFormat.channels;
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t unit = mFormat.lsf ? 576 : 1152;
    const size_t total = (frames + unit - 1) / unit * unit;
    float planar[2][576];
    const float* const in[2] = {planar[0], planar[1]};
    for (size_t start = 0; start < total; start += 576) {
        for (int32_t c = 0; c < channels; ++c)
            for (size_t i = 0; i < 576; ++i) {
                const size_t at = start + i;
                planar[c][i] = at < frames ? interleaved[at * size_t(channels) + size_t(c)] : 0.0f;
            }
        out.push_back(EncodeGranule(in, mFormat.lsf ? 0 : int32_t((start / 576) & 1)));
    }
    return out;
}

std::vector<uint8_t> Layer3Encoder::EncodeFrames(const std::vector<float>& interleaved) {
    const auto granules = EncodeGranules(interleaved);
    std::vector<uint8_t> out;
    const size_t perFrame = mFormat.lsf ? 1 : 2;
    for (size_t i = 0; i + perFrame <= granules.size(); i += perFrame) {
        std::vector<Granule> frame(granules.begin() + long(i), granules.begin() + long(i + perFrame));
        const auto bytes = WriteFrame(frame);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace corvalo::tools::layer3
