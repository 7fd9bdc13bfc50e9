#include "vykrender/TextureMan.h"

#include <cstring>
#include <utility>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "didarez/WorldRender.h"

template <> const char* dizov::SingletonHolder<TextureMan>::sName = "TheTextureMan";

void TextureMan::Init(assman::cAssetRegistry* registry, const char* missingTextureName) {
    mAssetRegistry = registry;
    std::memset(mMissingTextureName, 0, sizeof mMissingTextureName);
    if (missingTextureName) std::strncpy(mMissingTextureName, missingTextureName, kMaxNameLength);
    mMissingTextureAssetID = missingTextureName ? assman::cAssetID(missingTextureName) : assman::cAssetID(0);
}

void* TextureMan::FindTexture(assman::cAssetID id) const {
    if (!mAssetRegistry) return nullptr;
    const assman::cAsset* asset = mAssetRegistry->GetAsset(id);
    // Another kind of asset under a texture's id is no texture: its data would be read as one.
    if (!asset || asset->mAssetType != kAssetType_Texture || !asset->mAssetData) return nullptr;
    return static_cast<const tGameTextureAsset*>(asset->mAssetData)->mTexture.get();
}

void TextureMan::AddMaterial(didarez::tRMaterialData* data) const {
    using Channel = didarez::tRMaterial::tChannel;
    if (!data || !data->m_pMaterials) return;
    const uint32_t numMaterials = data->m_uiNumMaterials;
    for (uint32_t m = 0; m < numMaterials; ++m) {
        didarez::tRMaterial& material = data->m_pMaterials.get()[m];
        Channel* channels = material.m_pChannels.get();
        const uint32_t count = material.m_uiNumChannels;
        if (!channels || count <= kDiffuseChannel) continue;
        for (uint32_t i = kDiffuseChannel + 1; i < count; ++i) {
            const char* input = channels[i].m_ShaderInput.Get();
            if (input && std::strcmp(input, "diffuse") == 0) std::swap(channels[i], channels[kDiffuseChannel]);
        }
        for (uint32_t i = kDiffuseChannel; i < count; ++i) {
            Channel& c = channels[i];
            if (c.HasConstants() || uint64_t(c.m_Image.m_uiGuid) == assman::kInvalidAssetID) continue;
            void* texture = FindTexture(uint64_t(c.m_Image.m_uiGuid));
            if (!texture) texture = FindTexture(mMissingTextureAssetID);
            c.m_Image.m_pStream = texture;
        }
    }
}

void TextureMan::RemMaterial(didarez::tRMaterialData* data) const {
    if (!data || !data->m_pMaterials) return;
    const uint32_t numMaterials = data->m_uiNumMaterials;
    for (uint32_t m = 0; m < numMaterials; ++m) {
        didarez::tRMaterial& material = data->m_pMaterials.get()[m];
        didarez::tRMaterial::tChannel* channels = material.m_pChannels.get();
        if (!channels) continue;
        const uint32_t count = material.m_uiNumChannels;
        // A constants channel's last constant shares the texture slot's bytes: it keeps them.
        for (uint32_t i = 0; i < count; ++i)
            if (!channels[i].HasConstants()) channels[i].m_Image.m_pStream = nullptr;
    }
}
