#pragma once
// How the board takes the rail when a grind starts: the velocity it keeps, how hard it hit, the
// impacts and crossings that end in a wipeout instead, and the few steps in which a tipslide out
// of a fast 5-0 or a loose grind counts as grabbed. Runs on the grind record after the balance.

#include <cstdint>
#include <optional>

#include "physout/PhysOutTuning.h"
#include "physsystems/Wipeout.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct GrindInvestigation;
struct ProcessedPhysIn;

// physics_grinds and physics_wipeout, as the engagement reads them.
struct GrindEngagementTuning {
    TuningCurve<4> mGroundEngageGraph;  // share of the along-rail velocity kept, by the vertical approach
    float mGrindImpactWipeoutSpeed;     // m/s of velocity change; above it a grind start is a wipeout
};

const GrindEngagementTuning& DefaultGrindEngagementTuning();
// physics_grinds and physics_wipeout "default" when the vault has them, our defaults otherwise.
GrindEngagementTuning GrindEngagementTuningFromAttributes();

class GrindEngagement {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr int kTipslideGrabFrames = 8;
    static constexpr float kTipslideGrabMinDeckSpeed = 1.8f;
    static constexpr float kDropMaxDeckSpeed = 1.45f;
    static constexpr float kOffBalanceUpAlongRail = 0.5f;
    static constexpr float kMaxCrossingSpeedSq = 49.0f;  // 7 m/s across the rail

    // The processed input is written: a wipeout here marks the skater as wiping out.
    GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout);  // tuning from the vault at each use
    GrindEngagement(ProcessedPhysIn* processedPhysIn, class Wipeout* wipeout, const GrindEngagementTuning& tuning);

    void Update(GrindInvestigation& investigation);  // impact cleared, grab, engagement, impact

    bool DropCondition() const;  // balance held and a slow deck: a drop-in
    bool CheckForOffBalance(const GrindInvestigation& investigation) const;
    void Wipeout(GrindInvestigation& investigation, WipeoutType type);  // no grind, the request raised

    void ConsiderGrabbingTipslide(GrindInvestigation& investigation);
    Vec3 DecideEngagement(GrindInvestigation& investigation);  // the velocity change the grind start makes
    void MeasureImpact(GrindInvestigation& investigation, const Vec3& velocityChange);

    int32_t GetTipslideGrabTimer() const { return mTipslideGrabTimer; }

private:
    GrindEngagementTuning Tuning() const;

    ProcessedPhysIn* mProcessedPhysIn;
    class Wipeout* mWipeout;
    int32_t mTipslideGrabTimer = 0;
    std::optional<GrindEngagementTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
