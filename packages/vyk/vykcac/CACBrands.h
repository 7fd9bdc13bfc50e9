#pragma once
// The brands of the create-a-skater parts: 39 rows, each a brand key ("CAS_" and a word) and the
// localiser label hash of that key. A part names its brand by the hash (its manufacturer field);
// the UI scripts name a brand by its row. The same key, hashed by the unlockables back end, is the
// id of the brand's sponsorship unlock. The words are the demo disc's; its catalogue names them.
#include <cstdint>

namespace Vyk::CAC {

inline constexpr int32_t kNumBrands = 39;
inline constexpr uint32_t kBrandKeySize = 16;  // at most 15 characters and the terminator

// The localiser's label hash: h = h * 33 + c from all ones.
constexpr uint32_t BrandLabelHash(const char* key) {
    uint32_t h = 0xFFFFFFFFu;
    for (; key && *key; ++key) h = h * 33u + uint8_t(*key);
    return h;
}

inline constexpr char gBrandHalNames[kNumBrands][kBrandKeySize] = {
    "CAS_ALDER", "CAS_ASPEN", "CAS_BIRCH", "CAS_CEDAR", "CAS_ELM", "CAS_FIR", "CAS_HAZEL", "CAS_HOLLY",
    "CAS_LARCH", "CAS_LINDEN", "CAS_MAPLE", "CAS_OAK", "CAS_PINE", "CAS_ROWAN", "CAS_SPRUCE", "CAS_WILLOW",
    "CAS_YEW", "CAS_BASALT", "CAS_CHALK", "CAS_FLINT", "CAS_GRANITE", "CAS_JASPER", "CAS_MARBLE", "CAS_ONYX",
    "CAS_QUARTZ", "CAS_SLATE", "CAS_TOPAZ", "CAS_AMBER", "CAS_COBALT", "CAS_COPPER", "CAS_GARNET", "CAS_IRON",
    "CAS_NICKEL", "CAS_OPAL", "CAS_PEWTER", "CAS_RUBY", "CAS_SILVER", "CAS_TIN", "CAS_ZINC",
};

namespace detail {
// The same hash over a row of the table. No pointer is compared with null: with the address
// sanitizer gcc cannot fold that for a row's address, and the ids below would not be a constant.
constexpr uint32_t BrandRowHash(const char (&row)[kBrandKeySize]) {
    uint32_t h = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < kBrandKeySize && row[i]; ++i) h = h * 33u + uint8_t(row[i]);
    return h;
}
struct BrandIds {
    uint32_t id[kNumBrands];
};
constexpr BrandIds MakeBrandIds() {
    BrandIds ids{};
    for (int32_t r = 0; r < kNumBrands; ++r) ids.id[r] = BrandRowHash(gBrandHalNames[r]);
    return ids;
}
inline constexpr BrandIds kBrandIds = MakeBrandIds();
}  // namespace detail

inline constexpr const uint32_t (&gBrandHalIds)[kNumBrands] = detail::kBrandIds.id;

// The row of a brand hash, -1 when no row has it.
constexpr int32_t FindBrandRow(uint32_t hash) {
    for (int32_t r = 0; r < kNumBrands; ++r)
        if (gBrandHalIds[r] == hash) return r;
    return -1;
}
// The row of a brand key, -1 when no row has it.
int32_t FindBrandRow(const char* key);

}  // namespace Vyk::CAC
