#pragma once
// The block formatters: positional, no field names, every value at its natural size in
// little-endian order. A block header (marker 1, int32 type, the type name at a dynamic
// type's first appearance, int32 count) opens every field; a pointer reference is marker 0,
// int32 type, int32 id. The binary formatters refine the two operations that open a block and
// handle a pointer.

#include <cstdint>

#include "motionkit/consoleFormatterBase.h"
#include "motionkit/stringToIntMap.h"
#include "motionkit/uniEnd.h"

namespace RuRode {

class inputDataStream;
class outputDataStream;

class blockGenerator : public consoleOutputFormatter {
public:
    blockGenerator();
    ~blockGenerator() override;

    bool hasMetadata() const override { return false; }
    bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamic) override;
    void beginNestedBlock() override {}
    void endBlock() override {}
    void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& id) override;
    void persistBasicType(iterator<kitString>& it) override;
    void persistBasicType(iterator<bool>& it) override;
    void persistBasicType(iterator<char>& it) override;
    void persistBasicType(iterator<signed char>& it) override;
    void persistBasicType(iterator<unsigned char>& it) override;
    void persistBasicType(iterator<short>& it) override;
    void persistBasicType(iterator<unsigned short>& it) override;
    void persistBasicType(iterator<int>& it) override;
    void persistBasicType(iterator<unsigned int>& it) override;
    void persistBasicType(iterator<long long>& it) override;
    void persistBasicType(iterator<unsigned long long>& it) override;
    void persistBasicType(iterator<float>& it) override;
    void persistBasicType(iterator<double>& it) override;
    void persistBasicType(iterator<long double>& it) override;
    int32_t findNameIndex(const char*, bool) override { return 0; }

    void writeSizeAndString(const kitString& text);

protected:
    template <class T> void writeBasicType(iterator<T>& it, const char* typeName);
    template <class T> void writeValue(T value) {
        mAdapter->convert(&value, sizeof value);
        writeBytes(&value, sizeof value);
    }
    void writeBytes(const void* bytes, uint32_t size);
    // The stream index of a dynamic type; `isNew` when this stream has not named it yet.
    int32_t streamTypeIndex(int32_t typeIndex, bool& isNew, const char*& name);

    stringToIntMap mStreamTypes;
    uniEnd* mAdapter;
};

class blockParser : public consoleInputFormatter {
public:
    blockParser();
    ~blockParser() override;

    bool hasMetadata() const override { return false; }
    bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamic) override;
    void beginNestedBlock() override {}
    void endBlock() override {}
    void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& id) override;
    void persistBasicType(iterator<kitString>& it) override;
    void persistBasicType(iterator<bool>& it) override;
    void persistBasicType(iterator<char>& it) override;
    void persistBasicType(iterator<signed char>& it) override;
    void persistBasicType(iterator<unsigned char>& it) override;
    void persistBasicType(iterator<short>& it) override;
    void persistBasicType(iterator<unsigned short>& it) override;
    void persistBasicType(iterator<int>& it) override;
    void persistBasicType(iterator<unsigned int>& it) override;
    void persistBasicType(iterator<long long>& it) override;
    void persistBasicType(iterator<unsigned long long>& it) override;
    void persistBasicType(iterator<float>& it) override;
    void persistBasicType(iterator<double>& it) override;
    void persistBasicType(iterator<long double>& it) override;
    int32_t findNameIndex(const char*, bool) override { return 0; }
    int32_t findTypeIndex(const char*, bool) override { return 0; }

    bool readSizeAndString(kitString& text);
    uint32_t getTotalObjectBytes() const { return mTotal; }

    const stringToIntMap& streamTypes() const { return mStreamTypes; }  // type names read so far

protected:
    template <class T> void getDataFromContext(iterator<T>& it, const char* typeName);
    template <class T> bool readValue(T& value) {
        if (!readBytes(&value, sizeof value)) return false;
        mAdapter->convert(&value, sizeof value);
        return true;
    }
    bool readBytes(void* bytes, uint32_t size);
    // The rest of a new-object record after its marker: the type, its name when new, the
    // count when the record has one, then the object itself.
    void readNewObject(int32_t& id, bool withCount);

    char* mPlacement = nullptr;  // nothing in the kit sets one
    bool mPadToFour = true;
    uint32_t mTotal = 0;
    stringToIntMap mStreamTypes;
    consoleList<kitString*> mTypeNames;  // owned: the table's keys point into them
    uniEnd* mAdapter;
};

}  // namespace RuRode
