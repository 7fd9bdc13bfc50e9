#include "skater/CrouchingBehaviours.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Zadivo/ChannelAnimatable.h"
#include "scaffold/SyncLog.h"
#include "skater/LocomotionSupport.h"
#include "skater/SkaterNames.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kCrouch{"Crouch"}, kHardTurnCrouch{"HardTurnCrouch"}, kManual{"Manual"};
const Intents::Name kAutoPumpAngle{"AutoPumpAngle"}, kAutoPumpMag{"AutoPumpMag"};

// The highest and lowest centre-of-mass distances at a surface speed.
struct DistanceRange {
    float lowest, highest;
    // 0 at the highest distance, 1 at the lowest; a range without height gives the lowest.
    float CrouchAt(float distance) const {
        return 1.0f - Clamp(GuardedQuotient(distance - lowest, highest - lowest, 0.0f), 0.0f, 1.0f);
    }
    float DistanceAt(float norm) const { return highest > lowest ? lowest + norm * (highest - lowest) : lowest; }
};

DistanceRange RangeAt(const Motion* tuning, float surfaceSpeed) {
    return {Value(tuning, &Motion::crouch_lowest_distance), Graph(tuning, &Motion::crouch_highest_curve, surfaceSpeed)};
}

// The channel animatable is the animatable's second base, as every channel animatable registers it.
Zadivo::ChannelAnimatable* ChannelsOf(const Context& c) {
    Zadivo::IChannelAnimatable* found = Skater::FindOnEntity<Zadivo::IChannelAnimatable>(c);
    return found ? static_cast<Zadivo::ChannelAnimatable*>(found) : nullptr;
}

void EndPumpChannels(const Context& c) {
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    if (!channels) return;
    for (const Util::FastString<36>& name : kPumpNames) channels->EndChannelPrematurely(name);
}

}  // namespace

// ---- Crouching ------------------------------------------------------------------------------

Crouching::Crouching(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mCrouchAttributeName(a.GetString("crouchName", "")) {}

StateGraph::Ref<StateGraph::Instance> Crouching::CreateInstance() const { return Skater::MakeData<Data>(); }

void Crouching::Begin(const Context& c) const { Initialize(c); }

void Crouching::Initialize(const Context& c) const {
    Data* d = DataOf<Data>(c);
    if (!d) return;
    d->Reset();
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!out || !MgIntents(c)) return;
    // Start where the physics' body already is.
    const DistanceRange range = RangeAt(CrouchingTuning(), out->mSkateboardMotion->mSkateboardSurfaceSpeed);
    d->mLastCrouch = range.CrouchAt(out->mAnimation->mCentreOfMassToDeck);
}

void Crouching::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!d || !out || !intents || !smg) return;
    const Motion* crouch = CrouchingTuning();
    const Motion* pump = AutoPumpTuning();
    const Physics::PhysOut_Skeleton& skeleton = *out->mSkeleton;

    // 1, 2. The forces: the spring back to standing, landings and the ground's push.
    const float upforce = -Graph(crouch, &Motion::crouch_spring_curve, 1.0f - d->mLastCrouch);
    float absorption = ClampedQuotient(-skeleton.mAbsorptionCompression, Value(crouch, &Motion::crouch_absorption_divisor), -1.0f, 1.0f);
    d->mSkateboardYSpeed = (d->mSkateboardYSpeed + out->mSkateboardMotion->mDeckVelocity.y) * Value(crouch, &Motion::crouch_yspeed_decay);
    if (d->mSkateboardYSpeed < 0.0f) absorption = -absorption;
    const float ground = ClampedQuotient(-skeleton.mGroundNormalCompression, Value(crouch, &Motion::crouch_ground_divisor), -1.0f, 1.0f);
    float total = absorption;
    if (absorption >= 0.0f) total = std::max(absorption, ground);
    else if (ground > 0.0f) total = absorption + ground;
    total = total >= 0.0f ? total + upforce : std::min(total, upforce);

    // 3.
    const float minCrouch = skeleton.mGroundNormalMinCrouch;

    // 4. A quick push of the stick from rest triggers the auto-pump.
    const float region = Value(pump, &Motion::auto_pump_angle_region);
    const float threshold = Value(pump, &Motion::auto_pump_mag_threshold);
    const float prevAngle = d->mLastAutoPumpIntentAngle, prevMag = d->mLastAutoPumpIntentMag;
    d->mLastAutoPumpIntentAngle = IntentValue(*intents, kAutoPumpAngle);
    d->mLastAutoPumpIntentMag = IntentValue(*intents, kAutoPumpMag);
    const bool trigger = std::fabs(prevAngle) < region && prevMag < threshold &&
                         std::fabs(d->mLastAutoPumpIntentAngle) < region && d->mLastAutoPumpIntentMag > threshold;

    // 5.
    const float w = Value(pump, &Motion::auto_pump_potential_smoothing);
    d->mLastPumpPotential = (1.0f - w) * d->mLastPumpPotential + w * out->mSkateboardMotion->mPumpPotential;
    const bool hasPumpPotential = d->mLastPumpPotential >= Value(pump, &Motion::auto_pump_potential_threshold);

    // 6. The auto-pump's state machine, each rule in turn.
    const float crouchTime = Value(pump, &Motion::auto_pump_crouch_time);
    if (trigger) {
        d->mAutoPumpState = CROUCHING;
        d->mAutoPumpTimeCrouching = 0.0f;
    }
    if (d->mAutoPumpState == CROUCHING && d->mAutoPumpTimeCrouching > crouchTime) d->mAutoPumpState = STANDING;
    if ((d->mAutoPumpState == CROUCHING || d->mAutoPumpState == STANDING) &&
        d->mLastCrouch > Value(pump, &Motion::auto_pump_crouch_needed) && hasPumpPotential) {
        d->mAutoPumpState = PUMPING;
        smg->AddMgAttribute(Util::FastString<36>(NewAutoPumpAtt), 1.0f);
    }
    if ((d->mAutoPumpState == STANDING || d->mAutoPumpState == PUMPING) &&
        d->mLastCrouch <= minCrouch + Value(pump, &Motion::auto_pump_standing_margin))
        d->mAutoPumpState = IDLE;

    // 7. The auto-pump's own crouch.
    switch (d->mAutoPumpState) {
        case IDLE: d->mAutoPumpTrigger = 0.0f; break;
        case CROUCHING:
            d->mAutoPumpTrigger = std::min(Value(pump, &Motion::auto_pump_max_crouch),
                                           d->mAutoPumpTrigger + Value(pump, &Motion::auto_pump_rise));
            d->mAutoPumpTimeCrouching = std::min(d->mAutoPumpTimeCrouching + StepSeconds(c), crouchTime + 1.0f);
            break;
        case STANDING:
            d->mAutoPumpTrigger = std::max(0.0f, d->mAutoPumpTrigger - Value(pump, &Motion::auto_pump_standing_fall));
            break;
        case PUMPING:
            d->mAutoPumpTrigger = std::max(0.0f, d->mAutoPumpTrigger - Value(pump, &Motion::auto_pump_pumping_fall));
            break;
    }

    // 8. The crouch input; a power slide ignores the hard-turn crouch, and a tail press crouches.
    float raw = IntentValue(*intents, kCrouch);
    float manual = 0.0f;
    if (!smg->IsPowerSliding()) raw = std::max(raw, IntentValue(*intents, kHardTurnCrouch));
    else if (intents->HasIntent(kManual, manual) && manual < 0.0f) raw = std::max(raw, kPowerSlideManualCrouch);
    const float input = std::max(raw, d->mAutoPumpTrigger);
    const float s = Clamp(Value(crouch, &Motion::crouch_input_smoothing), 0.0f, 1.0f);
    d->mLastCrouchInput = (1.0f - s) * d->mLastCrouchInput + s * input;

    // 9. Following input, or the forces alone.
    float delta = total * Value(crouch, &Motion::crouch_absorption_factor);
    if (raw > 0.0f || d->mAutoPumpTrigger > 0.0f || (d->mPumpingMode && d->mLastCrouch > minCrouch)) {
        d->mPumpingMode = true;
        delta = std::max(Clamp(d->mLastCrouchInput, minCrouch, 1.0f) - d->mLastCrouch, -Value(crouch, &Motion::crouch_max_decrease));
    } else {
        d->mPumpingMode = false;
    }

    // 10. The speed limit, shared out by how crouched the skater is, then the jerk limit.
    const float limit = Value(crouch, &Motion::crouch_speed_limit);
    delta = Clamp(delta, -limit * Graph(crouch, &Motion::crouch_limit_share_curve, 1.0f - d->mLastCrouch),
                  limit * Graph(crouch, &Motion::crouch_limit_share_curve, d->mLastCrouch));
    const float change = Value(crouch, &Motion::crouch_change_limit);
    delta = Clamp(delta, d->mLastCrouchDelta - change, d->mLastCrouchDelta + change);

    // 11. The deck's angle can crouch the skater further, after the limits.
    d->mLastCrouch = Clamp(d->mLastCrouch + delta, minCrouch, 1.0f);
    d->mLastCrouchDelta = delta;
    const float deckAngle = skeleton.mDeckAngleCompression * Value(crouch, &Motion::crouch_deck_angle_factor);
    if (deckAngle > d->mLastCrouch) d->mLastCrouch = deckAngle;

    // 12.
    Zadivo::Animatable* anim = AnimatableOf(c);
    if (!anim) return;
    const float norm = Clamp(1.0f - d->mLastCrouch * Value(crouch, &Motion::crouch_to_distance), 0.0f, 1.0f);
    const DistanceRange range = RangeAt(crouch, out->mSkateboardMotion->mSkateboardSurfaceSpeed);
    anim->AddSettableAtt(mCrouchAttributeName, range.DistanceAt(norm), false);
}

// ---- Pumping --------------------------------------------------------------------------------

void Pumping::Data::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mLastAnimPumping);
    DoCRC(log, mLastAnimPumpingRaw);
    DoCRC(log, mActivePump);
    DoCRC(log, mActivePumpInfluence);
}

StateGraph::Ref<StateGraph::Instance> Pumping::CreateInstance() const { return Skater::MakeData<Data>(); }

void Pumping::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!d || !channels || !out) return;
    const Motion* tuning = AnimPumpTuning();
    const float previous = d->mLastAnimPumping;
    const float raw = ClampedQuotient(out->mGround->mPumpingAcceleration, Value(tuning, &Motion::anim_pump_divisor), 0.0f, 1.0f);
    const float w = Value(tuning, &Motion::anim_pump_smoothing);
    d->mLastAnimPumpingRaw = (1.0f - w) * d->mLastAnimPumpingRaw + w * raw;
    d->mLastAnimPumping = Graph(tuning, &Motion::anim_pump_influence_curve, d->mLastAnimPumpingRaw);

    // A new pump each time the strength rises through the threshold, on the first free channel.
    const float threshold = Value(tuning, &Motion::anim_pump_threshold);
    if (previous <= threshold && threshold < d->mLastAnimPumping) {
        for (int32_t i = 0; i < int32_t(std::size(kPumpNames)); ++i) {
            if (channels->HasChannel(kPumpNames[i])) continue;
            Zadivo::tChannelParams params;
            params.blendInLength = Value(tuning, &Motion::anim_pump_blend_in);
            params.blendOutLength = Value(tuning, &Motion::anim_pump_blend_out);
            params.blendOutFromLastFrame = 1;
            channels->NewChannel(kPumpNames[i], PumpingSkaterAnim, params);
            d->mActivePump = i;
            d->mActivePumpInfluence = d->mLastAnimPumping;
            break;
        }
    }
    // A rising pump carries its channel's influence; a falling one keeps what it reached.
    if (d->mLastAnimPumping >= previous && d->mLastAnimPumping >= d->mActivePumpInfluence) {
        d->mActivePumpInfluence = d->mLastAnimPumping;
        channels->SetChannelInfluence(kPumpNames[d->mActivePump], d->mActivePumpInfluence);
    }
}

void Pumping::End(const Context& c) const { EndPumpChannels(c); }

void EndPumping::Begin(const Context& c) const { EndPumpChannels(c); }

}  // namespace Vyk::Behaviours
