#pragma once
// Hand-placed visibility sets: while the game camera stands in one of a set's camera boxes, world
// meshes lying wholly inside one of that set's culling volumes cannot be seen and are not drawn.
// Only the spillway level has sets; everywhere else nothing is culled by them.

#include <cstdint>

namespace didarez {
struct tAABB;
}

namespace Vyk {

class PVSCullingSystem {
public:
    struct Box {
        float min[3], max[3];
    };
    struct VisibleSetInfo {
        Box cameraBox;
        Box cullingVolumes[3];
        int32_t numberOfCullingVolumes;
    };

    explicit PVSCullingSystem(int32_t level);  // the game level's sets
    ~PVSCullingSystem();
    PVSCullingSystem(const PVSCullingSystem&) = delete;
    PVSCullingSystem& operator=(const PVSCullingSystem&) = delete;

    // The current set from the game camera's position (camera slot 5).
    void Update();
    // The current set: the first whose camera box holds the position (edges included), else -1.
    void Update(const float camera[3]);
    // True exactly when a set is current and the box lies wholly inside one of its volumes.
    bool CullBoundingBox(const didarez::tAABB& box) const;
    bool CullBoundingBox(const Box& box) const;

    int32_t GetNumberOfVisibleSets() const { return m_NumberOfVisibleSet; }
    int32_t GetCurrentVisibleSet() const { return m_CurrentVisibleSetIndex; }

private:
    VisibleSetInfo* m_VisibleSet = nullptr;
    int32_t m_NumberOfVisibleSet = 0;
    int32_t m_CurrentVisibleSetIndex = -1;
};

// The camera-to-world matrix of a rigid row-vector view matrix (rotation rows, translation in the
// fourth row): its inverse, whose fourth row is the camera's position in the world.
void CameraToWorldOfView(const float view[4][4], float out[4][4]);
void CameraPositionOfView(const float view[4][4], float out[3]);

}  // namespace Vyk
