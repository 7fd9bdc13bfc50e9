#include "code/entity/RumbleManager.h"

#include <cmath>
#include <iterator>

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSystemUtil.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "physout/PhysOut.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PointGraphEval.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Input {

namespace {

using Attrib::Gen::rumble;
using Physics::PhysOut;

constexpr float kSilent = 1.0f / 65536.0f;  // both frequencies within this of zero send nothing

// Positions in the records arrays, by physics surface, grind category and riding category.
constexpr int32_t kPhysSurfaceRecord[] = {2, 3, 6, 4, 5, 0, 1, 7, 6};
constexpr int32_t kGrindRecord[] = {4, 2, 3, 1, 9, 8, 4, 6, 12, 13, 10, 14, 11, 5, 0};
constexpr int32_t kRidingRecord[] = {5, 4, 3, 2, 1, 0, 12, 9, 11, 6, 7, 10, 8, 6};

// Words of a sound-map entry: the riding category is the second, the grind category the fifth.
constexpr uint32_t kRidingWord = 1;
constexpr uint32_t kGrindWord = 4;

template <int32_t N> int32_t Select(const int32_t (&table)[N], int64_t value) {
    return value >= 0 && value < N ? table[value] : -1;
}

tRumbleInfo Record(const rumble& atts, bool (rumble::*records)(Attrib::Gen::RumbleRecord&, uint32_t) const,
                   int32_t position) {
    Attrib::Gen::RumbleRecord record{};
    if (position < 0 || !(atts.*records)(record, uint32_t(position))) return {};
    return {record.mHighFreq, record.mLowFreq, record.mDecay};
}

// The sound map's category word of a surface's material, or -1 without the sound tuning.
int64_t SoundCategory(Physics::tAudioSurfaceType surface, uint32_t word) {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::aud_general* sound = tuning ? tuning->aud_general_mapping : nullptr;
    if (!sound) return -1;
    const uint8_t* bytes = sound->sfx_map(Audio::AudioSystemUtil::GetAudioMaterial(surface)).mBytes + word * 4;
    return int64_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
}

// Where v lies in (min, max) as t = (v - min) / (max - min), unclamped above; nothing at or below
// min, or when the range is empty.
bool InRange(float v, float min, float max, float& t) {
    if (!(v > min) || !(max > min)) return false;
    t = (v - min) / (max - min);
    return true;
}

float Curve(const Attrib::Gen::Curve8& curve, float t) { return PointGraphEval::Evaluate(8, curve.mX, curve.mY, t); }

// A channel of the default tuning: its curves at the value's place in the range, and the decay.
tRumbleInfo Channel(const Attrib::Gen::Curve8& low, const Attrib::Gen::Curve8& high, float v, float min, float max,
                    float decay) {
    float t = 0.0f;
    if (!InRange(v, min, max, t)) return {};
    return {Curve(high, t), Curve(low, t), decay};
}

bool Audible(const tRumbleInfo& info) {
    const bool silent = std::fabs(info.HighFreq) < kSilent && std::fabs(info.LowFreq) < kSilent;
    return !silent && info.Decay != 0.0f;
}

rumble* Bind(const char* collection) { return new rumble(Attrib::StringToKey(collection), 0); }

}  // namespace

RumbleDataMapper::RumbleDataMapper()
    : grindTruckAtts(Bind("grind_truck")),
      grindDeckAtts(Bind("grind_deck")),
      brakeFootAtts(Bind("brake_foot")),
      brakeDeckAtts(Bind("brake_deck")),
      ridingAtts(Bind("riding")),
      mDefaultAtts(Bind("default")) {}

RumbleDataMapper::~RumbleDataMapper() {
    for (rumble* atts : {grindTruckAtts, grindDeckAtts, brakeFootAtts, brakeDeckAtts, ridingAtts, mDefaultAtts}) delete atts;
}

const rumble& RumbleDataMapper::GetDefault() const {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return tuning && tuning->rumble_default ? *tuning->rumble_default : *mDefaultAtts;
}

tRumbleInfo RumbleDataMapper::GetPhysSurfaceRumble(const rumble& atts, Physics::tPhysicsSurfaceType surface) const {
    return Record(atts, &rumble::physics_surface_rumble, Select(kPhysSurfaceRecord, surface));
}

tRumbleInfo RumbleDataMapper::GetAudioSurfaceRumble(const rumble& atts, Physics::tAudioSurfaceType surface) const {
    if (surface == Physics::eAudioSurfaceType_Undefined) return {};
    return Record(atts, &rumble::audio_surface_rumble, Select(kRidingRecord, SoundCategory(surface, kRidingWord)));
}

tRumbleInfo RumbleDataMapper::GetGrindSurfaceRumble(const rumble& atts, Physics::tAudioSurfaceType surface) const {
    if (surface == Physics::eAudioSurfaceType_Undefined) return Record(atts, &rumble::grind_surface_rumble, 0);
    return Record(atts, &rumble::grind_surface_rumble, Select(kGrindRecord, SoundCategory(surface, kGrindWord)));
}

void RumbleManager::Update(const PhysOut& out, int32_t player) {
    UpdateSurface(out, player);
    UpdateImpactStatus(out, player);
}

void RumbleManager::UpdateSurface(const PhysOut& out, int32_t player) {
    const Physics::PhysOut_Collision& contact = *out.mCollision;
    const Physics::eFilteredPhysicsState state = out.mFiltered->mFilteredPhysicsState;
    tRumbleInfo info;
    const rumble* range = nullptr;  // whose speed range scales the surface
    if (state == Physics::FILTERED_PHYSICS_STATE_GRIND) {
        range = mDataMapper.grindTruckAtts;
        if (contact.mIsFrontTruckInContact)
            info = mDataMapper.GetGrindSurfaceRumble(*range, contact.mFrontTruckAudioSurfaceType);
        else if (contact.mIsBackTruckInContact)
            info = mDataMapper.GetGrindSurfaceRumble(*range, contact.mBackTruckAudioSurfaceType);
        if (contact.mIsDeckInContact) {
            range = mDataMapper.grindDeckAtts;
            info = mDataMapper.GetGrindSurfaceRumble(*range, contact.mDeckAudioSurfaceType);
        }
    } else if (out.mState->mIsFootBraking) {
        range = mDataMapper.brakeFootAtts;
        info = mDataMapper.GetPhysSurfaceRumble(*range, contact.mPhysicsSurfaceType);
    } else if (out.mState->mIsManualBraking) {
        range = mDataMapper.brakeDeckAtts;
        info = mDataMapper.GetPhysSurfaceRumble(*range, contact.mPhysicsSurfaceType);
    } else if (state == Physics::FILTERED_PHYSICS_STATE_GROUND) {
        range = mDataMapper.ridingAtts;
        info = mDataMapper.GetAudioSurfaceRumble(*range, contact.mWheelAudioSurfaceType[0]);
    }
    float k = 0.0f;
    if (range) InRange(out.mSkateboardMotion->mSkateboardSurfaceSpeed, range->speed_min(), range->speed_max(), k);
    info.HighFreq *= k;
    info.LowFreq *= k;

    const rumble& tuning = mDataMapper.GetDefault();
    float t = 0.0f;
    if (InRange(std::fabs(out.mSkateboardMotion->mSpeedWobbleEffect), tuning.wobble_min(), tuning.wobble_max(), t)) {
        info.HighFreq += Curve(tuning.wobble_high_curve(), t);
        info.LowFreq += Curve(tuning.wobble_low_curve(), t);
    }
    if (!Audible(info) || !mBroadcaster) return;
    cMsgRumble message(info.LowFreq, info.HighFreq, info.Decay, player);
    mBroadcaster->Post(message);
}

void RumbleManager::UpdateImpactStatus(const PhysOut& out, int32_t player) {
    const rumble& r = mDataMapper.GetDefault();
    const Physics::eFilteredPhysicsState s = out.mFiltered->mFilteredPhysicsState;
    tRumbleInfo channels[4];

    float force = 0.0f;
    for (float f : out.mAudio->mAveragedSkeletonCollisionInfo.mContactForce) force += f;
    channels[0] = Channel(r.impact_low_curve(), r.impact_high_curve(), force, r.impact_min(), r.impact_max(),
                          r.impact_decay());
    if (s != Physics::FILTERED_PHYSICS_STATE_WIPEOUT && !out.mState->mPhysicsRequestsWipeout) {
        channels[0].HighFreq *= r.impact_scale_upright();
        channels[0].LowFreq *= r.impact_scale_upright();
    }

    if (s == Physics::FILTERED_PHYSICS_STATE_GROUND && out.mState->mPhysicsStateCategory == Physics::PHYSICS_CATEGORY_AIR) {
        const float v = std::fabs(zt::math::fpu::Dot(out.mSystemReckoning->mCentreOfMassVelocity, out.mGround->mGroundUpVector));
        channels[2] = Channel(r.landing_low_curve(), r.landing_high_curve(), v, r.landing_min(), r.landing_max(),
                              r.landing_decay());
    } else if (out.mSkateboardMotion->mIsPhysicallyPushing) {
        const Physics::Vec3& a = out.mSkateboardMotion->mEmpericalDeckAcceleration;
        channels[2] = Channel(r.push_low_curve(), r.push_high_curve(), std::sqrt(zt::math::fpu::Dot(a, a)), r.push_min(),
                              r.push_max(), r.push_decay());
    }

    if (s != Physics::FILTERED_PHYSICS_STATE_WIPEOUT && s != Physics::FILTERED_PHYSICS_STATE_GRIND) {
        channels[1] = Channel(r.deck_low_curve(), r.deck_high_curve(), out.mAudio->mAveragedDeckContactForce,
                              r.deck_min(), r.deck_max(), r.deck_decay());
        if (s != Physics::FILTERED_PHYSICS_STATE_AIR)
            channels[3] = Channel(r.slide_low_curve(), r.slide_high_curve(), out.mAudio->mWheelSlide, r.slide_min(),
                                  r.slide_max(), r.slide_decay());
    }

    if (!mBroadcaster) return;
    for (int32_t channel = 0; channel < int32_t(std::size(channels)); ++channel) {
        const tRumbleInfo& info = channels[channel];
        // In the air channel 3 goes out zeroed every step: it stops a slide rumble still playing.
        if (!Audible(info) && !(channel == 3 && s == Physics::FILTERED_PHYSICS_STATE_AIR)) continue;
        cMsgRumbleChannel message(info.LowFreq, info.HighFreq, info.Decay, channel, player);
        mBroadcaster->Post(message);
    }
}

}  // namespace Vyk::Input
