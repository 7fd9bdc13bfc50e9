#pragma once
// The scene player: the running scene instances, each by a handle (bits 0-7 its slot + 1, bits
// 16-31 a roll number, so a freed slot's old handle is not found again), advanced every update
// by the scene step times the player's time factors (scene, freeze and stream). A scene places
// its characters with one transform from its record's location and orientation, runs its time,
// and stops once the camera reports its track finished while time runs. A replay-driven scene
// reads recorded frames through its own clock at 60 frames a second, never past its end frame.
//
// A scene takes the camera through the scene manager's hooks at its creation and gives it back at
// its purge. Its subtitles (a subtitler of the scene's name) post on the host's broadcaster and
// are cleared when the scene is stopped, skipped or purged. A replay-driven scene's clock is put
// into the presentation through the clock host while the scene plays and replaced by a real-time
// clock at its purge (or, with the camera hold on, when the hold is released). Main thread.

#include <cstdint>
#include <vector>

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneTypes.h"
#include "dataman/TimeController.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Vyk::FE {
class SubTitler;
}

namespace Vyk::Scene {

class ISceneLoader;
class Scene;
class ScenePlayer;

enum ePlayState : int32_t {
    PLAY_STATE_STOPPED = 0,
    PLAY_STATE_PAUSED = 1,
    PLAY_STATE_PLAYING = 2,
};

// What a scene asks of the scene manager when it takes the camera (at its creation) and gives it
// back (at its purge), and the take start of its binding: the scene camera, the camera
// restoreable and the camera-take runtime's scene plug-in sit behind it. Without one a scene
// leaves the camera alone.
class ISceneCameraHooks {
public:
    virtual ~ISceneCameraHooks() = default;
    virtual void TakeCamera(uint32_t handle, uint32_t sceneHash, const SceneVector3& normal) = 0;
    virtual void ReleaseCamera(uint32_t handle, bool holdAtEnd) = 0;
    virtual void OnTakeStart(float sceneTime) = 0;
    virtual void SetPostFXActive(bool active) = 0;  // the post effects follow the take while set
};

// Where a scene's subtitles go: the presentation broadcaster they are posted on, and whether they
// are shown at all (the profile's setting, or a level intro which shows them regardless). Without
// one a scene's subtitler posts nothing.
class ISceneSubtitleHost {
public:
    virtual ~ISceneSubtitleHost() = default;
    virtual ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetSubtitleBroadcaster() const = 0;
    virtual bool AreSubtitlesShown() const = 0;
};

// The presentation's clock, as a replay-driven scene takes it over: SwapClock puts a clock in
// place and hands back the one it held (the caller's to delete); the presentation owns the clock
// in place and updates it each frame after the scenes, then restores the recorded frame it gives.
class ISceneClockHost {
public:
    virtual ~ISceneClockHost() = default;
    virtual DataSystem::ITimeController* SwapClock(DataSystem::ITimeController* clock) = 0;
    virtual DataSystem::ITimeController* GetClock() const = 0;
    virtual DataSystem::ITimeController* CreateRealTimeClock() const = 0;
    virtual DataSystem::DataMan* GetDataMan() const = 0;
};

// The placement rule: f = -o normalised, r = (n x f) normalised, u = f x r; rows r, u, f as
// columns, then p.
SceneMatrix44 ComputeTransform(const SceneVector3& p, const SceneVector3& o, const SceneVector3& n);

// Replays recorded frames for a replay-driven scene: 60 frames a second of the scene's time from
// the start frame, at most the end frame. At its scene's purge it is detached and holds the frame
// it reached, so a clock kept for a camera hold never reads a destroyed scene.
class SceneReplayTimeController : public DataSystem::ITimeController {
public:
    SceneReplayTimeController(const Scene* scene, const ScenePlayer* player, DataSystem::DataMan* dataMan, uint32_t start,
                              uint32_t end);
    TimeInfo GetCurrentTime() const override;
    void Update(float elapsedSeconds) override;
    bool IsInReplay() const override { return true; }
    void Detach() { mScene = nullptr; }
    uint32_t GetCurrentFrame() const { return mCurrentReplayFrame; }

private:
    const Scene* mScene;
    const ScenePlayer* mPlayer;
    DataSystem::DataMan* mDataMan;
    uint32_t mStartFrame, mEndFrame, mCurrentReplayFrame;
    float mScrubPos = 0.0f;
    float mFrameUnaccounted = 0.0f;
    DataSystem::eTimeControllerTimeDirection mTimeDirection = DataSystem::kTimeControllerTimeDirection_Advancing;
};

class Scene : public IAddEntities {
public:
    Scene(ScenePlayer& player, uint32_t sceneHash, int32_t cameraTrack);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Init(uint32_t handle, const SceneVector3& location, const SceneVector3& orientation, const SceneVector3& normal);
    void Purge();
    void Update(float dt);
    void AddEntity(IEntity* entity) override;

    void ChangePlayState(ePlayState state);
    ePlayState GetPlayState() const { return mPlayState; }
    void HandleCameraFinished() { mCameraFinished = true; }
    void SetTimeElapsed(float t);
    void SwapAnimation(uint32_t index, const char* animDBName, const char* animName);

    float GetTimeElapsed() const { return mTimeElapsed; }
    float GetTimeLength() const { return mTimeLength; }
    uint32_t GetSceneHash() const { return mSceneHash; }
    int32_t GetCameraTrack() const { return mCameraTrack; }
    eSceneType GetSceneType() const { return mSceneType; }
    const SceneMatrix44& GetTransform() const { return mTransform; }
    uint32_t GetNumEntities() const { return uint32_t(mSceneEntities.size()); }
    SceneVector3 GetEntityLocation(uint32_t index) const;
    SceneMatrix44 GetEntityOrientation(uint32_t index) const;
    bool IsControllingReplay() const { return mIsControllingReplay; }
    bool IsQueuing() const { return mEditorWaitForQueuing; }
    bool IsControllingFrontEnd() const { return mIsControllingFrontEnd; }
    SceneReplayTimeController* GetReplayClock() const { return mReplayClock; }
    bool IsReplayClockInstalled() const { return mReplayClockInstalled; }
    // The presentation owning the installed clock goes: it is detached and forgotten.
    void LeaveReplayClock(ISceneClockHost& host);
    const FE::SubTitler* GetSubtitler() const { return mSubtitler; }
    // Clears the shown subtitle; the subtitler stays until the purge.
    void KillSubtitles();

    SceneVector3 mLocation, mOrientation{0, 0, -1}, mNormal{0, 1, 0};

private:
    void BindToGame();
    void UnBindToGame();
    void ClearFreezeTimeControl();
    void AddTime(float d);
    const char* SceneName() const;  // for the log

    ScenePlayer& mPlayer;
    uint32_t mInstanceID = 0;
    ePlayState mPlayState = PLAY_STATE_STOPPED;
    bool mCameraFinished = false;
    float mTimeElapsed = 0.0f;
    float mTimeLength = 0.0f;
    eSceneType mSceneType = SCENE_TYPE_NONE;
    uint32_t mSceneHash;
    int32_t mCameraTrack;
    SceneMatrix44 mTransform;
    bool mIsControllingFrontEnd = true, mIsControllingReplay = false,
         mIsControllingStreamer = true, mIsControllingCamera = true, mIsControllingPostFX = true, mIsControllingAudio = true,
         mIsControllingSubtitler = true, mEditorWaitForQueuing = false;
    bool mHoldsCamera = false;  // taken through the hooks at Init, given back at the purge
    bool mBound = false;        // Init went through: the purge tells the sound and the post effects
    std::vector<IEntity*> mSceneEntities;
    SceneReplayTimeController* mReplayClock = nullptr;  // owned until a presentation takes it
    bool mReplayClockInstalled = false;                 // then the presentation's, and it updates it
    FE::SubTitler* mSubtitler = nullptr;                // owned
    bool mSubtitlesEnded = false;                       // their end reported once
    uint32_t mShownSubtitle = 0;                        // the label last posted, for the log
};

class InstanceManager {
public:
    static constexpr uint32_t kMaxSlots = 255;  // slot + 1 must fit bits 0-7

    struct InstanceWrapper {
        uint32_t mHandle = 0;
        Scene* mScene = nullptr;
    };

    InstanceManager() = default;
    virtual ~InstanceManager();
    InstanceManager(const InstanceManager&) = delete;
    InstanceManager& operator=(const InstanceManager&) = delete;

    uint32_t CreateInstance(Scene* scene);  // 0 (the scene not taken) when all 255 slots are used
    Scene* FindInstance(uint32_t handle) const;
    void DestroyInstance(uint32_t handle);
    uint32_t NextRoll();

protected:
    std::vector<InstanceWrapper> mSlots;
    uint32_t mRollingNum = 0;
};

class ScenePlayer : public InstanceManager {
public:
    ScenePlayer(const SceneBinDirectory& directory, const ISceneLoader& loader, ICharacterInstancer* characters);
    ~ScenePlayer() override;  // its scenes are purged while it is still the player they ask

    uint32_t Create(uint32_t hash, int32_t cameraTrack, const SceneVector3& location, const SceneVector3& orientation,
                    const SceneVector3& normal);
    SceneError Destroy(uint32_t handle);
    SceneError Play(uint32_t handle) { return Change(handle, PLAY_STATE_PLAYING); }
    SceneError Pause(uint32_t handle) { return Change(handle, PLAY_STATE_PAUSED); }
    SceneError UnPause(uint32_t handle) { return Change(handle, PLAY_STATE_PLAYING); }
    SceneError Stop(uint32_t handle) { return Change(handle, PLAY_STATE_STOPPED); }
    SceneError HandleCameraFinished(uint32_t handle);
    bool IsPlaying(uint32_t handle) const;
    bool IsPaused(uint32_t handle) const;
    void SetTimeElapsed(uint32_t handle, float seconds);
    float GetTimeElapsed(uint32_t handle) const;
    float GetTimeLength(uint32_t handle) const;
    uint32_t GetActiveSceneHandle(uint32_t index) const { return index < mSlots.size() ? mSlots[index].mHandle : 0; }
    uint32_t GetNumActiveScenes() const { return uint32_t(mSlots.size()); }
    uint32_t GetSceneHash(uint32_t handle) const;
    int32_t GetSceneCameraTrack(uint32_t handle) const;
    uint32_t GetNumEntities(uint32_t handle) const;
    bool IsQueuing(uint32_t handle) const;
    // A scene's placement vectors; (0,0,0), (0,0,-1) and (0,1,0) for a handle not held.
    SceneVector3 GetLocation(uint32_t handle) const;
    SceneVector3 GetOrientation(uint32_t handle) const;
    SceneVector3 GetNormal(uint32_t handle) const;
    SceneVector3 GetEntityLocation(uint32_t handle, uint32_t index) const;
    SceneMatrix44 GetEntityOrientation(uint32_t handle, uint32_t index) const;
    void SwapAnimation(uint32_t handle, uint32_t index, const char* animDBName, const char* animName);
    void KillSubtitles(uint32_t handle);
    Scene* GetScene(uint32_t handle) const { return FindInstance(handle); }

    bool IsAudioReadyForStart() const { return true; }
    bool IsFEPreloaded() const { return !mIsFEWaitForPreload; }
    bool IsFEGo() const { return !mIsFEWaitForGo; }
    void SetFEPreloaded() { mIsFEWaitForPreload = false; }
    void SetFEGo() { mIsFEWaitForGo = false; }

    void SetReplayStartFrame(uint32_t frame) { mStartFrame = frame; }
    void SetReplayEndFrame(uint32_t frame) { mEndFrame = frame; }
    void SetCameraHoldAtEnd(bool hold) { mCameraHoldAtEnd = hold; }
    uint32_t GetReplayStartFrame() const { return mStartFrame; }
    uint32_t GetReplayEndFrame() const { return mEndFrame; }
    bool GetCameraHoldAtEnd() const { return mCameraHoldAtEnd; }
    void SetSceneTimeMult(float m) { mSceneTimeMult = m; }
    void SetFreezeTimeMult(float m) { mFreezeTimeMult = m; }
    void SetFreezeResetCounter(float seconds) { mFreezeCount = seconds; }
    void SetStreamTimeMult(float m) { mStreamTimeMult = m; }
    float GetDeltaTimeMult() const { return mSceneTimeMult * mFreezeTimeMult * mStreamTimeMult; }
    float GetFreezeTimeMult() const { return mFreezeTimeMult; }
    float GetSceneTimeMult() const { return mSceneTimeMult; }
    float GetFreezeCount() const { return mFreezeCount; }

    void Update(float dt);

    const SceneBinDirectory& GetDirectory() const { return mDirectory; }
    ICharacterInstancer* GetCharacters() const { return mCharacters; }
    void SetCharacters(ICharacterInstancer* characters) { mCharacters = characters; }
    void SetDataMan(DataSystem::DataMan* dataMan) { mDataMan = dataMan; }
    void SetCameraHooks(ISceneCameraHooks* hooks) { mCameraHooks = hooks; }
    ISceneCameraHooks* GetCameraHooks() const { return mCameraHooks; }
    // A host going away takes the clocks in place with it: its scenes' clocks are detached first.
    void SetClockHost(ISceneClockHost* host);
    ISceneClockHost* GetClockHost() const { return mClockHost; }
    // A replay clock left in the presentation by a camera hold is replaced by a real-time clock.
    void HoldReplayClock(SceneReplayTimeController* clock) { mHeldReplayClock = clock; }
    SceneReplayTimeController* GetHeldReplayClock() const { return mHeldReplayClock; }
    void ReleaseHeldReplayClock();
    void SetSubtitleHost(ISceneSubtitleHost* host) { mSubtitleHost = host; }
    ISceneSubtitleHost* GetSubtitleHost() const { return mSubtitleHost; }
    DataSystem::DataMan* GetDataMan() const { return mDataMan; }

private:
    SceneError Change(uint32_t handle, ePlayState state);

    const SceneBinDirectory& mDirectory;
    const ISceneLoader& mLoader;
    ICharacterInstancer* mCharacters;
    DataSystem::DataMan* mDataMan = nullptr;
    ISceneCameraHooks* mCameraHooks = nullptr;
    ISceneSubtitleHost* mSubtitleHost = nullptr;
    ISceneClockHost* mClockHost = nullptr;
    SceneReplayTimeController* mHeldReplayClock = nullptr;  // the presentation's, kept for a camera hold
    uint32_t mStartFrame = 0, mEndFrame = 0;
    bool mCameraHoldAtEnd = false;
    float mSceneTimeMult = 1.0f, mFreezeTimeMult = 1.0f, mFreezeCount = 0.0f, mStreamTimeMult = 1.0f;
    bool mIsFEWaitForPreload = false, mIsFEWaitForGo = false;
};

}  // namespace Vyk::Scene
