#include "code/Vaz/vyk/VazUser.h"

#include <cmath>
#include <cstring>

#include "code/Vaz/vyk/VazScenes.h"
#include "code/camera/CameraManager.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/sim/Simulation.h"
#include "duvi/ICameraMan.h"
#include "duvi/Interfaces.h"

namespace VAZ::User {

void ConvertVectorType(Vector3* out, const GameVector3* in) {
    if (!out || !in) return;
    *out = Vector3(in->x, in->y, in->z);
}

void ConvertToVazVector(Vector4* out, const Vector4* in) {
    if (!out || !in) return;
    const Vector4 v = *in;
    *out = Vector4(v.z, v.x, v.y, v.w);
}

void ConvertToVykVector(Vector4* out, const Vector4* in) {
    if (!out || !in) return;
    const Vector4 v = *in;
    *out = Vector4(v.y, v.z, v.x, v.w);
}

namespace {
Vector4 Row4(const GameVector3& v, float w) { return Vector4(v.x, v.y, v.z, w); }
}  // namespace

void MakeVAZFromVyk(Matrix4& out, const GameMatrix& in) {
    // VAZ[i][j] = game[p(i)][p(j)], p = (2, 0, 1, 3): each game row permuted like a vector.
    const Vector4 rows[4] = {Row4(in.xAxis, 0.0f), Row4(in.yAxis, 0.0f), Row4(in.zAxis, 0.0f), Row4(in.wAxis, 1.0f)};
    constexpr int p[4] = {2, 0, 1, 3};
    for (int i = 0; i < 4; ++i) ConvertToVazVector(&out.row[i], &rows[p[i]]);
}

void ConvertMatrix4ToVyk(Matrix4* out, const Matrix4* in) {
    if (!out || !in) return;
    const Matrix4 m = *in;
    ConvertToVykVector(&out->row[0], &m.row[1]);
    ConvertToVykVector(&out->row[1], &m.row[2]);
    ConvertToVykVector(&out->row[2], &m.row[0]);
    ConvertToVykVector(&out->row[3], &m.row[3]);
}

void ConvertMatrix4Type(GameMatrix* out, const Matrix4* in) {
    if (!out || !in) return;
    const auto xyz = [](const Vector4& r) { return GameVector3(r.x, r.y, r.z); };
    *out = GameMatrix(xyz(in->row[0]), xyz(in->row[1]), xyz(in->row[2]), xyz(in->row[3]));
}

Vector3 ToVaz(const GameVector3& v) { return Vector3(v.z, v.x, v.y); }
GameVector3 ToVyk(const Vector3& v) { return GameVector3(v.y, v.z, v.x); }

GameMatrix ToVykMatrix(const Matrix4& m) {
    Matrix4 game;
    ConvertMatrix4ToVyk(&game, &m);
    GameMatrix out;
    ConvertMatrix4Type(&out, &game);
    return out;
}

}  // namespace VAZ::User

namespace Vyk {

using ::VAZ::User::ToVaz;

// ---- camera ----

void User_RAZIroruz::SetSimTimeMultiplier(float multiplier) {
    if (Scene::ScenePlayer* player = GetVazScenePlayer()) player->SetSceneTimeMult(multiplier);
}

void User_RAZIroruz::SetFieldOfView(uint16_t angle) {
    if (mCamRestoreable) mCamRestoreable->mICEFOV = float(angle) * 360.0f / 65536.0f;
}

uint16_t User_RAZIroruz::GetFieldOfView() {
    const float degrees = mCamRestoreable ? mCamRestoreable->GetFOV() : 0.0f;
    const float units = degrees * 65536.0f / 360.0f;
    // Saturates instead of wrapping: a broken lens must not read as a tiny one.
    if (!(units > 0.0f)) return 0;
    return units >= 65535.0f ? uint16_t(65535) : uint16_t(units);
}

void User_RAZIroruz::SetCameraMatrix(const ::VAZ::Matrix4& matrix, float) {
    if (mCamRestoreable) mCamRestoreable->mVAZMatrix = ::VAZ::User::ToVykMatrix(matrix);
}

::VAZ::Vector3 User_RAZIroruz::GetPosition() {
    return mCamRestoreable ? ToVaz(mCamRestoreable->GetCameraMatrix().wAxis) : ::VAZ::Vector3();
}

::VAZ::Vector3 User_RAZIroruz::GetDirection() {
    return mCamRestoreable ? ToVaz(mCamRestoreable->GetCameraMatrix().zAxis) : ::VAZ::Vector3(0.0f, 1.0f, 0.0f);
}

void User_RAZIroruz::SetLetterBox(float height) {
    if (mCamRestoreable) mCamRestoreable->mVAZLetterBoxHeight = height;
}

// ---- anchor ----

namespace {
bool WipingOut(const SkaterRestoreable& skater, int32_t index) { return skater.GetInterpolatedData(index).mWipingOut != 0; }
}  // namespace

::VAZ::Matrix4 User_ZEDUvavudOdedaz::GetOrientation() {
    ::VAZ::Matrix4 m;
    ::VAZ::Identity(m);
    const int32_t i = mSkaterRestoreable ? mSkaterRestoreable->GetLocalPlayerIndex() : -1;
    if (i < 0) return m;
    const SkaterRestoreable::Affine frame =
        WipingOut(*mSkaterRestoreable, i) ? mSkaterRestoreable->GetHipsMatrix(i) : mSkaterRestoreable->GetSkaterRoot(i);
    ::VAZ::User::MakeVAZFromVyk(m, frame);
    m.row[3] = ::VAZ::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

::VAZ::Vector3 User_ZEDUvavudOdedaz::GetPosition() {
    const int32_t i = mSkaterRestoreable ? mSkaterRestoreable->GetLocalPlayerIndex() : -1;
    if (i < 0) return {};
    return ToVaz(WipingOut(*mSkaterRestoreable, i) ? mSkaterRestoreable->GetHipsPos(i) : mSkaterRestoreable->GetSkaterRoot(i).wAxis);
}

// ---- world ----

Duvi::ICollisionQueryServer* User_ZAZUdozoDudezez::GetServer() const {
    if (mServer) return mServer;
    Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    Camera::CameraManager* cameras = sim ? sim->GetCameraManager() : nullptr;
    Duvi::ICameraMan* man = cameras ? cameras->GetPrimaryCameraMan() : nullptr;
    return man ? man->GetCollisionQueryServer() : nullptr;
}

bool User_ZAZUdozoDudezez::Resolve(::VAZ::Matrix4& camera, const ::VAZ::Vector3&) {
    Duvi::ICollisionQueryServer* server = GetServer();
    if (!server || !mSkaterRestoreable) return false;
    const Duvi::Vector3 h = mSkaterRestoreable->GetHipsPos(0);
    const ::VAZ::Vector4& row = camera.row[3];
    const Duvi::Vector3 c = ::VAZ::User::ToVyk(::VAZ::Vector3(row.x, row.y, row.z));
    const Duvi::IFatLineVsWorldResult* hit = server->TestFatLineVsWorld(h, c, kRadius, true);
    if (!hit || !hit->GetCollided()) return false;
    const Duvi::Vector3 p = hit->GetCollisionPosition();
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return false;
    const float dx = p.x - h.x, dy = p.y - h.y, dz = p.z - h.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    Duvi::Vector3 at = p;
    if (d > 2.0f * kRadius) {
        const float k = (d - 2.0f * kRadius) / d;
        at = Duvi::Vector3(h.x + dx * k, h.y + dy * k, h.z + dz * k);
    }
    const ::VAZ::Vector3 v = ToVaz(at);
    camera.row[3] = ::VAZ::Vector4(v.x, v.y, v.z, row.w);
    return true;
}

// ---- generic groups ----

void User_VEZUrovudaRoradaz::GetNameOfSceneHash(uint32_t hash, char* name) {
    if (!name) return;
    std::strcpy(name, hash == ::VAZ::StringHash("Debug") ? "Debug" : "Unknown");
}

}  // namespace Vyk
