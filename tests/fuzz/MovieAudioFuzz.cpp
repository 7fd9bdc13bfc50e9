// The movie audio readers on outside bytes: byte 0 picks the reader (tag stream, one audio
// chunk fed to QEXA decoders, one chunk fed to a QEL3 front end) and the channel count; the rest
// is the input, in a block of its own so reads past it are caught. Outputs must be finite and
// decoding must stop.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "zt/movie/SndTags.h"

using namespace zt::movie;

namespace {

void Check(const float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t which = data[0] % 3;
    const uint32_t channels = 1 + (data[0] >> 2) % 6;
    const std::vector<uint8_t> body(data + 1, data + size);
    if (which == 0) {
        SNDSAMPLEFORMAT f;
        SNDSAMPLEATTR a;
        SNDSAMPLEDESC d;
        SNDI_patchtohdrgen(nullptr, body.data(), uint32_t(body.size()), f, a, d);
        for (int i = 0; i < 4; ++i) {
            const auto* p = static_cast<const uint8_t*>(a.puserdata[i]);
            if (p && (p < body.data() || p + a.userdatasize[i] > body.data() + body.size())) std::abort();
        }
        return 0;
    }
    AudioChunkPayload payload;
    if (!ParseAudioChunkPayload(body.data(), uint32_t(body.size()), which == 2 ? 1 : channels, payload)) return 0;
    for (uint32_t k = 0; k < (which == 2 ? 1 : channels); ++k)
        if (payload.data[k] < body.data() || payload.data[k] + payload.bytes[k] > body.data() + body.size()) std::abort();
    const int32_t samples = int32_t(std::min<uint32_t>(payload.samples, 20000));
    std::vector<float> a(20008), b(20008);
    if (which == 1) {
        for (uint32_t k = 0; k < channels; ++k) {
            Snd::CQEXABLKDecf dec;
            if (dec.Feed(payload.data[k], int32_t(payload.bytes[k]), samples) != 0) std::abort();
            int32_t total = 0;
            for (int32_t ask : {5, 28, 1000, 20000}) {
                float* p = a.data() + total;
                const int32_t n = dec.Decode(&p, std::min(ask, 20000 - total));
                if (n < 0 || total + n > samples) std::abort();
                Check(p, n);
                total += n;
            }
        }
        return 0;
    }
    Snd::CQeLayer3DecF dec;
    if (!dec.Init(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 2)) std::abort();
    if (dec.Feed(payload.data[0], int32_t(payload.bytes[0]), payload.samples ? samples : -1) != 0) return 0;
    int32_t total = 0;
    for (int pass = 0; pass < 40 && total < 20000; ++pass) {
        float* planes[2] = {a.data() + total, b.data() + total};
        const int32_t n = dec.Decode(planes, std::min(1024, 20000 - total));
        if (n < 0) std::abort();
        Check(planes[0], n);
        Check(planes[1], n);
        if (n == 0) break;
        total += n;
    }
    return 0;
}
