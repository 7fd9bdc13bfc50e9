#pragma once
// The texture manager: the asset id of the placeholder shown for a missing texture, which the
// level loader's missing-texture pass reads.

#include "assman/AssetID.h"
#include "dizov/SingletonHolder.h"

namespace assman {
class cAssetRegistry;
}

class TextureMan {
public:
    // Keeps the registry and the placeholder's id (the hashed name; 0 for null).
    void Init(assman::cAssetRegistry* registry, const char* missingTextureName);

    assman::cAssetID mMissingTextureAssetID{0};
    assman::cAssetRegistry* mRegistry = nullptr;
};

template <> const char* dizov::SingletonHolder<TextureMan>::sName;
