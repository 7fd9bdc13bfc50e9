#pragma once
// The created-skater back end (slot 5): the customisation record of each player, its defaults,
// and its fixed 10,000-byte block in every profile block and saved replay. The asset layer builds
// the custom skater from the record's packed recipe, the game back end takes its stance and
// gestures.
//
// Threads: the save thread loads blocks while the main thread reads and edits the record, so a
// load (or a reset from the save thread) fills a staged record; it is installed under a mutex the
// next time the record is reached through GetPlayerPartsRecord (or InstallStaged). A save
// meanwhile writes the staged record and leaves it staged.
#include <cstddef>
#include <cstdint>

#include "code/wii/be/CharacterChoice.h"
#include "code/wii/be/IBackEndModule.h"
#include "scaffold/ByteStream.h"
#include "vykcac/CACRecord.h"
#include "ztcore/Endian.h"


namespace Vyk::BE {

// The saved block as it lies in the file, big-endian. 64-bit ids are two words each, high word
// first, so that every field keeps the 4-byte alignment the block gives it.
struct tSavedPartID {
    be<uint32_t> mModelHigh, mModelLow, mMaterialHigh, mMaterialLow;
    CAC::_CACPartID Get() const {
        return {(uint64_t(uint32_t(mModelHigh)) << 32) | uint32_t(mModelLow), (uint64_t(uint32_t(mMaterialHigh)) << 32) | uint32_t(mMaterialLow)};
    }
    void Set(const CAC::_CACPartID& id) {
        mModelHigh = uint32_t(id._model >> 32), mModelLow = uint32_t(id._model);
        mMaterialHigh = uint32_t(id._material >> 32), mMaterialLow = uint32_t(id._material);
    }
};
struct tSavedOwnedPart {
    tSavedPartID mID;
    be<int32_t> mSlot;
};
struct tCACBlock {
    static constexpr uint32_t kMaxOwnedParts = 76;
    uint8_t mRecipeData[CAC::RecipeData::kRecipeBytes];
    be<uint32_t> mRecipeDatasize;
    be<float> mTuningValues[3];
    be<int32_t> mHatType, mStance, mStyle, mGestures;
    be<int32_t> mSkinColour, mFacialHairColour, mHairColour, mGender, mShape;
    tSavedPartID mInstalled[CAC::MAX_PARTSLOT];
    be<uint32_t> mOwnedCount;
    tSavedOwnedPart mOwned[kMaxOwnedParts];
    uint8_t mUnused[8];  // always written as zeros
};
static_assert(sizeof(tSavedOwnedPart) == 20 && sizeof(tCACBlock) == 10000);
static_assert(offsetof(tCACBlock, mRecipeDatasize) == 8192 && offsetof(tCACBlock, mTuningValues) == 8196 &&
              offsetof(tCACBlock, mHatType) == 8208 && offsetof(tCACBlock, mGestures) == 8220 &&
              offsetof(tCACBlock, mSkinColour) == 8224 && offsetof(tCACBlock, mShape) == 8240 &&
              offsetof(tCACBlock, mInstalled) == 8244 && offsetof(tCACBlock, mOwnedCount) == 8468 &&
              offsetof(tCACBlock, mOwned) == 8472);

class CACBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_CAC;
    static constexpr uint32_t kSaveBlockSize = 10000;
    static constexpr uint32_t kInstalledPartBytes = 1000;
    static constexpr float kDefaultTruckTightness = 0.3f;
    static constexpr float kDefaultWheelStiffness = 0.7f;

    CACBackEnd();
    ~CACBackEnd() override;
    void Init() override;
    void Purge() override {}

    void InitPlayer(CAC::PLAYERS player);  // the record's defaults, then tuning 0.3 and 0.7
    void DefaultData();                    // staged: the record's defaults once installed

    // Each moves the stream by the whole block (false when the stream cannot hold it). A block
    // whose content does not pass BlockContentIsValid is refused, reported, and the defaults are
    // staged instead.
    bool SaveData(ByteStream& out_bytestream);
    bool LoadData(ByteStream& in_bytestream);

    // The content checks of a saved block (kSaveBlockSize bytes): null when it may be loaded, else
    // why not.
    static const char* BlockContentIsValid(const uint8_t* block);

    // Installs a staged record first; player 0 for bad indexes.
    static CAC::CACRecord* GetPlayerPartsRecord(CAC::PLAYERS player);
    static bool IsCharacterValid(CAC::PLAYERS player);
    static void InstallStaged();

    static CAC::CACRecord mPlayer[CAC::MAX_PLAYERS];

    ByteStream mInstalledPartBS;  // the installed ids as last loaded or saved

private:
    void SaveInstalledParts(tCACBlock& block, const CAC::CACRecord& record);
    static void SaveOwnedParts(tCACBlock& block, const CAC::CACRecord& record);
    static void LoadInstalledParts(const tCACBlock& block, CAC::CACRecord& record);
    static void LoadOwnedParts(const tCACBlock& block, CAC::CACRecord& record);
    void RememberInstalled(const CAC::_CACPartID* ids);
    uint8_t* mInstalledPartBuffer = nullptr;
};

}  // namespace Vyk::BE
