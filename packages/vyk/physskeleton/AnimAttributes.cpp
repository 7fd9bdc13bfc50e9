#include "physskeleton/AnimAttributes.h"

#include <atomic>
#include <cmath>

#include "Zadivo/Attribute.h"
#include "ZadivoFormat/DataFormat.h"
#include "dizov/SingletonHolder.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/GrindNameTable.h"
#include "platform/os/OSReport.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

using Name = Util::FastString<30>;

constexpr Name kPushContactName("push_contact");
constexpr Name kBrakeContactName("brake_contact");
constexpr Name kRightHandGrabName("right_hand_grab");
constexpr Name kLeftHandGrabName("left_hand_grab");
constexpr Name kRightHandName("righthand");

enum class Effect : uint8_t {
    kGrindName,     // AnimOut's grind name = the attribute's name
    kFlag,          // set one or two input flags
    kAnimOutFlag,   // an AnimOut flag = the row's value
    kNegated,       // an input value = -v
    kValue,         // an input value = v
    kRevert,
    kRevertDir,
    kMinJump,
    kTrickHeight,
};

struct PlainRow {
    Name mName;
    Effect mEffect;
    bool ProcessedPhysIn::*mFlag = nullptr;
    bool ProcessedPhysIn::*mFlag2 = nullptr;
    float ProcessedPhysIn::*mValue = nullptr;
    bool AnimOut::*mAnimOutFlag = nullptr;
    bool mAnimOutValue = true;
};

using P = ProcessedPhysIn;

constexpr PlainRow Flag(const char* name, bool P::*flag, bool P::*flag2 = nullptr) {
    return {Name(name), Effect::kFlag, flag, flag2};
}
constexpr PlainRow Negated(const char* name, float P::*value) { return {Name(name), Effect::kNegated, nullptr, nullptr, value}; }
constexpr PlainRow Value(const char* name, float P::*value) { return {Name(name), Effect::kValue, nullptr, nullptr, value}; }
constexpr PlainRow AnimOutFlag(const char* name, bool AnimOut::*flag, bool value) {
    return {Name(name), Effect::kAnimOutFlag, nullptr, nullptr, nullptr, flag, value};
}
constexpr PlainRow Local(const char* name, Effect effect) { return {Name(name), effect}; }

// In the order they are tested; the first match applies.
constexpr PlainRow kPlainRows[] = {
    Local("SlideBoard", Effect::kGrindName),
    Local("SlideNose", Effect::kGrindName),
    Local("SlideTail", Effect::kGrindName),
    Local("Grind5050", Effect::kGrindName),
    Local("Grind5_O", Effect::kGrindName),
    Local("GrindNose", Effect::kGrindName),
    Flag("GrabWorld", &P::mGrabWorld),
    AnimOutFlag("GrindFacingForwards", &AnimOut::mGrindFacingForwards, true),
    AnimOutFlag("GrindFacingBackwards", &AnimOut::mGrindFacingForwards, false),
    {Name("NoInput"), Effect::kAnimOutFlag, &P::mIsNoInput, nullptr, nullptr, &AnimOut::mNoInputAtt, true},
    Flag("ExitGrind", &P::mExitIfInGrind),
    AnimOutFlag("NewAutoPump", &AnimOut::mNewAutoPumpAtt, true),
    Flag("EnteringCoffin", &P::mIsEnteringCoffin, &P::mIsGenerallyDoingCoffin),
    Flag("InCoffin", &P::mIsInCoffin, &P::mIsGenerallyDoingCoffin),
    Flag("LeavingCoffin", &P::mIsLeavingCoffin, &P::mIsGenerallyDoingCoffin),
    Flag("PlayingLanding", &P::mIsPlayingLanding),
    Negated("Balance", &P::mBalance),
    Negated("Spin", &P::mSpin),
    AnimOutFlag("KickTurn", &AnimOut::mIsKickturning, true),
    AnimOutFlag("Anticipating", &AnimOut::mIsAnticipating, true),
    Negated("BodySpin", &P::mBodySpin),
    Flag("ManualBrake", &P::mIsManualBraking),
    Value("Brake", &P::mFootBrake),
    Negated("Turn", &P::mTurn),
    Flag("OB_On", &P::mOB_On),
    Negated("OB_Turn", &P::mOB_Turn),
    Negated("RawTurn", &P::mRawTurn),
    Negated("HardTurn", &P::mHardTurn),
    Negated("Slide", &P::mSlide),
    Flag("FrontFlip", &P::mFrontFlip),
    Flag("BackFlip", &P::mBackFlip),
    Flag("Grabbing", &P::mIsGrabbing),
    Flag("WantsLeftAirGrab", &P::mWantsAirGrab),
    Flag("WantsRightAirGrab", &P::mWantsAirGrab),
    Flag("FlipTrick", &P::mIsFlipTrick),
    Flag("WipeOutRecover", &P::mWipeoutRecoverRequest),
    Flag("ControlledWipeout", &P::mControlledWipeout),
    Local("Revert", Effect::kRevert),
    Local("RevertDir", Effect::kRevertDir),
    Flag("Wipeout", &P::mIsWipingOut),
    Local("MinJump", Effect::kMinJump),
    Local("TrickHeight", Effect::kTrickHeight),
    Flag("PrepareJump", &P::mPrepareJump),
    Flag("jump", &P::mStartJump),
    Flag("DangerZone", &P::mAnimationDangerZone),
    Flag("LateTrick", &P::mLateTrick),
    Flag("NoDangerZone", &P::mNoDangerZone),
    Flag("ChristAir", &P::mIsDoingChristAir),
    Value("MOSteer", &P::mMoveObjectSteer),
    Value("MOMag", &P::mMoveObjectMag),
    Flag("OFB_Jump", &P::mOB_Jump),
    Value("PhysGrindTranslation", &P::mGrindTranslation),
    Value("PhysGrindStabilityNudge", &P::mGrindStabilityNudge),
    Value("PhysGrindUpDown", &P::mGrindUpDown),
    Value("PhysBodySpin", &P::mPhysBodySpin),
};

// Measures of the push cycles and get-up clips, which the skater library reads when it loads them
// and the motion graph blends by; nothing for the physics to apply, but not unknown either.
constexpr Name kMeasureNames[] = {Name("Vel_E"), Name("HStr_Vel_B"), Name("LStr_Vel_B"), Name("Lean"), Name("Twist")};

struct Locals {
    bool mRevertSeen = false;
    float mRevertDir = 1.0f;
    float mMinJump = 0.0f;
    float mTrickHeight = 0.0f;
};

// False when no row names the attribute.
bool ApplyPlain(const Zadivo::Attribute& a, ProcessedPhysIn& in, AnimOut& out, Locals& locals) {
    for (const PlainRow& row : kPlainRows) {
        if (!(row.mName == a.mName)) continue;
        const float v = a.GetFloat();
        switch (row.mEffect) {
            case Effect::kGrindName: out.mAnimGrindName = a.mName; break;
            case Effect::kFlag:
                in.*row.mFlag = true;
                if (row.mFlag2) in.*row.mFlag2 = true;
                break;
            case Effect::kAnimOutFlag:
                out.*row.mAnimOutFlag = row.mAnimOutValue;
                if (row.mFlag) in.*row.mFlag = true;
                break;
            case Effect::kNegated: in.*row.mValue = -v; break;
            case Effect::kValue: in.*row.mValue = v; break;
            case Effect::kRevert: locals.mRevertSeen = true; break;
            case Effect::kRevertDir: locals.mRevertDir = v; break;
            case Effect::kMinJump: locals.mMinJump = v; break;
            case Effect::kTrickHeight: locals.mTrickHeight = v; break;
        }
        return true;
    }
    for (const Name& measure : kMeasureNames)
        if (measure == a.mName) return true;
    // The grind's name ("FS_50_50"), which the motion graph's grind state publishes for its own
    // conditions and which reaches the physics with the graph's other attributes.
    for (const SkatingGrindName& grind : SkatingGrindNames)
        if (grind == a.mName) return true;
    return false;
}

// The trajectory bone's step this frame over the skeleton's time delta.
float AnimPushSpeed(const AnimAttributeSource& source) {
    const AnimOutPhysIn& anim = *source.mAnimOutPhysIn;
    if (source.mTrajNodeBoneId < 0 || source.mTrajNodeBoneId >= anim.mSize || !anim.poseBuffer) return 0.0f;
    const float step = zt::math::fpu::Magnitude(anim.poseBuffer[source.mTrajNodeBoneId].wAxis);
    return step / UsableTimeDelta(source.mTimeDelta, "the skeleton's");
}

// The contact's bone is taken whatever its name; false when the name is none of the contacts read.
bool ApplyContact(const AnimAttributeSource& source, const Zadivo::Attribute& a, ProcessedPhysIn& in) {
    const Zadivo::AttributeContact contact = a.GetContact();
    const int32_t bone = source.mHierarchy ? source.mHierarchy->GetBone(contact.mBoneName) : -1;
    in.mContactBoneID = bone;
    const float w = contact.mInContact;
    if (a.mName == kPushContactName) {
        in.mIsGenerallyPushing = true;
        in.mIsGenerallyPushingRightFoot = bone >= 0 && bone == source.mRightToeBaseBoneId;
        in.mIsPhysicallyPushing = w == 1.0f;
        in.mIsLeavingPush = w == -1.0f;
        in.mAnimPushSpeed = w == 1.0f ? AnimPushSpeed(source) : 0.0f;
    } else if (a.mName == kBrakeContactName) {
        in.mIsGenerallyBraking = true;
        in.mIsFootBraking = w == 1.0f;
        in.mIsLeavingBrake = w == -1.0f;
    } else if (a.mName == kRightHandGrabName || a.mName == kLeftHandGrabName) {
        // The hand is the bone's, whichever grab the clip named.
        if (contact.mBoneName == kRightHandName) in.mIsRightGrabbing = true;
        else in.mIsLeftGrabbing = true;
    } else {
        return false;
    }
    return true;
}

std::atomic<uint32_t> sBadTimeDeltas{0};

}  // namespace

float UsableTimeDelta(float dt, const char* what) {
    if (std::isfinite(dt) && dt > 0.0f) return dt;
    if (sBadTimeDeltas.fetch_add(1, std::memory_order_relaxed) == 0) {
        OSReport("Skeleton: %s time delta %g is not a usable step; 1/60 s is used\n", what, double(dt));
    }
    return 1.0f / 60.0f;
}

uint32_t BadTimeDeltaCount() { return sBadTimeDeltas.load(std::memory_order_relaxed); }

AnimAttributeTuning AnimAttributeTuningFromAttributes() {
    AnimAttributeTuning t;
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    if (!tuning) return t;
    if (const Attrib::Gen::anim_motion* jumping = tuning->anim_motion_jumping) {
        t.mNormaliseJumpStrength = bool(jumping->normalise_jump_strength());
        t.mJumpStrengthLowThreshold = float(jumping->jump_strength_low_threshold());
        t.mJumpStrengthHighThreshold = float(jumping->jump_strength_high_threshold());
    }
    if (const Attrib::Gen::physics_jump* jump = tuning->physics_jump_default) {
        t.mUseSkeletonJumpAdjust = bool(jump->UseSkeletonJumpAdjust());
    }
    return t;
}

uint32_t ProcessAnimAttributes(const AnimAttributeSource& source, ProcessedPhysIn& in, AnimOut& out) {
    return ProcessAnimAttributes(source, AnimAttributeTuningFromAttributes(), in, out);
}

uint32_t ProcessAnimAttributes(const AnimAttributeSource& source, const AnimAttributeTuning& tuning, ProcessedPhysIn& in,
                               AnimOut& out) {
    uint32_t unknown = 0;
    in.mOB_On = false;
    Locals locals;
    const AnimOutPhysIn* anim = source.mAnimOutPhysIn;
    if (anim) {
        const Skater::AnimOutPhysInAtts& list = anim->attributes;
        const uint32_t count = list.Count() < list.Capacity() ? list.Count() : list.Capacity();
        for (uint32_t i = 0; i < count; ++i) {
            const Zadivo::Attribute& a = list.begin()[i];
            if (a.mType == Zadivo::Attribute::kContact) {
                if ((a.mFlags & (Zadivo::kAttrActive | Zadivo::kAttrCrossed)) != 0 && !ApplyContact(source, a, in)) ++unknown;
            } else if (a.mType == Zadivo::Attribute::kFloat) {
                if (!ApplyPlain(a, in, out, locals)) ++unknown;
            }
        }
    }
    if (locals.mRevertSeen) in.mStartRevert = locals.mRevertDir;
    if (in.mStartJump) {
        if (tuning.mNormaliseJumpStrength) {
            if (locals.mTrickHeight <= tuning.mJumpStrengthLowThreshold) in.mJumpStrength = locals.mMinJump;
            else if (locals.mTrickHeight >= tuning.mJumpStrengthHighThreshold) in.mJumpStrength = 1.0f;
            else in.mJumpStrength = locals.mTrickHeight;
        } else {
            in.mJumpStrength = locals.mTrickHeight;
        }
    }
    if (tuning.mUseSkeletonJumpAdjust) {
        in.mJumpAdjustX = source.mJumpAdjustX;
        in.mJumpAdjustZ = source.mJumpAdjustZ;
    }
    if (anim && anim->mLivingWorldImpulseActive) in.mIsWipingOut = true;
    return unknown;
}

}  // namespace Vyk::Physics
