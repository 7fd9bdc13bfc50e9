#include "physout/PhysOutConditioner_Grinds.h"

#include <cstring>

#include "dizov/tRGBA.h"
#include "physout/GrindNameTable.h"
#include "scaffold/AppStubs.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kCosTwentyDegrees = 0.9397f;
constexpr float kMinProjectedNose = 0.01f;
constexpr float kTiltLimit = -0.1f;

// `v`, reversed unless it points the way of `reference`.
Vec3 Towards(const Vec3& v, const Vec3& reference) { return fpu::Dot(v, reference) > 0.0f ? v : -v; }

// Appends while the piece fits in the 255 characters after the position.
void WriteToken(char (&buffer)[256], int& position, const char* piece) {
    const int length = int(std::strlen(piece));
    if (length > 255 - position) return;
    std::memcpy(buffer + position, piece, size_t(length));
    position += length;
    buffer[position] = '\0';
}

}  // namespace

void SetGrindApproachReckoning(const PhysOut* physOut, GrindApproachReckoning* reckoning) {
    const Affine& board = physOut->mSkateboardReckoning->mTransform;
    const PhysOut_Skeleton& skeleton = *physOut->mSkeleton;
    reckoning->mDeckSide = board.xAxis;
    reckoning->mPosition = board.wAxis;
    reckoning->mVelocity = physOut->mSkateboardMotion->mDeckVelocity;
    reckoning->mRightFootPos = skeleton.mSkeletonFootRightPos;
    reckoning->mLeftFootPos = skeleton.mSkeletonFootLeftPos;
    reckoning->mRightFootDir = skeleton.mSkeletonFootRightLook;
    reckoning->mLeftFootDir = skeleton.mSkeletonFootLeftLook;
}

void NameGrind(const GrindChromosome& c, char (&buffer)[256]) {
    static constexpr const char* kTypeTexts[GRIND_TYPE_NUM] = {"5050 ", "BOARD ", "TIP ", "5_O ", "BACKSLASH "};
    int position = 0;
    buffer[0] = '\0';
    WriteToken(buffer, position, "Grind Name : ( ");
    WriteToken(buffer, position, c.mGrindApproach == GRIND_APPROACH_FRONTSIDE ? "A-FS " : "A-BS ");
    WriteToken(buffer, position, c.mGrindLocation == GRIND_LOCATION_NOSE ? "NOSE " : "TAIL ");
    WriteToken(buffer, position, c.mGrindTwist == GRIND_TWIST_YES ? "TWST " : "STRT ");
    WriteToken(buffer, position, c.mGrindTilt == GRIND_TILT_ABOVE ? "HI " : "LO ");
    WriteToken(buffer, position, c.mGrindOrientation == GRIND_ORIENTATION_FORWARDS ? "FOR " : "BAK ");
    const bool known = c.mGrindType >= 0 && c.mGrindType < GRIND_TYPE_NUM;
    WriteToken(buffer, position, known ? kTypeTexts[c.mGrindType] : "NA ");
    WriteToken(buffer, position, ") ");
    const int index = GrindTableIndex(c);
    if (index >= 0) WriteToken(buffer, position, GrindNameTable[size_t(index)]);
}

PhysOutConditioner_Grinds::PhysOutConditioner_Grinds(PhysOut* physOut) : IPhysOutConditioner(physOut) {
    mGrindName_Scoring[0] = '\0';
    Reset();
}

void PhysOutConditioner_Grinds::Reset() {
    mLastPhysicsCategory = PHYSICS_CATEGORY_INVALID;
    mLastGrindType = GRIND_TYPE_NONE;
    mGrindApproach = GRIND_APPROACH_FRONTSIDE;
    mGrindLocation = GRIND_LOCATION_NOSE;
    mLastOllieApproachReckoning = GrindApproachReckoning{};
    mStableChromosome.Reset();
    mStableChromosome_Scoring.Reset();
    mCandidateChromosome.Reset();
    mConsecutiveNonGrindFrames = kApproachDecisionGap + 1;
    mFramesOfChromosomeEquality = 0;
    mUpdates = 0;
    mGrindName[0] = '\0';
    mApproachGroundHistory.Clear();
}

void PhysOutConditioner_Grinds::Update(const PhysOutConditionerExternalInput&) {
    ++mUpdates;
    UpdateChromosome();
    PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    if (!grinds.mIsGrinding) return;

    NameGrind(grinds.mGrindChromosome, mGrindName);
    NameGrind(grinds.mGrindChromosome_Scoring, mGrindName_Scoring);
    Debug::DebugOverlay::DrawText2D(40, 680, dizov::tRGBA::kWhite, false, "%s", mGrindName);
    Debug::DebugOverlay::DrawText2D(40, 695, dizov::tRGBA::kWhite, false, "scoring : %s", mGrindName_Scoring);

    // A chromosome outside the table (no physical grind type) names no grind.
    const int i = GrindTableIndex(grinds.mGrindChromosome);
    grinds.mSkatingGrindType = i >= 0 ? SkatingGrindTypes[size_t(i)] : INVALID;
    grinds.mSkatingGrindName = i >= 0 ? SkatingGrindNames[size_t(i)] : NULL_SKATINGGRINDNAME;
    const int j = GrindTableIndex(grinds.mGrindChromosome_Scoring);
    grinds.mSkatingGrindType_Scoring = j >= 0 ? SkatingGrindTypes[size_t(j)] : INVALID;
    grinds.mSkatingGrindName_Scoring = j >= 0 ? SkatingGrindNames[size_t(j)] : NULL_SKATINGGRINDNAME;
    grinds.mGrindScorableID = j >= 0 ? ScorableIDNames[size_t(j)] : Score::eScorableID_INVALID;
}

void PhysOutConditioner_Grinds::UpdateChromosome() {
    const ePhysicsCategory category = mPhysOut->mState->mPhysicsStateCategory;
    WatchForApproach(category);
    PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    if (grinds.mIsGrinding) {
        GrindChromosome measured;
        measured.mGrindApproach = mGrindApproach;
        measured.mGrindLocation = mGrindLocation;
        measured.mGrindTwist = ComputeTwist();
        measured.mGrindTilt = ComputeTilt();
        measured.mGrindOrientation = ComputeOrientation();
        measured.mGrindType = grinds.mGrindType;
        if (mLastPhysicsCategory == PHYSICS_CATEGORY_GRIND) {
            if (measured == mCandidateChromosome) {
                ++mFramesOfChromosomeEquality;
            } else {
                mCandidateChromosome = measured;
                mFramesOfChromosomeEquality = 0;
            }
        } else {
            // A grind just began: both stable chromosomes take the first measurement.
            mCandidateChromosome = measured;
            mFramesOfChromosomeEquality = kScoringStableCount + 1;
        }
        if (mFramesOfChromosomeEquality > 0) mStableChromosome = mCandidateChromosome;
        if (mFramesOfChromosomeEquality > kScoringStableCount) mStableChromosome_Scoring = mCandidateChromosome;
        grinds.mVolatileChromosome = mCandidateChromosome;
        grinds.mGrindChromosome = mStableChromosome;
        grinds.mGrindChromosome_Scoring = mStableChromosome_Scoring;
    }
    mLastPhysicsCategory = category;
}

void PhysOutConditioner_Grinds::WatchForApproach(ePhysicsCategory category) {
    if (mPhysOut->mAir->mIsPreparingToJump) {
        SetGrindApproachReckoning(mPhysOut, &mLastOllieApproachReckoning);
        mApproachGroundHistory.Clear();
    }
    if (category == PHYSICS_CATEGORY_GROUND) {
        GrindApproachReckoning reckoning;
        SetGrindApproachReckoning(mPhysOut, &reckoning);
        mApproachGroundHistory.Add(reckoning, uint32_t(mUpdates));
    }
    const bool grinding = category == PHYSICS_CATEGORY_GRIND;
    const eGrindType g = mPhysOut->mGrinds->mGrindType;
    if (grinding && mLastPhysicsCategory != PHYSICS_CATEGORY_GRIND &&
        mConsecutiveNonGrindFrames > kApproachDecisionGap) {
        mLastOllieApproachReckoning = ChosenApproachReckoning();
        ComputeApproach(mLastOllieApproachReckoning);
    } else if (grinding && g != mLastGrindType) {
        mLastOllieApproachReckoning = ChosenApproachReckoning();
    }
    ComputeLocation();
    mConsecutiveNonGrindFrames = grinding ? 0 : mConsecutiveNonGrindFrames + 1;
    mLastGrindType = g;
}

const GrindApproachReckoning& PhysOutConditioner_Grinds::ChosenApproachReckoning() const {
    if (mApproachGroundHistory.GetNumValidEntries() < kHistorySize) return mLastOllieApproachReckoning;
    return mApproachGroundHistory.Get(kHistorySize - 1).mValue;
}

void PhysOutConditioner_Grinds::ComputeApproach(const GrindApproachReckoning& r) {
    const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    const Vec3 skew = Towards(grinds.mGrindSkew, r.mPosition - grinds.mGrindPosition);
    const Vec3 side = Towards(r.mDeckSide, r.mRightFootDir + r.mLeftFootDir);
    mGrindApproach = fpu::Dot(side, skew) > 0.0f ? GRIND_APPROACH_BACKSIDE : GRIND_APPROACH_FRONTSIDE;
}

void PhysOutConditioner_Grinds::ComputeLocation() {
    const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    const eGrindType g = grinds.mGrindType;
    if (g != GRIND_TYPE_TIPSLIDE && g != GRIND_TYPE_5_O && g != GRIND_TYPE_BACKSLASH) {
        mGrindLocation = GRIND_LOCATION_NOSE;
        return;
    }
    const PhysOut_SkateboardReckoning& board = *mPhysOut->mSkateboardReckoning;
    const float along = fpu::Dot(grinds.mGrindPosition - board.mDeckPosition, board.mEffectiveTransform.zAxis);
    mGrindLocation = along > 0.0f ? GRIND_LOCATION_NOSE : GRIND_LOCATION_TAIL;
}

eGrindTwist PhysOutConditioner_Grinds::ComputeTwist() const {
    const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    const Vec3& n = mPhysOut->mSkateboardReckoning->mDeckNoseDir;
    const Vec3& g = grinds.mGrindNormal;
    const Vec3 projected = n - g * fpu::Dot(n, g);
    const float length = fpu::Magnitude(projected);
    if (length <= kMinProjectedNose) return GRIND_TWIST_NO;
    const Vec3 nose = Towards(projected / length, grinds.mGrindPrimitiveDir);
    return fpu::Dot(nose, grinds.mGrindPrimitiveDir) > kCosTwentyDegrees ? GRIND_TWIST_NO : GRIND_TWIST_YES;
}

eGrindTilt PhysOutConditioner_Grinds::ComputeTilt() const {
    const PhysOut_Grinds& grinds = *mPhysOut->mGrinds;
    const Affine& board = mPhysOut->mSkateboardReckoning->mTransform;
    const Vec3 axis = Towards(board.zAxis, board.wAxis - grinds.mGrindPosition);
    return fpu::Dot(grinds.mGrindNormal, axis) > kTiltLimit ? GRIND_TILT_ABOVE : GRIND_TILT_BELOW;
}

eGrindOrientation PhysOutConditioner_Grinds::ComputeOrientation() const {
    const PhysOut_Skeleton& skeleton = *mPhysOut->mSkeleton;
    const Vec3 side = Towards(mPhysOut->mSkateboardReckoning->mTransform.xAxis,
                              skeleton.mSkeletonFootRightLook + skeleton.mSkeletonFootLeftLook);
    return fpu::Dot(side, mPhysOut->mGrinds->mGrindPrimitiveDir) > 0.0f ? GRIND_ORIENTATION_FORWARDS
                                                                        : GRIND_ORIENTATION_BACKWARDS;
}

}  // namespace Vyk::Physics
