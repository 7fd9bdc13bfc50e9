#include "code/audio/SFXCTL/SoundControllers.h"

#include <cmath>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

namespace {

template <typename Controller> SndBase* MakeSoundController(int32_t) { return new Controller(); }

float ClampSound(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t SoundLevel(float fraction) { return SoundTruncToInt(32767.0f * fraction); }

SoundVector3 ReadRecordVector(const uint8_t* record, uint32_t offset) {
    float v[3];
    SkaterRecord::V3(record, offset, v);
    return {v[0], v[1], v[2]};
}
bool RecordBit(const uint8_t* record, uint32_t offset, int32_t bit) { return ((SkaterRecord::U32(record, offset) >> bit) & 1u) != 0; }
uint32_t RecordBits(const uint8_t* record, uint32_t offset, int32_t low, int32_t width) {
    return (SkaterRecord::U32(record, offset) >> low) & ((1u << width) - 1u);
}

float Dot3(const SoundVector3& a, const SoundVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SoundVector3 Unit3(const SoundVector3& v) {
    const float length = std::sqrt(Dot3(v, v));
    if (!(length > 0.0f)) return {};
    return {v.x / length, v.y / length, v.z / length};
}
float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The local skater's record of the presented frame, or null.
const uint8_t* LocalSkaterRecord() { return GetPresentedAudioFrame().localSkater; }

const MicrophoneMan::Microphone* SoundMicrophone(int32_t which) {
    const MicrophoneMan* microphones = dizov::SingletonHolder<MicrophoneMan>::Get();
    return microphones ? &microphones->GetMicrophone(which) : nullptr;
}

}  // namespace

// ---- type records ----

const SndBase::TypeInfo SFXCTL_3DObjPos::s_TypeInfo = {SoundTypeId::Make(1, eMM_PLAYER), "SFXCTL_3DObjPos", &SFXCTL::s_TypeInfo,
                                                       nullptr};
const SndBase::TypeInfo SFXCTL_3DPlayerPos::s_TypeInfo = {SoundTypeId::Make(1, eMM_PLAYER), "SFXCTL_3DPlayerPos",
                                                          &SFXCTL_3DObjPos::s_TypeInfo, &MakeSoundController<SFXCTL_3DPlayerPos>};
const SndBase::TypeInfo SFXCTL_3DBoardPos::s_TypeInfo = {SoundTypeId::Make(2, eMM_PLAYER), "SFXCTL_3DBoardPos",
                                                         &SFXCTL_3DObjPos::s_TypeInfo, &MakeSoundController<SFXCTL_3DBoardPos>};
const SndBase::TypeInfo SFXCTL_3DEmitterPos::s_TypeInfo = {SoundTypeId::Make(0, eMM_EMITTER), "SFXCTL_3DEmitterPos",
                                                           &SFXCTL_3DObjPos::s_TypeInfo, &MakeSoundController<SFXCTL_3DEmitterPos>};
const SndBase::TypeInfo SFXCTL_PlayerPhysics::s_TypeInfo = {SoundTypeId::Make(0, eMM_PLAYER), "SFXCTL_PlayerPhysics",
                                                            &SFXCTL::s_TypeInfo, &MakeSoundController<SFXCTL_PlayerPhysics>};
const SndBase::TypeInfo SFXCTL_Crowd::s_TypeInfo = {SoundTypeId::Make(0, eMM_CROWD), "SFXCTL_Crowd", &SFXCTL::s_TypeInfo,
                                                    &MakeSoundController<SFXCTL_Crowd>};

// ---- 3D position ----

SFXCTL_3DObjPos::Ref2D SFXCTL_3DObjPos::m_v2CameraAzimRef[3] = {};
SFXCTL_3DObjPos::e3DPlayerMix SFXCTL_3DObjPos::PlayerMixMode = SFXCTL_3DObjPos::QEXS3D_SINGLE_PLAYER_MIX;
int32_t SFXCTL_3DObjPos::m_CameraAngle = 0;
int32_t SFXCTL_3DObjPos::m_PlayerAngle = 0;

// The camera reference's pull-back comes with the audio camera tuning; until it is read the
// reference sits on the camera.
// The pull-back is read once, from the audio camera tuning; 0 without it.
SFXCTL_3DObjPos::SFXCTL_3DObjPos() {
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    if (tuning && tuning->aud_general_camera) {
        const float offset = tuning->aud_general_camera->Camera_Offset();
        mCameraOffset = std::isfinite(offset) ? offset : 0.0f;
    }
}

void SFXCTL_3DObjPos::SetRaw(int32_t index, int32_t value) {
    if (m_pDMixIO) m_pDMixIO->SetDMixInput(index, value);
}

void SFXCTL_3DObjPos::WriteMissingSource() {
    SetRaw(3, 0), SetRaw(1, -1), SetRaw(2, 0), SetRaw(0, -1);
}

void SFXCTL_3DObjPos::Detach() {
    m_v3Obj.dir = nullptr;
    m_v3Obj.pos = nullptr;
}

void SFXCTL_3DObjPos::UpdateParams(float) {
    if (!m_v3Obj.pos) {
        WriteMissingSource();
        SetRaw(15, GetDMIX_InputValue(15) & ~kActiveBit);
        return;
    }
    SetRaw(15, GetDMIX_InputValue(15) | kActiveBit);
    SetRaw(11, m_PlayerRef);
    Generate3DParams(0);
    UpdateDoppler();
}

void SFXCTL_3DObjPos::Generate3DParams(int32_t playerRef) {
    if (!m_v3Obj.pos) return;
    m_PlayerRef = playerRef;
    if (PlayerMixMode != QEXS3D_SINGLE_PLAYER_MIX) return;
    m_PlayerRef = 0;
    const MicrophoneMan::Microphone* camera = SoundMicrophone(MicrophoneMan::kCamera);
    const MicrophoneMan::Microphone* skater = SoundMicrophone(MicrophoneMan::kSkater);
    if (camera) {
        Ref2D& ref = m_v2CameraAzimRef[0];
        const float fx = camera->v3Direction[0], fz = camera->v3Direction[2];
        const float length = std::sqrt(fx * fx + fz * fz);
        const float pull = length > 0.0f ? mCameraOffset / length : 0.0f;
        ref.pos = {camera->v3CurPosition[0] - fx * pull, camera->v3CurPosition[2] - fz * pull};
        ref.dir = {fx, fz};
    }
    if (skater) {
        m_v2CameraAzimRef[1].pos = {skater->v3CurPosition[0], skater->v3CurPosition[2]};
        m_v2CameraAzimRef[1].dir = {skater->v3Direction[0], skater->v3Direction[2]};
    }
    GenerateSinglePlayerMix();
}

void SFXCTL_3DObjPos::GenerateSinglePlayerMix() {
    if (!m_v3Obj.pos) return WriteMissingSource();
    Ref2D& source = m_v2CameraAzimRef[2];
    source.pos = {m_v3Obj.pos->x, m_v3Obj.pos->z};
    if (m_v3Obj.dir) source.dir = {m_v3Obj.dir->x, m_v3Obj.dir->z};
    const auto distance = [&](const Ref2D& listener) {
        const float dx = source.pos.x - listener.pos.x, dy = source.pos.y - listener.pos.y;
        return SoundTruncToInt(100.0f * std::sqrt(dx * dx + dy * dy));
    };
    m_CameraAngle = CalculateAngle(m_v2CameraAzimRef[0], source);
    SetRaw(3, m_CameraAngle);
    SetRaw(1, distance(m_v2CameraAzimRef[0]));
    m_PlayerAngle = CalculateAngle(m_v2CameraAzimRef[1], source);
    SetRaw(2, m_PlayerAngle);
    SetRaw(0, distance(m_v2CameraAzimRef[1]));
    if (m_v3Obj.dir) {
        SetRaw(10, CalculateTwist(m_v2CameraAzimRef[0], source, m_CameraAngle));
    } else {
        SetRaw(5, 0), SetRaw(6, 0), SetRaw(10, 0);
    }
}

namespace {
// The angle of `to` seen from `from` facing `dir`; `mirrorAbove` picks the cross product's side.
int32_t SoundAngleBetween(const SoundVector2& from, const SoundVector2& dir, const SoundVector2& to, bool mirrorWhenPositive) {
    const float vx = to.x - from.x, vy = to.y - from.y;
    const float d = std::sqrt(vx * vx + vy * vy);
    const float m = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (!(d >= 0.0001f) || !(m >= 0.0001f)) return 0;  // NaN too
    const float ux = vx / d, uy = vy / d, wx = dir.x / m, wy = dir.y / m;
    const float c = ClampSound(ux * wx + uy * wy, -1.0f, 1.0f);
    int32_t a = SoundTruncToInt(65535.0f * std::acos(c) / 6.2831855f);
    const float cross = ux * wy - uy * wx;
    if (mirrorWhenPositive ? cross > 0.0f : cross < 0.0f) a = 65535 - a;
    return a;
}
}  // namespace

int32_t SFXCTL_3DObjPos::CalculateAngle(const Ref2D& listener, const Ref2D& source) {
    return SoundAngleBetween(listener.pos, listener.dir, source.pos, true);
}

int32_t SFXCTL_3DObjPos::CalculateTwist(const Ref2D& listener, const Ref2D& source, int32_t listenerAngle) {
    const int32_t a = SoundAngleBetween(source.pos, source.dir, listener.pos, false);
    return a > listenerAngle ? a - listenerAngle : listenerAngle - a;
}

void SFXCTL_3DObjPos::UpdateDoppler() {
    if (!m_v3Obj.vel || !m_v3Obj.pos) return;
    m_fDistToRef[0][1] = m_fDistToRef[0][0];
    m_fDistToRef[1][1] = m_fDistToRef[1][0];
    m_fdvelmag_car[1] = m_fdvelmag_car[0];
    m_fdvelmag_cam[1] = m_fdvelmag_cam[0];
    const MicrophoneMan::Microphone* camera = SoundMicrophone(MicrophoneMan::kCamera);
    const MicrophoneMan::Microphone* skater = SoundMicrophone(MicrophoneMan::kSkater);
    if (!camera || !skater) return;
    const SoundVector3& p = *m_v3Obj.pos;
    const SoundVector3& v = *m_v3Obj.vel;
    const float* sp = skater->v3CurPosition;
    const float* cp = camera->v3CurPosition;
    m_fDistToRef[0][0] = Length3(sp[0] - p.x, sp[1] - p.y, sp[2] - p.z);
    m_fDistToRef[1][0] = Length3(cp[0] - p.x, cp[1] - p.y, cp[2] - p.z);
    const float* sv = skater->v3Velocity;
    const float* cv = camera->v3Velocity;
    m_fdvelmag_car[0] = Length3(v.x - sv[0], v.y - sv[1], v.z - sv[2]);
    m_fdvelmag_cam[0] = Length3(v.x - cv[0], v.y - cv[1], v.z - cv[2]);
    if (m_fDistToRef[0][0] < m_fDistToRef[0][1]) m_fdvelmag_car[0] = -m_fdvelmag_car[0];
    if (m_fDistToRef[1][0] < m_fDistToRef[1][1]) m_fdvelmag_cam[0] = -m_fdvelmag_cam[0];
    const auto flipped = [](const float pair[2]) { return (pair[0] < 0.0f && pair[1] > 0.0f) || (pair[0] > 0.0f && pair[1] < 0.0f); };
    int32_t bits = GetDMIX_InputValue(15);
    if (flipped(m_fdvelmag_car)) bits |= kSkaterPassBit;
    if (flipped(m_fdvelmag_cam)) bits |= kCameraPassBit;
    SetRaw(15, bits);
    SetRaw(13, SoundTruncToInt(100.0f * m_fdvelmag_car[0]));
    SetRaw(14, SoundTruncToInt(100.0f * m_fdvelmag_cam[0]));
}

// ---- player physics ----

void SFXCTL_PlayerPhysics::Reset() {
    mInAir = mbIsPushing = mbPushStarted = mbIsFootBraking = mbIsGenerallyPushing = mbIsManualBraking = mbIsManual = 0;
    mbIsRailGrind = mbWasRailGrind = mbIsPerformingTrick = mbIsTrickWithScrape = 0;
    mbIsWipingOut = mbIsWipeOutOver = mbIsGrabbingLeft = mbIsGrabbingRight = mbIsReverting = 0;
    mTurn = mBoardSpeed = mPlayerSpeed = 0.0f;
    mRightFootYSpeed = mLeftFootYSpeed = mRightFootAngularSpeed = mLeftFootAngularSpeed = 0.0f;
    mTimeInAir = mTimeToLand = mJumpHeight = mJumpFraction = 0.0f;
    for (float& t : mPrevTimeInAir) t = 0.0f;
    for (int32_t& l : mAirImpactLevel) l = 0;
    mScore = mLineScore = 0;
    mWheelOcclusion = 0.0f;
    mGameSpeed = 1.0f;
    mTrickType = -1;
    for (uint8_t& l : mLanded) l = 1;
    for (int32_t& m : mWheelMaterial) m = kMaterialNone;
    mFrontTruckMaterial = mBackTruckMaterial = mDeckMaterial = mGrindMaterial = kMaterialNone;
    mSkeletonCollisionInfo.ResetAudio();
}

void SFXCTL_PlayerPhysics::AttachController(SndBase* controller) {
    if (!controller) return;
    const int32_t number = SoundTypeId::Number(controller->GetTypeInfo()->ObjectID);
    if (number == 1 && controller->GetTypeInfo()->HasInBaseChain(&SFXCTL_3DObjPos::s_TypeInfo))
        mpSFXCTLPlayerPosition = static_cast<SFXCTL_3DPlayerPos*>(controller);
    else if (number == 2 && controller->GetTypeInfo()->HasInBaseChain(&SFXCTL_3DObjPos::s_TypeInfo))
        mpSFXCTLBoardPosition = static_cast<SFXCTL_3DBoardPos*>(controller);
}

void SFXCTL_PlayerPhysics::SetupSFX(CSTATE_Base* state) {
    SFXCTL::SetupSFX(state);
    mpPlayerState = state && state->GetStateInfo()->HasInBaseChain(&CSTATE_Base::s_StateInfo) &&
                            SoundTypeId::StateKind(state->GetStateInfo()->StateID) == eMM_PLAYER
                        ? static_cast<CSTATE_Player*>(state)
                        : nullptr;
}

void SFXCTL_PlayerPhysics::InitSFX() {
    SFXCTL::InitSFX();
    mvPosition = mvForward = mvVelocity = {};
    for (SoundVector3& w : mWheelPos) w = {};
    if (mpSFXCTLPlayerPosition) {
        mpSFXCTLPlayerPosition->AssignPositionVector(&mvPosition);
        mpSFXCTLPlayerPosition->AssignDirectionVector(&mvForward);
        mpSFXCTLPlayerPosition->AssignVelocityVector(&mvVelocity);
    }
    if (mpSFXCTLBoardPosition) {
        mpSFXCTLBoardPosition->AssignPositionVector(&mvBoardPosition);
        mpSFXCTLBoardPosition->AssignDirectionVector(&mvBoardForward);
        mpSFXCTLBoardPosition->AssignVelocityVector(&mvBoardVelocity);
    }
}

void SFXCTL_PlayerPhysics::CopyRecord(const uint8_t* r) {
    using namespace SkaterRecord;
    mvPrevPosition = mvPosition;
    mvPosition = ReadRecordVector(r, kPos);
    mvForward = ReadRecordVector(r, kLook);
    mvPrevVelocity = mvVelocity;
    mvVelocity = ReadRecordVector(r, kVel);
    mvAcceleration = {mvVelocity.x - mvPrevVelocity.x, mvVelocity.y - mvPrevVelocity.y, mvVelocity.z - mvPrevVelocity.z};
    mvBoardPosition = ReadRecordVector(r, kBoardPos);
    mvBoardForward = ReadRecordVector(r, kBoardLook);
    mvBoardVelocity = ReadRecordVector(r, kBoardVel);
    mvBoardUp = ReadRecordVector(r, 400);
    mGrindType = I32(r, 96);
    mNumwheelsOnGround = I32(r, 100);
    mTurn = F32(r, 104);
    mBoardSpeed = F32(r, 108);
    mPlayerSpeed = F32(r, 112);
    const PresentedAudioFrame& frame = GetPresentedAudioFrame();
    mGameSpeed = frame.gameSpeed;
    mIsRewinding = frame.isRewinding ? 1 : 0;
    mGrindImpact = F32(r, 116);
    mWheelSlide = F32(r, 120);
    mTimeInAir = F32(r, 124);
    mTimeToLand = F32(r, 128);
    mJumpHeight = F32(r, 132);
    mDeckTilt = F32(r, 140);
    mLeftFootYSpeed = F32(r, 220);
    mRightFootYSpeed = F32(r, 224);
    mLeftFootAngularSpeed = F32(r, 228);
    mRightFootAngularSpeed = F32(r, 232);
    mTorsoAngVel = F32(r, 144);
    const bool wasPushing = mbIsPushing != 0;
    mInAir = RecordBit(r, 148, 31);
    mbIsPushing = RecordBit(r, 148, 30);
    mbPushStarted = mbIsPushing && !wasPushing;
    mbIsGenerallyPushing = RecordBit(r, 148, 29);
    mbIsFootBraking = RecordBit(r, 148, 28);
    mbIsManualBraking = RecordBit(r, 148, 27);
    mbIsManual = RecordBit(r, 148, 26);
    mbWasRailGrind = mbIsRailGrind;
    mbIsRailGrind = RecordBit(r, 148, 25);
    mbIsPerformingTrick = RecordBit(r, 148, 24);
    mbIsTrickWithScrape = RecordBit(r, 148, 23);
    mTrickType = I32(r, 344);
    for (int32_t w = 0; w < 4; ++w) {
        mWheelPos[w] = ReadRecordVector(r, 160 + 12 * uint32_t(w));
        mLanded[w] = RecordBit(r, 148, 22 - w);
    }
    const float jumpFraction = F32(r, 136);
    if (jumpFraction != -1.0f && jumpFraction != 0.0f) mJumpFraction = jumpFraction;
}

void SFXCTL_PlayerPhysics::UpdateParams(float) {
    if (!mpPlayerState) return;
    const uint8_t* r = LocalSkaterRecord();
    if (!r) return;
    using namespace SkaterRecord;
    CopyRecord(r);

    const float air = mInAir ? ClampSound(mTimeInAir * 0.5f, 0.0f, 1.0f) : 0.0f;
    const float height = mInAir ? ClampSound(mJumpHeight / 5.0f, 0.0f, 1.0f) : 0.0f;
    SetDMIX_Input(3, SoundLevel(air));
    SetDMIX_Input(4, SoundLevel(height));
    for (int32_t w = 0; w < 4; ++w) {
        if (!(air > 0.0f || mLanded[w] || mbIsRailGrind)) continue;
        mAirImpactLevel[w] = SoundTruncToInt(1000.0f * mPrevTimeInAir[w]);
        mPrevTimeInAir[w] = air;
    }

    mImpactLevel[0] = int32_t(RecordBits(r, 148, 9, 10));
    mImpactLevel[1] = int32_t(RecordBits(r, 152, 22, 10));
    mImpactLevel[2] = int32_t(RecordBits(r, 152, 12, 10));
    mImpactLevel[3] = int32_t(RecordBits(r, 152, 2, 10));
    mDeckLocalXYZAngularSpeed = ReadRecordVector(r, 208);
    mbFrontTruckInContact = RecordBit(r, 152, 1);
    mbBackTruckInContact = RecordBit(r, 152, 0);
    mbDeckInContact = RecordBit(r, 156, 31);
    mLeftFootOnDeck = RecordBit(r, 156, 30);
    mRightFootOnDeck = RecordBit(r, 156, 29);
    for (int32_t w = 0; w < 4; ++w) {
        mWheelMaterial[w] = I32(r, 348 + 4 * uint32_t(w));
        mSurfacePattern[w] = I32(r, 364 + 4 * uint32_t(w));
    }
    mFrontTruckMaterial = I32(r, 380);
    mBackTruckMaterial = I32(r, 384);
    mDeckMaterial = I32(r, 388);
    mDeckSlideSpeed = F32(r, 392);
    mDeckContactForce = F32(r, 396);
    mbIsWipingOut = RecordBit(r, 156, 28);
    Physics::SkeletonCollisionInfoAudio& body = mSkeletonCollisionInfo;
    for (uint32_t i = 0; i < uint32_t(Physics::SkeletonCollisionInfoAudio::kNumCollisionParts); ++i) {
        body.mContactForce[i] = F32(r, 236 + 4 * i);
        body.mSlideSpeed[i] = F32(r, 268 + 4 * i);
        body.mAudioSurfaceType[i] = Physics::tAudioSurfaceType(I32(r, 300 + 4 * i));
    }
    body.mIsGroinContact = r[332] != 0;
    body.mIsFaceContact = r[333] != 0;
    body.mVehicleImpact = F32(r, 336);
    body.mSkaterImpact = F32(r, 340);
    mbIsWipeOutOver = RecordBit(r, 156, 27);

    // The wheels are heard fully with the deck's underside to the camera, most muffled with its top.
    const SoundVector3 up = Unit3(mvBoardUp);
    const SoundVector3 fwd = Unit3(mvBoardForward);
    const MicrophoneMan::Microphone* camera = SoundMicrophone(MicrophoneMan::kCamera);
    const SoundVector3 cam = camera ? SoundVector3{camera->v3Direction[0], camera->v3Direction[1], camera->v3Direction[2]} : SoundVector3{};
    const float k = 1.0f - (1.0f + Dot3(up, cam)) * 0.5f;
    const float occlusion = 0.7f * k + 0.3f * up.y * k + 0.3f * std::fabs(Dot3(fwd, cam)) * k;
    mWheelOcclusion = ClampSound(occlusion, 0.0f, 1.0f);
    if (!(mWheelOcclusion == mWheelOcclusion)) mWheelOcclusion = 0.0f;
    SetDMIX_Input(5, SoundLevel(mWheelOcclusion));

    mWheelHardness = RecordBit(r, 156, 26) ? eWheelType_Soft : eWheelType_Hard;
    mpPlayerState->mWheelType = mWheelHardness;
    SetDMIX_Input(13, GetWheelType() == eWheelType_Soft ? 32767 : 0);

    mbIsGrabbingRight = RecordBit(r, 156, 25);
    mbIsGrabbingLeft = RecordBit(r, 156, 24);
    mbIsReverting = RecordBit(r, 156, 23);
    mGrindMaterial = I32(r, 412);
    mCompression = F32(r, 416);
    mScore = I32(r, 420);
    mLineScore = I32(r, 428);
    UpdateKestrin();
}

void SFXCTL_PlayerPhysics::UpdateKestrin() {
    const auto against = [this](float kmh) { return SoundTruncToInt(ClampSound(32767.0f * 3.6f * mBoardSpeed / kmh, 0.0f, 32767.0f)); };
    SetDMIX_Input(0, against(5.0f));
    SetDMIX_Input(1, against(30.0f));
    SetDMIX_Input(9, against(50.0f));
    SetDMIX_Input(10, against(70.0f));
    SetDMIX_Input(2, mNumwheelsOnGround == 0 ? 32767 : 0);
    static constexpr int32_t kWheelsDown[5] = {0, 8191, 16383, 24575, 32767};
    SetDMIX_Input(11, mNumwheelsOnGround >= 1 && mNumwheelsOnGround <= 4 ? kWheelsDown[mNumwheelsOnGround] : 0);
    SetDMIX_Input(6, mbIsFootBraking ? 32767 : 0);
    SetDMIX_Input(7, mbIsManualBraking ? 32767 : 0);
    SetDMIX_Input(8, mbIsPerformingTrick ? 32767 : 0);
    SetDMIX_Input(12, InBailState() ? 32767 : 0);
    SetDMIX_Input(14, mbIsWipingOut ? 32767 : 0);
}

// ---- crowd ----

void SFXCTL_Crowd::UpdateParams(float) {
    // The crowd can be attached without a local skater (a contest before the spawn): zeros then.
    const uint8_t* r = LocalSkaterRecord();
    if (!r) return Reset();
    mInAir = RecordBit(r, 148, 31);
    mbIsWipingOut = RecordBit(r, 156, 28);
    mBoardSpeed = SkaterRecord::F32(r, 108);
}

}  // namespace Vyk::Audio
