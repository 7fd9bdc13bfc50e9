#pragma once
// The skater rig of tools/abin as the skeleton reads it: the hierarchy and "phys_Tpose" payloads
// in 4-aligned buffers (read in place), the bind pose as matrices, and SkeletonData::Init over
// them. Tests change the payload bytes or the rig description to make broken rigs.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ZadivoFormat/DataFormat.h"
#include "physskeleton_base/SkeletonData.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/SkaterRig.h"

namespace skeletontest {

namespace abin = corvalo::tools::abin;
using Vyk::Physics::SkelMatrix;
using Vyk::Physics::SkelVector3;

// Bytes kept in 32-bit words, so overlays read them aligned.
struct AlignedBytes {
    explicit AlignedBytes(const std::vector<uint8_t>& bytes) : size(uint32_t(bytes.size())), words((bytes.size() + 3) / 4 + 1) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t size;
    std::vector<uint32_t> words;
};

struct RigImage {
    explicit RigImage(const abin::SkaterRig& rig)
        : hierarchy(abin::AbinWriter::HierarchyPayload(rig.hierarchy)),
          params(abin::AbinWriter::PhysicsPayload(rig.physics)) {
        for (const auto& m : rig.bindPose)
            pose.push_back(SkelMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]));
    }
    const Zadivo::HierarchyData* Hierarchy() { return reinterpret_cast<const Zadivo::HierarchyData*>(hierarchy.data()); }
    const Zadivo::PhysicsParamData_* Params() { return reinterpret_cast<const Zadivo::PhysicsParamData_*>(params.data()); }
    bool Init(Vyk::Physics::SkeletonData& data) { return data.Init(Hierarchy(), Params(), params.size, pose.data()); }

    AlignedBytes hierarchy;
    AlignedBytes params;
    std::vector<SkelMatrix> pose;
};

}  // namespace skeletontest
