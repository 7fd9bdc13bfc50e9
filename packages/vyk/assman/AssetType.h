#pragma once
// Asset types: 32-bit FNV-1 hashes of type names.

#include <cstdint>

#include "assman/AssetID.h"

namespace assman {

constexpr uint32_t HashName32(const char* name) { return zt::ZtHash32String(name, zt::ZTHASH32_INIT); }

class cAssetType {
public:
    constexpr cAssetType() = default;
    constexpr cAssetType(uint32_t type) : mType(type) {}
    template <NameText T> constexpr explicit cAssetType(T name) : mType(HashName32(name)) {}
    constexpr operator uint32_t() const { return mType; }

    uint32_t mType = 0;
};

static_assert(sizeof(cAssetType) == 4 && std::is_trivially_copyable_v<cAssetType>);

inline constexpr cAssetType kInvalidAssetType{"InvalidStringHash"};
inline constexpr cAssetType kAssetType_Arena{"Arena"};
inline constexpr cAssetType kAssetType_Collection{"Collection"};
inline constexpr cAssetType kAssetTocType_Texture{"Texture"};
inline constexpr cAssetType kAssetTocType_Palette{"Palette"};
inline constexpr cAssetType kAssetTocType_MiniMapTexture{"MiniMapTexture"};
inline constexpr cAssetType kAssetTocType_CubeMapTexture{"CubeMapTexture"};

constexpr const char* AssetTocType_Texture() { return "Texture"; }
constexpr const char* AssetTocType_Palette() { return "Palette"; }
constexpr const char* AssetTocType_MiniMapTexture() { return "MiniMapTexture"; }
constexpr const char* AssetTocType_CubeMapTexture() { return "CubeMapTexture"; }

constexpr uint32_t AssetTypeHashName(const char* name) { return HashName32(name); }

}  // namespace assman
