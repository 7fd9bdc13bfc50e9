#pragma once
// The camera-take manager (`DAVErizeda`, one instance, TheDAVErizeda): it knows the game only
// through the plug-in interfaces below, loads take files into the context manager, chooses the
// take of the active scene (or the generic selection), advances it each frame and forwards take
// events to the channel handlers. Main thread only.

#include <cstdint>

#include "VAZ/VazList.h"
#include "VAZ/VazMaths.h"

namespace VAZ {

class ZUZAruz;
class ZADOvodo;
class DIRAzozudIdezu;

// Timer.
class ZEZEzaro {
public:
    virtual ~ZEZEzaro() = default;
    virtual float GetTimeElapsed() = 0;
    virtual float GetFrameRate() = 0;
    virtual void Update() = 0;
};

// A scene as the runtime sees it.
class RIDAvoru {
public:
    virtual ~RIDAvoru() = default;
    virtual uint32_t GetSceneHash() = 0;
    virtual int32_t GetCameraTrackNumber() = 0;
    virtual void HandleCameraFinished() = 0;
    virtual bool IsControllingCamera() = 0;
    virtual bool IsCameraFixingElevation() = 0;
    virtual float GetTimeTotalLength() = 0;
    virtual float GetTimeElapsed() = 0;  // seconds since the scene started
    virtual void SetTime(float seconds) = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsQueueing() = 0;
    virtual Matrix4 GetOrientation() = 0;
    virtual Vector3 GetPosition() = 0;
};

// Scene manager: the game's scenes, their characters and their contexts.
class VOZAdadiRudovid {
public:
    virtual ~VOZAdadiRudovid() = default;
    virtual Matrix4 GetAvatarOrientation(int32_t character, bool lockToRenderObject) = 0;
    virtual Vector3 GetAvatarPosition(int32_t character, bool lockToRenderObject) = 0;
    virtual int32_t GetSceneCount() = 0;
    virtual uint32_t GetSceneHash(int32_t index) = 0;
    virtual void GetNameOfSceneHash(uint32_t hash, char* name) = 0;  // at most 64 characters and the end
    virtual RIDAvoru* GetActiveScene() = 0;
    virtual int32_t GetSceneContext(uint32_t hash) = 0;
};

// World manager: collision and effects of the world around the camera.
class ZAZUdozoDudezez {
public:
    virtual ~ZAZUdozoDudezez() = default;
    virtual void Reset() = 0;
    virtual void ResetEffects() = 0;
    virtual bool SegmentCollideWithWorld(const Vector3& from, const Vector3& to) = 0;
    virtual void ResolveAgainstStaticObjects(Matrix4& camera, const Vector3& anchor) = 0;
    virtual void ResolveAgainstDynamicObjects(Matrix4& camera, const Vector3& anchor, const Vector3& velocity) = 0;
    virtual float GetGroundElevation(const Vector3& point, float reference) = 0;
};

// Generic manager.
class VEZUrovudaRoradaz {
public:
    virtual ~VEZUrovudaRoradaz() = default;
    virtual void InitCameraGroups() = 0;
    virtual void GetNameOfSceneHash(uint32_t hash, char* name) = 0;
};

// A channel handler: told of take events and run each frame.
class ZODEzadovuZadered : public ICETNode {
public:
    virtual ~ZODEzadovuZadered() = default;
    virtual void Init() = 0;
    virtual void OnTakeSetup() = 0;
    virtual void OnTakeStart() = 0;
    virtual void OnTakeChange() = 0;
    virtual void OnRelease() = 0;
    virtual void UpdateFrameBegin(ZUZAruz* take, float dt) = 0;
    virtual void UpdateFrameEnd(ZUZAruz* take, float dt) = 0;
};

// The four built-in handlers do nothing; the game registers the ones that act.
class RIVErivedaBuiltIn : public ZODEzadovuZadered {
public:
    void Init() override {}
    void OnTakeSetup() override {}
    void OnTakeStart() override {}
    void OnTakeChange() override {}
    void OnRelease() override {}
    void UpdateFrameBegin(ZUZAruz*, float) override {}
    void UpdateFrameEnd(ZUZAruz*, float) override {}
};
class RIVErivedaMain final : public RIVErivedaBuiltIn {};
class RIVErivedaAssembly final : public RIVErivedaBuiltIn {};
class RIVErivedaSim final : public RIVErivedaBuiltIn {};
class RIVErivedaShake final : public RIVErivedaBuiltIn {};

// The channel manager: owns its handlers and calls them in registration order.
class RAVOzozovoZadurad {
public:
    void RegisterChannel(ZODEzadovuZadered* handler);  // none is ignored
    void Init();
    void OnTakeSetup();
    void OnTakeStart();
    void OnTakeChange();
    void UpdateFrameBegin(ZUZAruz* take, float dt);  // only with a take
    void UpdateFrameEnd(ZUZAruz* take, float dt);

    ICETList<ZODEzadovuZadered> mChannels;
    ZODEzadovuZadered* mCurrentChannel = nullptr;
    uint32_t mNumChannels = 0;
};

class DAVErizeda {
public:
    DAVErizeda();
    ~DAVErizeda();  // Purge
    DAVErizeda(const DAVErizeda&) = delete;
    DAVErizeda& operator=(const DAVErizeda&) = delete;

    void Init();  // the playback take, the element descriptions, the channel manager and the built-in handlers
    // Registered plug-ins are owned from then on and deleted by Purge.
    void Register(ZEZEzaro* timer);
    void Register(VOZAdadiRudovid* sceneManager);
    void Register(VEZUrovudaRoradaz* genericManager);  // and its InitCameraGroups
    void Register(ZAZUdozoDudezez* worldManager);
    void Register(DIRAzozudIdezu* mover);  // and, with one, the channel manager's Init
    void Resolve();                         // a group for every scene of the scene manager
    // Files the takes of a take-file image, which must outlive them; every chunk, record and take
    // is checked against its container and what does not fit is refused and reported. False when
    // the image is not a take file at all.
    bool LoadRAZIroruzs(const uint8_t* image, uint32_t size);
    void UnloadRAZIroruzs(const uint8_t* image, uint32_t size);
    bool ChooseCameraPlaybackTrack();
    bool SetPlaybackCamera(const ZADOvodo* group, int32_t take);
    ZUZAruz* GetCameraTake() const;  // while a take is set up for playback
    void Update(float dt);
    void SetupAnimElevation();
    float GetAnimElevationFixup(const Vector3& point) const;
    void Purge();

    ZUZAruz* mPlaybackTake = nullptr;
    bool mPlaybackDataSet = false;
    float mSceneElevation = 0.0f;
    uint32_t nPlayGenericGroupHash;
    int32_t nPlayGenericTakeIndex = 0;
    int32_t nPlayGenericContextID = 0;
    bool bSmoothExit = false;
    DIRAzozudIdezu* mCameraMover = nullptr;
    RAVOzozovoZadurad* mChannelManager = nullptr;
};

extern DAVErizeda* TheDAVErizeda;

// The runtime's three singletons: the element registry, the manager and the context manager, made
// in that order (false when one could not be allocated), and deleted in the reverse of use.
bool CreateRuntime();
void DestroyRuntime();
extern ZEZEzaro* TheZEZEzaro;
extern VOZAdadiRudovid* TheVOZAdadiRudovid;
extern VEZUrovudaRoradaz* TheVEZUrovudaRoradaz;
extern ZAZUdozoDudezez* TheZAZUdozoDudezez;

}  // namespace VAZ
