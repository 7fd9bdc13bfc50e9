#pragma once
// The component model. An entity (Object) lists the interfaces it offers; an interface object
// (IUnknown and the classes derived from it) adds itself to its owner's list when constructed and
// leaves it when destroyed. Interfaces are identified by the address of their class's static
// name function _IName, never by the text it returns.

#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace UCOM {

using NameFunction = const char* (*)();

class IUnknown;

class Object {
public:
    struct _IPair {
        NameFunction handle;
        IUnknown* ref;
    };

    // A growable array of pairs kept sorted by handle address.
    class _IList {
    public:
        explicit _IList(uint32_t initialCapacity = 4);
        ~_IList();
        _IList(const _IList&) = delete;
        _IList& operator=(const _IList&) = delete;

        bool Add(NameFunction handle, IUnknown* ref);  // after any pair of the same handle; false without memory
        IUnknown* Find(NameFunction handle) const;    // the first pair of the handle, or null
        void Remove(const IUnknown* ref);             // every pair of that interface
        uint32_t Size() const { return mCount; }

    private:
        bool Grow();

        Qe::Allocator::ICoreAllocator* mpAllocator;  // serves this list for its whole life
        _IPair* mpPairs = nullptr;
        uint32_t mCount = 0;
        uint32_t mCapacity = 0;
    };

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    _IList _mInterfaces;
};

class IUnknown {
public:
    IUnknown(Object* owner, NameFunction name);  // registers under `name` with a non-null owner
    virtual ~IUnknown();
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    Object* GetCOMObject() const { return _mCOMObject; }

protected:
    Object* _mCOMObject;
};

// T's interface on the object, or null (also for a null object). T derives from IUnknown and
// names itself with a static _IName.
template <typename T> T* QueryInterface(Object* object) {
    if (object == nullptr) return nullptr;
    return static_cast<T*>(object->_mInterfaces.Find(&T::_IName));
}
template <typename T> const T* QueryInterface(const Object* object) {
    if (object == nullptr) return nullptr;
    return static_cast<const T*>(object->_mInterfaces.Find(&T::_IName));
}

}  // namespace UCOM
