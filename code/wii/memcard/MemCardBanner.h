#pragma once
// The save banner's two textures, loaded at boot and read by the save-data code when it writes a
// save's banner. Null when a file was missing or refused.

#include <cstdint>

struct TPLPalette;

namespace Vyk::MemCard {

inline constexpr const char ICON_TPL_FILE[] = "data/savebanner/vyk_wii.tpl";
inline constexpr const char BANNER_TPL_FILE[] = "data/savebanner/VYK_Ban_wii.tpl";

extern TPLPalette* gIconPalette;
extern uint32_t gIconPaletteSize;
extern TPLPalette* gBannerPalette;
extern uint32_t gBannerPaletteSize;

}  // namespace Vyk::MemCard
