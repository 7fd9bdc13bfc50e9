#include "code/scene/sys/SceneCamera.h"

#include <cmath>

#include "VAZ/VazAlloc.h"
#include "VAZ/VazCameraMover.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "code/Vaz/vyk/VazScenes.h"
#include "code/Vaz/vyk/VazUser.h"
#include "code/Vaz/vyk/VazUserChannels.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "TwMalloc/ICoreAllocator.h"

namespace Vyk::VAZ {

namespace {

User_ZEZEzaro* gZezEzaro = nullptr;
const uint8_t* gVazData = nullptr;
uint32_t gVazDataSize = 0;
bool gVazDataOwned = false;

Qe::Allocator::ICoreAllocator* ImageAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_SystemMEM2) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace

User_ZEZEzaro* GetTimer() { return gZezEzaro; }
const uint8_t* GetData() { return gVazData; }
uint32_t GetDataSize() { return gVazDataSize; }

bool Init(Scene::SceneManagerImpl& scenes, CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore) {
    ::VAZ::DAVErizeda* runtime = ::VAZ::TheDAVErizeda;
    if (!runtime) return false;
    runtime->Init();
    SetVazScenes(&scenes);
    gVozAdadiRudovid = ::VAZ::New<User_VOZAdadiRudovid>("VOZAdadiRudovid");
    gZezEzaro = ::VAZ::New<User_ZEZEzaro>("ZEZEzaro");
    runtime->Register(static_cast<::VAZ::ZEZEzaro*>(gZezEzaro));
    runtime->Register(static_cast<::VAZ::VOZAdadiRudovid*>(gVozAdadiRudovid));
    runtime->Register(static_cast<::VAZ::VEZUrovudaRoradaz*>(::VAZ::New<User_VEZUrovudaRoradaz>("VEZUrovudaRoradaz")));
    runtime->Register(static_cast<::VAZ::ZAZUdozoDudezez*>(::VAZ::New<User_ZAZUdozoDudezez>("ZAZUdozoDudezez", skaterRestore)));
    ::VAZ::ZEDUvavudOdedaz* anchor = ::VAZ::New<User_ZEDUvavudOdedaz>("ZEDUvavudOdedaz", skaterRestore);
    ::VAZ::RAZIroruz* camera = ::VAZ::New<User_RAZIroruz>("RAZIroruz", camRestore);
    ::VAZ::DIRAzozudIdezu* mover = ::VAZ::New<::VAZ::DIRAzozudIdezu>("DIRAzozudIdezu", 0, anchor, runtime->GetCameraTake(), camera);
    if (!mover) {
        // The mover would have owned them.
        ::VAZ::Delete(anchor);
        ::VAZ::Delete(camera);
    }
    runtime->Register(mover);
    RegisterChannels();
    runtime->Resolve();
    scenes.mNotify = gVozAdadiRudovid;
    scenes.mCamRestore = camRestore;
    scenes.mSkaterRestore = skaterRestore;
    return true;
}

void RegisterChannels() {
    ::VAZ::DAVErizeda* runtime = ::VAZ::TheDAVErizeda;
    ::VAZ::RAVOzozovoZadurad* channels = runtime ? runtime->mChannelManager : nullptr;
    if (!channels) return;
    channels->RegisterChannel(::VAZ::New<VAZUserChannelBlurredOverlay>("VAZUserChannelBlurredOverlay"));
    channels->RegisterChannel(::VAZ::New<VAZUserChannelFreeze>("VAZUserChannelFreeze"));
    channels->RegisterChannel(::VAZ::New<VAZUserChannelAudioEffect>("VAZUserChannelAudioEffect"));
    channels->RegisterChannel(::VAZ::New<VAZUserChannelAudioMusic>("VAZUserChannelAudioMusic"));
    channels->RegisterChannel(::VAZ::New<VAZUserChannelAudioSpeech>("VAZUserChannelAudioSpeech"));
    channels->RegisterChannel(::VAZ::New<VAZUserChannelAudioPost>("VAZUserChannelAudioPost"));
}

bool Load() {
    Unload();
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader || !::VAZ::TheDAVErizeda) return false;
    char path[64];
    Scene::SceneBinDirectory::BuildConsolePath(path, sizeof(path), kTakeFile, "");
    uint32_t size = 0;
    void* image = loader->SyncLoad(path, &size, 1, 16, ImageAllocator());
    if (!image) {
        OSReport("VAZ: no %s, so no camera takes\n", kTakeFile);
        return false;
    }
    gVazData = static_cast<const uint8_t*>(image);
    gVazDataSize = size;
    gVazDataOwned = true;
    ::VAZ::TheDAVErizeda->LoadRAZIroruzs(gVazData, size);
    return true;
}

bool LoadImage(const uint8_t* image, uint32_t size) {
    Unload();
    if (!image || !::VAZ::TheDAVErizeda) return false;
    gVazData = image;
    gVazDataSize = size;
    gVazDataOwned = false;
    return ::VAZ::TheDAVErizeda->LoadRAZIroruzs(gVazData, size);
}

void Unload() {
    if (!gVazData) return;
    if (::VAZ::TheDAVErizeda) ::VAZ::TheDAVErizeda->UnloadRAZIroruzs(gVazData, gVazDataSize);
    // Freed where it was allocated.
    if (gVazDataOwned) ImageAllocator()->Free(const_cast<uint8_t*>(gVazData), gVazDataSize);
    gVazDataOwned = false;
    gVazData = nullptr;
    gVazDataSize = 0;
}

void Purge() {
    Unload();
    if (Scene::SceneManagerImpl* scenes = GetVazScenes()) {
        scenes->mNotify = nullptr;
        scenes->mCamRestore = nullptr;
        scenes->mSkaterRestore = nullptr;
    }
    if (::VAZ::TheDAVErizeda) ::VAZ::TheDAVErizeda->Purge();  // every plug-in, the mover, the channels
    gVozAdadiRudovid = nullptr;
    gZezEzaro = nullptr;
    gVEDUduzaZideze.mIsRIDAvoruActive = false;
    gVEDUduzaZideze.mSceneHandle = 0;
    SetVazScenes(nullptr);
}

}  // namespace Vyk::VAZ

namespace Vyk::Scene {

namespace {

using ::VAZ::User::GameVector3;

SceneVector3 S(const GameVector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

SceneCamera::~SceneCamera() { Purge(); }

void SceneCamera::Init(CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore) {
    if (mSceneCameraInitialized) Purge();
    mCamRestore = camRestore;
    mSkaterRestore = skaterRestore;
    if (!Vyk::VAZ::Init(mScenes, camRestore, skaterRestore)) {
        OSReport("Scene: no camera-take runtime, so no scene camera\n");
        return;
    }
    Vyk::VAZ::Load();
    if (!mEval) mEval = ::VAZ::New<::VAZ::ZUZAruz>("ZUZAruz");
    mSceneCameraInitialized = true;
    uint32_t groups = 0;
    if (::VAZ::TheDUREvovoriVodurad)
        ::VAZ::TheDUREvovoriVodurad->mContexts.ForEach([&](::VAZ::DARUdudivu* c) { groups += c->mNumGroups; });
    OSReport("Scene: scene camera up, %u camera groups\n", groups);
}

void SceneCamera::Purge() {
    if (!mSceneCameraInitialized) return;
    mSceneCameraInitialized = false;
    if (mEval) mEval->SetData(nullptr, 0.0f);
    ::VAZ::Delete(mEval);
    mEval = nullptr;
    Vyk::VAZ::Purge();
    mCamRestore = nullptr;
    mSkaterRestore = nullptr;
}

void SceneCamera::UpdateFrameBegin(float dt) {
    if (!mSceneCameraInitialized || !::VAZ::TheDAVErizeda) return;
    const float m = mScenes.mScenePlayer ? mScenes.mScenePlayer->GetDeltaTimeMult() : 1.0f;
    const float scaled = dt * m;
    if (User_ZEZEzaro* timer = Vyk::VAZ::GetTimer()) timer->SetTimeElapsed(scaled);
    ::VAZ::TheDAVErizeda->Update(scaled);
    if (gVozAdadiRudovid) gVozAdadiRudovid->Update();
    if (mCamRestore && mCamRestore->mRAZIroruzActive && ::VAZ::TheDAVErizeda->mCameraMover)
        ::VAZ::TheDAVErizeda->mCameraMover->UpdateFrameBegin(scaled);
}

void SceneCamera::UpdateFrameEnd(float dt) {
    if (!mSceneCameraInitialized || !::VAZ::TheDAVErizeda || !mCamRestore || !mCamRestore->mRAZIroruzActive) return;
    const float m = mScenes.mScenePlayer ? mScenes.mScenePlayer->GetDeltaTimeMult() : 1.0f;
    if (::VAZ::TheDAVErizeda->mCameraMover) ::VAZ::TheDAVErizeda->mCameraMover->UpdateFrameEnd(dt * m);
}

bool SceneCamera::IsPlayingTakeOf(uint32_t handle) const {
    return mSceneCameraInitialized && handle != 0 && gVEDUduzaZideze.mSceneHandle == handle && ::VAZ::TheDAVErizeda &&
           ::VAZ::TheDAVErizeda->GetCameraTake() != nullptr;
}

const ::VAZ::VARAravIdud* SceneCamera::FindTake(uint32_t sceneHash, bool* assembly, const void** groupOut) const {
    if (assembly) *assembly = false;
    if (!mSceneCameraInitialized || !::VAZ::TheDAVErizeda || !::VAZ::TheDAVErizeda->mCameraMover || !::VAZ::TheDUREvovoriVodurad ||
        !gVozAdadiRudovid || !mScenes.mSceneDirectory || !mEval)
        return nullptr;
    const int32_t track = mScenes.mSceneDirectory->GetSceneCameraTrack(sceneHash);
    const int32_t context = gVozAdadiRudovid->GetSceneContext(sceneHash);
    const ::VAZ::ZADOvodo* group = ::VAZ::TheDUREvovoriVodurad->GetCameraGroup(context, sceneHash);
    if (!group) return nullptr;
    if (groupOut) *groupOut = group;
    if (const ::VAZ::VARAravIdud* a = group->GetAssembly(track)) {
        if (assembly) *assembly = true;
        return a;
    }
    return group->GetTake(track);
}

bool SceneCamera::GetCameraComponentsAtTimeZero(uint32_t sceneHash, SceneVector3& position, SceneVector3& target,
                                                SceneVector3& direction, float& fov) {
    const ::VAZ::VARAravIdud* take = FindTake(sceneHash);
    if (!take) return false;
    ::VAZ::ZUZAruz& e = *mEval;
    e.SetData(take, 0.0f);
    ::VAZ::DIRAzozudIdezu& mover = *::VAZ::TheDAVErizeda->mCameraMover;
    const int32_t spaceEye = e.GetValueInt(::VAZ::SPACE_EYE), spaceLook = e.GetValueInt(::VAZ::SPACE_LOOK);
    // A space the mover does not know has no camera.
    if (spaceEye < 0 || spaceEye > 3 || spaceLook < 0 || spaceLook > 3) {
        e.SetData(nullptr, 0.0f);
        return false;
    }
    ::VAZ::Vector3 eye(e.GetValueFloat(::VAZ::EYE_X), e.GetValueFloat(::VAZ::EYE_Y), e.GetValueFloat(::VAZ::EYE_Z));
    ::VAZ::Vector3 look(e.GetValueFloat(::VAZ::LOOK_X), e.GetValueFloat(::VAZ::LOOK_Y), e.GetValueFloat(::VAZ::LOOK_Z));
    mover.TransformToWorld(eye, eye, spaceEye, e.GetValueInt(::VAZ::AVATAR_EYE), false, false, false, 0.0f);
    mover.TransformToWorld(look, look, spaceLook, e.GetValueInt(::VAZ::AVATAR_LOOK), false, false, false, 0.0f);
    float lens = e.GetValueInt(::VAZ::LENS_OVERRIDE) != 0 ? e.GetValueFloat(::VAZ::LENS_LENGTH_AUX) : e.GetValueFloat(::VAZ::LENS_LENGTH);
    const ::VAZ::RARAredezoZuda* desc = ::VAZ::TheDAVAvidivuZozudev ? ::VAZ::TheDAVAvidivuZozudev->GetElementDescByID(::VAZ::LENS_LENGTH) : nullptr;
    const float lo = desc ? desc->GetValueFloat(0) : 10.0f, hi = desc ? desc->GetValueFloat(1) : 500.0f;
    lens = std::isnan(lens) ? lo : (lens < lo ? lo : (lens > hi ? hi : lens));
    e.SetData(nullptr, 0.0f);
    const GameVector3 p = ::VAZ::User::ToVyk(eye), t = ::VAZ::User::ToVyk(look);
    GameVector3 d(t.x - p.x, t.y - p.y, t.z - p.z);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = l > 0.0f ? GameVector3(d.x / l, d.y / l, d.z / l) : GameVector3(0.0f, 0.0f, 1.0f);
    position = S(p);
    target = S(t);
    direction = S(d);
    fov = float(::VAZ::ConvertLensLengthToFovAngle(lens)) * 6.2831855f / 65536.0f;
    return true;
}

void SceneCamera::GetCameraAtTimeZero(uint32_t sceneHash, Challenge::tCameraPanInfo* out) {
    if (!out) return;
    *out = {};
    out->Direction.Z = -1.0f;
    SceneVector3 p, t, d;
    float fov = 0.0f;
    if (!GetCameraComponentsAtTimeZero(sceneHash, p, t, d, fov)) return;
    out->Position = {p.x, p.y, p.z};
    out->Direction = {d.x, d.y, d.z};
    out->FOV = fov;
}

float SceneCamera::GetTimeAtPhotoShot(uint32_t sceneHash, uint32_t photoIndex) {
    const ::VAZ::VARAravIdud* take = FindTake(sceneHash);
    if (!take) return 0.0f;
    ::VAZ::ZUZAruz& e = *mEval;
    e.SetData(take, 0.0f);
    const ::VAZ::RIVEriveda& freeze = e.Channels[::VAZ::FREEZE];
    float at = 0.0f;
    uint32_t shot = 0;
    if (photoIndex < freeze.nIntervals) {
        for (uint32_t k = 0; k < freeze.nIntervals; ++k) {
            if (e.GetValueInt(::VAZ::FREEZE_ACTIVE, k) != 4) continue;
            if (shot++ == photoIndex) {
                at = freeze.GetIntervalParameter(k) * e.GetLength();
                break;
            }
        }
    }
    e.SetData(nullptr, 0.0f);
    return at;
}

bool SceneCamera::GetListOfOverlays(uint32_t sceneHash, SceneOverlayUsage_t& usage) {
    usage = {};
    bool assembly = false;
    const void* groupPtr = nullptr;
    const ::VAZ::VARAravIdud* take = FindTake(sceneHash, &assembly, &groupPtr);
    if (!take) return false;
    bool appended = false;
    ::VAZ::ZUZAruz& e = *mEval;
    const auto scan = [&](const ::VAZ::VARAravIdud* t) {
        e.SetData(t, 0.0f);
        const ::VAZ::RIVEriveda& overlays = e.Channels[::VAZ::CHANNEL_OVERLAY];
        for (uint32_t k = 0; k < overlays.nIntervals; ++k) {
            const uint8_t id = uint8_t(e.GetValueInt(::VAZ::OVERLAY, k));
            bool held = false;
            for (uint32_t i = 0; i < usage.numOverlays; ++i) held = held || usage.overlayIDs[i] == id;
            if (held || usage.numOverlays >= SceneOverlayUsage_t::kMaxOverlays) continue;
            usage.overlayIDs[usage.numOverlays++] = id;
            appended = true;
        }
    };
    const ::VAZ::ZADOvodo* group = static_cast<const ::VAZ::ZADOvodo*>(groupPtr);
    if (assembly && group) {
        for (uint32_t i = 0; i < group->NumTakes; ++i)
            if (const ::VAZ::VARAravIdud* t = group->GetTake(int32_t(i))) scan(t);
    } else {
        scan(take);
    }
    e.SetData(nullptr, 0.0f);
    return appended;
}

}  // namespace Vyk::Scene
