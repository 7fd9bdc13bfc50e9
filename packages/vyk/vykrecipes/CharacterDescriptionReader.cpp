#include "vykrecipes/CharacterDescriptionReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dizov/XAllocator.h"
#include "ztcore/StringHash.h"

namespace {

using Character::tComponent;
using Character::tLod;
using Character::tMaterial;

constexpr uint32_t kCompositeAsset = stringhash32("compositeasset");
constexpr uint32_t kComp = stringhash32("comp");
constexpr uint32_t kMod = stringhash32("mod");
constexpr uint32_t kLod = stringhash32("lod");
constexpr uint32_t kMat = stringhash32("mat");
constexpr uint32_t kSp = stringhash32("sp");
constexpr uint32_t kMatInst = stringhash32("matinst");
constexpr uint32_t kMatVar = stringhash32("matvar");
constexpr uint32_t kUd = stringhash32("ud");

uint32_t Hash(const char* name, uint32_t length) { return stringhash32(name, length); }

Util::PooledString Text(const zt::core::xml::Attribute& a) { return Util::PooledString(a.value, a.valueLen); }

assman::cAssetID Id(const zt::core::xml::Attribute* a, uint32_t count, uint32_t at) {
    return at < count ? CreateAssetID(a[at].value, a[at].valueLen) : CreateAssetID("", 0);
}

// The key keeps its first value.
void AddKeyVal(CharacterDescriptionReader::tKeyVals& pairs, const Util::PooledString& key, const Util::PooledString& value) {
    for (const auto& [k, v] : pairs)
        if (k == key) return;
    pairs.emplace_back(key, value);
}

void Call(CharacterAssetManager::tUserDataCallback hook, const Util::PooledString& slot, assman::cAssetID model, assman::cAssetID variant,
          const CharacterDescriptionReader::tKeyVals& pairs) {
    CharacterAssetManager::tUserData data;
    data.mSlot = slot;
    data.mModel = model;
    data.mMaterialVariant = variant;
    data.mKeyVals = pairs;
    hook(data);
}

// A decimal number's low bits; anything after the digits is ignored.
uint32_t Decimal(const zt::core::xml::Attribute& a) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < a.valueLen && a.value[i] >= '0' && a.value[i] <= '9'; ++i) v = v * 10 + uint32_t(a.value[i] - '0');
    return v;
}

}  // namespace

uint32_t HexCharToInt(char c) {
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
    return 0;
}

assman::cAssetID CreateAssetID(const char* text, uint32_t length) {
    if (!text || length != 18 || text[0] != '0' || text[1] != 'x') return assman::cAssetID(static_cast<const char*>(""));
    uint64_t v = 0;
    for (uint32_t i = 2; i < 18; ++i) v = (v << 4) | HexCharToInt(text[i]);
    return v;
}

void CharacterDescriptionReader::StartDocument(const zt::core::xml::detail::Element&) {
    void* block = ::operator new(sizeof(Character::CharacterEntity), dizov::kMemCategory_Recipe, "CharacterEntity", 0);
    mSchema = block ? new (block) Character::CharacterEntity(mCharacterAssetManager, mCharacterAssetManager.GetMissingTextureID(), mCloneType)
                    : nullptr;
    if (mSchema) mSchema->Lock();
}

void CharacterDescriptionReader::EndDocument() {
    if (!mSchema) return;
    mSchema->mState = Character::CharacterEntity::schemaLoaded;
    mSchema->Unlock();
    mComplete = true;
}

void CharacterDescriptionReader::StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* a, uint32_t count) {
    if (!mSchema) return;
    const uint32_t h = Hash(name, nameLen);
    if (h == kCompositeAsset) {
        if (count >= 1) mSchema->mSchemaName = Text(a[0]);
        if (count >= 5) {
            char number[32] = {};
            std::memcpy(number, a[4].value, std::min<uint32_t>(a[4].valueLen, sizeof number - 1));
            float version = 0.0f;
            if (std::sscanf(number, "%f", &version) == 1) mSchema->mVersion = version;
        }
    } else if (h == kComp) {
        mCurComponentName = count >= 1 ? Text(a[0]) : Util::PooledString();
        void* block = ::operator new(sizeof(tComponent), dizov::kMemCategory_Recipe, "tComponent", 0);
        tComponent* component = block ? new (block) tComponent() : nullptr;
        mCurComponent = component;
        // A repeated name is not attached: what follows it goes nowhere.
        if (component && !mSchema->AddComponent(mCurComponentName, component)) {
            dizov::Delete(component);
            mCurComponent = nullptr;
        }
    } else if (h == kMod) {
        if (!mCurComponent || count < 2) return;
        mCurModelKeyVals.clear();
        mCurModelName = Text(a[1]);
        const assman::cAssetID id = Id(a, count, 0);
        auto [it, added] = mCurComponent->models.try_emplace(id);
        mCurModel = added ? &it->second : nullptr;
        if (added) mCurModelAssetId = id;
    } else if (h == kLod) {
        if (!mCurModel || count < 1) return;
        const uint8_t level = uint8_t(Decimal(a[0]));
        tLod lod;
        lod.assetid = Id(a, count, 1);
        lod.arenaassetid = Id(a, count, 2);
        lod.loadedassetid = assman::kNullAssetID;
        auto [it, added] = mCurModel->lods.try_emplace(level, lod);
        if (added) {
            mCurLod = &it->second;
            mCurLodLevel = level;
            mCurMaterialInstance = -1;  // one opened around this level indexes another level's list
        }
    } else if (h == kMat) {
        if (count < 1) return;
        mCurMaterialUserDataKeyVals.clear();
        const assman::cAssetID id = Id(a, count, 0);
        auto [it, added] = mMaterials.try_emplace(id);
        if (added) {
            mCurMaterial = &it->second;
            mCurMaterialAssetId = id;
        }
    } else if (h == kSp) {
        if (!mCurMaterial || count < 2) return;
        mCurMaterial->shaderparams.Add(Text(a[1]), {Id(a, count, 0), assman::kNullAssetID});
    } else if (h == kMatInst) {
        if (!mCurLod) return;
        mCurLod->materialinstances.emplace_back();
        mCurMaterialInstance = int32_t(mCurLod->materialinstances.size()) - 1;
    } else if (h == kMatVar) {
        // Outside an open material instance there is nowhere to put a variant.
        if (!mCurLod || mCurMaterialInstance < 0 || size_t(mCurMaterialInstance) >= mCurLod->materialinstances.size() || count < 1) return;
        mCurMatVarName = count >= 2 ? Text(a[1]) : Util::PooledString();
        const assman::cAssetID id = Id(a, count, 0);
        if (auto it = mMaterials.find(id); it != mMaterials.end()) {
            mCurLod->materialinstances[size_t(mCurMaterialInstance)].materialVariants[id] = it->second;
            mCurMaterialVariantAssetId = id;
        }
    } else if (h == kUd) {
        mInUserData = true;
    } else if (mInUserData && mUserDataCallback && count >= 1) {
        const Util::PooledString key(name, nameLen);
        if (mCurMaterial) AddKeyVal(mCurMaterialUserDataKeyVals, key, Text(a[0]));
        else if (mCurModel) AddKeyVal(mCurModelKeyVals, key, Text(a[0]));
    }
}

void CharacterDescriptionReader::EndElement(const char* name, uint32_t nameLen) {
    const uint32_t h = Hash(name, nameLen);
    if (h == kUd) {
        mInUserData = false;
        if (mUserDataCallback && mCurModel) Call(mUserDataCallback, mCurComponentName, mCurModelAssetId, assman::kNullAssetID, mCurModelKeyVals);
    } else if (h == kComp) {
        mCurComponent = nullptr;
    } else if (h == kMod) {
        mCurModel = nullptr;
        mCurModelAssetId = assman::kNullAssetID;
    } else if (h == kLod) {
        mCurLod = nullptr;
        mCurLodLevel = 0;
        mCurMaterialInstance = -1;
    } else if (h == kMat) {
        mCurMaterial = nullptr;
        if (mUserDataCallback && !mCurMaterialUserDataKeyVals.empty()) mMaterialUserDataKeyValsMap[mCurMaterialAssetId] = mCurMaterialUserDataKeyVals;
    } else if (h == kMatVar) {
        if (!mCurLod) return;
        if (mUserDataCallback && mCurLodLevel == 0)
            if (auto it = mMaterialUserDataKeyValsMap.find(mCurMaterialVariantAssetId); it != mMaterialUserDataKeyValsMap.end()) {
                tKeyVals pairs = it->second;
                static const Util::PooledString kModel("model"), kVariant("materialvariant");
                bool model = false, variant = false;
                for (auto& [k, v] : pairs) {
                    if (k == kModel) v = mCurModelName, model = true;
                    if (k == kVariant) v = mCurMatVarName, variant = true;
                }
                if (!model) pairs.emplace_back(kModel, mCurModelName);
                if (!variant) pairs.emplace_back(kVariant, mCurMatVarName);
                Call(mUserDataCallback, mCurComponentName, mCurModelAssetId, mCurMaterialVariantAssetId, pairs);
            }
        mCurMaterialVariantAssetId = assman::kNullAssetID;
    } else if (h == kMatInst) {
        mCurMaterialInstance = -1;
    }
}
