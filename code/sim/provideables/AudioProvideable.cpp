#include "code/sim/provideables/AudioProvideable.h"

#include <cmath>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSystemUtil.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "physout/PhysOut.h"
#include "phystypes/AnimOutTrickData.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztcore/BitFields.h"

namespace Vyk {

namespace {

using Physics::Vec3;
using Name = Util::FastString<36>;

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

uint32_t Material(Physics::tAudioSurfaceType surface) { return Audio::AudioSystemUtil::GetAudioMaterial(surface); }

// Packed once on first use, as the tables are compared as packed names.
template <size_t N> struct NameTable {
    explicit NameTable(const char* const (&texts)[N]) {
        for (size_t i = 0; i < N; ++i) names[i] = texts[i];
    }
    int32_t Find(const Name& name) const {
        for (size_t i = 0; i < N; ++i)
            if (names[i] == name) return int32_t(i);
        return -1;
    }
    Name names[N];
};

constexpr const char* kScrapeTricks[10] = {
    "PopShuvit",   "FSPopShuvit",   "360PopShuvit",   "FS360PopShuvit", "N_PopShuvit",
    "N_FSPopShuvit", "N_360PopShuvit", "N_FS360PopShuvit", "360Flip",   "N_360Flip",
};

constexpr const char* kTypedTricks[48] = {
    "Kickflip", "Heelflip", "PopShuvit", "FSPopShuvit", "VarialKickflip", "VarialHeelflip", "Hardflip",
    "InwardHeelflip", "360PopShuvit", "FS360PopShuvit", "360Flip", "Laserflip", "360Hardflip",
    "360InwardHeelflip",
    "N_Kickflip", "N_Heelflip", "N_PopShuvit", "N_FSPopShuvit", "N_VarialKickflip", "N_VarialHeelflip",
    "N_Hardflip", "N_InwardHeelflip", "N_360PopShuvit", "N_FS360PopShuvit", "N_360Flip", "N_Laserflip",
    "N_360Hardflip", "N_360InwardHeelflip",
    "Ollie", "Nollie",
    "latebackfootheelflip", "latebackfootkickflip", "latebsshuv", "latefsshuv", "lateheelflip", "latekickflip",
    "kickflip2", "kickflip3", "heelflip2", "heelflip3", "n_heelflip2", "n_heelflip3", "n_kickflip2",
    "n_kickflip3", "kickflip4", "heelflip4", "n_heelflip4", "n_kickflip4",
};

// What positions 30 to 47 stand for: the base trick they sound like.
constexpr int32_t kVariantTypes[18] = {15, 14, 30, 30, 1, 0, 0, 0, 1, 1, 15, 15, 14, 14, 0, 1, 15, 14};

}  // namespace

bool TrickWithScrape(const Name& name) {
    static const NameTable<10> table(kScrapeTricks);
    return table.Find(name) >= 0;
}

int32_t GetTrickType(const Name& name) {
    static const NameTable<48> table(kTypedTricks);
    const int32_t at = table.Find(name);
    return at >= 30 ? kVariantTypes[at - 30] : at;
}

AudioProvideable::AudioProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan)
    : mSkaterMan(skaters), mDataMan(dataMan) {
    CallTrace("AudioProvideable::AudioProvideable");
    mContactsAttrib = new Attrib::Gen::aud_contacts(Attrib::StringToKey("default"), 0);
    if (mDataMan && mSkaterMan) mDataProvider = mDataMan->RequestProvider(kProviderID, this, kCapacity);
}

AudioProvideable::~AudioProvideable() {
    if (mDataMan && mDataProvider) mDataMan->DeleteProvider(mDataProvider);
    delete mContactsAttrib;
}

void AudioProvideable::SubmitNow() {
    if (!mDataProvider) return;
    // The store gathers before any spawn too: without player 0 there is nothing to hear.
    const Actor* actor = mSkaterMan->GetCount() != 0 ? mSkaterMan->GetActor(0) : nullptr;
    const Physics::PhysOut* out = actor ? actor->GetPhysOut() : nullptr;
    if (!out) return;
    uint8_t global[kGlobalSize];
    uint8_t skater[kSkaterSize];
    WriteGlobal(*out, global);
    WriteSkater(*out, skater);
    mDataProvider->BeginSubmissions();
    mDataProvider->SubmitData(global, int32_t(sizeof global), 4);
    mDataProvider->SubmitData(skater, int32_t(sizeof skater), 4);
    mDataProvider->EndSubmissions();
}

void AudioProvideable::WriteGlobal(const Physics::PhysOut& out, uint8_t (&bytes)[kGlobalSize]) {
    RecordWriter w(bytes);
    w.I32(0, ActivityManager::GetMainChallenge() ? ActivityManager::GetMainChallengeType() : kNoMainChallenge);
    const bool gameInterface = dizov::SingletonHolder<BE::BackEndManager>::Get() != nullptr;
    zt::core::BitFields<uint32_t, 1, 2, 2, 3, 24> bits;  // input, hero rank, anti-hero rank, mode, padding
    bits.Set<0>(out.mIntents->mIsPlayerProvidingInput ? 1 : 0);
    bits.Set<3>(uint32_t(gameInterface ? BE::GameBackEnd::sGameInfo.gameMode : kNoGameInterface));
    w.Word(4, bits);
}

void AudioProvideable::WriteSkater(const Physics::PhysOut& out, uint8_t (&bytes)[kSkaterSize]) {
    std::memset(bytes, 0, sizeof bytes);
    RecordWriter w(bytes);
    const auto& skeleton = *out.mSkeleton;
    const auto& reckoning = *out.mSkateboardReckoning;
    const auto& motion = *out.mSkateboardMotion;
    const auto& air = *out.mAir;
    const auto& audio = *out.mAudio;
    const auto& collision = *out.mCollision;
    const auto& state = *out.mState;
    const auto& scoring = *out.mScoring2;
    const Vec3& comVelocity = out.mSystemReckoning->mCentreOfMassVelocity;

    w.V3(0, skeleton.mSkeletonHipsPos);
    w.V3(12, skeleton.mSkeletonHipsLook);
    w.V3(24, comVelocity);
    w.V3(36, skeleton.mSkeletonFootLeftPos);
    w.V3(48, skeleton.mSkeletonFootRightPos);
    w.V3(60, reckoning.mDeckPosition);
    w.V3(72, reckoning.mDeckNoseDir);
    w.V3(84, motion.mDeckVelocity);
    w.I32(96, int32_t(audio.mGrindType));
    w.I32(100, collision.mNumWheelsInContact);
    w.F32(104, out.mGround->mTurn);
    w.F32(108, motion.mSkateboardSurfaceSpeed);
    w.F32(112, Length(comVelocity));
    w.F32(116, audio.mGrindImpactSpeed);
    w.F32(120, audio.mWheelSlide);
    w.F32(124, air.mTimeInKnownAir);
    w.F32(128, air.mTrajCollisionTime);
    w.F32(132, air.mJumpHeight);
    w.F32(136, air.mIsStartingToJump ? audio.mJumpFraction : -1.0f);
    w.F32(140, motion.mDeckTilt);
    w.F32(144, Length(skeleton.mSkeletonTorsoAngularVel));

    const Name& trick = out.mTrick->mCurrentTrickName;
    const bool performing = trick != Physics::AnimOutTrickData::kInvalidTrick;
    const Physics::tWheelLanding& landing = audio.mWheelLanding;
    uint32_t level[4] = {};
    for (int i = 0; i < 4; ++i)
        if (landing.mLanded[i]) level[i] = uint32_t(ConvertToImpactLevelFromForce(landing.mImpactStrength[i])) & 0x3FF;

    // in air, pushing, generally pushing, foot and manual braking, manual, rail grind, trick,
    // scrape, four wheels landed, the first wheel's level, unused
    zt::core::BitFields<uint32_t, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 9> w148;
    w148.Set<0>(air.mIsSkateboardAirborne);
    w148.Set<1>(state.mIsPhysicallyPushing);
    w148.Set<2>(state.mIsGenerallyPushing);
    w148.Set<3>(state.mIsFootBraking);
    w148.Set<4>(state.mIsManualBraking);
    w148.Set<5>(state.mIsManual);
    w148.Set<6>(audio.mIsGrinding);
    w148.Set<7>(performing);
    w148.Set<8>(performing && TrickWithScrape(trick));
    w148.Set<9>(landing.mLanded[0]);
    w148.Set<10>(landing.mLanded[1]);
    w148.Set<11>(landing.mLanded[2]);
    w148.Set<12>(landing.mLanded[3]);
    w148.Set<13>(level[0]);
    w.Word(148, w148);
    zt::core::BitFields<uint32_t, 10, 10, 10, 1, 1> w152;  // three levels, both trucks in contact
    w152.Set<0>(level[1]);
    w152.Set<1>(level[2]);
    w152.Set<2>(level[3]);
    w152.Set<3>(collision.mIsFrontTruckInContact);
    w152.Set<4>(collision.mIsBackTruckInContact);
    w.Word(152, w152);
    // deck in contact, feet on deck, wiping out, wipeout over, hard wheels, grabs, reverting
    zt::core::BitFields<uint32_t, 1, 1, 1, 1, 1, 1, 1, 1, 1, 23> w156;
    w156.Set<0>(collision.mIsDeckInContact);
    w156.Set<1>(skeleton.mIsLeftFootOnDeck);
    w156.Set<2>(skeleton.mIsRightFootOnDeck);
    w156.Set<3>(state.mIsWipingOut);
    w156.Set<4>(skeleton.mIsWipeoutOver);
    w156.Set<5>(motion.mWheelHardness < 0.5f);
    w156.Set<6>(skeleton.mIsGrabbingRight);
    w156.Set<7>(skeleton.mIsGrabbingLeft);
    w156.Set<8>(state.mIsReverting);
    w.Word(156, w156);

    for (int i = 0; i < 4; ++i) w.V3(160 + 12 * i, reckoning.mWheelPos[i]);
    w.V3(208, audio.mDeckLocalXYZAngularSpeed);
    const Vec3& footL = skeleton.mSkeletonFootLVelDeckSpace;
    const Vec3& footR = skeleton.mSkeletonFootRVelDeckSpace;
    w.F32(220, std::fabs(footL.y));
    w.F32(224, std::fabs(footR.y));
    w.F32(228, std::fmax(std::fabs(footL.x), std::fabs(footL.z)));
    w.F32(232, std::fmax(std::fabs(footR.x), std::fabs(footR.z)));

    const Physics::SkeletonCollisionInfoAudio& bones = audio.mAveragedSkeletonCollisionInfo;
    constexpr int kParts = Physics::SkeletonCollisionInfoAudio::kNumCollisionParts;
    for (int i = 0; i < kParts; ++i) {
        w.F32(236 + 4 * i, bones.mContactForce[i]);
        w.F32(268 + 4 * i, bones.mSlideSpeed[i]);
        w.I32(300 + 4 * i, int32_t(bones.mAudioSurfaceType[i]));
    }
    bytes[332] = bones.mIsGroinContact ? 1 : 0;
    bytes[333] = bones.mIsFaceContact ? 1 : 0;
    w.F32(336, bones.mVehicleImpact);
    w.F32(340, bones.mSkaterImpact);

    w.I32(344, performing ? GetTrickType(trick) : 0);
    for (int i = 0; i < 4; ++i) {
        w.U32(348 + 4 * i, Material(collision.mWheelAudioSurfaceType[i]));
        w.I32(364 + 4 * i, int32_t(collision.mWheelSurfacePattern[i]));
    }
    w.U32(380, Material(collision.mFrontTruckAudioSurfaceType));
    w.U32(384, Material(collision.mBackTruckAudioSurfaceType));
    w.U32(388, Material(collision.mDeckAudioSurfaceType));
    w.F32(392, collision.mDeckSlideSpeed);
    w.F32(396, audio.mAveragedDeckContactForce);
    w.V3(400, reckoning.mEffectiveTransform.yAxis);
    w.U32(412, Material(audio.mGrindAudioSurfaceType));
    w.F32(416, 0.0f);  // absorption compression
    w.I32(420, scoring.mBankedPointChangeThisFrame > 0 ? scoring.mBankedPointChangeThisFrame : 0);
    w.I32(424, scoring.mWipedoutTrickScore);
    w.I32(428, scoring.mLineScore);
}

}  // namespace Vyk
