#include "dizov/XAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "TwMalloc/DynamicSmallOjbectAllocator.h"
#include "dizov/Allocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XVectorAllocator.h"
#include "dizov/cCHeap.h"
#include "platform/os/OSMemory.h"
#include "thread/Mutex.h"
#include "ztcore/Assert.h"
#include "ztcore/MemoryFunctions.h"
#include "ztcore/ResourceAllocator.h"

namespace dizov {

using Qe::Allocator::ICoreAllocator;
using Qe::Allocator::MEM_PERM;

namespace {

constexpr uint32_t kMaxHeaps = 8;
constexpr uint32_t kMaxCategories = 64;
constexpr uint32_t kMinAlignment = 16;
constexpr uint32_t kSmallBlockRegionSize = 0x480000;
constexpr uint32_t kSmallBlockRegionAlignment = 0x4000;

}  // namespace

class XAllocator::Internal {
public:
    // A vector that holds up to 10 entries in place and grows beyond that on the default allocator.
    // Nested, so that the lists' types share the class's linkage.
    template <typename T> class GrowingList {
    public:
        static constexpr uint32_t kFixedCapacity = 10;

        GrowingList() = default;
        GrowingList(const GrowingList&) = delete;
        GrowingList& operator=(const GrowingList&) = delete;
        ~GrowingList() {
            if (mData != mFixed) ICoreAllocator::GetDefaultAllocator()->Free(mData, 0);
        }

        bool Insert(uint32_t position, const T& value) {
            if (mSize == mCapacity && !Grow()) return false;
            std::copy_backward(mData + position, mData + mSize, mData + mSize + 1);
            mData[position] = value;
            ++mSize;
            return true;
        }
        bool PushBack(const T& value) { return Insert(mSize, value); }
        T* begin() { return mData; }
        T* end() { return mData + mSize; }
        uint32_t size() const { return mSize; }
        T& operator[](uint32_t i) { return mData[i]; }

    private:
        bool Grow() {
            const uint32_t capacity = mCapacity * 2;
            auto* data =
                static_cast<T*>(ICoreAllocator::GetDefaultAllocator()->Alloc(capacity * sizeof(T), "Unnamed", MEM_PERM));
            if (!data) return false;
            std::copy(mData, mData + mSize, data);
            if (mData != mFixed) ICoreAllocator::GetDefaultAllocator()->Free(mData, 0);
            mData = data;
            mCapacity = capacity;
            return true;
        }

        T mFixed[kFixedCapacity] = {};
        T* mData = mFixed;
        uint32_t mSize = 0;
        uint32_t mCapacity = kFixedCapacity;
    };

    using CallbackList = GrowingList<SwapCallback>;

    class CategoryAllocator : public Allocator, public zt::IResourceAllocator {
    public:
        void* Alloc(size_t size, const char* name, unsigned int flags) override {
            return mXAllocatorInternal->Alloc(mMemCatID, size, name, flags | mMemFlagsOR, kMinAlignment, 0);
        }
        void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align,
                    unsigned int alignOffset) override {
            return mXAllocatorInternal->Alloc(mMemCatID, size, name, flags | mMemFlagsOR, align, alignOffset);
        }
        void Free(void* block, size_t) override { mXAllocatorInternal->FreeHeapMem(block); }
        uint32_t GetBlockSize(const void* block) const override { return mXAllocatorInternal->GetBlockSize(block); }
        int GetContainerId() const override { return -1; }

        zt::Resource DoAllocate(const zt::ResourceDescriptor& descriptor, const char* name) override {
            // The mask acts only here: a masked category's resources carry the mask as their flags.
            const uint32_t flags = mMemFlagsMask == 0xFFFFFFFFu ? (mMemFlagsOR | MEM_PERM) : (mMemFlagsMask | mMemFlagsOR);
            return mXAllocatorInternal->DoAllocate(mMemCatID, descriptor, name, flags);
        }
        void DoFree(const zt::Resource& resource) override {
            for (void* p : resource.m_baseResources)
                if (p) mXAllocatorInternal->FreeHeapMem(p);
        }

        MemCategoryID mMemCatID{kMemCategoryID_Undefined};
        uint32_t mMemFlagsMask = 0xFFFFFFFFu;
        uint32_t mMemFlagsOR = 0;
        Internal* mXAllocatorInternal = nullptr;
        xvectoralloc::XVectorAllocator mXVectorAllocator;
    };

    // Placeholders: container memory is managed through the swap callbacks.
    class ContainerAllocator : public Allocator {
    public:
        explicit ContainerAllocator(uint32_t size = 0x1000000) : mSize(size) {}
        void* Alloc(size_t, const char*, unsigned int) override { return nullptr; }
        void* Alloc(size_t, const char*, unsigned int, unsigned int, unsigned int) override { return nullptr; }
        void Free(void*, size_t) override { --mActiveAllocs; }
        uint32_t GetBlockSize(const void*) const override { return 0; }
        int GetContainerId() const override { return mContainerId; }
        virtual uint32_t GetContainerSize() const { return mSize; }

        int mContainerId = -1;
        uint32_t mActiveAllocs = 0;
        uint8_t mInUse = 0;
        uint32_t mSize;
    };
    class SmallContainerAllocator : public ContainerAllocator {
    public:
        SmallContainerAllocator() : ContainerAllocator(0x500000) {}
    };
    class LargeContainerAllocator : public ContainerAllocator {
    public:
        LargeContainerAllocator() : ContainerAllocator(0xB00000) {}
    };

    struct tHeapSetupData {
        IHeap* mHeapAllocator;
        tHeapInfo mHeapInfo;
    };

    struct tCategorySetupData {
        tHeapSetupData* mHeapSetupData[kMemType_Num];
        CategoryAllocator mCategoryAllocator;
        tCategoryInfo mCategoryInfo;
    };

    struct SwapEntry {
        uint32_t mCategory;
        CallbackList* mList;
    };
    using SwapMap = GrowingList<SwapEntry>;

    Internal();
    ~Internal();

    void AddHeap(const char* pName, uint32_t id, uint32_t size, eHeapType type);
    void InitHeaps();
    uint32_t AddCategory(const tCategorySetup& setup);

    void* Alloc(MemCategoryID category, size_t size, const char* name, uint32_t flags, uint32_t alignment,
                uint32_t alignmentOffset);
    zt::Resource DoAllocate(MemCategoryID category, const zt::ResourceDescriptor& descriptor, const char* name,
                            uint32_t flags);
    void FreeHeapMem(void* block);
    uint32_t GetBlockSize(const void* block);
    tHeapSetupData* GetHeap(const void* block);  // mMutex
    tCategorySetupData& Category(MemCategoryID category);

    static bool OnHeapFailure(IHeap* heap, uint32_t size, uint32_t size2, uint32_t free, void* context, bool flag);

    static CallbackList* FindList(SwapMap& map, uint32_t category);
    static bool Append(SwapMap& map, uint32_t category, SwapCallback callback);
    static void RunAll(SwapMap& map, uint32_t category, bool bOthers);

    tHeapSetupData mHeapSetupDataList[kMaxHeaps] = {};  // written only during construction
    uint32_t mNumHeapIDs = 0;
    tCategorySetupData mCategorySetupDataList[kMaxCategories] = {};  // mMutex while categories are added
    uint32_t mNumCategoryIDs = 0;
    uint32_t mTotalNumAllocs = 0;
    uint32_t mTotalNumFrees = 0;
    uint32_t mTotalAllocSize = 0;
    uint32_t mTotalFreeSize = 0;
    IMemoryLog* mMemLog = nullptr;
    std::atomic<IAllocationObserver*> mObserver{nullptr};
    AllocFailureFunction mpAllocFailureFunction = nullptr;
    void* mpAllocFailureUserPtr = nullptr;
    ContainerAllocator mDefaultContainerAllocator;
    SmallContainerAllocator mSmallContainerAllocator;
    LargeContainerAllocator mLargeContainerAllocator;
    Qe::Allocator::DynamicSmallOjbectAllocator mSmallBlockAllocator;  // has a mutex of its own
    Qe::Thread::Mutex mMutex;  // guards the heaps
    // Registration and swapping happen on the main thread and take no lock.
    SwapMap mCategorySwapOutCallbacksHash;
    SwapMap mCategorySwapInCallbacksHash;
};

namespace {

// Callback lists live on the default allocator.
void DestroyList(XAllocator::Internal::CallbackList* list) {
    list->~GrowingList();
    ICoreAllocator::GetDefaultAllocator()->Free(list, 0);
}

// The heap objects live here, never on a heap of their own.
alignas(StompAllocatorLite) unsigned char gHeapSlots[kMaxHeaps][sizeof(StompAllocatorLite)];
alignas(XAllocator::Internal) unsigned char gInternalStorage[sizeof(XAllocator::Internal)];

// The allocator behind the engine's memory functions while this allocator is the default.
ICoreAllocator* gHookAllocator = nullptr;

void* HookMalloc(size_t size) { return gHookAllocator->Alloc(size, nullptr, 0, kMinAlignment, 0); }
void* HookMallocAligned(size_t size, size_t alignment) {
    return gHookAllocator->Alloc(size, nullptr, 0, unsigned(alignment), 0);
}
void HookFree(void* block) { gHookAllocator->Free(block, 0); }
// Reallocation is not offered.
void* HookRealloc(void*, size_t) { return nullptr; }
void* HookReallocAligned(void*, size_t, size_t) { return nullptr; }

}  // namespace

XAllocator::Internal::Internal() {
    while (const tHeapSetup* setup = GetNextHeapSetup()) AddHeap(setup->mName, setup->mID, setup->mHeapSize, setup->mType);
    InitHeaps();
    while (const tCategorySetup* setup = GetNextCategorySetup()) AddCategory(*setup);

    // The first allocation: too big and too aligned for the small-object allocator, so MainHeap2
    // serves it, at its high end since it is permanent.
    void* region = Alloc(kMemCategory_SmallBlock, kSmallBlockRegionSize, "Small Object Allocator", MEM_PERM,
                         kSmallBlockRegionAlignment, 0);
    if (region) mSmallBlockAllocator.Init(region, kSmallBlockRegionSize);
}

XAllocator::Internal::~Internal() {
    for (SwapMap* map : {&mCategorySwapOutCallbacksHash, &mCategorySwapInCallbacksHash})
        for (SwapEntry& entry : *map) DestroyList(entry.mList);
    mNumHeapIDs = 0;  // the heaps and their memory stay for the life of the process
}

void XAllocator::Internal::AddHeap(const char* pName, uint32_t id, uint32_t size, eHeapType type) {
    if (mNumHeapIDs == kMaxHeaps) return;
    const eMemType memType = kMemType_Heap;
    mHeapSetupDataList[mNumHeapIDs++] = {nullptr, {pName, id, type, memType, nullptr, size, 0, 0, 0}};
}

void XAllocator::Internal::InitHeaps() {
    for (uint32_t i = 0; i < mNumHeapIDs; ++i) {
        tHeapInfo& info = mHeapSetupDataList[i].mHeapInfo;
        void* slot = gHeapSlots[i];
        IHeap* heap = nullptr;
        switch (info.mHeapType) {
        case kHeapType_MEM1:
        case kHeapType_MEM2: {
            const bool mem1 = info.mHeapType == kHeapType_MEM1;
            if (info.mHeapSize == kHeapSizeRest) {
                auto lo = reinterpret_cast<uintptr_t>(mem1 ? OSGetMEM1ArenaLo() : OSGetMEM2ArenaLo());
                auto hi = reinterpret_cast<uintptr_t>(mem1 ? OSGetMEM1ArenaHi() : OSGetMEM2ArenaHi());
                info.mHeapSize = uint32_t(hi - lo);
            }
            info.mHeapBase = mem1 ? OSAllocFromMEM1ArenaLo(info.mHeapSize, 4) : OSAllocFromMEM2ArenaLo(info.mHeapSize, 4);
            if (!info.mHeapBase) info.mHeapSize = 0;  // an arena too small for the table: the heap is empty
            heap = new (slot) cCHeap(info.mName, info.mHeapBase, info.mHeapSize);
            break;
        }
        case kHeapType_StompDetectLite:
            info.mHeapSize &= 0xFFF00000u;
            heap = new (slot) StompAllocatorLite(info.mName, info.mHeapBase, info.mHeapSize);
            break;
        default:
            heap = new (slot) cCHeap(info.mName, nullptr, info.mHeapSize);
            break;
        }
        heap->SetMallocFailureFunction(OnHeapFailure, this);
        mHeapSetupDataList[i].mHeapAllocator = heap;
    }
}

uint32_t XAllocator::Internal::AddCategory(const tCategorySetup& setup) {
    mMutex.Lock();
    const uint32_t index = GetMemCategoryIndex(setup.mName);
    if (index < mNumCategoryIDs) {
        tCategoryInfo& info = mCategorySetupDataList[index].mCategoryInfo;
        info.mLimit = setup.mLimit;
        info.mMemFlagsMask = setup.mMemFlagsMask;
        info.mMemFlagsOR = setup.mMemFlagsOR;
    } else if (mNumCategoryIDs < kMaxCategories && setup.mHeapID < mNumHeapIDs) {
        tCategorySetupData& data = mCategorySetupDataList[mNumCategoryIDs++];
        data.mHeapSetupData[kMemType_Heap] = &mHeapSetupDataList[setup.mHeapID];
        data.mCategoryAllocator.mMemCatID = MemCategoryID(index);
        data.mCategoryAllocator.mMemFlagsMask = setup.mMemFlagsMask;
        data.mCategoryAllocator.mMemFlagsOR = setup.mMemFlagsOR;
        data.mCategoryAllocator.mXAllocatorInternal = this;
        data.mCategoryInfo = {setup.mName, MemCategoryID(index), setup.mLimit, setup.mMemFlagsMask, setup.mMemFlagsOR,
                              {}, {}};
    }
    mMutex.Unlock();
    return index;
}

XAllocator::Internal::tCategorySetupData& XAllocator::Internal::Category(MemCategoryID category) {
    ZT_ASSERT(category.mCatId < mNumCategoryIDs);
    return mCategorySetupDataList[category.mCatId < mNumCategoryIDs ? category.mCatId : 0];
}

void* XAllocator::Internal::Alloc(MemCategoryID category, size_t size, const char* name, uint32_t flags,
                                  uint32_t alignment, uint32_t alignmentOffset) {
    if (size > UINT32_MAX) return nullptr;
    const auto n = uint32_t(size);
    if (alignment < kMinAlignment) alignment = kMinAlignment;

    // Small blocks never wait for the heap lock.
    if (!(flags & kMemFlag_NoSmallBlock)) {
        if (void* p = mSmallBlockAllocator.Alloc(n, alignment, flags, int32_t(category.mCatId))) {
            if (flags & kMemFlag_Clear) std::memset(p, 0, n);
            if (IAllocationObserver* observer = mObserver.load(std::memory_order_acquire))
                observer->OnAlloc(category, name, n, p);
            return p;
        }
    }

    mMutex.Lock();
    tHeapSetupData* heap =
        (flags & kMemFlag_Mem1) ? &mHeapSetupDataList[GetMem1HeapID()] : Category(category).mHeapSetupData[kMemType_Heap];
    void* p = heap->mHeapAllocator->MallocAligned(n, alignment, alignmentOffset, flags | kMemFlag_NoFailureCall, category);
    if (!p)
        p = mHeapSetupDataList[GetDefaultHeapID()].mHeapAllocator->MallocAligned(n, alignment, alignmentOffset, flags,
                                                                               category);
    if (p && (flags & kMemFlag_Clear)) std::memset(p, 0, n);
    mMutex.Unlock();
    if (p)
        if (IAllocationObserver* observer = mObserver.load(std::memory_order_acquire)) observer->OnAlloc(category, name, n, p);
    return p;
}

zt::Resource XAllocator::Internal::DoAllocate(MemCategoryID category, const zt::ResourceDescriptor& descriptor,
                                              const char* name, uint32_t flags) {
    zt::Resource resource;
    for (int i = 0; i < zt::kNumResourceBlocks; ++i) {
        const zt::BaseResourceDescriptor& d = descriptor.m_baseResourceDescriptors[i];
        if (d.m_size != 0) resource.m_baseResources[i] = Alloc(category, d.m_size, name, flags, d.m_alignment, 0);
    }
    return resource;
}

XAllocator::Internal::tHeapSetupData* XAllocator::Internal::GetHeap(const void* block) {
    auto* p = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < mNumHeapIDs; ++i) {
        const tHeapInfo& info = mHeapSetupDataList[i].mHeapInfo;
        auto* base = static_cast<const uint8_t*>(info.mHeapBase);
        if (base && p >= base && p < base + info.mHeapSize) return &mHeapSetupDataList[i];
    }
    return nullptr;
}

void XAllocator::Internal::FreeHeapMem(void* block) {
    if (!block) return;
    if (IAllocationObserver* observer = mObserver.load(std::memory_order_acquire)) observer->OnFree(block);
    if (mSmallBlockAllocator.Contains(block)) {
        mSmallBlockAllocator.Free(block);
        return;
    }
    mMutex.Lock();
    if (tHeapSetupData* heap = GetHeap(block)) heap->mHeapAllocator->Free(block);
    mMutex.Unlock();
}

uint32_t XAllocator::Internal::GetBlockSize(const void* block) {
    mMutex.Lock();
    uint32_t size = 0;
    if (mSmallBlockAllocator.Contains(block)) size = mSmallBlockAllocator.GetBlockSize(block);
    else if (tHeapSetupData* heap = GetHeap(block)) size = heap->mHeapAllocator->GetBlockSize(block, false);
    mMutex.Unlock();
    return size;
}

bool XAllocator::Internal::OnHeapFailure(IHeap* heap, uint32_t size, uint32_t size2, uint32_t free, void* context,
                                         bool flag) {
    auto* self = static_cast<Internal*>(context);
    if (self->mpAllocFailureFunction)
        self->mpAllocFailureFunction(heap->GetName(), size, size2, free, self->mpAllocFailureUserPtr, flag);
    if (self->mMemLog) self->mMemLog->Dump();
    return false;  // never retry
}

XAllocator::Internal::CallbackList* XAllocator::Internal::FindList(SwapMap& map, uint32_t category) {
    for (SwapEntry& entry : map)
        if (entry.mCategory == category) return entry.mList;
    return nullptr;
}

// Entries are kept in the order of an 11-bucket table keyed by category index.
bool XAllocator::Internal::Append(SwapMap& map, uint32_t category, SwapCallback callback) {
    constexpr uint32_t kBuckets = 11;
    CallbackList* list = FindList(map, category);
    if (!list) {
        list = new ("Unnamed", MEM_PERM, ICoreAllocator::GetDefaultAllocator()) CallbackList;
        if (!list) return false;
        uint32_t position = 0;
        while (position < map.size() && map[position].mCategory % kBuckets <= category % kBuckets) ++position;
        if (!map.Insert(position, {category, list})) {
            DestroyList(list);
            return false;
        }
    }
    return list->PushBack(callback);
}

void XAllocator::Internal::RunAll(SwapMap& map, uint32_t category, bool bOthers) {
    for (SwapEntry& entry : map) {
        if ((entry.mCategory != category) != bOthers) continue;
        for (SwapCallback callback : *entry.mList)
            if (callback) callback();
    }
}

template <> const char* SingletonHolder<XAllocator, StaticMemorySingletonTypeTraits<XAllocator>>::sName = nullptr;
using XAllocatorHolder = SingletonHolder<XAllocator, StaticMemorySingletonTypeTraits<XAllocator>>;

XAllocator* XAllocator::Instance() { return XAllocatorHolder::Instance(); }
XAllocator* XAllocator::Get() { return XAllocatorHolder::Get(); }

XAllocator::XAllocator() : mImpl(new (gInternalStorage) Internal()) { SetAsDefaultAllocator(); }

XAllocator::~XAllocator() {
    UnsetAsDefaultAllocator();
    mImpl->~Internal();
}

ICoreAllocator* XAllocator::GetCoreAllocator(MemCategoryID category) {
    return static_cast<Allocator*>(&mImpl->Category(category).mCategoryAllocator);
}

zt::IResourceAllocator* XAllocator::GetResourceAllocator(MemCategoryID category) {
    return &mImpl->Category(category).mCategoryAllocator;
}

ICoreAllocator* XAllocator::GetDefaultCoreAllocator() { return GetCoreAllocator(kMemCategoryID_Default); }

void XAllocator::SetAsDefaultAllocator() {
    ICoreAllocator::SetDefaultAllocator(GetDefaultCoreAllocator());
    zt::ResourceAllocatorRegistry::SetDefaultAllocator(GetResourceAllocator(kMemCategoryID_Default));
    gHookAllocator = GetDefaultCoreAllocator();
    zt::ZtMemSetMalloc(HookMalloc);
    zt::ZtMemSetMallocAligned(HookMallocAligned);
    zt::ZtMemSetFree(HookFree);
    zt::ZtMemSetFreeAligned(HookFree);
    zt::ZtMemSetRealloc(HookRealloc);
    zt::ZtMemSetReallocAligned(HookReallocAligned);
}

void XAllocator::UnsetAsDefaultAllocator() {
    if (ICoreAllocator::GetDefaultAllocator() == GetDefaultCoreAllocator()) ICoreAllocator::SetDefaultAllocator(nullptr);
    zt::ResourceAllocatorRegistry::SetDefaultAllocator(nullptr);
    zt::ZtMemSetMalloc(nullptr);
    zt::ZtMemSetMallocAligned(nullptr);
    zt::ZtMemSetFree(nullptr);
    zt::ZtMemSetFreeAligned(nullptr);
    zt::ZtMemSetRealloc(nullptr);
    zt::ZtMemSetReallocAligned(nullptr);
}

bool XAllocator::RegisterContainerCategorySwapCallbacks(MemCategoryID category, SwapCallback pSwapIn,
                                                        SwapCallback pSwapOut) {
    return Internal::Append(mImpl->mCategorySwapInCallbacksHash, category.mCatId, pSwapIn) &&
           Internal::Append(mImpl->mCategorySwapOutCallbacksHash, category.mCatId, pSwapOut);
}

void XAllocator::SwapInContainerCategory(MemCategoryID category) {
    Internal::RunAll(mImpl->mCategorySwapOutCallbacksHash, category.mCatId, true);
    Internal::RunAll(mImpl->mCategorySwapInCallbacksHash, category.mCatId, false);
}

void XAllocator::SwapOutContainerCategory(MemCategoryID category) {
    Internal::RunAll(mImpl->mCategorySwapOutCallbacksHash, category.mCatId, false);
    Internal::RunAll(mImpl->mCategorySwapInCallbacksHash, category.mCatId, true);
}

void XAllocator::Free(void* pBlock) { mImpl->FreeHeapMem(pBlock); }
uint32_t XAllocator::GetBlockSize(const void* pBlock) { return mImpl->GetBlockSize(pBlock); }

void XAllocator::SetAllocFailureFunction(AllocFailureFunction pFunction, void* pUserPtr) {
    mImpl->mpAllocFailureFunction = pFunction;
    mImpl->mpAllocFailureUserPtr = pUserPtr;
}

void XAllocator::SetMemoryLog(IMemoryLog* pLog) { mImpl->mMemLog = pLog; }
void XAllocator::SetAllocationObserver(IAllocationObserver* pObserver) {
    mImpl->mObserver.store(pObserver, std::memory_order_release);
}

uint32_t XAllocator::GetNumHeaps() const { return mImpl->mNumHeapIDs; }

const tHeapInfo* XAllocator::GetHeapInfo(uint32_t heapId) const {
    return heapId < mImpl->mNumHeapIDs ? &mImpl->mHeapSetupDataList[heapId].mHeapInfo : nullptr;
}

uint32_t XAllocator::GetNumCategories() const { return mImpl->mNumCategoryIDs; }

const tCategoryInfo* XAllocator::GetCategoryInfo(MemCategoryID category) const {
    return category.mCatId < mImpl->mNumCategoryIDs ? &mImpl->mCategorySetupDataList[category.mCatId].mCategoryInfo
                                                    : nullptr;
}

bool XAllocator::IsSmallBlock(const void* pBlock) const { return mImpl->mSmallBlockAllocator.Contains(pBlock); }

void Free(void* pBlock) {
    if (XAllocator* allocator = XAllocator::Get()) allocator->Free(pBlock);
}

}  // namespace dizov

using dizov::MemCategoryID;
using dizov::XAllocator;
using Qe::Allocator::ICoreAllocator;

namespace {

constexpr const char* kUnnamed = "Unnamed";
const char* Tag(const char* pName) { return pName ? pName : kUnnamed; }

ICoreAllocator* CategoryAllocatorOf(MemCategoryID category) { return XAllocator::Instance()->GetCoreAllocator(category); }

}  // namespace

void* operator new(size_t size, const char* pName, unsigned int flags, ICoreAllocator* pAllocator) noexcept {
    return pAllocator ? pAllocator->Alloc(size, Tag(pName), flags) : nullptr;
}

void* operator new(size_t size, MemCategoryID category, const char* pName, unsigned int flags) noexcept {
    return CategoryAllocatorOf(category)->Alloc(size, Tag(pName), flags);
}

void* operator new[](size_t size, MemCategoryID category, const char* pName, unsigned int flags) noexcept {
    return CategoryAllocatorOf(category)->Alloc(size, Tag(pName), flags | dizov::kMemFlag_Array);
}

void* operator new[](size_t size, MemCategoryID category, const char* pName, unsigned int flags, unsigned int alignment,
                     unsigned int alignmentOffset) noexcept {
    return CategoryAllocatorOf(category)->Alloc(size, Tag(pName), flags | dizov::kMemFlag_Array, alignment,
                                                alignmentOffset);
}

void* operator new[](size_t size, const char* pName, int flags, unsigned int, const char*, int) noexcept {
    return CategoryAllocatorOf(dizov::kMemCategory_QESTL)->Alloc(size, Tag(pName), unsigned(flags));
}

void* operator new[](size_t size, size_t alignment, size_t alignmentOffset, const char* pName, int flags, unsigned int,
                     const char*, int) noexcept {
    return CategoryAllocatorOf(dizov::kMemCategory_QESTL)
        ->Alloc(size, Tag(pName), unsigned(flags) | dizov::kMemFlag_Array, unsigned(alignment), unsigned(alignmentOffset));
}

void* DIzov_QESTL_Category_Alloc(size_t size, uint32_t categoryIndex, const char* pName, unsigned int flags) {
    return CategoryAllocatorOf(MemCategoryID(categoryIndex))->Alloc(size, Tag(pName), flags);
}

void* DIzov_QESTL_Category_AlignAlloc(size_t size, uint32_t categoryIndex, size_t alignment, size_t alignmentOffset,
                                      const char* pName, unsigned int flags) {
    return CategoryAllocatorOf(MemCategoryID(categoryIndex))
        ->Alloc(size, Tag(pName), flags, unsigned(alignment), unsigned(alignmentOffset));
}

// The only form that does not make the allocator: without it there is nothing to free.
void DIzov_QESTL_Category_Free(void* pBlock, size_t size, uint32_t categoryIndex) {
    if (XAllocator* allocator = XAllocator::Get()) allocator->GetCoreAllocator(MemCategoryID(categoryIndex))->Free(pBlock, size);
}
