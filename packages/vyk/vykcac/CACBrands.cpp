#include "vykcac/CACBrands.h"

#include <cstring>

namespace Vyk::CAC {

int32_t FindBrandRow(const char* key) {
    for (int32_t r = 0; key && r < kNumBrands; ++r)
        if (std::strcmp(gBrandHalNames[r], key) == 0) return r;
    return -1;
}

}  // namespace Vyk::CAC
