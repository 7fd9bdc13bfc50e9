#pragma once
// A stand-in for the actor's animation side in a ride: the skater rig of tools/abin and the
// skeleton's scripted source, which turn the ride's intents straight into the animation record
// each step (a push the trajectory's 6 m/s with the right toe's contact, a turn its value, the pop
// and the jump their attributes with the board pitched). The grind scenario's beats are timed for
// it; the plain ride goes through the actor's own graphs and clips instead.
//
//   ScriptedSkater skater;
//   simulation.GetSkaterManager()->mAnimationSource = &skater;   // before the skater spawns
//   skater.Set({simride::kPush});                                  // outside a step
//
// Nothing is allocated in a step: the intent's attribute list is made when it is set.

#include <cstddef>
#include <vector>

#include "code/sim/tests/SkaterRide.h"
#include "physskeleton/testsupport/ScriptedAnimSource.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"

namespace simride {

class ScriptedSkater : public Vyk::IActorAnimationSource {
public:
    static constexpr float kPushStep = 0.1f;      // the push animation's trajectory, 6 m/s
    static constexpr float kOlliePitch = 0.6f;    // the board's pitch while the pop is animated
    static constexpr size_t kMaxAttributes = 30;  // as many as the record's list holds

    ScriptedSkater()
        : mImage(corvalo::tools::abin::MakeSkaterRig()),
          mScript(corvalo::tools::abin::MakeSkaterRig(), ragdolltest::ScriptedAnimSource::kRiding) {
        mAttributes.reserve(kMaxAttributes);
    }

    void GetRig(Init_IPhysical& init) const override {
        init.mAnimPhysicsData.mHierarchy = mImage.Hierarchy();
        init.mAnimPhysicsData.mPhysicsParams = mImage.Params();
        init.mAnimPhysicsData.mPhysicsParamsSize = uint32_t(mImage.params.size);
        init.mAnimPhysicsData.mBindPose = mImage.pose.data();
    }
    void GetPhysUpdateData(AnimOutPhysIn& record, float seconds) override {
        mScript.mTrajectoryStep = {0.0f, 0.0f, mIntent.kind == kPush ? kPushStep : 0.0f};
        // The pop: the board pitched through "PrepareJump" and the first two steps of "jump".
        const bool pitched = mIntent.kind == kPrepareJump || (mIntent.kind == kJump && mStepsInIntent < 2);
        mScript.mBoardPitch = pitched ? mOlliePitch : 0.0f;
        mScript.Fill(record, mAttributes);
        record.mTimeDelta = seconds;
        ++mStepsInIntent;
    }

    // Outside a step: the attribute list of the intent is made here. An ollie is asked for as its
    // two halves, kPrepareJump then kJump.
    void Set(const Intent& intent) {
        if (intent.kind == mIntent.kind && intent.value == mIntent.value) return;
        mIntent = intent;
        mStepsInIntent = 0;
        mAttributes.clear();
        const auto value = [](const char* name, float v) {
            return ragdolltest::ScriptedAttribute{name, Zadivo::Attribute::kFloat,
                                                  Zadivo::kAttrUntimed | Zadivo::kAttrActive, nullptr, v};
        };
        switch (intent.kind) {
        case kRoll:
        case kOllie: break;
        case kPush:
            mAttributes.push_back({"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f});
            break;
        case kTurn:
            mAttributes.push_back(value("Turn", intent.value));
            mAttributes.push_back(value("RawTurn", intent.value));
            break;
        case kPrepareJump: mAttributes.push_back(value("PrepareJump", 1.0f)); break;
        case kJump: mAttributes.push_back(value("jump", 1.0f)); break;
        case kBail: mAttributes.push_back(value("Wipeout", 1.0f)); break;
        }
    }
    // The grind rides pop harder: their ollie's pitch.
    void SetOlliePitch(float radians) { mOlliePitch = radians; }

private:
    mutable skeletontest::RigImage mImage;
    ragdolltest::ScriptedAnimSource mScript;
    std::vector<ragdolltest::ScriptedAttribute> mAttributes;
    Intent mIntent{kRoll, 0.0f};
    int mStepsInIntent = 0;
    float mOlliePitch = kOlliePitch;
};

}  // namespace simride
