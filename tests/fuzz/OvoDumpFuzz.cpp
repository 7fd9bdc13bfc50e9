// UI movies: the input is the parts {movie image, constant file, geometry}. The dump must read
// any bytes without fault. Where it reads them whole (no damage to report, no size printed as
// given instead of as a block) and its source builds, the files built must dump to a source that
// builds to the same bytes again: printing and parsing agree on everything they carry. (A stream
// without its End, or a body whose size does not match its instructions, rebuilds into bytes
// whose extent no reader can know, so those files need not settle.)
#include <cstdlib>
#include <span>

#include "tests/fuzz/ReaderInputs.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoDump.h"

namespace {

using Span = std::span<const uint8_t>;
using namespace corvalo::tools::ovo;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const Span ovo = parts.size() > 0 ? parts[0] : Span(), constants = parts.size() > 1 ? parts[1] : Span(),
               geo = parts.size() > 2 ? parts[2] : Span();
    OvoDump::Geometry("fuzz", geo);
    const DumpResult first = OvoDump::Movie("fuzz", ovo, constants, geo);
    OvoFiles once, twice;
    BuildError error;
    if (first.problems || first.unchecked || !OvoAssembler::Build(first.source, once, error)) return 0;
    const DumpResult second = OvoDump::Movie("fuzz", once.ovo, once.constants, once.geo);
    if (!OvoAssembler::Build(second.source, twice, error)) std::abort();
    if (twice.ovo != once.ovo || twice.constants != once.constants || twice.geo != once.geo) std::abort();
    return 0;
}
