#include "dataman/DataTracker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dataman/DataSys.h"
#include "thread/Mutex.h"

namespace DataSystem {

namespace {
constexpr uint32_t kMinBudget = 16;
constexpr uint32_t kMaxBudget = 0xFFF0;  // the largest multiple of 16 whose slots stay below 0xFFFF
}  // namespace

// ---- DataBufferManager

bool DataBufferManager::Add(DataBuffer* buffer) {
    if (mNumBuffers >= kMaxDataBuffers) return false;
    mBuffers[mNumBuffers++] = buffer;
    return true;
}

void DataBufferManager::Purge() {
    for (uint32_t i = 0; i < mNumBuffers; ++i) DestroyDataBuffer(mBuffers[i]);
    mBuffers.fill(nullptr);
    mNumBuffers = 0;
}

// ---- PinnedFrameManager

void PinnedFrameManager::ResetSystem() {
    for (uint32_t i = 0; i < kMaxPins; ++i) {
        mPins[i] = PinInfo{};
        mPins[i].pinmask = 1u << i;
    }
    mCurPinID = 0;
    mActivePins = 0;
}

int32_t PinnedFrameManager::RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional) {
    PinInfo* pin = nullptr;
    for (PinInfo& p : mPins)
        if (p.pinID == -1) {
            pin = &p;
            break;
        }
    if (!pin || mDTracker->IsEmpty()) return -1;
    const uint32_t first = mDTracker->GetClosestIndexToFrameNumber(firstFrameNumber, false);
    uint32_t last = mDTracker->ShuffleForwardToClosestIndexToFrameNumber(first, lastFrameNumber);
    const uint32_t newest = mDTracker->GetState().mLastValidFrameIndex;
    while (additional > 0 && last != newest) {
        const uint32_t next = mDTracker->ShuffleForward(last);
        if (next == last || !mDTracker->Header(next).IsAlive()) break;
        last = next;
        --additional;
    }
    if (!mDTracker->PinFrames(pin->pinmask, first, last, additional)) return -1;
    pin->pinID = mCurPinID++;
    pin->startframeindex = first;
    pin->endframeindex = last;
    pin->startframenumber = mDTracker->Header(first).GetFrameNumber();
    pin->endframenumber = mDTracker->Header(last).GetFrameNumber();
    pin->additionalframestopin = std::max(additional, 0);
    ++mActivePins;
    return pin->pinID;
}

void PinnedFrameManager::ReleasePin(int32_t pinId) {
    for (uint32_t i = 0; i < kMaxPins; ++i) {
        if (pinId < 0 || mPins[i].pinID != pinId) continue;
        mDTracker->UnpinFrames(mPins[i].pinmask);
        mPins[i] = PinInfo{};
        mPins[i].pinmask = 1u << i;
        --mActivePins;
        return;
    }
}

void PinnedFrameManager::OnFrameStored(uint32_t slot) {
    for (PinInfo& p : mPins) {
        if (p.pinID == -1 || p.additionalframestopin <= 0) continue;
        mDTracker->PinStoredFrame(p.pinmask, slot);
        p.endframeindex = slot;
        p.endframenumber = mDTracker->Header(slot).GetFrameNumber();
        --p.additionalframestopin;
    }
}

const PinnedFrameManager::PinInfo* PinnedFrameManager::Find(int32_t pinId) const {
    if (pinId < 0) return nullptr;
    for (const PinInfo& p : mPins)
        if (p.pinID == pinId) return &p;
    return nullptr;
}

uint32_t PinnedFrameManager::GetPinStartFrame(int32_t pinId) const {
    const PinInfo* p = Find(pinId);
    return p ? p->startframenumber : kInvalidFrameNumber;
}

uint32_t PinnedFrameManager::GetPinEndFrame(int32_t pinId) const {
    const PinInfo* p = Find(pinId);
    return p ? p->endframenumber : kInvalidFrameNumber;
}

const PinnedFrameManager::PinInfo* PinnedFrameManager::FindPinContaining(uint32_t frameNumber) const {
    for (const PinInfo& p : mPins)
        if (p.pinID != -1 && p.startframenumber <= frameNumber && frameNumber <= p.endframenumber) return &p;
    return nullptr;
}

// ---- DataTracker: set-up

uint32_t DataTracker::SizeBudget(int32_t frameBudget) {
    uint32_t budget = frameBudget < int32_t(kMinBudget) ? kMinBudget : uint32_t(frameBudget);
    budget = std::min(budget, kMaxBudget);
    while ((20 * budget) % 64 != 0) --budget;
    return budget;
}

DataTracker::DataTracker(int32_t ramRemaining, int32_t frameBudget, uint32_t bufferBytes, float pinRatio)
    : mDesiredPinRatio(pinRatio), mDesiredRAMRemaining(ramRemaining), mDesiredBufferSize(bufferBytes) {
    uint32_t budget = SizeBudget(frameBudget);
    for (uint32_t attempt : {budget, kMinBudget}) {
        mFrameHeaders = static_cast<FrameHeader*>(
            DataSys_Alloc(sizeof(FrameHeader) * attempt, "DataMan:FrameHeaders", kDataSysAlloc_Permanent));
        mMiscSortingCollection = static_cast<uint16_t*>(
            DataSys_Alloc(sizeof(uint16_t) * attempt, "DataMan:SortingCollection", kDataSysAlloc_Permanent));
        budget = attempt;
        if (mFrameHeaders && mMiscSortingCollection) break;
        DataSys_Free(mFrameHeaders);
        DataSys_Free(mMiscSortingCollection);
        mFrameHeaders = nullptr;
        mMiscSortingCollection = nullptr;
    }
    if (!mFrameHeaders) {
        // Out of memory: a store of no slots that refuses every frame.
        static FrameHeader sNoHeaders[1];
        static uint16_t sNoSorting[1];
        mFrameHeaders = sNoHeaders;
        mMiscSortingCollection = sNoSorting;
        budget = 0;
        mOwnsHeaders = false;
    }
    mSerializeState.mMaxFramesTracked = budget;
    for (uint32_t i = 0; i < budget; ++i) new (&mFrameHeaders[i]) FrameHeader();
    mSizeofFrameHeaders = uint32_t(sizeof(FrameHeader)) * mSerializeState.mMaxFramesTracked;
    ResetSystem();
}

DataTracker::~DataTracker() {
    Purge();
    mDataBufferManager.Purge();
    if (!mOwnsHeaders) return;
    DataSys_Free(mFrameHeaders);
    DataSys_Free(mMiscSortingCollection);
}

void DataTracker::Ready(bool) {
    if (!mPinnedFrameManager) {
        void* memory = DataSys_Alloc(sizeof(PinnedFrameManager), "DataMan:PinnedFrameManager", kDataSysAlloc_Permanent);
        if (memory) mPinnedFrameManager = new (memory) PinnedFrameManager(this);
    }
    if (mDataBufferManager.GetNumBuffers() != 0) return;
    // Holding the RAM that must stay free while the buffers are taken keeps them out of it.
    void* hold = mDesiredRAMRemaining > 0
                     ? DataSys_Alloc(size_t(mDesiredRAMRemaining), "DataSysHoldRAM", kDataSysAlloc_Temporary)
                     : nullptr;
    const uint32_t size = std::min(mDesiredBufferSize, kMaxDataBufferSize);
    while (size > 0 && mActualBufferSize < mDesiredBufferSize && mDataBufferManager.GetNumBuffers() < kMaxDataBuffers) {
        DataBuffer* buffer = CreateDataBuffer(int32_t(size));
        if (!buffer) break;
        mDataBufferManager.Add(buffer);
        mActualBufferSize += size;
    }
    DataSys_Free(hold);
}

void DataTracker::Purge() {
    if (!mPinnedFrameManager) return;
    mPinnedFrameManager->~PinnedFrameManager();
    DataSys_Free(mPinnedFrameManager);
    mPinnedFrameManager = nullptr;
}

void DataTracker::ResetSystem() {
    mSerializeState.mTotalPinnedDataSize = 0;
    mSerializeState.mHeadFrameIndex = 0;
    mSerializeState.mTailFrameIndex = 0;
    mSerializeState.mLastValidFrameIndex = kInvalidFrameIndex;
    mLastPinnedFrameIndex = kInvalidFrameIndex;
    mNumTimesFramesLooped = 0;
    mLastFrameIndexInDataBuffer.fill(uint16_t(kInvalidFrameIndex));
    mFirstFrameIndexInDataBuffer.fill(uint16_t(kInvalidFrameIndex));
    for (uint32_t i = 0; i < mSerializeState.mMaxFramesTracked; ++i) mFrameHeaders[i].Init();
    mNumFramesSubmitted = 0;
    mTotalCompressedDataWritten = 0;
    mMaxFrameSize = 0;
    mTotalUncompressedDataSubmitted = 0;
    mAverageFrameSize = 0.0f;
    if (mPinnedFrameManager) mPinnedFrameManager->ResetSystem();
}

uint32_t DataTracker::GetBufferSize() const {
    const DataBuffer* b = mDataBufferManager.GetBuffer(0);
    return b ? uint32_t(b->GetBufferSize()) : 0;
}

const uint8_t* DataTracker::FrameBytes(uint32_t slot) const {
    if (slot >= mSerializeState.mMaxFramesTracked) return nullptr;
    const FrameHeader& h = mFrameHeaders[slot];
    const DataBuffer* b = mDataBufferManager.GetBuffer(h.GetDataBufferID());
    if (!b || uint64_t(h.GetDataLocation()) + h.GetDataStoredSize() > uint64_t(b->GetBufferSize())) return nullptr;
    return b->GetData() + h.GetDataLocation();
}

// ---- chains

void DataTracker::AppendToBufferChain(uint32_t slot) {
    FrameHeader& h = mFrameHeaders[slot];
    const uint32_t id = h.GetDataBufferID();
    const uint32_t last = mLastFrameIndexInDataBuffer[id];
    h.SetPrevFrameInDB(last);
    h.SetNextFrameInDB(kInvalidFrameIndex);
    if (last != kInvalidFrameIndex) mFrameHeaders[last].SetNextFrameInDB(slot);
    else mFirstFrameIndexInDataBuffer[id] = uint16_t(slot);
    mLastFrameIndexInDataBuffer[id] = uint16_t(slot);
}

void DataTracker::RemoveFromBufferChain(uint32_t slot) {
    FrameHeader& h = mFrameHeaders[slot];
    const uint32_t id = h.GetDataBufferID();
    const uint32_t prev = h.GetPrevFrameInDB();
    const uint32_t next = h.GetNextFrameInDB();
    const bool listed = prev != kInvalidFrameIndex || next != kInvalidFrameIndex || mFirstFrameIndexInDataBuffer[id] == slot;
    if (!listed) return;
    if (prev != kInvalidFrameIndex) mFrameHeaders[prev].SetNextFrameInDB(next);
    else if (mFirstFrameIndexInDataBuffer[id] == slot) mFirstFrameIndexInDataBuffer[id] = uint16_t(next);
    if (next != kInvalidFrameIndex) mFrameHeaders[next].SetPrevFrameInDB(prev);
    else if (mLastFrameIndexInDataBuffer[id] == slot) mLastFrameIndexInDataBuffer[id] = uint16_t(prev);
    h.SetPrevFrameInDB(kInvalidFrameIndex);
    h.SetNextFrameInDB(kInvalidFrameIndex);
}

void DataTracker::UnlinkTime(uint32_t slot) {
    FrameHeader& h = mFrameHeaders[slot];
    const uint32_t prev = h.GetPrevFrameIndex();
    const uint32_t next = h.GetNextFrameIndex();
    if (prev != kInvalidFrameIndex && mFrameHeaders[prev].GetNextFrameIndex() == slot)
        mFrameHeaders[prev].SetNextFrameIndex(next);
    if (next != kInvalidFrameIndex && mFrameHeaders[next].GetPrevFrameIndex() == slot)
        mFrameHeaders[next].SetPrevFrameIndex(prev);
    h.SetPrevFrameIndex(kInvalidFrameIndex);
    h.SetNextFrameIndex(kInvalidFrameIndex);
}

void DataTracker::Release(uint32_t slot) {
    FrameHeader& h = mFrameHeaders[slot];
    if (h.IsPinned()) mSerializeState.mTotalPinnedDataSize -= std::min(mSerializeState.mTotalPinnedDataSize, h.GetDataStoredSize());
    UnlinkTime(slot);
    RemoveFromBufferChain(slot);
    h.SetAlive(false);
}

void DataTracker::SetTailInternal(uint32_t slot) {
    mSerializeState.mTailFrameIndex = slot;
    FrameHeader& t = mFrameHeaders[slot];
    const uint32_t p = t.GetPrevFrameIndex();
    if (p == kInvalidFrameIndex) return;
    FrameHeader& prev = mFrameHeaders[p];
    if (!prev.IsPinned()) {
        Release(p);
        t.SetPrevFrameIndex(kInvalidFrameIndex);
        return;
    }
    if (prev.IsPinned(t.GetPinSignature())) return;  // a pinned range stays walkable
    prev.SetNextFrameIndex(kInvalidFrameIndex);
    t.SetPrevFrameIndex(kInvalidFrameIndex);
}

// ---- adding a frame

void DataTracker::DropThrough(uint32_t slot) {
    const uint32_t stop = mFrameHeaders[slot].GetNextFrameIndex();
    for (uint32_t steps = 0; stop != kInvalidFrameIndex && mSerializeState.mTailFrameIndex != stop &&
                             steps < mSerializeState.mMaxFramesTracked; ++steps) {
        const uint32_t next = mFrameHeaders[mSerializeState.mTailFrameIndex].GetNextFrameIndex();
        if (next == kInvalidFrameIndex) break;
        SetTailInternal(next);
    }
}

bool DataTracker::HasUnpinnedSlotAfter(uint32_t slot) const {
    uint32_t s = NextSlot(slot);
    for (uint32_t i = 1; i < mSerializeState.mMaxFramesTracked; ++i, s = NextSlot(s))
        if (!mFrameHeaders[s].IsPinned()) return true;
    return false;
}

bool DataTracker::PlaceFrame(FrameHeader& head, uint32_t length, uint32_t maxAlignment) {
    const uint32_t numBuffers = mDataBufferManager.GetNumBuffers();
    const uint32_t bufferSize = GetBufferSize();
    uint32_t location = head.GetDataLocation();
    if (maxAlignment) location = (location + maxAlignment - 1) / maxAlignment * maxAlignment;
    head.SetLocation(location, numBuffers);
    // Each buffer may be tried from its start once more after a wrap; beyond that no buffer has room.
    uint32_t moves = 0;
    const uint32_t maxMoves = 2 * numBuffers + 2;
    // Rounding may carry a location past a buffer whose size is not a multiple of the alignment.
    auto roomAt = [&]() { return head.GetDataLocation() >= bufferSize ? 0u : bufferSize - head.GetDataLocation(); };
    while (moves <= maxMoves) {
        const uint32_t id = head.GetDataBufferID();
        if (roomAt() < length) {
            head.IncDBID(numBuffers);
            ++moves;
            continue;
        }
        uint32_t count = 0;
        for (uint32_t s = mFirstFrameIndexInDataBuffer[id]; s != kInvalidFrameIndex && count < mSerializeState.mMaxFramesTracked;
             s = mFrameHeaders[s].GetNextFrameInDB()) {
            const FrameHeader& f = mFrameHeaders[s];
            if (f.IsPinned() && f.GetDataLocation() + f.GetDataStoredSize() > head.GetDataLocation())
                mMiscSortingCollection[count++] = uint16_t(s);
        }
        std::sort(mMiscSortingCollection, mMiscSortingCollection + count, [this](uint16_t a, uint16_t b) {
            return mFrameHeaders[a].GetDataLocation() < mFrameHeaders[b].GetDataLocation();
        });
        uint32_t candidate = head.GetDataLocation();
        for (uint32_t i = 0; i < count; ++i) {
            const FrameHeader& pinned = mFrameHeaders[mMiscSortingCollection[i]];
            if (!pinned.IsInRegion(candidate, candidate + length)) break;
            candidate = (pinned.GetDataLocation() + pinned.GetDataStoredSize() + 3) & ~3u;
        }
        head.SetLocation(candidate, numBuffers);
        if (head.GetDataBufferID() != id) {
            ++moves;
            continue;
        }
        if (roomAt() < length) {
            head.IncDBID(numBuffers);
            ++moves;
            continue;
        }
        return true;
    }
    return false;
}

bool DataTracker::AddFrame(FrameHeader& head, const DataBuffer& frame, int32_t uncompressedBytes, Qe::Thread::Mutex* mutex) {
    const uint32_t slot = uint32_t(&head - mFrameHeaders);
    const uint32_t length = frame.GetCurrentLocation();
    const uint32_t bufferSize = GetBufferSize();
    if (slot != mSerializeState.mHeadFrameIndex || bufferSize == 0 || length > bufferSize ||
        length >= FrameHeader::kMaxLocation || !HasUnpinnedSlotAfter(slot))
        return false;
    const uint32_t savedLocation = head.GetDataLocation();
    const uint32_t savedBuffer = head.GetDataBufferID();
    if (!PlaceFrame(head, length, frame.GetMaxAlignment())) {
        head.SetDataBufferID(savedBuffer);  // back to where it was suggested
        head.SetLocation(savedLocation, mDataBufferManager.GetNumBuffers());
        return false;
    }
    if (mutex) mutex->Lock();
    StoreFrame(slot, length);
    mDataBufferManager.GetBuffer(head.GetDataBufferID())->WriteData(head.GetDataLocation(), frame.GetData(), int32_t(length));
    if (mutex) mutex->Unlock();
    ++mNumFramesSubmitted;
    mTotalUncompressedDataSubmitted += uint32_t(std::max(uncompressedBytes, 0));
    mTotalCompressedDataWritten += length;
    mMaxFrameSize = std::max(mMaxFrameSize, uint32_t(std::max(uncompressedBytes, 0)));
    mAverageFrameSize = float(mTotalUncompressedDataSubmitted / mNumFramesSubmitted);
    return true;
}

void DataTracker::StoreFrame(uint32_t slot, uint32_t length) {
    FrameHeader& h = mFrameHeaders[slot];
    h.SetAlive(true);
    h.SetDataStoredSize(length);
    const uint32_t newest = mSerializeState.mLastValidFrameIndex;
    // Frames of this buffer whose bytes the new frame takes go, with every frame older than them.
    const uint32_t id = h.GetDataBufferID();
    const uint32_t start = h.GetDataLocation();
    uint32_t overlapping = kInvalidFrameIndex;
    uint32_t guard = 0;
    for (uint32_t s = mLastFrameIndexInDataBuffer[id]; s != kInvalidFrameIndex && guard < mSerializeState.mMaxFramesTracked;
         s = mFrameHeaders[s].GetPrevFrameInDB(), ++guard) {
        if (s != slot && mFrameHeaders[s].IsInRegion(start, start + length)) {
            overlapping = s;
            break;
        }
    }
    if (overlapping != kInvalidFrameIndex) DropThrough(overlapping);
    AdvanceHead(slot);
    const bool newestAlive = newest != kInvalidFrameIndex && newest != slot && mFrameHeaders[newest].IsAlive() &&
                             mFrameHeaders[newest].GetNextFrameIndex() == slot;
    h.SetPrevFrameIndex(newestAlive ? newest : kInvalidFrameIndex);
    h.SetNextFrameIndex(mSerializeState.mHeadFrameIndex);
    AppendToBufferChain(slot);
    if (mPinnedFrameManager) mPinnedFrameManager->OnFrameStored(slot);
}

void DataTracker::AdvanceHead(uint32_t from) {
    const uint32_t numBuffers = mDataBufferManager.GetNumBuffers();
    const FrameHeader& stored = mFrameHeaders[from];
    uint32_t s = from;
    do {
        s = NextSlot(s);
        if (s == 0) ++mNumTimesFramesLooped;
    } while (mFrameHeaders[s].IsPinned() && s != from);
    // The slot still holds a live frame when the headers ran out first: it goes, and every
    // older frame with it.
    if (mFrameHeaders[s].IsAlive() && s != from) {
        DropThrough(s);
        if (mFrameHeaders[s].IsAlive()) Release(s);
    }
    FrameHeader& head = mFrameHeaders[s];
    UnlinkTime(s);
    RemoveFromBufferChain(s);
    head.SetAlive(false);
    head.SetNumSubframes(0);
    head.SetDataStoredSize(0);
    head.SetPrevFrameIndex(from);
    head.SetNextFrameIndex(kInvalidFrameIndex);
    head.SetDataBufferID(stored.GetDataBufferID());
    head.SetLocation(stored.GetDataLocation() + stored.GetDataStoredSize(), numBuffers);
    mSerializeState.mLastValidFrameIndex = from;
    mSerializeState.mHeadFrameIndex = s;
    if (mFrameHeaders[mSerializeState.mTailFrameIndex].IsAlive() == false || mSerializeState.mTailFrameIndex == s)
        mSerializeState.mTailFrameIndex = from;
}

// ---- lookups

bool DataTracker::FrameNumberIsInBuffers(uint32_t frameNumber) const {
    if (IsEmpty()) return false;
    return GetOldestFrameNumberInBuffer() <= frameNumber && frameNumber <= GetLastFrameNumberInBuffer();
}

uint32_t DataTracker::GetLastFrameNumberInBuffer() const {
    if (IsEmpty() || mSerializeState.mLastValidFrameIndex == kInvalidFrameIndex) return 0;
    return mFrameHeaders[mSerializeState.mLastValidFrameIndex].GetFrameNumber();
}

uint32_t DataTracker::ShuffleForward(uint32_t slot) const {
    const uint32_t next = mFrameHeaders[slot].GetNextFrameIndex();
    return next == kInvalidFrameIndex ? slot : next;
}

uint32_t DataTracker::ShuffleBack(uint32_t slot) const {
    const uint32_t prev = mFrameHeaders[slot].GetPrevFrameIndex();
    return prev == kInvalidFrameIndex ? slot : prev;
}

uint32_t DataTracker::ShuffleForwardToClosestIndexToFrameNumber(uint32_t slot, uint32_t frameNumber) const {
    uint32_t cur = slot;
    for (uint32_t steps = 0; steps < mSerializeState.mMaxFramesTracked; ++steps) {
        const uint32_t next = mFrameHeaders[cur].GetNextFrameIndex();
        if (next == kInvalidFrameIndex || !mFrameHeaders[next].IsAlive() || mFrameHeaders[next].GetFrameNumber() > frameNumber)
            break;
        cur = next;
    }
    return cur;
}

uint32_t DataTracker::SearchClosest(uint32_t first, uint32_t last, uint32_t frameNumber, bool roundUp) const {
    const uint32_t firstNumber = mFrameHeaders[first].GetFrameNumber();
    const uint32_t lastNumber = mFrameHeaders[last].GetFrameNumber();
    const uint32_t limit = mSerializeState.mMaxFramesTracked;
    if (frameNumber - firstNumber < lastNumber - frameNumber) {
        uint32_t cur = first;
        for (uint32_t steps = 0; steps < limit && cur != last && mFrameHeaders[cur].GetFrameNumber() < frameNumber; ++steps) {
            const uint32_t next = ShuffleForward(cur);
            if (next == cur) break;
            cur = next;
        }
        if (cur == last) return roundUp ? last : ShuffleBack(last);
        return cur;
    }
    uint32_t cur = ShuffleBack(last);
    for (uint32_t steps = 0; steps < limit && cur != first && mFrameHeaders[cur].GetFrameNumber() > frameNumber; ++steps) {
        const uint32_t prev = ShuffleBack(cur);
        if (prev == cur) break;
        cur = prev;
    }
    return cur;
}

uint32_t DataTracker::GetClosestIndexToFrameNumber(uint32_t frameNumber, bool roundUp) const {
    const uint32_t tail = mSerializeState.mTailFrameIndex;
    const uint32_t newest = mSerializeState.mLastValidFrameIndex;
    if (IsEmpty() || newest == kInvalidFrameIndex) return tail;
    if (frameNumber > mFrameHeaders[newest].GetFrameNumber()) return roundUp ? mSerializeState.mHeadFrameIndex : newest;
    if (frameNumber < mFrameHeaders[tail].GetFrameNumber()) {
        const PinnedFrameManager::PinInfo* pin = mPinnedFrameManager ? mPinnedFrameManager->FindPinContaining(frameNumber) : nullptr;
        if (!pin) return tail;
        return SearchClosest(pin->startframeindex, pin->endframeindex, frameNumber, roundUp);
    }
    return SearchClosest(tail, newest, frameNumber, roundUp);
}

uint32_t DataTracker::SkipForward(uint32_t frameNumber, uint32_t count) const {
    uint32_t cur = GetClosestIndexToFrameNumber(frameNumber, false);
    for (uint32_t i = 0; i < count && i < mSerializeState.mMaxFramesTracked; ++i) {
        const uint32_t next = mFrameHeaders[cur].GetNextFrameIndex();
        if (next == kInvalidFrameIndex || next == mSerializeState.mHeadFrameIndex) break;
        cur = next;
    }
    return mFrameHeaders[cur].GetFrameNumber();
}

uint32_t DataTracker::SkipBackward(uint32_t frameNumber, uint32_t count) const {
    uint32_t cur = GetClosestIndexToFrameNumber(frameNumber, false);
    for (uint32_t i = 0; i < count && i < mSerializeState.mMaxFramesTracked; ++i) {
        const uint32_t prev = ShuffleBack(cur);
        if (prev == cur) break;
        cur = prev;
    }
    return mFrameHeaders[cur].GetFrameNumber();
}

// ---- moving the ends

void DataTracker::SetHeadToFrameIndex(uint32_t slot) {
    if (slot >= mSerializeState.mMaxFramesTracked) return;
    uint32_t cur = mSerializeState.mHeadFrameIndex;
    for (uint32_t steps = 0; cur != slot && cur != kInvalidFrameIndex && steps < mSerializeState.mMaxFramesTracked; ++steps) {
        const uint32_t prev = mFrameHeaders[cur].GetPrevFrameIndex();
        RemoveFromBufferChain(cur);
        UnlinkTime(cur);
        mFrameHeaders[cur].Init();
        cur = prev;
    }
    if (cur != slot) return;
    const uint32_t prev = mFrameHeaders[slot].GetPrevFrameIndex();
    RemoveFromBufferChain(slot);
    if (prev != kInvalidFrameIndex && mFrameHeaders[prev].GetNextFrameIndex() != slot) mFrameHeaders[prev].SetNextFrameIndex(slot);
    const uint32_t number = prev != kInvalidFrameIndex ? mFrameHeaders[prev].GetFrameNumber() + 1 : 0;
    const uint32_t buffer = prev != kInvalidFrameIndex ? mFrameHeaders[prev].GetDataBufferID() : 0;
    const uint32_t location = prev != kInvalidFrameIndex ? mFrameHeaders[prev].GetDataLocation() + mFrameHeaders[prev].GetDataStoredSize() : 0;
    mFrameHeaders[slot].Init();
    mSerializeState.mHeadFrameIndex = slot;
    if (slot != mSerializeState.mTailFrameIndex && prev != kInvalidFrameIndex) {
        mSerializeState.mLastValidFrameIndex = prev;
        mFrameHeaders[slot].SetPrevFrameIndex(prev);
        mFrameHeaders[slot].SetFrameNumber(number);  // the next frame continues the numbering
        mFrameHeaders[slot].SetDataBufferID(buffer);
        mFrameHeaders[slot].SetLocation(location, mDataBufferManager.GetNumBuffers());
    } else {
        mSerializeState.mLastValidFrameIndex = kInvalidFrameIndex;
    }
}

void DataTracker::SetTailToFrameIndex(uint32_t slot) {
    if (slot >= mSerializeState.mMaxFramesTracked) return;
    for (uint32_t steps = 0; mSerializeState.mTailFrameIndex != slot && steps < mSerializeState.mMaxFramesTracked; ++steps) {
        const uint32_t next = mFrameHeaders[mSerializeState.mTailFrameIndex].GetNextFrameIndex();
        if (next == kInvalidFrameIndex || next == mSerializeState.mHeadFrameIndex) break;
        SetTailInternal(next);
    }
    if (mSerializeState.mTailFrameIndex == slot) SetTailInternal(slot);
}

void DataTracker::EraseAllButLastNFrames(int32_t count) {
    const uint32_t newest = mSerializeState.mLastValidFrameIndex;
    if (IsEmpty() || newest == kInvalidFrameIndex) return;
    uint32_t slot = newest;
    for (int32_t i = 1; i < count; ++i) {
        if (slot == mSerializeState.mTailFrameIndex) break;
        const uint32_t prev = ShuffleBack(slot);
        if (prev == slot) break;
        slot = prev;
    }
    SetTailToFrameIndex(slot);
}

// ---- pins

int32_t DataTracker::RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional) {
    return mPinnedFrameManager ? mPinnedFrameManager->RequestPin(firstFrameNumber, lastFrameNumber, additional) : -1;
}

void DataTracker::ReleasePin(int32_t pinId) {
    if (mPinnedFrameManager) mPinnedFrameManager->ReleasePin(pinId);
}

int32_t DataTracker::GetNumActivePins() const { return mPinnedFrameManager ? mPinnedFrameManager->GetNumActivePins() : 0; }

uint32_t DataTracker::GetPinStartFrame(int32_t pinId) const {
    return mPinnedFrameManager ? mPinnedFrameManager->GetPinStartFrame(pinId) : kInvalidFrameNumber;
}

uint32_t DataTracker::GetPinEndFrame(int32_t pinId) const {
    return mPinnedFrameManager ? mPinnedFrameManager->GetPinEndFrame(pinId) : kInvalidFrameNumber;
}

bool DataTracker::PinFrames(uint32_t mask, uint32_t firstSlot, uint32_t lastSlot, int32_t additional) {
    if (mActualBufferSize == 0) return false;
    uint64_t needed = 0;
    uint32_t cur = firstSlot;
    for (uint32_t steps = 0; cur != lastSlot && steps < mSerializeState.mMaxFramesTracked; ++steps) {
        if (!mFrameHeaders[cur].IsPinned()) needed += mFrameHeaders[cur].GetDataStoredSize();
        const uint32_t next = ShuffleForward(cur);
        if (next == cur) return false;
        cur = next;
    }
    if (cur != lastSlot) return false;
    if (additional > 0) needed += uint64_t(additional) * uint64_t(mAverageFrameSize);
    if (needed == 0) return false;
    if (float(needed + mSerializeState.mTotalPinnedDataSize) / float(mActualBufferSize) >= mDesiredPinRatio) return false;
    cur = firstSlot;
    for (uint32_t steps = 0; steps <= mSerializeState.mMaxFramesTracked; ++steps) {
        PinStoredFrame(mask, cur);
        if (cur == lastSlot) break;
        cur = ShuffleForward(cur);
    }
    mLastPinnedFrameIndex = lastSlot;
    return true;
}

void DataTracker::PinStoredFrame(uint32_t mask, uint32_t slot) {
    FrameHeader& h = mFrameHeaders[slot];
    if (!h.IsPinned()) mSerializeState.mTotalPinnedDataSize += h.GetDataStoredSize();
    h.SetPinSignature(h.GetPinSignature() | mask);
}

void DataTracker::UnpinFrames(uint32_t mask) {
    const uint32_t tailNumber = mFrameHeaders[mSerializeState.mTailFrameIndex].GetFrameNumber();
    for (uint32_t s = 0; s < mSerializeState.mMaxFramesTracked; ++s) {
        FrameHeader& h = mFrameHeaders[s];
        if (!h.IsPinned(mask)) continue;
        h.SetPinSignature(h.GetPinSignature() & ~mask);
        if (h.IsPinned()) continue;
        mSerializeState.mTotalPinnedDataSize -= std::min(mSerializeState.mTotalPinnedDataSize, h.GetDataStoredSize());
        if (h.GetFrameNumber() < tailNumber) Release(s);  // it was kept only for the pin
    }
}

// ---- checks

const char* DataTracker::CheckChain() const {
    if (IsEmpty()) return "";
    const uint32_t n = mSerializeState.mMaxFramesTracked;
    const uint32_t head = mSerializeState.mHeadFrameIndex;
    const uint32_t tail = mSerializeState.mTailFrameIndex;
    if (head >= n || tail >= n) return "head or tail outside the headers";
    if (mFrameHeaders[head].IsAlive() || mFrameHeaders[head].IsPinned()) return "the head slot holds a frame";
    uint32_t cur = tail;
    for (uint32_t steps = 0; steps < n; ++steps) {
        const FrameHeader& h = mFrameHeaders[cur];
        if (!h.IsAlive()) return "a frame in the chain is not alive";
        if (h.GetDataBufferID() >= GetNumBuffers() ||
            h.GetDataLocation() + h.GetDataStoredSize() > GetBufferSize())
            return "a frame lies outside the data buffers";
        const uint32_t next = h.GetNextFrameIndex();
        if (next >= n) return "a link leaves the headers";
        if (mFrameHeaders[next].GetPrevFrameIndex() != cur) return "a link is one-way";
        if (next == head) return cur == mSerializeState.mLastValidFrameIndex ? "" : "the newest frame is not before the head";
        if (mFrameHeaders[next].GetFrameNumber() != h.GetFrameNumber() + 1) return "frame numbers do not follow";
        cur = next;
    }
    return "the chain does not reach the head";
}

void DataTracker::RebuildBufferChains() {
    mLastFrameIndexInDataBuffer.fill(uint16_t(kInvalidFrameIndex));
    mFirstFrameIndexInDataBuffer.fill(uint16_t(kInvalidFrameIndex));
    if (IsEmpty()) return;
    uint32_t cur = mSerializeState.mTailFrameIndex;
    for (uint32_t steps = 0; steps < mSerializeState.mMaxFramesTracked && cur != mSerializeState.mHeadFrameIndex; ++steps) {
        AppendToBufferChain(cur);
        cur = mFrameHeaders[cur].GetNextFrameIndex();
    }
}

}  // namespace DataSystem
