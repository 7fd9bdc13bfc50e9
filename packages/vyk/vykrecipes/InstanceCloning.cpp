#include "vykrecipes/InstanceCloning.h"

#include <cstring>
#include <new>
#include <vector>

#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/Resources.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztcore/ResourceAllocator.h"

namespace Character {

namespace {

using namespace didarez;

void* Alloc(size_t size, const char* tag) { return size ? ::operator new(size, dizov::kMemCategory_CharCAC, tag, 0) : nullptr; }

// A copy of `count` records; null for none, or when memory is short (`failed` is then set).
template <typename T> T* CopyArray(const T* source, uint32_t count, const char* tag, bool& failed) {
    if (!source || count == 0) return nullptr;
    T* copy = static_cast<T*>(Alloc(sizeof(T) * count, tag));
    if (!copy) {
        failed = true;
        return nullptr;
    }
    std::memcpy(static_cast<void*>(copy), source, sizeof(T) * count);
    return copy;
}

void FreeBlock(const void* p) { dizov::Free(const_cast<void*>(p)); }

zt::IResourceAllocator* Resources() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_CharCAC); }

// Copies a material and its channels; with `texts`, every channel's own copies of its names.
tRMaterial* CloneMaterial(const tRMaterial* source, bool texts, bool& failed) {
    if (!source) return nullptr;
    tRMaterial* material = CopyArray(source, 1, "tRMaterial", failed);
    if (!material) return nullptr;
    const uint32_t n = source->m_uiNumChannels;
    material->m_pChannels = CopyArray(source->m_pChannels.get(), n, "tChannel", failed);
    if (!texts || !material->m_pChannels) return material;
    tRMaterial::tChannel* channels = material->m_pChannels.get();
    for (uint32_t c = 0; c < n; ++c) {
        channels[c].m_ShaderInput.m_Ptr = CloneString(source->m_pChannels.get()[c].m_ShaderInput.Get());
        if (!channels[c].HasConstants())
            channels[c].m_Image.m_StreamName.m_Ptr = CloneString(source->m_pChannels.get()[c].m_Image.m_StreamName.Get());
    }
    return material;
}

void DestroyMaterial(tRMaterial* material, bool texts) {
    if (!material) return;
    if (tRMaterial::tChannel* channels = material->m_pChannels.get()) {
        if (texts)
            for (uint32_t c = 0; c < material->m_uiNumChannels; ++c) {
                FreeBlock(channels[c].m_ShaderInput.Get());
                if (!channels[c].HasConstants()) FreeBlock(channels[c].m_Image.m_StreamName.Get());
            }
        FreeBlock(channels);
    }
    FreeBlock(material);
}

// A GPU object of type T built like `source` in a resource of the clone's category.
template <typename T> T* CloneObject(const T* source, const typename T::Parameters& p, zt::Resource& out) {
    if (!source) return nullptr;
    out = Resources()->DoAllocate(T::GetResourceDescriptor(p), "CharacterClone");
    if (!out.m_baseResources[0]) return nullptr;
    return T::Initialize(out, p);
}

template <typename T> void DestroyObject(zt::Resource& resource) {
    if (!resource.m_baseResources[0]) return;
    T::Destruct(resource.m_baseResources[0]);
    Resources()->DoFree(resource);
    resource = zt::Resource();
}

bool CopyIndices(renderengine::IndexBuffer* to, const renderengine::IndexBuffer* from) {
    if (!to || !from) return true;
    // The source's stored size bounds the copy: its index count times 4 can pass a 16-bit buffer.
    const uint32_t bytes = std::min(uint32_t(from->m_bufferSize), uint32_t(to->m_bufferSize));
    renderengine::IndexBuffer::Locked write{}, read{};
    if (!to->Lock(2, &write)) return false;
    if (!const_cast<renderengine::IndexBuffer*>(from)->Lock(1, &read)) {
        to->Unlock(write);
        return false;
    }
    std::memcpy(write.indices, read.indices, bytes);
    const_cast<renderengine::IndexBuffer*>(from)->Unlock(read);
    to->Unlock(write);
    return true;
}

bool CopyVertices(renderengine::VertexBuffer* to, const renderengine::VertexBuffer* from) {
    if (!to || !from) return true;
    const uint32_t bytes = std::min(uint32_t(from->m_bufferSize), uint32_t(to->m_bufferSize));
    renderengine::VertexBuffer::BatchIterator write{}, read{};
    if (!to->Lock(2, &write, 0, bytes)) return false;
    if (!const_cast<renderengine::VertexBuffer*>(from)->Lock(1, &read, 0, bytes)) {
        to->Unlock(write);
        return false;
    }
    std::memcpy(write.m_lockedBuffer, read.m_lockedBuffer, bytes);
    const_cast<renderengine::VertexBuffer*>(from)->Unlock(read);
    to->Unlock(write);
    return true;
}

struct tBufferPair {
    const renderengine::VertexBuffer* source;
    renderengine::VertexBuffer* clone;
};

// Clones one mesh's record and GPU objects into `res`; false when something could not be made.
bool CloneMesh(const tRMeshData& source, tRMeshData& mesh, tInstanceCloneResources& res, std::vector<tBufferPair>& buffers) {
    using namespace renderengine;
    auto* descriptor = static_cast<const VertexDescriptor*>(source.m_pVertexDescriptor.get());
    auto* helper = static_cast<const MeshHelper*>(source.m_pMeshHelper.get());
    auto* indices = static_cast<const IndexBuffer*>(source.m_pIndexBuffer.get());
    auto* vertices = static_cast<const VertexBuffer*>(source.m_pVertexBuffer.get());
    auto* remap = static_cast<const IndexBuffer*>(source.m_pRemapTable.get());
    mesh.m_pVertexDescriptor = nullptr, mesh.m_pMeshHelper = nullptr, mesh.m_pIndexBuffer = nullptr;
    mesh.m_pVertexBuffer = nullptr, mesh.m_pRemapTable = nullptr, mesh.m_DrawParams = nullptr;
    MeshHelper::Parameters helperParams = helper ? helper->GetParameters() : MeshHelper::Parameters{};
    const IndexBuffer* helperIndices = helperParams.indexBuffers[0] ? helperParams.indexBuffers[0] : indices;
    const VertexBuffer* helperVertices = helperParams.vertexBuffers[0] ? helperParams.vertexBuffers[0] : vertices;

    if (descriptor) {
        mesh.m_pVertexDescriptor = CloneObject(descriptor, descriptor->GetParameters(), res.vertexDescriptorRes);
        if (!mesh.m_pVertexDescriptor) return false;
    }
    IndexBuffer* newIndices = nullptr;
    if (indices) {
        newIndices = CloneObject(indices, indices->GetParameters(), res.indexBufferRes);
        if (!newIndices || !CopyIndices(newIndices, helperIndices)) return false;
        mesh.m_pIndexBuffer = newIndices;
    }
    VertexBuffer* newVertices = nullptr;
    if (vertices) {
        for (const tBufferPair& b : buffers)
            if (b.source == vertices) newVertices = b.clone;
        if (!newVertices) {
            newVertices = CloneObject(vertices, vertices->GetParameters(), res.vertexBufferRes);
            if (!newVertices || !CopyVertices(newVertices, helperVertices)) return false;
            buffers.push_back({vertices, newVertices});
        }
        mesh.m_pVertexBuffer = newVertices;
    }
    if (helper) {
        if (newIndices) helperParams.indexBuffers[0] = newIndices;
        if (newVertices) helperParams.vertexBuffers[0] = newVertices;
        mesh.m_pMeshHelper = CloneObject(helper, helperParams, res.meshHelperRes);
        if (!mesh.m_pMeshHelper) return false;
    }
    bool failed = false;
    mesh.m_DrawParams = CopyArray(source.m_DrawParams.get(), 1, "tDrawParams", failed);
    if (failed) return false;
    if (remap) {
        auto* newRemap = CloneObject(remap, remap->GetParameters(), res.remapTableRes);
        if (!newRemap || !CopyIndices(newRemap, remap)) return false;
        mesh.m_pRemapTable = newRemap;
    }
    return true;
}

void DestroyMeshObjects(tInstanceCloneResources& res) {
    using namespace renderengine;
    DestroyObject<VertexDescriptor>(res.vertexDescriptorRes);
    DestroyObject<IndexBuffer>(res.indexBufferRes);
    DestroyObject<VertexBuffer>(res.vertexBufferRes);  // only the mesh that made a buffer holds it
    DestroyObject<MeshHelper>(res.meshHelperRes);
    DestroyObject<IndexBuffer>(res.remapTableRes);
}

void CopyText(tStringPtr& to, const tStringPtr& from) { to.m_Ptr = CloneString(from.Get()); }

}  // namespace

char* CloneString(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Alloc(n, "CloneString"));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

zt::collision::Volume* CloneZTCollisionVolume(const zt::collision::Volume* volume) {
    if (!volume || volume->Type() == zt::collision::VOLUMETYPEAGGREGATE) return nullptr;
    auto* copy = static_cast<zt::collision::Volume*>(Alloc(sizeof(zt::collision::Volume), "Volume"));
    if (copy) std::memcpy(static_cast<void*>(copy), volume, sizeof(zt::collision::Volume));
    return copy;
}

// ---- material clones ----

didarez::tInstance* CloneTInstanceMaterial(const didarez::tInstance& source) {
    bool failed = false;
    tInstance* clone = CopyArray(&source, 1, "tInstance", failed);
    if (!clone) return nullptr;
    clone->m_pRModel = nullptr;
    if (const tRModelData* model = source.m_pRModel.get()) {
        tRModelData* copy = CopyArray(model, 1, "tRModelData", failed);
        clone->m_pRModel = copy;
        if (copy) {
            copy->m_pMeshTable = CopyArray(model->m_pMeshTable.get(), model->m_iNumMeshes, "tMeshData", failed);
            if (tRModelData::tMeshData* table = copy->m_pMeshTable.get())
                for (uint32_t i = 0; i < copy->m_iNumMeshes; ++i) table[i].m_pMaterial = CloneMaterial(table[i].m_pMaterial.get(), false, failed);
        }
    }
    if (failed) {
        DestroyCloneTInstanceMaterial(clone);
        return nullptr;
    }
    return clone;
}

void DestroyCloneTInstanceMaterial(didarez::tInstance* clone) {
    if (!clone) return;
    if (tRModelData* model = clone->m_pRModel.get()) {
        if (tRModelData::tMeshData* table = model->m_pMeshTable.get()) {
            for (uint32_t i = 0; i < model->m_iNumMeshes; ++i) DestroyMaterial(table[i].m_pMaterial.get(), false);
            FreeBlock(table);
        }
        FreeBlock(model);
    }
    FreeBlock(clone);
}

// ---- deep clones ----

didarez::tInstance* CloneTInstanceEverythingButBlendTargets(const didarez::tInstance& source, tInstanceCloneResources** resources,
                                                            zt::core::arena::Arena* arena) {
    if (resources) *resources = nullptr;
    bool failed = false;
    tInstance* clone = CopyArray(&source, 1, "tInstance", failed);
    if (!clone) return nullptr;
    clone->m_pRModel = nullptr, clone->m_pCModel = nullptr;
    clone->m_Name.m_Ptr = nullptr, clone->m_Description.m_Ptr = nullptr, clone->m_Component.m_Ptr = nullptr, clone->m_Category.m_Ptr = nullptr;
    tInstanceCloneResources* res = nullptr;

    if (const tRModelData* model = source.m_pRModel.get()) {
        const uint32_t meshes = model->m_iNumMeshes, bones = model->m_iNumBones;
        if (meshes) {
            res = static_cast<tInstanceCloneResources*>(Alloc(sizeof(tInstanceCloneResources) * meshes, "tInstanceCloneResources"));
            if (res) for (uint32_t i = 0; i < meshes; ++i) new (&res[i]) tInstanceCloneResources();
            else failed = true;
        }
        tRModelData* copy = CopyArray(model, 1, "tRModelData", failed);
        clone->m_pRModel = copy;
        if (copy) {
            copy->m_pIBPMatrices = nullptr, copy->m_pBoneNameTable = nullptr, copy->m_pBoneNameList = nullptr, copy->m_pMeshTable = nullptr;
            copy->m_pIBPMatrices = CopyArray(model->m_pIBPMatrices.get(), bones, "BoneMatrices", failed);
            tRModelData::tMeshData* table = CopyArray(model->m_pMeshTable.get(), meshes, "tMeshData", failed);
            copy->m_pMeshTable = table;
            if (table) {
                for (uint32_t i = 0; i < meshes; ++i) table[i].m_pMesh = nullptr, table[i].m_pMaterial = nullptr;
                std::vector<tBufferPair> buffers;
                for (uint32_t i = 0; i < meshes && !failed && res; ++i) {
                    const tRMeshData* mesh = model->m_pMeshTable.get()[i].m_pMesh.get();
                    if (!mesh) continue;
                    tRMeshData* meshCopy = CopyArray(mesh, 1, "tRMeshData", failed);
                    table[i].m_pMesh = meshCopy;
                    if (meshCopy && !CloneMesh(*mesh, *meshCopy, res[i], buffers)) failed = true;
                }
                for (uint32_t i = 0; i < meshes && !failed; ++i)
                    table[i].m_pMaterial = CloneMaterial(model->m_pMeshTable.get()[i].m_pMaterial.get(), true, failed);
            }
            // The bone names: `bones` terminated names one after another.
            if (bones && model->m_pBoneNameList && !failed) {
                const char* list = model->m_pBoneNameList.get();
                size_t bytes = 0;
                for (uint32_t k = 0; k < bones; ++k) bytes += std::strlen(list + bytes) + 1;
                char* names = CopyArray(list, uint32_t(bytes), "BoneNameList", failed);
                tStringPtr* entries = static_cast<tStringPtr*>(Alloc(sizeof(tStringPtr) * bones, "BoneNameTable"));
                copy->m_pBoneNameList = names;
                copy->m_pBoneNameTable = entries;
                if (!names || !entries) failed = true;
                else
                    for (uint32_t k = 0, at = 0; k < bones; ++k) {
                        entries[k].m_Ptr = names + at;
                        at += uint32_t(std::strlen(names + at)) + 1;
                    }
            }
        }
    }
    if (const tCModelData* collision = source.m_pCModel.get(); collision && !failed) {
        tCModelData* copy = CopyArray(collision, 1, "tCModelData", failed);
        clone->m_pCModel = copy;
        if (copy) {
            copy->m_BoundingVolume.m_Ptr = nullptr;
            copy->m_pMeshTable = nullptr;
            // Only a slot the arena knows as a whole volume is one; triangle meshes are not copied.
            if (arena) copy->m_BoundingVolume.m_Ptr = CloneZTCollisionVolume(didarez::CollisionVolumeOf(arena, collision->m_BoundingVolume));
            tCModelData::tMeshData* table = CopyArray(collision->m_pMeshTable.get(), collision->m_iNumMeshes, "tCMeshData", failed);
            copy->m_pMeshTable = table;
            if (table)
                for (uint32_t i = 0; i < copy->m_iNumMeshes; ++i) {
                    const tCModelData::tMeshData& from = collision->m_pMeshTable.get()[i];
                    table[i].m_Mesh.m_Ptr = arena ? CloneZTCollisionVolume(didarez::CollisionVolumeOf(arena, from.m_Mesh)) : nullptr;
                    CopyText(table[i].m_BoneName, from.m_BoneName);
                }
        }
    }
    CopyText(clone->m_Name, source.m_Name);
    CopyText(clone->m_Description, source.m_Description);
    CopyText(clone->m_Component, source.m_Component);
    CopyText(clone->m_Category, source.m_Category);
    if (failed) {
        DestroyCloneTInstanceEverythingButBlendTargets(clone, res);
        return nullptr;
    }
    if (resources) *resources = res;
    return clone;
}

void DestroyCloneTInstanceEverythingButBlendTargets(didarez::tInstance* clone, tInstanceCloneResources* resources) {
    if (!clone) return;
    if (tRModelData* model = clone->m_pRModel.get()) {
        FreeBlock(model->m_pIBPMatrices.get());
        tRModelData::tMeshData* table = model->m_pMeshTable.get();
        for (uint32_t i = 0; table && i < model->m_iNumMeshes; ++i) {
            if (resources) DestroyMeshObjects(resources[i]);
            if (tRMeshData* mesh = table[i].m_pMesh.get()) {
                FreeBlock(mesh->m_DrawParams.get());
                FreeBlock(mesh);
            }
        }
        for (uint32_t i = 0; table && i < model->m_iNumMeshes; ++i) DestroyMaterial(table[i].m_pMaterial.get(), true);
        FreeBlock(table);
        FreeBlock(model->m_pBoneNameList.get());
        FreeBlock(model->m_pBoneNameTable.get());
        FreeBlock(resources);
        FreeBlock(model);
    } else {
        FreeBlock(resources);
    }
    if (tCModelData* collision = clone->m_pCModel.get()) {
        FreeBlock(collision->m_BoundingVolume.m_Ptr.get());
        if (tCModelData::tMeshData* table = collision->m_pMeshTable.get()) {
            for (uint32_t i = 0; i < collision->m_iNumMeshes; ++i) {
                FreeBlock(table[i].m_Mesh.m_Ptr.get());
                FreeBlock(table[i].m_BoneName.Get());
            }
            FreeBlock(table);
        }
        FreeBlock(collision);
    }
    FreeBlock(clone->m_Name.Get());
    FreeBlock(clone->m_Description.Get());
    FreeBlock(clone->m_Component.Get());
    FreeBlock(clone->m_Category.Get());
    FreeBlock(clone);
}

}  // namespace Character
