#include "VAZ/VazCameraMover.h"

#include "VAZ/VazAlloc.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"

namespace VAZ {

const Vector3 VazAccelLagScale(0.05f, 0.05f, 0.02f);
const Vector3 VazAccelLagMin(-1.0f, -1.0f, -0.2f);
const Vector3 VazAccelLagMax(1.0f, 1.0f, 1.0f);

namespace {

RIDAvoru* ActiveScene() { return TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr; }

bool Finite(float x) { return x - x == 0.0f; }

// Rebuilds rows 1 and 2 from row 0 and an up vector: row1 = up × row0, row2 = row0 × row1.
void Orthogonalise(Matrix4& m, const Vector3& up) {
    const Vector3 r0 = Row3(m, 0);
    Vector3 r1, r2;
    Cross(r1, up, r0);
    Cross(r2, r0, r1);
    SetRow(m, 1, r1, 0.0f);
    SetRow(m, 2, r2, 0.0f);
}

}  // namespace

DIRAzozudIdezu::DIRAzozudIdezu(int32_t, ZEDUvavudOdedaz* anchor, ZUZAruz* take, RAZIroruz* camera)
    : mAnchor(anchor), mTakePtr(take), mCamera(camera) {
    for (ZUZAruz*& shake : mShakeTakes) shake = New<ZUZAruz>("ZUZAruz");
    RegisterShakeData();
    if (mCamera) mCamera->Reset();
    mAccelOffset = New<Cubic3D>("Cubic3D", uint16_t(0), 1.0f);
    mForward = New<Cubic3D>("Cubic3D", uint16_t(0), 1.0f);
    if (mAnchor) {
        mBungeePlayerPos = mAnchor->GetPosition();
        mBungeePlayerFwd = Row3(mAnchor->GetOrientation(), 0);
    }
}

DIRAzozudIdezu::~DIRAzozudIdezu() {
    for (ZUZAruz*& shake : mShakeTakes) {
        if (shake) shake->SetData(nullptr, 0.0f);
        Delete(shake);
        shake = nullptr;
    }
    if (TheDAVErizeda && TheDAVErizeda->mChannelManager) TheDAVErizeda->mChannelManager->Init();
    Delete(mAccelOffset);
    Delete(mForward);
    if (mCamera) {
        mCamera->SetSimTimeMultiplier(1.0f);
        mCamera->Reset();
        Delete(mCamera);
    }
    Delete(mAnchor);
    if (TheDAVErizeda && TheDAVErizeda->mCameraMover == this) TheDAVErizeda->Register(static_cast<DIRAzozudIdezu*>(nullptr));
}

void DIRAzozudIdezu::RegisterShakeData() {
    const DARUdudivu* shakes = TheDUREvovoriVodurad ? TheDUREvovoriVodurad->GetContextByID(kShakeContextID) : nullptr;
    for (int32_t i = 0; i < kNumShakeTakes; ++i) {
        if (!mShakeTakes[i]) continue;
        const ZADOvodo* group = shakes ? shakes->GetCameraGroupByIndex(i) : nullptr;
        mShakeTakes[i]->SetData(group ? group->GetTake(0) : nullptr, 0.0f);
    }
}

void DIRAzozudIdezu::OnTakeChange() {
    mHardCutInterval = -1;
    mSimTime = 1.0f;
    mLockToRenderObject = false;
    if (TheDAVErizeda && TheDAVErizeda->mChannelManager) TheDAVErizeda->mChannelManager->OnTakeChange();
}

bool DIRAzozudIdezu::Active() const {
    if (!mTakePtr) return false;
    RIDAvoru* scene = ActiveScene();
    return !(scene && scene->IsQueueing());
}

void DIRAzozudIdezu::UpdateFrameBegin(float dt) {
    if (!Active()) return;
    mSimTime = Clamp(0.01f * float(mTakePtr->GetValueInt(TIME_SCALE)), 0.01f, 1.0f);
    if (mCamera) mCamera->SetSimTimeMultiplier(mSimTime);
    if (TheDAVErizeda && TheDAVErizeda->mChannelManager) TheDAVErizeda->mChannelManager->UpdateFrameBegin(mTakePtr, dt);
}

void DIRAzozudIdezu::UpdateFrameEnd(float dt) {
    if (!Active() || !mAnchor || !mForward || !mAccelOffset) return;
    ZUZAruz& take = *mTakePtr;
    const float simDt = dt * mSimTime;
    Matrix4 m;
    Identity(m);

    // The forward direction: the facing when slow, the direction of travel (reflected into the
    // facing half-space) from 21 units a second on.
    const Matrix4 orientation = mAnchor->GetOrientation();
    const Vector3 velocity = mAnchor->GetVelocity();
    const Vector3 facing = Row3(orientation, 0);
    Vector3 v = velocity;
    const float along = Dot(v, facing);
    if (along < 0.0f) ScaleAdd(v, v, -2.0f * along, facing);
    const float k = Clamp((Length(velocity) - 8.0f) / 13.0f, 0.0f, 1.0f);
    Vector3 target, travel;
    Normalize(travel, v);
    Scale(target, travel, k);
    ScaleAdd(target, target, 1.0f - k, facing);
    mForward->SetValDesired(target);
    mForward->Update(simDt);

    // Eye and look-at in the world.
    Vector3 eye(take.GetValueFloat(EYE_X), take.GetValueFloat(EYE_Y), take.GetValueFloat(EYE_Z));
    Vector3 look(take.GetValueFloat(LOOK_X), take.GetValueFloat(LOOK_Y), take.GetValueFloat(LOOK_Z));
    const bool lag = take.GetValueInt(PLAYER_SPACE_LAG) != 0;
    const bool bungee = take.GetValueInt(PLAYER_SPACE_BUNGEE) != 0;
    const bool noRoll = take.GetValueInt(PLAYER_SPACE_NOROLL) != 0;
    const int32_t spaceEye = take.GetValueInt(SPACE_EYE), spaceLook = take.GetValueInt(SPACE_LOOK);
    mLockToRenderObject = spaceEye == 0 && take.GetValueInt(PLAYER_SPACE_LOCK_TO_RENDER_OBJECT) != 0;
    TransformToWorld(eye, eye, spaceEye, take.GetValueInt(AVATAR_EYE), noRoll, lag, bungee, take.fParameter);
    if (spaceEye == 3 && TheDAVErizeda) eye.z += TheDAVErizeda->GetAnimElevationFixup(eye);
    TransformToWorld(look, look, spaceLook, take.GetValueInt(AVATAR_LOOK), noRoll, lag, bungee, take.fParameter);
    if (spaceLook == 3 && TheDAVErizeda) look.z += TheDAVErizeda->GetAnimElevationFixup(look);
    if (lag) {
        mAccelOffset->SetValDesired(mAnchor->GetAcceleration());
        mAccelOffset->Update(simDt);
        Vector3 offset;
        Scale(offset, mAccelOffset->GetVal(), VazAccelLagScale);
        Clamp(offset, offset, VazAccelLagMin, VazAccelLagMax);
        Sub(eye, eye, offset);
        Sub(look, look, offset);
    }
    const uint16_t roll = uint16_t(Truncate(take.GetValueFloat(DUTCH) * 65536.0f));
    Vector3 axis, side, up(0.0f, 0.0f, 1.0f), top;
    Sub(axis, look, eye);
    Normalize(axis, axis);
    if (mLockToRenderObject) up = Row3(orientation, 2);
    Cross(side, up, axis);
    Normalize(side, side);
    Cross(top, axis, side);
    SetRow(m, 0, axis, 0.0f);
    SetRow(m, 1, side, 0.0f);
    SetRow(m, 2, top, 0.0f);
    RotateX(m, m, roll);
    SetRow(m, 3, eye, 1.0f);
    if (!mPaused && mCamera) mCamera->SetTargetDistance(DistBetween(look, eye));

    // A hard cut of the main channel starts the effects and the bungee afresh.
    const RIVEriveda& main = take.Channels[MAIN];
    if (int32_t(main.nCurrentInterval) != mHardCutInterval) {
        mHardCutInterval = main.nCurrentInterval;
        if (main.IsHardCut(main.nCurrentInterval, 0)) {
            if (TheZAZUdozoDudezez) TheZAZUdozoDudezez->ResetEffects();
            mBungeePlayerPos = mAnchor->GetPosition();
            mBungeePlayerFwd = facing;
        }
    }

    const RARAredezoZuda* lensDesc = TheDAVAvidivuZozudev ? TheDAVAvidivuZozudev->GetElementDescByID(LENS_LENGTH) : nullptr;
    const float lens = Clamp(take.GetValueFloat(LENS_LENGTH), lensDesc ? lensDesc->GetValueFloat(0) : 10.0f,
                             lensDesc ? lensDesc->GetValueFloat(1) : 500.0f);
    if (!mPaused && mCamera) mCamera->SetFieldOfView(ConvertLensLengthToFovAngle(lens));

    ApplyShake(m);

    const Vector3 anchor = mAnchor->GetPosition();
    if (TheZAZUdozoDudezez) {
        if (take.GetValueInt(AVOID_STATIC_OBJECTS) != 0) TheZAZUdozoDudezez->ResolveAgainstStaticObjects(m, anchor);
        if (take.GetValueInt(AVOID_DYNAMIC_OBJECTS) != 0)
            TheZAZUdozoDudezez->ResolveAgainstDynamicObjects(m, anchor, mAnchor->GetVelocity());
    }
    if (TheDAVErizeda && TheDAVErizeda->mChannelManager) TheDAVErizeda->mChannelManager->UpdateFrameEnd(mTakePtr, dt);
    if (!mPaused && mCamera) mCamera->SetCameraMatrix(m, simDt);
}

void DIRAzozudIdezu::ApplyShake(Matrix4& m) {
    const ZUZAruz& take = *mTakePtr;
    const float amp = take.GetValueFloat(SHAKE_AMPLITUDE), freq = take.GetValueFloat(SHAKE_FREQUENCY);
    float time = take.fParameter * (take.pTakeData ? float(take.pTakeData->Length) : 0.0f);
    if (!Finite(time)) time = 0.0f;
    const int32_t type = take.GetValueInt(SHAKE_TYPE);
    Matrix4 r;
    if (type >= 1 && type <= 4) {
        const ZUZAruz* shake = mShakeTakes[type];
        if (!shake) return;
        // The recordings play at 30 keys a second scaled by the frequency, looping.
        const uint32_t key = uint32_t(SignedMod(Truncate(freq * 30.0f * time), shake->Channels[SHAKE_DATA].nKeys));
        Vector3 q(shake->GetValueFloat(SHAKE_QUAT_Z, key), shake->GetValueFloat(SHAKE_QUAT_X, key),
                  -shake->GetValueFloat(SHAKE_QUAT_Y, key));
        Vector3 p(-shake->GetValueFloat(SHAKE_POS_Z, key), -shake->GetValueFloat(SHAKE_POS_X, key),
                  shake->GetValueFloat(SHAKE_POS_Y, key));
        Scale(q, q, amp);
        Scale(p, p, amp);
        // The authored look: the scalar part completes |v|, not |v|², so the rotation is not unit
        // for 0 < |v| < 1; |v| is held to 1 so that it stays defined.
        const float w = Sqrt(1.0f - Clamp(Length(q), 0.0f, 1.0f));
        QuatToMatrix(r, Quat(q.x, q.y, q.z, w));
        SetRow(r, 3, p, 1.0f);
    } else if (type == 0) {
        constexpr float kWeights[4] = {0.618f, 0.382f, 1.618f, 1.382f};
        constexpr float kAmplitudes[4] = {0.3f, 0.2f, 6.0f, 4.0f};
        float n[4];
        for (int i = 0; i < 4; ++i) n[i] = Noise(kWeights[i] * time * freq) * kAmplitudes[i] * amp;
        const uint16_t fov = mCamera ? mCamera->GetFieldOfView() : uint16_t(0x2AAA);
        // The third and fourth terms are degrees.
        const uint16_t yaw = FovRelativeAngle(fov, uint16_t(Truncate(n[2] * 65536.0f * 0.002777778f)));
        const uint16_t pitch = FovRelativeAngle(fov, uint16_t(Truncate(n[3] * 65536.0f * 0.002777778f)));
        Identity(r);
        RotateZ(r, r, yaw);
        RotateY(r, r, pitch);
        SetRow(r, 3, Vector3(0.0f, n[0], n[1]), 1.0f);
    } else {
        return;
    }
    MulMatrix(m, m, r);
}

void DIRAzozudIdezu::TransformToWorld(const Vector3& in, Vector3& out, int32_t space, int32_t avatar, bool noRoll,
                                      bool lag, bool bungee, float parameter) {
    switch (space) {
    case 0: {
        if (!mAnchor) break;
        Matrix4 m;
        if (avatar > 0 && TheVOZAdadiRudovid) {
            Copy(m, TheVOZAdadiRudovid->GetAvatarOrientation(avatar - 1, mLockToRenderObject),
                 TheVOZAdadiRudovid->GetAvatarPosition(avatar - 1, mLockToRenderObject));
        } else if (lag && mForward) {
            const Matrix4 o = mAnchor->GetOrientation();
            Vector3 r0, r1, r2;
            Normalize(r0, mForward->GetVal());
            Cross(r1, Row3(o, 2), r0);
            Cross(r2, r0, r1);
            Identity(m);
            SetRow(m, 0, r0, 0.0f);
            SetRow(m, 1, r1, 0.0f);
            SetRow(m, 2, r2, 0.0f);
            SetRow(m, 3, mAnchor->GetPosition(), 1.0f);
        } else {
            Copy(m, mAnchor->GetOrientation(), mAnchor->GetPosition());
        }
        if (noRoll) {
            Vector3 r0 = Row3(m, 0);
            r0.z = 0.0f;
            Normalize(r0, r0);
            SetRow(m, 0, r0, 0.0f);
            Orthogonalise(m, Vector3(0.0f, 0.0f, 1.0f));
        }
        if (bungee) {
            const float f = 0.9f * parameter + 0.1f;
            Vector3 d;
            Sub(d, Row3(m, 3), mBungeePlayerPos);
            ScaleAdd(mBungeePlayerPos, mBungeePlayerPos, f, d);
            Sub(d, Row3(m, 0), mBungeePlayerFwd);
            ScaleAdd(mBungeePlayerFwd, mBungeePlayerFwd, f, d);
            Normalize(mBungeePlayerFwd, mBungeePlayerFwd);
            SetRow(m, 0, mBungeePlayerFwd, 0.0f);
            SetRow(m, 3, mBungeePlayerPos, 1.0f);
            Orthogonalise(m, Row3(m, 2));
        }
        MulMatrix(out, m, in);
        return;
    }
    case 2: {
        Vector3 base;
        if (avatar > 0 && TheVOZAdadiRudovid) base = TheVOZAdadiRudovid->GetAvatarPosition(avatar - 1, mLockToRenderObject);
        else if (mAnchor) base = mAnchor->GetPosition();
        Add(out, in, base);
        return;
    }
    case 3: {
        RIDAvoru* scene = ActiveScene();
        if (!scene) break;
        Matrix4 m;
        Copy(m, scene->GetOrientation(), scene->GetPosition());
        MulMatrix(out, m, in);
        return;
    }
    default:
        break;
    }
    out = in;
}

}  // namespace VAZ
