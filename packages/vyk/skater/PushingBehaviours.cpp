#include "skater/PushingBehaviours.h"

#include <algorithm>

#include "scaffold/AppStubs.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterNames.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kPushing{"Pushing"}, kNewPush{"NewPush"};

// Rolling backwards counts as standing still.
float BoardSpeed(const Physics::PhysOut& out) { return std::max(0.0f, out.mSkateboardMotion->mSkateboardZSpeed); }

float PushGain(float normTime) { return Graph(PushingTuning(), &Motion::push_gain_curve, normTime); }

// The normal push's cycles when "regularAttributes" agrees with the stance (regular and not
// switch, or mongo and switch), the mongo push's otherwise; null without the shared data.
const Skater::PushAttributes* ChosenAttributes(const Context& c, bool regular) {
    const Skater::ISkaterAnim* anim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    const Skater::SkaterAnimShared* shared = Skater::GetSkaterAnimShared();
    if (!anim || !shared) return nullptr;
    return regular != anim->GetIsSwitch() ? &shared->GetRegularPushAttributes() : &shared->GetMongoPushAttributes();
}

// One coefficient's ramp over a ramp time in frames of 1/60 s; a ramp time that is not positive
// reaches the target at once.
float Ramp(float current, float target, float rampFrames, float dt) {
    if (!UsableDivisor(rampFrames)) return target;
    return BlendValue(current, target, 60.0f / rampFrames, dt);
}

}  // namespace

float ComputeBlendCoefFromVel(float vt, float La, float Lb, float Sa, float Sb) {
    const float c = Clamp(vt, Sa, Sb);
    const float a = La * (c - Sa);
    return Clamp(GuardedQuotient(a, a + Lb * (Sb - c), 0.0f), 0.0f, 1.0f);
}

float ComputeVelFromBlendCoef(float theta, float La, float Lb, float Sa, float Sb) {
    const float t = Clamp(theta, 0.0f, 1.0f);
    const float den = (1.0f - t) * La + t * Lb;
    // Lengths that weigh nothing: the plain mean of the two speeds.
    if (!UsableDivisor(den)) return (1.0f - t) * Sa + t * Sb;
    return ((1.0f - t) * La * Sa + t * Lb * Sb) / den;
}

float BlendValue(float current, float target, float rate, float dt) {
    const float diff = target - current;
    if (std::fabs(diff) <= 0.001f) return target;
    if (diff > 0.0f) return std::min(current + rate * dt, target);
    return std::max(current - rate * dt, target);
}

float MapButtonPressToChangeVel(float pushTime, float boardSpeed) {
    const Motion* tuning = PushingTuning();
    const float maxTime = Graph(tuning, &Motion::push_max_hold_curve, boardSpeed);
    // No usable hold time: any press counts as held to the end.
    const float normTime = UsableDivisor(maxTime) ? Clamp(pushTime / maxTime, 0.0f, 1.0f) : 1.0f;
    return Graph(tuning, &Motion::push_gain_curve, normTime);
}

// ---- InitPush -------------------------------------------------------------------------------

void InitPush::Begin(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return;
    Skater::PushState& push = smg->GetPushStateWrite();
    push.mContinuePush = false;
    push.mCurrPushDv = 0.0f;
    push.SetTargetPushCoefs(-1.0f, -1.0f, -1.0f);
    push.SetCurrPushCoefs(-1.0f, -1.0f, -1.0f);
}

// ---- ComputeFirstPushStrength ---------------------------------------------------------------

StateGraph::Ref<StateGraph::Instance> ComputeFirstPushStrength::CreateInstance() const {
    return Skater::MakeData<Data>();
}

void ComputeFirstPushStrength::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    d->mSimulatedPushFromTeleportTime = 0.0f;
    d->mFirstUpdate = 1;
    d->mFirstPush = 1;
    if (const Skater::ISkaterMotionGraph* smg = SkaterMg(c))
        d->mPushFromTeleport = smg->TimeSinceTeleport() < Value(PushingTuning(), &Motion::push_teleport_window);
}

void ComputeFirstPushStrength::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (intents && smg && out) {
        if (!intents->HasIntent(kPushing)) d->mFirstPush = 0;
        if (d->mFirstPush || d->mPushFromTeleport) {
            float pushTime = 0.0f;
            if (d->mPushFromTeleport) {
                // As if the push had been held since the teleport.
                pushTime = d->mSimulatedPushFromTeleportTime;
                d->mSimulatedPushFromTeleportTime += StepSeconds(c);
            } else {
                pushTime = IntentValue(*intents, kPushing);
            }
            const float dVel = MapButtonPressToChangeVel(pushTime, BoardSpeed(*out));
            Skater::PushState& push = smg->GetPushStateWrite();
            if (dVel > push.mCurrPushDv) push.mCurrPushDv = dVel;
        }
    }
    d->mFirstUpdate = 0;
}

// ---- ComputeTargetCoefsFromSpeedAndStrength -------------------------------------------------

ComputeTargetCoefsFromSpeedAndStrength::ComputeTargetCoefsFromSpeedAndStrength(StateGraph::State* parent,
                                                                               const IAttributeMap& a)
    : Behaviour(parent, a), mRegularAttributes(a.GetBool("regularAttributes", true)) {}

void ComputeTargetCoefsFromSpeedAndStrength::Update(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Skater::PushAttributes* A = out && smg ? ChosenAttributes(c, mRegularAttributes) : nullptr;
    if (!A) return;
    const float vt = Clamp(BoardSpeed(*out), A->mVel_b_min, A->mVel_b_max);
    // Per strength, the speed blend whose start speed matches the board, its end speed and length.
    const float thetaH = ComputeBlendCoefFromVel(vt, A->mLength_lsp_hst, A->mLength_hsp_hst, A->mVel_b_lsp_hst, A->mVel_b_hsp_hst);
    const float vH = ComputeVelFromBlendCoef(thetaH, A->mLength_lsp_hst, A->mLength_hsp_hst, A->mVel_e_lsp_hst, A->mVel_e_hsp_hst);
    const float lH = (1.0f - thetaH) * A->mLength_lsp_hst + thetaH * A->mLength_hsp_hst;
    const float thetaL = ComputeBlendCoefFromVel(vt, A->mLength_lsp_lst, A->mLength_hsp_lst, A->mVel_b_lsp_lst, A->mVel_b_hsp_lst);
    const float vL = ComputeVelFromBlendCoef(thetaL, A->mLength_lsp_lst, A->mLength_hsp_lst, A->mVel_e_lsp_lst, A->mVel_e_hsp_lst);
    const float lL = (1.0f - thetaL) * A->mLength_lsp_lst + thetaL * A->mLength_hsp_lst;
    Skater::PushState& push = smg->GetPushStateWrite();
    const float dv = Clamp(push.mCurrPushDv, A->mDv_min, A->mDv_max);
    // The strength blend whose end speed is the board's plus the gain: 0 all low, 1 all high.
    const float theta = ComputeBlendCoefFromVel(vt + dv, lL, lH, vL, vH);
    push.SetTargetPushCoefs(Clamp(thetaH, 0.0f, 1.0f), Clamp(thetaL, 0.0f, 1.0f), Clamp(theta, 0.0f, 1.0f));
}

// ---- SetPushCoefs ---------------------------------------------------------------------------

SetPushCoefs::SetPushCoefs(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mOnFirstUpdateOnly(a.GetBool("onFirstUpdateOnly", false)) {}

StateGraph::Ref<StateGraph::Instance> SetPushCoefs::CreateInstance() const { return Skater::MakeData<Data>(); }

void SetPushCoefs::Begin(const Context& c) const {
    if (Data* d = DataOf<Data>(c)) d->mFirstUpdate = true;
}

void SetPushCoefs::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    const bool ramp = !mOnFirstUpdateOnly || d->mFirstUpdate;
    d->mFirstUpdate = false;
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!ramp || !smg || !anim || !out) return;
    Skater::PushState& push = smg->GetPushStateWrite();
    float tH, tL, tS, cH, cL, cS;
    push.GetTargetPushCoefs(tH, tL, tS);
    push.GetCurrPushCoefs(cH, cL, cS);
    // Not yet set: start at the targets rather than ramping up from -1.
    if (cS < 0.0f) cH = tH, cL = tL, cS = tS;
    const Motion* tuning = PushingTuning();
    const float speedRamp = Graph(tuning, &Motion::push_speed_ramp_curve, cS);
    const float strengthRamp = Graph(tuning, &Motion::push_strength_ramp_curve, BoardSpeed(*out));
    const float dt = StepSeconds(c);
    const float nH = Clamp(Ramp(cH, tH, speedRamp, dt), 0.0f, 1.0f);
    const float nL = Clamp(Ramp(cL, tL, speedRamp, dt), 0.0f, 1.0f);
    const float nS = Clamp(Ramp(cS, tS, strengthRamp, dt), 0.0f, 1.0f);
    push.SetCurrPushCoefs(nH, nL, nS);
    anim->AddSettableAtt(HStr_Vel_BName, nH, true);
    anim->AddSettableAtt(LStr_Vel_BName, nL, true);
    anim->AddSettableAtt(Vel_EName, nS, true);
}

// ---- PushCycle ------------------------------------------------------------------------------

PushCycle::PushCycle(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mNewPushName(a.GetString("newPushName", "LeftPush")) {}

StateGraph::Ref<StateGraph::Instance> PushCycle::CreateInstance() const { return Skater::MakeData<Data>(); }

void PushCycle::Begin(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !intents || !smg) return;
    d->mNextPushDv = PushGain(0.0f);
    const bool held = intents->HasIntent(kPushing) && intents->HasIntent(mNewPushName);
    d->mPushingState = held ? HOLDING_PUSH : WAITING_FOR_FIRST_PUSH;
    smg->GetPushStateWrite().mContinuePush = held;
}

void PushCycle::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!d || !intents || !smg || !out || !Skater::FindOnEntity<Skater::ISkaterAnim>(c)) return;
    Skater::PushState& push = smg->GetPushStateWrite();
    const float speed = BoardSpeed(*out);
    // The states run in order, so one update may pass through several.
    if (d->mPushingState == HOLDING_PUSH) {
        float held = 0.0f;
        if (intents->HasIntent(kPushing, held)) {
            d->mNextPushDv = MapButtonPressToChangeVel(held, speed);
            const float cap = Value(PushingTuning(), &Motion::push_held_max_gain);
            if (d->mNextPushDv > cap) d->mNextPushDv = push.mCurrPushDv = cap;
            if (push.mCurrPushDv < d->mNextPushDv) push.mCurrPushDv = d->mNextPushDv;
        } else {
            d->mPushingState = WAITING_FOR_FIRST_PUSH;
            d->mNextPushDv = PushGain(0.0f);
            push.mContinuePush = false;
        }
    }
    if (d->mPushingState == WAITING_FOR_FIRST_PUSH && intents->HasIntent(kNewPush) && intents->HasIntent(mNewPushName))
        d->mPushingState = FIRST_PUSH;
    if (d->mPushingState == FIRST_PUSH && !intents->HasIntent(mNewPushName)) {
        d->mPushingState = FIRST_PUSH_OVER;
        push.mCurrPushDv = d->mNextPushDv;  // the last gain, even when lower
    }
    if (d->mPushingState == FIRST_PUSH) {
        d->mNextPushDv = MapButtonPressToChangeVel(IntentValue(*intents, kPushing), speed);
        if (push.mCurrPushDv < d->mNextPushDv) push.mCurrPushDv = d->mNextPushDv;
        push.mContinuePush = true;
    }
}

// ---- ComputeRepushDeadline ------------------------------------------------------------------

ComputeRepushDeadline::ComputeRepushDeadline(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mRegularAttributes(a.GetBool("regularAttributes", true)) {}

void ComputeRepushDeadline::End(const Context& c) const {
    const Physics::PhysOut* out = PhysOutOf(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Skater::PushAttributes* A = out && smg ? ChosenAttributes(c, mRegularAttributes) : nullptr;
    if (!A) return;
    const float minV = A->mVel_b_min + A->mDv_min, maxV = A->mVel_b_max;
    const float v = Clamp(BoardSpeed(*out), minV, maxV);
    // An empty range contributes nothing.
    const float vFactor = Clamp(GuardedQuotient(v - minV, maxV - minV, 0.0f), 0.0f, 1.0f);
    Skater::PushState& push = smg->GetPushStateWrite();
    const float currDv = Clamp(push.mCurrPushDv, A->mDv_min, A->mDv_max);
    const float dvFactor = Clamp(GuardedQuotient(currDv - A->mDv_min, A->mDv_max - A->mDv_min, 0.0f), 0.0f, 1.0f);
    const Motion* tuning = PushingTuning();
    const float w = Value(tuning, &Motion::push_out_speed_weight);
    push.mOutFactor = Clamp(w * vFactor + (1.0f - w) * dvFactor, 0.0f, Value(tuning, &Motion::push_max_out_factor));
}

// ---- PushOut --------------------------------------------------------------------------------

PushOut::PushOut(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mIsRightFoot(a.GetBool("isRightFoot", true)) {}

void PushOut::Begin(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!anim || !smg) return;
    const Skater::ISkaterMotionGraph::Vector2 pos = smg->GetFootPos(c, mIsRightFoot);
    anim->AddSettableAtt(Util::FastString<30>("OutDistanceX"), pos.x, false);
    anim->AddSettableAtt(Util::FastString<30>("OutDistanceY"), pos.y, false);
}

// ---- DebugPush ------------------------------------------------------------------------------

DebugPush::DebugPush(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mInState(a.GetString("inState", "")) {}

void DebugPush::Update(const Context& c) const {
    const Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return;
    const Skater::PushState& p = smg->GetPushStateReadOnly();
    char state[31] = {};
    mInState.ToUpperString(state);
    using Debug::DebugOverlay;
    const dizov::tRGBA& white = dizov::tRGBA::kWhite;
    DebugOverlay::DrawText2D(0, 200, white, true, "%s", state);
    DebugOverlay::DrawText2D(0, 220, white, true, "mCurrPushDv: %f", double(p.mCurrPushDv));
    DebugOverlay::DrawText2D(0, 240, white, true, "mCurrHStrPushSpeedCoef: %f mCurrLStrPushSpeedCoef: %f mCurrPushSpeedCoef: %f",
                             double(p.mCurrHStrPushSpeedCoef), double(p.mCurrLStrPushSpeedCoef), double(p.mCurrPushSpeedCoef));
    DebugOverlay::DrawText2D(0, 260, white, true,
                             "mTargetHStrPushSpeedCoef: %f mTargetLStrPushSpeedCoef: %f mTargetPushSpeedCoef: %f",
                             double(p.mTargetHStrPushSpeedCoef), double(p.mTargetLStrPushSpeedCoef),
                             double(p.mTargetPushSpeedCoef));
}

}  // namespace Vyk::Behaviours
