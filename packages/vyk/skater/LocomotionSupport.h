#pragma once
// What the locomotion behaviours (pushing, power slides, turning, crouching) share: the skater's
// components from a context, intent values, the tuning records read anew at every use, their
// graphs, and quotients whose divisor comes from data.

#include <cmath>

#include "Zadivo/Animatable.h"
#include "dizov/SingletonHolder.h"
#include "entitytypes/Intents.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PointGraphEval.h"
#include "skater/NodeSupport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk::Behaviours::Locomotion {

using StateGraph::Context;
using Motion = Attrib::Gen::anim_motion;
using Carving = Attrib::Gen::anim_carving;

template <typename D> D* DataOf(const Context& c) { return static_cast<D*>(c.mInstance); }
inline float StepSeconds(const Context& c) { return c.mController ? c.mController->GetDeltaTime() : 0.0f; }

inline Intents* MgIntents(const Context& c) {
    IMotionGraph* mg = Skater::FindOnEntity<IMotionGraph>(c);
    return mg ? &mg->GetMotionGraphIntents() : nullptr;
}
inline Skater::ISkaterMotionGraph* SkaterMg(const Context& c) { return Skater::FindOnEntity<Skater::ISkaterMotionGraph>(c); }
inline Physics::PhysOut* PhysOutOf(const Context& c) {
    Physics::IPhysical* physical = Skater::FindOnEntity<Physics::IPhysical>(c);
    return physical ? physical->GetPhysOut() : nullptr;
}
// The interface is the animatable's own base, as every animatable registers it.
inline Zadivo::Animatable* AnimatableOf(const Context& c) {
    Zadivo::IAnimatable* found = Skater::FindOnEntity<Zadivo::IAnimatable>(c);
    return found ? static_cast<Zadivo::Animatable*>(found) : nullptr;
}

// The intent's value, 0 when the set lacks it.
inline float IntentValue(const Intents& intents, const Intents::Name& name) {
    float value = 0.0f;
    intents.HasIntent(name, value);
    return value;
}

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// num / den when the divisor is a positive finite number; otherwise the caller's end of the range
// the quotient is clamped to, so nothing infinite or NaN leaves a behaviour.
inline bool UsableDivisor(float den) { return den > 0.0f && std::isfinite(den); }
inline float GuardedQuotient(float num, float den, float fallback) { return UsableDivisor(den) ? num / den : fallback; }
// A quotient clamped to [lo, hi] whose divisor may be unusable: then the end the numerator's sign
// points to, as for a vanishing positive divisor (0 for a zero numerator, within the range).
inline float ClampedQuotient(float num, float den, float lo, float hi) {
    if (UsableDivisor(den)) return Clamp(num / den, lo, hi);
    if (num > 0.0f) return hi;
    if (num < 0.0f) return lo;
    return Clamp(0.0f, lo, hi);
}

// The global tuning record, or null without the tuning collection.
template <typename R> const R* Tuning(R* GlobalAttributeCollection::*member) {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return tuning ? tuning->*member : nullptr;
}
// A value of a record, 0 without the record.
template <typename R> float Value(const R* record, const be<float>& (R::*field)() const) {
    return record ? float((record->*field)()) : 0.0f;
}
// A graph of a record evaluated at x; 0 without the record.
template <typename R, typename C> float Graph(const R* record, const C& (R::*field)() const, float x) {
    if (!record) return 0.0f;
    const C& curve = (record->*field)();
    constexpr int n = int(sizeof(C::mX) / sizeof(C::mX[0]));
    return PointGraphEval::Evaluate(n, curve.mX, curve.mY, x);
}

inline const Motion* PushingTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_pushing); }
inline const Motion* PowerSlideTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_power_slide); }
inline const Motion* KickturnTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_kickturn); }
inline const Motion* CrouchingTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_crouching); }
inline const Motion* AutoPumpTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_auto_pump); }
inline const Motion* AnimPumpTuning() { return Tuning(&GlobalAttributeCollection::anim_motion_anim_pump); }
inline const Carving* CarvingTuning() { return Tuning(&GlobalAttributeCollection::anim_carving_default); }

}  // namespace Vyk::Behaviours::Locomotion
