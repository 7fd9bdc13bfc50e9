#include "assets/AssetActivationManager.h"

#include <cstring>

#include "assets/VykAssetManager.h"
#include "assman/Asset.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/FileSystem.h"

using zt::core::arena::Arena;
using zt::core::arena::kArenaRecordSize;
using zt::core::filesys::AsyncOp;
using zt::core::filesys::OPSTATUS_COMPLETE;

const dizov::MemCategoryID cAssetActivationManager::kAssetMemCategory{"Assets"};

namespace {

constexpr uint32_t kReadMode = 0;

cAssetActivationManager::tActiveRequest* ActiveOf(AsyncOp* op) {
    return static_cast<cAssetActivationManager::tActiveRequest*>(op->mContext);
}

void SetState(cAssetActivationManager::tActiveRequest* active, cAssetActivationManager::eRequestState state) {
    active->mRequest.mState.store(state);
}

void CopyName(char (&to)[cAssetActivationManager::kMaxFilename], const char* from) {
    const size_t n = strnlen(from, cAssetActivationManager::kMaxFilename - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

// ---- Requests ----

cAssetActivationManager::tRequest& cAssetActivationManager::tRequest::operator=(const tRequest& other) {
    std::memcpy(mFilename, other.mFilename, sizeof mFilename);
    mAssetID = other.mAssetID;
    mRequestCallback = other.mRequestCallback;
    mState.store(other.mState.load());
    mGarbageStamp = other.mGarbageStamp;
    mAllocator = other.mAllocator;
    return *this;
}

cAssetActivationManager::tActiveRequest::tActiveRequest() {
    mArenaLoadedCallback.mActiveRequest = this;
    mArenaUnloadedCallback.mActiveRequest = this;
    mRegArenaCallback.mActiveRequest = this;
    mDRegArenaCallback.mActiveRequest = this;
}

// ---- Construction ----

cAssetActivationManager::cAssetActivationManager(uint32_t requestSlots, cVykAssetManager& assetManager)
    : mAssetManager(assetManager) {
    mRequestVector.reserve(requestSlots);
    mActiveRequestVector.reserve(kMaxActiveRequests);
    mFreeRequestBuffer.reserve(kMaxActiveRequests);
    for (tActiveRequest& active : mRequestBuffer) mFreeRequestBuffer.push_back(&active);
}

// A header read still under way runs its callbacks on the file system's thread, on the request's
// own operation and state: they are waited for (a bounded while) before those go.
cAssetActivationManager::~cAssetActivationManager() {
    constexpr uint32_t kEndWaitSleeps = 2000;
    for (uint32_t i = 0; i < kEndWaitSleeps; ++i) {
        bool reading = false;
        for (const tActiveRequest* active : mActiveRequestVector)
            reading |= active->mRequest.mState.load() == kLoadingArenaHeader;
        if (!reading) break;
        Qe::Thread::ThreadSleep(1);
    }
}

// ---- Requests from any thread ----

void cAssetActivationManager::Enqueue(const char* filename, assman::cAssetID id, zt::IResourceAllocator* allocator,
                                      assman::cAssetRequestCallback* callback, eRequestState state) {
    tRequest request;
    if (!filename) filename = "";
    // A name that does not fit is refused when the request is worked on, in its turn.
    if (state == kLoad && std::strlen(filename) >= kMaxFilename) state = kLoadingArenaFailed;
    else CopyName(request.mFilename, filename);
    request.mAssetID = id;
    request.mRequestCallback = callback;
    request.mState.store(state);
    request.mAllocator = allocator;
    mRequestMutex.Lock();
    mRequestVector.push_back(request);
    mRequestMutex.Unlock();
}

assman::cAssetID cAssetActivationManager::LoadArenaAsset(const char* filename, zt::IResourceAllocator* allocator,
                                                         assman::cAssetRequestCallback* callback) {
    const assman::cAssetID id = assman::HashName64(filename ? filename : "");
    Enqueue(filename, id, allocator, callback, kLoad);
    return id;
}

void cAssetActivationManager::LoadArenaAsset(const char* filename, assman::cAssetID id, zt::IResourceAllocator* allocator,
                                             assman::cAssetRequestCallback* callback) {
    Enqueue(filename, id, allocator, callback, kLoad);
}

void cAssetActivationManager::LoadArenaAsset(assman::cAssetID id, zt::IResourceAllocator* allocator,
                                             assman::cAssetRequestCallback* callback) {
    Enqueue("", id, allocator, callback, kLoad);
}

void cAssetActivationManager::UnloadArenaAsset(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    Enqueue("", id, nullptr, callback, kUnload);
}

bool cAssetActivationManager::IsPendingRequests() {
    mRequestMutex.Lock();
    const bool pending = !mRequestVector.empty() || mActiveCount.load() != 0;
    mRequestMutex.Unlock();
    return pending;
}

// ---- Update ----

void cAssetActivationManager::Update() {
    do {
        TakeQueuedRequests();
    } while (UpdateRequests());
}

bool cAssetActivationManager::IsActive(assman::cAssetID id) const {
    for (const tActiveRequest* active : mActiveRequestVector)
        if (active->mRequest.mAssetID == id) return true;
    return false;
}

void cAssetActivationManager::TakeQueuedRequests() {
    if (mActiveRequestVector.size() >= kMaxActiveRequests) return;
    mRequestMutex.Lock();
    for (auto it = mRequestVector.begin(); it != mRequestVector.end() && mActiveRequestVector.size() < kMaxActiveRequests;) {
        if (IsActive(it->mAssetID)) {
            ++it;
            continue;
        }
        tActiveRequest* active = mFreeRequestBuffer.back();
        mFreeRequestBuffer.pop_back();
        active->mRequest = *it;
        active->mFileHandle = nullptr;
        active->mFileSize = 0;
        active->mHeaderDescriptor = zt::ResourceDescriptor();
        active->mHoldsReference = false;
        if (active->mRequest.mFilename[0]) RememberFilename(active->mRequest);
        mActiveRequestVector.push_back(active);
        mActiveCount.store(uint32_t(mActiveRequestVector.size()));
        it = mRequestVector.erase(it);
    }
    mRequestMutex.Unlock();
}

void cAssetActivationManager::RememberFilename(const tRequest& request) {
    tFilename name;
    CopyName(name.mName, request.mFilename);
    if (tFilename* known = mFilenames.Find(request.mAssetID)) *known = name;
    else mFilenames.Insert(request.mAssetID, name);  // memory short: loads by id alone fail
}

bool cAssetActivationManager::UpdateRequests() {
    bool finished = false;
    for (size_t i = 0; i < mActiveRequestVector.size();) {
        tActiveRequest* active = mActiveRequestVector[i];
        if (!UpdateRequest(active)) {
            ++i;
            continue;
        }
        mActiveRequestVector.erase(mActiveRequestVector.begin() + ptrdiff_t(i));
        mActiveCount.store(uint32_t(mActiveRequestVector.size()));
        mFreeRequestBuffer.push_back(active);
        finished = true;
    }
    return finished;
}

bool cAssetActivationManager::UpdateRequest(tActiveRequest* active) {
    tRequest& r = active->mRequest;
    const assman::cAssetID id = r.mAssetID;
    assman::cAssetRequestCallback* callback = r.mRequestCallback;
    switch (r.mState.load()) {
    case kLoad:
        if (mAssetRefCounter.AddAsset(id)) {
            active->mHoldsReference = true;
            return StartLoad(active);
        }
        if (mAssetRefCounter.GetCount(id) == 0) return EndFailed(active);  // no node for a new id
        if (callback) callback->OnComplete(id);
        AssetAdded(id);
        return true;
    case kLoadingArenaHeaderComplete:
        mAssetManager.AddAssetInfo(id, assman::cAssetInfo(assman::kAssetType_Arena, active->mHeaderDescriptor));
        SetState(active, kLoadingArenaAsset);
        LoadArena(active);
        mAssetManager.RemoveAssetInfoRef(id);  // the loader holds its own reference
        return false;
    case kLoadingArenaFailed:
        return EndFailed(active);
    case kLoadingArenaAssetComplete:
        SetState(active, kActArenaAsset);
        AssetAct(id, &active->mRegArenaCallback);
        return false;
    case kActArenaAssetComplete:
        AssetLoaded(id);
        if (callback) callback->OnComplete(id);
        AssetAdded(id);
        return true;
    case kUnload:
        if (mAssetRefCounter.RemAsset(id)) {
            SetState(active, kUnloadingArenaAsset);
            mAssetManager.UnloadAsset(id, &active->mArenaUnloadedCallback);
            return false;
        }
        if (callback) callback->OnComplete(id);
        AssetRemoved(id);
        return true;
    case kUnloadingArenaAssetComplete:
        SetState(active, kDActArenaAsset);
        AssetDAct(id, &active->mDRegArenaCallback);
        return false;
    case kDActArenaAssetGarbageCollect:
        r.mGarbageStamp = uint32_t(mAssetManager.GetGarbageCollectIndex()) + 3u;
        SetState(active, kDActArenaAssetGarbageCollectWait);
        return false;
    case kDActArenaAssetGarbageCollectWait:
        if (r.mGarbageStamp < uint32_t(mAssetManager.GetGarbageReleaseIndex())) SetState(active, kDActArenaAssetComplete);
        return false;
    case kDActArenaAssetComplete:
        if (callback) callback->OnComplete(id);
        AssetRemoved(id);
        AssetUnloaded(id);
        return true;
    default:
        return false;  // waiting for a callback
    }
}

// The first reference: read the arena through the asset loader, after its header when the asset
// manager does not know its size yet.
bool cAssetActivationManager::StartLoad(tActiveRequest* active) {
    tRequest& r = active->mRequest;
    if (!r.mFilename[0]) {
        const tFilename* known = mFilenames.Find(r.mAssetID);
        if (!known) return EndFailed(active);  // nothing says which file holds it
        CopyName(r.mFilename, known->mName);
    }
    if (mAssetManager.GetAssetInfo(r.mAssetID)) {
        SetState(active, kLoadingArenaAsset);
        LoadArena(active);
        return false;
    }
    SetState(active, kLoadingArenaHeader);
    active->mASyncOp.Open(r.mFilename, kReadMode, OpenedCallback, active);
    return false;
}

void cAssetActivationManager::LoadArena(tActiveRequest* active) {
    tRequest& r = active->mRequest;
    // With a callback the loader refuses only after calling its OnFail: the state is failed then.
    if (!mAssetManager.LoadAsset(r.mFilename, r.mAssetID, assman::kAssetType_Arena, &active->mArenaLoadedCallback,
                                 r.mAllocator))
        SetState(active, kLoadingArenaFailed);
}

bool cAssetActivationManager::EndFailed(tActiveRequest* active) {
    const assman::cAssetID id = active->mRequest.mAssetID;
    if (active->mHoldsReference) mAssetRefCounter.RemAsset(id);
    active->mHoldsReference = false;
    AssetMissing(id);
    if (assman::cAssetRequestCallback* callback = active->mRequest.mRequestCallback) callback->OnFail(id);
    return true;
}

// ---- The header read, on the file system's device thread ----

void cAssetActivationManager::OpenedCallback(AsyncOp* op) {
    tActiveRequest* active = ActiveOf(op);
    if (op->mStatus.load() != OPSTATUS_COMPLETE || !op->mFileHandle) {
        SetState(active, kLoadingArenaFailed);  // nothing was opened
        return;
    }
    active->mFileHandle = op->mFileHandle;
    active->mFileSize = zt::core::filesys::GetSize(active->mFileHandle);
    op->Read(active->mFileHandle, &active->mHeader, 0, kArenaRecordSize, ReadCallback, active);
}

void cAssetActivationManager::ReadCallback(AsyncOp* op) {
    tActiveRequest* active = ActiveOf(op);
    // Reads complete short at the end of the file; the header then sizes the allocation, so it is
    // checked against the file it came from before anything trusts it.
    const bool sound = op->mStatus.load() == OPSTATUS_COMPLETE && op->mTotalBytes == kArenaRecordSize &&
                       active->mFileSize <= 0xFFFFFFFFull &&
                       Arena::CheckFile(&active->mHeader, uint32_t(active->mFileSize), &active->mHeaderDescriptor);
    zt::core::filesys::Handle* handle = active->mFileHandle;
    active->mFileHandle = nullptr;
    op->Close(handle, sound ? ClosedCallback : FailedClosedCallback, active);
}

void cAssetActivationManager::ClosedCallback(AsyncOp* op) { SetState(ActiveOf(op), kLoadingArenaHeaderComplete); }

void cAssetActivationManager::FailedClosedCallback(AsyncOp* op) { SetState(ActiveOf(op), kLoadingArenaFailed); }
