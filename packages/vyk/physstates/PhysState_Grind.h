#pragma once
// The five grind kinds over PhysState_Grind_Common: each orients the board its own way on the
// rail, holds it there with its own forces in its own order, rubs with its own friction, pushes
// the board off its own way when the grind fails, and jumps out at its own height and sideways
// share. The controller keeps one object of each.

#include "physstates/PhysState_Grind_Common.h"

namespace Vyk::Physics {

class PhysState_Grind_Boardslide : public PhysState_Grind_Common {
public:
    using PhysState_Grind_Common::PhysState_Grind_Common;
    using PhysState_Grind_Common::GetTypeString;

    static constexpr float kVerticalJump = 2.61f;
    static constexpr float kLedgeSideJumpScalar = 0.9f;
    static constexpr float kCentreForce = 201.0f;       // N back over the rail while a jump is prepared
    static constexpr float kCentreDistance = 0.12f;     // m off the rail before it pulls
    static constexpr float kTranslationForce = 25.0f;   // N per unit of translation input

    ePhysicsState GetType() const override { return PHYSICS_STATE_GRIND_BOARDSLIDE; }
    void Enter() override;
    void FillPhysOut(PhysOut* out) const override;
    bool UserTriggeredExit() const override;
    float GetGeometrySideJumpScalar() const override;
    float GetVerticalJump() const override { return kVerticalJump; }
    void Update_Contact() override;
    void Update_InvoluntaryExit() override;
    const char* GetTypeString(eGrindSubstate substate) const override;

    Vec3 ApplyTranslation();
    bool IsPreparingToJump() const { return mPreparingToJump; }
    bool AppliesWipeoutImpulse() const { return mApplyWipeoutImpulse; }

private:
    Vec3 mWipeoutImpulse{0.0f, 0.0f, 0.0f};
    bool mApplyWipeoutImpulse = false;  // nothing sets it; cleared and published
    bool mPreparingToJump = false;
};

class PhysState_Grind_5050 : public PhysState_Grind_Common {
public:
    using PhysState_Grind_Common::PhysState_Grind_Common;
    using PhysState_Grind_Common::GetTypeString;

    static constexpr float kSideJumpScalar = 0.5f;
    static constexpr float kTruckControlThreshold = 0.12f;  // up-down control above which it steers

    ePhysicsState GetType() const override { return PHYSICS_STATE_GRIND_5050; }
    void FillPhysOut(PhysOut* out) const override;
    float GetGeometrySideJumpScalar() const override { return kSideJumpScalar; }
    void Update_Contact() override;
    void Update_InvoluntaryExit() override;
    const char* GetTypeString(eGrindSubstate substate) const override;

    Mat CalcTargetFrame() const;
};

class PhysState_Grind_Tipslide : public PhysState_Grind_Common {
public:
    using PhysState_Grind_Common::PhysState_Grind_Common;
    using PhysState_Grind_Common::GetTypeString;

    static constexpr float kVerticalJump = 2.61f;
    static constexpr float kSideJumpScalar = 0.5f;
    static constexpr float kStabilityNudge = 37.0f;         // N toward the rail
    static constexpr float kGrabbedStabilityNudge = 39.0f;  // while the grab holds the tip

    static float GetTipslideTiltRad() { return 0.34906587f; }

    ePhysicsState GetType() const override { return PHYSICS_STATE_GRIND_TIPSLIDE; }
    void FillPhysOut(PhysOut* out) const override;
    float GetGeometrySideJumpScalar() const override { return kSideJumpScalar; }
    float GetVerticalJump() const override { return kVerticalJump; }
    void Update_Contact() override;
    void Update_InvoluntaryExit() override;
    const char* GetTypeString(eGrindSubstate substate) const override;

    Vec3 ApplyStabilityNudge();
};

class PhysState_Grind_5_O : public PhysState_Grind_Common {
public:
    using PhysState_Grind_Common::PhysState_Grind_Common;
    using PhysState_Grind_Common::GetTypeString;

    static constexpr float kSideJumpScalar = 0.5f;
    static constexpr float kSidewaysExitMinAngle = 0.23f;  // |forward . skew| above which a fat rail pushes sideways

    ePhysicsState GetType() const override { return PHYSICS_STATE_GRIND_5_O; }
    void FillPhysOut(PhysOut* out) const override;
    float GetGeometrySideJumpScalar() const override { return kSideJumpScalar; }
    void Update_Contact() override;
    void Update_InvoluntaryExit() override;
    const char* GetTypeString(eGrindSubstate substate) const override;
};

class PhysState_Grind_Backslash : public PhysState_Grind_Common {
public:
    using PhysState_Grind_Common::PhysState_Grind_Common;
    using PhysState_Grind_Common::GetTypeString;

    static constexpr float kSideJumpScalar = 0.9f;

    static float GetBackslashTiltRad() { return 0.733038306f; }

    ePhysicsState GetType() const override { return PHYSICS_STATE_GRIND_BACKSLASH; }
    void FillPhysOut(PhysOut* out) const override;
    float GetGeometrySideJumpScalar() const override { return kSideJumpScalar; }
    void Update_Contact() override;
    void Update_InvoluntaryExit() override;
    const char* GetTypeString(eGrindSubstate substate) const override;
};

// The tipslide's and backslash's target: the grind normal tilted about the rail away from the
// side the deck lies on, the right axis along the rail.
zt::math::fpu::Matrix44AffineTemplate<float> TiltedGrindFrame(const PhysState_Grind_Common& state,
                                                               const GrindInvestigation& investigation,
                                                               const zt::math::fpu::Matrix44AffineTemplate<float>& deck,
                                                               float tiltRad);

}  // namespace Vyk::Physics
