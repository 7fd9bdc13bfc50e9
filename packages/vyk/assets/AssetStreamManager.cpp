#include "assets/AssetStreamManager.h"

#include <cstdio>
#include <cstring>

#include "assets/WorldStreamFile.h"
#include "assman/AssetManager.h"
#include "assman/AssetStreamer.h"
#include "dizov/FileLoader.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

unsigned long long Hex(uint64_t id) { return static_cast<unsigned long long>(id); }

Qe::Allocator::ICoreAllocator* StreamFileAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Asset);
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Longest chain AddParent will walk; links are refused before a loop can form, so this only
// bounds a walk over a map that grew past its nodes.
constexpr uint32_t kMaxParentDepth = 4096;

}  // namespace

uint32_t cGameStream::mNextStreamID = 0;

// ---------------------------------------------------------------------------------------------
// One world stream

void cGameStream::Clear(cAssetStreamManager* manager, assman::cAssetStreamer* streamer, dizov::FileLoader* loader) {
    mNext = nullptr;
    mAssetStreamManager = manager;
    mAssetStreamer = streamer;
    mFileLoader = loader;
    mASyncOp = nullptr;
    mState.store(kGameStreamState_Idle);
    mStreamPath[0] = mFilename[0] = '\0';
    mUnload.store(0);
    mCollectionsLoaded = mAssetInfoLoaded = 0;
    mMapStamp = 0;
    mNumCollections = mNumAssets = 0;
}

assman::cHashedID cGameStream::Load(const char* streamPath, const char* filename) {
    mStreamID = assman::cHashedID(uint64_t(mNextStreamID++));
    mCollectionsLoaded = mAssetInfoLoaded = 0;
    const bool fits = streamPath && filename && std::strlen(streamPath) < kMaxPath && std::strlen(filename) < kMaxPath;
    if (fits) {
        std::strcpy(mStreamPath, streamPath);
        std::strcpy(mFilename, filename);
        mState.store(kGameStreamState_Load);
    } else {
        Fail("its path or name does not fit 255 characters");
    }
    return mStreamID;
}

void cGameStream::Fail(const char* why) {
    OSReport("World stream \"%s\" failed: %s\n", mFilename, why);
    mState.store(kGameStreamState_Failed);
}

bool cGameStream::StartRead(const char* extension) {
    char path[kMaxPath + 8];
    std::snprintf(path, sizeof path, "%s.%s", mFilename, extension);
    // A name too long for the loader fails like a file that does not open.
    mASyncOp = mFileLoader->ASyncLoad(path, 1, 16, nullptr, StreamFileAllocator(), dizov::kDefaultASyncLoadPriority);
    return mASyncOp != nullptr;
}

void* cGameStream::TakeRead(uint32_t* size, bool* failed) {
    *failed = false;
    *size = 0;
    if (!mASyncOp) return nullptr;
    const dizov::eASyncLoadStatus status = mASyncOp->GetStatus();
    if (status == dizov::kASyncLoadStatus_Busy) return nullptr;
    void* data = nullptr;
    if (status == dizov::kASyncLoadStatus_Complete) {
        mASyncOp->Release(&data, size);
    } else {
        mASyncOp->Release(nullptr, nullptr);
        *failed = true;
    }
    mASyncOp = nullptr;
    if (!*failed && !data) *failed = true;
    return data;
}

void cGameStream::FreeData(void* data) {
    if (data) StreamFileAllocator()->Free(data);
}

bool cGameStream::ApplyMap(const uint8_t* data, uint32_t size) {
    if (size < sizeof(assets::tWorldStreamMapHeader)) return Fail("the map is shorter than its header"), false;
    const auto* header = reinterpret_cast<const assets::tWorldStreamMapHeader*>(data);
    const uint32_t n = header->mNumCollections;
    const uint32_t format = header->mFormat;
    if (n > assman::cAssetStreamer::kMaxCollectionInfos) return Fail("the map lists more collections than fit"), false;
    if (uint64_t(n) * sizeof(assets::tWorldStreamCollectionRecord) > size - sizeof *header)
        return Fail("the map is shorter than its collection count"), false;
    if (format > assman::kStreamFormat_CompressedArena) return Fail("the map names an unknown format"), false;
    mMapStamp = header->mStamp;
    mNumCollections = n;
    mCollectionVector.resize(n);
    const auto* records = reinterpret_cast<const assets::tWorldStreamCollectionRecord*>(data + sizeof *header);
    for (uint32_t i = 0; i < n; ++i) {
        const auto& record = records[i];
        const uint64_t id = record.mCollectionID;
        mCollectionVector[i].mID = id;
        // A collection whose data file cannot be named gets no map info, so its load fails.
        char path[assman::kCollectionFilenameSize + 1];
        const void* end = std::memchr(record.mFile, '\0', sizeof record.mFile);
        const int length = end ? std::snprintf(path, sizeof path, "%s%s.%s", mStreamPath, record.mFile,
                                               assets::kWorldStreamDataExtension)
                               : -1;
        if (length < 0 || uint32_t(length) >= assman::kCollectionFilenameSize) {
            OSReport("World stream \"%s\": collection 0x%016llx has no usable data file name\n", mFilename, Hex(id));
        } else {
            mAssetStreamer->AddCollection(id, path, uint32_t(record.mOffset), int32_t(uint32_t(record.mNumAssets)),
                                          int32_t(uint32_t(record.mSize)), assman::eStreamFormat(format));
        }
        const uint64_t parent = record.mParentID;
        if (parent != assman::kInvalidCollectionID) mAssetStreamManager->AddParent(id, parent);
    }
    mCollectionsLoaded = 1;
    return true;
}

bool cGameStream::ApplyTable(const uint8_t* data, uint32_t size) {
    if (size < sizeof(assets::tWorldStreamTableHeader)) return Fail("the table is shorter than its header"), false;
    const auto* header = reinterpret_cast<const assets::tWorldStreamTableHeader*>(data);
    const uint32_t m = header->mNumAssets;
    if (uint64_t(m) * sizeof(assets::tWorldStreamAssetRecord) > size - sizeof *header)
        return Fail("the table is shorter than its asset count"), false;
    const auto* records = reinterpret_cast<const assets::tWorldStreamAssetRecord*>(data + sizeof *header);
    for (uint32_t i = 0; i < m; ++i)
        for (int k = 0; k < zt::kNumResourceBlocks; ++k)
            if (!IsPowerOfTwo(records[i].mDescriptor[2 * k + 1])) return Fail("an asset's alignment is not a power of two"), false;
    mNumAssets = m;
    mAssetIDVector.resize(m);
    assman::cAssetManager* manager = mAssetStreamer->GetAssetManager();
    for (uint32_t i = 0; i < m; ++i) {
        const auto& record = records[i];
        zt::ResourceDescriptor descriptor;
        for (int k = 0; k < zt::kNumResourceBlocks; ++k)
            descriptor.m_baseResourceDescriptors[k] = {record.mDescriptor[2 * k], record.mDescriptor[2 * k + 1]};
        const assman::cAssetID id = record.mAssetID.get();
        manager->AddAssetInfo(id, assman::cAssetInfo(assman::cAssetType(record.mAssetType.get()), descriptor));
        mAssetIDVector[i] = id;
    }
    mAssetInfoLoaded = 1;
    return true;
}

void cGameStream::Update() {
    uint32_t size = 0;
    bool failed = false;
    switch (mState.load()) {
    case kGameStreamState_Load:
        if (mUnload.load()) mState.store(kGameStreamState_Unload);
        else if (StartRead(assets::kWorldStreamMapExtension)) mState.store(kGameStreamState_LoadingMap);
        break;  // with every loader operation in use the read starts on a later update
    case kGameStreamState_LoadingMap: {
        void* data = TakeRead(&size, &failed);
        if (failed) {
            Fail("its map cannot be read");
        } else if (data) {
            if (mUnload.load()) mState.store(kGameStreamState_Unload);
            else if (ApplyMap(static_cast<const uint8_t*>(data), size)) mState.store(kGameStreamState_LoadingTOC);
            FreeData(data);
        }
        break;
    }
    case kGameStreamState_LoadingTOC: {
        if (!mASyncOp) {
            StartRead(assets::kWorldStreamTableExtension);
            break;
        }
        void* data = TakeRead(&size, &failed);
        if (failed) {
            Fail("its table cannot be read");
        } else if (data) {
            if (mUnload.load()) mState.store(kGameStreamState_Unload);
            else if (ApplyTable(static_cast<const uint8_t*>(data), size)) mState.store(kGameStreamState_Loaded);
            FreeData(data);
        }
        break;
    }
    case kGameStreamState_Loaded:
    case kGameStreamState_Failed:
        if (mUnload.load()) mState.store(kGameStreamState_Unload);
        break;
    case kGameStreamState_Unload:
        if (mCollectionsLoaded)
            for (uint32_t i = 0; i < mNumCollections; ++i) {
                mAssetStreamer->RemCollection(mCollectionVector[i].mID);
                mAssetStreamManager->RemParent(mCollectionVector[i].mID);
            }
        if (mAssetInfoLoaded)
            for (uint32_t i = 0; i < mNumAssets; ++i) mAssetStreamer->GetAssetManager()->RemoveAssetInfoRef(mAssetIDVector[i]);
        mCollectionsLoaded = mAssetInfoLoaded = 0;
        mState.store(kGameStreamState_Unloading);
        break;
    case kGameStreamState_Unloading:
        mState.store(kGameStreamState_Unloaded);
        break;
    case kGameStreamState_Idle:
    case kGameStreamState_Unloaded:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Parent callbacks

void cLoadParentCollectionRequestCallback::OnComplete(assman::cAssetID id) { mAssetStreamManager->OnLoadParentComplete(id); }

void cUnloadParentCollectionRequestCallback::OnComplete(assman::cAssetID id) {
    mAssetStreamManager->OnUnloadParentComplete(id);
}

void cParentCollectionLoadedCallback::OnComplete(assman::cAssetID) { dizov::Delete(this); }

void cParentCollectionUnloadedCallback::OnComplete(assman::cAssetID id) {
    // Only this collection's own reference: its ancestors were released by the child unload that
    // walked up to it, one reference per level.
    mAssetStreamManager->GetAssetStreamer()->UnloadCollection(id, nullptr);
    dizov::Delete(this);
}

// ---------------------------------------------------------------------------------------------
// The manager

cAssetStreamManager::cAssetStreamManager(assman::cAssetStreamer* streamer, dizov::FileLoader* loader,
                                         Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                                         Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : mAssetStreamer(streamer),
      mFileLoader(loader),
      mLoadParentCollectionCallback(this),
      mUnloadParentCollectionCallback(this),
      mSimThreadBroadcaster(sim),
      mPresThreadBroadcaster(pres) {
    for (cGameStream& stream : mGameStreamArray) {
        stream.Clear(this, streamer, loader);
        mFreeGameStreamVector[mNumFreeGameStreams++] = &stream;
    }
}

cAssetStreamManager::~cAssetStreamManager() {
    // A stream still reading must give its operation back to the loader.
    for (cGameStream& stream : mGameStreamArray)
        if (stream.mASyncOp) stream.mASyncOp->Release(nullptr, nullptr);
}

cGameStream* cAssetStreamManager::AllocGameStream() {
    mFreeGameStreamVectorMutex.Lock();
    cGameStream* stream = mNumFreeGameStreams > 0 ? mFreeGameStreamVector[--mNumFreeGameStreams] : nullptr;
    mFreeGameStreamVectorMutex.Unlock();
    if (stream) stream->Clear(this, mAssetStreamer, mFileLoader);
    return stream;
}

void cAssetStreamManager::FreeGameStream(cGameStream* stream) {
    mFreeGameStreamVectorMutex.Lock();
    mFreeGameStreamVector[mNumFreeGameStreams++] = stream;
    mFreeGameStreamVectorMutex.Unlock();
}

assman::cHashedID cAssetStreamManager::LoadStream(const char* streamPath, const char* filename) {
    cGameStream* stream = AllocGameStream();
    if (!stream) {
        OSReport("World stream \"%s\" not opened: %d streams are open or closing\n", filename ? filename : "",
                 kNumGameStreams);
        return assman::cHashedID(assman::kInvalidHashID);
    }
    const assman::cHashedID id = stream->Load(streamPath, filename);
    mGameStreamMapMutex.Lock();
    mActiveGameStreamListMutex.Lock();
    mGameStreamMap.Insert(id, stream);
    (mActiveTail ? mActiveTail->mNext : mActiveHead) = stream;
    mActiveTail = stream;
    mActiveGameStreamListMutex.Unlock();
    mGameStreamMapMutex.Unlock();
    return id;
}

cGameStream* cAssetStreamManager::FindStream(assman::cHashedID id) {
    cGameStream** found = mGameStreamMap.Find(id);
    if (!found) OSReport("World stream 0x%016llx is not open\n", Hex(id));
    return found ? *found : nullptr;
}

void cAssetStreamManager::UnloadStream(assman::cHashedID id) {
    mGameStreamMapMutex.Lock();
    if (cGameStream* stream = FindStream(id)) {
        mGameStreamMap.Erase(id);
        stream->mUnload.store(1);
    }
    mGameStreamMapMutex.Unlock();
}

bool cAssetStreamManager::IsStreamInState(assman::cHashedID id, eGameStreamState state) {
    mGameStreamMapMutex.Lock();
    cGameStream* stream = FindStream(id);
    const bool in = stream && stream->mState.load() == state;
    mGameStreamMapMutex.Unlock();
    return in;
}

bool cAssetStreamManager::IsStreamLoaded(assman::cHashedID id) { return IsStreamInState(id, kGameStreamState_Loaded); }
bool cAssetStreamManager::IsStreamFailed(assman::cHashedID id) { return IsStreamInState(id, kGameStreamState_Failed); }

bool cAssetStreamManager::IsStreamUnloaded(assman::cHashedID id) {
    mActiveGameStreamListMutex.Lock();
    bool active = false;
    for (cGameStream* s = mActiveHead; s && !active; s = s->mNext) active = uint64_t(s->mStreamID) == uint64_t(id);
    mActiveGameStreamListMutex.Unlock();
    return !active;
}

cGameStream::tCollectionVector cAssetStreamManager::GetCollectionVector(assman::cHashedID id) {
    cGameStream::tCollectionVector copy;
    mGameStreamMapMutex.Lock();
    if (cGameStream* stream = FindStream(id)) {
        mActiveGameStreamListMutex.Lock();  // the update writes the vector under it
        copy = stream->mCollectionVector;
        mActiveGameStreamListMutex.Unlock();
    }
    mGameStreamMapMutex.Unlock();
    return copy;
}

void cAssetStreamManager::Update() {
    if (mLockStreamManagerUpdate.SetValue(1) == 1) return;  // another thread is updating
    mAssetStreamer->Update();
    mActiveGameStreamListMutex.Lock();
    cGameStream** link = &mActiveHead;
    cGameStream* previous = nullptr;
    while (cGameStream* stream = *link) {
        stream->Update();
        if (stream->mState.load() != kGameStreamState_Unloaded) {
            previous = stream;
            link = &stream->mNext;
            continue;
        }
        *link = stream->mNext;
        if (mActiveTail == stream) mActiveTail = previous;
        stream->mNext = nullptr;
        FreeGameStream(stream);
    }
    mLockStreamManagerUpdate.SetValue(0);
    mActiveGameStreamListMutex.Unlock();
}

bool cAssetStreamManager::GetParent(assman::cAssetID child, assman::cAssetID* parent) {
    mParentCollectionMapMutex.Lock();
    const uint64_t* found = mParentCollectionMap.Find(child);
    if (found && parent) *parent = *found;
    mParentCollectionMapMutex.Unlock();
    return found != nullptr;
}

bool cAssetStreamManager::AddParent(assman::cAssetID child, assman::cAssetID parent) {
    mParentCollectionMapMutex.Lock();
    // Walk up from the parent: reaching the child means the link would close a loop.
    bool loop = uint64_t(child) == uint64_t(parent);
    uint64_t at = parent;
    for (uint32_t depth = 0; !loop && depth < kMaxParentDepth; ++depth) {
        const uint64_t* up = mParentCollectionMap.Find(at);
        if (!up) break;
        at = *up;
        loop = at == uint64_t(child);
    }
    const bool added = !loop && mParentCollectionMap.Insert(child, parent);
    mParentCollectionMapMutex.Unlock();
    if (loop)
        OSReport("Collection 0x%016llx: parent 0x%016llx refused, it would close a loop\n", Hex(child), Hex(parent));
    return added;
}

void cAssetStreamManager::RemParent(assman::cAssetID child) {
    mParentCollectionMapMutex.Lock();
    mParentCollectionMap.Erase(child);
    mParentCollectionMapMutex.Unlock();
}

uint32_t cAssetStreamManager::GetParentCount(assman::cAssetID parent) {
    const uint32_t* count = mParentCollectionCountMap.Find(parent);
    return count ? *count : 0;
}

void cAssetStreamManager::LoadCollection(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    assman::cAssetID parent;
    if (GetParent(id, &parent)) LoadCollection(parent, &mLoadParentCollectionCallback);  // oldest ancestor first
    mAssetStreamer->LoadCollection(id, callback);
}

void cAssetStreamManager::UnloadCollection(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    mAssetStreamer->UnloadCollection(id, callback);
    assman::cAssetID parent;
    if (GetParent(id, &parent)) UnloadCollection(parent, &mUnloadParentCollectionCallback);
}

void cAssetStreamManager::OnLoadParentComplete(assman::cAssetID id) {
    if (uint32_t* count = mParentCollectionCountMap.Find(id)) {
        ++*count;
        return;
    }
    mParentCollectionCountMap.Insert(id, 1);
    auto* first = new (dizov::kMemCategory_AssMan, "cParentCollectionLoadedCallback", 0) cParentCollectionLoadedCallback(this);
    auto* second = new (dizov::kMemCategory_AssMan, "cParentCollectionLoadedCallback", 0) cParentCollectionLoadedCallback(this);
    NotifyCollectionReg(id, first, second, false);
}

void cAssetStreamManager::OnUnloadParentComplete(assman::cAssetID id) {
    uint32_t* count = mParentCollectionCountMap.Find(id);
    if (!count) {
        OSReport("Parent collection 0x%016llx released but not held\n", Hex(id));
        return;
    }
    if (--*count > 0) return;
    mParentCollectionCountMap.Erase(id);
    auto* first = new (dizov::kMemCategory_AssMan, "cParentCollectionUnloadedCallback", 0) cParentCollectionUnloadedCallback(this);
    auto* second = new (dizov::kMemCategory_AssMan, "cParentCollectionUnloadedCallback", 0) cParentCollectionUnloadedCallback(this);
    NotifyCollectionDReg(id, first, second);
}

void cAssetStreamManager::NotifyCollectionReg(assman::cAssetID id, assman::cAssetRequestCallback* simCallback,
                                              assman::cAssetRequestCallback* presCallback, bool deferred) {
    mAssetStreamer->UpCollectionLoadedCount(id);
    // Held across both (the mutex is recursive) so that the callback message follows its
    // registration directly.
    mSimThreadBroadcaster.mMutex.Lock();
    cMsgAssetSimRegCollection reg(id);
    mSimThreadBroadcaster.Post(reg);
    cMsgAssetSimCallback simDone(id, simCallback);
    mSimThreadBroadcaster.Post(simDone);
    mSimThreadBroadcaster.mMutex.Unlock();
    cMsgAssetPresCollection pres(id, 1, presCallback, deferred);
    mPresThreadBroadcaster.Post(pres);
    mAssetStreamer->UpCollectionLoadedCount(id);
}

void cAssetStreamManager::NotifyCollectionDReg(assman::cAssetID id, assman::cAssetRequestCallback* simCallback,
                                               assman::cAssetRequestCallback* presCallback) {
    mSimThreadBroadcaster.mMutex.Lock();
    cMsgAssetSimDRegCollection dreg(id);
    mSimThreadBroadcaster.Post(dreg);
    cMsgAssetSimCallback simDone(id, simCallback);
    mSimThreadBroadcaster.Post(simDone);
    mSimThreadBroadcaster.mMutex.Unlock();
    cMsgAssetPresCollection pres(id, 0, presCallback, false);
    mPresThreadBroadcaster.Post(pres);
}
