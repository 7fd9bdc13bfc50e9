#include "assman/AssetStreamer.h"

#include <cstring>
#include <new>

#include "assman/AssetManager.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/Stream.h"

namespace assman {

using zt::core::filesys::ChunkInfo;
using zt::core::filesys::ParseReturnValue;
using zt::core::filesys::StreamFilterFunction;

namespace {

constexpr uint32_t kHeaderSize = sizeof(tCollectionAsset);

unsigned long long Hex(cAssetID id) { return static_cast<unsigned long long>(uint64_t(id)); }

// Records start wherever the previous stride ended, so the header is copied out, not overlaid.
tCollectionAsset ReadHeader(const void* data) {
    tCollectionAsset header;
    std::memcpy(&header, data, sizeof header);
    return header;
}

// Cuts one chunk per record; runs on the file system's device thread (or wherever the stream
// resumes). A stride the buffer cannot hold would stall the stream for good, so it ends the
// source at once and fails the request.
ParseReturnValue ParseCollection(void* data, uint32_t available, int32_t, void* context, StreamFilterFunction, void*,
                                 uint32_t* chunkSize) {
    auto* r = static_cast<tLoadCollectionRequest*>(context);
    // A whole header is enough: a last record of nothing but its header is still cut.
    if (available < kHeaderSize) return zt::core::filesys::PARSE_RETURN_MORE_DATA_NEEDED;
    if (r->mNextAsset) {
        const uint32_t stride = ReadHeader(data).m_uiStride;
        if (stride < kHeaderSize || stride > r->mMaxStride) {
            r->mFailed.store(true);
            *chunkSize = 0;
            return zt::core::filesys::PARSE_RETURN_CHUNK_END_REQ;
        }
        r->mAssetTotalBytes = stride;
        r->mNextAsset = 0;
    }
    if (available < r->mAssetTotalBytes) return zt::core::filesys::PARSE_RETURN_MORE_DATA_NEEDED;
    *chunkSize = r->mAssetTotalBytes;
    const int32_t cut = r->mNumAssetsLoaded.fetch_add(1) + 1;
    r->mCollection->mSize.Add(int32_t(r->mAssetTotalBytes));
    if (cut >= r->mNumAssetsToLoad) return zt::core::filesys::PARSE_RETURN_CHUNK_END_REQ;
    r->mNextAsset = 1;
    return zt::core::filesys::PARSE_RETURN_CHUNK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A load request

tLoadCollectionRequest::~tLoadCollectionRequest() { dizov::Free(mBlockQueue); }

bool tLoadCollectionRequest::Load(zt::core::filesys::TapStruct* stream, const char* filename, eStreamFormat format,
                                  uint64_t offset, int32_t numAssets, cCollection* collection, uint32_t maxStride) {
    mStream = stream;
    std::strncpy(mFilename, filename, sizeof mFilename - 1);
    mFormat = format;
    mOffset = offset;
    mNumAssetsToLoad = numAssets;
    mCollection = collection;
    mMaxStride = maxStride;
    mNumAssetsLoaded.store(0);
    mNextAsset = 1;
    mBlockQueueHead = 0;
    mBlockQueueTail.store(0);
    mRequest = -1;
    if (numAssets == 0) return true;  // nothing to read
    mBlockQueue = new (dizov::kMemCategory_AssMan, "tQueueEntry", 0) tQueueEntry[kBlockQueueSize];
    const int32_t id = mBlockQueue ? stream->QueueFile(mFilename, int64_t(offset), ParseCollection, this,
                                                       cAssetStreamer::kStreamRequestFlags)
                                   : 0;
    if (id == 0) {
        OSReport("Collection 0x%016llx: its file \"%s\" cannot be queued\n", Hex(mCollectionID), mFilename);
        mFailed.store(true);
        return false;
    }
    mRequest = id;
    return true;
}

bool tLoadCollectionRequest::TakeRecord(ChunkInfo* chunk, uint64_t& bytes) {
    const char* fault = nullptr;
    tCollectionAsset header{};
    const cAssetInfo* info = nullptr;
    if (chunk->size < kHeaderSize) {
        fault = "the file ends inside a record header";
    } else {
        header = ReadHeader(chunk->pData);
        info = mAssetManager->GetAssetInfo(header.m_Id.get());
        if (chunk->size < header.m_uiStride) fault = "the file ends inside a record";
        else if (header.m_uiStride < kHeaderSize) fault = "a record is shorter than its header";
        else if (uint64_t(header.m_uiOffset) + header.m_uiSize > header.m_uiStride) fault = "a record's data passes its stride";
        else if (mBlockQueueHead >= kBlockQueueSize || int32_t(mBlockQueueHead) >= mNumAssetsToLoad)
            fault = "more records than the collection lists";
        else if (info && mFormat != kStreamFormat_Compressed && header.m_uiSize < info->AssetSize())
            fault = "a stored record is shorter than its asset's blocks 0 and 1";
    }
    if (fault) {
        OSReport("Collection 0x%016llx in \"%s\": %s\n", Hex(mCollectionID), mFilename, fault);
        return false;
    }
    tQueueEntry* entry = &mBlockQueue[mBlockQueueHead++];
    entry->mChunkInfo = chunk;
    entry->mManager = this;
    mAssetStreamer->AddDecompressRequest(header.m_Id.get(), info, chunk->pData + header.m_uiOffset, header.m_uiSize,
                                         mFormat, mAllocator, DecompressCallback, entry);
    bytes += info ? info->AssetSize() : uint64_t(header.m_uiSize);
    return true;
}

void tLoadCollectionRequest::Fail() {
    if (mFailed.exchange(true)) return;
    if (mRequest > 0) mStream->CancelRequest(mRequest);
}

void tLoadCollectionRequest::Update() {
    if (mComplete) return;
    if (mRequest != -1) {
        if (mFailed.load()) {
            // Records not handed over yet are given back; the stream then runs dry.
            mStream->CancelRequest(mRequest);
            while (ChunkInfo* chunk = mStream->GetChunk()) mStream->ReleaseChunk(chunk);
            if (mStream->IsEndOfStream()) mRequest = -1;
        } else if (mStream->IsEndOfStream()) {
            mRequest = -1;
        } else {
            uint64_t bytes = 0;
            for (int32_t taken = 0; taken < kMaxRecordsPerUpdate && bytes < kMaxBytesPerUpdate; ++taken) {
                ChunkInfo* chunk = mStream->GetChunk();
                if (!chunk) break;
                if (!TakeRecord(chunk, bytes)) {
                    mStream->ReleaseChunk(chunk);
                    Fail();
                    break;
                }
                if (mStream->IsEndOfStream()) {
                    mRequest = -1;
                    break;
                }
            }
        }
    }
    if (mRequest != -1 || mBlockQueueTail.load(std::memory_order_acquire) != mBlockQueueHead) return;
    // A data file that is missing or ends early brings fewer records than the map lists.
    if (!mFailed.load() && int32_t(mBlockQueueHead) < mNumAssetsToLoad) {
        OSReport("Collection 0x%016llx: \"%s\" brought %u of %d records\n", Hex(mCollectionID), mFilename,
                 mBlockQueueHead, mNumAssetsToLoad);
        mFailed.store(true);
    }
    dizov::Free(mBlockQueue);
    mBlockQueue = nullptr;
    mComplete = 1;
}

void tLoadCollectionRequest::DecompressCallback(void* userData, cAsset* asset) {
    auto* entry = static_cast<tQueueEntry*>(userData);
    tLoadCollectionRequest* r = entry->mManager;
    if (asset) r->mCollection->push_back(asset);
    r->mStream->ReleaseChunk(entry->mChunkInfo);
    r->mBlockQueueTail.fetch_add(1, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// The streamer

cAssetStreamer::cAssetStreamer(cAssetManager* manager, int32_t streamBufferSize, int32_t streamReadSize)
    : mAssetManager(manager), mStreamReadSize(streamReadSize), mStreamBufferSize(streamBufferSize) {
    InitializeInternal();
    mActiveCollectionRequest = nullptr;
    mRequestVector.reserve(128);
    Qe::Thread::ThreadParameters params;
    params.mnPriority = 0;
    params.mnStackSize = Qe::Thread::kDefaultStackSize;
    params.mnProcessor = 5;  // ignored on this single-processor machine
    params.mpName = "decompress_thread";
    if (!mThread.Begin(&cAssetStreamer::DecompressThread, this, &params)) OSReport("decompress_thread did not start\n");
}

cAssetStreamer::~cAssetStreamer() {
    if (mThread.GetId()) {
        mTerminateThread.SetValue(1);
        mSemaphore.Post();
        while (mTerminateThread.GetValue() != 0) Qe::Thread::ThreadSleep(1);
        mThread.WaitForEnd();
    }
    // Requests never served are dropped without callbacks; loaded collections stay loaded.
    if (mStream) {
        mStream->Destroy();
        mStream = nullptr;
    }
    if (mStreamBuffer) dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Mem1Container_Other)->Free(mStreamBuffer);
    mStreamBuffer = nullptr;
    dizov::Delete(mActiveCollectionRequest);
    while (tCollectionRequest* r = mRequestHead) {
        mRequestHead = r->mNext;
        dizov::Delete(r);
    }
}

void cAssetStreamer::InitializeInternal() {
    if (mStreamBuffer) return;
    Qe::Allocator::ICoreAllocator* core = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Mem1Container_Other);
    mStreamBuffer = static_cast<uint8_t*>(core->Alloc(size_t(mStreamBufferSize), "Streambuffer", 0, 16));
    if (!mStreamBuffer) {
        OSReport("Asset streamer: no stream buffer of %d bytes\n", mStreamBufferSize);
        return;
    }
    mStream = zt::core::filesys::Stream::Create(kStreamRequests, mStreamBuffer, mStreamBufferSize, mStreamReadSize,
                                                nullptr, nullptr, kStreamRequestFlags);
    if (!mStream) {
        OSReport("Asset streamer: no stream over %d bytes with reads of %d\n", mStreamBufferSize, mStreamReadSize);
        core->Free(mStreamBuffer);
        mStreamBuffer = nullptr;
    }
}

void cAssetStreamer::DeInitializeInternal() {
    if (mActiveCollectionRequest) {
        OSReport("Asset streamer: the stream buffer stays while collection 0x%016llx loads\n",
                 Hex(mActiveCollectionRequest->mCollectionID));
        return;
    }
    if (mStream) mStream->Destroy();
    if (mStreamBuffer) dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Mem1Container_Other)->Free(mStreamBuffer);
    mStream = nullptr;
    mStreamBuffer = nullptr;
}

uint32_t cAssetStreamer::MaxRecordStride() const {
    // The ring keeps its margins and must still find room for one more read beside a record.
    const int64_t room = int64_t(mStreamBufferSize) - mStreamReadSize - 64;
    return room > 0 ? uint32_t(room) : 0;
}

bool cAssetStreamer::AddCollection(cAssetID id, const char* filename, uint64_t offset, int32_t numAssets, int32_t size,
                                   eStreamFormat format) {
    const size_t length = filename ? std::strlen(filename) : kCollectionFilenameSize;
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    cCollectionMapInfo* info = mCollectionMap.Find(id);
    if (length >= kCollectionFilenameSize) {
        if (info) mCollectionMap.Erase(id);
        mCollectionRWMutex.Unlock();
        OSReport("Collection 0x%016llx: its data path does not fit %u characters\n", Hex(id), kCollectionFilenameSize - 1);
        return false;
    }
    cCollectionMapInfo entry;
    entry.mCollectionID = id;
    entry.mOffset = offset;
    std::memcpy(entry.mFilename, filename, length + 1);
    entry.mNumAssets = numAssets;
    entry.mSize = size;
    entry.mFormat = format;
    bool stored = true;
    if (info) *info = entry;
    else stored = mCollectionMap.Insert(id, entry);
    mCollectionRWMutex.Unlock();
    if (!stored) OSReport("Collection 0x%016llx: the collection map is full\n", Hex(id));
    return stored;
}

void cAssetStreamer::RemCollection(cAssetID id) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    mCollectionMap.Erase(id);
    mCollectionRWMutex.Unlock();
}

bool cAssetStreamer::GetCollectionMapInfo(cAssetID id, cCollectionMapInfo* out) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeRead);
    const cCollectionMapInfo* info = mCollectionMap.Find(id);
    if (info && out) *out = *info;
    mCollectionRWMutex.Unlock();
    return info != nullptr;
}

void cAssetStreamer::LoadCollection(cAssetID id, cAssetRequestCallback* callback) {
    zt::IResourceAllocator* allocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_WorldStream);
    Enqueue(new (dizov::kMemCategory_AssMan, "tLoadCollectionRequest", 0)
                tLoadCollectionRequest(kLoad, mAssetManager, this, id, callback, allocator),
            id, callback);
}

void cAssetStreamer::UnloadCollection(cAssetID id, cAssetRequestCallback* callback) {
    zt::IResourceAllocator* allocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_WorldStream);
    Enqueue(new (dizov::kMemCategory_AssMan, "tLoadCollectionRequest", 0)
                tUnloadCollectionRequest(kUnload, mAssetManager, this, id, callback, allocator),
            id, callback);
}

void cAssetStreamer::Enqueue(tCollectionRequest* r, cAssetID id, cAssetRequestCallback* callback) {
    if (!r) {
        OSReport("Collection 0x%016llx: no memory for its request\n", Hex(id));
        if (callback) callback->OnFail(id);
        return;
    }
    mCollectionRequestListRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    (mRequestTail ? mRequestTail->mNext : mRequestHead) = r;
    mRequestTail = r;
    mCollectionRequestListRWMutex.Unlock();
}

bool cAssetStreamer::IsIdle() {
    mCollectionRequestListRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeRead);
    const bool idle = !mRequestHead && !mActiveCollectionRequest;
    mCollectionRequestListRWMutex.Unlock();
    return idle;
}

tCollectionRequest* cAssetStreamer::TakeRequest() {
    mCollectionRequestListRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    tCollectionRequest* r = mRequestHead;
    // While the buffer is lent out no load starts, and nothing behind it overtakes it.
    if (r && r->mType == kLoad && !mStream) r = nullptr;
    if (r) {
        mRequestHead = r->mNext;
        if (!mRequestHead) mRequestTail = nullptr;
        r->mNext = nullptr;
    }
    mCollectionRequestListRWMutex.Unlock();
    return r;
}

void cAssetStreamer::Update() {
    if (mActiveCollectionRequest) {
        mActiveCollectionRequest->Update();
        if (mActiveCollectionRequest->mComplete) FinishActive();
        StartDecompress();
        return;
    }
    tCollectionRequest* r = TakeRequest();
    if (!r) return;
    if (r->mType == kLoad) {
        StartLoad(static_cast<tLoadCollectionRequest*>(r));
        return;
    }
    if (r->mCallback) r->mCallback->OnComplete(r->mCollectionID);
    DownCollectionLoadedCount(r->mCollectionID);
    dizov::Delete(r);
}

void cAssetStreamer::StartLoad(tLoadCollectionRequest* r) {
    const cAssetID id = r->mCollectionID;
    const char* refusal = nullptr;
    cCollectionMapInfo info;
    cCollection* collection = nullptr;
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    if (tLoadedCollection* loaded = mLoadedCollectionMap.Find(id)) {
        ++loaded->mRefCount;
        mCollectionRWMutex.Unlock();
        if (r->mCallback) r->mCallback->OnComplete(id);
        dizov::Delete(r);
        return;
    }
    if (const cCollectionMapInfo* known = mCollectionMap.Find(id)) info = *known;
    else refusal = "no map info";
    if (!refusal && (info.mNumAssets < 0 || info.mNumAssets > kMaxCollectionAssets)) refusal = "too many assets";
    if (!refusal) {
        collection = new (dizov::kMemCategory_AssMan, "cCollection", 0) cCollection(uint32_t(info.mNumAssets));
        if (!collection) refusal = "no memory";
        else if (!mLoadedCollectionMap.Insert(id, tLoadedCollection{collection, nullptr, 1})) refusal = "the loaded map is full";
    }
    mCollectionRWMutex.Unlock();
    if (refusal) {
        OSReport("Collection 0x%016llx not loaded: %s\n", Hex(id), refusal);
        dizov::Delete(collection);
        if (r->mCallback) r->mCallback->OnFail(id);
        dizov::Delete(r);
        return;
    }
    mActiveCollectionRequest = r;
    r->Load(mStream, info.mFilename, info.mFormat, info.mOffset, info.mNumAssets, collection, MaxRecordStride());
}

void cAssetStreamer::FinishActive() {
    tLoadCollectionRequest* r = mActiveCollectionRequest;
    mActiveCollectionRequest = nullptr;
    const cAssetID id = r->mCollectionID;
    cAsset* record = nullptr;
    if (!r->Failed()) {
        record = new (dizov::kMemCategory_AssMan, "assman::cAsset", 0) cAsset(id, kAssetType_Collection, r->mCollection);
        mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
        if (tLoadedCollection* loaded = mLoadedCollectionMap.Find(id)) loaded->mAsset = record;
        mCollectionRWMutex.Unlock();
    }
    if (record) {
        mAssetManager->RegistryAddAsset(record);
        if (r->mCallback) r->mCallback->OnComplete(id);
    } else {
        // The load's own reference goes; at zero what it created goes back.
        DownCollectionLoadedCount(id);
        if (r->mCallback) r->mCallback->OnFail(id);
    }
    dizov::Delete(r);
}

cCollection* cAssetStreamer::UpCollectionLoadedCount(cAssetID id) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    tLoadedCollection* loaded = mLoadedCollectionMap.Find(id);
    cCollection* collection = nullptr;
    if (loaded) {
        ++loaded->mRefCount;
        collection = loaded->mCollection;
    }
    mCollectionRWMutex.Unlock();
    return collection;
}

void cAssetStreamer::DownCollectionLoadedCount(cAssetID id) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    tLoadedCollection* loaded = mLoadedCollectionMap.Find(id);
    if (!loaded) {
        mCollectionRWMutex.Unlock();
        OSReport("Collection 0x%016llx released but not loaded\n", Hex(id));
        return;
    }
    if (--loaded->mRefCount > 0) {
        mCollectionRWMutex.Unlock();
        return;
    }
    const tLoadedCollection entry = *loaded;
    mLoadedCollectionMap.Erase(id);
    mCollectionRWMutex.Unlock();
    ReleaseCollection(entry);
}

uint32_t cAssetStreamer::GetCollectionLoadedCount(cAssetID id) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeRead);
    const tLoadedCollection* loaded = mLoadedCollectionMap.Find(id);
    const uint32_t count = loaded ? loaded->mRefCount : 0;
    mCollectionRWMutex.Unlock();
    return count;
}

cAsset* cAssetStreamer::GetCollectionAsset(cAssetID id) {
    mCollectionRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeRead);
    const tLoadedCollection* loaded = mLoadedCollectionMap.Find(id);
    cAsset* record = loaded ? loaded->mAsset : nullptr;
    mCollectionRWMutex.Unlock();
    return record;
}

void cAssetStreamer::ReleaseCollection(tLoadedCollection entry) {
    // The collector releases each asset two passes on, once no thread can still be using it.
    for (cAsset* asset : *entry.mCollection) {
        const cAssetID assetId = asset->mAssetID;
        mAssetManager->GarbageCollectAsset(assetId);
        mAssetManager->RemAsset(assetId);
    }
    if (entry.mAsset) {
        mAssetManager->RegistryRemAsset(entry.mAsset);
        dizov::Delete(entry.mAsset);
    }
    dizov::Delete(entry.mCollection);
}

void cAssetStreamer::AddDecompressRequest(cAssetID id, const cAssetInfo* info, const void* src, uint32_t srcSize,
                                          eStreamFormat format, zt::IResourceAllocator* allocator,
                                          tDecompressCallback callback, void* userData) {
    tDecompressRequest request;
    request.mAssetID = id;
    request.mAssetInfo = info;
    request.mSrc = src;
    request.mSrcSize = srcSize;
    request.mResourceAllocator = allocator;
    request.mFormat = format;
    request.mCallback = callback;
    request.mUserData = userData;
    mRequestRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
    mRequestVector.push_back(request);
    mRequestRWMutex.Unlock();
}

void cAssetStreamer::StartDecompress() { mSemaphore.Post(); }

int32_t cAssetStreamer::DecompressThread(void* context) { return static_cast<cAssetStreamer*>(context)->RunDecompress(); }

int32_t cAssetStreamer::RunDecompress() {
    while (mTerminateThread.GetValue() == 0) {
        mSemaphore.Wait();
        if (mTerminateThread.GetValue() != 0) break;
        for (;;) {
            tDecompressRequest batch[kDecompressBatch];
            int32_t taken = 0;
            mRequestRWMutex.Lock(Qe::Thread::RWMutex::kLockTypeWrite);
            while (taken < kDecompressBatch && !mRequestVector.empty()) {
                batch[taken++] = mRequestVector.front();
                mRequestVector.erase(mRequestVector.begin());
            }
            mRequestRWMutex.Unlock();
            if (taken == 0) break;
            for (int32_t i = 0; i < taken; ++i) {
                const tDecompressRequest& q = batch[i];
                cAsset* asset = nullptr;
                if (!q.mAssetInfo)
                    OSReport("Asset 0x%016llx has no info and is skipped\n", Hex(q.mAssetID));
                else if (q.mFormat == kStreamFormat_Compressed)
                    asset = mAssetManager->AddCompressedAsset(q.mAssetID, *q.mAssetInfo, q.mSrc, q.mSrcSize, q.mResourceAllocator);
                else
                    asset = mAssetManager->AddAsset(q.mAssetID, *q.mAssetInfo, q.mSrc, q.mResourceAllocator);
                q.mCallback(q.mUserData, asset);
            }
            Qe::Thread::ThreadSleep(1);
        }
    }
    mTerminateThread.SetValue(0);
    return 0;
}

}  // namespace assman
