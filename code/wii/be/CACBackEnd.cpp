#include "code/wii/be/CACBackEnd.h"

#include <cmath>
#include <cstring>

#include "code/audio/AudioSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/Mutex.h"

namespace Vyk::BE {

using CAC::_CACPartID;
using CAC::CACRecord;
using CAC::PARTSLOT;

CACRecord CACBackEnd::mPlayer[CAC::MAX_PLAYERS];

namespace {

constexpr uint32_t kInstalledIDBytes = 16 * CAC::MAX_PARTSLOT;
static_assert(kInstalledIDBytes <= CACBackEnd::kInstalledPartBytes);

// What the save thread hands to the main thread: a whole record, and the installed ids it
// loaded (for the clothes-change test of the next save).
struct tStaged {
    Qe::Thread::Mutex mutex;
    CACRecord record;
    bool recordPending = false;
    _CACPartID remembered[CAC::MAX_PARTSLOT];
    bool rememberPending = false;
};

tStaged& Staged() {
    static tStaged staged;
    return staged;
}

void Stage(const CACRecord& record, const _CACPartID* remembered) {
    tStaged& s = Staged();
    s.mutex.Lock();
    s.record = record;
    s.recordPending = true;
    if (remembered) {
        std::memcpy(static_cast<void*>(s.remembered), remembered, sizeof s.remembered);
        s.rememberPending = true;
    }
    s.mutex.Unlock();
}

// The staged record copied into `copy` when one waits to be installed, else `installed`.
const CACRecord& PendingOr(CACRecord& copy, const CACRecord& installed) {
    tStaged& s = Staged();
    s.mutex.Lock();
    const bool pending = s.recordPending;
    if (pending) copy = s.record;
    s.mutex.Unlock();
    return pending ? copy : installed;
}

void Defaults(CACRecord& record) {
    record.Init();
    record.mRecordData.tuningValues[CAC::ePhysicsSettings_TruckTightness] = CACBackEnd::kDefaultTruckTightness;
    record.mRecordData.tuningValues[CAC::ePhysicsSettings_WheelStiffness] = CACBackEnd::kDefaultWheelStiffness;
}

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace

CACBackEnd::CACBackEnd() : IBackEndModule(kSlot) {}

CACBackEnd::~CACBackEnd() {
    mInstalledPartBS.Reset();
    if (mInstalledPartBuffer)
        dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Memcard)->Free(mInstalledPartBuffer, kInstalledPartBytes);
}

void CACBackEnd::Init() {
    InitPlayer(CAC::PLAYER_1);
    if (!mInstalledPartBuffer)
        mInstalledPartBuffer = static_cast<uint8_t*>(dizov::XAllocator::Instance()
                                                         ->GetCoreAllocator(dizov::kMemCategory_Memcard)
                                                         ->Alloc(kInstalledPartBytes, "CACBackEnd::Init()", 0, 256));
    if (!mInstalledPartBuffer) {
        OSReport("CACBackEnd: no memory for the installed parts; clothes changes go unnoticed\n");
        return;
    }
    std::memset(mInstalledPartBuffer, 0, kInstalledPartBytes);
    mInstalledPartBS.Attach(static_cast<void*>(mInstalledPartBuffer), kInstalledPartBytes);
}

void CACBackEnd::InitPlayer(CAC::PLAYERS player) {
    if (player >= 0 && player < CAC::MAX_PLAYERS) Defaults(mPlayer[player]);
}

void CACBackEnd::DefaultData() {
    static thread_local CACRecord fresh;  // the save and main threads both reset
    Defaults(fresh);
    Stage(fresh, nullptr);
}

void CACBackEnd::InstallStaged() {
    tStaged& s = Staged();
    s.mutex.Lock();
    if (s.recordPending) {
        mPlayer[CAC::PLAYER_1] = s.record;
        s.recordPending = false;
    }
    s.mutex.Unlock();
}

CACRecord* CACBackEnd::GetPlayerPartsRecord(CAC::PLAYERS player) {
    InstallStaged();
    return &mPlayer[player >= 0 && player < CAC::MAX_PLAYERS ? player : 0];
}

bool CACBackEnd::IsCharacterValid(CAC::PLAYERS player) {
    const CACRecord* record = GetPlayerPartsRecord(player);
    return CAC::IsValidPart(record->GetInstalledPartID(CAC::ROSTRAL)) && record->mRecordData.IsValid();
}

const char* CACBackEnd::BlockContentIsValid(const uint8_t* bytes) {
    const tCACBlock& b = *reinterpret_cast<const tCACBlock*>(bytes);
    if (b.mRecipeDatasize > CAC::RecipeData::kRecipeBytes) return "its recipe is longer than the recipe space";
    for (const be<float>& value : b.mTuningValues)
        if (!std::isfinite(float(value))) return "a board setting is not a number";
    if (!InRange(b.mHatType, 0, eHatType_MAX - 1)) return "its hat type is unknown";
    if (!InRange(b.mStance, CAC::eCACCharacterStance_Goofy, CAC::eCACCharacterStance_Regular)) return "its stance is unknown";
    if (!InRange(b.mStyle, CAC::eCACCharacterStyle_Normal, CAC::eCACCharacterStyle_Aggressive)) return "its style is unknown";
    if (!InRange(b.mGestures, eCACCharacterGestures_Rock, eCACCharacterGestures_Cool)) return "its gestures are unknown";
    if (!InRange(b.mGender, CAC::eCACCharacterGender_Male, CAC::eCACCharacterGender_Female)) return "its gender is unknown";
    if (!InRange(b.mShape, CAC::eCACShape_1, CAC::eCACShape_3)) return "its body shape is unknown";
    if (b.mOwnedCount > tCACBlock::kMaxOwnedParts) return "it owns more parts than the block holds";
    for (uint32_t i = 0; i < b.mOwnedCount; ++i)
        if (!InRange(b.mOwned[i].mSlot, 0, CAC::MAX_PARTSLOT - 1)) return "an owned part names no slot";
    return nullptr;
}

void CACBackEnd::RememberInstalled(const _CACPartID* ids) {
    if (!mInstalledPartBuffer) return;
    mInstalledPartBS.SetPos(0);
    for (int32_t s = 0; s < CAC::MAX_PARTSLOT; ++s) {
        mInstalledPartBS.WriteValue(ids[s]._model);
        mInstalledPartBS.WriteValue(ids[s]._material);
    }
}

void CACBackEnd::SaveInstalledParts(tCACBlock& block, const CACRecord& record) {
    tStaged& staged = Staged();
    staged.mutex.Lock();
    if (staged.rememberPending) RememberInstalled(staged.remembered);
    staged.rememberPending = false;
    staged.mutex.Unlock();
    bool changed = false;
    mInstalledPartBS.SetPos(0);
    for (int32_t s = 0; s < CAC::MAX_PARTSLOT; ++s) {
        const _CACPartID id = record.mInstalledPartIDs[s];
        block.mInstalled[s].Set(id);
        _CACPartID remembered{~uint64_t(0), ~uint64_t(0)};
        if (mInstalledPartBuffer) {
            mInstalledPartBS.ReadValue(remembered._model);
            mInstalledPartBS.ReadValue(remembered._material);
        }
        changed = changed || !(remembered == id);
    }
    if (!changed) return;
    const ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>();
    if (profile && profile->mProgressionData.mNewCareer == 0)
        if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) {
            speech->mSkaterChangedClothes = true;
            speech->mClothSpeechActualTime = 0.0f;
        }
    RememberInstalled(record.mInstalledPartIDs);
}

void CACBackEnd::SaveOwnedParts(tCACBlock& block, const CACRecord& record) {
    uint32_t n = 0, dropped = 0;
    for (int32_t s = 0; s < CAC::MAX_PARTSLOT; ++s) {
        const std::vector<_CACPartID>* owned = record.OwnedList(PARTSLOT(s));
        if (!owned) continue;
        for (const _CACPartID& id : *owned) {
            if (!CAC::IsValidPart(id) || id == record.mInstalledPartIDs[s]) continue;
            if (n == tCACBlock::kMaxOwnedParts) {
                ++dropped;
                continue;
            }
            block.mOwned[n].mID.Set(id);
            block.mOwned[n].mSlot = s;
            ++n;
        }
    }
    block.mOwnedCount = n;
    if (dropped) OSReport("CACBackEnd: %u owned parts do not fit in the block; the first %u are saved\n", dropped, n);
}

bool CACBackEnd::SaveData(ByteStream& out_bytestream) {
    if (out_bytestream.GetRemaining() < kSaveBlockSize) {
        out_bytestream.Skip(kSaveBlockSize);  // fails the stream as a short write would
        return false;
    }
    // The save thread writes what was last loaded or reset when the main thread has not taken it
    // yet, and never installs it itself: the main thread may be reading the record meanwhile.
    static thread_local CACRecord pending;
    const CACRecord& record = PendingOr(pending, mPlayer[CAC::PLAYER_1]);
    static thread_local tCACBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    const CAC::RecipeData& r = record.mRecordData;
    std::memcpy(block.mRecipeData, r.recipeData, sizeof block.mRecipeData);
    block.mRecipeDatasize = r.recipeDatasize;
    for (int i = 0; i < 3; ++i) block.mTuningValues[i] = r.tuningValues[i];
    block.mHatType = r.hatType, block.mStance = r.stance, block.mStyle = r.style, block.mGestures = r.gestures;
    block.mSkinColour = record.mSkinColour, block.mFacialHairColour = record.mFacialHairColour, block.mHairColour = record.mHairColour;
    block.mGender = record.mGender, block.mShape = record.mShape;
    SaveInstalledParts(block, record);
    SaveOwnedParts(block, record);
    out_bytestream.WriteBytes(&block, sizeof block);
    if (out_bytestream.GetError()) return false;
    OSReport("CACBackEnd: skater saved: recipe %u bytes, %u owned parts\n", r.recipeDatasize, uint32_t(block.mOwnedCount));
    return true;
}

void CACBackEnd::LoadInstalledParts(const tCACBlock& block, CACRecord& record) {
    for (int32_t s = 0; s < CAC::MAX_PARTSLOT; ++s) record.SetInstalledPartID(PARTSLOT(s), block.mInstalled[s].Get());
}

void CACBackEnd::LoadOwnedParts(const tCACBlock& block, CACRecord& record) {
    for (uint32_t i = 0; i < block.mOwnedCount && i < tCACBlock::kMaxOwnedParts; ++i)
        record.SetOwnedPartID(PARTSLOT(int32_t(block.mOwned[i].mSlot)), block.mOwned[i].mID.Get());
}

bool CACBackEnd::LoadData(ByteStream& in_bytestream) {
    static thread_local tCACBlock block;
    static thread_local CACRecord record;
    if (in_bytestream.ReadBytes(&block, sizeof block) != sizeof block) return false;  // the stream notes the short read
    Defaults(record);
    if (const char* why = BlockContentIsValid(reinterpret_cast<const uint8_t*>(&block))) {
        OSReport("CACBackEnd: the saved skater is refused: %s\n", why);
        Stage(record, nullptr);
        return false;
    }
    CAC::RecipeData& r = record.mRecordData;
    std::memcpy(r.recipeData, block.mRecipeData, sizeof r.recipeData);
    r.recipeDatasize = block.mRecipeDatasize;
    for (int i = 0; i < 3; ++i) r.tuningValues[i] = block.mTuningValues[i];
    r.hatType = Character::eHatType(int32_t(block.mHatType));
    r.stance = CAC::eCACCharacterStance(int32_t(block.mStance));
    r.style = CAC::eCACCharacterStyle(int32_t(block.mStyle));
    r.gestures = CAC::eCACCharacterGestures(int32_t(block.mGestures));
    record.mSkinColour = block.mSkinColour, record.mFacialHairColour = block.mFacialHairColour, record.mHairColour = block.mHairColour;
    record.mGender = CAC::eCACCharacterGender(int32_t(block.mGender));
    record.mShape = CAC::eCACShape(int32_t(block.mShape));
    LoadInstalledParts(block, record);
    LoadOwnedParts(block, record);
    _CACPartID remembered[CAC::MAX_PARTSLOT];
    for (int32_t s = 0; s < CAC::MAX_PARTSLOT; ++s) remembered[s] = block.mInstalled[s].Get();
    Stage(record, remembered);
    OSReport("CACBackEnd: saved skater read: recipe %u bytes, %u owned parts\n", r.recipeDatasize, uint32_t(block.mOwnedCount));
    return true;
}

}  // namespace Vyk::BE
