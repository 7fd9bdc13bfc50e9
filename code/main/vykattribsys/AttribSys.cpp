#include "code/main/vykattribsys/AttribSys.h"

#include <cstdio>
#include <cstring>

#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

template <> const char* dizov::SingletonHolder<Vyk::AttribSys>::sName = "Vyk::TheAttribSys";
template <>
const char* dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::sName =
    "Vyk::Internal::TheAttributeGarbageCollector";

namespace Vyk {

namespace {

constexpr size_t kPathBuffer = 256;

Qe::Allocator::ICoreAllocator* AttribFileAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Attrib) : nullptr;
}

}  // namespace

void Internal::GarbageCollector::ReleaseData(uint8_t, uint64_t, void* data, uint32_t) {
    // Loaded files come from the category allocator, which frees any of its blocks by address.
    dizov::Free(data);
}

Attrib::Vault* AttribSys::LoadAttributeSystemVault(const char* path) {
    if (!path) return nullptr;
    // The path and the folder that its dependencies are read from must fit the buffers whole; a
    // cut path would name another file.
    const size_t length = std::strlen(path);
    if (length >= kPathBuffer) return nullptr;
    char folder[kPathBuffer];
    std::memcpy(folder, path, length + 1);
    char* slash = std::strrchr(folder, '/');
    char* backslash = std::strrchr(folder, '\\');
    char* cut = slash > backslash ? slash : backslash;
    if (cut) *cut = 0;
    else folder[0] = 0;

    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* memory = AttribFileAllocator();
    Internal::GarbageCollector* gc = dizov::SingletonHolder<Internal::GarbageCollector>::Instance();
    Attrib::ExportManager* exports = Attrib::Database::GetExportPolicies();
    if (!loader || !memory || !gc || !exports) return nullptr;

    uint32_t size = 0;
    void* image = loader->SyncLoad(path, &size, 0, 16, memory);
    if (!image) return nullptr;
    Attrib::Vault* vault = Attrib::Vault::Create(exports, image, size, 1, gc);
    if (!vault) {
        gc->ReleaseData(1, 0, image, size);
        return nullptr;
    }

    uint32_t count = 0;
    vault->GetDependencyList(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = vault->GetDependencyName(i);
        if (!name || !vault->IsAssetDependency(i)) continue;
        char depPath[kPathBuffer];
        const int written = std::snprintf(depPath, sizeof depPath, "%s\\%s", folder, name);
        void* data = nullptr;
        uint32_t depSize = 0;
        if (written > 0 && size_t(written) < sizeof depPath) data = loader->SyncLoad(depPath, &depSize, 1, 16, memory);
        vault->ResolveDependency(i, data, data ? depSize : 0, 1);
    }
    if (!vault->Initialize()) {
        vault->Release();
        return nullptr;
    }
    return vault;
}

void AttribSys::InitAttributeSystemSupport() {
    Attrib::SetEditNotifier(AttribSystemEditNotifier);
    Attrib::SetMessageSender(AttribSystemMessageSender);
}

void AttribSys::Monitor::AddNotification(IAttributeChangedNotifiable* listener) {
    mNotifiableCollection.emplace_back(listener, mNextSerial++);
}

void AttribSys::Monitor::RemoveNotification(IAttributeChangedNotifiable* listener) {
    for (auto it = mNotifiableCollection.begin(); it != mNotifiableCollection.end(); ++it) {
        if (it->first == listener) {
            mNotifiableCollection.erase(it);
            return;
        }
    }
}

void AttribSys::Monitor::AddKeyNotification(uint64_t key, IAttributeChangedNotifiable* listener) {
    mKeyToNofiableMap.emplace(key, KeyListener{listener, mNextSerial++});
}

void AttribSys::Monitor::RemoveKeyNotification(uint64_t key, IAttributeChangedNotifiable* listener) {
    auto [it, end] = mKeyToNofiableMap.equal_range(key);
    while (it != end) it = it->second.mListener == listener ? mKeyToNofiableMap.erase(it) : std::next(it);
}

// Each step walks the live list by registration serial: after every call the next listener is
// looked up afresh, so one removed meanwhile is skipped and one added meanwhile waits for the next
// change.
void AttribSys::Monitor::NotifyKey(uint64_t key, uint64_t argument) {
    const uint64_t before = mNextSerial;
    uint64_t last = 0;
    for (;;) {
        IAttributeChangedNotifiable* next = nullptr;
        auto [it, end] = mKeyToNofiableMap.equal_range(key);
        for (; it != end; ++it) {
            if (it->second.mSerial > last && it->second.mSerial < before) {
                next = it->second.mListener;
                last = it->second.mSerial;
                break;
            }
        }
        if (!next) return;
        next->OnAttributeChangedNotify(argument);
    }
}

void AttribSys::Monitor::NotifyAll(Attrib::Collection* collection, uint64_t fieldKey) {
    const uint64_t before = mNextSerial;
    uint64_t last = 0;
    for (;;) {
        IAttributeChangedNotifiable* next = nullptr;
        for (const auto& [listener, serial] : mNotifiableCollection) {
            if (serial > last && serial < before) {
                next = listener;
                last = serial;
                break;
            }
        }
        if (!next) break;
        next->OnAttributeChangedNotify(fieldKey);
    }
    NotifyKey(fieldKey, fieldKey);
    const uint64_t collectionKey = Attrib::GetCollectionKey(collection);
    NotifyKey(collectionKey, collectionKey);
    const uint64_t classKey = Attrib::GetCollectionClassKey(collection);
    NotifyKey(classKey, classKey);
}

void AttribSystemEditNotifier(Attrib::Collection* collection, uint64_t fieldKey) {
    if (AttribSys* system = dizov::SingletonHolder<AttribSys>::Get()) system->GetMonitor().NotifyAll(collection, fieldKey);
}

void AttribSystemMessageSender(const char*) {}

}  // namespace Vyk
