// Stream bank head caches (".mus"): the stream track's search for a node's record, bounded by the
// cache, and the sample header it points at, read within the cache.
#include <cstring>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "melvaneztaudiocore/MelvaneZtAudioCore.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> cache(data, data + size);
    for (uint32_t offset : {0u, 1u, 2u, 100u, 2004u, 0xFFFFFFFFu}) {
        const uint8_t* r = Melvane::MelvaneTrackDERuvavEdidStream::FindStreamRecord(cache.data(), uint32_t(size), offset);
        if (!r) continue;
        if (r < cache.data() || r + Melvane::kMusRecordBytes > cache.data() + size) __builtin_trap();
        const auto* rec = reinterpret_cast<const Melvane::MELVANENODEOFFSETS*>(r);
        const uint64_t at = 16ull * uint32_t(rec->snroffset);
        if (at >= size) continue;
        zt::audio::core::SampleHeader header{};
        zt::audio::core::SndPlayer1::UnpackHeader(cache.data() + at, uint32_t(size - at), &header);
    }
    return 0;
}
