#pragma once
// The camera graph of one camera man: the state graph that picks its shots. Its states carry the
// choose-shot behaviour, which names the shots; its transitions test camera conditions on the
// skater (from the shared condition record) and on the camera man (from the graph's context).
// A graph file that does not load leaves the controller without states and the camera man on the
// shot it has.

#include <cstdint>

#include "vykstatecore/Nodes.h"

namespace Duvi {
class ICameraMan;
class CameraMan;
}  // namespace Duvi
namespace StateGraph {
class Cache;
class HierarchicalController;
}  // namespace StateGraph
namespace Vyk {
class Actor;
}

namespace Vyk::Camera {

class CameraGraph {
public:
    CameraGraph(StateGraph::Cache* cache, const Actor* actor, Duvi::ICameraMan* cameraMan, const char* fileName);
    ~CameraGraph();
    CameraGraph(const CameraGraph&) = delete;
    CameraGraph& operator=(const CameraGraph&) = delete;

    // A new skater: the controller is built again on a context for it and the file reloaded.
    void SetActor(const Actor* actor);
    void Update(float dt);  // a fixed 1/60 s from the game camera manager
    const char* GetFileName() const { return mFileName; }
    uint32_t GetUpdates() const { return mUpdates; }
    bool HasStates() const;  // the file loaded
    const char* GetCurrentStateName() const;  // "" without a current state

    StateGraph::HierarchicalController* mController = nullptr;
    Duvi::ICameraMan* mCameraMan;

private:
    void Build();

    StateGraph::Cache* mCache;
    const Actor* mActor;
    char mFileName[96];
    uint32_t mUpdates = 0;
};

// The behaviour of a state that names its shots ("shot1", "shot2", ... up to the first absent);
// entering the state offers them to the camera man's shot manager, which takes the first unless
// it is already current. Past the tenth, names are dropped; the shot manager cuts each to 31
// characters.
class CameraChooseShot : public StateGraph::Behaviour {
public:
    static constexpr uint32_t kMaxShots = 10;
    static constexpr uint32_t kNameSize = 65;  // 64 characters

    CameraChooseShot(StateGraph::State* parent, const StateGraph::IAttributeMap& attributes);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return {}; }
    void Begin(const StateGraph::Context& context) const override;

    uint32_t GetShotCount() const { return mNumShots; }
    const char* GetShot(uint32_t i) const { return i < mNumShots ? mShots[i] : nullptr; }
    float mTransitionOut;

private:
    char mShots[kMaxShots][kNameSize] = {};
    uint32_t mNumShots = 0;
};

// What each node registration gave, in registration order: 46 conditions, then "CameraChooseShot".
struct CameraGraphRegistrations {
    static constexpr uint32_t kCount = 47;
    const char* names[kCount];
    bool registered[kCount];
};

// At start-up, before any graph loads; a second call registers again and changes nothing.
const CameraGraphRegistrations& RegisterCameraGraphNodes();

}  // namespace Vyk::Camera
