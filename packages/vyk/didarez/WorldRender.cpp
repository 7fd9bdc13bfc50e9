#include "didarez/WorldRender.h"

#include <cstring>

#include "didarez/WorldDataWalk.h"
#include "ztarena_base/ArenaIdLookUp.h"
#include "ztphysics_base/collision/Volume.h"

namespace didarez {

tRModelData::tRModelData() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

tRMeshData::tRMeshData() {
    // The bounds, the buffers and the vertex count are the builder's to set.
    m_pVertexDescriptor = nullptr;
    m_pMeshHelper = nullptr;
    m_DrawParams = nullptr;
    m_pRemapTable = nullptr;
    m_bIsIndexed = 0;
    m_uiNumBoneMats = 0;
    m_uiNumBlendShapes = 0;
    m_pBlendShapeTable = nullptr;
    m_szBlendShapeNames = nullptr;
}

tCModelData::tCModelData() : m_BoundingVolume{}, m_iNumMeshes(0), m_pMeshTable(nullptr) {}

zt::collision::Volume* CollisionVolumeOf(zt::core::arena::Arena* arena, const tCollisionMesh& mesh) {
    void* object = mesh.m_Ptr.get();
    const zt::core::arena::ArenaDictEntry* entry = object ? zt::core::arena::ArenaEntryOf(arena, object) : nullptr;
    if (!entry || uint32_t(entry->typeId) != kCollisionVolumeType || uint32_t(entry->size) < sizeof(zt::collision::Volume))
        return nullptr;
    auto* volume = static_cast<zt::collision::Volume*>(object);
    return volume->GetVTable() ? volume : nullptr;
}

void tRModelData::Walk(WorldDataWalk& w, tRModelData& d) {
    const uint32_t bones = d.m_iNumBones, meshes = d.m_iNumMeshes;
    w.Offset(d.m_pIBPMatrices, bones, When::IfSet);
    tMeshData* table = w.Offset(d.m_pMeshTable, meshes, When::IfSet, true);
    tStringPtr* names = w.Offset(d.m_pBoneNameTable, bones, When::IfSet, true);
    w.Offset(d.m_pBoneNameList, 0, When::IfSet);
    for (uint32_t i = 0; table && i < meshes; ++i) {
        w.Ref(table[i].m_pMesh, When::Always, {ZTOBJECTTYPE_RENDERMESHDATA});
        w.Element(table[i].m_pMaterial, ElementKind::RenderMaterial);
    }
    for (uint32_t i = 0; names && i < bones; ++i) w.Name(names[i], When::Always);
}

void tRMeshData::Walk(WorldDataWalk& w, tRMeshData& d) {
    const uint32_t shapes = d.m_uiNumBlendShapes;
    w.Ref(d.m_pVertexDescriptor, When::Always, {kVertexDescriptorType});
    w.Ref(d.m_pMeshHelper, When::Always, {kMeshHelperType});
    w.Ref(d.m_pIndexBuffer, When::IfSet, {kIndexBufferType});
    w.Ref(d.m_pVertexBuffer, When::IfSet, {kVertexBufferType});
    w.Offset(d.m_DrawParams, 1, When::Always);
    w.Ref(d.m_pRemapTable, When::Always, {kIndexBufferType});
    tBlendShapeInfo* table = w.Offset(d.m_pBlendShapeTable, shapes, When::IfSet, true);
    w.Offset(d.m_szBlendShapeNames, 0, When::IfSet);
    for (uint32_t i = 0; table && i < shapes; ++i) {
        w.Ref(table[i].m_pBlendShapeItem, When::Always, {ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA});
        w.Name(table[i].m_szBlendShapeName, When::Always);
    }
}

void tRMaterialData::Walk(WorldDataWalk& w, tRMaterialData& d) {
    const uint32_t numMaterials = d.m_uiNumMaterials, numChannels = d.m_uiNumChannels;
    tRMaterial* materials = w.Offset(d.m_pMaterials, numMaterials, When::Always, true);
    tRMaterial::tChannel* channels = w.Offset(d.m_pChannels, numChannels, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; materials && i < numMaterials; ++i)
        w.Link(materials[i].m_pChannels, channels, numChannels, materials[i].m_uiNumChannels, When::Always);
    // Every channel of the shared array, whether or not a material names it.
    for (uint32_t i = 0; channels && i < numChannels; ++i) {
        tRMaterial::tChannel& c = channels[i];
        w.Name(c.m_ShaderInput, When::Always);
        if (c.HasConstants()) continue;
        w.Name(c.m_Image.m_StreamName, When::Always);
        // Readers take the stream slot as a bound texture: the file must leave it empty.
        if (w.Mode() == WalkMode::Check) w.Require(c.m_Image.m_pStream.address() == 0);
    }
}

void tRBlendShapeData::Walk(WorldDataWalk& w, tRBlendShapeData& d) {
    const uint32_t meshes = d.m_uiNumMeshes;
    w.Ref(d.m_pVertexDescriptor, When::Always, {kVertexDescriptorType});
    w.Ref(d.m_pMeshHelper, When::Always, {kMeshHelperType});
    ptr32<tRMeshData>* table = w.Offset(d.m_ppMeshTable, meshes, When::Always, true);
    w.Offset(d.m_pBlendVertexWeights, d.m_uiNumBlendVertexWeights, When::Always);
    for (uint32_t i = 0; table && i < meshes; ++i) w.Ref(table[i], When::Always, {ZTOBJECTTYPE_RENDERMESHDATA});
}

void tCModelData::Walk(WorldDataWalk& w, tCModelData& d) {
    const uint32_t meshes = d.m_iNumMeshes;
    w.Ref(d.m_BoundingVolume.m_Ptr, When::IfSet, {kCollisionVolumeType, ZTOBJECTTYPE_SIMPLETRIMESHDATA});
    tMeshData* table = w.Offset(d.m_pMeshTable, meshes, When::Always, true);
    for (uint32_t i = 0; table && i < meshes; ++i)
        w.Ref(table[i].m_Mesh.m_Ptr, When::Always, {kCollisionVolumeType, ZTOBJECTTYPE_SIMPLETRIMESHDATA});
}

void tCMaterialData::Walk(WorldDataWalk& w, tCMaterialData& d) {
    const uint32_t numAudio = d.m_uiNumAudioMaterials, numPhysics = d.m_uiNumPhysicsMaterials, num = d.m_uiNumCMaterials;
    tAudioMaterial* audio = w.Offset(d.m_pAudioMaterials, numAudio, When::Always, true);
    tPhysicsMaterial* physics = w.Offset(d.m_pPhysicsMaterials, numPhysics, When::Always, true);
    tCMaterial* materials = w.Offset(d.m_pCMaterials, num, When::Always, true);
    w.Offset(d.m_pStringList, 0, When::Always);
    for (uint32_t i = 0; audio && i < numAudio; ++i) w.Name(audio[i].m_Name, When::Always);
    for (uint32_t i = 0; physics && i < numPhysics; ++i) w.Name(physics[i].m_Name, When::Always);
    for (uint32_t i = 0; materials && i < num; ++i) {
        w.LinkOne(materials[i].m_pAudioMaterial, audio, numAudio, When::IfSet);
        w.LinkOne(materials[i].m_pPhysicsMaterial, physics, numPhysics, When::IfSet);
        w.Name(materials[i].m_Name, When::IfSet);
    }
}

void tCollisionBezier::Walk(WorldDataWalk&, tCollisionBezier&) {}

void tSimpleTriMeshData::Walk(WorldDataWalk& w, tSimpleTriMeshData& d) {
    w.Offset(d.m_pVertexPositions, d.m_uiNumVertexPositions, When::Always);
    w.Offset(d.m_pVertexNormals, d.m_uiNumVertexNormals, When::Always);
    w.Offset(d.m_pVertexIndices, d.m_uiNumVertexIndices, When::Always);
}

void tInstanceData::Walk(WorldDataWalk& w, tInstanceData& d) {
    const uint32_t n = d.m_uiNumInstances;
    tInstance* instances = w.Offset(d.m_Instances, n, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; instances && i < n; ++i) {
        tInstance& x = instances[i];
        w.Ref(x.m_pRModel, When::IfSet, {ZTOBJECTTYPE_RENDERMODELDATA});
        w.Ref(x.m_pCModel, When::IfSet, {ZTOBJECTTYPE_COLLISIONMODELDATA});
        w.Ref(x.m_pEmbedded, When::IfSet, {ZTOBJECTTYPE_EMBEDDEDDATA});
        w.Name(x.m_Name, When::Always);
        w.Name(x.m_Description, When::Always);
        w.Name(x.m_Component, When::Always);
        w.Name(x.m_Category, When::Always);
    }
}

void tDMOData::Walk(WorldDataWalk& w, tDMOData& d) {
    const uint32_t n = d.m_uiNumDMOs;
    tDMO* dmos = w.Offset(d.m_DMOs, n, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; dmos && i < n; ++i) w.Name(dmos[i].m_Name, When::Always);
}

void tHotPointData::Walk(WorldDataWalk& w, tHotPointData& d) { w.Offset(d.m_HotPoints, d.m_uiNumHotPoints, When::Always); }

void tEmbeddedData::Walk(WorldDataWalk& w, tEmbeddedData& d) {
    struct List {
        ptr32<tEmbeddedDataPtr>& slot;
        uint64_t count;
        ElementKind kind;
    };
    const List lists[] = {
        {d.m_pHotPoints, w.Count(d.m_iNumHotPoints), ElementKind::HotPoint},
        {d.m_pGrindSplines, w.Count(d.m_iNumGrindSplines), ElementKind::Spline},
        {d.m_pGrabSplines, w.Count(d.m_iNumGrabSplines), ElementKind::Spline},
        {d.m_pTypedSplines, w.Count(d.m_iNumTypedSplines), ElementKind::Spline},
        {d.m_pWayPoints, w.Count(d.m_iNumWayPoints), ElementKind::WayPoint},
    };
    tEmbeddedDataPtr* arrays[5];
    for (int k = 0; k < 5; ++k) arrays[k] = w.Offset(lists[k].slot, lists[k].count, When::IfSet, true);
    for (int k = 0; k < 5; ++k)
        for (uint64_t i = 0; arrays[k] && i < lists[k].count; ++i) w.Element(arrays[k][i].m_Ptr, lists[k].kind);
}

void tRollerDescData::Walk(WorldDataWalk& w, tRollerDescData& d) {
    const uint32_t n = d.m_uiNumRollerDescs;
    tRollerDesc* descs = w.Offset(d.m_RollerDescs, n, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; descs && i < n; ++i) {
        w.Ref(descs[i].m_pRModel, When::IfSet, {ZTOBJECTTYPE_RENDERMODELDATA});
        w.Ref(descs[i].m_pCModel, When::IfSet, {ZTOBJECTTYPE_COLLISIONMODELDATA});
        w.Name(descs[i].m_Name, When::IfSet);
        w.Name(descs[i].m_Description, When::IfSet);
    }
}

void tMassiveData::Walk(WorldDataWalk& w, tMassiveData& d) { w.Offset(d.m_pEntities, w.Count(d.m_iNumEntities), When::Always); }

void tDepthMapCPUData::Walk(WorldDataWalk& w, tDepthMapCPUData& d) {
    w.Offset(d.m_pOffsetData, d.m_NumOffsets, When::Always);
    w.Offset(d.m_pRLEData, d.m_NumRLEData, When::Always);
}

DIDAREZ_WALKED_TYPE(tRModelData)
DIDAREZ_WALKED_TYPE(tRMeshData)
DIDAREZ_WALKED_TYPE(tRMaterialData)
DIDAREZ_WALKED_TYPE(tRBlendShapeData)
DIDAREZ_WALKED_TYPE(tCModelData)
DIDAREZ_WALKED_TYPE(tCMaterialData)
DIDAREZ_WALKED_TYPE(tCollisionBezier)
DIDAREZ_WALKED_TYPE(tSimpleTriMeshData)
DIDAREZ_WALKED_TYPE(tInstanceData)
DIDAREZ_WALKED_TYPE(tDMOData)
DIDAREZ_WALKED_TYPE(tHotPointData)
DIDAREZ_WALKED_TYPE(tEmbeddedData)
DIDAREZ_WALKED_TYPE(tRollerDescData)
DIDAREZ_WALKED_TYPE(tMassiveData)
DIDAREZ_WALKED_TYPE(tDepthMapCPUData)

}  // namespace didarez
