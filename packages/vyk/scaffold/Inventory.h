#pragma once
// A registry of named, reference-counted resources, listed by their type description. The
// inventory holds one reference to every record it lists; when a record's last reference goes,
// its type unloads the object.

#include <array>
#include <cstddef>
#include <cstdint>

#include "scaffold/RefCounter.h"
#include "ztcore/FastString.h"

namespace Vyk {

using ResourceKey = Util::FastString<60>;

inline constexpr ResourceKey kInvalidKey("invalid");

// Implemented once per resource type.
class IResourceTypeInfo {
public:
    virtual ~IResourceTypeInfo() = default;
    virtual void* LoadResource(const ResourceKey& key) = 0;
    virtual void UnloadResource(void* resource, const ResourceKey& key) = 0;
    virtual bool ReloadResource(void* resource, const ResourceKey& key) = 0;
};

// The type description of T; each resource type's package specialises it with a static Get().
template <typename T> struct ResourceTypeInfoOf;

class Inventory {
public:
    static constexpr int kMaxTypes = 16;

    class Resource : public RefCounter {
    public:
        Resource(void* resource, IResourceTypeInfo* typeInfo, const ResourceKey& key)
            : mResource(resource), mTypeInfo(typeInfo), mKey(key) {}
        ~Resource() override;  // the type unloads the object

        // Records live in the physics memory category once it exists; null when none is left.
        static void* operator new(size_t size) noexcept;
        static void operator delete(void* block, size_t size);

        void* mResource;
        IResourceTypeInfo* mTypeInfo;
        ResourceKey mKey;
        Resource* mpNextInList = nullptr;  // the inventory's list of this type
    };

    // One counted reference to a record (none when empty).
    class RefBase {
    public:
        RefBase() = default;
        explicit RefBase(Resource* record) : mpRecord(record) { Take(); }
        RefBase(const RefBase& o) : mpRecord(o.mpRecord) { Take(); }
        RefBase& operator=(const RefBase& o);
        ~RefBase() { Drop(); }

        Resource* GetRecord() const { return mpRecord; }
        explicit operator bool() const { return mpRecord != nullptr; }
        void Clear() {
            Drop();
            mpRecord = nullptr;
        }

    private:
        void Take() {
            if (mpRecord != nullptr) mpRecord->AddRef();
        }
        void Drop() {
            if (mpRecord != nullptr) mpRecord->Release();
        }

        Resource* mpRecord = nullptr;
    };

    template <typename T> class Ref : public RefBase {
    public:
        Ref() = default;
        explicit Ref(Resource* record) : RefBase(record) {}
        T* Get() const { return GetRecord() ? static_cast<T*>(GetRecord()->mResource) : nullptr; }
        T* operator->() const { return Get(); }
    };

    Inventory() = default;
    ~Inventory();  // drops the inventory's references
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Lists a new record; an empty reference when 16 types are already listed or memory ran out.
    RefBase AddResource(IResourceTypeInfo* type, void* object, const ResourceKey& key);
    Resource* FindResourceInternal(const IResourceTypeInfo* type, const ResourceKey& key) const;
    // Takes the record off its list and drops the inventory's reference (the object goes with the
    // last one); false when the record is not listed.
    bool RemoveResource(Resource* record);

    template <typename T> Ref<T> AddResource(T* object, const ResourceKey& key) {
        return Ref<T>(AddResource(ResourceTypeInfoOf<T>::Get(), object, key).GetRecord());
    }
    // Sets `out` to the record found, or to none, and returns whether one was found.
    template <typename T> bool FindResource(const ResourceKey& key, Ref<T>& out) const {
        out = Ref<T>(FindResourceInternal(ResourceTypeInfoOf<T>::Get(), key));
        return static_cast<bool>(out);
    }

private:
    struct TypeList {
        const IResourceTypeInfo* mType = nullptr;
        Resource* mpFirst = nullptr;
        Resource* mpLast = nullptr;
    };

    std::array<TypeList, kMaxTypes> mResources{};
    int mNumTypes = 0;
};

}  // namespace Vyk
