#pragma once
// Reads a recipe description (XML) into a new character entity, on the character asset
// manager's thread. Element names are compared by their stringhash32, attributes taken by
// position (their names are not read). The entity is locked from the document's start to its
// end; a description that never closes its root leaves it locked, which the caller sees through
// IsComplete.
#include <cstdint>
#include <map>
#include <vector>

#include "assman/AssetID.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"
#include "ztcore/Xml.h"

class CharacterDescriptionReader : public zt::core::xml::ICallback {
public:
    using tKeyVals = std::vector<std::pair<Util::PooledString, Util::PooledString>>;

    explicit CharacterDescriptionReader(CharacterAssetManager& manager) : mCharacterAssetManager(manager) {}
    ~CharacterDescriptionReader() override = default;

    void StartDocument(const zt::core::xml::detail::Element& root) override;
    void EndDocument() override;
    void StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* attributes, uint32_t count) override;
    void EndElement(const char* name, uint32_t nameLen) override;
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return 0; }

    bool IsComplete() const { return mComplete; }  // the document reached its end

    CharacterAssetManager& mCharacterAssetManager;
    Character::CharacterEntity* mSchema = nullptr;
    Character::tComponent* mCurComponent = nullptr;
    Character::tModel* mCurModel = nullptr;
    Character::tLod* mCurLod = nullptr;
    uint8_t mCurLodLevel = 0;
    Character::tMaterial* mCurMaterial = nullptr;
    int32_t mCurMaterialInstance = -1;
    CharacterAssetManager::tUserDataCallback mUserDataCallback = nullptr;
    bool mInUserData = false;
    Util::PooledString mCurComponentName;
    assman::cAssetID mCurModelAssetId = assman::kNullAssetID;
    assman::cAssetID mCurMaterialAssetId = assman::kNullAssetID;
    assman::cAssetID mCurMaterialVariantAssetId = assman::kNullAssetID;
    tKeyVals mCurModelKeyVals, mCurMaterialUserDataKeyVals;
    std::map<uint64_t, tKeyVals> mMaterialUserDataKeyValsMap;
    std::map<uint64_t, Character::tMaterial> mMaterials;
    Util::PooledString mCurModelName, mCurMatVarName;
    Character::tInstanceCloneType mCloneType = Character::CloneType_Undefined;

private:
    bool mComplete = false;
};

// An id written in a description: "0x" and 16 hexadecimal digits; any other text gives the hash
// of the empty text.
assman::cAssetID CreateAssetID(const char* text, uint32_t length);
uint32_t HexCharToInt(char c);  // 0 for anything that is no hexadecimal digit
