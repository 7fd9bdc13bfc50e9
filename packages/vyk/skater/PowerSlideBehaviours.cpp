#include "skater/PowerSlideBehaviours.h"

#include <algorithm>
#include <cmath>

#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kRightSlide{"RightSlide"}, kLeftSlide{"LeftSlide"};
const Intents::Name kRightSlideStart{"RightSlideStart"}, kLeftSlideStart{"LeftSlideStart"}, kManual{"Manual"};
const Util::FastString<30> kDecelAtt{"decel"}, kSlideSpinAtt{"slidespin"};
const Util::FastString<36> kSlideMg{"slide"}, kTurnMg{"turn"}, kBalanceMg{"balance"};

float UnderWayTime() { return Value(PowerSlideTuning(), &Motion::slide_under_way_time); }

}  // namespace

// ---- PowerSliding ---------------------------------------------------------------------------

StateGraph::Ref<StateGraph::Instance> PowerSliding::CreateInstance() const { return Skater::MakeData<Data>(); }

void PowerSliding::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Intents* intents = MgIntents(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !intents || !out || !smg || !Skater::FindOnEntity<Skater::ISkaterAnim>(c)) return;
    float rightSlide = 0.0f, leftSlide = 0.0f;
    const bool hasRight = intents->HasIntent(kRightSlide, rightSlide);
    const bool hasLeft = intents->HasIntent(kLeftSlide, leftSlide);

    const bool onGround = out->mFiltered->mFilteredPhysicsState == Physics::FILTERED_PHYSICS_STATE_GROUND;
    if (onGround && !d->mIsOnGround) {
        // Arriving on the ground: forget what was asked in the air.
        d->mTimeNotSliding = 0.0f;
        d->mLastRightSlide = rightSlide;
        d->mLastLeftSlide = leftSlide;
        d->mLastRightSlideStart = 0;
        d->mLastLeftSlideStart = 0;
    }
    d->mIsOnGround = onGround;
    if (!onGround) return;

    const Motion* tuning = PowerSlideTuning();
    const float surfaceSpeed = out->mSkateboardMotion->mSkateboardSurfaceSpeed;
    const bool moving = surfaceSpeed > Value(tuning, &Motion::slide_start_speed);
    Skater::SlidingState& sliding = smg->GetSlidingStateWrite();

    // A start needs the request on this update only, and the amount growing toward its side.
    const bool rightStart = intents->HasIntent(kRightSlideStart);
    sliding.mRightSlideState.mCanStartSlide = moving && rightStart && !d->mLastRightSlideStart && rightSlide > d->mLastRightSlide;
    d->mLastRightSlide = rightSlide;
    d->mLastRightSlideStart = rightStart;
    const bool leftStart = intents->HasIntent(kLeftSlideStart);
    sliding.mLeftSlideState.mCanStartSlide = moving && leftStart && !d->mLastLeftSlideStart && leftSlide < d->mLastLeftSlide;
    d->mLastLeftSlide = leftSlide;
    d->mLastLeftSlideStart = leftStart;

    const float h = smg->GetGroundHeadingCosine(c);
    const float slide = (1.0f - std::fabs(h)) * Graph(tuning, &Motion::slide_factor_curve, surfaceSpeed);
    if (slide < Graph(tuning, &Motion::slide_threshold_curve, h)) d->mTimeNotSliding += StepSeconds(c);
    else d->mTimeNotSliding = 0.0f;
    const bool notSliding = d->mTimeNotSliding > Graph(tuning, &Motion::slide_no_slide_time_curve, h);

    const float dt = StepSeconds(c);
    sliding.mRightSlideState.mTimeSliding += dt;
    sliding.mLeftSlideState.mTimeSliding += dt;
    const float underWay = UnderWayTime();
    sliding.mRightSlideState.mShouldLeaveSlide =
        sliding.mRightSlideState.mTimeSliding > underWay && (!hasRight || !moving || notSliding);
    sliding.mLeftSlideState.mShouldLeaveSlide =
        sliding.mLeftSlideState.mTimeSliding > underWay && (!hasLeft || !moving || notSliding);
}

// ---- CreateSlide ----------------------------------------------------------------------------

CreateSlide::CreateSlide(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mRight(a.GetBool("right", true)) {}

void CreateSlide::Begin(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!smg || !anim) return;
    smg->GetSlidingStateWrite().NewSlideReset(anim->GetIsRidingFakie());
}

void CreateSlide::Update(const Context& c) const {
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!intents || !smg) return;
    const Skater::SlidingState& sliding = smg->GetSlidingStateReadOnly();
    const Motion* tuning = PowerSlideTuning();
    // From fakie the skater faces the other way: the sides swap.
    const bool right = mRight != sliding.mFromFakie;
    float turn = Value(tuning, &Motion::slide_turn);
    const float entry = Value(tuning, &Motion::slide_entry_minimum);
    const float underWay = UnderWayTime();
    float slide = 0.0f;
    if (right) {
        slide = IntentValue(*intents, kRightSlide);
        if (!(sliding.mRightSlideState.mTimeSliding > underWay)) slide = std::max(entry, slide);
    } else {
        slide = IntentValue(*intents, kLeftSlide);
        if (!(sliding.mLeftSlideState.mTimeSliding > underWay)) slide = std::min(-entry, slide);
        turn = -turn;
    }
    if (sliding.mFromFakie) turn = -turn;
    sliding.AdjustSlideForFakie(slide);
    smg->AddMgAttribute(kSlideMg, slide);
    smg->AddMgAttribute(kTurnMg, turn);
}

// ---- PowerSlideDecel ------------------------------------------------------------------------

StateGraph::Ref<StateGraph::Instance> PowerSlideDecel::CreateInstance() const { return Skater::MakeData<Data>(); }

void PowerSlideDecel::Begin(const Context& c) const {
    if (Data* d = DataOf<Data>(c)) d->mStrength = 0.0f;
}

void PowerSlideDecel::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!d || !out || !anim || !Skater::FindOnEntity<Skater::ISkaterAnim>(c) || !MgIntents(c) || !SkaterMg(c)) return;
    // The deck velocity in the ground's frame, its up component dropped.
    const Physics::Vec3& v = out->mSkateboardMotion->mDeckVelocity;
    const Physics::Affine& g = out->mGround->mGroundTransform;
    const float along = v.x * g.xAxis.x + v.y * g.xAxis.y + v.z * g.xAxis.z;
    const float ahead = v.x * g.zAxis.x + v.y * g.zAxis.y + v.z * g.zAxis.z;
    const float speed = std::sqrt(along * along + ahead * ahead);
    const Motion* tuning = PowerSlideTuning();
    const float target = Graph(tuning, &Motion::slide_decel_curve, speed);
    const float w = Value(tuning, &Motion::slide_decel_smoothing);
    d->mStrength = (1.0f - w) * d->mStrength + w * target;
    anim->AddSettableAtt(kDecelAtt, d->mStrength, false);
}

// ---- PowerSlideSpin -------------------------------------------------------------------------

void PowerSlideSpin::Begin(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!anim || !smg) return;
    const float h = smg->GetGroundHeadingCosine(c);
    anim->AddSettableAtt(kSlideSpinAtt, -Graph(PowerSlideTuning(), &Motion::slide_spin_curve, h), false);
}

// ---- PowerSlideManualAtt --------------------------------------------------------------------

void PowerSlideManualAtt::Update(const Context& c) const {
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!intents || !smg) return;
    float manual = 0.0f;
    // Names ignore case: this feeds the physics' "Balance" input.
    if (intents->HasIntent(kManual, manual) && manual < 0.0f) smg->AddMgAttribute(kBalanceMg, manual);
}

// ---- InCandidateSlidingState, IsPowerSliding ------------------------------------------------

void InCandidateSlidingState::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->GetSlidingStateWrite().mInCandidateSlidingState = true;
}

void InCandidateSlidingState::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->GetSlidingStateWrite().mInCandidateSlidingState = false;
}

void IsPowerSliding::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsPowerSliding(true);
}

void IsPowerSliding::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->SetIsPowerSliding(false);
}

}  // namespace Vyk::Behaviours
