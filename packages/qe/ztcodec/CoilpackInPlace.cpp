#include "ztcodec/CoilpackInPlace.h"

#include <algorithm>

#include "ztcodec/CoilpackFormat.h"

namespace zt::core::codec::coilpack {

bool CanDecodeInPlace(const uint8_t* stream, uint32_t n, uint32_t gap) {
    if (!stream) return false;
    Header header;
    if (ReadHeader(stream, n, header) != eError::kNone) return false;
    const uint8_t* const end = stream + n;
    int64_t in = header.headerBytes, out = 0;
    int64_t lead = -in;  // how far the output has got ahead of the input read, at worst
    for (;;) {
        Command c;
        if (!ReadCommand(stream + in, end, c)) return false;
        in += c.bytes + c.literals;
        out += c.literals + c.length;
        if (in > int64_t(n)) return false;
        lead = std::max(lead, out - in);
        if (c.last) return lead + kInPlaceMargin <= int64_t(gap);
    }
}

}  // namespace zt::core::codec::coilpack
