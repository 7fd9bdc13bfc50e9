#pragma once
// The camera graph of one camera man: the state graph that picks its shots. Until the camera
// conditions and the choose-shot behaviour are built, the graph keeps the camera man and the file
// name it would load and runs no controller, so the camera man stays on its default shot; the
// node names graph files use are registered all the same, with stand-ins that are false or 0.

#include <cstdint>

#include "vykstatecore/Nodes.h"

namespace Duvi {
class ICameraMan;
}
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
    CameraGraph(const CameraGraph&) = delete;
    CameraGraph& operator=(const CameraGraph&) = delete;

    void SetActor(const Actor* actor) { mActor = actor; }  // the context is rebuilt for a new skater
    void Update(float dt);  // a fixed 1/60 s from the game camera manager
    const char* GetFileName() const { return mFileName; }
    uint32_t GetUpdates() const { return mUpdates; }

    StateGraph::HierarchicalController* mController = nullptr;  // none yet
    Duvi::ICameraMan* mCameraMan;

private:
    const Actor* mActor;
    char mFileName[96];
    uint32_t mUpdates = 0;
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
