#include "code/pres/restoreables/PresRestoreables.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "code/camera/CameraManager.h"
#include "code/pres/restoreables/RecordReader.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "code/sim/world/SimWorld.h"
#include "dizov/SingletonHolder.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSReport.h"
#include "vykrender/GraphicsMan.h"

namespace Vyk {

namespace {

// The bytes of a slot from the first address at a multiple of `align`, and how many remain.
const uint8_t* Aligned(const DataSystem::IRestoreable::FrameRestoreData& slot, uint32_t align, uint32_t& size) {
    size = 0;
    if (!slot.pdata) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot.pdata);
    const uint32_t skip = uint32_t((align - at % align) % align);
    if (skip > slot.datasize) return nullptr;
    size = slot.datasize - skip;
    return slot.pdata + skip;
}

using RecordRead::F32;
using RecordRead::U32;
using RecordRead::V3;
void PutF32(uint8_t* p, float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (24 - 8 * i));
}

CameraCore::CameraFrame::Matrix M43(const uint8_t* p) {
    CameraCore::CameraFrame::Matrix m;
    m.xAxis = V3(p), m.yAxis = V3(p + 12), m.zAxis = V3(p + 24), m.wAxis = V3(p + 36);
    return m;
}

}  // namespace

// ---- camera ----

CameraRestoreable::CameraRestoreable() : mVAZMatrix(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()) {}

bool CameraRestoreable::ReadFrame(const FrameRestoreData& slot, CameraCore::CameraFrame& out) {
    uint32_t size = 0;
    const uint8_t* p = Aligned(slot, 4, size);
    if (!p || size < kRecordSize) return false;
    out.mMatrix = M43(p);
    out.mMatrixPrevious = M43(p + 48);
    out.mVelocity = V3(p + 96);
    out.mAngularVelocity = V3(p + 108);
    out.mFOV = F32(p + 120);
    out.mNearPlane = F32(p + 124);
    out.mMotionBlurMultiplier = F32(p + 128);
    out.mCameraIndexOverride = int32_t(U32(p + 132));
    out.mHardCut = p[136] != 0;
    return true;
}

void CameraRestoreable::Restore(const RestoreData& data, float t) {
    CameraCore::CameraFrame next;
    if (!ReadFrame(data.mRestoreDataContainer[0], next)) return;
    CameraCore::CameraFrame previous = next;
    if (data.mNumRestoreData > 1 && !ReadFrame(data.mRestoreDataContainer[1], previous)) previous = next;
    // A recorded frame with a broken field of view or position keeps the last good camera.
    const CameraCore::CameraFrame blended(previous, next, t);
    Matrix live;
    const ViewSource source = mRAZIroruzActive ? ViewSource::kTrack : LiveCameraMatrix(live);
    const Matrix& m = source == ViewSource::kTrack ? mVAZMatrix : source == ViewSource::kFrame ? blended.mMatrix : live;
    for (float v : {m.wAxis.x, m.wAxis.y, m.wAxis.z})
        if (!std::isfinite(v)) return;
    ++mRestores;
    mCameraFrame = blended;
    mViewMatrix = m;
    // A live camera taking the view over, or giving it back, is worth a line.
    const bool wasLive = mViewSource == ViewSource::kDebug || mViewSource == ViewSource::kMovableObject;
    const bool isLive = source == ViewSource::kDebug || source == ViewSource::kMovableObject;
    if (source != mViewSource && (wasLive || isLive))
        OSReport("Camera: the view follows the %s camera, eye (%.2f %.2f %.2f)\n",
                 source == ViewSource::kDebug ? "debug" : source == ViewSource::kMovableObject ? "movable-object" : "game",
                 double(m.wAxis.x), double(m.wAxis.y), double(m.wAxis.z));
    mViewSource = source;
    ApplyView(m);
}

CameraRestoreable::ViewSource CameraRestoreable::LiveCameraMatrix(Matrix& out) {
    const CameraManager* cameras = dizov::SingletonHolder<CameraManager>::Get();
    Camera::CameraManager* game = cameras ? cameras->GetGameCameras() : nullptr;
    if (!game) return ViewSource::kFrame;
    // The movable-object mode's camera first: the mode keeps the view while it is open.
    if (const Camera::MoveableObjectCamera* mo = game->GetMoveableObjectCamera(); mo->GetIsActive()) {
        const Camera::MoveableObjectCamera::Transform& x = mo->GetTransform();
        using V = zt::math::fpu::Vector3Template<float>;
        out = Matrix(V(x.right.x, x.right.y, x.right.z), V(x.up.x, x.up.y, x.up.z), V(x.at.x, x.at.y, x.at.z),
                     V(x.position.x, x.position.y, x.position.z));
        return ViewSource::kMovableObject;
    }
    if (const Camera::DebugCamera* debug = game->GetDebugCamera(); debug->mMode != Camera::DebugCamera::eMode_Off) {
        out = debug->mMatrix;
        return ViewSource::kDebug;
    }
    return ViewSource::kFrame;
}

void CameraRestoreable::ApplyVAZView() const {
    if (!mRAZIroruzActive) return;
    for (float v : {mVAZMatrix.wAxis.x, mVAZMatrix.wAxis.y, mVAZMatrix.wAxis.z})
        if (!std::isfinite(v)) return;
    ApplyView(mVAZMatrix);
}

void CameraRestoreable::ApplyView(const Matrix& m) const {
    if (!Render::GfxMan) return;
    const float eye[3] = {m.wAxis.x, m.wAxis.y, m.wAxis.z};
    const float target[3] = {eye[0] + m.zAxis.x, eye[1] + m.zAxis.y, eye[2] + m.zAxis.z};
    const float up[3] = {m.yAxis.x, m.yAxis.y, m.yAxis.z};
    Mtx look;
    C_MTXLookAt(look, eye, up, target);
    Render::Matrix44 view;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) view[r][c] = c < 3 ? look[c][r] : (r == 3 ? 1.0f : 0.0f);
    Render::ViewCamera& camera = Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1];
    camera.mType = Render::CAMERA_TYPE_PERSP;
    camera.SetViewMatrix(view);
    float fov = GetFOV();
    if (!(fov > 0.0f && fov < 180.0f)) fov = 60.0f;
    camera.SetPerspectiveMatrixDegrees(fov, camera.mNearPlane, camera.mFarPlane, -1.0f);
}

// ---- audio ----

float AudioRestoreable::GetJumpHeight() const {
    return mCount ? RecordRead::F32(mInterpolatedSkater[0] + kJumpHeightOffset) : 0.0f;
}

void AudioRestoreable::Restore(const RestoreData& data, float t) {
    mGameSpeed = data.mRestoreDataRate < 0 ? -data.mRestoreDataRate : data.mRestoreDataRate;
    mIsRewinding = data.mIsRewinding;
    uint32_t size = 0;
    const uint8_t* p = Aligned(data.mRestoreDataContainer[0], 4, size);
    if (!p || size < kGlobalSize + kSkaterSize) {
        mCount = 0;
        mGlobalData = mSkater = mLocal = nullptr;
        return;
    }
    mCount = 1;
    mGlobalData = p;
    mSkater = mLocal = p + kGlobalSize;
    std::memcpy(mInterpolatedSkater[0], mSkater, kSkaterSize);
    uint32_t before = 0;
    const uint8_t* q = data.mNumRestoreData > 1 ? Aligned(data.mRestoreDataContainer[1], 4, before) : nullptr;
    if (!q || before < kGlobalSize + kSkaterSize) return;
    const uint8_t* previous = q + kGlobalSize;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t at = kWheelsOffset + 4 * i;
        const float a = F32(previous + at), b = F32(mSkater + at);
        PutF32(mInterpolatedSkater[0] + at, a + (b - a) * t);
    }
}

// ---- movable objects ----

MovableObjectRestoreable::MovableObjectRestoreable(::Events::Queues::ThreadSafeSinglePortBroadcaster* pres) {
    mObjects.reserve(kMaxObjects);
    if (pres)
        mSetMovableObjectsActiveHandle =
            pres->AddHandler<cMsgSetMovableObjectsActive, MovableObjectRestoreable, MovableObjectRestoreable>(
                this, &MovableObjectRestoreable::ReceiveSetMovableObjectsActiveMsg, 0);
}

MovableObjectRestoreable::~MovableObjectRestoreable() {
    if (mSetMovableObjectsActiveHandle) Postrel::Handler::Destroy(mSetMovableObjectsActiveHandle);
}

void MovableObjectRestoreable::Restore(const RestoreData& data, float) {
    mObjects.clear();
    // While the mode edits them, and while a cutscene with characters stages the world, the
    // objects are the live manager's: the recorded frame would show them where they were.
    const bool nis = !mMovableObjectModeActive && NISManager::IsInNISWithCharacter();
    if (mMovableObjectModeActive || nis) {
        const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
        SimWorld* world = sim ? sim->GetSimWorld() : nullptr;
        const MovableObjectsManager* live = world ? world->GetMovableObjectsManager() : nullptr;
        if (!live) return;
        MovableObjectDataList list;
        if (nis) live->SerializeNIS(list);
        else live->Serialize(list);
        for (const MovableObjectData& o : list) {
            if (mObjects.size() == kMaxObjects) break;
            mObjects.push_back(o);
        }
        return;
    }
    uint32_t size = 0;
    const uint8_t* p = Aligned(data.mRestoreDataContainer[0], 4, size);
    if (!p || size < 4) return;
    const uint32_t count = U32(p);
    // Records start at multiples of 8 from the block's start.
    uint64_t offset = 4;
    for (uint32_t i = 0; i < count && mObjects.size() < kMaxObjects; ++i) {
        offset = (offset + 7) & ~uint64_t(7);
        if (offset + kRecordBytes > size) break;  // a count the block cannot hold
        const uint8_t* at = p + offset;
        MovableObjectData o;
        o.mGUID = uint64_t(U32(at)) << 32 | U32(at + 4);
        const auto f = [at](int i) { return F32(at + 8 + 4 * i); };
        o.mTransform.Set(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11));
        mObjects.push_back(o);
        offset += kRecordBytes;
    }
}

// ---- the simulation's record ----

void PresentationRestoreable::Restore(const RestoreData& data, float) {
    const FrameRestoreData& slot = data.mRestoreDataContainer[0];
    SimData read;
    if (!slot.pdata || slot.datasize < SimData::kBlockSize || !read.FromBytes(slot.pdata, SimData::kBlockSize)) return;
    mLastSimData = read;
}

}  // namespace Vyk
