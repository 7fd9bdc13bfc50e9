#include "vykovoint/OvoLoadingIntegration.h"

#include <cstring>
#include <initializer_list>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "ztcore/Stdc.h"
#include "ztfilesystem/FileSystem.h"

namespace Vyk::FE {

OvoLoadingIntegration* OvoLoadingIntegration::mpThis = nullptr;
std::atomic<bool> OvoLoadingIntegration::ms_isAnimLoading{false};

namespace {

constexpr const char* kMovieFolder = "data\\fe\\wii_source\\";
constexpr const char* kGameMovieFolder = "data\\fe\\wii_source\\vyk\\";

// The runtime keeps rendering units and textures in 32-bit slots: small host handles into these
// tables (shapes from 0x1000, textures from 1001, keeping the runtime's own -1000..1000 apart).
constexpr uint32_t kMaxShapeHandles = 4096;
OvoShape* sShapes[kMaxShapeHandles] = {};
tOvoTextureInfo* sTextures[OvoLoadingIntegration::kMaxTextures] = {};

const char* AfterLastSlash(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// Forgets every unit handle into a geometry that is going.
void ForgetShapes(const OvoGeometryInfo* geometry) {
    if (!geometry || !geometry->pShapes) return;
    const OvoShape* first = geometry->pShapes;
    const OvoShape* end = first + geometry->NumShapes;
    for (OvoShape*& s : sShapes)
        if (s >= first && s < end) s = nullptr;
}

Qe::Allocator::ICoreAllocator* ReadAllocator(bool permanent) {
    return dizov::XAllocator::Instance()->GetCoreAllocator(permanent ? dizov::kMemCategory_FE_ASYNC_PERM
                                                                     : dizov::kMemCategory_FE_ASYNC_TEMP);
}

}  // namespace

// ---- The movie record ----

OvoAnimation::OvoAnimation(const char* baseName, OvoGeometryInfo* geometry, char* ovo, char* constants,
                           uint64_t textureAsset, const char* loadFileName)
    : GEOData(geometry), OvoData(ovo), ConstData(constants), TextureAssetID(textureAsset) {
    zt::core::stdc::Snprintf(BaseFileName, sizeof BaseFileName, "%s", baseName ? baseName : "");
    zt::core::stdc::Snprintf(mpScreenName, sizeof mpScreenName, "%s", loadFileName ? AfterLastSlash(loadFileName) : "");
}

OvoAnimation::~OvoAnimation() {
    dizov::Free(ConstData);
    dizov::Free(OvoData);
    ForgetShapes(GEOData);
    dizov::Delete(GEOData);
}

bool OvoAnimation::FreeConstantTable(void* constants) {
    if (!constants || constants != ConstData) return false;
    dizov::Free(ConstData);
    ConstData = nullptr;
    return true;
}

// ---- The integration ----

OvoLoadingIntegration::OvoLoadingIntegration() : mFileLoader(dizov::FileLoaderHolder::Get()) { mpThis = this; }

void OvoLoadingIntegration::DropAllLoads() {
    for (uint32_t i = mAsyncLoadCount; i-- > 0;) {
        tAsyncLoads* load = mAsyncLoadVector[i];
        if (load->LoadHandle) load->LoadHandle->Release(nullptr, nullptr);
        FreeImages(*load);
        dizov::Delete(load);
        mAsyncLoadVector[i] = nullptr;
    }
    mAsyncLoadCount = 0;
}

OvoLoadingIntegration::~OvoLoadingIntegration() {
    DropAllLoads();
    for (uint32_t i = 0; i < mActiveCount; ++i) dizov::Delete(mActiveFileAnimations[i]);
    mActiveCount = 0;
    for (tOvoTextureInfo*& t : sTextures) dizov::Delete(t), t = nullptr;
    for (OvoShape*& s : sShapes) s = nullptr;
    if (mpThis == this) mpThis = nullptr;
    ms_isAnimLoading = false;
}

void OvoLoadingIntegration::ApplyLoadingCallbacks(OvoUserFunctions& t) {
    t.pfnLoadAnimation = LoadAnimationFile;
    t.pfnFreeAnimation = FreeAnimation;
    t.pfnFreeConstantTable = FreeConstantTable;
    t.pfnMemAlloc = AllocateMemory;
    t.pfnMemAllocPerm = AllocateMemoryPerm;
    t.pfnMemFree = FreeMemory;
    t.pfnLoadAnimationCompleted = LoadAnimationCompleted;
    t.pfnLoadTexture = GetTexture;
    t.pfnBindTexture = BindTexture;
    t.pfnFreeTexture = FreeTexture;
    // The shapes of the geometry are this integration's; the drawing integration draws them.
    t.pfnLoadRenderingUnit = LoadRenderingUnit;
    t.pfnFreeRenderingUnit = FreeRenderingUnit;
}

bool OvoLoadingIntegration::GenerateFullFilename(const char* name, char* out, uint32_t size) {
    if (!out || !size) return false;
    out[0] = '\0';
    if (!name || !name[0]) return false;
    const bool below = name[0] == '.' && name[1] == '.';
    const char* rest = below ? (name[2] ? name + 3 : name + 2) : name;
    // Movies stay under the movie folder: no parent steps past the one prefix, no root, no drive.
    if (!rest[0] || rest[0] == '/' || rest[0] == '\\' || Contains(rest, "..") || Contains(rest, ":")) return false;
    const int n = zt::core::stdc::Snprintf(out, size, "%s%s", below ? kMovieFolder : kGameMovieFolder, rest);
    if (n < 0 || uint32_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void OvoLoadingIntegration::LoadAnimationFile(const char* name, const OvoSharedPtr<OvoFile>& file) {
    OvoLoadingIntegration* self = mpThis;
    char path[256];
    if (!self || !GenerateFullFilename(name, path, sizeof path) || !self->LoadAnimation(path, file, true, false)) {
        OSReport("OvoLoadingIntegration: movie \"%s\" refused\n", name ? name : "");
        if (self) ++self->mFailedLoads;
        OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    }
}

tAsyncLoads* OvoLoadingIntegration::LoadAnimation(const char* path, const OvoSharedPtr<OvoFile>& file, bool allowCancel,
                                                  bool permanent) {
    ms_isAnimLoading = true;
    if (mAsyncLoadCount >= kMaxLoads) {
        ms_isAnimLoading = mAsyncLoadCount > 0;
        return nullptr;
    }
    auto* load = new (dizov::kMemCategory_FE, "tAsyncLoads", 0) tAsyncLoads;
    if (!load) return nullptr;
    if (!dizov::ConvertSlashes(path, load->LoadFileName)) {
        dizov::Delete(load);
        return nullptr;
    }
    load->LoadFileHash = GetHashValue32(path);
    zt::core::stdc::Snprintf(load->BaseFileName, sizeof load->BaseFileName, "%s", AfterLastSlash(load->LoadFileName));
    load->AsyncLoadContext = file;
    load->AllowCancelLoad = allowCancel;
    load->IsPermanent = permanent;
    load->Status = eLoadStatus_Queued;
    mAsyncLoadVector[mAsyncLoadCount++] = load;
    return load;
}

void OvoLoadingIntegration::StartRead(tAsyncLoads& load, const char* extension, eLoadStatus next) {
    char name[300];
    zt::core::stdc::Snprintf(name, sizeof name, "%s%s", load.LoadFileName, extension);
    OSReport("OvoLoadingIntegration: step %u: reading %s\n", mSteps, name);
    load.LoadHandle = mFileLoader ? mFileLoader->ASyncLoad(name, load.IsPermanent ? 1 : 0, 16, nullptr,
                                                           ReadAllocator(load.IsPermanent), dizov::kDefaultASyncLoadPriority)
                                  : nullptr;
    load.Status = next;
}

void OvoLoadingIntegration::CheckAndCompleteAsyncLoad() {
    ++mSteps;
    for (uint32_t i = 0; i < mAsyncLoadCount; ++i) {
        tAsyncLoads& load = *mAsyncLoadVector[i];
        switch (load.Status) {
            case eLoadStatus_LoadingOvo:
            case eLoadStatus_LoadingConst:
            case eLoadStatus_LoadingGeo:
            case eLoadStatus_WaitingForTexture:
            case eLoadStatus_LoadedTexture: CheckLoadingOperation(load); return;
            case eLoadStatus_DecompressedOvo:
            case eLoadStatus_DecompressedConst:
            case eLoadStatus_DecompressedGeo:
            case eLoadStatus_DecompressedTexture: CompleteLoad(load); return;  // never reached: no preloads
            default: break;
        }
    }
    for (uint32_t i = 0; i < mAsyncLoadCount; ++i)
        if (mAsyncLoadVector[i]->Status == eLoadStatus_Queued) {
            StartRead(*mAsyncLoadVector[i], ".ovo", eLoadStatus_LoadingOvo);
            return;
        }
}

void OvoLoadingIntegration::FreeImages(tAsyncLoads& load) {
    for (tOvoInternalFile* f : {&load.OvoData, &load.ConstData, &load.GeoData}) {
        dizov::Free(f->Data);
        *f = {};
    }
}

void OvoLoadingIntegration::Remove(tAsyncLoads* load) {
    for (uint32_t i = 0; i < mAsyncLoadCount; ++i)
        if (mAsyncLoadVector[i] == load) {
            for (uint32_t j = i + 1; j < mAsyncLoadCount; ++j) mAsyncLoadVector[j - 1] = mAsyncLoadVector[j];
            mAsyncLoadVector[--mAsyncLoadCount] = nullptr;
            return;
        }
}

void OvoLoadingIntegration::FailLoad(tAsyncLoads& load) {
    OSReport("OvoLoadingIntegration: %s could not be read; the movie is not loaded\n", load.LoadFileName);
    ++mFailedLoads;
    if (load.LoadHandle) load.LoadHandle->Release(nullptr, nullptr);
    load.LoadHandle = nullptr;
    FreeImages(load);
    const OvoSharedPtr<OvoFile> file = load.AsyncLoadContext;
    Remove(&load);
    dizov::Delete(&load);
    OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
}

void OvoLoadingIntegration::CheckLoadingOperation(tAsyncLoads& load) {
    if (load.Status == eLoadStatus_LoadedTexture || load.Status == eLoadStatus_WaitingForTexture) {
        CompleteLoad(load);
        return;
    }
    if (!load.LoadHandle) return FailLoad(load);
    const dizov::eASyncLoadStatus status = load.LoadHandle->GetStatus();
    if (status == dizov::kASyncLoadStatus_Busy) return;
    if (status != dizov::kASyncLoadStatus_Complete) return FailLoad(load);
    void* data = nullptr;
    uint32_t size = 0;
    load.LoadHandle->Release(&data, &size);
    load.LoadHandle = nullptr;
    if (!data || !size) {
        dizov::Free(data);
        return FailLoad(load);
    }
    const tOvoInternalFile read{static_cast<char*>(data), int32_t(size)};
    switch (load.Status) {
        case eLoadStatus_LoadingOvo:
            load.OvoData = read;
            StartRead(load, ".const", eLoadStatus_LoadingConst);
            break;
        case eLoadStatus_LoadingConst:
            load.ConstData = read;
            StartRead(load, ".geo", eLoadStatus_LoadingGeo);
            break;
        default: {
            load.GeoData = read;
            char arena[300];
            zt::core::stdc::Snprintf(arena, sizeof arena, "%s.rg2", load.LoadFileName);
            // Texture arenas are not loaded yet: the movie goes on without its textures.
            if (zt::core::filesys::Exists(arena))
                OSReport("OvoLoadingIntegration: %s is not loaded; %s shows no textures\n", arena, load.BaseFileName);
            load.TextureAssetID = 0;
            load.Status = eLoadStatus_LoadedTexture;
            CompleteLoad(load);
            break;
        }
    }
}

void OvoLoadingIntegration::CompleteLoad(tAsyncLoads& load) {
    load.Status = eLoadStatus_LoadComplete;
    ResolveAnimation(load);
    Remove(&load);
    dizov::Delete(&load);
}

void OvoLoadingIntegration::ResolveAnimation(tAsyncLoads& load) {
    OvoGeometryInfo* geometry = OvoGeometryInfo::Build(load.GeoData.Data, uint32_t(load.GeoData.Size));
    if (!geometry) OSReport("OvoLoadingIntegration: %s.geo holds no usable shapes\n", load.LoadFileName);
    dizov::Free(load.GeoData.Data);  // the shapes are built; the image is not kept
    load.GeoData = {};
    if (mActiveCount >= kMaxLoads) {
        OSReport("OvoLoadingIntegration: %u movies are loaded; %s is not\n", kMaxLoads, load.LoadFileName);
        dizov::Delete(geometry);
        ++mFailedLoads;
        FreeImages(load);
        OvoCompleteAnimationAsyncLoad(load.AsyncLoadContext, nullptr, 0, nullptr, 0, nullptr);
        return;
    }
    auto* record = new (dizov::kMemCategory_FE, "OvoAnimation", 0)
        OvoAnimation(load.BaseFileName, geometry, load.OvoData.Data, load.ConstData.Data, load.TextureAssetID, load.LoadFileName);
    if (!record) {
        dizov::Delete(geometry);
        ++mFailedLoads;
        FreeImages(load);
        OvoCompleteAnimationAsyncLoad(load.AsyncLoadContext, nullptr, 0, nullptr, 0, nullptr);
        return;
    }
    const tOvoInternalFile ovo = load.OvoData, constants = load.ConstData;
    load.OvoData = load.ConstData = {};  // the record owns them now
    mActiveFileAnimations[mActiveCount++] = record;
    load.Status = eLoadStatus_Resolved;
    // A refused movie comes back through FreeAnimation and FreeConstantTable; it counts as a
    // failed load, so that nothing waits for it.
    if (!OvoCompleteAnimationAsyncLoad(load.AsyncLoadContext, ovo.Data, uint32_t(ovo.Size), constants.Data,
                                       uint32_t(constants.Size), record)) {
        OSReport("OvoLoadingIntegration: the runtime refused %s\n", load.LoadFileName);
        ++mFailedLoads;
    }
}

void OvoLoadingIntegration::CancelLoad(tAsyncLoads* load) {
    if (!load) return;
    switch (load->Status) {
        case eLoadStatus_Queued:
        case eLoadStatus_LoadingOvo:
        case eLoadStatus_LoadingConst:
        case eLoadStatus_LoadingGeo:
        case eLoadStatus_LoadedTexture: break;
        default: return;  // a load waiting for its arena runs on
    }
    if (load->LoadHandle) load->LoadHandle->Release(nullptr, nullptr);
    load->LoadHandle = nullptr;
    FreeImages(*load);
    const OvoSharedPtr<OvoFile> file = load->AsyncLoadContext;
    Remove(load);
    dizov::Delete(load);
    // The runtime's file would otherwise wait for its data for ever.
    ++mFailedLoads;
    OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
}

void OvoLoadingIntegration::CancelAllLoads() {
    for (uint32_t i = mAsyncLoadCount; i-- > 0;)
        if (i < mAsyncLoadCount && mAsyncLoadVector[i]->AllowCancelLoad) CancelLoad(mAsyncLoadVector[i]);
}

// ---- Runtime callbacks ----

void OvoLoadingIntegration::LoadAnimationCompleted(const char*, const char*) { ms_isAnimLoading = false; }

void* OvoLoadingIntegration::AllocateMemory(uint32_t size) {
    return new (dizov::kMemCategory_FE, "Ovo-Memory-Allocate", 0) uint8_t[size ? size : 1];
}

void* OvoLoadingIntegration::AllocateMemoryPerm(uint32_t size) {
    return new (dizov::kMemCategory_FE, "Ovo-Memory-Allocate", 1) uint8_t[size ? size : 1];
}

void OvoLoadingIntegration::FreeMemory(void* memory) { dizov::Free(memory); }

void OvoLoadingIntegration::FreeAnimation(void* userData) {
    auto* record = static_cast<OvoAnimation*>(userData);
    OvoLoadingIntegration* self = mpThis;
    if (!record || !self) return;
    for (uint32_t i = 0; i < self->mActiveCount; ++i)
        if (self->mActiveFileAnimations[i] == record) {
            for (uint32_t j = i + 1; j < self->mActiveCount; ++j) self->mActiveFileAnimations[j - 1] = self->mActiveFileAnimations[j];
            self->mActiveFileAnimations[--self->mActiveCount] = nullptr;
            dizov::Delete(record);
            return;
        }
}

void OvoLoadingIntegration::FreeConstantTable(void* constants) {
    OvoLoadingIntegration* self = mpThis;
    for (uint32_t i = 0; self && i < self->mActiveCount; ++i)
        if (self->mActiveFileAnimations[i]->FreeConstantTable(constants)) return;
}

uint32_t OvoLoadingIntegration::GetTexture(void*, int32_t) {
    // No arena is loaded yet, so no texture can be found: the runtime's texture stays unset and
    // textured units draw nothing.
    return 0;
}

void OvoLoadingIntegration::BindTexture(void* userData, int32_t id, uint32_t texture) {
    if (texture < kFirstTextureHandle) return;  // the runtime's own handles, not records
    const tOvoTextureInfo* info = TextureOfHandle(texture);
    auto* record = static_cast<OvoAnimation*>(userData);
    if (info && record && record->GEOData) record->GEOData->BindTexture(id, info);
}

void OvoLoadingIntegration::FreeTexture(uint32_t texture) {
    if (texture < kFirstTextureHandle || texture - kFirstTextureHandle >= kMaxTextures) return;
    dizov::Delete(sTextures[texture - kFirstTextureHandle]);
    sTextures[texture - kFirstTextureHandle] = nullptr;
}

const tOvoTextureInfo* OvoLoadingIntegration::TextureOfHandle(uint32_t texture) {
    if (texture < kFirstTextureHandle || texture - kFirstTextureHandle >= kMaxTextures) return nullptr;
    return sTextures[texture - kFirstTextureHandle];
}

uint32_t OvoLoadingIntegration::LoadRenderingUnit(void* userData, int32_t shapeId) {
    auto* record = static_cast<OvoAnimation*>(userData);
    OvoShape* shape = record && record->GEOData ? record->GEOData->GetGEO(shapeId) : nullptr;
    if (!shape) return 0;
    for (uint32_t i = 0; i < kMaxShapeHandles; ++i)
        if (!sShapes[i]) {
            sShapes[i] = shape;
            return kFirstShapeHandle + i;
        }
    OSReport("OvoLoadingIntegration: %u shapes are in use; shape %d draws nothing\n", kMaxShapeHandles, int(shapeId));
    return 0;
}

// The shape stays with its movie; only the handle goes.
void OvoLoadingIntegration::FreeRenderingUnit(uint32_t unit) {
    if (unit >= kFirstShapeHandle && unit - kFirstShapeHandle < kMaxShapeHandles) sShapes[unit - kFirstShapeHandle] = nullptr;
}

OvoShape* OvoLoadingIntegration::ShapeOfHandle(uint32_t unit) {
    return unit >= kFirstShapeHandle && unit - kFirstShapeHandle < kMaxShapeHandles ? sShapes[unit - kFirstShapeHandle] : nullptr;
}

}  // namespace Vyk::FE
