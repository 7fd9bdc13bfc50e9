#pragma once
// The typed splines that come with the world data: world instances bound to a spline travel along
// it (a model on a path, at its presentation_splinepaths speed), and the sprite flocks a spline
// names are created when its block registers. Blocks and instances come from disc, so each block
// is checked against its own headers and segments before it is kept. Main thread only.

#include <cstdint>
#include <vector>

#include "vykgenerated/attribsys/AttribClasses.h"

namespace didarez {
struct tInstance;
struct tSplineHeader;
struct tSplineSegment;
struct tTypedSplineData;
}  // namespace didarez

namespace Vyk {

class cSplineManager {
public:
    static constexpr uint32_t kMaxTypedSplines = 10;
    static constexpr uint32_t kMaxSplinedInstances = 10;

    struct cSplinedInstanceData {
        explicit cSplinedInstanceData(didarez::tInstance* instance);
        didarez::tInstance* m_pInstance;
        float m_mTransform[4][3];  // rows x, y, z, then the translation; the instance's own until matched
        float m_fT = 0;
        Attrib::Gen::presentation_splinepaths m_Attributes;
    };

    cSplineManager();

    // False for none, when 10 blocks are registered already, or for a block whose headers or
    // segments do not lie within it (reported once a block).
    bool AddSpline(didarez::tTypedSplineData* data);
    void RemoveSpline(didarez::tTypedSplineData* data);
    void AddSpriteFlocks(didarez::tTypedSplineData* data);
    void AddSpriteFlock(int32_t category, const didarez::tSplineHeader& header);
    // Every registered spline whose flock reference is `flockKey` (a presentation_spriteflocks
    // collection) gets its flock in the challenge category.
    void AddSpriteFlock(uint64_t flockKey);

    static bool IsTypedSplineInstance(const didarez::tInstance* instance);
    bool AddInstance(didarez::tInstance* instance);
    bool RemoveInstance(didarez::tInstance* instance);

    // x = t n; the segment is min(floor(x), n - 1), so t of 1 or just below (rounding) stays on the
    // last segment; nothing is written without segments.
    static void GetSplinePositionAndTangent(const didarez::tSplineSegment* segments, uint32_t count, float t,
                                            float position[3], float tangent[3]);

    void Update(float dt);

    const std::vector<cSplinedInstanceData>& GetSplinedInstances() const { return m_vSplinedInstances; }
    uint32_t GetNumTypedSplines() const { return m_uiTypedSplines; }
    // The bounds of the segment boxes of spline k, counting the splines of every block in order;
    // false past the last or for a spline without segments.
    bool GetPathBox(uint32_t k, float lo[3], float hi[3]) const;
    uint32_t GetUpdates() const { return mUpdates; }
    const std::vector<uint64_t>& GetRequestedFlocks() const { return mRequestedFlocks; }

    // The spline's segment run (head to tail) of a header of a registered block; false when the
    // header's run is empty.
    static bool SegmentsOf(const didarez::tSplineHeader& header, const didarez::tSplineSegment** first, uint32_t* count);

private:
    std::vector<cSplinedInstanceData> m_vSplinedInstances;
    uint32_t m_uiSplinedInstances = 0;
    std::vector<didarez::tTypedSplineData*> m_vSplines;
    uint32_t m_uiTypedSplines = 0;
    uint32_t mUpdates = 0;
    bool mReportedFull = false, mReportedInstancesFull = false;
    std::vector<uint64_t> mRequestedFlocks;  // the challenge flock references asked for, in order
};

}  // namespace Vyk
