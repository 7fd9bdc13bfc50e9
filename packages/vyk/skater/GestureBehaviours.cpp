#include "skater/GestureBehaviours.h"

#include <cmath>
#include <cstring>

#include "Zadivo/ChannelAnimatable.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/SkaterNames.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using namespace Locomotion;
using StateGraph::IAttributeMap;

namespace {

const Intents::Name kBodySpin{"BodySpin"};
const Intents::Name kGestureIntents[4] = {"GestureDown", "GestureLeft", "GestureRight", "GestureUp"};

const Motion* BodySpinTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_body_spin); }

Zadivo::ChannelAnimatable* ChannelsOf(const Context& c) {
    Zadivo::IChannelAnimatable* found = Skater::FindOnEntity<Zadivo::IChannelAnimatable>(c);
    return found ? static_cast<Zadivo::ChannelAnimatable*>(found) : nullptr;
}

void EndSpinChannels(Zadivo::ChannelAnimatable& channels) {
    channels.EndChannelPrematurely(FsBodySpinSkaterAnim, BodySpin::kCancelBlendOut, true);
    channels.EndChannelPrematurely(BsBodySpinSkaterAnim, BodySpin::kCancelBlendOut, true);
}

}  // namespace

// ---- BodySpin -------------------------------------------------------------------------------

StateGraph::Ref<StateGraph::Instance> BodySpin::CreateInstance() const { return Skater::MakeData<Data>(); }

// Later rules of a state override earlier ones.
BodySpin::eSpinState BodySpin::NextState(eSpinState state, const Situation& s) {
    eSpinState next = state;
    switch (state) {
    case DontSpin:
        if (s.inGrind) next = CancelSpins;
        if (s.trickOrAir) next = s.grabbing ? CancelSpins : AllowSpin;
        break;
    case AllowSpin:
        if (!s.trickOrAir) next = DontSpin;
        if (s.grabbing) next = CancelSpins;
        if (std::fabs(s.spin) > kSpinThreshold) next = Spinning;
        break;
    case Spinning:
        if (!s.trickOrAir) next = DontSpin;
        if (s.grabbing) next = CancelSpins;
        if (s.inAir) next = NoNewSpins;
        break;
    case NoNewSpins:
        if (s.grabbing) next = CancelSpins;
        if (!s.inAir) next = DontSpin;
        break;
    case CancelSpins:
        if (!s.trickOrAir && s.onGround) next = DontSpin;
        break;
    }
    return next;
}

float BodySpin::BlendRate(bool frontside, float goal, float current, float rateA, float rateB) {
    const bool toA = frontside ? goal < current : goal > current;
    return toA ? rateA : rateB;
}

float BodySpin::FollowInfluence(float current, float goal, float rate, float& lastDelta, float accLimit, float stepLimit) {
    const float d = Clamp(((1.0f - rate) * current + rate * goal) - current, lastDelta - accLimit, lastDelta + accLimit);
    lastDelta = d;
    return Clamp(Clamp(current + d, current - stepLimit, current + stepLimit), 0.0f, 1.0f);
}

void BodySpin::Update(const Context& c) const {
    Data* d = DataOf<Data>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!d || !intents || !smg || !channels || !skaterAnim || !out) return;

    const Physics::eFilteredPhysicsState filtered = out->mFiltered->mFilteredPhysicsState;
    Situation s{};
    s.inAir = filtered == Physics::FILTERED_PHYSICS_STATE_AIR;
    s.inGrind = filtered == Physics::FILTERED_PHYSICS_STATE_GRIND;
    s.onGround = filtered == Physics::FILTERED_PHYSICS_STATE_GROUND;
    s.trickOrAir = s.inAir || smg->IsDoingTrick();
    s.spin = IntentValue(*intents, kBodySpin);
    if (skaterAnim->GetIsMirrored()) s.spin = -s.spin;
    const Motion* tuning = BodySpinTuning();
    const float response = Graph(tuning, &Motion::body_spin_curve, std::fabs(s.spin));
    const float target = s.spin >= 0.0f ? response : -response;
    const bool prepLand = s.inAir && smg->IsTimeToPrepareLand(c);
    const Skater::GrabState& grab = smg->GetGrabStateReadOnly();
    s.grabbing = grab.mBsHandBusy != 0 || grab.mFsHandBusy != 0;

    const eSpinState next = NextState(d->mState, s);
    switch (next) {
    case DontSpin:
    case CancelSpins: EndSpinChannels(*channels); break;
    case AllowSpin: d->mBsInfluence = d->mBsInfluenceDelta = d->mFsInfluence = d->mFsInfluenceDelta = 0.0f; break;
    case Spinning:
    case NoNewSpins: {
        if (next == Spinning) {
            Zadivo::tChannelParams params;
            params.blendOutLength = kChannelBlendOut;
            // Close to landing no new spin starts; one already playing keeps blending.
            if (s.spin > kSpinThreshold) {
                if (!channels->HasChannel(FsBodySpinSkaterAnim) && !prepLand)
                    channels->NewChannel(FsBodySpinSkaterAnim, FsBodySpinSkaterAnim, params);
                channels->EndChannelPrematurely(BsBodySpinSkaterAnim, kOtherSideBlendOut, true);
            } else if (s.spin < -kSpinThreshold) {
                if (!channels->HasChannel(BsBodySpinSkaterAnim) && !prepLand)
                    channels->NewChannel(BsBodySpinSkaterAnim, BsBodySpinSkaterAnim, params);
                channels->EndChannelPrematurely(FsBodySpinSkaterAnim, kOtherSideBlendOut, true);
            }
        }
        const float rateA = Value(tuning, &Motion::body_spin_blend_a);
        const float rateB = Value(tuning, &Motion::body_spin_blend_b);
        const float acc = Value(tuning, &Motion::body_spin_acc_limit);
        const float step = Value(tuning, &Motion::body_spin_step_limit);
        if (channels->HasChannel(FsBodySpinSkaterAnim)) {
            const float g = Clamp(target, 0.0f, 1.0f);
            const float rate = BlendRate(true, g, d->mFsInfluence, rateA, rateB);
            d->mFsInfluence = FollowInfluence(d->mFsInfluence, g, rate, d->mFsInfluenceDelta, acc, step);
            channels->SetChannelInfluence(FsBodySpinSkaterAnim, d->mFsInfluence);
        }
        if (channels->HasChannel(BsBodySpinSkaterAnim)) {
            const float g = -Clamp(target, -1.0f, 0.0f);
            const float rate = BlendRate(false, g, d->mBsInfluence, rateA, rateB);
            d->mBsInfluence = FollowInfluence(d->mBsInfluence, g, rate, d->mBsInfluenceDelta, acc, step);
            channels->SetChannelInfluence(BsBodySpinSkaterAnim, d->mBsInfluence);
        }
        break;
    }
    }
    d->mState = next;
    d->mLastRawSpin = s.spin;
}

// ---- HandBusy, EndGesture -------------------------------------------------------------------

eHandBusy ParseHand(const char* text) { return text && std::strcmp(text, "bs") == 0 ? BS_HAND : FS_HAND; }

HandBusy::HandBusy(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mHandBusy(ParseHand(a.GetString("hand", "bs"))) {}

void HandBusy::Begin(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return;
    Skater::GrabState& grab = smg->GetGrabStateWrite();
    ++(mHandBusy == BS_HAND ? grab.mBsHandBusy : grab.mFsHandBusy);
}

void HandBusy::End(const Context& c) const {
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    if (!smg) return;
    Skater::GrabState& grab = smg->GetGrabStateWrite();
    --(mHandBusy == BS_HAND ? grab.mBsHandBusy : grab.mFsHandBusy);
}

EndGesture::EndGesture(StateGraph::State* parent, const IAttributeMap& a)
    : Behaviour(parent, a), mGestureHand(ParseHand(a.GetString("hand", "bs"))) {}

void EndGesture::Begin(const Context& c) const {
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    if (!channels) return;
    channels->EndChannelPrematurely(mGestureHand == BS_HAND ? GestureLeftSkaterAnim : GestureRightSkaterAnim);
    channels->EndChannelPrematurely(GestureBothSkaterAnim);
}

// ---- CharacterGesture -----------------------------------------------------------------------

namespace {

using Slot = CharacterGesture::Slot;
using CG = CharacterGesture;

bool Odd(Skater::ISkaterMotionGraph& smg) { return (smg.GetRandomInt() & 1) != 0; }

// A slot whose Both name is its Left or its Right name, by one draw.
Slot Tossed(const Slot& row, Skater::ISkaterMotionGraph& smg) { return {Odd(smg) ? row.mLeft : row.mRight, row.mLeft, row.mRight}; }

void BuildSlots(Skater::eGestureSet set, Skater::ISkaterMotionGraph& smg, Slot (&slots)[4]) {
    switch (set) {
    case Skater::ROCK:
        slots[CG::kLeft] = {CG::kRockL_Both, CG::kRockL_Left, CG::kRockL_Right};
        slots[CG::kRight] = Tossed({CG::kRockR_Both, CG::kRockR_Left, CG::kRockR_Right}, smg);
        slots[CG::kDown] = {CG::kRockD_Both, CG::kRockD_Left, CG::kRockD_Right};
        slots[CG::kUp] = {CG::kRockU_Both, CG::kRockU_Left, CG::kRockU_Right};
        break;
    case Skater::COOL:
        slots[CG::kLeft] = {CG::kCoolL_Both, CG::kCoolL_Left, CG::kCoolL_Right};
        slots[CG::kRight] = {CG::kCoolR_Both, CG::kCoolR_Left, CG::kCoolR_Right};
        slots[CG::kDown] = {CG::kCoolD_Both, CG::kCoolD_Left, CG::kCoolD_Right};
        slots[CG::kUp] = {CG::kCoolU_Both, CG::kCoolU_Left, CG::kCoolU_Right};
        break;
    case Skater::PUNK:
        slots[CG::kLeft] = Tossed({CG::kPunkL_Both, CG::kPunkL_Left, CG::kPunkL_Right}, smg);
        slots[CG::kRight] = Tossed({CG::kPunkR_Both, CG::kPunkR_Left, CG::kPunkR_Right}, smg);
        slots[CG::kDown] = {CG::kPunkD_Both, CG::kPunkD_Left, CG::kPunkD_Right};
        slots[CG::kUp] = {CG::kPunkU_Both, CG::kPunkU_Left, CG::kPunkU_Right};
        break;
    default:
        for (Slot& slot : slots) slot = {};
        break;
    }
}

}  // namespace

void CharacterGesture::Update(const Context& c) const {
    Zadivo::Animatable* anim = AnimatableOf(c);
    Zadivo::ChannelAnimatable* channels = ChannelsOf(c);
    const Skater::ISkaterAnim* skaterAnim = Skater::FindOnEntity<Skater::ISkaterAnim>(c);
    const Intents* intents = MgIntents(c);
    Skater::ISkaterMotionGraph* smg = SkaterMg(c);
    const Physics::PhysOut* out = PhysOutOf(c);
    if (!anim || !channels || !skaterAnim || !intents || !smg || !out) return;

    Slot slots[4];
    BuildSlots(skaterAnim->GetGestureSet(), *smg, slots);
    // The last of the four intents present chooses the slot.
    bool requested = false;
    int32_t chosen = kDown;
    for (int32_t i = 0; i < 4; ++i) {
        if (!intents->HasIntent(kGestureIntents[i])) continue;
        requested = true;
        chosen = i;
    }
    bool hasLeft = channels->HasChannel(GestureLeftSkaterAnim);
    bool hasRight = channels->HasChannel(GestureRightSkaterAnim);
    if (channels->HasChannel(GestureBothSkaterAnim)) hasLeft = hasRight = true;
    const Skater::GrabState& grab = smg->GetGrabStateReadOnly();
    const bool canBoth = grab.mBsHandBusy == 0 && grab.mFsHandBusy == 0 && !hasLeft && !hasRight;
    const bool canLeft = grab.mFsHandBusy == 0 && !hasLeft;
    const bool canRight = grab.mBsHandBusy == 0 && !hasRight;
    if (requested) {
        Zadivo::tChannelParams params;
        params.blendInToFirstFrame = 1;
        params.blendOutFromLastFrame = 1;
        const Slot& slot = slots[chosen];
        if (canBoth) channels->NewChannel(GestureBothSkaterAnim, slot.mBoth, params);
        else if (canLeft) channels->NewChannel(GestureLeftSkaterAnim, slot.mLeft, params);
        else if (canRight) channels->NewChannel(GestureRightSkaterAnim, slot.mRight, params);
    }
    if (hasLeft || hasRight || requested)
        anim->AddSettableAtt(GstrDistToCogName, out->mAnimation->mCentreOfMassToDeck, false);
}

}  // namespace Vyk::Behaviours
