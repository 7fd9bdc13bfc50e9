#include "vykovoint/OvoLoadingIntegration.h"

#include <cstring>
#include <initializer_list>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/ArenaAssetInfo.h"
#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "thread/ThreadTypes.h"
#include "ztcore/Stdc.h"
#include "ztbigfile/Big.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcore/ZtHash.h"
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

constexpr const char* kMissingTexture = "missingtexture.Texture";
// A request given up is waited for at most this long when the integration goes.
constexpr uint32_t kOrphanWaitMs = 2000;

bool IsNull(assman::cAssetID id) { return uint64_t(id) == uint64_t(assman::kNullAssetID); }

bool IsKept(ePreloadState p) { return p == ePreloadState_KeepInMemory || p == ePreloadState_KeepCompressed; }

// A copy of an image for a record of a kept preload, which keeps its own; null for none.
char* CopyImage(const tOvoInternalFile& f, const char* tag) {
    if (!f.Data || f.Size <= 0) return nullptr;
    char* copy = new (dizov::kMemCategory_FE, tag, 0) char[size_t(f.Size)];
    if (copy) std::memcpy(copy, f.Data, size_t(f.Size));
    return copy;
}

bool AssetManagerArenaLoad(cVykAssetManager* assets, const char* name, assman::cAssetID id,
                           assman::cAssetRequestCallback* callback, zt::IResourceAllocator* allocator) {
    return assets && assets->LoadAsset(name, id, assman::kAssetType_Arena, callback, allocator);
}

OvoArenaLoadFn sArenaLoad = AssetManagerArenaLoad;

}  // namespace

// ---- The movie record ----

OvoAnimation::OvoAnimation(const char* baseName, OvoGeometryInfo* geometry, char* ovo, char* constants,
                           assman::cAssetID textureAsset, const char* loadFileName)
    : GEOData(geometry), OvoData(ovo), ConstData(constants), TextureAssetID(textureAsset) {
    zt::core::stdc::Snprintf(BaseFileName, sizeof BaseFileName, "%s", baseName ? baseName : "");
    zt::core::stdc::Snprintf(mpScreenName, sizeof mpScreenName, "%s", loadFileName ? AfterLastSlash(loadFileName) : "");
}

OvoAnimation::~OvoAnimation() {
    dizov::Free(ConstData);
    dizov::Free(OvoData);
    if (OwnsGeometry) {
        ForgetShapes(GEOData);
        dizov::Delete(GEOData);
    }
}

bool OvoAnimation::FreeConstantTable(void* constants) {
    if (!constants || constants != ConstData) return false;
    dizov::Free(ConstData);
    ConstData = nullptr;
    return true;
}

// ---- The integration ----

// ---- The arena callback ----

void cOvoArenaCallBack::OnComplete(assman::cAssetID id) {
    mAssetID.store(uint64_t(id));
    mAnswer.store(kAnswer_Loaded);
}

void cOvoArenaCallBack::OnFail(assman::cAssetID id) {
    mAssetID.store(uint64_t(id));
    mAnswer.store(kAnswer_Failed);
}

cOvoArenaCallBack::eAnswer cOvoArenaCallBack::Take(assman::cAssetID* id) {
    const auto answer = eAnswer(mAnswer.exchange(kAnswer_None));
    if (answer != kAnswer_None && id) *id = assman::cAssetID(mAssetID.load());
    return answer;
}

cOvoArenaCallBack& OvoLoadingIntegration::ArenaCallBack() {
    static cOvoArenaCallBack callback;
    return callback;
}

void OvoLoadingIntegration::SetArenaLoadFn(OvoArenaLoadFn fn) { sArenaLoad = fn ? fn : AssetManagerArenaLoad; }

// ---- The integration ----

OvoLoadingIntegration::OvoLoadingIntegration() : mFileLoader(dizov::FileLoaderHolder::Get()) { mpThis = this; }

void OvoLoadingIntegration::Initialize() {
    if (!mpAssetManager) mpAssetManager = Vyk::GetGameAssetManager();
}

// The open and header steps always end (the device answers every operation): they are run to
// their end, so no operation outlives the integration.
void OvoLoadingIntegration::CloseArenaOpen() {
    if (mArenaOpenPending) {
        mAsyncCreateArenaFileHandle = mAsyncCreateArenaAsyncOp.GetResultHandle();
        mArenaOpenPending = false;
        if (mAsyncCreateArenaFileHandle) mMustAsyncCreateArenaAsyncOp = true;
    }
    while (mMustAsyncCreateArenaAsyncOp) {
        mCreateArenaAssetState =
            assman::AsyncCreateArenaAssetInfo(mAsyncCreateArenaFileFileName, mAsyncCreateArenaAssetInfo, mCreateArenaAssetState,
                                              &mAsyncCreateArenaAsyncOp, mAsyncCreateArenaFileHandle, &mAsyncCreateArenaHeader);
        if (mCreateArenaAssetState == assman::kArenaInfoStep_Done || mCreateArenaAssetState == assman::kArenaInfoStep_Failed)
            mMustAsyncCreateArenaAsyncOp = false;
        else
            Qe::Thread::ThreadSleep(1);
    }
    mAsyncCreateArenaFileHandle = nullptr;
    mCreateArenaAssetState = -2;
}

void OvoLoadingIntegration::DropAllLoads() {
    for (uint32_t i = mAsyncLoadCount; i-- > 0;) {
        tAsyncLoads* load = mAsyncLoadVector[i];
        if (load->LoadHandle) load->LoadHandle->Release(nullptr, nullptr);
        if (load->Status == eLoadStatus_WaitingForTexture) {
            CloseArenaOpen();
            if (mSkipLoadAsyncArena) {
                // The request is out: its answer is collected like that of one given up.
                mSkipLoadAsyncArena = false;
                mArenaOrphaned = true;
                mOrphanedArenaID = load->TextureAssetID;
            }
        } else if (load->Status == eLoadStatus_LoadedTexture) {
            UnloadArena(load->TextureAssetID);
        }
        FreeImages(*load);
        dizov::Delete(load);
        mAsyncLoadVector[i] = nullptr;
    }
    mAsyncLoadCount = 0;
    while (mPreloadCount > 0) {
        tAsyncLoads* load = mPreloadVector[--mPreloadCount];
        mPreloadVector[mPreloadCount] = nullptr;
        DeleteLoad(load);
    }
}

OvoLoadingIntegration::~OvoLoadingIntegration() {
    DropAllLoads();
    for (uint32_t waited = 0; mArenaOrphaned && waited < kOrphanWaitMs; ++waited) {
        CollectOrphanedArena();
        if (mArenaOrphaned) Qe::Thread::ThreadSleep(1);
    }
    if (mArenaOrphaned)
        OSReport("OvoLoadingIntegration: an arena request has not answered; its arena stays loaded\n");
    while (mActiveCount > 0) {
        OvoAnimation* record = mActiveFileAnimations[--mActiveCount];
        mActiveFileAnimations[mActiveCount] = nullptr;
        OvoGeometryInfo* shared = record->OwnsGeometry ? nullptr : record->GEOData;
        UnloadArena(record->TextureAssetID);
        dizov::Delete(record);
        ReleaseSharedGeometry(shared);
    }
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
    if (self) self->mHandedOver = false;
    if (!self || !GenerateFullFilename(name, path, sizeof path) ||
        (!self->LoadAnimation(path, file, true, false) && !self->mHandedOver)) {
        OSReport("OvoLoadingIntegration: movie \"%s\" refused\n", name ? name : "");
        if (self) ++self->mFailedLoads;
        OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    }
}

tAsyncLoads* OvoLoadingIntegration::LoadAnimation(const char* path, const OvoSharedPtr<OvoFile>& file, ePreloadState preload,
                                                  bool allowCancel, bool permanent) {
    ms_isAnimLoading = true;
    const uint32_t hash = path ? GetHashValue32(path) : 0;
    for (uint32_t i = 0; path && i < mPreloadCount; ++i)
        if (mPreloadVector[i]->LoadFileHash == hash) {
            HandOver(*mPreloadVector[i], file);
            mHandedOver = true;
            return nullptr;
        }
    if (preload != ePreloadState_NotPreloaded) {
        uint32_t places = mPreloadCount;
        for (uint32_t i = 0; i < mAsyncLoadCount; ++i)
            if (mAsyncLoadVector[i]->PreloadState != ePreloadState_NotPreloaded) ++places;
        if (places >= kMaxLoads) {
            if (!mReportedPreloadsFull)
                OSReport("OvoLoadingIntegration: %u preloads are kept or on their way; %s is not preloaded\n", kMaxLoads,
                         path ? path : "");
            mReportedPreloadsFull = true;
            ms_isAnimLoading = mAsyncLoadCount > 0;
            return nullptr;
        }
    }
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
    load->LoadFileHash = hash;
    load->PreloadState = preload;
    if (preload != ePreloadState_NotPreloaded) {
        char bundle[300];
        zt::core::stdc::Snprintf(bundle, sizeof bundle, "%s.ovb", load->LoadFileName);
        load->Bundled = zt::core::filesys::Exists(bundle);
    }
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
    CollectOrphanedArena();
    for (uint32_t i = 0; i < mAsyncLoadCount; ++i) {
        tAsyncLoads& load = *mAsyncLoadVector[i];
        switch (load.Status) {
            case eLoadStatus_LoadingOvo:
            case eLoadStatus_LoadingConst:
            case eLoadStatus_LoadingGeo:
            case eLoadStatus_WaitingForTexture:
            case eLoadStatus_LoadedTexture: CheckLoadingOperation(load); return;
            case eLoadStatus_DecompressedOvo:
                if (!ExtractInternalFile(load, ".const", load.ConstData)) return FailLoad(load);
                load.Status = eLoadStatus_DecompressedConst;
                return;
            case eLoadStatus_DecompressedConst:
                if (!ExtractInternalFile(load, ".geo", load.GeoData)) return FailLoad(load);
                load.Status = eLoadStatus_DecompressedGeo;
                return;
            case eLoadStatus_DecompressedGeo: load.Status = eLoadStatus_DecompressedTexture; return;  // no arena here
            case eLoadStatus_DecompressedTexture: CompleteLoad(load); return;
            default: break;
        }
    }
    for (uint32_t i = 0; i < mAsyncLoadCount; ++i)
        if (mAsyncLoadVector[i]->Status == eLoadStatus_Queued) {
            StartRead(*mAsyncLoadVector[i], mAsyncLoadVector[i]->Bundled ? ".ovb" : ".ovo", eLoadStatus_LoadingOvo);
            return;
        }
}

bool OvoLoadingIntegration::ExtractInternalFile(tAsyncLoads& load, const char* extension, tOvoInternalFile& out) {
    char name[300];
    zt::core::stdc::Snprintf(name, sizeof name, "%s%s", load.BaseFileName, extension);
    const uint32_t total = load.FileData.Data && load.FileData.Size > 0 ? uint32_t(load.FileData.Size) : 0;
    zt::core::Big bundle;
    bundle.SetFile(load.FileData.Data, nullptr, total);
    uint64_t offset = 0, size = 0;
    if (!total || bundle.Check(total) != zt::core::Big::eCheck::kOk ||
        !bundle.LocateEntry(name, 0, &offset, &size, nullptr, nullptr) || offset > total || size > total - offset) {
        OSReport("OvoLoadingIntegration: %s.ovb holds no %s\n", load.LoadFileName, name);
        return false;
    }
    const char* member = load.FileData.Data + offset;
    if (load.PreloadState == ePreloadState_KeepCompressed) {
        // Kept as the bundle stores it: no decompression.
        out.Data = CopyImage({const_cast<char*>(member), int32_t(size)}, "Ovo Copy");
        out.Size = out.Data ? int32_t(size) : 0;
        if (!out.Data && size) return false;
        return true;
    }
    zt::core::codec::CoilpackBuf codec;
    const uint32_t unpacked = codec.GetDecompressedSize(member, uint32_t(size));
    char* buffer = unpacked ? new (dizov::kMemCategory_FE, "Ovo Decompression", 0) char[unpacked] : nullptr;
    if (!buffer || codec.Decompress(buffer, unpacked, member, uint32_t(size)) != unpacked) {
        dizov::Free(buffer);
        OSReport("OvoLoadingIntegration: %s in %s.ovb is no sound Coilpack stream\n", name, load.LoadFileName);
        return false;
    }
    out = {buffer, int32_t(unpacked)};
    return true;
}

void OvoLoadingIntegration::FreeImages(tAsyncLoads& load) {
    for (tOvoInternalFile* f : {&load.OvoData, &load.ConstData, &load.GeoData, &load.FileData}) {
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
    UnloadArena(load.TextureAssetID);
    const OvoSharedPtr<OvoFile> file = load.AsyncLoadContext;
    Remove(&load);
    dizov::Delete(&load);
    if (file) OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
}

void OvoLoadingIntegration::CheckLoadingOperation(tAsyncLoads& load) {
    if (load.Status == eLoadStatus_LoadedTexture) return CompleteLoad(load);
    if (load.Status == eLoadStatus_WaitingForTexture) return CheckArena(load);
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
    if (load.Bundled) {
        load.FileData = read;
        if (!ExtractInternalFile(load, ".ovo", load.OvoData)) return FailLoad(load);
        load.Status = eLoadStatus_DecompressedOvo;
        return;
    }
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
            if (zt::core::filesys::Exists(arena)) return StartArena(load);
            load.TextureAssetID = assman::kNullAssetID;
            load.Status = eLoadStatus_LoadedTexture;
            CompleteLoad(load);
            break;
        }
    }
}

// ---- The texture arena ----

void OvoLoadingIntegration::WithoutArena(tAsyncLoads& load, const char* why) {
    OSReport("OvoLoadingIntegration: step %u: %s.rg2 %s; %s shows no textures\n", mSteps, load.LoadFileName, why,
             load.BaseFileName);
    ++mArenasGivenUp;
    load.TextureAssetID = assman::kNullAssetID;
    load.Status = eLoadStatus_LoadedTexture;
    CompleteLoad(load);
}

void OvoLoadingIntegration::StartArena(tAsyncLoads& load) {
    load.Status = eLoadStatus_WaitingForTexture;
    load.TextureAssetID = assman::kNullAssetID;
    if (!mpAssetManager) return WithoutArena(load, "has no asset manager to load it");
    if (mArenaOrphaned) return WithoutArena(load, "waits behind an arena request that never answered");
    const int n = zt::core::stdc::Snprintf(mAsyncCreateArenaFileFileName, sizeof mAsyncCreateArenaFileFileName, "%s.rg2",
                                           load.LoadFileName);
    if (n < 0 || uint32_t(n) >= sizeof mAsyncCreateArenaFileFileName) return WithoutArena(load, "has too long a name");
    AsyncCreateArenaAssetID = assman::FilenameToAssetID(mAsyncCreateArenaFileFileName);
    mSkipLoadAsyncArena = false;
    mArenaWaitSteps = 0;
    if (mpAssetManager->GetAssetInfo(AsyncCreateArenaAssetID)) {
        mMustAsyncCreateArenaAsyncOp = false;
        mpAssetManager->AddAssetInfoRef(AsyncCreateArenaAssetID);
        return CheckArena(load);
    }
    // Its asset info comes from its header, read over the next steps.
    mAsyncCreateArenaAsyncOp.Open(mAsyncCreateArenaFileFileName, 0);
    mArenaOpenPending = true;
    mCreateArenaAssetState = assman::kArenaInfoStep_Size;
}

void OvoLoadingIntegration::CheckArena(tAsyncLoads& load) {
    if (mSkipLoadAsyncArena) {
        assman::cAssetID id = assman::kNullAssetID;
        const cOvoArenaCallBack::eAnswer answer = ArenaCallBack().Take(&id);
        if (answer == cOvoArenaCallBack::kAnswer_Loaded && uint64_t(id) == uint64_t(load.TextureAssetID)) {
            mSkipLoadAsyncArena = false;
            OSReport("OvoLoadingIntegration: step %u: %s.rg2 loaded\n", mSteps, load.LoadFileName);
            load.Status = eLoadStatus_LoadedTexture;
            return;
        }
        if (answer == cOvoArenaCallBack::kAnswer_Failed && uint64_t(id) == uint64_t(load.TextureAssetID)) {
            mSkipLoadAsyncArena = false;
            mpAssetManager->RemoveAssetInfoRef(load.TextureAssetID);
            return WithoutArena(load, "failed to load");
        }
        if (++mArenaWaitSteps < mArenaTimeoutSteps) return;
        // Given up: the request stays in flight, and its answer is collected when it comes.
        mSkipLoadAsyncArena = false;
        mArenaOrphaned = true;
        mOrphanedArenaID = load.TextureAssetID;
        char why[64];
        zt::core::stdc::Snprintf(why, sizeof why, "did not load within %u steps", mArenaTimeoutSteps);
        return WithoutArena(load, why);
    }
    if (mArenaOpenPending) {
        if (mAsyncCreateArenaAsyncOp.GetStatus(Qe::Thread::kTimeoutImmediate) == zt::core::filesys::OPSTATUS_PENDING) return;
        mArenaOpenPending = false;
        mAsyncCreateArenaFileHandle = mAsyncCreateArenaAsyncOp.GetResultHandle();
        if (!mAsyncCreateArenaFileHandle) return WithoutArena(load, "does not open");
        mMustAsyncCreateArenaAsyncOp = true;
    }
    if (mMustAsyncCreateArenaAsyncOp) {
        mCreateArenaAssetState =
            assman::AsyncCreateArenaAssetInfo(mAsyncCreateArenaFileFileName, mAsyncCreateArenaAssetInfo, mCreateArenaAssetState,
                                              &mAsyncCreateArenaAsyncOp, mAsyncCreateArenaFileHandle, &mAsyncCreateArenaHeader);
        if (mCreateArenaAssetState == assman::kArenaInfoStep_Failed) {
            mMustAsyncCreateArenaAsyncOp = false;
            mAsyncCreateArenaFileHandle = nullptr;
            mCreateArenaAssetState = -2;
            return WithoutArena(load, "has a header that cannot be read");
        }
        if (mCreateArenaAssetState != assman::kArenaInfoStep_Done) return;
        mMustAsyncCreateArenaAsyncOp = false;
        mAsyncCreateArenaFileHandle = nullptr;
        mCreateArenaAssetState = -2;
        mpAssetManager->AddAssetInfo(AsyncCreateArenaAssetID, mAsyncCreateArenaAssetInfo);
    }
    // The request: the answer comes through the callback on a later step.
    ArenaCallBack().Take(nullptr);
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    zt::IResourceAllocator* allocator =
        categories ? categories->GetResourceAllocator(load.IsPermanent ? dizov::kMemCategory_FE_ASYNC_PERM
                                                                       : dizov::kMemCategory_FE_ASYNC_TEMP)
                   : nullptr;
    OSReport("OvoLoadingIntegration: step %u: reading %s\n", mSteps, mAsyncCreateArenaFileFileName);
    load.TextureAssetID = AsyncCreateArenaAssetID;
    mArenaWaitSteps = 0;
    mSkipLoadAsyncArena = true;
    if (!sArenaLoad(mpAssetManager, mAsyncCreateArenaFileFileName, AsyncCreateArenaAssetID, &ArenaCallBack(), allocator)) {
        mSkipLoadAsyncArena = false;
        ArenaCallBack().Take(nullptr);
        mpAssetManager->RemoveAssetInfoRef(AsyncCreateArenaAssetID);
        WithoutArena(load, "cannot be asked for");
    }
}

void OvoLoadingIntegration::CollectOrphanedArena() {
    if (!mArenaOrphaned) return;
    assman::cAssetID id = assman::kNullAssetID;
    const cOvoArenaCallBack::eAnswer answer = ArenaCallBack().Take(&id);
    if (answer == cOvoArenaCallBack::kAnswer_None) return;
    mArenaOrphaned = false;
    OSReport("OvoLoadingIntegration: an arena given up has answered late; it is let go\n");
    if (answer == cOvoArenaCallBack::kAnswer_Loaded) UnloadArena(mOrphanedArenaID);
    else if (mpAssetManager) mpAssetManager->RemoveAssetInfoRef(mOrphanedArenaID);
    mOrphanedArenaID = assman::kNullAssetID;
}

void OvoLoadingIntegration::UnloadArena(assman::cAssetID id) {
    if (IsNull(id) || !mpAssetManager) return;
    mpAssetManager->UnloadAsset(id);
    mpAssetManager->RemoveAssetInfoRef(id);
}

const renderengine::Texture* OvoLoadingIntegration::FindTexture(const char* name) const {
    if (!mpAssetManager) return nullptr;
    const auto* asset =
        mpAssetManager->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(zt::ZtHash64String(name, zt::ZTHASH64_INIT)));
    return asset ? asset->mTexture.get() : nullptr;
}

tOvoTextureInfo OvoLoadingIntegration::FindTextures(const OvoAnimation& movie, int32_t id) const {
    tOvoTextureInfo info;
    char name[300];
    zt::core::stdc::Snprintf(name, sizeof name, "%s_textures\\%i_color.Texture", movie.mpScreenName, int(id));
    info.color_texture = FindTexture(name);
    zt::core::stdc::Snprintf(name, sizeof name, "%s_textures\\%i_alpha.Texture", movie.mpScreenName, int(id));
    info.alpha_texture = FindTexture(name);
    if (!info.color_texture) info.color_texture = FindTexture(kMissingTexture);
    if (!info.alpha_texture) info.alpha_texture = FindTexture(kMissingTexture);
    return info;
}

void OvoLoadingIntegration::CompleteLoad(tAsyncLoads& load) {
    load.Status = eLoadStatus_LoadComplete;
    dizov::Free(load.FileData.Data);
    load.FileData = {};
    if (load.PreloadState == ePreloadState_NotPreloaded) {
        ResolveAnimation(load);
        Remove(&load);
        dizov::Delete(&load);
        return;
    }
    // Kept for the request that comes for it; the file it was asked with (if any) is let go.
    Remove(&load);
    load.LoadHandle = nullptr;
    load.AsyncLoadContext = OvoSharedPtr<OvoFile>();
    mPreloadVector[mPreloadCount++] = &load;
    OSReport("OvoLoadingIntegration: step %u: %s preloaded\n", mSteps, load.LoadFileName);
}

void OvoLoadingIntegration::HandOver(tAsyncLoads& preload, const OvoSharedPtr<OvoFile>& file) {
    OSReport("OvoLoadingIntegration: step %u: %s handed over from its preload\n", mSteps, preload.LoadFileName);
    preload.AsyncLoadContext = file;
    ResolveAnimation(preload);
    if (preload.PreloadState == ePreloadState_ReleaseToOvo) {
        for (uint32_t i = 0; i < mPreloadCount; ++i)
            if (mPreloadVector[i] == &preload) {
                for (uint32_t j = i + 1; j < mPreloadCount; ++j) mPreloadVector[j - 1] = mPreloadVector[j];
                mPreloadVector[--mPreloadCount] = nullptr;
                break;
            }
        DeleteLoad(&preload);
        return;
    }
    preload.AsyncLoadContext = OvoSharedPtr<OvoFile>();
}

bool OvoLoadingIntegration::GeometryInUse(const OvoGeometryInfo* geometry) const {
    for (uint32_t i = 0; i < mActiveCount; ++i)
        if (mActiveFileAnimations[i]->GEOData == geometry) return true;
    for (uint32_t i = 0; i < mPreloadCount; ++i)
        if (mPreloadVector[i]->ResolvedGeometry == geometry) return true;
    return false;
}

void OvoLoadingIntegration::ReleaseSharedGeometry(OvoGeometryInfo* geometry) {
    if (!geometry || GeometryInUse(geometry)) return;
    ForgetShapes(geometry);
    dizov::Delete(geometry);
}

void OvoLoadingIntegration::DeleteLoad(tAsyncLoads* load) {
    if (!load) return;
    if (load->LoadHandle) load->LoadHandle->Release(nullptr, nullptr);
    load->LoadHandle = nullptr;
    FreeImages(*load);
    // Records handed this geometry may still show it: the last of them lets it go.
    OvoGeometryInfo* geometry = load->ResolvedGeometry;
    load->ResolvedGeometry = nullptr;
    ReleaseSharedGeometry(geometry);
    UnloadArena(load->TextureAssetID);
    dizov::Delete(load);
}

void OvoLoadingIntegration::ResolveAnimation(tAsyncLoads& load) {
    // A kept preload builds its geometry once, at its first hand-over, and keeps its images and
    // arena: each record gets copies of the images and the one geometry.
    const bool kept = IsKept(load.PreloadState);
    OvoGeometryInfo* geometry = kept ? load.ResolvedGeometry : nullptr;
    if (!geometry) {
        geometry = OvoGeometryInfo::Build(load.GeoData.Data, uint32_t(load.GeoData.Size));
        if (!geometry) OSReport("OvoLoadingIntegration: %s.geo holds no usable shapes\n", load.LoadFileName);
        dizov::Free(load.GeoData.Data);  // the shapes are built; the image is not kept
        load.GeoData = {};
        if (kept) load.ResolvedGeometry = geometry;
    }
    tOvoInternalFile ovo = load.OvoData, constants = load.ConstData;
    if (kept) {
        ovo = {CopyImage(load.OvoData, "Ovo-Animation-Ovo"), load.OvoData.Size};
        constants = {CopyImage(load.ConstData, "Ovo-Animation-Const"), load.ConstData.Size};
    }
    const assman::cAssetID arena = kept ? assman::kNullAssetID : load.TextureAssetID;
    auto giveUp = [&](const char* why) {
        if (why) OSReport("OvoLoadingIntegration: %u movies are loaded; %s is not\n", kMaxLoads, load.LoadFileName);
        ++mFailedLoads;
        if (kept) {
            dizov::Free(ovo.Data);
            dizov::Free(constants.Data);
        } else {
            dizov::Delete(geometry);
            UnloadArena(load.TextureAssetID);
            load.TextureAssetID = assman::kNullAssetID;
            FreeImages(load);
        }
        OvoCompleteAnimationAsyncLoad(load.AsyncLoadContext, nullptr, 0, nullptr, 0, nullptr);
    };
    if (mActiveCount >= kMaxLoads) return giveUp("full");
    auto* record = new (dizov::kMemCategory_FE, "OvoAnimation", 0)
        OvoAnimation(load.BaseFileName, geometry, ovo.Data, constants.Data, arena, load.LoadFileName);
    if (!record) return giveUp(nullptr);
    record->OwnsGeometry = !kept;
    if (!kept) load.OvoData = load.ConstData = {};  // the record owns them now
    mActiveFileAnimations[mActiveCount++] = record;
    load.Status = eLoadStatus_Resolved;
    // A refused movie comes back through FreeAnimation and FreeConstantTable; it counts as a
    // failed load, so that nothing waits for it.
    if (!OvoCompleteAnimationAsyncLoad(load.AsyncLoadContext, ovo.Data, uint32_t(ovo.Size), constants.Data,
                                       uint32_t(constants.Size), record)) {
        OSReport("OvoLoadingIntegration: the runtime refused %s\n", load.LoadFileName);
        ++mFailedLoads;
        ++mRefusedLoads;
    }
}

void OvoLoadingIntegration::CancelLoad(tAsyncLoads* load) {
    if (!load) return;
    switch (load->Status) {
        case eLoadStatus_Queued:
        case eLoadStatus_LoadingOvo:
        case eLoadStatus_LoadingConst:
        case eLoadStatus_LoadingGeo:
        case eLoadStatus_LoadedTexture:
        case eLoadStatus_DecompressedOvo:
        case eLoadStatus_DecompressedConst:
        case eLoadStatus_DecompressedGeo:
        case eLoadStatus_DecompressedTexture: break;
        case eLoadStatus_LoadComplete:
        case eLoadStatus_Resolved:
            // A kept preload: it leaves the preload vector with everything it holds.
            for (uint32_t i = 0; i < mPreloadCount; ++i)
                if (mPreloadVector[i] == load) {
                    for (uint32_t j = i + 1; j < mPreloadCount; ++j) mPreloadVector[j - 1] = mPreloadVector[j];
                    mPreloadVector[--mPreloadCount] = nullptr;
                    DeleteLoad(load);
                    return;
                }
            return;
        default: return;  // a load waiting for its arena runs on
    }
    if (load->LoadHandle) load->LoadHandle->Release(nullptr, nullptr);
    load->LoadHandle = nullptr;
    FreeImages(*load);
    if (load->Status == eLoadStatus_LoadedTexture) UnloadArena(load->TextureAssetID);
    const OvoSharedPtr<OvoFile> file = load->AsyncLoadContext;
    Remove(load);
    dizov::Delete(load);
    // The runtime's file would otherwise wait for its data for ever (a preload may have none).
    ++mFailedLoads;
    if (file) OvoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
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
            self->UnloadArena(record->TextureAssetID);
            OvoGeometryInfo* shared = record->OwnsGeometry ? nullptr : record->GEOData;
            dizov::Delete(record);
            self->ReleaseSharedGeometry(shared);
            return;
        }
}

void OvoLoadingIntegration::FreeConstantTable(void* constants) {
    OvoLoadingIntegration* self = mpThis;
    for (uint32_t i = 0; self && i < self->mActiveCount; ++i)
        if (self->mActiveFileAnimations[i]->FreeConstantTable(constants)) return;
}

uint32_t OvoLoadingIntegration::GetTexture(void* userData, int32_t id) {
    auto* record = static_cast<OvoAnimation*>(userData);
    OvoLoadingIntegration* self = mpThis;
    if (!self || !record || userData == kOvoKeepHostData) return 0;
    const tOvoTextureInfo found = self->FindTextures(*record, id);
    if (!found.color_texture || !found.alpha_texture) {
        OSReport("OvoLoadingIntegration: %s has no texture %d nor the fallback\n", record->BaseFileName, int(id));
        return 0;
    }
    for (uint32_t i = 0; i < kMaxTextures; ++i)
        if (!sTextures[i]) {
            sTextures[i] = new (dizov::kMemCategory_FE, "tOvoTextureInfo", 0) tOvoTextureInfo(found);
            return sTextures[i] ? kFirstTextureHandle + i : 0;
        }
    OSReport("OvoLoadingIntegration: %u textures are in use; texture %d of %s is not\n", kMaxTextures, int(id),
             record->BaseFileName);
    return 0;
}

void OvoLoadingIntegration::BindTexture(void* userData, int32_t id, uint32_t texture) {
    if (texture < kFirstTextureHandle) return;  // the runtime's own handles, not records
    const tOvoTextureInfo* info = TextureOfHandle(texture);
    auto* record = static_cast<OvoAnimation*>(userData);
    if (info && record && userData != kOvoKeepHostData && record->GEOData) record->GEOData->BindTexture(id, info);
}

// The units holding the record let it go first: they draw nothing until bound again.
void OvoLoadingIntegration::FreeTexture(uint32_t texture) {
    if (texture < kFirstTextureHandle || texture - kFirstTextureHandle >= kMaxTextures) return;
    tOvoTextureInfo*& info = sTextures[texture - kFirstTextureHandle];
    if (!info) return;
    if (OvoLoadingIntegration* self = mpThis)
        for (uint32_t i = 0; i < self->mActiveCount; ++i)
            if (self->mActiveFileAnimations[i]->GEOData) self->mActiveFileAnimations[i]->GEOData->UnbindTexture(info);
    dizov::Delete(info);
    info = nullptr;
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
