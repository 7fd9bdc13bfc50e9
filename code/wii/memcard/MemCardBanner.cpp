#include "code/wii/memcard/MemCardBanner.h"

namespace Vyk::MemCard {

TPLPalette* gIconPalette = nullptr;
uint32_t gIconPaletteSize = 0;
TPLPalette* gBannerPalette = nullptr;
uint32_t gBannerPaletteSize = 0;

}  // namespace Vyk::MemCard
