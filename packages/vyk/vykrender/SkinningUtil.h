#pragma once
// What the skater's skinning set-up needs of the render utilities: a vertex buffer for a vertex
// count, the table from a model's bones to a hierarchy's, and the inverse bind poses per
// hierarchy bone.

#include <cstdint>

#include "ztcore/Resource.h"

namespace renderengine {
class VertexBuffer;
class VertexDescriptor;
}  // namespace renderengine
namespace didarez {
struct tRModelData;
}
namespace Zadivo {
struct HierarchyData;
}

namespace Vyk::Render {
class cModelInstance;
}

namespace Vyk::RenderUtil {

// Rows x, y, z axes and position, three floats each.
struct tAffineMatrix {
    float m[4][3];
};

// A buffer of count × the first element's stride in a render-category block; true.
bool CreateVertexBuffer(renderengine::VertexBuffer** out, const renderengine::VertexDescriptor& descriptor,
                        uint32_t vertexCount);
// The hierarchy index of model bone `i` under its name (names over 30 characters match
// nothing), else of `fallback`, else −1. Null for a model without bones.
int32_t FindHierarchyBone(const didarez::tRModelData& model, uint32_t i, const Zadivo::HierarchyData& hierarchy,
                          const char* fallback);
// A new table (render category, "boneRemap") of one hierarchy index per model bone; the caller
// frees it with dizov::Free. count gets m_iNumBones; a model without bones gives null and 0.
int32_t* RemapBones(const didarez::tRModelData& model, uint32_t* count, const Zadivo::HierarchyData& hierarchy,
                    const char* fallback);
// Every hierarchy bone (at most outCount) becomes the identity, then each instance's bones
// their inverse bind pose, the last instance winning. Bones not found, past the buffer, or of a
// model without inverse bind poses are left alone.
void FillInvBPBuffer(const Vyk::Render::cModelInstance* instances, uint32_t instanceCount,
                     const Zadivo::HierarchyData& hierarchy, tAffineMatrix* out, uint32_t outCount,
                     const char* fallback);

}  // namespace Vyk::RenderUtil
