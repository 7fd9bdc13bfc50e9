#include "physskeleton/AnimAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "physdata/AnimOutPhysIn.h"
#include "physdata/ProcessedPhysIn.h"
#include "physskeleton/testsupport/ScriptedAnimSource.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"

namespace {

using namespace Vyk::Physics;
using Name = Util::FastString<30>;
using P = ProcessedPhysIn;

struct Span {
    size_t offset, size;
};
#define IN_FIELD(m) Span{offsetof(ProcessedPhysIn, m), sizeof(ProcessedPhysIn::m)}
#define OUT_FIELD(m) Span{offsetof(AnimOut, m), sizeof(AnimOut::m)}

Zadivo::Attribute Plain(const char* name, float v) { return Zadivo::Attribute(Name(name), v); }

Zadivo::Attribute Contact(const char* name, const char* bone, float weight, uint8_t flags = Zadivo::kAttrActive) {
    Zadivo::Attribute a;
    a.mName = Name(name);
    a.mType = Zadivo::Attribute::kContact;
    a.mFlags = flags;
    a.SetContact({Name(bone), weight});
    return a;
}

using Bytes = std::vector<uint8_t>;
template <typename T> Bytes SnapshotOf(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof(T));
}
template <typename T> void Restore(T& record, const Bytes& bytes) { std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof(T)); }

// Which bytes of `after` differ from the snapshot `before`: a changed byte outside every expected
// span is reported by its offset, and so is an expected field that did not change. The records'
// padding is zeroed when they are made and only ever copied byte for byte.
template <typename T> std::string UnexpectedChanges(const Bytes& before, const T& after, const std::vector<Span>& expected) {
    const uint8_t* b = before.data();
    const auto* a = reinterpret_cast<const uint8_t*>(&after);
    std::string out;
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (a[i] == b[i]) continue;
        bool inside = false;
        for (const Span& s : expected) inside = inside || (i >= s.offset && i < s.offset + s.size);
        if (!inside) out += " byte " + std::to_string(i);
    }
    for (const Span& s : expected) {
        if (std::memcmp(a + s.offset, b + s.offset, s.size) == 0) out += " unchanged field at " + std::to_string(s.offset);
    }
    return out;
}

class AnimAttributesTest : public ::testing::Test {
protected:
    AnimAttributesTest() : image(corvalo::tools::abin::MakeSkaterRig()), anim(int32_t(corvalo::tools::abin::MakeSkaterRig().hierarchy.parents.size())) {
        // Both records are trivially destructible: remade over zeroed bytes, their padding is 0.
        std::memset(static_cast<void*>(&in), 0, sizeof(in));
        new (&in) ProcessedPhysIn();
        std::memset(static_cast<void*>(&out), 0, sizeof(out));
        new (&out) AnimOut();
        EXPECT_TRUE(image.Init(data));
        source.mAnimOutPhysIn = &anim;
        source.mHierarchy = image.Hierarchy();
        source.mTrajNodeBoneId = 0;
        source.mRightToeBaseBoneId = data.mBoneIds[SkeletonDataBase::PART_RIGHTTOEBASE];
        source.mTimeDelta = 1.0f / 30.0f;
        for (int i = 0; i < anim.mSize; ++i) anim.poseBuffer[i] = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        anim.poseBuffer[0].wAxis = {0.03f, 0.0f, 0.04f};  // a step of 0.05 m
        in.mJumpStrength = 0.5f;  // so that a jump's strength shows as a change
        in.mStartRevert = 0.0f;
        in.mContactBoneID = 77;
        out.Reset();
    }
    void Run(std::initializer_list<Zadivo::Attribute> attributes) {
        anim.attributes.Clear();
        for (const Zadivo::Attribute& a : attributes) ASSERT_TRUE(anim.attributes.Add(a));
        ProcessAnimAttributes(source, tuning, in, out);
    }

    skeletontest::RigImage image;
    SkeletonData data;
    AnimOutPhysIn anim;
    AnimAttributeSource source;
    AnimAttributeTuning tuning;
    ProcessedPhysIn in;
    AnimOut out;
};

struct PlainCase {
    const char* name;
    std::vector<Span> inFields;
    std::vector<Span> outFields;
    float expectValue = 0.0f;  // the value expected in a single changed float of the input
    bool startFacingForwards = false;
};

TEST_F(AnimAttributesTest, EveryPlainNameChangesExactlyItsFields) {
    const float v = 0.75f;
    const std::vector<PlainCase> cases = {
        {"SlideBoard", {}, {OUT_FIELD(mAnimGrindName)}},
        {"SlideNose", {}, {OUT_FIELD(mAnimGrindName)}},
        {"SlideTail", {}, {OUT_FIELD(mAnimGrindName)}},
        {"Grind5050", {}, {OUT_FIELD(mAnimGrindName)}},
        {"Grind5_O", {}, {OUT_FIELD(mAnimGrindName)}},
        {"GrindNose", {}, {OUT_FIELD(mAnimGrindName)}},
        {"GrabWorld", {IN_FIELD(mGrabWorld)}, {}},
        {"GrindFacingForwards", {}, {OUT_FIELD(mGrindFacingForwards)}},
        {"GrindFacingBackwards", {}, {OUT_FIELD(mGrindFacingForwards)}, 0.0f, true},
        {"NoInput", {IN_FIELD(mIsNoInput)}, {OUT_FIELD(mNoInputAtt)}},
        {"ExitGrind", {IN_FIELD(mExitIfInGrind)}, {}},
        {"NewAutoPump", {}, {OUT_FIELD(mNewAutoPumpAtt)}},
        {"EnteringCoffin", {IN_FIELD(mIsEnteringCoffin), IN_FIELD(mIsGenerallyDoingCoffin)}, {}},
        {"InCoffin", {IN_FIELD(mIsInCoffin), IN_FIELD(mIsGenerallyDoingCoffin)}, {}},
        {"LeavingCoffin", {IN_FIELD(mIsLeavingCoffin), IN_FIELD(mIsGenerallyDoingCoffin)}, {}},
        {"PlayingLanding", {IN_FIELD(mIsPlayingLanding)}, {}},
        {"Balance", {IN_FIELD(mBalance)}, {}, -v},
        {"Spin", {IN_FIELD(mSpin)}, {}, -v},
        {"KickTurn", {}, {OUT_FIELD(mIsKickturning)}},
        {"Anticipating", {}, {OUT_FIELD(mIsAnticipating)}},
        {"BodySpin", {IN_FIELD(mBodySpin)}, {}, -v},
        {"ManualBrake", {IN_FIELD(mIsManualBraking)}, {}},
        {"Brake", {IN_FIELD(mFootBrake)}, {}, v},
        {"Turn", {IN_FIELD(mTurn)}, {}, -v},
        {"OB_On", {IN_FIELD(mOB_On)}, {}},
        {"OB_Turn", {IN_FIELD(mOB_Turn)}, {}, -v},
        {"RawTurn", {IN_FIELD(mRawTurn)}, {}, -v},
        {"HardTurn", {IN_FIELD(mHardTurn)}, {}, -v},
        {"Slide", {IN_FIELD(mSlide)}, {}, -v},
        {"FrontFlip", {IN_FIELD(mFrontFlip)}, {}},
        {"BackFlip", {IN_FIELD(mBackFlip)}, {}},
        {"Grabbing", {IN_FIELD(mIsGrabbing)}, {}},
        {"WantsLeftAirGrab", {IN_FIELD(mWantsAirGrab)}, {}},
        {"WantsRightAirGrab", {IN_FIELD(mWantsAirGrab)}, {}},
        {"FlipTrick", {IN_FIELD(mIsFlipTrick)}, {}},
        {"WipeOutRecover", {IN_FIELD(mWipeoutRecoverRequest)}, {}},
        {"ControlledWipeout", {IN_FIELD(mControlledWipeout)}, {}},
        {"Revert", {IN_FIELD(mStartRevert)}, {}, 1.0f},  // no direction given: 1
        {"RevertDir", {}, {}},                           // a direction alone starts nothing
        {"Wipeout", {IN_FIELD(mIsWipingOut)}, {}},
        {"MinJump", {}, {}},
        {"TrickHeight", {}, {}},
        {"PrepareJump", {IN_FIELD(mPrepareJump)}, {}},
        {"jump", {IN_FIELD(mStartJump), IN_FIELD(mJumpStrength)}, {}},  // the trick height, 0
        {"DangerZone", {IN_FIELD(mAnimationDangerZone)}, {}},
        {"LateTrick", {IN_FIELD(mLateTrick)}, {}},
        {"NoDangerZone", {IN_FIELD(mNoDangerZone)}, {}},
        {"ChristAir", {IN_FIELD(mIsDoingChristAir)}, {}},
        {"MOSteer", {IN_FIELD(mMoveObjectSteer)}, {}, v},
        {"MOMag", {IN_FIELD(mMoveObjectMag)}, {}, v},
        {"OFB_Jump", {IN_FIELD(mOB_Jump)}, {}},
        {"PhysGrindTranslation", {IN_FIELD(mGrindTranslation)}, {}, v},
        {"PhysGrindStabilityNudge", {IN_FIELD(mGrindStabilityNudge)}, {}, v},
        {"PhysGrindUpDown", {IN_FIELD(mGrindUpDown)}, {}, v},
        {"PhysBodySpin", {IN_FIELD(mPhysBodySpin)}, {}, v},
        // Whole names only: neither a longer nor a shorter name matches.
        {"Turns", {}, {}},
        {"Tur", {}, {}},
        {"GrindNose_", {}, {}},
    };
    const Bytes baseIn = SnapshotOf(in);
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restore(in, baseIn);
        out.Reset();
        out.mGrindFacingForwards = c.startFacingForwards;
        const Bytes beforeIn = SnapshotOf(in);
        const Bytes beforeOut = SnapshotOf(out);
        Run({Plain(c.name, v)});
        EXPECT_EQ(UnexpectedChanges(beforeIn, in, c.inFields), "");
        EXPECT_EQ(UnexpectedChanges(beforeOut, out, c.outFields), "");
        for (const Span& s : c.inFields) {
            if (s.size != sizeof(float)) {
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(&in)[s.offset], 1u);
            } else if (c.inFields.size() == 1) {
                float got;
                std::memcpy(&got, reinterpret_cast<const uint8_t*>(&in) + s.offset, sizeof(got));
                EXPECT_EQ(got, c.expectValue);
            }
        }
        if (!c.outFields.empty() && c.outFields[0].offset == offsetof(AnimOut, mAnimGrindName)) {
            EXPECT_TRUE(out.mAnimGrindName == Name(c.name));
        }
    }
}

TEST_F(AnimAttributesTest, GrindFacingFollowsTheLastOfTheTwoAndOBOnIsClearedEachStep) {
    Run({Plain("GrindFacingBackwards", 1), Plain("GrindFacingForwards", 1)});
    EXPECT_TRUE(out.mGrindFacingForwards);
    Run({Plain("GrindFacingForwards", 1), Plain("GrindFacingBackwards", 1)});
    EXPECT_FALSE(out.mGrindFacingForwards);
    Run({Plain("OB_On", 1)});
    EXPECT_TRUE(in.mOB_On);
    Run({});
    EXPECT_FALSE(in.mOB_On);
}

struct ContactCase {
    const char* name;
    const char* bone;
    float weight;
    uint8_t flags;
    int32_t part;  // the part whose bone the contact names, or -1 for a bone the rig lacks
    bool pushing = false, rightFoot = false, physicallyPushing = false, leavingPush = false;
    float pushSpeed = 0.0f;
    bool braking = false, footBraking = false, leavingBrake = false;
    bool rightGrab = false, leftGrab = false;
};

TEST_F(AnimAttributesTest, ContactAttributes) {
    using S = SkeletonDataBase;
    constexpr uint8_t kActive = Zadivo::kAttrActive, kCrossed = Zadivo::kAttrCrossed;
    const float speed = 0.05f * 30.0f;
    const std::vector<ContactCase> cases = {
        {"push_contact", "RightToeBase", 1.0f, kActive, S::PART_RIGHTTOEBASE, true, true, true, false, speed},
        {"push_contact", "LeftToeBase", 1.0f, kCrossed, S::PART_LEFTTOEBASE, true, false, true, false, speed},
        {"push_contact", "RightToeBase", 0.5f, kActive, S::PART_RIGHTTOEBASE, true, true, false, false, 0.0f},
        {"push_contact", "LeftToeBase", -1.0f, kActive | kCrossed, S::PART_LEFTTOEBASE, true, false, false, true, 0.0f},
        {"push_contact", "NoSuchBone", 1.0f, kActive, -1, true, false, true, false, speed},
        {"brake_contact", "LeftToeBase", 1.0f, kActive, S::PART_LEFTTOEBASE, false, false, false, false, 0, true, true, false},
        {"brake_contact", "LeftToeBase", 0.5f, kActive, S::PART_LEFTTOEBASE, false, false, false, false, 0, true, false, false},
        {"brake_contact", "RightToeBase", -1.0f, kActive, S::PART_RIGHTTOEBASE, false, false, false, false, 0, true, false, true},
        {"right_hand_grab", "RightHand", 1.0f, kActive, S::PART_RIGHTHAND, false, false, false, false, 0, false, false, false, true, false},
        {"left_hand_grab", "righthand", 1.0f, kActive, S::PART_RIGHTHAND, false, false, false, false, 0, false, false, false, true, false},
        {"right_hand_grab", "LeftHand", 1.0f, kActive, S::PART_LEFTHAND, false, false, false, false, 0, false, false, false, false, true},
        {"left_hand_grab", "LeftHand", 0.0f, kActive, S::PART_LEFTHAND, false, false, false, false, 0, false, false, false, false, true},
        // Any other contact only names its bone.
        {"Spin", "Hips", 1.0f, kActive, S::PART_HIPS},
    };
    const Bytes baseIn = SnapshotOf(in);
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.bone + " weight " + std::to_string(c.weight));
        Restore(in, baseIn);
        in.mAnimPushSpeed = -5.0f;
        Run({Contact(c.name, c.bone, c.weight, c.flags)});
        EXPECT_EQ(in.mContactBoneID, c.part < 0 ? -1 : data.mBoneIds[c.part]);
        EXPECT_EQ(in.mIsGenerallyPushing, c.pushing);
        EXPECT_EQ(in.mIsGenerallyPushingRightFoot, c.rightFoot);
        EXPECT_EQ(in.mIsPhysicallyPushing, c.physicallyPushing);
        EXPECT_EQ(in.mIsLeavingPush, c.leavingPush);
        if (c.pushing) EXPECT_FLOAT_EQ(in.mAnimPushSpeed, c.pushSpeed);
        else EXPECT_EQ(in.mAnimPushSpeed, -5.0f);
        EXPECT_EQ(in.mIsGenerallyBraking, c.braking);
        EXPECT_EQ(in.mIsFootBraking, c.footBraking);
        EXPECT_EQ(in.mIsLeavingBrake, c.leavingBrake);
        EXPECT_EQ(in.mIsRightGrabbing, c.rightGrab);
        EXPECT_EQ(in.mIsLeftGrabbing, c.leftGrab);
    }
}

TEST_F(AnimAttributesTest, ContactsWithoutTheActiveOrCrossedBitAndOtherTypesChangeNothing) {
    std::vector<Zadivo::Attribute> ignored;
    for (uint8_t flags : {uint8_t(0), uint8_t(Zadivo::kAttrTimed), uint8_t(Zadivo::kAttrUntimed), uint8_t(Zadivo::kAttrInactive),
                          uint8_t(0xE3)}) {
        ignored.push_back(Contact("push_contact", "RightToeBase", 1.0f, flags));
    }
    for (int8_t type : {int8_t(Zadivo::Attribute::kVector), int8_t(Zadivo::Attribute::kNone),
                        int8_t(Zadivo::Attribute::kDropped), int8_t(4), int8_t(-128)}) {
        for (const char* name : {"jump", "Balance", "GrindNose", "Wipeout", "push_contact"}) {
            Zadivo::Attribute a = Plain(name, 1.0f);
            a.mType = type;
            ignored.push_back(a);
        }
    }
    in.mOB_On = false;
    for (const Zadivo::Attribute& a : ignored) {
        const Bytes beforeIn = SnapshotOf(in);
        const Bytes beforeOut = SnapshotOf(out);
        Run({a});
        EXPECT_EQ(UnexpectedChanges(beforeIn, in, {}), "") << "type " << int(a.mType) << " flags " << int(a.mFlags);
        EXPECT_EQ(UnexpectedChanges(beforeOut, out, {}), "");
    }
}

// An attribute whose name the physics does not read (nor the skater library measures, nor the motion
// graph's grind state names) is ignored and counted, a live contact of an
// unknown name still giving its bone; entries of other kinds, and contacts neither live nor crossed,
// are not counted (they are ignored for what they are).
TEST_F(AnimAttributesTest, UnknownNamesAreIgnoredAndCounted) {
    Zadivo::Attribute vector = Plain("Spinning", 1.0f);
    vector.mType = Zadivo::Attribute::kVector;
    struct Case {
        const char* what;
        std::vector<Zadivo::Attribute> list;
        uint32_t unknown;
        bool wipingOut;
        int32_t contactBone;  // -2: left as it was
    };
    const int32_t toe = source.mHierarchy->GetBone(Name("RightToeBase"));
    const std::vector<Case> cases = {
        {"known names only", {Plain("Wipeout", 1.0f), Contact("push_contact", "RightToeBase", 0.5f)}, 0, true, toe},
        {"a misspelt plain name", {Plain("Wipe_out", 1.0f)}, 1, false, -2},
        {"a push cycle's and a get-up's measures", {Plain("HStr_Vel_B", 3.0f), Plain("Lean", -1.0f), Plain("Wipeout", 1.0f)},
         0, true, -2},
        {"the grind's name from the motion graph", {Plain("FS_50_50", 1.0f), Plain("BS_5_O", 1.0f)}, 0, false, -2},
        {"a live contact of no known name", {Contact("foot_contact", "RightToeBase", 1.0f)}, 1, false, toe},
        {"a crossed one", {Contact("foot_contact", "LeftToeBase", 1.0f, Zadivo::kAttrCrossed)}, 1, false,
         source.mHierarchy->GetBone(Name("LeftToeBase"))},
        {"a contact neither live nor crossed", {Contact("foot_contact", "RightToeBase", 1.0f, Zadivo::kAttrInactive)}, 0,
         false, -2},
        {"another kind", {vector}, 0, false, -2},
        {"three of them", {Plain("a", 0.0f), Plain("b", 0.0f), Plain("Wipeout", 1.0f), Plain("c", 0.0f)}, 3, true, -2},
    };
    const Bytes baseIn = SnapshotOf(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore(in, baseIn);
        anim.attributes.Clear();
        for (const Zadivo::Attribute& a : c.list) ASSERT_TRUE(anim.attributes.Add(a));
        EXPECT_EQ(ProcessAnimAttributes(source, tuning, in, out), c.unknown);
        EXPECT_EQ(in.mIsWipingOut, c.wipingOut) << "the known names still apply";
        EXPECT_EQ(in.mContactBoneID, c.contactBone == -2 ? 77 : c.contactBone);
    }
}

struct JumpCase {
    bool normalise;
    float trickHeight;
    bool withMinJump;
    float expected;
};

TEST_F(AnimAttributesTest, JumpStrength) {
    const std::vector<JumpCase> cases = {
        {true, 0.25f, true, 0.3f},   // exactly at the low threshold: the minimum jump
        {true, 0.1f, true, 0.3f},
        {true, 0.1f, false, 0.0f},   // no minimum given: 0
        {true, 0.85f, true, 1.0f},   // exactly at the high threshold: full strength
        {true, 2.0f, true, 1.0f},
        {true, 0.5f, true, 0.5f},
        {false, 0.1f, true, 0.1f},   // without normalising: the trick height as it is
        {false, 2.0f, true, 2.0f},
    };
    tuning.mJumpStrengthLowThreshold = 0.25f;
    tuning.mJumpStrengthHighThreshold = 0.85f;
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.trickHeight) + (c.normalise ? " normalised" : ""));
        tuning.mNormaliseJumpStrength = c.normalise;
        in.mJumpStrength = -1.0f;
        if (c.withMinJump) Run({Plain("TrickHeight", c.trickHeight), Plain("MinJump", 0.3f), Plain("jump", 1)});
        else Run({Plain("jump", 1), Plain("TrickHeight", c.trickHeight)});
        EXPECT_TRUE(in.mStartJump);
        EXPECT_FLOAT_EQ(in.mJumpStrength, c.expected);
    }
    // Without the jump the strength stays.
    in.mStartJump = false;
    in.mJumpStrength = -1.0f;
    Run({Plain("TrickHeight", 0.5f)});
    EXPECT_EQ(in.mJumpStrength, -1.0f);
}

TEST_F(AnimAttributesTest, RevertDirectionJumpAdjustAndOutsideImpulse) {
    Run({Plain("RevertDir", -1.0f), Plain("Revert", 1)});
    EXPECT_EQ(in.mStartRevert, -1.0f);
    in.mStartRevert = 0.0f;
    Run({Plain("Revert", 0), Plain("RevertDir", -1.0f)});
    EXPECT_EQ(in.mStartRevert, -1.0f);

    source.mJumpAdjustX = 0.2f;
    source.mJumpAdjustZ = -0.4f;
    in.mJumpAdjustX = in.mJumpAdjustZ = 9.0f;
    Run({});
    EXPECT_EQ(in.mJumpAdjustX, 9.0f);
    tuning.mUseSkeletonJumpAdjust = true;
    Run({});
    EXPECT_EQ(in.mJumpAdjustX, 0.2f);
    EXPECT_EQ(in.mJumpAdjustZ, -0.4f);

    EXPECT_FALSE(in.mIsWipingOut);
    anim.mLivingWorldImpulseActive = true;
    Run({});
    EXPECT_TRUE(in.mIsWipingOut);
}

TEST_F(AnimAttributesTest, AnUnusableTimeDeltaCountsAsOneSixtieth) {
    for (float dt : {0.0f, -0.016f, std::nanf(""), INFINITY}) {
        SCOPED_TRACE(dt);
        source.mTimeDelta = dt;
        const uint32_t before = BadTimeDeltaCount();
        Run({Contact("push_contact", "RightToeBase", 1.0f)});
        EXPECT_FLOAT_EQ(in.mAnimPushSpeed, 0.05f * 60.0f);
        EXPECT_EQ(BadTimeDeltaCount(), before + 1);
    }
    EXPECT_EQ(UsableTimeDelta(0.02f, "test"), 0.02f);
}

// A scripted riding step: the push speed follows the trajectory's step, and the record's local
// pose is the pose over the parent's.
TEST_F(AnimAttributesTest, AScriptedPushReadsTheTrajectoryStep) {
    using ragdolltest::ScriptedAnimSource;
    const corvalo::tools::abin::SkaterRig rig = corvalo::tools::abin::MakeSkaterRig();
    ScriptedAnimSource script(rig, ScriptedAnimSource::kRiding);
    script.mTrajectoryStep = {0.0f, 0.0f, 0.2f};
    script.mBoardPitch = 0.3f;
    ASSERT_TRUE(script.Fill(anim, {{"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f},
                             {"Turn", Zadivo::Attribute::kFloat, Zadivo::kAttrActive, nullptr, 0.4f}}));
    ProcessAnimAttributes(source, tuning, in, out);
    EXPECT_FLOAT_EQ(in.mAnimPushSpeed, 0.2f * 30.0f);
    EXPECT_TRUE(in.mIsGenerallyPushingRightFoot);
    EXPECT_FLOAT_EQ(in.mTurn, -0.4f);
    const int32_t knee = image.Hierarchy()->GetBone(Name("LeftLeg"));
    const int32_t hips = image.Hierarchy()->GetBone(Name("Hips"));
    const int32_t board = image.Hierarchy()->GetBone(Name("Skateboard_Root"));
    EXPECT_GT(anim.poseBuffer[knee].wAxis.z, 0.05f);  // bent forward
    EXPECT_LT(anim.poseBuffer[hips].wAxis.y, 0.95f);  // lowered
    EXPECT_NEAR(anim.poseBuffer[board].zAxis.y, std::sin(0.3f), 1e-5f);
    const SkelMatrix back = anim.localPoseBuffer[knee] * anim.poseBuffer[int32_t(rig.hierarchy.parents[size_t(knee)])];
    EXPECT_NEAR(back.wAxis.z, anim.poseBuffer[knee].wAxis.z, 1e-5f);
    EXPECT_NEAR(back.wAxis.y, anim.poseBuffer[knee].wAxis.y, 1e-5f);
    // A 31st attribute is refused.
    std::vector<ragdolltest::ScriptedAttribute> many(31, {"MinJump"});
    EXPECT_FALSE(script.Fill(anim, many));
    EXPECT_EQ(anim.attributes.Count(), 30u);
}

TEST_F(AnimAttributesTest, PushSpeedWithoutAUsableTrajectoryBoneIsZero) {
    for (int32_t id : {-1, 36, 1000}) {
        source.mTrajNodeBoneId = id;
        in.mAnimPushSpeed = 7.0f;
        Run({Contact("push_contact", "RightToeBase", 1.0f)});
        EXPECT_EQ(in.mAnimPushSpeed, 0.0f) << id;
        EXPECT_TRUE(in.mIsPhysicallyPushing);
    }
    source.mHierarchy = nullptr;  // no rig: no bone is known
    Run({Contact("push_contact", "RightToeBase", 1.0f)});
    EXPECT_EQ(in.mContactBoneID, -1);
    EXPECT_FALSE(in.mIsGenerallyPushingRightFoot);
}

TEST_F(AnimAttributesTest, TheThirtiethEntryIsReadAndAThirtyFirstNeverArrives) {
    anim.attributes.Clear();
    for (int i = 0; i < 29; ++i) ASSERT_TRUE(anim.attributes.Add(Plain("MinJump", float(i))));
    ASSERT_TRUE(anim.attributes.Add(Plain("Wipeout", 1)));
    EXPECT_FALSE(anim.attributes.Add(Plain("FrontFlip", 1)));
    ProcessAnimAttributes(source, tuning, in, out);
    EXPECT_TRUE(in.mIsWipingOut);
    EXPECT_FALSE(in.mFrontFlip);
}

// Random records (names, bone names, weights and values as raw bytes), flags, types and counts:
// nothing reads outside the records and a contact names a rig bone or none.
TEST_F(AnimAttributesTest, RandomAttributeListsAreDecodedSafely) {
    std::mt19937 rng(94);
    std::uniform_int_distribution<int> byte(0, 255);
    const char* known[] = {"push_contact", "brake_contact", "left_hand_grab", "jump", "Spin", "TrickHeight", "Revert"};
    const int32_t bones = int32_t(image.Hierarchy()->mNbBones);
    for (int list = 0; list < 2000; ++list) {
        anim.attributes.Clear();
        const int count = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < count; ++i) {
            Zadivo::Attribute a;
            auto* raw = reinterpret_cast<uint8_t*>(&a);
            for (size_t b = 0; b < sizeof(a); ++b) raw[b] = uint8_t(byte(rng));
            if (byte(rng) < 128) a.mName = Name(known[byte(rng) % 7]);
            if (byte(rng) < 128) a.mType = int8_t(byte(rng) % 2 ? Zadivo::Attribute::kContact : Zadivo::Attribute::kFloat);
            if (byte(rng) < 64) a.SetContact({Name(byte(rng) % 2 ? "RightToeBase" : "righthand"), float(byte(rng) % 3) - 1.0f});
            ASSERT_TRUE(anim.attributes.Add(a));
        }
        tuning.mNormaliseJumpStrength = (list & 1) != 0;
        in.mContactBoneID = -1;
        ProcessAnimAttributes(source, tuning, in, out);
        EXPECT_GE(in.mContactBoneID, -1);
        EXPECT_LT(in.mContactBoneID, bones);
    }
}

TEST_F(AnimAttributesTest, WithoutTheTuningCollectionTheFixedValuesApply) {
    const AnimAttributeTuning t = AnimAttributeTuningFromAttributes();
    EXPECT_FALSE(t.mNormaliseJumpStrength);
    EXPECT_FALSE(t.mUseSkeletonJumpAdjust);
    in.mJumpStrength = -1.0f;
    anim.attributes.Clear();
    ASSERT_TRUE(anim.attributes.Add(Plain("TrickHeight", 0.4f)));
    ASSERT_TRUE(anim.attributes.Add(Plain("jump", 1)));
    ProcessAnimAttributes(source, in, out);
    EXPECT_FLOAT_EQ(in.mJumpStrength, 0.4f);
}

}  // namespace
