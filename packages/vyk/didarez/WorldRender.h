#pragma once
// World data of what is drawn and collided with: render models, meshes, materials, blend
// shapes, collision models and materials, Bézier patches, triangle meshes, placed instances and
// dynamic objects, embedded data, hot points, roller descriptions, quad entities, depth maps.
#include "didarez/Didarez.h"
#include "didarez/WorldPaths.h"

namespace didarez {

struct tRMeshData;
struct tRMaterial;
struct tRBlendShapeData;
struct tSimpleTriMeshData;
struct tRModelData;
struct tCModelData;
struct tEmbeddedData;

// The draw parameters a mesh keeps inside itself: {base or start vertex, index or vertex count,
// primitive type}, the same 12 bytes for indexed and plain draws.
struct tDrawParams {
    be<uint32_t> m_uiFirst;
    be<uint32_t> m_uiCount;
    be<uint32_t> m_PrimitiveType;
};
static_assert(sizeof(tDrawParams) == 12);

struct tRModelData {
    struct tMeshData {
        ptr32<tRMeshData> m_pMesh;         // arena
        ptr32<tRMaterial> m_pMaterial;     // arena: one material inside a tRMaterialData
    };
    tAABB m_BBox;
    ptr32<tMatrix44> m_pIBPMatrices;       // offset if set: m_iNumBones matrices
    ptr32<tMeshData> m_pMeshTable;         // offset if set
    ptr32<tStringPtr> m_pBoneNameTable;    // offset if set: m_iNumBones name offsets
    ptr32<const char> m_pBoneNameList;     // offset if set
    be<uint16_t> m_iNumTotalBones;
    be<uint16_t> m_iNumMeshes;
    be<uint16_t> m_iNumBones;
    uint8_t m_Pad[2];

    tRModelData();  // for models built at run time: all zero
    DIDAREZ_ARENA_TYPE(tRModelData, ZTOBJECTTYPE_RENDERMODELDATA);
};
static_assert(sizeof(tRModelData) == 56 && sizeof(tRModelData::tMeshData) == 8);
static_assert(offsetof(tRModelData, m_pIBPMatrices) == 32 && offsetof(tRModelData, m_iNumTotalBones) == 48 &&
              offsetof(tRModelData, m_iNumBones) == 52);

struct tRMeshData {
    struct tBlendShapeInfo {
        ptr32<tRBlendShapeData> m_pBlendShapeItem;  // arena
        tStringPtr m_szBlendShapeName;              // offset
        be<uint64_t> m_ui64HashName;
    };
    tAABB m_BBox;
    ptr32<void> m_pVertexDescriptor;  // arena: a vertex descriptor
    ptr32<void> m_pMeshHelper;        // arena: a mesh helper
    ptr32<void> m_pIndexBuffer;       // arena if set
    ptr32<void> m_pVertexBuffer;      // arena if set
    be<uint32_t> m_uiNumVerts;
    ptr32<tDrawParams> m_DrawParams;  // offset: indexed draw parameters when m_bIsIndexed, else plain ones
    ptr32<void> m_pRemapTable;        // arena: an index buffer of bone remaps
    be<uint32_t> m_bIsIndexed;
    be<uint32_t> m_uiNumBoneMats;
    be<uint32_t> m_uiNumBlendShapes;
    ptr32<tBlendShapeInfo> m_pBlendShapeTable;  // offset if set
    ptr32<const char> m_szBlendShapeNames;      // offset if set

    tRMeshData();  // zeroes all but the bounds, the buffers and the vertex count
    DIDAREZ_ARENA_TYPE(tRMeshData, ZTOBJECTTYPE_RENDERMESHDATA);
};
static_assert(sizeof(tRMeshData) == 80 && sizeof(tRMeshData::tBlendShapeInfo) == 16);
static_assert(offsetof(tRMeshData, m_pVertexDescriptor) == 32 && offsetof(tRMeshData, m_DrawParams) == 52 &&
              offsetof(tRMeshData, m_pBlendShapeTable) == 72 && offsetof(tRMeshData, m_szBlendShapeNames) == 76);

struct tRMaterial {
    struct tChannel {
        static constexpr uint16_t kFlagConstants = 2;
        tStringPtr m_ShaderInput;  // offset
        be<uint16_t> m_uiFlags;
        be<uint16_t> m_uiImageChannel;
        union {
            struct {
                be<uint64_t> m_uiGuid;
                tStringPtr m_StreamName;  // offset, image channels only
                ptr32<void> m_pStream;    // filled at run time; stored as 0
            } m_Image;
            tVector4 m_ShaderConstants;
        };
        bool HasConstants() const { return (m_uiFlags & kFlagConstants) != 0; }
    };
    be<uint32_t> m_uiNumChannels;
    be<uint32_t> m_uiFlags;
    ptr32<tChannel> m_pChannels;  // offset into the shared channel array

    // The material's name, its layer code first: the stream name of the second channel (the
    // technique). Empty when there is no such image channel or it names nothing.
    const char* Name() const {
        const tChannel* c = m_pChannels.get();
        if (!c || uint32_t(m_uiNumChannels) < 2 || c[1].HasConstants()) return "";
        const char* name = c[1].m_Image.m_StreamName.Get();
        return name ? name : "";
    }
};
static_assert(sizeof(tRMaterial) == 12 && sizeof(tRMaterial::tChannel) == 24);

struct tRMaterialData {
    be<uint32_t> m_uiNumMaterials;
    be<uint32_t> m_uiNumChannels;
    ptr32<tRMaterial> m_pMaterials;
    ptr32<tRMaterial::tChannel> m_pChannels;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tRMaterialData, ZTOBJECTTYPE_RENDERMATERIALDATA);
};
static_assert(sizeof(tRMaterialData) == 20 && offsetof(tRMaterialData, m_pMaterials) == 8);

struct tRBlendShapeData {
    ptr32<void> m_pVertexDescriptor;             // arena
    ptr32<void> m_pMeshHelper;                   // arena
    be<uint32_t> m_uiNumMeshes;
    ptr32<ptr32<tRMeshData>> m_ppMeshTable;      // offset: m_uiNumMeshes arena references
    be<uint32_t> m_uiNumBlendVertexWeights;
    ptr32<be<float>> m_pBlendVertexWeights;      // offset
    DIDAREZ_ARENA_TYPE(tRBlendShapeData, ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA);
};
static_assert(sizeof(tRBlendShapeData) == 24);

// A collision volume of the collision library or a simple triangle mesh. The slot alone does not
// say which: only the dictionary entry it names does, so readers that need a volume ask
// CollisionVolumeOf with the arena that holds the model.
struct tCollisionMesh {
    ptr32<void> m_Ptr;
    zt::collision::Volume* GetVolume() const { return static_cast<zt::collision::Volume*>(m_Ptr.get()); }
    tSimpleTriMeshData* GetTriMesh() const { return static_cast<tSimpleTriMeshData*>(m_Ptr.get()); }
};
static_assert(sizeof(tCollisionMesh) == 4);

// The volume `mesh` names when it names a whole collision volume entry of `arena` or of an arena
// it refers to; null for a triangle mesh, an empty slot or an address that starts no such entry.
zt::collision::Volume* CollisionVolumeOf(zt::core::arena::Arena* arena, const tCollisionMesh& mesh);

struct tCModelData {
    struct tMeshData {
        tCollisionMesh m_Mesh;  // arena
        tStringPtr m_BoneName;  // left as stored
    };
    tCollisionMesh m_BoundingVolume;  // arena if set
    be<uint32_t> m_iNumMeshes;
    ptr32<tMeshData> m_pMeshTable;    // offset
    tCModelData();  // all zero
    DIDAREZ_ARENA_TYPE(tCModelData, ZTOBJECTTYPE_COLLISIONMODELDATA);
};
static_assert(sizeof(tCModelData) == 12 && sizeof(tCModelData::tMeshData) == 8);

enum eSurface : int32_t {
    eSurface_Undefined = -1, eSurface_NewAsphalt = 0, eSurface_OldAsphalt = 1, eSurface_SideWalk = 2,
    eSurface_Marble = 3, eSurface_Concrete_Park = 4, eSurface_Concrete_Pavers = 5, eSurface_Large_Tiles_Exterior = 6,
    eSurface_Brick = 7, eSurface_CobbleStone = 8, eSurface_Tile = 9, eSurface_Wood_Contest_Ramp = 10,
    eSurface_Wood_Plywood_DIY_Ramp = 11, eSurface_Dirt = 12, eSurface_Metal = 13, eSurface_Grass = 14,
    eSurface_Glass = 15, eSurface_Wood_Board_Walk = 16, eSurface_Materal_Grate = 17, eSurface_Deep_Snow = 18,
    eSurface_Packed_Snow = 19, eSurface_Vaz = 20, eSurface_Count = 21,
};

struct tCMaterialData {
    struct tAudioMaterial {
        be<int32_t> m_eSurface;
        tStringPtr m_Name;  // offset
    };
    struct tPhysicsMaterial {
        be<int32_t> m_iDummyForNow;
        tStringPtr m_Name;  // offset
    };
    struct tCMaterial {
        ptr32<tAudioMaterial> m_pAudioMaterial;      // offset if set
        ptr32<tPhysicsMaterial> m_pPhysicsMaterial;  // offset if set
        tStringPtr m_Name;                           // offset if set
    };
    be<uint32_t> m_uiNumAudioMaterials;
    be<uint32_t> m_uiNumPhysicsMaterials;
    be<uint32_t> m_uiNumCMaterials;
    ptr32<tAudioMaterial> m_pAudioMaterials;
    ptr32<tPhysicsMaterial> m_pPhysicsMaterials;
    ptr32<tCMaterial> m_pCMaterials;
    ptr32<const char> m_pStringList;
    DIDAREZ_ARENA_TYPE(tCMaterialData, ZTOBJECTTYPE_COLLISIONMATERIALDATA);
};
static_assert(sizeof(tCMaterialData) == 28 && sizeof(tCMaterialData::tCMaterial) == 12 &&
              sizeof(tCMaterialData::tAudioMaterial) == 8);

struct tCollisionBezier {
    tVector4 m_Points[16];
    tMatrix44 m_Ax, m_Ay, m_Az;
    be<float> m_AABB[6];  // min x, y, z, max x, y, z
    be<uint16_t> m_SurfaceID;
    uint8_t m_Pad[2];
    DIDAREZ_ARENA_TYPE(tCollisionBezier, ZTOBJECTTYPE_COLLISIONBEZIERDATA);
};
static_assert(sizeof(tCollisionBezier) == 476 && offsetof(tCollisionBezier, m_AABB) == 448 &&
              offsetof(tCollisionBezier, m_SurfaceID) == 472);

struct tSimpleTriMeshData {
    be<uint32_t> m_uiNumVertexPositions;
    be<uint32_t> m_uiNumVertexNormals;
    be<uint32_t> m_uiNumVertexIndices;
    ptr32<tVector3> m_pVertexPositions;
    ptr32<tVector3> m_pVertexNormals;
    ptr32<be<uint32_t>> m_pVertexIndices;
    DIDAREZ_ARENA_TYPE(tSimpleTriMeshData, ZTOBJECTTYPE_SIMPLETRIMESHDATA);
};
static_assert(sizeof(tSimpleTriMeshData) == 24);

struct tInstance {
    tAffine m_TransformMatrix;
    tAABB m_BBox;
    be<uint64_t> m_uiGuid;
    be<uint64_t> m_uiGuidLocal;
    tAttribPair m_AttribKey;
    ptr32<tRModelData> m_pRModel;     // arena if set
    ptr32<tCModelData> m_pCModel;     // arena if set
    ptr32<tEmbeddedData> m_pEmbedded; // arena if set
    tStringPtr m_Name, m_Description, m_Component, m_Category;  // offsets
    uint8_t m_Pad[4];
};
static_assert(sizeof(tInstance) == 144 && offsetof(tInstance, m_pRModel) == 112 && offsetof(tInstance, m_Category) == 136);

struct tInstanceData {
    be<uint32_t> m_TypeID;
    be<uint32_t> m_uiNumInstances;
    be<uint32_t> m_uiNumStrings;
    ptr32<tInstance> m_Instances;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tInstanceData, ZTOBJECTTYPE_INSTANCEDATA);
};
static_assert(sizeof(tInstanceData) == 20);

struct tDMO {
    tAffine m_TransformMatrix;
    tAABB m_BBox;
    be<uint64_t> m_uiGuid;
    be<uint64_t> m_uiGuidLocal;
    be<uint64_t> m_uiGuidInstance;
    tInstancePtr m_Instance;  // left as stored: an offset into another object, which nothing follows
    tStringPtr m_Name;        // offset
};
static_assert(sizeof(tDMO) == 112 && offsetof(tDMO, m_Instance) == 104);

struct tDMOData {
    be<uint32_t> m_TypeID;
    be<uint32_t> m_uiNumDMOs;
    be<uint32_t> m_uiNumStrings;
    ptr32<tDMO> m_DMOs;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tDMOData, ZTOBJECTTYPE_DMODATA);
};
static_assert(sizeof(tDMOData) == 20);

struct tHotPoint {
    tAffine m_Transform;
    tAABB m_BBox;
    be<uint32_t> m_eType;
};
static_assert(sizeof(tHotPoint) == 84);

struct tHotPointData {
    be<uint32_t> m_uiNumHotPoints;
    ptr32<tHotPoint> m_HotPoints;
    DIDAREZ_ARENA_TYPE(tHotPointData, ZTOBJECTTYPE_HOTPOINTDATA);
};
static_assert(sizeof(tHotPointData) == 8);

// A bone and one element of another world data object.
struct tEmbeddedDataPtr {
    be<uint32_t> m_iBoneIndex;
    ptr32<void> m_Ptr;  // arena: an element reference
    tHotPoint* HotPointPtr() const { return static_cast<tHotPoint*>(m_Ptr.get()); }
    tSplineHeader* GrindSplinePtr() const { return static_cast<tSplineHeader*>(m_Ptr.get()); }
    tSplineHeader* GrabSplinePtr() const { return static_cast<tSplineHeader*>(m_Ptr.get()); }
    tSplineHeader* TypedSplinePtr() const { return static_cast<tSplineHeader*>(m_Ptr.get()); }
    tWayPoint* WayPointPtr() const { return static_cast<tWayPoint*>(m_Ptr.get()); }
};
static_assert(sizeof(tEmbeddedDataPtr) == 8);

struct tEmbeddedData {
    be<uint32_t> m_TypeID;
    be<int32_t> m_iNumHotPoints, m_iNumGrindSplines, m_iNumGrabSplines, m_iNumTypedSplines, m_iNumWayPoints;
    ptr32<tEmbeddedDataPtr> m_pHotPoints, m_pGrindSplines, m_pGrabSplines, m_pTypedSplines, m_pWayPoints;  // offset if set
    DIDAREZ_ARENA_TYPE(tEmbeddedData, ZTOBJECTTYPE_EMBEDDEDDATA);
};
static_assert(sizeof(tEmbeddedData) == 44 && offsetof(tEmbeddedData, m_pHotPoints) == 24);

struct tRollerDesc {
    tMatrix44 m_TransformMatrix;
    tAABB m_BBox;
    ptr32<tRModelData> m_pRModel;  // arena if set
    ptr32<tCModelData> m_pCModel;  // arena if set
    tStringPtr m_Name, m_Description;  // offset if set
};
static_assert(sizeof(tRollerDesc) == 112);

struct tRollerDescData {
    be<uint32_t> m_uiNumRollerDescs;
    be<uint32_t> m_uiNumStrings;
    ptr32<tRollerDesc> m_RollerDescs;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tRollerDescData, ZTOBJECTTYPE_ROLLERDESCDATA);
};
static_assert(sizeof(tRollerDescData) == 16);

struct tMassiveData {
    struct tEntity {
        tVector4 m_Coords[4];
        tVector4 m_Centroid;
        tVector4 m_Normal;
        be<uint64_t> m_uiGuid;
        be<uint32_t> m_uiRotationType;
        be<uint32_t> m_Pad;
    };
    be<int32_t> m_iNumEntities;
    ptr32<tEntity> m_pEntities;
    DIDAREZ_ARENA_TYPE(tMassiveData, ZTOBJECTTYPE_MASSIVEDATA);
};
static_assert(sizeof(tMassiveData) == 8 && sizeof(tMassiveData::tEntity) == 112);

struct tDepthMapCPUData {
    be<float> m_MinH, m_MaxH, m_MinX, m_MaxX, m_MinY, m_MaxY, m_Width, m_Height;
    be<uint32_t> m_NumOffsets;
    ptr32<be<uint32_t>> m_pOffsetData;
    be<uint32_t> m_NumRLEData;
    ptr32<uint8_t> m_pRLEData;
    DIDAREZ_ARENA_TYPE(tDepthMapCPUData, ZTOBJECTTYPE_DEPTHMAPDATA);
};
static_assert(sizeof(tDepthMapCPUData) == 48 && offsetof(tDepthMapCPUData, m_NumOffsets) == 32);

}  // namespace didarez
