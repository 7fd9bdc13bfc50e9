#pragma once
// One drawable instance of a render model: a context per mesh and the instance's bone matrices,
// packed mesh after mesh. The skinning set-up of the presentation fills the remap data.

#include <cstdint>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"

namespace didarez {
struct tRModelData;
struct tRMeshData;
}  // namespace didarez

namespace Vyk::Render {

enum eEntityType : int32_t {
    eEntTypOther = 0,
    eEntTypStatic = 1,
    eEntTypSkinned = 2,
    eEntTypCAC = 6,
    eEntTypSkyBox = 9,
    eEntTypWorld = 17,
    eEntTypSkater = 34,
    eEntTypPedest = 66,
    eEntTypVehicle = 130,
    eEntTypNISChar = 258,
    eEntTypRibbon = 513,
};

// A mesh and the kind of entity that draws it.
struct MeshContext {
    didarez::tRMeshData* m_pMesh = nullptr;
    eEntityType m_EntType = eEntTypOther;
};

struct tBoneMatrix {
    float m[4][4];
};

class cModelInstance {
public:
    using tMeshContexts =
        std::vector<MeshContext, dizov::qestl_allocator<dizov::kMemCategory_Render.mCatId, 0, MeshContext>>;

    cModelInstance() = default;
    ~cModelInstance();
    cModelInstance(const cModelInstance&) = delete;
    cModelInstance& operator=(const cModelInstance&) = delete;

    // Takes the model, replaces any earlier matrix array by m_iNumTotalBones fresh ones, one
    // context per mesh, and sets every mesh's matrices to the identity.
    void Init(didarez::tRModelData* model);
    // Each mesh's m_uiNumBoneMats next matrices become the identity, never past the array.
    void SetMatricesToIdentity();
    void Resolve() {}

    uint32_t NumMatrices() const { return m_numMatrices; }

    didarez::tRModelData* m_model = nullptr;
    tMeshContexts m_arrMeshContext;
    tBoneMatrix* m_matrices = nullptr;
    int32_t* m_meshRemapDepth = nullptr;  // filled by the skinning set-up; freed here
    void* m_meshRemapTables = nullptr;    // filled by the skinning set-up; freed here
    bool m_bSkinned = false;

private:
    uint32_t m_numMatrices = 0;
};

// The skinning set-up calls this once per mesh; the console kept nothing here.
inline void GetModelVB(didarez::tRModelData*, const char*) {}

}  // namespace Vyk::Render
