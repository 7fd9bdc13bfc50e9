#pragma once
// Object types with pointer fields describe their fields once, in a Serialize member, and the
// fix-up archive walks that description after loading. Loaded data is already in file order, so
// plain values are left alone; pointer fields turn from object ids (or offsets inside the
// object) into console addresses, and mapped fields from ids into table entries.
#include <cstdint>
#include <type_traits>

#include "ztarena_base/Arena.h"

namespace Qe::Serialization {

template <typename T> struct NamedValue {
    T* value;
    const char* name;
};
template <typename T> NamedValue<T> MakeNamedValue(T& value, const char* name) { return {&value, name}; }

template <typename T> struct NamedPointer {
    ptr32<T>* value;
    const char* name;
};
template <typename T> NamedPointer<T> MakeNamedPointer(ptr32<T>& value, const char* name) { return {&value, name}; }

template <typename T> struct NamedArray {
    T* first;
    uint32_t count;
    const char* name;
};
template <typename T> NamedArray<T> MakeNamedArray(T* first, uint32_t count, const char* name) {
    return {first, count, name};
}

// A 32-bit field holding an id that a type maps to one of its table entries.
struct MappedValue {
    be<uint32_t>* mValue;
    uint32_t (*mMap)(uint32_t id);
    uint32_t (*mUnMap)(uint32_t entry);
    const char* mName;
};

class BaseArchive {
public:
    int mState = 0;  // 0 while all is well
};
class BaseIArchive : public BaseArchive {};
class BaseOArchive : public BaseArchive {};

// Loaded data is in the platform's (the file's) order: conversion is the identity.
struct InPlaceNativeEndianConverter {};

// The version a type's Serialize receives; specialise for types at another version.
template <typename T> struct SerializationVersion {
    static constexpr uint32_t value = 1;
};

template <typename Archive, typename T> void SerializeADL(Archive& ar, T& object, uint32_t version) {
    object.Serialize(ar, version);
}
template <typename Archive, typename T> void Serialize(Archive& ar, T& object, uint32_t version) {
    SerializeADL(ar, object, version);
}

}  // namespace Qe::Serialization

namespace zt::core::arena {

template <typename T> struct IsPlainValue : std::is_arithmetic<T> {};
template <typename T> struct IsPlainValue<be<T>> : std::true_type {};

template <typename Converter> class basic_fixup_archive : public Qe::Serialization::BaseIArchive {
public:
    basic_fixup_archive(void* object, Arena* arena) : mBase(static_cast<uint8_t*>(object)), mArena(arena) {
        mState = 0;
    }

    // Plain values: nothing to do.
    template <typename T>
        requires IsPlainValue<T>::value
    basic_fixup_archive& operator&(T&) {
        return *this;
    }
    template <typename T> basic_fixup_archive& operator&(const Qe::Serialization::NamedValue<T>& v) {
        if constexpr (IsPlainValue<T>::value) {
            return *this;
        } else {
            SerializeObject(*v.value);
            return *this;
        }
    }
    template <typename T> basic_fixup_archive& operator&(const Qe::Serialization::NamedArray<T>& a) {
        for (uint32_t i = 0; i < a.count; ++i) *this & Qe::Serialization::NamedValue<T>{a.first + i, a.name};
        return *this;
    }
    basic_fixup_archive& operator&(const Qe::Serialization::MappedValue& m) {
        *m.mValue = m.mMap(*m.mValue);
        return *this;
    }
    template <typename T> basic_fixup_archive& TrackPointer(const Qe::Serialization::NamedPointer<T>& p) {
        DoTrackPointer(*p.value);
        return *this;
    }
    template <typename T> void DoTrackPointer(ptr32<T>& field) {
        field = static_cast<T*>(mArena->IdToObject(field.address()));
    }
    // With `isObjectId` the field holds an object id; otherwise an offset from the object's start.
    template <typename T> void DoTrackInternalPointer(ptr32<T>& field, bool isObjectId, const char*) {
        if (isObjectId)
            DoTrackPointer(field);
        else
            field.setAddress(ToConsoleAddress(mBase) + field.address());
    }
    template <typename T> void SerializeObject(T& object) {
        Qe::Serialization::Serialize(*this, object, Qe::Serialization::SerializationVersion<T>::value);
    }

    uint8_t* mBase;  // the object being fixed up
    Arena* mArena;   // the arena it lives in
};

using fixup_archive = basic_fixup_archive<Qe::Serialization::InPlaceNativeEndianConverter>;

// The same field walk run backwards, for writing: pointers become the ids the file stores,
// internal pointers offsets from the object, mapped fields ids again. A pointer found nowhere
// sets mState and fails the write.
template <typename Converter> class basic_unfix_archive : public Qe::Serialization::BaseOArchive {
public:
    basic_unfix_archive(void* object, SizeAndAlignment* sizes) : mBase(static_cast<uint8_t*>(object)), mSizes(sizes) {
        mState = 0;
    }

    template <typename T>
        requires IsPlainValue<T>::value
    basic_unfix_archive& operator&(T&) {
        return *this;
    }
    template <typename T> basic_unfix_archive& operator&(const Qe::Serialization::NamedValue<T>& v) {
        if constexpr (!IsPlainValue<T>::value) SerializeObject(*v.value);
        return *this;
    }
    template <typename T> basic_unfix_archive& operator&(const Qe::Serialization::NamedArray<T>& a) {
        for (uint32_t i = 0; i < a.count; ++i) *this & Qe::Serialization::NamedValue<T>{a.first + i, a.name};
        return *this;
    }
    basic_unfix_archive& operator&(const Qe::Serialization::MappedValue& m) {
        *m.mValue = m.mUnMap(*m.mValue);
        return *this;
    }
    template <typename T> basic_unfix_archive& TrackPointer(const Qe::Serialization::NamedPointer<T>& p) {
        DoTrackPointer(*p.value);
        return *this;
    }
    template <typename T> void DoTrackPointer(ptr32<T>& field) {
        if (!mSizes->Serialize(field)) mState = 1;
    }
    template <typename T> void DoTrackInternalPointer(ptr32<T>& field, bool isObjectId, const char*) {
        if (isObjectId)
            DoTrackPointer(field);
        else
            field.setAddress(field.address() - ToConsoleAddress(mBase));
    }
    template <typename T> void SerializeObject(T& object) {
        Qe::Serialization::Serialize(*this, object, Qe::Serialization::SerializationVersion<T>::value);
    }

    uint8_t* mBase;             // the object being unfixed
    SizeAndAlignment* mSizes;   // the unfix context
};

using unfix_archive = basic_unfix_archive<Qe::Serialization::InPlaceNativeEndianConverter>;

// Whether the object being fixed up can be read through T's overlay: at least T's size, at T's
// alignment. The loader leaves both to the type; every fix-up callback that overlays the object
// asks this first.
template <typename T> bool ArenaObjectFits(const void* object, const ArenaIterator* it) {
    return it->m_objectSize >= sizeof(T) && reinterpret_cast<uintptr_t>(object) % alignof(T) == 0;
}

// The arena fix-up callback of a type T that has a Serialize member.
// An object smaller than T, or not aligned for it, fails instead of being misread.
template <typename T> int ArenaFixupBySerialize(void* object, ArenaIterator* it) {
    if (!ArenaObjectFits<T>(object, it)) return 0;
    fixup_archive ar(object, it->m_arena);
    ar & Qe::Serialization::MakeNamedValue(*static_cast<T*>(object), "object");
    return ar.mState == 0;
}

// The write-side callbacks of such a type: unfix walks the fields backwards; refix fixes the
// object up again once it is written.
template <typename T> SizeAndAlignment* ArenaUnfixBySerialize(void* object, SizeAndAlignment* sizes) {
    if (sizes->m_iterator->m_objectSize < sizeof(T)) {
        sizes->m_iterator->m_unfixFailed = true;
        return sizes;
    }
    unfix_archive ar(object, sizes);
    ar & Qe::Serialization::MakeNamedValue(*static_cast<T*>(object), "object");
    if (ar.mState != 0) sizes->m_iterator->m_unfixFailed = true;
    return sizes;
}
template <typename T> void ArenaRefixBySerialize(void* object, void*, ArenaIterator* it) {
    fixup_archive ar(object, it->m_arena);
    ar & Qe::Serialization::MakeNamedValue(*static_cast<T*>(object), "object");
}

}  // namespace zt::core::arena
