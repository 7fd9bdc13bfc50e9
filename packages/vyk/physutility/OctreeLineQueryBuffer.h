#pragma once
// Scratch space of an octree line query: the volumes met and their transforms, 64 at most.

#include "ztmath/Matrix.h"

namespace zt::collision {
struct Volume;
}

namespace Vyk::Physics {

struct OctreeLineQueryBuffer {
    static constexpr int kNumSlots = 64;
    using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

    OctreeLineQueryBuffer() {
        for (int i = 0; i < kNumSlots; ++i) {
            mVolumes[i] = nullptr;
            mTransforms[i] = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
            mTransformsPtr[i] = &mTransforms[i];
        }
    }
    OctreeLineQueryBuffer(const OctreeLineQueryBuffer&) = delete;  // the pointers name its own slots
    OctreeLineQueryBuffer& operator=(const OctreeLineQueryBuffer&) = delete;

    const zt::collision::Volume* mVolumes[kNumSlots];
    Matrix44Affine mTransforms[kNumSlots];
    const Matrix44Affine* mTransformsPtr[kNumSlots];
};

}  // namespace Vyk::Physics
