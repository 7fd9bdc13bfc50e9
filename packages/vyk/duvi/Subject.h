#pragma once
// The skater as the camera director sees it: what the game writes into it each step and every
// camera object reads. Anchors are the pivot points a shot may turn the arm about (their velocities
// and angular velocities beside them), reference positions the points of the body a shot frames
// (head, hips, grind, centre of mass, board, trajectory, anchor), compass norths the headings a
// shot's arm is measured from. Indexed access must stay below the array's count.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Duvi {

class ISubject {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Vector2 = zt::math::fpu::Vector2Template<float>;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

    virtual ~ISubject() = default;
    virtual void SetAnchorPosition(uint32_t i, const Vector3& v) = 0;
    virtual void SetAnchorVelocity(uint32_t i, const Vector3& v) = 0;
    virtual void SetAnchorAngularVelocity(uint32_t i, const Vector3& v) = 0;
    virtual void SetReferencePosition(uint32_t i, const Vector3& v) = 0;
    virtual void SetCompassNorth(uint32_t i, float v) = 0;
    virtual void SetSubjectTransform(const Matrix44Affine& v) = 0;
    virtual void SetSkateboardEffectiveTransform(const Matrix44Affine& v) = 0;
    virtual void SetSkeletonRootMatrix(const Matrix44Affine& v) = 0;
    virtual void SetSkateboardPosition(const Vector3& v) = 0;
    virtual void SetSkateboardVelocity(const Vector3& v) = 0;
    virtual void SetSkateboardAngularVelocity(const Vector3& v) = 0;
    virtual void SetTrajectoryStartPosition(const Vector3& v) = 0;
    virtual void SetTrajectoryStartNormal(const Vector3& v) = 0;
    virtual void SetTrajectoryEndPosition(const Vector3& v) = 0;
    virtual void SetTrajectoryEndNormal(const Vector3& v) = 0;
    virtual void SetTrajectoryApexPosition(const Vector3& v) = 0;
    virtual void SetTrajectoryTargetHeading(const Vector3& v) = 0;
    virtual void SetGrindPrimitiveDirection(const Vector3& v) = 0;
    virtual void SetSkeletonHipsLook(const Vector3& v) = 0;
    virtual void SetSkeletonHipsPos(const Vector3& v) = 0;
    virtual void SetGroundNormalCurrent(const Vector3& v) = 0;
    virtual void SetGroundNormalLastValid(const Vector3& v) = 0;
    virtual void SetUpVector(const Vector3& v) = 0;
    virtual void SetLookStickPosition(const Vector2& v) = 0;
    virtual void SetPumpingAcceleration(float v) = 0;
    virtual void SetCentreOfMassToDeck(float v) = 0;
    virtual void SetAnimationInputLean(float v) = 0;
    virtual void SetAnimationTurn(float v) = 0;
    virtual void SetInputTurn(float v) = 0;
    virtual void SetInputKickturn(float v) = 0;
    virtual void SetTrajectoryElapsed(float v) = 0;
    virtual void SetTrajectoryEndTime(float v) = 0;
    virtual void SetTrajectoryApexTime(float v) = 0;
    virtual void SetPaintedRegionBlendValue(float v) = 0;
    virtual void SetTrajectoryValid(bool v) = 0;
    virtual void SetHasTeleported(bool v) = 0;
    virtual void SetIsWipingOut(bool v) = 0;
    virtual void SetIsWipeoutOver(bool v) = 0;
    virtual void SetIsStartingToJump(bool v) = 0;
    virtual void SetIsRidingFakie(bool v) = 0;
    virtual void SetIsInGroundAnimationState(bool v) = 0;
    virtual void SetIsInGroundPhysicsState(bool v) = 0;
    virtual void SetIsAnticipating(bool v) = 0;
    virtual void SetIsInManual(bool v) = 0;
    virtual void SetIsPhysicallyPushing(bool v) = 0;
    virtual void SetIsAtPushableSpeed(bool v) = 0;
    virtual void SetIsMirrored(bool v) = 0;
    virtual void SetIsGrinding(bool v) = 0;
    virtual void SetIsGrindForwards(bool v) = 0;
    virtual const Vector3& GetAnchorPosition(uint32_t i) const = 0;
    virtual uint32_t GetAnchorPositionCount() const = 0;
    virtual const Vector3& GetAnchorVelocity(uint32_t i) const = 0;
    virtual uint32_t GetAnchorVelocityCount() const = 0;
    virtual const Vector3& GetAnchorAngularVelocity(uint32_t i) const = 0;
    virtual uint32_t GetAnchorAngularVelocityCount() const = 0;
    virtual const Vector3& GetReferencePosition(uint32_t i) const = 0;
    virtual uint32_t GetReferencePositionCount() const = 0;
    virtual const float& GetCompassNorth(uint32_t i) const = 0;
    virtual uint32_t GetCompassNorthCount() const = 0;
    virtual const Matrix44Affine& GetSubjectTransform() const = 0;
    virtual const Matrix44Affine& GetSkateboardEffectiveTransform() const = 0;
    virtual const Matrix44Affine& GetSkeletonRootMatrix() const = 0;
    virtual const Vector3& GetSkateboardPosition() const = 0;
    virtual const Vector3& GetSkateboardVelocity() const = 0;
    virtual const Vector3& GetSkateboardAngularVelocity() const = 0;
    virtual const Vector3& GetTrajectoryStartPosition() const = 0;
    virtual const Vector3& GetTrajectoryStartNormal() const = 0;
    virtual const Vector3& GetTrajectoryEndPosition() const = 0;
    virtual const Vector3& GetTrajectoryEndNormal() const = 0;
    virtual const Vector3& GetTrajectoryApexPosition() const = 0;
    virtual const Vector3& GetTrajectoryTargetHeading() const = 0;
    virtual const Vector3& GetGrindPrimitiveDirection() const = 0;
    virtual const Vector3& GetSkeletonHipsLook() const = 0;
    virtual const Vector3& GetSkeletonHipsPos() const = 0;
    virtual const Vector3& GetGroundNormalCurrent() const = 0;
    virtual const Vector3& GetGroundNormalLastValid() const = 0;
    virtual const Vector3& GetUpVector() const = 0;
    virtual const Vector2& GetLookStickPosition() const = 0;
    virtual const float& GetPumpingAcceleration() const = 0;
    virtual const float& GetCentreOfMassToDeck() const = 0;
    virtual const float& GetAnimationInputLean() const = 0;
    virtual const float& GetAnimationTurn() const = 0;
    virtual const float& GetInputTurn() const = 0;
    virtual const float& GetInputKickturn() const = 0;
    virtual const float& GetTrajectoryElapsed() const = 0;
    virtual const float& GetTrajectoryEndTime() const = 0;
    virtual const float& GetTrajectoryApexTime() const = 0;
    virtual const float& GetPaintedRegionBlendValue() const = 0;
    virtual const bool& GetTrajectoryValid() const = 0;
    virtual const bool& GetHasTeleported() const = 0;
    virtual const bool& GetIsWipingOut() const = 0;
    virtual const bool& GetIsWipeoutOver() const = 0;
    virtual const bool& GetIsStartingToJump() const = 0;
    virtual const bool& GetIsRidingFakie() const = 0;
    virtual const bool& GetIsInGroundAnimationState() const = 0;
    virtual const bool& GetIsInGroundPhysicsState() const = 0;
    virtual const bool& GetIsAnticipating() const = 0;
    virtual const bool& GetIsInManual() const = 0;
    virtual const bool& GetIsPhysicallyPushing() const = 0;
    virtual const bool& GetIsAtPushableSpeed() const = 0;
    virtual const bool& GetIsMirrored() const = 0;
    virtual const bool& GetIsGrinding() const = 0;
    virtual const bool& GetIsGrindForwards() const = 0;
};

// Plain storage; the arrays come from the camera memory category.
class Subject : public ISubject {
public:
    Subject(uint32_t anchorCount, uint32_t referenceCount, uint32_t compassNorthCount);
    ~Subject() override;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    // False when an array could not be allocated (its count is then 0).
    bool IsValid() const { return mValid; }

    void SetAnchorPosition(uint32_t i, const Vector3& v) override { mAnchorPositions[i] = v; }
    void SetAnchorVelocity(uint32_t i, const Vector3& v) override { mAnchorVelocities[i] = v; }
    void SetAnchorAngularVelocity(uint32_t i, const Vector3& v) override { mAnchorAngularVelocities[i] = v; }
    void SetReferencePosition(uint32_t i, const Vector3& v) override { mReferencePositions[i] = v; }
    void SetCompassNorth(uint32_t i, float v) override { mCompassNorths[i] = v; }
    void SetSubjectTransform(const Matrix44Affine& v) override { mSubjectTransform = v; }
    void SetSkateboardEffectiveTransform(const Matrix44Affine& v) override { mSkateboardEffectiveTransform = v; }
    void SetSkeletonRootMatrix(const Matrix44Affine& v) override { mSkeletonRootMatrix = v; }
    void SetSkateboardPosition(const Vector3& v) override { mSkateboardPosition = v; }
    void SetSkateboardVelocity(const Vector3& v) override { mSkateboardVelocity = v; }
    void SetSkateboardAngularVelocity(const Vector3& v) override { mSkateboardAngularVelocity = v; }
    void SetTrajectoryStartPosition(const Vector3& v) override { mTrajectoryStartPosition = v; }
    void SetTrajectoryStartNormal(const Vector3& v) override { mTrajectoryStartNormal = v; }
    void SetTrajectoryEndPosition(const Vector3& v) override { mTrajectoryEndPosition = v; }
    void SetTrajectoryEndNormal(const Vector3& v) override { mTrajectoryEndNormal = v; }
    void SetTrajectoryApexPosition(const Vector3& v) override { mTrajectoryApexPosition = v; }
    void SetTrajectoryTargetHeading(const Vector3& v) override { mTrajectoryTargetHeading = v; }
    void SetGrindPrimitiveDirection(const Vector3& v) override { mGrindPrimitiveDirection = v; }
    void SetSkeletonHipsLook(const Vector3& v) override { mSkeletonHipsLook = v; }
    void SetSkeletonHipsPos(const Vector3& v) override { mSkeletonHipsPos = v; }
    void SetGroundNormalCurrent(const Vector3& v) override { mGroundNormalCurrent = v; }
    void SetGroundNormalLastValid(const Vector3& v) override { mGroundNormalLastValid = v; }
    void SetUpVector(const Vector3& v) override { mUpVector = v; }
    void SetLookStickPosition(const Vector2& v) override { mLookStickPosition = v; }
    void SetPumpingAcceleration(float v) override { mPumpingAcceleration = v; }
    void SetCentreOfMassToDeck(float v) override { mCentreOfMassToDeck = v; }
    void SetAnimationInputLean(float v) override { mAnimationInputLean = v; }
    void SetAnimationTurn(float v) override { mAnimationTurn = v; }
    void SetInputTurn(float v) override { mInputTurn = v; }
    void SetInputKickturn(float v) override { mInputKickturn = v; }
    void SetTrajectoryElapsed(float v) override { mTrajectoryElapsed = v; }
    void SetTrajectoryEndTime(float v) override { mTrajectoryEndTime = v; }
    void SetTrajectoryApexTime(float v) override { mTrajectoryApexTime = v; }
    void SetPaintedRegionBlendValue(float v) override { mPaintedRegionBlendValue = v; }
    void SetTrajectoryValid(bool v) override { mTrajectoryValid = v; }
    void SetHasTeleported(bool v) override { mHasTeleported = v; }
    void SetIsWipingOut(bool v) override { mIsWipingOut = v; }
    void SetIsWipeoutOver(bool v) override { mIsWipeoutOver = v; }
    void SetIsStartingToJump(bool v) override { mIsStartingToJump = v; }
    void SetIsRidingFakie(bool v) override { mIsRidingFakie = v; }
    void SetIsInGroundAnimationState(bool v) override { mIsInGroundAnimationState = v; }
    void SetIsInGroundPhysicsState(bool v) override { mIsInGroundPhysicsState = v; }
    void SetIsAnticipating(bool v) override { mIsAnticipating = v; }
    void SetIsInManual(bool v) override { mIsInManual = v; }
    void SetIsPhysicallyPushing(bool v) override { mIsPhysicallyPushing = v; }
    void SetIsAtPushableSpeed(bool v) override { mIsAtPushableSpeed = v; }
    void SetIsMirrored(bool v) override { mIsMirrored = v; }
    void SetIsGrinding(bool v) override { mIsGrinding = v; }
    void SetIsGrindForwards(bool v) override { mIsGrindForwards = v; }
    const Vector3& GetAnchorPosition(uint32_t i) const override { return mAnchorPositions[i]; }
    uint32_t GetAnchorPositionCount() const override { return mAnchorCount; }
    const Vector3& GetAnchorVelocity(uint32_t i) const override { return mAnchorVelocities[i]; }
    uint32_t GetAnchorVelocityCount() const override { return mAnchorCount; }
    const Vector3& GetAnchorAngularVelocity(uint32_t i) const override { return mAnchorAngularVelocities[i]; }
    uint32_t GetAnchorAngularVelocityCount() const override { return mAnchorCount; }
    const Vector3& GetReferencePosition(uint32_t i) const override { return mReferencePositions[i]; }
    uint32_t GetReferencePositionCount() const override { return mReferencePositionCount; }
    const float& GetCompassNorth(uint32_t i) const override { return mCompassNorths[i]; }
    uint32_t GetCompassNorthCount() const override { return mCompassNorthCount; }
    const Matrix44Affine& GetSubjectTransform() const override { return mSubjectTransform; }
    const Matrix44Affine& GetSkateboardEffectiveTransform() const override { return mSkateboardEffectiveTransform; }
    const Matrix44Affine& GetSkeletonRootMatrix() const override { return mSkeletonRootMatrix; }
    const Vector3& GetSkateboardPosition() const override { return mSkateboardPosition; }
    const Vector3& GetSkateboardVelocity() const override { return mSkateboardVelocity; }
    const Vector3& GetSkateboardAngularVelocity() const override { return mSkateboardAngularVelocity; }
    const Vector3& GetTrajectoryStartPosition() const override { return mTrajectoryStartPosition; }
    const Vector3& GetTrajectoryStartNormal() const override { return mTrajectoryStartNormal; }
    const Vector3& GetTrajectoryEndPosition() const override { return mTrajectoryEndPosition; }
    const Vector3& GetTrajectoryEndNormal() const override { return mTrajectoryEndNormal; }
    const Vector3& GetTrajectoryApexPosition() const override { return mTrajectoryApexPosition; }
    const Vector3& GetTrajectoryTargetHeading() const override { return mTrajectoryTargetHeading; }
    const Vector3& GetGrindPrimitiveDirection() const override { return mGrindPrimitiveDirection; }
    const Vector3& GetSkeletonHipsLook() const override { return mSkeletonHipsLook; }
    const Vector3& GetSkeletonHipsPos() const override { return mSkeletonHipsPos; }
    const Vector3& GetGroundNormalCurrent() const override { return mGroundNormalCurrent; }
    const Vector3& GetGroundNormalLastValid() const override { return mGroundNormalLastValid; }
    const Vector3& GetUpVector() const override { return mUpVector; }
    const Vector2& GetLookStickPosition() const override { return mLookStickPosition; }
    const float& GetPumpingAcceleration() const override { return mPumpingAcceleration; }
    const float& GetCentreOfMassToDeck() const override { return mCentreOfMassToDeck; }
    const float& GetAnimationInputLean() const override { return mAnimationInputLean; }
    const float& GetAnimationTurn() const override { return mAnimationTurn; }
    const float& GetInputTurn() const override { return mInputTurn; }
    const float& GetInputKickturn() const override { return mInputKickturn; }
    const float& GetTrajectoryElapsed() const override { return mTrajectoryElapsed; }
    const float& GetTrajectoryEndTime() const override { return mTrajectoryEndTime; }
    const float& GetTrajectoryApexTime() const override { return mTrajectoryApexTime; }
    const float& GetPaintedRegionBlendValue() const override { return mPaintedRegionBlendValue; }
    const bool& GetTrajectoryValid() const override { return mTrajectoryValid; }
    const bool& GetHasTeleported() const override { return mHasTeleported; }
    const bool& GetIsWipingOut() const override { return mIsWipingOut; }
    const bool& GetIsWipeoutOver() const override { return mIsWipeoutOver; }
    const bool& GetIsStartingToJump() const override { return mIsStartingToJump; }
    const bool& GetIsRidingFakie() const override { return mIsRidingFakie; }
    const bool& GetIsInGroundAnimationState() const override { return mIsInGroundAnimationState; }
    const bool& GetIsInGroundPhysicsState() const override { return mIsInGroundPhysicsState; }
    const bool& GetIsAnticipating() const override { return mIsAnticipating; }
    const bool& GetIsInManual() const override { return mIsInManual; }
    const bool& GetIsPhysicallyPushing() const override { return mIsPhysicallyPushing; }
    const bool& GetIsAtPushableSpeed() const override { return mIsAtPushableSpeed; }
    const bool& GetIsMirrored() const override { return mIsMirrored; }
    const bool& GetIsGrinding() const override { return mIsGrinding; }
    const bool& GetIsGrindForwards() const override { return mIsGrindForwards; }

private:
    Vector3* mAnchorPositions;
    Vector3* mAnchorVelocities;
    Vector3* mAnchorAngularVelocities;
    uint32_t mAnchorCount;
    Vector3* mReferencePositions;
    uint32_t mReferencePositionCount;
    float* mCompassNorths;
    uint32_t mCompassNorthCount;
    Matrix44Affine mSubjectTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Matrix44Affine mSkateboardEffectiveTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Matrix44Affine mSkeletonRootMatrix = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vector3 mSkateboardPosition{0.0f, 0.0f, 0.0f};
    Vector3 mSkateboardVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mSkateboardAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 mTrajectoryStartPosition{0.0f, 0.0f, 0.0f};
    Vector3 mTrajectoryStartNormal{0.0f, 1.0f, 0.0f};
    Vector3 mTrajectoryEndPosition{0.0f, 0.0f, 0.0f};
    Vector3 mTrajectoryEndNormal{0.0f, 1.0f, 0.0f};
    Vector3 mTrajectoryApexPosition{0.0f, 0.0f, 0.0f};
    Vector3 mTrajectoryTargetHeading{0.0f, 0.0f, 1.0f};
    Vector3 mGrindPrimitiveDirection{0.0f, 0.0f, 1.0f};
    Vector3 mSkeletonHipsLook{0.0f, 0.0f, 1.0f};
    Vector3 mSkeletonHipsPos{0.0f, 0.0f, 0.0f};
    Vector3 mGroundNormalCurrent{0.0f, 1.0f, 0.0f};
    Vector3 mGroundNormalLastValid{0.0f, 1.0f, 0.0f};
    Vector3 mUpVector{0.0f, 1.0f, 0.0f};
    Vector2 mLookStickPosition{0.0f, 0.0f};
    float mPumpingAcceleration = 0.0f;
    float mCentreOfMassToDeck = 0.0f;
    float mAnimationInputLean = 0.0f;
    float mAnimationTurn = 0.0f;
    float mInputTurn = 0.0f;
    float mInputKickturn = 0.0f;
    float mTrajectoryElapsed = 0.0f;
    float mTrajectoryEndTime = 0.0f;
    float mTrajectoryApexTime = 0.0f;
    float mPaintedRegionBlendValue = 0.0f;
    bool mTrajectoryValid = false;
    bool mHasTeleported = false;
    bool mIsWipingOut = false;
    bool mIsWipeoutOver = false;
    bool mIsStartingToJump = false;
    bool mIsRidingFakie = false;
    bool mIsInGroundAnimationState = false;
    bool mIsInGroundPhysicsState = false;
    bool mIsAnticipating = false;
    bool mIsInManual = false;
    bool mIsPhysicallyPushing = false;
    bool mIsAtPushableSpeed = false;
    bool mIsMirrored = false;
    bool mIsGrinding = false;
    bool mIsGrindForwards = false;
    bool mValid;
};

}  // namespace Duvi
