#include "assman/AssetManager.h"

#include <cstring>

#include "ztcodec/CoilpackInflate.h"
#include "ztcore/ResourceAllocator.h"

namespace assman {

namespace {

constexpr const char* kAssetDataName = "assman::AssetData";

zt::IResourceAllocator* OrDefault(zt::IResourceAllocator* allocator) {
    return allocator ? allocator : zt::GetDefaultAllocator();
}

void FreeResource(const zt::Resource& resource, zt::IResourceAllocator* allocator) {
    if (resource) OrDefault(allocator)->DoFree(resource);
}

class Lock {
public:
    explicit Lock(Qe::Thread::Mutex& m) : mMutex(m) { mMutex.Lock(); }
    ~Lock() { mMutex.Unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Qe::Thread::Mutex& mMutex;
};

// Inflates until the output is full; false when the stream fails or has nothing more to give.
bool Inflate(zt::core::codec::CoilpackInflate& inflater, void* out, uint32_t size) {
    inflater.SetOutputBuffer(out, size);
    while (inflater.GetOutputBytesAvailable() != 0) {
        const uint32_t outBefore = inflater.GetOutputBytesAvailable();
        const uint32_t inBefore = inflater.GetInputBytesAvailable();
        const int32_t status = inflater.Exec(zt::core::codec::ICodec::kFlushFinish);
        if (status == zt::core::codec::ICodec::STREAM_ERROR) return false;
        // No progress: the stream has ended or been cut short.
        if (inflater.GetOutputBytesAvailable() == outBefore && inflater.GetInputBytesAvailable() == inBefore) return false;
    }
    return true;
}

}  // namespace

bool cAssetManager::Holds(const zt::Resource& resource, const zt::ResourceDescriptor& descriptor) {
    for (int i = 0; i < zt::kNumResourceBlocks; ++i)
        if (descriptor.m_baseResourceDescriptors[i].m_size != 0 && !resource.m_baseResources[i]) return false;
    return true;
}

zt::Resource cAssetManager::Allocate(const cAssetInfo& info, zt::IResourceAllocator* allocator) {
    zt::Resource resource = OrDefault(allocator)->DoAllocate(info.mAssetResourceDescriptor, kAssetDataName);
    if (Holds(resource, info.mAssetResourceDescriptor)) return resource;
    FreeResource(resource, allocator);
    return {};
}

// ---- Asset infos ----

const cAssetInfo* cAssetManager::AddAssetInfo(cAssetID id, const cAssetInfo& info) {
    Lock lock(mAssetInfoMutex);
    auto [it, added] = mAssetInfoMap.try_emplace(id, cLoadedAssetInfo{info, 1});
    if (!added) ++it->second.mRefCount;
    return &it->second.mAssetInfo;
}

const cAssetInfo* cAssetManager::AddAssetInfoRef(cAssetID id) {
    Lock lock(mAssetInfoMutex);
    auto it = mAssetInfoMap.find(id);
    if (it == mAssetInfoMap.end()) return nullptr;
    ++it->second.mRefCount;
    return &it->second.mAssetInfo;
}

void cAssetManager::RemoveAssetInfoRef(cAssetID id) {
    Lock lock(mAssetInfoMutex);
    auto it = mAssetInfoMap.find(id);
    if (it == mAssetInfoMap.end()) return;
    if (--it->second.mRefCount <= 0) mAssetInfoMap.erase(it);
}

const cAssetInfo* cAssetManager::GetAssetInfo(cAssetID id) {
    Lock lock(mAssetInfoMutex);
    auto it = mAssetInfoMap.find(id);
    return it == mAssetInfoMap.end() ? nullptr : &it->second.mAssetInfo;
}

int32_t cAssetManager::GetAssetInfoRefCount(cAssetID id) {
    Lock lock(mAssetInfoMutex);
    auto it = mAssetInfoMap.find(id);
    return it == mAssetInfoMap.end() ? 0 : it->second.mRefCount;
}

// ---- Loaded assets ----

cAsset* cAssetManager::GetAsset(cAssetID id) {
    Lock lock(mLoadedAssetMapMutex);
    auto it = mLoadedAssetMap.find(id);
    return it == mLoadedAssetMap.end() ? nullptr : it->second.mAsset;
}

cAsset* cAssetManager::UpLoadedCount(cAssetID id) {
    Lock lock(mLoadedAssetMapMutex);
    auto it = mLoadedAssetMap.find(id);
    if (it == mLoadedAssetMap.end()) return nullptr;
    ++it->second.mRefCount;
    return it->second.mAsset;
}

void cAssetManager::DownLoadedCount(cAssetID id) {
    Lock lock(mLoadedAssetMapMutex);
    auto it = mLoadedAssetMap.find(id);
    if (it == mLoadedAssetMap.end()) return;
    if (--it->second.mRefCount > 0) return;
    FreeResource(UnprocessAsset(it->second.mAsset), nullptr);
    mLoadedAssetMap.erase(it);
}

int32_t cAssetManager::GetLoadedCount(cAssetID id) {
    Lock lock(mLoadedAssetMapMutex);
    auto it = mLoadedAssetMap.find(id);
    return it == mLoadedAssetMap.end() ? 0 : it->second.mRefCount;
}

template <typename MakeResource>
cAsset* cAssetManager::Add(cAssetID id, const cAssetInfo& info, zt::IResourceAllocator* allocator, MakeResource make) {
    Lock lock(mLoadedAssetMapMutex);
    if (auto it = mLoadedAssetMap.find(id); it != mLoadedAssetMap.end()) {
        ++it->second.mRefCount;
        return it->second.mAsset;
    }
    zt::Resource resource;
    if (!make(resource)) return nullptr;
    cAsset* asset = ProcessAsset(id, info.mAssetType, resource);
    if (!asset) {
        FreeResource(resource, allocator);
        return nullptr;
    }
    mLoadedAssetMap.emplace(uint64_t(id), cLoadedAsset{asset, 1});
    return asset;
}

cAsset* cAssetManager::AddAsset(cAssetID id, const cAssetInfo& info, const void* data, zt::IResourceAllocator* allocator) {
    return Add(id, info, allocator, [&](zt::Resource& out) {
        out = CreateAssetData(info, data, allocator);
        return Holds(out, info.mAssetResourceDescriptor);
    });
}

cAsset* cAssetManager::AddAsset(cAssetID id, const cAssetInfo& info, const zt::Resource& resource,
                                zt::IResourceAllocator* owner) {
    bool taken = false;
    cAsset* asset = Add(id, info, owner, [&](zt::Resource& out) {
        out = resource;
        taken = true;
        return true;
    });
    if (!taken) FreeResource(resource, owner);  // already loaded: these bytes are not needed
    return asset;
}

cAsset* cAssetManager::AddCompressedAsset(cAssetID id, const cAssetInfo& info, const void* data, uint32_t size,
                                          zt::IResourceAllocator* allocator) {
    return Add(id, info, allocator, [&](zt::Resource& out) {
        out = CreateCompressedAssetData(info, data, size, allocator);
        return Holds(out, info.mAssetResourceDescriptor);
    });
}

zt::Resource cAssetManager::CreateAssetData(const cAssetInfo& info, const void* data, zt::IResourceAllocator* allocator) {
    zt::Resource resource = Allocate(info, allocator);
    const zt::ResourceDescriptor& d = info.mAssetResourceDescriptor;
    if (!Holds(resource, d) || !data) return resource;
    const uint32_t size0 = d.m_baseResourceDescriptors[0].m_size;
    const uint32_t size1 = d.m_baseResourceDescriptors[1].m_size;
    if (size0) std::memcpy(resource.m_baseResources[0], data, size0);
    if (size1) std::memcpy(resource.m_baseResources[1], static_cast<const uint8_t*>(data) + size0, size1);
    return resource;
}

zt::Resource cAssetManager::CreateCompressedAssetData(const cAssetInfo& info, const void* data, uint32_t size,
                                                      zt::IResourceAllocator* allocator) {
    zt::Resource resource = Allocate(info, allocator);
    const zt::ResourceDescriptor& d = info.mAssetResourceDescriptor;
    if (!Holds(resource, d)) return {};
    zt::core::codec::CoilpackInflate inflater(nullptr);
    inflater.SetInputBuffer(data, data ? size : 0);
    bool ok = Inflate(inflater, resource.m_baseResources[0], d.m_baseResourceDescriptors[0].m_size);
    if (ok && d.m_baseResourceDescriptors[1].m_size != 0)
        ok = Inflate(inflater, resource.m_baseResources[1], d.m_baseResourceDescriptors[1].m_size);
    inflater.End();
    if (ok) return resource;
    FreeResource(resource, allocator);
    return {};
}

}  // namespace assman
