#pragma once
// The physics states on the skeleton test rig: the rig's board and skeleton on the skate test
// level, with the wipeout system, a trajectory selector posting to the test world's predictor and
// one object of each state of this package. A step runs in the controller's order with the state
// under test in place of the rig's stand-in update; `script` writes the step's processed input
// after the skeleton has decoded the animation, as phase 1 would.

#include <cmath>
#include <functional>
#include <memory>

#include "physskeleton/testsupport/SkeletonTestRig.h"
#include "physstates/PhysState_FollowPath.h"
#include "physstates/PhysState_GroundAnimation.h"
#include "physstates/PhysState_Nonspecific.h"
#include "physstates/PhysState_PhysicsGround.h"
#include "physstates/PhysState_RevertGround.h"
#include "physstates/PhysState_SlideGround.h"
#include "physstates/PhysState_Sleeping.h"
#include "physstates/PhysState_Teleporting.h"
#include "physstates/PhysState_WipeoutGround.h"
#include "physstates/PhysicsStatesTuning.h"
#include "physsystems/GrindJumper.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"

namespace statestest {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
using Script = std::function<void(ProcessedPhysIn&)>;

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Mat& m) { return Finite(m.xAxis) && Finite(m.yAxis) && Finite(m.zAxis) && Finite(m.wAxis); }

// A tuning record with every word zero, as a vault without the classes would give.
template <typename T> T Zeroed() {
    T t;
    std::memset(static_cast<void*>(&t), 0, sizeof(T));
    return t;
}

class StatesRig {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    StatesRig()
        : selector(&rig.world.GetOwner(), &rig.input, DefaultTrajectoryTuning()),
          wipeout(&selector, rig.board.get(), rig.skeleton.get(), &rig.reckoning, &rig.input, DefaultWipeoutTuning()),
          jumper(&rig.input, rig.board.get()),
          ground(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector, &rig.pumping, nullptr, true),
          slide(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector),
          revert(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector, &rig.pumping),
          animation(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector),
          followPath(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector),
          wipeoutGround(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector),
          sleeping(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector),
          nonspecific(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector, &jumper),
          teleporting(&rig.input, &rig.reckoning, rig.board.get(), rig.skeleton.get(), &wipeout, &selector, nullptr) {
        TrajectorySelector::sPredictor = &rig.world.GetPredictor();
        ground.UseTuning(DefaultGroundStateTuning());
        slide.UseTuning(DefaultGroundStateTuning(), DefaultSlideSurfaceTuning());
        revert.UseTuning(DefaultRevertTuning());
        wipeoutGround.UseTuning(DefaultWipeoutStateTuning());
    }
    ~StatesRig() {
        if (TrajectorySelector::sPredictor == &rig.world.GetPredictor()) TrajectorySelector::sPredictor = nullptr;
    }

    // Enters a state as the controller's switch does, from `from`.
    void Enter(PhysicsState& state, ePhysicsState from = PHYSICS_STATE_SLEEPING) {
        rig.input.mLastPhysicsState = from;
        rig.input.mNextPhysicsState = rig.input.mCurrentPhysicsState = state.GetType();
        current = &state;
        state.Enter();
        stateTimer = 0.0f;
        stateSteps = 0;
    }

    // One step of the state, phases 1 to 5 as the controller runs them.
    void Step(const Script& script = {}) {
        ProcessedPhysIn& in = rig.input;
        in.Reset();
        in.mTimeDelta = kDt;
        in.mCurrentPhysicsState = in.mPhysicsState = current->GetType();
        in.mPhysicsCategory = PhysicsState::GetPhysicsCategory(current->GetType());
        in.mStateTimer = stateTimer;
        in.mStateCount = stateSteps;
        rig.RefreshInput();
        const PhysOut& o = rig.out;
        in.mDeckSpeed = o.mSkateboardMotion->mDeckSpeed;
        in.mZSpeed = o.mSkateboardMotion->mSkateboardZSpeed;
        in.mSurfaceSpeed = o.mSkateboardMotion->mSkateboardSurfaceSpeed;
        in.mSurfaceVelocity = o.mSkateboardMotion->mSkateboardSurfaceVelocity;
        in.mDeckAngularVelocity = o.mSkateboardMotion->mDeckAngularVelocity;
        in.mUpVector = rig.reckoning.GetUpVector();
        in.mDynamicUpVector = rig.board->GetUpVectorDynamic();
        in.mFramesSinceTeleport = framesSinceTeleport;
        in.mIsNoInput = true;
        rig.script.Fill(rig.anim, {});
        rig.animOut.Reset();
        rig.skeleton->ProcessData(&rig.anim, &in, &rig.animOut);
        rig.board->PrepareToolkitInput();
        if (script) script(in);
        wipeout.ClearWipeoutRequests();
        current->Update();
        if (afterUpdate) afterUpdate(*this);
        rig.board->UpdatePrePhysics();
        rig.board->StoreForceDisplacement();
        rig.world.Step();
        rig.board->UpdatePostPhysics();
        rig.skeleton->UpdatePostPhysics(kDt);
        current->UpdatePostPhysics();
        rig.skeleton->UpdatePostPhysics_PostWipeoutCheck(kDt, wipeout.DoesPlayerRequestWipeout());
        rig.out.Reset();
        rig.board->FillPhysOut(&rig.out);
        rig.skeleton->FillPhysOut(&rig.out);
        current->FillPhysOut(&rig.out);
        stateTimer += kDt;
        ++stateSteps;
        ++framesSinceTeleport;
    }
    void Steps(int n, const Script& script = {}) {
        for (int i = 0; i < n; ++i) Step(script);
    }

    Mat Deck() const { return rig.board->GetTransform(); }
    zt::physics::RigidBody& DeckBody() { return *rig.board->GetSkateboardBody()->GetRigidBody(kDeckPart); }
    bool OutputFinite() const {
        const PhysOut& o = rig.out;
        return Finite(o.mSkateboardMotion->mDeckVelocity) && Finite(o.mSkateboardMotion->mDeckAngularVelocity) &&
               Finite(o.mSkateboardReckoning->mTransform) && Finite(o.mGround->mAntiFlipTorque) &&
               Finite(o.mAir->mStateIntendedJumpVel) && Finite(rig.skeleton->GetPartTransform(SkeletonDataBase::PART_HIPS));
    }

    skeletontest::SkeletonRig rig;
    TrajectorySelector selector;
    Wipeout wipeout;
    GrindJumper jumper;
    PhysState_PhysicsGround ground;
    PhysState_SlideGround slide;
    PhysState_RevertGround revert;
    PhysState_GroundAnimation animation;
    PhysState_FollowPath followPath;
    PhysState_WipeoutGround wipeoutGround;
    PhysState_Sleeping sleeping;
    PhysState_Nonspecific nonspecific;
    PhysState_Teleporting teleporting;
    PhysicsState* current = nullptr;
    std::function<void(StatesRig&)> afterUpdate;  // sees the queued forces before the world step
    float stateTimer = 0.0f;
    int stateSteps = 0;
    int framesSinceTeleport = 1000;
};

}  // namespace statestest
