#pragma once
// The archive: one persist operation per class serves writing and reading, and the archive
// turns each of its calls into calls on the formatter it holds. Objects behind pointers are
// stored with their type name, given ids by the object manager, written once however many
// pointers reach them, and recreated by name when read.
//
// Reading damaged data never stops the program: the archive fails, reads nothing more, and
// the caller drops what it got (`finish` tells whether the whole load held).

#include <cstdint>

#include "motionkit/aptr.h"
#include "motionkit/consoleFormatterBase.h"
#include "motionkit/iterator.h"
#include "motionkit/persistent.h"
#include "motionkit/version.h"

namespace RuRode {

class consoleObjectManager;
class serialIPC;

// How a pointer field holds its target. A plain pointer behaves as the kit always did: it takes
// whatever it reads. An owned pointer accepts only an object created for it (written where the
// writer first met it), so damaged data cannot give an object two owners or an ownership cycle;
// a reference accepts only an object created elsewhere and never owns it.
enum class pointerKind { plain, owned, reference };

class consoleIOException {
public:
    static const char* msg(int index);  // the four texts of size and type mismatches; null otherwise
};

class archive {
public:
    static constexpr int32_t kMaxObjectDepth = 256;  // objects nested through pointers, while reading

    archive();
    virtual ~archive();
    archive(const archive&) = delete;
    archive& operator=(const archive&) = delete;

    virtual void adoptFormatter(consoleFormatterBase* formatter);   // takes ownership
    virtual void appendFormatter(consoleFormatterBase* formatter);  // finishes the current manager first
    virtual void persistDynamic(int32_t typeIndex, int32_t nameIndex, void** field, const typeTraitsBase* descriptor,
                                int** sharedCount, pointerKind kind = pointerKind::plain);

    template <class T> void persist(const char* name, T& value) { persistArray(name, &value, -1); }
    template <class T> void persistArray(const char* name, T* values, int32_t count) { persistAux(name, values, count); }
    template <class T> bool persistAux(const char* name, T* values, int32_t count);
    template <class T> void persistPointer(const char* name, T*& field);
    template <class T> void persistOwnedPointer(const char* name, T*& field) {
        persistPointerImpl(name, field, pointerKind::owned);
    }
    template <class T> void persistReference(const char* name, T*& field) {
        persistPointerImpl(name, field, pointerKind::reference);
    }
    template <class T> void persistPointer(const char* name, aptr<T>& field);
    template <class T> int32_t persistPointer(const char* name, T*& array, int32_t& count);  // an owned array
    template <class T> void persistNested(iterator<T>& it);
    void persistVersion();  // the version record, as "ver"
    void close();
    bool finish();  // resolves every pending reference now; false when the archive failed

    bool isWriting() const { return mWriting; }
    bool isReading() const { return !mWriting; }
    version& getVersion() { return mVersion; }
    consoleFormatterBase* getFormatter() const { return mFormatter; }
    consoleObjectManager* getObjectManager() const { return mManager; }
    serialIPC* getChannel() const { return mChannel; }

    bool failed() const;
    void fail();                  // damaged data: the load ends without a result
    uint32_t readLimit() const;   // bytes left to read, to bound counts read from the data
    int32_t& objectDepth() { return mDepth; }

protected:
    void cleanupDynamicObjects();
    bool discarding() const;

    consoleFormatterBase* mFormatter = nullptr;
    consoleObjectManager* mManager = nullptr;
    bool mWriting = true;
    version mVersion;
    serialIPC* mChannel = nullptr;
    bool mFailed = false;
    int32_t mDepth = 0;

private:
    template <class T> void persistPointerImpl(const char* name, T*& field, pointerKind kind);
    template <class T> bool persistAuxUtility2(const char* name, int32_t basicTypeIndex, int32_t count, T* data);
    template <class T> bool persistAuxUtility1(const char* name, int32_t count, const char* typeName, T* data);
    bool countsAgree(int32_t expected, int32_t got);
};

template <class T> bool archive::persistAux(const char* name, T* values, int32_t count) {
    if constexpr (isBasicType<T>) return persistAuxUtility2(name, basicType<T>::index, count, values);
    else return persistAuxUtility1(name, count, T::getTypeNameStatic(), values);
}

template <class T>
bool archive::persistAuxUtility2(const char* name, int32_t basicTypeIndex, int32_t count, T* data) {
    int32_t nameIndex = mFormatter->findNameIndex(name, mWriting);
    if (nameIndex == -1) return false;
    if (failed()) return true;
    int32_t c = count;
    if (!mFormatter->beginBlock(basicTypeIndex, nameIndex, c, false)) return true;
    if (!countsAgree(count, c)) return true;
    int32_t n = count < 0 ? 1 : count;
    arrayIterator<T> it(data, data + n, n);
    mFormatter->persistBasicType(it);
    mFormatter->endBlock();
    return true;
}

template <class T>
bool archive::persistAuxUtility1(const char* name, int32_t count, const char* typeName, T* data) {
    int32_t nameIndex = mFormatter->findNameIndex(name, mWriting);
    if (nameIndex == -1) return false;
    if (failed()) return true;
    int32_t typeIndex = mFormatter->findTypeIndex(typeName, mWriting);
    int32_t c = count;
    if (!mFormatter->beginBlock(typeIndex, nameIndex, c, false)) return true;
    if (!countsAgree(count, c)) return true;
    if (count == -1) {
        data->T::persist(*this);  // the declared class's own fields, no virtual dispatch
    } else {
        arrayIterator<T> it(data, data + count, count);
        persistNested(it);
    }
    mFormatter->endBlock();
    return true;
}

template <class T> void archive::persistNested(iterator<T>& it) {
    for (; !it.done() && !failed(); ++it) {
        mFormatter->beginNestedBlock();
        (*it).persist(*this);
        mFormatter->endBlock();
    }
}

template <class T> void archive::persistPointer(const char* name, T*& field) {
    persistPointerImpl(name, field, pointerKind::plain);
}

template <class T> void archive::persistPointerImpl(const char* name, T*& field, pointerKind kind) {
    if (!mWriting && field && kind != pointerKind::reference) {
        kitDelete(static_cast<persistent*>(field));
        field = nullptr;
    }
    const char* typeName = field ? field->getTypeName() : T::getTypeNameStatic();
    int32_t typeIndex = mFormatter->findTypeIndex(typeName, mWriting);
    int32_t nameIndex = mFormatter->findNameIndex(name, mWriting);
    if (nameIndex == -1) return;
    persistDynamic(typeIndex, nameIndex, reinterpret_cast<void**>(&field), T::getR2(), nullptr, kind);
}

template <class T> void archive::persistPointer(const char* name, aptr<T>& field) {
    if (!mWriting) field.reset();
    const char* typeName = field ? field->getTypeName() : T::getTypeNameStatic();
    int32_t typeIndex = mFormatter->findTypeIndex(typeName, mWriting);
    int32_t nameIndex = mFormatter->findNameIndex(name, mWriting);
    if (nameIndex == -1) return;
    persistDynamic(typeIndex, nameIndex, field.pointerSlot(), T::getR2(), field.countSlot());
}

template <class T> int32_t archive::persistPointer(const char* name, T*& array, int32_t& count) {
    int32_t nameIndex = mFormatter->findNameIndex(name, mWriting);
    if (nameIndex == -1) return -1;
    if (!mWriting) {
        kitDeleteArray(array);
        array = nullptr;
    }
    if (failed()) return count;
    int32_t typeIndex;
    if constexpr (isBasicType<T>) typeIndex = basicType<T>::index;
    else typeIndex = mFormatter->findTypeIndex(T::getTypeNameStatic(), mWriting);
    int32_t c = count;
    if (!mFormatter->beginBlock(typeIndex, nameIndex, c, false)) return count;
    if (!mWriting) {
        if (c < 0 || uint64_t(c) > readLimit()) {
            fail();
            return count;
        }
        count = c;
        if (c > 0) {
            array = kitNewArray<T>(uint32_t(c));
            if (!array) {
                fail();
                count = 0;
                return count;
            }
        }
    }
    if (count > 0) {
        arrayIterator<T> it(array, array + count, count);
        if constexpr (isBasicType<T>) mFormatter->persistBasicType(it);
        else persistNested(it);
    }
    mFormatter->endBlock();
    return count;
}

}  // namespace RuRode
