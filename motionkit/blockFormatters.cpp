#include "motionkit/blockFormatters.h"

#include <cstring>
#include <type_traits>

#include "motionkit/archive.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/consoleObjectManager.h"
#include "motionkit/dataStream.h"
#include "ztcore/Assert.h"

namespace RuRode {

namespace {

// Values the byte-order conversion does not take: 64-bit integers and long double.
template <class T> constexpr bool kUnconvertible =
    (std::is_integral_v<T> && sizeof(T) == 8) || std::is_same_v<T, long double>;

constexpr int32_t kMaxStringLength = 32767;  // lengths are stored as int16

}  // namespace

blockGenerator::blockGenerator() : mAdapter(kitNew<uniEnd>(uniEnd::nativeArchitecture())) {}

blockGenerator::~blockGenerator() { kitDelete(mAdapter); }

void blockGenerator::writeBytes(const void* bytes, uint32_t size) {
    if (size && mStream) static_cast<outputDataStream*>(mStream)->writeCopy(bytes, size);
}

template <class T> void blockGenerator::writeBasicType(iterator<T>& it, const char* typeName) {
    if constexpr (kUnconvertible<T>) {
        RURODE_FATAL("toUni: Implement case %s", typeName);
    } else {
        (void)typeName;
        if (it.contiguous()) {
            int32_t count = it.getCount();
            if (count <= 0 || it.done()) return;
            T* run = &*it;
            for (int32_t i = 0; i < count; ++i) mAdapter->convert(run + i, sizeof(T));
            writeBytes(run, uint32_t(sizeof(T)) * uint32_t(count));
            for (int32_t i = 0; i < count; ++i) mAdapter->convert(run + i, sizeof(T));
            return;
        }
        for (; !it.done(); ++it) writeValue(*it);
    }
}

void blockGenerator::persistBasicType(iterator<kitString>& it) {
    for (; !it.done(); ++it) writeSizeAndString(*it);
}
void blockGenerator::persistBasicType(iterator<bool>& it) { writeBasicType(it, "bool"); }
void blockGenerator::persistBasicType(iterator<char>& it) { writeBasicType(it, "char"); }
void blockGenerator::persistBasicType(iterator<signed char>& it) { writeBasicType(it, "signed char"); }
void blockGenerator::persistBasicType(iterator<unsigned char>& it) { writeBasicType(it, "unsigned char"); }
void blockGenerator::persistBasicType(iterator<short>& it) { writeBasicType(it, "short"); }
void blockGenerator::persistBasicType(iterator<unsigned short>& it) { writeBasicType(it, "unsigned short"); }
void blockGenerator::persistBasicType(iterator<int>& it) { writeBasicType(it, "int"); }
void blockGenerator::persistBasicType(iterator<unsigned int>& it) { writeBasicType(it, "unsigned int"); }
void blockGenerator::persistBasicType(iterator<long long>& it) { writeBasicType(it, "long long"); }
void blockGenerator::persistBasicType(iterator<unsigned long long>& it) { writeBasicType(it, "unsigned long long"); }
void blockGenerator::persistBasicType(iterator<float>& it) { writeBasicType(it, "float"); }
void blockGenerator::persistBasicType(iterator<double>& it) { writeBasicType(it, "double"); }
void blockGenerator::persistBasicType(iterator<long double>& it) { writeBasicType(it, "long double"); }

void blockGenerator::writeSizeAndString(const kitString& text) {
    ZT_ASSERT_MSG(text.size() <= size_t(kMaxStringLength), "kit strings are at most 32767 characters");
    int16_t length = int16_t(text.size() <= size_t(kMaxStringLength) ? text.size() : size_t(kMaxStringLength));
    writeValue(length);
    writeBytes(text.data(), uint32_t(length));
}

int32_t blockGenerator::streamTypeIndex(int32_t typeIndex, bool& isNew, const char*& name) {
    name = mDictionary ? mDictionary->getName(typeIndex) : nullptr;
    if (!name) name = "";
    int32_t index = mStreamTypes.getIndex(name);
    isNew = index < 0;
    if (isNew) index = mStreamTypes.add(name);
    return index;
}

bool blockGenerator::beginBlock(int32_t typeIndex, int32_t, int32_t& count, bool dynamic) {
    writeValue(uint8_t(1));
    bool isNew = false;
    const char* name = nullptr;
    int32_t type = dynamic ? streamTypeIndex(typeIndex, isNew, name) : typeIndex;
    writeValue(type);
    if (isNew) writeSizeAndString(kitString(name));
    writeValue(count);
    return true;
}

void blockGenerator::pointerReference(int32_t typeIndex, int32_t, int32_t& id) {
    writeValue(uint8_t(0));
    writeValue(typeIndex);
    writeValue(id);
}

blockParser::blockParser() : mAdapter(kitNew<uniEnd>(uniEnd::nativeArchitecture())) {}

blockParser::~blockParser() {
    kitDelete(mAdapter);
    for (kitString* name : mTypeNames) kitDelete(name);
}

bool blockParser::readBytes(void* bytes, uint32_t size) {
    if (size == 0) return true;
    if (mFailed || !mStream) return false;
    return static_cast<inputDataStream*>(mStream)->readCopy(bytes, size);
}

template <class T> void blockParser::getDataFromContext(iterator<T>& it, const char* typeName) {
    if constexpr (kUnconvertible<T>) {
        consoleExceptionUtil::ignoref("toHost: Implement case %s", typeName);
        fail();
    } else {
        (void)typeName;
        if (it.contiguous()) {
            int32_t count = it.getCount();
            if (count <= 0 || it.done()) return;
            T* run = &*it;
            if (!readBytes(run, uint32_t(sizeof(T)) * uint32_t(count))) return;
            for (int32_t i = 0; i < count; ++i) mAdapter->convert(run + i, sizeof(T));
            if constexpr (std::is_same_v<T, bool>) {
                // Only 0 and 1 are bools; any other byte would be an invalid value.
                for (int32_t i = 0; i < count; ++i) {
                    uint8_t byte;
                    std::memcpy(&byte, run + i, 1);
                    if (byte > 1) {
                        std::memset(run + i, 0, 1);
                        fail();
                    }
                }
            }
            return;
        }
        for (; !it.done() && !failed(); ++it) {
            T value{};
            if constexpr (std::is_same_v<T, bool>) {
                uint8_t byte = 0;
                if (!readValue(byte)) return;
                if (byte > 1) fail();
                value = byte == 1;
            } else if (!readValue(value)) {
                return;
            }
            *it = value;
        }
    }
}

void blockParser::persistBasicType(iterator<kitString>& it) {
    for (; !it.done() && !failed(); ++it) readSizeAndString(*it);
}
void blockParser::persistBasicType(iterator<bool>& it) { getDataFromContext(it, "bool"); }
void blockParser::persistBasicType(iterator<char>& it) { getDataFromContext(it, "char"); }
void blockParser::persistBasicType(iterator<signed char>& it) { getDataFromContext(it, "signed char"); }
void blockParser::persistBasicType(iterator<unsigned char>& it) { getDataFromContext(it, "unsigned char"); }
void blockParser::persistBasicType(iterator<short>& it) { getDataFromContext(it, "short"); }
void blockParser::persistBasicType(iterator<unsigned short>& it) { getDataFromContext(it, "unsigned short"); }
void blockParser::persistBasicType(iterator<int>& it) { getDataFromContext(it, "int"); }
void blockParser::persistBasicType(iterator<unsigned int>& it) { getDataFromContext(it, "unsigned int"); }
void blockParser::persistBasicType(iterator<long long>& it) { getDataFromContext(it, "long long"); }
void blockParser::persistBasicType(iterator<unsigned long long>& it) { getDataFromContext(it, "unsigned long long"); }
void blockParser::persistBasicType(iterator<float>& it) { getDataFromContext(it, "float"); }
void blockParser::persistBasicType(iterator<double>& it) { getDataFromContext(it, "double"); }
void blockParser::persistBasicType(iterator<long double>& it) { getDataFromContext(it, "long double"); }

bool blockParser::readSizeAndString(kitString& text) {
    int16_t length = 0;
    if (!readValue(length)) return false;
    // A negative length, or one longer than the data left, comes only from damaged data.
    if (length < 0 || uint32_t(length) > bytesLeft()) {
        fail();
        return false;
    }
    text.resize(size_t(length));
    return readBytes(text.data(), uint32_t(length));
}

bool blockParser::beginBlock(int32_t, int32_t, int32_t& count, bool) {
    uint8_t marker = 0;
    int32_t type = 0;
    readValue(marker);
    readValue(type);
    readValue(count);
    return true;
}

void blockParser::pointerReference(int32_t, int32_t, int32_t& id) {
    uint8_t marker = 0;
    if (!readValue(marker)) return;
    if (marker != 0) {
        readNewObject(id, true);
        return;
    }
    int32_t type = 0;
    readValue(type);
    readValue(id);
}

void blockParser::readNewObject(int32_t& id, bool withCount) {
    id = -1;
    int32_t index = -1;
    if (!readValue(index)) return;
    const char* name = mStreamTypes.getName(index);
    if (!name) {
        // Each new type index must be the next one; anything else is damaged data.
        if (index != mStreamTypes.getSize()) {
            fail();
            return;
        }
        kitString* text = kitNew<kitString>();
        if (!text) {
            fail();
            return;
        }
        mTypeNames.push_back(text);
        if (!readSizeAndString(*text)) return;
        name = text->c_str();
        mStreamTypes.add(name);
    }
    if (withCount) {
        int32_t count = 0;
        if (!readValue(count)) return;
    }
    const typeTraitsBase* descriptor = typeManager::getTypeTraits(name);
    int32_t& depth = mArchive->objectDepth();
    if (!descriptor || depth >= archive::kMaxObjectDepth) {
        fail();
        return;
    }
    uint32_t size = descriptor->getSize();
    void* object = nullptr;
    if (mPlacement) {
        if (mPadToFour) size = (size + 3u) & ~3u;
        object = descriptor->placeNew(mPlacement);
        mPlacement += size;
    } else {
        object = descriptor->createNew();
    }
    if (!object) {
        fail();
        return;
    }
    mTotal += size;
    bool isNew = false;
    mManager->addObjectImpl(object, nullptr, descriptor, id, isNew, true);
    ++depth;
    descriptor->persist(*mArchive, object);
    --depth;
}

}  // namespace RuRode
