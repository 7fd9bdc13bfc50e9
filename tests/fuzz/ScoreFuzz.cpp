// The score module over data-made tuning and a step stream: the input's first part is the steps
// (16 bytes each), the rest the vault image and its dependency files (joined as in
// ReaderInputs.h), so mutations reach both the tuning (NaN, infinities, negative rates, cyclic
// bone links) and what the skater does. Every output must stay a number in its range, and
// unloading must give back every byte of attribute memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "vykscore/ScoreModule.h"
#include "vykscore/TrickDatabase.h"

namespace {

using namespace Vyk::Physics;

constexpr size_t kStepBytes = 16;
constexpr size_t kMaxSteps = 2000;
const char* const kNames[] = {"", "kickflip", "mutegrab", "nosemanual", "ollie", "fs_50_50", "bs_5_o", "coffin"};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "score: %s\n", what);
    std::abort();
}

void WriteStep(const uint8_t* b, PhysOut& out, PhysOutConditionerExternalInput& input, uint32_t tick) {
    out.Reset();
    out.mFiltered->mFilteredPhysicsState = eFilteredPhysicsState(b[0] % 6);
    out.mCollision->mNumWheelsInContact = b[1] % 5;
    out.mTrick->mCurrentAnimData.mName = kNames[b[2] % 8];
    AnimOutTrickData::AnimTrickBits& bits = out.mTrick->mCurrentAnimData.mAnimTrickBits;
    bits.mIsTrick = b[3] & 1;
    bits.mIsGrabbing = (b[3] >> 1) & 1;
    bits.mIsNoseManual = (b[3] >> 2) & 1;
    bits.mIsFSPowerslide = (b[3] >> 3) & 1;
    bits.mIsFSRevert = (b[3] >> 4) & 1;
    out.mAnimation->mIsRidingSwitch = (b[3] >> 5) & 1;
    out.mAnimation->mIsRidingFakie = (b[3] >> 6) & 1;
    out.mState->mPhysicsRequestedTeleport = b[3] == 0xFF;
    out.mSkateboardReckoning->mDeckPosition = Vec3(float(b[4]) * 0.5f, float(b[5]) * 0.1f, float(b[6]) * 0.5f);
    out.mSkateboardMotion->mDeckSpeed = float(b[7]) * 0.1f;
    out.mGround->mPumpingAcceleration = float(b[8]) * 0.01f;
    out.mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo[b[10] % 24].mAcceleration = float(b[9]) * 10.0f;
    out.mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo[b[10] % 24].mHitWorld = b[10] & 0x80;
    out.mFiltered->mGrindScorableID = Vyk::Score::EScorableID(int32_t(b[12]) - 2);
    out.mSystemReckoning->mCentreOfMass = Vec3(0.0f, float(b[13]) * 0.1f, 0.0f);
    out.mSystemReckoning->mCentreOfMassVelocity = Vec3(float(b[14]) * 0.1f, 0.0f, 0.0f);
    out.mAir->mIsSkateboardAirborne = out.mFiltered->mFilteredPhysicsState == FILTERED_PHYSICS_STATE_AIR;
    out.mPhysics->mTimestep = 1.0f / 60.0f;
    input.mTick = tick;
    input.mVisualTick = tick;
    input.mResetSequence = b[11] & 1;
    input.mResetScoring = (b[11] & 0x3E) == 0x3E;
    input.mIsMultiplierActive = (b[11] >> 6) & 1;
    input.mManualsAreConnectors = (b[11] >> 7) & 1;
    input.mActivateTrickPatterns[0] = b[15] & 1;
    input.mDeactivateTrickPatterns[0] = (b[15] >> 1) & 1;
    input.mTrickPatterns[0].mLength = b[15] >> 4;  // past the pattern's room as well
}

void Check(const PhysOut_Scoring2& s) {
    if (!std::isfinite(s.mMomentumMeterMultiplier)) Fail("the multiplier is not a number");
    if (s.mLineTimerPoints < 0 || s.mMomentumMeterPoints < 0) Fail("a meter below zero");
    if (!(s.mLineTimerSeconds >= 0.0f) || !(s.mMomentumMeterSeconds >= 0.0f)) Fail("seconds below zero or NaN");
    if (!std::isfinite(s.mDistanceTravelledThisFrame)) Fail("a distance that is not a number");
    if (!std::isfinite(s.mHoM_WipeoutDurationInSeconds) || !std::isfinite(s.mHoM_MaxAirTimeInSeconds))
        Fail("a bail time that is not a number");
    for (const Vyk::Score::HoM::BoneScoringOutData& bone : s.mHoM_IncrementingBoneData.mBones)
        if (bone.mDamageLevel < Vyk::Score::HoM::eDamageLevel_Invalid || bone.mDamageLevel >= Vyk::Score::HoM::eDamageLevel_Max)
            Fail("a damage level outside the six");
    if (s.mTricksEnded.Size() > 4 || s.mTricksBegun.Size() > 4 || s.mActiveTricks.Size() > 4) Fail("a list past its room");
}

std::span<const uint8_t> gSteps;

void RunSteps() {
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
    {
        Vyk::Score::TrickDatabase database;
        database.ConstructFromAttribSys();
        PhysOut out;
        Vyk::Score::ScoreModule module(&out);
        PhysOutConditionerExternalInput input;
        const size_t steps = std::min(gSteps.size() / kStepBytes, kMaxSteps);
        for (size_t i = 0; i < steps; ++i) {
            WriteStep(gSteps.data() + i * kStepBytes, out, input, uint32_t(i + 1));
            module.Update(input);
            Check(*out.mScoring2);
        }
    }
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::AttribRuntime();
    const auto parts = corvalo::fuzz::SplitParts({data, size});
    if (parts.size() < 2) return 0;
    gSteps = parts[0];
    const size_t vaultAt = 4 + parts[0].size();
    if (const char* failure = corvalo::fuzz::RunVaultInput({data + vaultAt, size - vaultAt}, &RunSteps)) Fail(failure);
    return 0;
}
