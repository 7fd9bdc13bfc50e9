#pragma once
// The formatter interface: an archive hands every field, block and pointer to a formatter,
// which turns them into bytes of its data stream and back. The base keeps the type dictionary.

#include <cstdint>

#include "motionkit/iterator.h"
#include "motionkit/stlAllocator.h"

namespace RuRode {

class archive;
class consoleObjectManager;
class dataStream;
class typeDictionary;

class consoleFormatterBase {
public:
    consoleFormatterBase();
    virtual ~consoleFormatterBase();
    consoleFormatterBase(const consoleFormatterBase&) = delete;
    consoleFormatterBase& operator=(const consoleFormatterBase&) = delete;

    virtual void close();                  // closes the data stream
    virtual bool hasMetadata() const;      // true: the format stores counts of its own
    virtual void consoleInit(archive* ar, consoleObjectManager* manager);
    virtual bool getReading() const;
    virtual bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamic) = 0;
    virtual void beginNestedBlock() = 0;
    virtual void endBlock() = 0;
    virtual void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& id) = 0;
    virtual void persistBasicType(iterator<kitString>& it) = 0;
    virtual void persistBasicType(iterator<bool>& it) = 0;
    virtual void persistBasicType(iterator<char>& it) = 0;
    virtual void persistBasicType(iterator<signed char>& it) = 0;
    virtual void persistBasicType(iterator<unsigned char>& it) = 0;
    virtual void persistBasicType(iterator<short>& it) = 0;
    virtual void persistBasicType(iterator<unsigned short>& it) = 0;
    virtual void persistBasicType(iterator<int>& it) = 0;
    virtual void persistBasicType(iterator<unsigned int>& it) = 0;
    virtual void persistBasicType(iterator<long long>& it) = 0;
    virtual void persistBasicType(iterator<unsigned long long>& it) = 0;
    virtual void persistBasicType(iterator<float>& it) = 0;
    virtual void persistBasicType(iterator<double>& it) = 0;
    virtual void persistBasicType(iterator<long double>& it) = 0;
    virtual int32_t findNameIndex(const char* name, bool adding);  // -1: the field is absent
    virtual int32_t findTypeIndex(const char* name, bool adding);
    virtual int32_t setArrayWrap(int32_t columns);                 // a layout hint; ignored here

    void setDataStream(dataStream* stream);  // takes ownership; the old stream is closed and freed
    dataStream* getDataStream() const { return mStream; }
    typeDictionary* getDictionary() const { return mDictionary; }

    // Bad input: once a read fails, the formatter reads nothing more and the load gives null.
    bool failed() const;
    void fail() { mFailed = true; }
    uint32_t bytesLeft() const;  // unread bytes of the input stream; the most there is for output

protected:
    archive* mArchive = nullptr;
    consoleObjectManager* mManager = nullptr;
    dataStream* mStream = nullptr;
    typeDictionary* mDictionary = nullptr;
    bool mFailed = false;
};

class consoleInputFormatter : public consoleFormatterBase {
public:
    bool getReading() const override { return true; }
    void consoleInit(archive* ar, consoleObjectManager* manager) override;
    static consoleInputFormatter* currentFormatter;
};

class consoleOutputFormatter : public consoleFormatterBase {
public:
    void close() override;  // flushes instead of closing
};

}  // namespace RuRode
