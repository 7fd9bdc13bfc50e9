#pragma once
// The texture manager's part that the asset layer reads: the id of the placeholder texture that
// stands in for a missing one. The render device fills in the rest.
#include "assman/AssetID.h"
#include "dizov/SingletonHolder.h"

class TextureMan {
public:
    assman::cAssetID mMissingTextureAssetID = assman::kInvalidAssetID;
};

template <> const char* dizov::SingletonHolder<TextureMan>::sName;
