#pragma once
// Loads collections: runs of asset records inside a world stream's data file. A load reads the
// collection's region through a chunk stream, cuts one chunk per record and hands each to the
// decompression thread ("decompress_thread"), which creates the asset through the asset manager.
// Once every record has been served the update thread registers a record for the collection and
// calls the requester back. Requests are served strictly in order, one load at a time.
//
// Records are outside input: a record whose header does not hold together, a data file that is
// missing or short, a collection of more than 1024 assets or without map info each end the
// request with OnFail, give back what it created and let the next request run. A record whose
// asset has no info, or whose asset cannot be made, is skipped (not listed in the collection).

#include <atomic>
#include <cstdint>
#include <vector>

#include "assets/AssetList.h"
#include "assets/FixedHashMap.h"
#include "assman/Asset.h"
#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/QestlAllocator.h"
#include "thread/AtomicInt.h"
#include "thread/RWMutex.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "ztcore/Endian.h"

namespace zt {
class IResourceAllocator;
}
namespace zt::core::filesys {
struct TapStruct;
struct ChunkInfo;
}

namespace assman {

class cAssetManager;
class cAssetStreamer;

enum eStreamFormat : int32_t {
    kStreamFormat_Raw = 0,
    kStreamFormat_Compressed = 1,
    kStreamFormat_CompressedArena = 2,  // copied as stored, like raw data
};

// The head of every record in a collection, big-endian.
struct tCollectionAsset {
    zt::core::be<uint64_t> m_Id;
    zt::core::be<uint32_t> m_uiSize;    // stored data bytes
    zt::core::be<uint32_t> m_uiOffset;  // where the data starts, from the record's start
    zt::core::be<uint32_t> m_uiStride;  // the whole record; the next one starts this far on
    zt::core::be<uint32_t> mUnused;
};
static_assert(sizeof(tCollectionAsset) == 24);

inline constexpr uint32_t kCollectionFilenameSize = 96;  // with the terminator
inline constexpr int32_t kMaxCollectionAssets = 1024;

// Where one collection lies.
class cCollectionMapInfo {
public:
    cAssetID mCollectionID;
    uint64_t mOffset = 0;
    char mFilename[kCollectionFilenameSize] = {};
    int32_t mNumAssets = 0;
    int32_t mSize = 0;
    eStreamFormat mFormat = kStreamFormat_Raw;
};

enum eCollectionRequestType : int32_t { kLoad = 0, kUnload = 1 };

struct tCollectionRequest {
    tCollectionRequest(eCollectionRequestType type, cAssetManager* manager, cAssetStreamer* streamer, cAssetID id,
                       cAssetRequestCallback* callback, zt::IResourceAllocator* allocator)
        : mType(type), mAssetManager(manager), mAssetStreamer(streamer), mCollectionID(id), mCallback(callback),
          mAllocator(allocator) {}
    virtual ~tCollectionRequest() = default;

    tCollectionRequest* mNext = nullptr;  // in the streamer's request list
    eCollectionRequestType mType;
    cAssetManager* mAssetManager;
    cAssetStreamer* mAssetStreamer;
    cAssetID mCollectionID;
    uint8_t mComplete = 0;
    cAssetRequestCallback* mCallback;     // may be null
    zt::IResourceAllocator* mAllocator;   // "WorldStream"
};

struct tUnloadCollectionRequest : tCollectionRequest {
    using tCollectionRequest::tCollectionRequest;
};

struct tLoadCollectionRequest : tCollectionRequest {
    struct tQueueEntry {
        zt::core::filesys::ChunkInfo* mChunkInfo;
        tLoadCollectionRequest* mManager;
    };
    static constexpr uint32_t kBlockQueueSize = 1024;
    static constexpr uint32_t kMaxBytesPerUpdate = 0x400000;
    static constexpr int32_t kMaxRecordsPerUpdate = 16;

    using tCollectionRequest::tCollectionRequest;
    ~tLoadCollectionRequest() override;

    // Queues the region on the stream; false (the request failed) when the stream takes no more
    // sources or the queue cannot be had.
    bool Load(zt::core::filesys::TapStruct* stream, const char* filename, eStreamFormat format, uint64_t offset,
              int32_t numAssets, cCollection* collection, uint32_t maxStride);
    void Update();  // update thread: hands records to the decompression thread, then completes
    bool Failed() const { return mFailed.load(); }

    static void DecompressCallback(void* userData, cAsset* asset);

    zt::core::filesys::TapStruct* mStream = nullptr;
    char mFilename[kCollectionFilenameSize] = {};  // a copy: the map info may change meanwhile
    uint64_t mOffset = 0;
    eStreamFormat mFormat = kStreamFormat_Raw;
    int32_t mRequest = -1;                        // the stream's source id; -1 once it has delivered all
    int32_t mNumAssetsToLoad = 0;
    std::atomic<int32_t> mNumAssetsLoaded{0};     // records cut (device thread)
    uint8_t mNextAsset = 0;                       // device thread
    cCollection* mCollection = nullptr;
    tQueueEntry* mBlockQueue = nullptr;
    std::atomic<uint32_t> mBlockQueueTail{0};     // decompression thread
    uint32_t mBlockQueueHead = 0;                 // update thread
    uint32_t mAssetTotalBytes = 0;                // device thread
    uint32_t mMaxStride = 0;                      // the longest record the stream buffer can hold
    std::atomic<bool> mFailed{false};

private:
    bool TakeRecord(zt::core::filesys::ChunkInfo* chunk, uint64_t& bytes);
    void Fail();
};

class cAssetStreamer {
public:
    struct tLoadedCollection {
        cCollection* mCollection = nullptr;
        cAsset* mAsset = nullptr;  // the registered record, once loaded
        uint32_t mRefCount = 0;
    };
    using tDecompressCallback = void (*)(void* userData, cAsset* asset);
    struct tDecompressRequest {
        cAssetID mAssetID;
        const cAssetInfo* mAssetInfo = nullptr;  // null: the asset is not known, nothing is made
        const void* mSrc = nullptr;
        uint32_t mSrcSize = 0;
        zt::IResourceAllocator* mResourceAllocator = nullptr;
        eStreamFormat mFormat = kStreamFormat_Raw;
        tDecompressCallback mCallback = nullptr;
        void* mUserData = nullptr;
    };
    static constexpr uint32_t kMaxCollectionInfos = 1024;
    static constexpr uint32_t kMaxLoadedCollections = 512;
    static constexpr int32_t kDecompressBatch = 4;
    static constexpr int32_t kStreamRequests = 2;
    // Nothing in our stream reads this flag; only kStreamRequestDropTail (2) would change its
    // behaviour, and a short file must keep its tail so that it shows as a short record.
    static constexpr uint32_t kStreamRequestFlags = 1;

    cAssetStreamer(cAssetManager* manager, int32_t streamBufferSize, int32_t streamReadSize);
    virtual ~cAssetStreamer();  // ends the decompression thread; loaded collections stay loaded
    cAssetStreamer(const cAssetStreamer&) = delete;
    cAssetStreamer& operator=(const cAssetStreamer&) = delete;

    void InitializeInternal();    // takes the stream buffer and makes the stream
    void DeInitializeInternal();  // gives both back; refused while a load is being served

    // Records or replaces the map info. False (and any earlier info of the id forgotten) when the
    // name does not fit 95 characters or the map is full.
    bool AddCollection(cAssetID id, const char* filename, uint64_t offset, int32_t numAssets, int32_t size,
                       eStreamFormat format);
    void RemCollection(cAssetID id);
    bool GetCollectionMapInfo(cAssetID id, cCollectionMapInfo* out);

    void LoadCollection(cAssetID id, cAssetRequestCallback* callback);
    void UnloadCollection(cAssetID id, cAssetRequestCallback* callback);
    void Update();

    cCollection* UpCollectionLoadedCount(cAssetID id);  // null when not loaded or loading
    void DownCollectionLoadedCount(cAssetID id);        // at zero every asset goes to the collector
    uint32_t GetCollectionLoadedCount(cAssetID id);     // 0 when not loaded
    cAsset* GetCollectionAsset(cAssetID id);            // the registered record, null until loaded

    void AddDecompressRequest(cAssetID id, const cAssetInfo* info, const void* src, uint32_t srcSize,
                              eStreamFormat format, zt::IResourceAllocator* allocator, tDecompressCallback callback,
                              void* userData);
    void StartDecompress();

    cAssetManager* GetAssetManager() const { return mAssetManager; }
    bool HasStream() const { return mStream != nullptr; }
    bool IsIdle();  // no request queued or being served
    const tLoadCollectionRequest* GetActiveRequest() const { return mActiveCollectionRequest; }
    Qe::Thread::ThreadId GetDecompressThread() const { return mThread.GetId(); }
    int32_t GetStreamBufferSize() const { return mStreamBufferSize; }
    int32_t GetStreamReadSize() const { return mStreamReadSize; }
    // The longest record the stream buffer can hold while it keeps reading.
    uint32_t MaxRecordStride() const;

private:
    using tRequestVector =
        std::vector<tDecompressRequest, dizov::qestl_allocator<dizov::kMemCategory_AssMan.mCatId, 0, tDecompressRequest>>;

    static int32_t DecompressThread(void* context);
    int32_t RunDecompress();
    void Enqueue(tCollectionRequest* request, cAssetID id, cAssetRequestCallback* callback);  // null: OnFail
    tCollectionRequest* TakeRequest();  // the oldest, unless it is a load that cannot start yet
    void StartLoad(tLoadCollectionRequest* request);
    void FinishActive();
    void ReleaseCollection(tLoadedCollection entry);  // hands every asset to the collector

    cAssetManager* mAssetManager;
    assets::FixedHashMap<uint64_t, cCollectionMapInfo, kMaxCollectionInfos, 256, false> mCollectionMap;  // mCollectionRWMutex
    tCollectionRequest* mRequestHead = nullptr;  // mCollectionRequestListRWMutex; oldest first
    tCollectionRequest* mRequestTail = nullptr;  // mCollectionRequestListRWMutex
    assets::FixedHashMap<uint64_t, tLoadedCollection, kMaxLoadedCollections, kMaxLoadedCollections, false>
        mLoadedCollectionMap;  // mCollectionRWMutex
    Qe::Thread::RWMutex mCollectionRWMutex;
    Qe::Thread::RWMutex mCollectionRequestListRWMutex;
    tLoadCollectionRequest* mActiveCollectionRequest = nullptr;  // update thread
    zt::core::filesys::TapStruct* mStream = nullptr;
    tRequestVector mRequestVector;  // mRequestRWMutex
    Qe::Thread::RWMutex mRequestRWMutex;
    Qe::Thread::Semaphore mSemaphore;
    Qe::Thread::Thread mThread;
    int32_t mStreamReadSize;
    int32_t mStreamBufferSize;
    uint8_t* mStreamBuffer = nullptr;
    // Per streamer rather than shared, so that one streamer's end cannot stop another's thread.
    // Read and written with interrupts disabled.
    Qe::Thread::AtomicInt32 mTerminateThread{0};
};

}  // namespace assman
