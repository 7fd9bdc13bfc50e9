// UI movie geometry: the input is the parts {movie image, constant file, geometry}; the geometry
// goes to the binding's reader. Any bytes must be read without fault, and a file it accepts must
// draw: every shape's units within the file's own data and no batch past the drawing buffer.
#include <cstdlib>
#include <cstring>
#include <span>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "vykovoint/OvoGeometry.h"

namespace {

using Span = std::span<const uint8_t>;
using namespace Vyk::FE;

void Solid(uint32_t count, const float (*)[4], const dizov::tRGBA&) {
    if (count == 0 || count > OvoVectorUnit::kMaxTriangles * 3) std::abort();
}
void Textured(const tOvoTextureInfo&, const float (*)[4], const float (*)[2], const dizov::tRGBA&, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const Span geo = parts.size() > 2 ? parts[2] : Span();
    // The reader reads in place, as from a load buffer: console memory, 16-byte aligned.
    void* copy = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_FE)->Alloc(geo.size() + 1, "fuzz", 0, 16);
    if (!copy) return 0;
    if (!geo.empty()) std::memcpy(copy, geo.data(), geo.size());
    gOvoUnitDrawTarget = {Solid, Textured};
    if (OvoGeometryInfo* info = OvoGeometryInfo::Build(copy, uint32_t(geo.size()))) {
        const OvoMath::Mat44_t identity;
        for (int32_t i = 0; i < info->NumShapes; ++i) {
            const OvoShape& s = info->pShapes[i];
            if (info->GetGEO(s.ID) == nullptr) std::abort();
            s.Draw(identity, {1, 1, 1, 1}, {0, 0, 0, 0}, false, 0);
        }
        dizov::Delete(info);
    }
    dizov::Free(copy);
    return 0;
}
