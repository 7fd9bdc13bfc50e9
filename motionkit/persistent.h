#pragma once
// The object model of kit persistence: the persistable base, the type descriptors that create
// and persist objects by type name, the registry of those names, and the per-class statics.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "motionkit/cleanupObject.h"
#include "motionkit/heapmm.h"
#include "motionkit/sstring.h"
#include "motionkit/stlAllocator.h"
#include "motionkit/stringToIntMap.h"

namespace RuRode {

class archive;
class typeTraitsBase;

extern const float Inf;  // positive infinity

class persistent {
public:
    virtual ~persistent();
    virtual void persist(archive& ar);                  // the base persists nothing
    virtual const typeTraitsBase* _r1_() const;          // descriptor of the dynamic type
    virtual const char* getTypeName() const;

    static const char* getTypeNameStatic() { return "persistent"; }
    static const typeTraitsBase* getR2();
    static const typeTraitsBase* getParentR2() { return nullptr; }
};

// Descriptor of one persistable type. A descriptor knows the descriptor of its base class, so a
// loader can tell whether an object may go into a pointer field of a given declared type.
class typeTraitsBase {
public:
    using parentGetter = const typeTraitsBase* (*)();

    typeTraitsBase(const char* name, parentGetter parent);  // links into the registration list
    typeTraitsBase(const typeTraitsBase& other);             // a copy is not linked
    typeTraitsBase& operator=(const typeTraitsBase&) = delete;
    virtual ~typeTraitsBase();

    virtual void* createNew() const = 0;                   // null when the heap refuses
    virtual void* placeNew(void* memory) const = 0;        // null memory gives null
    virtual uint32_t getSize() const = 0;
    virtual void deleteVoid(void* object) const = 0;
    virtual persistent* getPersistent(void* object) const = 0;
    virtual void* getFromPersistent(persistent* object) const = 0;
    virtual void assign(void** field, void* object) const = 0;
    virtual void persist(archive& ar, void* object) const = 0;

    const char* getName() const { return mName; }
    bool isKindOf(const typeTraitsBase* declared) const;  // this type is the declared one or derives from it

private:
    friend class typeManager;
    typeTraitsBase* mNext;
    const char* mName;
    parentGetter mParent;
};

template <class T> class typeTraitsTBase : public typeTraitsBase {
public:
    using typeTraitsBase::typeTraitsBase;
    void* createNew() const override { return kitNew<T>(); }
    void* placeNew(void* memory) const override { return memory ? new (memory) T() : nullptr; }
    uint32_t getSize() const override { return uint32_t(sizeof(T)); }
    void deleteVoid(void* object) const override { kitDelete(static_cast<T*>(object)); }
};

template <class T> class persistentTypeTraits : public typeTraitsTBase<T> {
public:
    persistentTypeTraits(const char* name) : typeTraitsTBase<T>(name, &T::getParentR2) {}
    persistentTypeTraits(const persistentTypeTraits& other) = default;
    persistent* getPersistent(void* object) const override { return static_cast<T*>(object); }
    void* getFromPersistent(persistent* object) const override { return static_cast<T*>(object); }
    void assign(void** field, void* object) const override {
        *reinterpret_cast<T**>(field) = static_cast<T*>(object);
    }
    void persist(archive& ar, void* object) const override { getPersistent(object)->persist(ar); }
};

// The lazily built statics of one persistable class: its registered descriptor r2, the
// unregistered copy r1, and for templates the composed type name. Each has a clean-up entry.
template <class T> class persistentStatics {
public:
    static const typeTraitsBase* getR2() {
        static cleanupPointer<persistentTypeTraits<T>> class_r2(r2);
        class_r2.ref();
        if (!r2) r2 = kitNew<persistentTypeTraits<T>>(T::getTypeNameStatic());
        return r2;
    }
    static const typeTraitsBase* getR1() {
        static cleanupPointer<persistentTypeTraits<T>> class_r1(r1);
        class_r1.ref();
        if (!r1) {
            getR2();
            if (r2) r1 = kitNew<persistentTypeTraits<T>>(*r2);
        }
        return r1;
    }
    // The name joined from its parts on first use and kept until the kit closes.
    static const char* composeName(std::initializer_list<const char*> parts) {
        static cleanupPointer<sstring> class_sVar(sVar);
        class_sVar.ref();
        if (!sVar) sVar = kitNew<sstring>();
        if (!sVar) return "";
        if (sVar->length() == 0)
            for (const char* part : parts) sVar->add(part);
        return sVar->c_str();
    }

private:
    static inline persistentTypeTraits<T>* r2 = nullptr;
    static inline persistentTypeTraits<T>* r1 = nullptr;
    static inline sstring* sVar = nullptr;
};

// Base of every persistable kit class: Derived names itself with a static getTypeNameStatic,
// Base is the persistable class it derives from.
template <class Derived, class Base = persistent> class persistable : public Base {
public:
    using Base::Base;
    static const typeTraitsBase* getR2() { return persistentStatics<Derived>::getR2(); }
    static const typeTraitsBase* getParentR2() { return Base::getR2(); }
    const typeTraitsBase* _r1_() const override { return persistentStatics<Derived>::getR1(); }
    const char* getTypeName() const override { return Derived::getTypeNameStatic(); }
};

// The registry of type names.
class typeManager {
public:
    static void validate();                     // enters every descriptor registered since the last call
    static void add(const char* name, typeTraitsBase* descriptor);  // a name keeps its first descriptor
    static const typeTraitsBase* getTypeTraits(const char* name);   // null for a name nobody registered
    static const typeTraitsBase* getTypeTraits(int32_t index);
    static void freeRegisteredTypes();
    static void freeRegistrationList();

private:
    friend class typeTraitsBase;
    static typeTraitsBase* registrationList;  // newest first
    static stringToIntMap* theTD;
    static consoleList<typeTraitsBase*>* theTRB;
};

// Indexes of the basic types in every formatter's dictionary.
enum basicTypeIndex : int32_t {
    kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kBool, kFloat, kDouble, kLongDouble, kString,
    kBasicTypeCount
};
extern const char* const basicTypeNames[kBasicTypeCount];

template <class T> struct basicType { static constexpr int32_t index = -1; };
template <> struct basicType<signed char> { static constexpr int32_t index = kInt8; };
template <> struct basicType<char> { static constexpr int32_t index = kInt8; };
template <> struct basicType<unsigned char> { static constexpr int32_t index = kUInt8; };
template <> struct basicType<short> { static constexpr int32_t index = kInt16; };
template <> struct basicType<unsigned short> { static constexpr int32_t index = kUInt16; };
template <> struct basicType<int> { static constexpr int32_t index = kInt32; };
template <> struct basicType<unsigned int> { static constexpr int32_t index = kUInt32; };
template <> struct basicType<long long> { static constexpr int32_t index = kInt64; };
template <> struct basicType<unsigned long long> { static constexpr int32_t index = kUInt64; };
template <> struct basicType<bool> { static constexpr int32_t index = kBool; };
template <> struct basicType<float> { static constexpr int32_t index = kFloat; };
template <> struct basicType<double> { static constexpr int32_t index = kDouble; };
template <> struct basicType<long double> { static constexpr int32_t index = kLongDouble; };
template <> struct basicType<kitString> { static constexpr int32_t index = kString; };

template <class T> constexpr bool isBasicType = basicType<T>::index >= 0;

// The name of an element type inside composed type names.
template <class T> const char* typeName() {
    if constexpr (isBasicType<T>) return basicTypeNames[basicType<T>::index];
    else return T::getTypeNameStatic();
}

// The dictionary of type names each formatter owns.
class typeDictionary : public stringToIntMap {
public:
    void init();  // the basic type names, indexes 0 to 12
};

}  // namespace RuRode
