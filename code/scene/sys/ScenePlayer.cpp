#include "code/scene/sys/ScenePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/fe/subtitler/SubTitler.h"
#include "code/scene/sys/SceneAudio.h"
#include "code/scene/sys/SceneLoader.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::Scene {

namespace {

constexpr float kSecondsPerReplayFrame = 0.016666668f;
constexpr float kShortestReplay = 1.5f;

SceneVector3 SceneNormalised(const SceneVector3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? SceneVector3{v.x / l, v.y / l, v.z / l} : v;
}

SceneVector3 SceneCross(const SceneVector3& a, const SceneVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

SceneMatrix44 ComputeTransform(const SceneVector3& p, const SceneVector3& o, const SceneVector3& n) {
    const SceneVector3 f = SceneNormalised({-o.x, -o.y, -o.z});
    const SceneVector3 r = SceneNormalised(SceneCross(n, f));
    const SceneVector3 u = SceneCross(f, r);
    SceneMatrix44 m;
    const float rows[4][4] = {{r.x, u.x, f.x, 0}, {r.y, u.y, f.y, 0}, {r.z, u.z, f.z, 0}, {p.x, p.y, p.z, 1}};
    std::memcpy(m.m, rows, sizeof(rows));
    return m;
}

// ---- the replay clock ----

SceneReplayTimeController::SceneReplayTimeController(const Scene* scene, const ScenePlayer* player, DataSystem::DataMan* dataMan,
                                                     uint32_t start, uint32_t end)
    : mScene(scene), mPlayer(player), mDataMan(dataMan), mStartFrame(start), mEndFrame(end), mCurrentReplayFrame(start) {}

DataSystem::ITimeController::TimeInfo SceneReplayTimeController::GetCurrentTime() const {
    TimeInfo t;
    t._frame = mCurrentReplayFrame;
    t._delta = mFrameUnaccounted;
    t._rate = mScene && mPlayer ? mPlayer->GetDeltaTimeMult() : 1.0f;
    t._TimeDirection = mTimeDirection;
    return t;
}

void SceneReplayTimeController::Update(float) {
    if (!mScene) return;  // detached: holds the frame it reached
    mScrubPos = std::min(60.0f * mScene->GetTimeElapsed() + float(mStartFrame), float(mEndFrame));
    const float distance = mScrubPos - float(mCurrentReplayFrame);
    const float whole = std::floor(distance);
    mFrameUnaccounted = distance - whole;
    const int64_t n = int64_t(whole);
    if (n > 0) {
        mCurrentReplayFrame = mDataMan ? mDataMan->SkipForward(mCurrentReplayFrame, uint32_t(n)) : mCurrentReplayFrame + uint32_t(n);
        mTimeDirection = DataSystem::kTimeControllerTimeDirection_Advancing;
    } else if (n < 0) {
        mCurrentReplayFrame = mDataMan ? mDataMan->SkipBackward(mCurrentReplayFrame, uint32_t(-n))
                                       : mCurrentReplayFrame - std::min<uint32_t>(mCurrentReplayFrame, uint32_t(-n));
        mTimeDirection = DataSystem::kTimeControllerTimeDirection_Rewinding;
    }
}

// ---- a scene ----

Scene::Scene(ScenePlayer& player, uint32_t sceneHash, int32_t cameraTrack)
    : mPlayer(player), mSceneHash(sceneHash), mCameraTrack(cameraTrack) {}

Scene::~Scene() {
    Purge();
    if (!mReplayClockInstalled) delete mReplayClock;
}

bool Scene::Init(uint32_t handle, const SceneVector3& location, const SceneVector3& orientation, const SceneVector3& normal) {
    mInstanceID = handle;
    ClearFreezeTimeControl();
    const SceneBinDirectory& directory = mPlayer.GetDirectory();
    const SceneBinProperties_t* record = directory.GetSceneProperties(mSceneHash);
    if (!record) return false;
    mSceneType = eSceneType(record->mType);
    if (std::strcmp(record->mName, "ViewScene") == 0) mIsControllingFrontEnd = mIsControllingStreamer = false;
    mLocation = location;
    mOrientation = orientation;
    mNormal = normal;
    mTransform = ComputeTransform(location, orientation, normal);
    mTimeElapsed = 0.0f;
    mTimeLength = record->mLength;
    mIsControllingReplay = record->mIsReplayOn != 0;
    if (mIsControllingReplay) {
        const uint32_t start = mPlayer.GetReplayStartFrame(), end = mPlayer.GetReplayEndFrame();
        mTimeLength = std::max(float(int32_t(end - start)) * kSecondsPerReplayFrame, kShortestReplay);
        if (!mReplayClockInstalled) delete mReplayClock;
        ISceneClockHost* host = mPlayer.GetClockHost();
        DataSystem::DataMan* dataMan = host && host->GetDataMan() ? host->GetDataMan() : mPlayer.GetDataMan();
        // Plain new: the presentation deletes the clocks it holds.
        mReplayClock = new SceneReplayTimeController(this, &mPlayer, dataMan, start, end);
        mReplayClockInstalled = false;
        if (host && mReplayClock) {
            // A clock a camera hold kept in place is replaced now, with whatever else was there.
            if (host->GetClock() == mPlayer.GetHeldReplayClock()) mPlayer.HoldReplayClock(nullptr);
            delete host->SwapClock(mReplayClock);
            mReplayClockInstalled = true;
        }
    }
    if (ICharacterInstancer* characters = mPlayer.GetCharacters()) directory.AddEntities(mSceneHash, *this, *characters);
    for (IEntity* entity : mSceneEntities) entity->SetSceneTransform(mTransform);
    SetTimeElapsed(0.0f);
    if (mIsControllingCamera && handle != 0)
        if (ISceneCameraHooks* hooks = mPlayer.GetCameraHooks()) {
            hooks->TakeCamera(handle, mSceneHash, mNormal);
            mHoldsCamera = true;
        }
    if (mIsControllingPostFX)
        if (ISceneCameraHooks* hooks = mPlayer.GetCameraHooks()) hooks->SetPostFXActive(true);
    if (mIsControllingSubtitler && record->mName[0] && !mSubtitler) {
        ISceneSubtitleHost* host = mPlayer.GetSubtitleHost();
        mSubtitler = new (dizov::kMemCategory_Scene, "SubTitler", 0)
            FE::SubTitler(record->mName, host ? host->GetSubtitleBroadcaster() : nullptr);
        if (mSubtitler) {
            mSubtitler->Start();
            mSubtitlesEnded = false;
            mShownSubtitle = 0;
            OSReport("Scene: %s subtitles start, %u key frames, %s\n", record->mName, mSubtitler->GetKeyFrameCount(),
                     host && host->AreSubtitlesShown() ? "shown" : "not shown (subtitles off)");
        }
    }
    mBound = true;
    return true;
}

void Scene::AddEntity(IEntity* entity) {
    if (!entity) return;
    entity->Init();
    mSceneEntities.push_back(entity);
}

void Scene::Purge() {
    while (!mSceneEntities.empty()) {
        IEntity* entity = mSceneEntities.back();
        mSceneEntities.pop_back();
        entity->Purge();
        dizov::Delete(entity);
    }
    const bool bound = mBound;
    mBound = false;  // told once
    if (bound && mIsControllingAudio) GetSceneAudio().NotifyNISPurged();
    if (bound && mIsControllingPostFX)
        if (ISceneCameraHooks* hooks = mPlayer.GetCameraHooks()) hooks->SetPostFXActive(false);
    if (mHoldsCamera)
        if (ISceneCameraHooks* hooks = mPlayer.GetCameraHooks()) hooks->ReleaseCamera(mInstanceID, mPlayer.GetCameraHoldAtEnd());
    mHoldsCamera = false;  // given back once
    if (mReplayClock) {
        ISceneClockHost* host = mPlayer.GetClockHost();
        // Installed, the clock is the presentation's: touched only while it is still in place.
        const bool inPlace = !mReplayClockInstalled || (host && host->GetClock() == mReplayClock);
        if (inPlace) mReplayClock->Detach();
        if (mReplayClockInstalled && inPlace) {
            if (mPlayer.GetCameraHoldAtEnd()) mPlayer.HoldReplayClock(mReplayClock);
            else delete host->SwapClock(host->CreateRealTimeClock());
        }
        if (mReplayClockInstalled) mReplayClock = nullptr;
        mReplayClockInstalled = false;
    }
    if (mSubtitler) {
        KillSubtitles();
        dizov::Delete(mSubtitler);
        mSubtitler = nullptr;
    }
}

const char* Scene::SceneName() const {
    const char* name = mPlayer.GetDirectory().GetSceneNamePtr(mSceneHash);
    return name ? name : "?";
}

void Scene::KillSubtitles() {
    if (!mSubtitler) return;
    mSubtitler->SendSubtitleClearMsg();
    mShownSubtitle = 0;
    if (!mSubtitlesEnded)
        OSReport("Scene: %s subtitles end at %.2f s\n", SceneName(), double(mTimeElapsed));
    mSubtitlesEnded = true;
}

void Scene::ClearFreezeTimeControl() {
    mCameraFinished = false;
    mPlayer.SetSceneTimeMult(1.0f);
    mPlayer.SetFreezeTimeMult(1.0f);
    mPlayer.SetFreezeResetCounter(0.0f);
}

void Scene::BindToGame() {
    ClearFreezeTimeControl();
    if (ISceneCameraHooks* hooks = mPlayer.GetCameraHooks()) hooks->OnTakeStart(mTimeElapsed);
}

void Scene::UnBindToGame() {
    ClearFreezeTimeControl();
    mEditorWaitForQueuing = false;
}

void Scene::ChangePlayState(ePlayState state) {
    if (state == mPlayState) return;
    const ePlayState from = mPlayState;
    if (from == PLAY_STATE_STOPPED && state == PLAY_STATE_PLAYING) BindToGame();
    mPlayState = state;
    if (from == PLAY_STATE_PAUSED && state == PLAY_STATE_PLAYING) BindToGame();
    else if (from == PLAY_STATE_PLAYING && state == PLAY_STATE_STOPPED) UnBindToGame();
    else if (from == PLAY_STATE_PLAYING && state == PLAY_STATE_PAUSED) mPlayer.SetFreezeTimeMult(0.0f);
}

void Scene::AddTime(float d) {
    mTimeElapsed += d;
    for (IEntity* entity : mSceneEntities) entity->AddTime(d);
}

void Scene::Update(float dt) {
    if (mPlayState != PLAY_STATE_PLAYING) return;
    if (mEditorWaitForQueuing) {
        if (mPlayer.IsAudioReadyForStart() && mPlayer.IsFEPreloaded()) mEditorWaitForQueuing = false;
        return;
    }
    const float mult = mPlayer.GetDeltaTimeMult();
    const float d = dt * mult;
    AddTime(d);
    if (mSubtitler && !mSubtitlesEnded)
        if (ISceneSubtitleHost* host = mPlayer.GetSubtitleHost(); host && host->AreSubtitlesShown()) {
            mSubtitler->Update((unsigned long)(std::max(d, 0.0f) * 1000.0f));
            if (mSubtitler->GetSubtitleHash() != mShownSubtitle) {
                mShownSubtitle = mSubtitler->GetSubtitleHash();
                OSReport("Scene: %s subtitle 0x%08X at %.2f s\n", SceneName(), unsigned(mShownSubtitle),
                         double(mTimeElapsed));
            }
        }
    if (mReplayClock && !mReplayClockInstalled) mReplayClock->Update(dt);  // else the presentation's frame does
    if (mult > 0.0f && mCameraFinished) ChangePlayState(PLAY_STATE_STOPPED);
}

void Scene::SetTimeElapsed(float t) {
    mTimeElapsed = t;
    for (IEntity* entity : mSceneEntities) entity->SetTime(t);
}

void Scene::SwapAnimation(uint32_t index, const char* animDBName, const char* animName) {
    if (index < mSceneEntities.size()) mSceneEntities[index]->SwapAnimation(animDBName, animName);
}

SceneVector3 Scene::GetEntityLocation(uint32_t index) const {
    if (index >= mSceneEntities.size()) return {};
    const SceneMatrix44 m = mSceneEntities[index]->GetObjectTransform();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

SceneMatrix44 Scene::GetEntityOrientation(uint32_t index) const {
    if (index >= mSceneEntities.size()) return {};
    SceneMatrix44 m = mSceneEntities[index]->GetObjectTransform();
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

void Scene::LeaveReplayClock(ISceneClockHost& host) {
    if (!mReplayClockInstalled) return;
    if (host.GetClock() == mReplayClock) mReplayClock->Detach();
    mReplayClock = nullptr;
    mReplayClockInstalled = false;
}

void ScenePlayer::SetClockHost(ISceneClockHost* host) {
    if (mClockHost && host != mClockHost) {
        for (const InstanceWrapper& slot : mSlots)
            if (slot.mHandle && slot.mScene) slot.mScene->LeaveReplayClock(*mClockHost);
        mHeldReplayClock = nullptr;
    }
    mClockHost = host;
}

void ScenePlayer::ReleaseHeldReplayClock() {
    SceneReplayTimeController* held = mHeldReplayClock;
    mHeldReplayClock = nullptr;
    if (held && mClockHost && mClockHost->GetClock() == held) delete mClockHost->SwapClock(mClockHost->CreateRealTimeClock());
}

void ScenePlayer::KillSubtitles(uint32_t handle) {
    if (Scene* s = FindInstance(handle)) s->KillSubtitles();
}

// ---- handles ----

InstanceManager::~InstanceManager() {
    for (InstanceWrapper& slot : mSlots) dizov::Delete(slot.mScene);
}

uint32_t InstanceManager::NextRoll() {
    uint32_t roll = mRollingNum + 1;
    if (roll == 0 || roll > 0xFFFF) roll = 1;
    mRollingNum = roll;
    return roll;
}

uint32_t InstanceManager::CreateInstance(Scene* scene) {
    size_t index = 0;
    while (index < mSlots.size() && mSlots[index].mHandle != 0) ++index;
    if (index == mSlots.size()) {
        if (mSlots.size() >= kMaxSlots) return 0;
        mSlots.emplace_back();
    }
    const uint32_t handle = (NextRoll() << 16) | uint32_t(index + 1);
    mSlots[index] = {handle, scene};
    return handle;
}

Scene* InstanceManager::FindInstance(uint32_t handle) const {
    const uint32_t slot = handle & 0xFF;
    if (slot == 0 || slot > mSlots.size()) return nullptr;
    const InstanceWrapper& w = mSlots[slot - 1];
    return w.mHandle != 0 && (w.mHandle >> 8) == (handle >> 8) ? w.mScene : nullptr;
}

void InstanceManager::DestroyInstance(uint32_t handle) {
    if (!FindInstance(handle)) return;
    InstanceWrapper& w = mSlots[(handle & 0xFF) - 1];
    dizov::Delete(w.mScene);
    w = {};
}

// ---- the player ----

ScenePlayer::ScenePlayer(const SceneBinDirectory& directory, const ISceneLoader& loader, ICharacterInstancer* characters)
    : mDirectory(directory), mLoader(loader), mCharacters(characters) {}

ScenePlayer::~ScenePlayer() {
    for (const InstanceWrapper& slot : std::vector<InstanceWrapper>(mSlots))
        if (slot.mHandle) Destroy(slot.mHandle);
}

uint32_t ScenePlayer::Create(uint32_t hash, int32_t cameraTrack, const SceneVector3& location, const SceneVector3& orientation,
                             const SceneVector3& normal) {
    if (!mLoader.IsLoaded(hash)) return 0;
    Scene* scene = new (dizov::kMemCategory_Scene, "Scene Instance", 0) Scene(*this, hash, cameraTrack);
    if (!scene) return 0;
    const uint32_t handle = CreateInstance(scene);
    if (!handle) {
        dizov::Delete(scene);
        return 0;
    }
    if (!scene->Init(handle, location, orientation, normal)) {
        DestroyInstance(handle);
        return 0;
    }
    return handle;
}

SceneError ScenePlayer::Destroy(uint32_t handle) {
    Scene* scene = FindInstance(handle);
    if (!scene) return {SceneError::kNoScene};
    scene->Purge();
    DestroyInstance(handle);
    return {};
}

SceneError ScenePlayer::Change(uint32_t handle, ePlayState state) {
    Scene* scene = FindInstance(handle);
    if (!scene) return {SceneError::kNoScene};
    scene->ChangePlayState(state);
    return {};
}

SceneError ScenePlayer::HandleCameraFinished(uint32_t handle) {
    Scene* scene = FindInstance(handle);
    if (!scene) return {SceneError::kNoScene};
    scene->HandleCameraFinished();
    return {};
}

bool ScenePlayer::IsPlaying(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s && s->GetPlayState() == PLAY_STATE_PLAYING;
}

bool ScenePlayer::IsPaused(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s && s->GetPlayState() == PLAY_STATE_PAUSED;
}

void ScenePlayer::SetTimeElapsed(uint32_t handle, float seconds) {
    if (Scene* s = FindInstance(handle)) s->SetTimeElapsed(seconds);
}

float ScenePlayer::GetTimeElapsed(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetTimeElapsed() : 0.0f;
}

float ScenePlayer::GetTimeLength(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetTimeLength() : 0.0f;
}

uint32_t ScenePlayer::GetSceneHash(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetSceneHash() : 0;
}

int32_t ScenePlayer::GetSceneCameraTrack(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetCameraTrack() : 0;
}

uint32_t ScenePlayer::GetNumEntities(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetNumEntities() : 0;
}

bool ScenePlayer::IsQueuing(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s && s->IsQueuing();
}

SceneVector3 ScenePlayer::GetLocation(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->mLocation : SceneVector3{0.0f, 0.0f, 0.0f};
}

SceneVector3 ScenePlayer::GetOrientation(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->mOrientation : SceneVector3{0.0f, 0.0f, -1.0f};
}

SceneVector3 ScenePlayer::GetNormal(uint32_t handle) const {
    const Scene* s = FindInstance(handle);
    return s ? s->mNormal : SceneVector3{0.0f, 1.0f, 0.0f};
}

SceneVector3 ScenePlayer::GetEntityLocation(uint32_t handle, uint32_t index) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetEntityLocation(index) : SceneVector3{};
}

SceneMatrix44 ScenePlayer::GetEntityOrientation(uint32_t handle, uint32_t index) const {
    const Scene* s = FindInstance(handle);
    return s ? s->GetEntityOrientation(index) : SceneMatrix44{};
}

void ScenePlayer::SwapAnimation(uint32_t handle, uint32_t index, const char* animDBName, const char* animName) {
    if (Scene* s = FindInstance(handle)) s->SwapAnimation(index, animDBName, animName);
}

void ScenePlayer::Update(float dt) {
    if (mFreezeCount > 0.0f) {
        mFreezeCount -= dt;
        if (mFreezeCount <= 0.0f) {
            mFreezeTimeMult = 1.0f;
            mFreezeCount = 0.0f;
        }
    }
    for (size_t i = 0; i < mSlots.size(); ++i)
        if (mSlots[i].mHandle && mSlots[i].mScene) mSlots[i].mScene->Update(dt);
}

}  // namespace Vyk::Scene
