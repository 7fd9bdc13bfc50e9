// The layer-3 decoders on outside bytes: byte 0 picks the decoder ("QL30", "QL31", "L32P", "L32S",
// "MP30") and the channel count, byte 1 the skip and whether bytes 2-9 act as seek data; the rest
// is one request's data. Every sample must be finite, and decoding must stop.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tests/fuzz/FuzzSupport.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"

using namespace zt::audio::core;

namespace {

constexpr uint32_t kGuids[5] = {0x514C3330u, 0x514C3331u, 0x4C333250u, 0x4C333253u, 0x4D503330u};

System* Engine() {
    static System* system = [] {
        System* s = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 4096);
        s->GetDecoderRegistry()->RegisterAllDecoders();
        return s;
    }();
    return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    System* system = Engine();
    const uint32_t guid = kGuids[(data[0] & 7) % 5];
    const uint8_t channels = uint8_t(1 + ((data[0] >> 3) % 3));
    const int32_t skip = (data[1] & 0x7F) * 16;
    const bool withSeek = data[1] & 0x80;
    const std::vector<uint8_t> body(data + 10, data + size);  // its own block: reads past it are caught
    const std::vector<uint8_t> seek(data + 2, data + 10);
    const DecoderDesc* desc = system->GetDecoderRegistry()->GetDecoderHandle(guid);
    Decoder* d = desc ? DecoderRegistry::DecoderFactory(desc, channels, 2, system) : nullptr;
    if (!d) std::abort();
    d->Feed(body.data(), 20000, 0, skip, withSeek ? seek.data() : nullptr, 0, int32_t(body.size()),
            withSeek ? int32_t(seek.size()) : 0);
    std::vector<float> storage(size_t(channels) * 1024);
    SampleBuffer buffer{nullptr, storage.data(), nullptr, 0, 1024, channels};
    for (int32_t pass = 0; pass < 40; ++pass) {
        const int32_t n = d->Decode(&buffer, 1024);
        if (n < 0 || n > 1024) std::abort();
        for (uint32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < n; ++i)
                if (!std::isfinite(buffer.Channel(c)[i])) std::abort();
        if (n == 0) break;
    }
    d->Release();
    return 0;
}
