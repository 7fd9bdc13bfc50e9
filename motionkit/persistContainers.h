#pragma once
// Persistable containers: a list, a pair, a map and the property map of metadata. Each is a
// persistable object itself, so it can be a field, an element of another container or the
// target of a pointer; type names nest ("consolePersistList<consolePersistList<int32>>").

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace RuRode {

// The fewest bytes one element takes in a stream, to bound a count read from damaged data.
template <class E> constexpr uint32_t minEncodedSize() {
    if constexpr (std::is_same_v<E, kitString>) return 2;
    else if constexpr (isBasicType<E>) return uint32_t(sizeof(E));
    else return 1;
}

// A growable array: "size" (int32), then the elements as "data".
template <class E> class consolePersistList : public persistable<consolePersistList<E>> {
public:
    static_assert(!std::is_same_v<E, bool>, "a list of bool has no contiguous storage");

    void persist(archive& ar) override {
        int32_t size = int32_t(items.size());
        ar.persist("size", size);
        if (ar.isReading() && (size < 0 || uint64_t(size) * minEncodedSize<E>() > ar.readLimit())) {
            ar.fail();
            size = 0;
        }
        if (ar.isReading() && ar.failed()) size = 0;
        items.resize(size_t(size));
        if (ar.getFormatter()->hasMetadata() && ar.isReading() && size == 0) {
            // Formats that store counts may carry the elements as an array of their own.
            E* array = nullptr;
            int32_t count = 0;
            ar.persistPointer("data", array, count);
            for (int32_t i = 0; i < count && array; ++i) items.push_back(array[i]);
            kitDeleteArray(array);
        } else if (size > 0) {
            ar.persistArray("data", items.data(), size);
        }
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<consolePersistList>::composeName({"consolePersistList<", typeName<E>(), ">"});
    }

    consoleList<E> items;
};

// A list of objects behind pointers: "size", then one pointer record per element, each as
// "data". Every element is an owned pointer, so one object cannot sit in two lists or twice in
// one. The list never destroys its elements (its owner does), except that reading replaces
// what the list held, as reading a pointer field does.
template <class E> class consolePersistList<E*> : public persistable<consolePersistList<E*>> {
public:
    void persist(archive& ar) override {
        int32_t size = int32_t(items.size());
        ar.persist("size", size);
        if (ar.isReading()) {
            for (E* element : items) kitDelete(element);
            items.clear();
            // A pointer record takes at least a marker and a type index.
            if (size < 0 || uint64_t(size) * 5u > ar.readLimit()) ar.fail();
            if (ar.failed()) size = 0;
            items.resize(size_t(size), nullptr);
        }
        for (int32_t i = 0; i < size && !ar.failed(); ++i) ar.persistOwnedPointer("data", items[size_t(i)]);
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<consolePersistList>::composeName(
            {"consolePersistList<", "ptr<", E::getTypeNameStatic(), ">", ">"});
    }

    consoleList<E*> items;
};

// Two values: "f", then "s".
template <class A, class B> class persistPair : public persistable<persistPair<A, B>> {
public:
    persistPair() : first(), second() {}
    persistPair(const A& a, const B& b) : first(a), second(b) {}

    void persist(archive& ar) override {
        ar.persist("f", first);
        ar.persist("s", second);
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<persistPair>::composeName({"persistPair<", typeName<A>(), ":", typeName<B>(), ">"});
    }

    A first;
    B second;
};

// An ordered map persisted as its keys ("t") and then its values ("u"), in ascending key order.
template <class K, class V> class consolePersistMap : public persistable<consolePersistMap<K, V>> {
public:
    void persist(archive& ar) override {
        consolePersistList<K> keys;
        consolePersistList<V> values;
        if (ar.isWriting()) mapToVectors(keys, values);
        ar.persist("t", keys);
        ar.persist("u", values);
        if (ar.isReading()) {
            // Fewer values than keys comes only from damaged data.
            if (values.items.size() < keys.items.size()) ar.fail();
            else vectorsToMap(keys, values);
        }
    }

    static const char* getTypeNameStatic() {
        return persistentStatics<consolePersistMap>::composeName(
            {"consolePersistMap<", typeName<K>(), ":", typeName<V>(), ">"});
    }

    consoleMap<K, V> entries;

private:
    void mapToVectors(consolePersistList<K>& keys, consolePersistList<V>& values) const {
        keys.items.clear();
        values.items.clear();
        for (const auto& [key, value] : entries) {
            keys.items.push_back(key);
            values.items.push_back(value);
        }
    }
    void vectorsToMap(const consolePersistList<K>& keys, const consolePersistList<V>& values) {
        entries.clear();
        for (size_t i = 0; i < keys.items.size(); ++i) entries[keys.items[i]] = values.items[i];
    }
};

// Named integer and text properties of kit metadata.
class propertyMap : public persistable<propertyMap> {
public:
    void persist(archive& ar) override;  // "intProperties", then "stringProperties"
    static const char* getTypeNameStatic() { return "propertyMap"; }

    consolePersistMap<kitString, int32_t> intProperties;
    consolePersistMap<kitString, kitString> stringProperties;
};

}  // namespace RuRode
