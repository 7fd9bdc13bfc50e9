#pragma once
// The host side of UI movie loading: when the runtime asks for a movie, a load is queued that
// reads, one step per front-end frame, the movie image ".ovo", its constants ".const" and its
// geometry ".geo" with asynchronous whole-file reads, builds the movie's host record (shapes and
// texture bindings) and hands the images to the runtime. It also answers the runtime's memory,
// texture and release callbacks. One instance, owned by the binding; the callbacks reach it
// through mpThis. Main thread.
//
// A movie's texture arena (".rg2", when the disc has one) is read after its geometry through the
// game asset manager, one arena in flight at a time; an arena that fails, or does not answer
// within kArenaTimeoutSteps steps, is reported and the movie loads without its textures.
//
// Preloads (the game asks for none; tools and tests do): a load with a preload state is kept in
// mPreloadVector once read, and a later request of the same path is handed it at once. A preload
// whose path has a bundle ("NAME.ovb": an archive holding NAME.ovo, NAME.const and NAME.geo,
// each a Coilpack stream) reads the bundle whole and takes the three images out of it over the
// next steps (load states 1 to 4); `corvalo-tool ovo build --bundle` writes one.
// docs/architecture/ui-runtime.md has the rules.

#include <atomic>
#include <cstdint>

#include "assman/Asset.h"
#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "vykovoint/OvoGeometry.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/AsyncOp.h"

class cVykAssetManager;
namespace zt {
class IResourceAllocator;
}

namespace dizov {
class FileLoader;
class ASyncLoadOp;
}  // namespace dizov

namespace Vyk::FE {

enum eLoadStatus : uint32_t {
    eLoadStatus_Queued = 0,
    eLoadStatus_DecompressedOvo = 1,
    eLoadStatus_DecompressedConst = 2,
    eLoadStatus_DecompressedGeo = 3,
    eLoadStatus_DecompressedTexture = 4,
    eLoadStatus_LoadComplete = 5,
    eLoadStatus_Resolved = 6,
    eLoadStatus_LoadingOvo = 7,
    eLoadStatus_LoadingConst = 8,
    eLoadStatus_LoadingGeo = 9,
    eLoadStatus_WaitingForTexture = 10,
    eLoadStatus_LoadedTexture = 11,
    eLoadStatus_Invalid = 12,
};

enum ePreloadState : uint32_t {
    ePreloadState_NotPreloaded = 0,
    ePreloadState_ReleaseToOvo = 1,   // handed over once, then gone
    ePreloadState_KeepInMemory = 2,   // kept: each hand-over gets copies and the one geometry
    ePreloadState_KeepCompressed = 3, // as 2, its bundle's members copied as they are stored
};

struct tOvoInternalFile {
    char* Data = nullptr;
    int32_t Size = 0;
};

struct tAsyncLoads {
    eLoadStatus Status = eLoadStatus_Invalid;
    char LoadFileName[256] = {};  // full path without extension, slashes only
    uint32_t LoadFileHash = 0;
    char BaseFileName[256] = {};
    OvoSharedPtr<OvoFile> AsyncLoadContext;
    dizov::ASyncLoadOp* LoadHandle = nullptr;
    tOvoInternalFile OvoData, ConstData, GeoData;
    assman::cAssetID TextureAssetID = assman::kNullAssetID;  // null: no arena
    tOvoInternalFile FileData;  // a bundle read whole; freed at completion
    ePreloadState PreloadState = ePreloadState_NotPreloaded;
    bool AllowCancelLoad = true;
    bool IsPermanent = true;
    bool Bundled = false;  // read from NAME.ovb
    // A kept preload's geometry, built at its first hand-over and shared by every record after.
    OvoGeometryInfo* ResolvedGeometry = nullptr;
};

// The host user data of one movie.
class OvoAnimation {
public:
    OvoAnimation(const char* baseName, OvoGeometryInfo* geometry, char* ovo, char* constants,
                 assman::cAssetID textureAsset, const char* loadFileName);
    virtual ~OvoAnimation();
    OvoAnimation(const OvoAnimation&) = delete;
    OvoAnimation& operator=(const OvoAnimation&) = delete;
    // Frees the constant image when it is this movie's; false otherwise.
    bool FreeConstantTable(void* constants);

    char BaseFileName[256] = {};
    OvoGeometryInfo* GEOData = nullptr;
    bool OwnsGeometry = true;  // false: a kept preload's, which outlives the record
    char* OvoData = nullptr;
    char* ConstData = nullptr;
    assman::cAssetID TextureAssetID = assman::kNullAssetID;
    char mpScreenName[256] = {};
};

// Told by the asset loader when the arena in flight has loaded or failed; on the device thread,
// so it only records the answer for the main thread's next step. It outlives every integration:
// an arena given up for its time-out may still answer later.
class cOvoArenaCallBack : public assman::cAssetRequestCallback {
public:
    enum eAnswer : uint32_t { kAnswer_None = 0, kAnswer_Loaded = 1, kAnswer_Failed = 2 };
    void OnComplete(assman::cAssetID id) override;
    void OnFail(assman::cAssetID id) override;
    // The answer so far, taken (None while there is none).
    eAnswer Take(assman::cAssetID* id);

private:
    std::atomic<uint64_t> mAssetID{0};
    std::atomic<uint32_t> mAnswer{kAnswer_None};
};

// How an arena is asked for: the asset manager's loader, or a test's stand-in.
using OvoArenaLoadFn = bool (*)(cVykAssetManager* assets, const char* name, assman::cAssetID id,
                                assman::cAssetRequestCallback* callback, zt::IResourceAllocator* allocator);

class OvoLoadingIntegration {
public:
    static constexpr uint32_t kMaxLoads = 64;  // each of the three vectors
    static constexpr uint32_t kFirstTextureHandle = 1001;  // below: the runtime's own handles
    static constexpr uint32_t kMaxTextures = 256;
    static constexpr uint32_t kFirstShapeHandle = 0x1000;  // below: the drawing's own test quads
    static constexpr uint32_t kArenaTimeoutSteps = 600;   // ten seconds of front-end frames

    OvoLoadingIntegration();
    virtual ~OvoLoadingIntegration();
    OvoLoadingIntegration(const OvoLoadingIntegration&) = delete;
    OvoLoadingIntegration& operator=(const OvoLoadingIntegration&) = delete;

    void ApplyLoadingCallbacks(OvoUserFunctions& table);
    // Takes the game asset manager unless one was set.
    void Initialize();
    void SetAssetManagerPtr(cVykAssetManager* assets) { mpAssetManager = assets; }
    cVykAssetManager* GetAssetManagerPtr() const { return mpAssetManager; }
    void SetArenaTimeoutSteps(uint32_t steps) { mArenaTimeoutSteps = steps ? steps : 1; }
    static void SetArenaLoadFn(OvoArenaLoadFn fn);  // null: the asset manager's loader
    static cOvoArenaCallBack& ArenaCallBack();

    // "main" is "data\fe\wii_source\vyk\main", "..\x" is "data\fe\wii_source\x". False (out
    // empty) for a name that would leave that folder: "..", a root, a drive, an empty name, or
    // one too long.
    static bool GenerateFullFilename(const char* name, char* out, uint32_t size);

    // A load of `path` (a full name without extension); null when all 64 places are taken.
    tAsyncLoads* LoadAnimation(const char* path, const OvoSharedPtr<OvoFile>& file, bool allowCancel, bool permanent) {
        return LoadAnimation(path, file, ePreloadState_NotPreloaded, allowCancel, permanent);
    }
    // With a preload state; null also when a kept preload of the path was handed over at once,
    // or when a preload would find no place in mPreloadVector (refused, reported once).
    tAsyncLoads* LoadAnimation(const char* path, const OvoSharedPtr<OvoFile>& file, ePreloadState preload,
                               bool allowCancel, bool permanent);
    // One step of one load; after every runtime update.
    void CheckAndCompleteAsyncLoad();
    void CancelLoad(tAsyncLoads* load);
    void CancelAllLoads();
    // Ends every open load without telling the runtime (it is being shut down); the loads hold
    // its file records, so this comes before its pools go.
    void DropAllLoads();
    static bool IsAnimationLoading() { return ms_isAnimLoading.load(); }
    uint32_t GetLoadCount() const { return mAsyncLoadCount; }
    uint32_t GetActiveAnimationCount() const { return mActiveCount; }
    const tAsyncLoads* GetLoad(uint32_t i) const { return i < mAsyncLoadCount ? mAsyncLoadVector[i] : nullptr; }
    uint32_t GetPreloadCount() const { return mPreloadCount; }
    tAsyncLoads* GetPreload(uint32_t i) const { return i < mPreloadCount ? mPreloadVector[i] : nullptr; }
    const OvoAnimation* GetActiveAnimation(uint32_t i) const { return i < mActiveCount ? mActiveFileAnimations[i] : nullptr; }
    uint32_t GetFailedLoads() const { return mFailedLoads; }
    // Of those, the movies whose files were read whole and refused by the runtime (damaged data,
    // not a cancelled or dropped load).
    uint32_t GetRefusedLoads() const { return mRefusedLoads; }
    uint32_t GetSteps() const { return mSteps; }  // calls of CheckAndCompleteAsyncLoad
    uint32_t GetArenasWithoutTextures() const { return mArenasGivenUp; }  // failed, timed out or unreadable
    bool IsArenaInFlight() const { return mSkipLoadAsyncArena || mArenaOrphaned; }
    // The textures of an id in a movie's arena, as GetTexture finds them (the fallback for a
    // missing name; null when not even that is there).
    tOvoTextureInfo FindTextures(const OvoAnimation& movie, int32_t id) const;

    // The shape and texture tables behind the runtime's 32-bit handles.
    static OvoShape* ShapeOfHandle(uint32_t unit);
    static const tOvoTextureInfo* TextureOfHandle(uint32_t texture);

    // The runtime's callbacks.
    static void LoadAnimationFile(const char* name, const OvoSharedPtr<OvoFile>& file);
    static void FreeAnimation(void* userData);
    static void FreeConstantTable(void* constants);
    static void LoadAnimationCompleted(const char* movie, const char* level);
    static void* AllocateMemory(uint32_t size);
    static void* AllocateMemoryPerm(uint32_t size);
    static void FreeMemory(void* memory);
    static uint32_t GetTexture(void* userData, int32_t id);
    static void BindTexture(void* userData, int32_t id, uint32_t texture);
    static void FreeTexture(uint32_t texture);
    static uint32_t LoadRenderingUnit(void* userData, int32_t shapeId);
    static void FreeRenderingUnit(uint32_t unit);

    static OvoLoadingIntegration* mpThis;
    static std::atomic<bool> ms_isAnimLoading;

private:
    // The arena steps of a load waiting for its textures.
    void StartArena(tAsyncLoads& load);
    void CheckArena(tAsyncLoads& load);
    void WithoutArena(tAsyncLoads& load, const char* why);
    void CloseArenaOpen();
    void UnloadArena(assman::cAssetID id);
    // A late answer to an arena given up: a loaded one is unloaded, as no movie holds it.
    void CollectOrphanedArena();
    const renderengine::Texture* FindTexture(const char* name) const;

    void StartRead(tAsyncLoads& load, const char* extension, eLoadStatus next);
    void CheckLoadingOperation(tAsyncLoads& load);
    void CompleteLoad(tAsyncLoads& load);
    void ResolveAnimation(tAsyncLoads& load);
    void FailLoad(tAsyncLoads& load);
    void Remove(tAsyncLoads* load);
    void HandOver(tAsyncLoads& preload, const OvoSharedPtr<OvoFile>& file);
    // One image out of the bundle read whole: false when the member is missing or its stream unsound.
    bool ExtractInternalFile(tAsyncLoads& load, const char* extension, tOvoInternalFile& out);
    // A kept preload or a load given up: its images, bundle, geometry and arena go with it.
    void DeleteLoad(tAsyncLoads* load);
    // A kept preload's geometry goes when neither a record nor a preload holds it any more.
    bool GeometryInUse(const OvoGeometryInfo* geometry) const;
    void ReleaseSharedGeometry(OvoGeometryInfo* geometry);
    static void FreeImages(tAsyncLoads& load);

    dizov::FileLoader* mFileLoader = nullptr;
    OvoAnimation* mActiveFileAnimations[kMaxLoads] = {};
    uint32_t mActiveCount = 0;
    tAsyncLoads* mAsyncLoadVector[kMaxLoads] = {};
    uint32_t mAsyncLoadCount = 0;
    tAsyncLoads* mPreloadVector[kMaxLoads] = {};
    uint32_t mPreloadCount = 0;
    bool mReportedPreloadsFull = false;
    bool mHandedOver = false;  // the last request was answered by a preload
    uint32_t mFailedLoads = 0;
    uint32_t mRefusedLoads = 0;
    uint32_t mSteps = 0;

    cVykAssetManager* mpAssetManager = nullptr;
    // The one arena request: its open, its asset info from the header, the request itself.
    zt::core::filesys::AsyncOp mAsyncCreateArenaAsyncOp;
    bool mArenaOpenPending = false;
    bool mMustAsyncCreateArenaAsyncOp = false;
    int32_t mCreateArenaAssetState = -2;
    assman::cAssetID AsyncCreateArenaAssetID = assman::kNullAssetID;
    zt::core::filesys::Handle* mAsyncCreateArenaFileHandle = nullptr;
    bool mSkipLoadAsyncArena = false;  // the request is out
    char mAsyncCreateArenaFileFileName[256] = {};
    assman::cAssetInfo mAsyncCreateArenaAssetInfo;
    zt::core::arena::Arena mAsyncCreateArenaHeader;
    uint32_t mArenaWaitSteps = 0;
    uint32_t mArenaTimeoutSteps = kArenaTimeoutSteps;
    bool mArenaOrphaned = false;  // a request given up for its time-out has not answered yet
    assman::cAssetID mOrphanedArenaID = assman::kNullAssetID;
    uint32_t mArenasGivenUp = 0;
};

}  // namespace Vyk::FE
