#pragma once
// The sound controllers: the local skater's physics in named values and mixer inputs 0-14, the 3D
// position controllers (azimuth, distance, twist and relative speed of a source against the camera
// and skater listeners) and the crowd's three skater values.

#include <cstdint>

#include "code/audio/SoundObjects.h"
#include "code/audio/States/SoundStates.h"
#include "physout/PhysOutTypes.h"

namespace Vyk::Audio {

class CSTATE_Player;

struct SoundVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct SoundVector2 {
    float x = 0.0f, y = 0.0f;  // a 3D vector's x and z
};

class SFXCTL_3DObjPos : public SFXCTL {
public:
    struct Ref3D {
        const SoundVector3* dir = nullptr;
        const SoundVector3* pos = nullptr;
        const SoundVector3* vel = nullptr;
    };
    struct Ref2D {
        SoundVector2 dir, pos, vel;
    };
    enum e3DPlayerMix : int32_t { QEXS3D_SINGLE_PLAYER_MIX = 0, QEXS3D_TWO_PLAYER_MIX = 1 };
    enum : int32_t { kActiveBit = 0x1, kCameraPassBit = 0x40000000, kSkaterPassBit = int32_t(0x80000000u) };

    SFXCTL_3DObjPos();
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    void UpdateParams(float seconds) override;
    void Detach() override;
    virtual void Generate3DParams(int32_t playerRef);
    virtual void AssignPositionVector(const SoundVector3* v) { m_v3Obj.pos = v; }
    virtual void AssignDirectionVector(const SoundVector3* v) { m_v3Obj.dir = v; }
    virtual void AssignVelocityVector(const SoundVector3* v) { m_v3Obj.vel = v; }
    void SetPlayerRef(int32_t ref) { m_PlayerRef = ref; }

    // 1/65536 turns from the listener's facing to the source; 0 for degenerate geometry.
    static int32_t CalculateAngle(const Ref2D& listener, const Ref2D& source);
    // How far the source faces away from the listener.
    static int32_t CalculateTwist(const Ref2D& listener, const Ref2D& source, int32_t listenerAngle);

    Ref3D m_v3Obj;
    float m_fDistToRef[2][2] = {};
    int32_t m_PlayerRef = 0;
    float m_fdvelmag_car[2] = {};
    float m_fdvelmag_cam[2] = {};
    float mCameraOffset = 0.0f;

    static Ref2D m_v2CameraAzimRef[3];  // the camera reference, the skater listener, the source
    static e3DPlayerMix PlayerMixMode;
    static int32_t m_CameraAngle, m_PlayerAngle;

protected:
    void GenerateSinglePlayerMix();
    void UpdateDoppler();
    void WriteMissingSource();
    void SetRaw(int32_t index, int32_t value);
};

class SFXCTL_3DPlayerPos : public SFXCTL_3DObjPos {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
};
class SFXCTL_3DBoardPos : public SFXCTL_3DObjPos {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
};
class SFXCTL_3DEmitterPos : public SFXCTL_3DObjPos {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
};

class SFXCTL_PlayerPhysics : public SFXCTL {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kMaterialNone = 83;
    SFXCTL_PlayerPhysics() { Reset(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 1 : index == 1 ? 2 : -1; }
    void AttachController(SndBase* controller) override;
    void SetupSFX(CSTATE_Base* state) override;
    void InitSFX() override;
    void UpdateParams(float seconds) override;
    void Detach() override { Reset(); }
    void Reset();
    eWheelType GetWheelType() const { return mWheelHardness; }
    bool InBailState() const { return false; }

    SFXCTL_3DPlayerPos* mpSFXCTLPlayerPosition = nullptr;
    SFXCTL_3DBoardPos* mpSFXCTLBoardPosition = nullptr;
    CSTATE_Player* mpPlayerState = nullptr;
    SoundVector3 mvPosition, mvPrevPosition, mvForward, mvVelocity, mvPrevVelocity, mvAcceleration;
    SoundVector3 mvBoardPosition, mvBoardForward, mvBoardVelocity, mvBoardUp;
    int32_t mGrindType = 0, mNumwheelsOnGround = 0;
    float mTurn = 0, mBoardSpeed = 0, mPlayerSpeed = 0, mGameSpeed = 1.0f;
    uint8_t mIsRewinding = 0;
    float mGrindImpact = 0, mWheelSlide = 0, mTimeInAir = 0, mTimeToLand = 0;
    float mPrevTimeInAir[4] = {};
    float mJumpHeight = 0, mDeckTilt = 0;
    float mRightFootYSpeed = 0, mLeftFootYSpeed = 0, mRightFootAngularSpeed = 0, mLeftFootAngularSpeed = 0;
    float mDistance = 0, mTorsoAngVel = 0;
    uint8_t mInAir = 0, mbIsPushing = 0, mbPushStarted = 0, mbIsFootBraking = 0, mbIsGenerallyPushing = 0, mbIsManualBraking = 0,
            mbIsManual = 0, mbIsRailGrind = 0, mbWasRailGrind = 0, mbIsPerformingTrick = 0, mbIsTrickWithScrape = 0;
    int32_t mTrickType = -1;
    SoundVector3 mWheelPos[4];
    int32_t mImpactLevel[4] = {};
    int32_t mAirImpactLevel[4] = {};
    uint8_t mLanded[4] = {1, 1, 1, 1};
    float mJumpFraction = 0;
    SoundVector3 mDeckLocalXYZAngularSpeed;
    uint8_t mbFrontTruckInContact = 0, mbBackTruckInContact = 0, mbDeckInContact = 0, mLeftFootOnDeck = 0, mRightFootOnDeck = 0;
    int32_t mWheelMaterial[4] = {};
    int32_t mSurfacePattern[4] = {};
    int32_t mFrontTruckMaterial = kMaterialNone, mBackTruckMaterial = kMaterialNone, mDeckMaterial = kMaterialNone;
    float mDeckSlideSpeed = 0, mDeckContactForce = 0;
    uint8_t mbIsWipingOut = 0, mbIsWipeOutOver = 0;
    float mWheelOcclusion = 0;
    eWheelType mWheelHardness = eWheelType_Hard;
    uint8_t mbIsGrabbingLeft = 0, mbIsGrabbingRight = 0, mbIsReverting = 0;
    int32_t mGrindMaterial = kMaterialNone;
    int32_t mScore = 0, mLineScore = 0;
    float mCompression = 0;
    Physics::SkeletonCollisionInfoAudio mSkeletonCollisionInfo;  // the body's contacts, averaged over four steps

private:
    void CopyRecord(const uint8_t* record);
    void UpdateKestrin();
};

class SFXCTL_Crowd : public SFXCTL {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    void UpdateParams(float seconds) override;  // zeros without a local skater
    void Detach() override { Reset(); }
    void Reset() { mInAir = 0, mbIsWipingOut = 0, mBoardSpeed = 0.0f; }
    uint8_t mInAir = 0, mbIsWipingOut = 0;
    float mBoardSpeed = 0.0f;
};

}  // namespace Vyk::Audio
