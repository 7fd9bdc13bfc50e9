#include "code/Vaz/vyk/VazScenes.h"

#include <cmath>
#include <cstdio>

#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "code/Vaz/vyk/VazUser.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"

namespace Vyk {

VEDUduzaZideze gVEDUduzaZideze;
User_VOZAdadiRudovid* gVozAdadiRudovid = nullptr;

namespace {

Scene::SceneManagerImpl* sVazScenes = nullptr;
bool sRuntimeSceneLoaded = false;  // the runtime-driven load's completion hook

void RuntimeSceneLoaded(uint32_t) { sRuntimeSceneLoaded = true; }

Scene::ScenePlayer* Player() { return GetVazScenePlayer(); }
const Scene::SceneBinDirectory* Directory() { return sVazScenes ? sVazScenes->mSceneDirectory : nullptr; }

using ::VAZ::User::GameMatrix;
using ::VAZ::User::GameVector3;

GameVector3 G(const Scene::SceneVector3& v) { return GameVector3(v.x, v.y, v.z); }

GameVector3 Normalised(const GameVector3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? GameVector3(v.x / l, v.y / l, v.z / l) : v;
}

GameVector3 Cross(const GameVector3& a, const GameVector3& b) {
    return GameVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The look-at matrix of a direction with the world's up, at the origin.
GameMatrix YawOnly(const GameMatrix& m) {
    const GameVector3 up(0.0f, 1.0f, 0.0f);
    // The z axis projected on the horizontal plane: up × (a × up).
    const GameVector3 a = Cross(up, Cross(m.zAxis, up));
    const GameVector3 f = Normalised(a);
    const GameVector3 x = Normalised(Cross(up, f));
    const GameVector3 y = Cross(f, x);
    return GameMatrix(x, y, f, GameVector3(0.0f, 0.0f, 0.0f));
}

GameMatrix FromScene(const Scene::SceneMatrix44& s) {
    return GameMatrix(s.m[0][0], s.m[0][1], s.m[0][2], s.m[1][0], s.m[1][1], s.m[1][2], s.m[2][0], s.m[2][1], s.m[2][2],
                      s.m[3][0], s.m[3][1], s.m[3][2]);
}

}  // namespace

Scene::SceneManagerImpl* GetVazScenes() { return sVazScenes; }
void SetVazScenes(Scene::SceneManagerImpl* scenes) { sVazScenes = scenes; }
Scene::ScenePlayer* GetVazScenePlayer() { return sVazScenes ? sVazScenes->mScenePlayer : nullptr; }

::VAZ::Matrix4 VAZMatrixFromVykPointAndNormal(const Scene::SceneVector3&, const Scene::SceneVector3& orientation,
                                              const Scene::SceneVector3& normal) {
    const GameVector3 f = Normalised(GameVector3(-orientation.x, -orientation.y, -orientation.z));
    const GameVector3 r = Normalised(Cross(G(normal), f));
    const GameVector3 u = Cross(f, r);
    const GameMatrix game(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z, 0.0f, 0.0f, 0.0f);
    ::VAZ::Matrix4 out;
    ::VAZ::User::MakeVAZFromVyk(out, game);
    return out;
}

// ---- the bridge ----

uint32_t VEDUduzaZideze::GetSceneHash() {
    Scene::ScenePlayer* p = Player();
    return p ? p->GetSceneHash(mSceneHandle) : 0;
}

int32_t VEDUduzaZideze::GetCameraTrackNumber() {
    Scene::ScenePlayer* p = Player();
    return p ? p->GetSceneCameraTrack(mSceneHandle) : 0;
}

void VEDUduzaZideze::HandleCameraFinished() {
    if (Scene::ScenePlayer* p = Player()) p->HandleCameraFinished(mSceneHandle);
}

float VEDUduzaZideze::GetTimeTotalLength() {
    Scene::ScenePlayer* p = Player();
    return p ? p->GetTimeLength(mSceneHandle) : 0.0f;
}

float VEDUduzaZideze::GetTimeElapsed() {
    Scene::ScenePlayer* p = Player();
    return p ? p->GetTimeElapsed(mSceneHandle) : 0.0f;
}

void VEDUduzaZideze::SetTime(float seconds) {
    if (Scene::ScenePlayer* p = Player()) p->SetTimeElapsed(mSceneHandle, seconds);
}

void VEDUduzaZideze::Pause() {
    if (Scene::ScenePlayer* p = Player()) p->Pause(mSceneHandle);
}

void VEDUduzaZideze::UnPause() {
    if (Scene::ScenePlayer* p = Player()) p->UnPause(mSceneHandle);
}

bool VEDUduzaZideze::IsPlaying() {
    Scene::ScenePlayer* p = Player();
    return p && p->IsPlaying(mSceneHandle);
}

bool VEDUduzaZideze::IsPaused() {
    Scene::ScenePlayer* p = Player();
    return p && p->IsPaused(mSceneHandle);
}

bool VEDUduzaZideze::IsQueueing() {
    Scene::ScenePlayer* p = Player();
    return p && p->IsQueuing(mSceneHandle);
}

::VAZ::Matrix4 VEDUduzaZideze::GetOrientation() {
    Scene::ScenePlayer* p = Player();
    if (!p) {
        ::VAZ::Identity(mSceneOrientation);
        return mSceneOrientation;
    }
    mSceneOrientation = VAZMatrixFromVykPointAndNormal(p->GetLocation(mSceneHandle), p->GetOrientation(mSceneHandle),
                                                       p->GetNormal(mSceneHandle));
    return mSceneOrientation;
}

::VAZ::Vector3 VEDUduzaZideze::GetPosition() {
    Scene::ScenePlayer* p = Player();
    mScenePosition = p ? ::VAZ::User::ToVaz(G(p->GetLocation(mSceneHandle))) : ::VAZ::Vector3();
    return mScenePosition;
}

void VEDUduzaZideze::ConnectScene(uint32_t handle) {
    mSceneHandle = handle;
    ::VAZ::DAVErizeda* runtime = ::VAZ::TheDAVErizeda;
    if (!runtime) return;
    runtime->ChooseCameraPlaybackTrack();
    const Scene::SceneBinDirectory* directory = Directory();
    ::VAZ::ZUZAruz* take = runtime->GetCameraTake();
    if (directory && take && directory->IsSceneControllingReplay(GetSceneHash())) take->SetLength(GetTimeTotalLength());
}

bool VEDUduzaZideze::ActivateRIDAvoru(uint32_t hash, const Scene::SceneVector3& location, const Scene::SceneVector3& orientation,
                                      const Scene::SceneVector3& normal) {
    Scene::ScenePlayer* p = Player();
    const Scene::SceneBinDirectory* directory = Directory();
    if (!p || !directory) return false;
    const uint32_t handle = p->Create(hash, directory->GetSceneCameraTrack(hash), location, orientation, normal);
    return p->Pause(handle).IsSuccess();
}

void VEDUduzaZideze::DeactivateRIDAvoru() {
    if (!mSceneHandle) return;
    Scene::ScenePlayer* p = Player();
    if (!p || !sVazScenes || !sVazScenes->mSceneLoader) return;
    const uint32_t hash = p->GetSceneHash(mSceneHandle);
    p->Destroy(mSceneHandle);  // its purge disconnects, clearing the handle
    sVazScenes->mSceneLoader->Unload(hash);
}

// ---- the scene plug-in ----

int32_t User_VOZAdadiRudovid::ContextOfSceneType(Scene::eSceneType type) {
    using namespace Scene;
    switch (type) {
        case SCENE_TYPE_FLYTHROUGH: return 3;
        case SCENE_TYPE_CHALLENGE_WIN: return 4;
        case SCENE_TYPE_DOZOZ_INTRO_OFFER:
        case SCENE_TYPE_DOZOZ_INTRO_ACCEPT:
        case SCENE_TYPE_DOZOZ_INTRO_DECLINE:
        case SCENE_TYPE_DOZOZ_OUTRO_WIN:
        case SCENE_TYPE_DOZOZ_OUTRO_LOSE: return 5;
        case SCENE_TYPE_SPOT_INTRO:
        case SCENE_TYPE_SPOT_OUTRO: return 6;
        case SCENE_TYPE_PRO_INTRO: return 7;
        case SCENE_TYPE_PRO_CHALLENGE_INTRO:
        case SCENE_TYPE_PRO_CHALLENGE_OUTRO: return 8;
        case SCENE_TYPE_RIGHT_OF_PASSAGE: return 9;
        case SCENE_TYPE_TUTORIAL_INTRO:
        case SCENE_TYPE_TUTORIAL_OUTRO_SUCCESS:
        case SCENE_TYPE_TUTORIAL_OUTRO_FAILURE: return 10;
        default: return 11;
    }
}

int32_t User_VOZAdadiRudovid::GetSceneContext(uint32_t hash) {
    const Scene::SceneBinDirectory* directory = Directory();
    return ContextOfSceneType(directory ? directory->GetSceneType(hash) : Scene::SCENE_TYPE_NONE);
}

int32_t User_VOZAdadiRudovid::GetSceneCount() {
    const Scene::SceneBinDirectory* directory = Directory();
    return directory ? int32_t(directory->GetSceneCount()) : 0;
}

uint32_t User_VOZAdadiRudovid::GetSceneHash(int32_t index) {
    const Scene::SceneBinDirectory* directory = Directory();
    return directory && index >= 0 ? directory->GetSceneHashFromIndex(uint32_t(index)) : 0;
}

void User_VOZAdadiRudovid::GetNameOfSceneHash(uint32_t hash, char* name) {
    if (!name) return;
    name[0] = 0;
    if (const Scene::SceneBinDirectory* directory = Directory()) directory->GetSceneName(hash, name, 64);
}

::VAZ::RIDAvoru* User_VOZAdadiRudovid::GetActiveScene() { return gVEDUduzaZideze.mIsRIDAvoruActive ? &gVEDUduzaZideze : nullptr; }

void User_VOZAdadiRudovid::ReleaseScene() { gVEDUduzaZideze.DeactivateRIDAvoru(); }

int32_t User_VOZAdadiRudovid::GetAvatarCount() {
    Scene::ScenePlayer* p = Player();
    return 1 + int32_t(p ? p->GetNumEntities(gVEDUduzaZideze.mSceneHandle) : 0);
}

const char* User_VOZAdadiRudovid::GetAvatarName(int32_t index) {
    if (index < 0) return nullptr;
    if (index == 0) std::snprintf(mAvatarName, sizeof mAvatarName, "\"ReplayCamera\"");
    else std::snprintf(mAvatarName, sizeof mAvatarName, "Entity%d", index - 1);
    return mAvatarName;
}

::VAZ::Vector3 User_VOZAdadiRudovid::GetAvatarPosition(int32_t index, bool) {
    if (index <= 0) {
        const CameraRestoreable* camera = sVazScenes ? sVazScenes->mCamRestore : nullptr;
        return camera ? ::VAZ::User::ToVaz(camera->GetCameraFrame().mMatrix.wAxis) : ::VAZ::Vector3();
    }
    Scene::ScenePlayer* p = Player();
    return p ? ::VAZ::User::ToVaz(G(p->GetEntityLocation(gVEDUduzaZideze.mSceneHandle, uint32_t(index - 1)))) : ::VAZ::Vector3();
}

::VAZ::Matrix4 User_VOZAdadiRudovid::GetAvatarOrientation(int32_t index, bool) {
    GameMatrix m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    if (index <= 0) {
        if (const CameraRestoreable* camera = sVazScenes ? sVazScenes->mCamRestore : nullptr) m = camera->GetCameraFrame().mMatrix;
    } else if (Scene::ScenePlayer* p = Player()) {
        m = FromScene(p->GetEntityOrientation(gVEDUduzaZideze.mSceneHandle, uint32_t(index - 1)));
    }
    m.wAxis = GameVector3(0.0f, 0.0f, 0.0f);
    ::VAZ::Matrix4 out;
    ::VAZ::User::MakeVAZFromVyk(out, YawOnly(m));
    return out;
}

bool User_VOZAdadiRudovid::LoadScene(uint32_t hash) {
    gVEDUduzaZideze.DeactivateRIDAvoru();
    const Scene::SceneBinDirectory* directory = Directory();
    const Scene::SceneBinProperties_t* record = directory ? directory->GetSceneProperties(hash) : nullptr;
    if (!record || !sVazScenes->mSceneLoader) return false;
    mSceneHash = hash;
    mSceneLocation = {record->mLocationX, record->mLocationY, record->mLocationZ};
    mSceneOrientation = {record->mOrientationX, record->mOrientationY, record->mOrientationZ};
    mSceneNormal = {0.0f, 1.0f, 0.0f};
    mLoadState = ELoadState_WaitForSceneLoaders;
    sRuntimeSceneLoaded = false;
    sVazScenes->mSceneLoader->LoadAndCallback(hash, RuntimeSceneLoaded);
    return true;
}

void User_VOZAdadiRudovid::Update() {
    switch (mLoadState) {
        case ELoadState_StreamToSceneLocation: mLoadState = ELoadState_SnapSceneToGround; return;
        case ELoadState_SnapSceneToGround:
            if (!mGroundLocationRecieved || !sVazScenes || !sVazScenes->mSceneLoader) return;
            mGroundLocationRecieved = false;
            sRuntimeSceneLoaded = false;
            sVazScenes->mSceneLoader->LoadAndCallback(mSceneHash, RuntimeSceneLoaded);
            mLoadState = ELoadState_WaitForSceneLoaders;
            return;
        case ELoadState_WaitForSceneLoaders:
            if (!sRuntimeSceneLoaded) return;
            sRuntimeSceneLoaded = false;
            gVEDUduzaZideze.ActivateRIDAvoru(mSceneHash, mSceneLocation, mSceneOrientation, mSceneNormal);
            mLoadState = ELoadState_StreamToCameraLocation;
            return;
        case ELoadState_StreamToCameraLocation:
            mLoadState = ELoadState_None;
            gVEDUduzaZideze.mIsRIDAvoruActive = true;
            return;
        default: return;
    }
}

void User_VOZAdadiRudovid::CameraControlConnect(uint32_t handle) {
    gVEDUduzaZideze.mIsRIDAvoruActive = true;
    gVEDUduzaZideze.ConnectScene(handle);
}

void User_VOZAdadiRudovid::CameraControlDisconnect(uint32_t) {
    gVEDUduzaZideze.mSceneHandle = 0;
    gVEDUduzaZideze.mIsRIDAvoruActive = false;
}

}  // namespace Vyk
