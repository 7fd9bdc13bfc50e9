#pragma once
// The game's side of the camera director: once a step it turns the followed skater's physics
// output into the director's subject (transforms, board, skeleton, flight, grind, input and state
// flags, reference points, anchors, compass headings), runs the camera graph and updates the camera
// man. One camera man and one graph exist while a local skater does; they are made when it comes
// and destroyed when it goes. Allocation happens only then; a step allocates nothing.

#include <cstdint>

#include "duvi/Interfaces.h"
#include "vykgamecamera/TrajectoryPredictorServer.h"
#include "ztmath/Matrix.h"

namespace Duvi {
struct GameCameraParameters;
class DuviCore;
class ISubject;
class ICameraMan;
class GrindDetector;
}  // namespace Duvi
namespace StateGraph {
class Cache;
}
namespace Vyk {
class Actor;
}
namespace Vyk::Physics {
class IIsland;
class PhysOut;
class Predictor;
}  // namespace Vyk::Physics

namespace Vyk::Camera {

class AnchorPointManager;
class CameraCompass;
struct CameraCompassOutput;
class CameraGraph;

enum eCameraType : uint32_t { eLow = 0, eHigh = 1, MAX_CAMERATYPES = 2 };

struct GameCameraSettings {
    eCameraType mCurrentCameraType = eLow;
    bool mInvertXAxis = false;
    bool mInvertYAxis = false;
};

// What the camera-graph conditions read besides the camera man; one for the whole program.
struct GlobalConditionData {
    void Update();  // the road test (empty), then the grind-ledge test
    void SetActor(const Actor* actor);

    const Physics::PhysOut* mPhysOut = nullptr;
    const Duvi::ISubject* mSubject = nullptr;
    const void* mRAINMan = nullptr;
    const void* mTriggerVolumeManager = nullptr;
    GameCameraSettings mCurrentCameraSettings;
    bool mSkaterIsOnRoad = false;
    bool mIsGrindLedgeLeft = false;
    bool mIsGrindLedgeRight = false;
    bool mIsGrinding = false;
};

class GameCameraManager {
public:
    static constexpr uint32_t kAnchorSlots = 5, kReferenceSlots = 7, kCompassNorthSlots = 5;
    static constexpr uint32_t kCameraSetNameSize = 64;

    explicit GameCameraManager(const Duvi::GameCameraParameters* parameters);
    ~GameCameraManager();
    GameCameraManager(const GameCameraManager&) = delete;
    GameCameraManager& operator=(const GameCameraManager&) = delete;

    void Init() {}
    void Update(float dt);  // nothing while no skater is followed
    void OnSkaterCreated(const Actor*) {}
    void OnLocalSkaterChanged(const Actor* actor);  // one camera man, re-aimed at the new skater
    void OnSkaterDestroyed(const Actor* actor);     // only the followed one matters
    void SetLocalSkater(const Actor* actor);
    void SetCameraSetName(const char* name);  // 63 characters are kept
    const char* GetCameraSetName() const { return mCameraSetName; }
    float GetCameraSkaterOpacity() const;  // 0 without a camera man
    uint32_t GetReplayCameraCount() const { return 0; }
    bool CameraManUpdateFinished() const { return mCameraManCount == 0; }

    void UpdateSubject(float dt);
    void CreateCameraManInstances();
    void DestroyCameraManInstances();

    Duvi::ICameraMan* GetCameraMan(uint32_t i) const { return i < mCameraManCount ? mCameraManList[i] : nullptr; }
    uint32_t GetCameraManCount() const { return mCameraManCount; }
    CameraGraph* GetCameraGraph(uint32_t i) const { return i < mCameraGraphCount ? mCameraGraphList[i] : nullptr; }
    const Duvi::ISubject* GetSubject() const { return mSubject; }
    // The frame the subject is filmed in: the board's, or along the hips in a wipe-out.
    const zt::math::fpu::Matrix44AffineTemplate<float>& GetSubjectTransform() const { return mSubjectTransform; }
    const Actor* GetActor() const { return mActor; }
    uint32_t GetUpdateCount() const { return mUpdateCount; }

    static GlobalConditionData mGlobalConditionData;

    TrajectoryPredictorServer mTrajectoryPredictorServer;
    Physics::IIsland* mIsland = nullptr;
    StateGraph::Cache* mStateGraphCache = nullptr;
    void* mTriggerVolumeManager = nullptr;
    Physics::Predictor* mPhysicsPredictor = nullptr;

private:
    void UpdateCompassNorthSignals(float dt);
    void UpdateCameraManInstances(float dt);
    void ReportReadiness();
    void ReportShot();  // a log line when the camera man's shot changes

    // Room for one camera man and its graph in place: no allocation for the lists.
    Duvi::ICameraMan* mCameraManList[1] = {};
    uint32_t mCameraManCount = 0;
    CameraGraph* mCameraGraphList[1] = {};
    uint32_t mCameraGraphCount = 0;
    zt::math::fpu::Matrix44AffineTemplate<float> mSubjectTransform;
    CameraCompass* mCameraCompass = nullptr;
    CameraCompassOutput* mCameraCompassOutput = nullptr;
    AnchorPointManager* mAnchorPointManager = nullptr;
    Duvi::DuviCore* mDuviCore = nullptr;
    const Actor* mActor = nullptr;
    Duvi::ISubject* mSubject = nullptr;
    char mCameraSetName[kCameraSetNameSize] = "Default";
    const Duvi::GameCameraParameters* mGameCameraParameters;
    uint32_t mUpdateCount = 0;
    Duvi::GrindDetector* mGrindDetector = nullptr;
    bool mReadyReported = false;
    char mReportedShot[32] = "";
};

}  // namespace Vyk::Camera
