#include "skater/TurningBehaviours.h"

#include <cmath>

#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/SkaterNames.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kRightSlide{"RightSlide"}, kLeftSlide{"LeftSlide"}, kFakieTurn{"fakieturn"}, kKickTurn{"KickTurn"};
const Util::FastString<36> kTurnMg{"turn"}, kSlideMg{"slide"};

}  // namespace

// ---- SetTurning -----------------------------------------------------------------------------

SetTurning::SetTurning(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mAngleAttributeName(a.GetString("angleName", "angle")),
      mDirectionAttributeName(a.GetString("dirName", "dir")),
      mQuicknessAttributeName(a.GetString("quicknessName", "quickness")),
      mHoldingAttributeName(a.GetString("holdingName", "holding")),
      mSpeedAttributeName(a.GetString("speedName", "speedtuck")) {}

StateGraph::Ref<StateGraph::Instance> SetTurning::CreateInstance() const { return Skater::MakeData<Data>(); }

void SetTurning::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    d->Reset();
    const Physics::PhysOut* out = PhysOutOf(c);
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    if (!out || !anim) return;
    d->mIsFakie = anim->GetIsRidingFakie();
    d->mFakieCleanedLean = -out->mAnimation->mAnimationTurn;
    if (anim->GetIsMirrored()) d->mFakieCleanedLean = -d->mFakieCleanedLean;
}

void SetTurning::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* animatable = AnimatableOf(c);
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !out || !animatable || !anim || !intents || !smg) return;

    // 1. The physics' lean, seen from the skater.
    const Physics::PhysOut_Animation& a = *out->mAnimation;
    const float side = anim->GetIsMirrored() ? -1.0f : 1.0f;
    float lean = -a.mAnimationTurn * side;
    const float targetLean = -a.mAnimationTargetLean * side;
    const float direction = -a.mAnimationLeanDirection * side;

    // 2. After a stance flip the lean creeps toward the target, then hands back to the physics.
    const bool fakie = anim->GetIsRidingFakie();
    d->mFramesSinceFakieFlipped = fakie != d->mIsFakie ? 0.0f : d->mFramesSinceFakieFlipped + 1.0f;
    d->mIsFakie = fakie;
    float cleaned = lean;
    if (d->mFramesSinceFakieFlipped < kFakieFrames) {
        cleaned = Clamp(targetLean, d->mFakieCleanedLean - kFakieLeanStep, d->mFakieCleanedLean + kFakieLeanStep);
        if (d->mFramesSinceFakieFlipped > kFakieBlendFrom) {
            const float blend = Clamp((d->mFramesSinceFakieFlipped - kFakieBlendFrom) / (kFakieFrames - kFakieBlendFrom), 0.0f, 1.0f);
            cleaned = blend * lean + (1.0f - blend) * cleaned;
        }
        lean = cleaned;
    }
    d->mFakieCleanedLean = cleaned;

    // 3. Slide tracking; a grab slide is consumed here.
    Skater::SlidingState& sliding = smg->GetSlidingStateWrite();
    const bool rightGrab = sliding.mRightSlideState.mGrabSlide, leftGrab = sliding.mLeftSlideState.mGrabSlide;
    sliding.mRightSlideState.mGrabSlide = sliding.mLeftSlideState.mGrabSlide = false;
    eSlideState next = d->mSlideState;
    if (d->mSlideState == SLIDE_NONE) {
        if (sliding.mInCandidateSlidingState) {
            const bool right = sliding.mRightSlideState.mCanStartSlide || rightGrab;
            const bool left = sliding.mLeftSlideState.mCanStartSlide || leftGrab;
            if (right || left) {
                // A grabbed slide keeps its timers.
                if (!rightGrab && !leftGrab) sliding.NewSlideReset(fakie);
                next = right ? SLIDE_RIGHT : SLIDE_LEFT;
            }
        }
    } else if (d->mSlideState == SLIDE_RIGHT) {
        if (!sliding.mInCandidateSlidingState || sliding.mRightSlideState.mShouldLeaveSlide) next = SLIDE_NONE;
    } else if (!sliding.mInCandidateSlidingState || sliding.mLeftSlideState.mShouldLeaveSlide) {
        next = SLIDE_NONE;
    }

    // 4, 5. The lean target: a full lean to the slide's side, else the lean above.
    const float fakieSign = sliding.mFromFakie ? -1.0f : 1.0f;
    float leanTarget = lean;
    if (next == SLIDE_RIGHT) leanTarget = side * fakieSign;
    else if (next == SLIDE_LEFT) leanTarget = -side * fakieSign;
    if (next != d->mSlideState) d->mTimeLean = 0.0f;
    d->mSlideState = next;

    // 6. Smoothed, and never faster than the step per update.
    const Carving* carving = CarvingTuning();
    const float blend = Graph(carving, &Carving::carve_lean_blend_curve, d->mTimeLean);
    const float step = Value(carving, &Carving::carve_lean_step);
    d->mLastLean = Clamp(blend * leanTarget + (1.0f - blend) * d->mLastLean, d->mLastLean - step, d->mLastLean + step);
    d->mTimeLean += StepSeconds(c);

    // 7. Speed tuck.
    const float speed = std::fabs(out->mSkateboardMotion->mSkateboardZSpeed);
    const float tuckStart = Value(carving, &Carving::carve_tuck_start_speed);
    const float tuck = speed > tuckStart ? Graph(carving, &Carving::carve_tuck_curve, speed - tuckStart) : 0.0f;

    // 8.
    animatable->AddSettableAtt(mAngleAttributeName, d->mLastLean, false);
    animatable->AddSettableAtt(mDirectionAttributeName, direction, false);
    animatable->AddSettableAtt(mQuicknessAttributeName, a.mAnimationLeanQuickness, false);
    animatable->AddSettableAtt(mSpeedAttributeName, tuck, false);
    animatable->AddSettableAtt(mHoldingAttributeName, a.mAnimationHolding, false);

    // 9. Turn and slide for the physics.
    const float slideTurn = Value(PowerSlideTuning(), &Motion::slide_turn);
    if (d->mSlideState == SLIDE_NONE) {
        float turn = 0.0f;
        if (intents->HasIntent(kFakieTurn, turn)) smg->AddMgAttribute(kTurnMg, turn);
        return;
    }
    const bool right = d->mSlideState == SLIDE_RIGHT;
    smg->AddMgAttribute(kTurnMg, (right ? slideTurn : -slideTurn) * fakieSign);
    float slide = IntentValue(*intents, right ? kRightSlide : kLeftSlide);
    sliding.AdjustSlideForFakie(slide);
    smg->AddMgAttribute(kSlideMg, slide);
}

// ---- KickTurnSteering -----------------------------------------------------------------------

KickTurnSteering::KickTurnSteering(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mMaxHeight(a.GetFloat("maxHeight", 0.5f)), mSpinScale(a.GetFloat("spinScale", 0.5f)) {}

StateGraph::Ref<StateGraph::Instance> KickTurnSteering::CreateInstance() const { return Skater::MakeData<Data>(); }

void KickTurnSteering::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    d->Reset();
    d->mLastAmplitude = Graph(KickturnTuning(), &Motion::kickturn_balance_curve, 0.0f);
}

void KickTurnSteering::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (intents && smg && anim) {
        if (d->mFirstUpdate) {
            anim->SetAttributes();
            const Zadivo::Animation* base = anim->GetBaseAnim();
            d->mAnimLength = base ? base->GetLength() : 0.0f;
        } else {
            d->mTime += StepSeconds(c);
        }
        // An animation without length is over at once.
        const float normalTime = Clamp(GuardedQuotient(d->mTime, d->mAnimLength, 1.0f), 0.0f, 1.0f);
        const Motion* tuning = KickturnTuning();
        const float normalAmp = Graph(tuning, &Motion::kickturn_balance_curve, normalTime);
        const float normalTurn = Graph(tuning, &Motion::kickturn_spin_curve, normalTime);
        const float amplitude = Clamp(0.5f * d->mLastAmplitude + 0.5f * normalAmp * mMaxHeight, 0.0f, mMaxHeight);
        d->mLastAmplitude = amplitude;
        float turn = IntentValue(*intents, kKickTurn);
        if (turn != 0.0f) d->mLastTurn = turn;
        else turn = d->mLastTurn;
        turn = turn >= 0.0f ? 1.0f : -1.0f;
        smg->AddMgAttribute(Util::FastString<36>(BalanceAtt), -amplitude);
        smg->AddMgAttribute(Util::FastString<36>(SpinAtt), normalTurn * turn * mSpinScale);
    }
    d->mFirstUpdate = false;
}

// ---- The kick-turn clock --------------------------------------------------------------------

void ResetTimeSinceKickturn::Begin(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->ResetTimeSinceKickturn();
}

void ResetTimeSinceKickturn::End(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->ResetTimeSinceKickturn();
}

void UpdateTimeSinceKickturn::Update(const Context& c) const {
    if (Skater::ISkaterMotionGraph* smg = SkaterMg(c)) smg->UpdateTimeSinceKickturn(StepSeconds(c));
}

// ---- SetSpeed -------------------------------------------------------------------------------

SetSpeed::SetSpeed(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mAttributeName(a.GetString("attribute", "")), mSetManually(a.HasAttribute("setToValue")),
      mSetToValue(a.GetFloat("setToValue", 0.0f)) {}

void SetSpeed::Update(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!out || !anim) return;
    const float value = mSetManually ? mSetToValue : out->mSkateboardMotion->mSkateboardSurfaceSpeed;
    anim->AddSettableAtt(mAttributeName, std::fabs(value), false);
}

}  // namespace Vyk::Behaviours
