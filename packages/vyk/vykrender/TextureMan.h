#pragma once
// The texture manager binds the texture channels of newly registered render materials to the
// texture assets they name, with one placeholder asset for any texture that is not there, and
// unbinds them when their arena goes. The level loader's missing-texture pass reads the
// placeholder's id.

#include "assman/AssetID.h"
#include "dizov/SingletonHolder.h"

namespace assman {
class cAssetRegistry;
}
namespace didarez {
struct tRMaterialData;
}

class TextureMan {
public:
    static constexpr uint32_t kMaxNameLength = 255;
    // The channel the material programs read the base texture from; channels 0 and 1 are never
    // moved or bound.
    static constexpr uint32_t kDiffuseChannel = 2;

    // Keeps the registry, copies the placeholder's name (at most 255 characters) and hashes it
    // into its id (0 for null).
    void Init(assman::cAssetRegistry* registry, const char* missingTextureName);

    // Per material: the "diffuse" channel moves to channel 2, then every channel from 2 on that
    // names a texture (not constants, not the invalid id) gets that texture, or the
    // placeholder's, or null. Only assets of the texture type count as found.
    void AddMaterial(didarez::tRMaterialData* data) const;
    // Every channel of every material but the constants channels loses its texture.
    void RemMaterial(didarez::tRMaterialData* data) const;

    assman::cAssetRegistry* mAssetRegistry = nullptr;
    char mMissingTextureName[kMaxNameLength + 1] = {};
    assman::cAssetID mMissingTextureAssetID{0};

private:
    void* FindTexture(assman::cAssetID id) const;  // the texture of a texture asset, else null
};

template <> const char* dizov::SingletonHolder<TextureMan>::sName;
