#pragma once
// Shared by the kit's tests: a fixture that opens the kit over counting memory functions and
// checks on close that every block came back, archives over memory in either formatter, and
// small persistable classes that make object graphs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "motionkit/aptr.h"
#include "motionkit/archive.h"
#include "motionkit/persistent.h"

namespace kittest {

struct HeapCounters {
    int outstanding = 0;
    int allocations = 0;
    uint64_t bytes = 0;
};
HeapCounters& Counters();
void* CountingAlloc(uint32_t bytes);
void CountingFree(void* block);

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;  // closes the kit; every block must be back
};

enum class Format { Binary, Block };
const char* FormatName(Format format);

// Writes `root` as the field "p" into a buffer of `capacity` bytes; empty when that failed.
std::vector<uint8_t> Save(Format format, RuRode::persistent* root, uint32_t capacity = 1u << 16);
// Reads the field "p"; null when the load failed.
RuRode::persistent* Load(Format format, const std::vector<uint8_t>& bytes);

// The bytes one archive writes for the calls `write` makes (binary formatter unless told).
template <class Fn>
std::vector<uint8_t> BytesOf(Fn write, Format format = Format::Binary, uint32_t capacity = 1u << 16);

// Runs the reading calls `read` makes over `bytes`; false when the archive failed.
template <class Fn> bool ReadWith(const std::vector<uint8_t>& bytes, Fn read, Format format = Format::Binary);

// A persistable test node: an owned child, a reference that owns nothing, a shared leaf.
class testLeaf : public RuRode::persistable<testLeaf> {
public:
    void persist(RuRode::archive& ar) override { ar.persist("weight", weight); }
    static const char* getTypeNameStatic() { return "testLeaf"; }
    float weight = 0.0f;
};

class testHeavyLeaf : public RuRode::persistable<testHeavyLeaf, testLeaf> {
public:
    void persist(RuRode::archive& ar) override {
        testLeaf::persist(ar);
        ar.persist("mass", mass);
    }
    static const char* getTypeNameStatic() { return "testHeavyLeaf"; }
    int32_t mass = 0;
};

class testNode : public RuRode::persistable<testNode> {
public:
    ~testNode() override { RuRode::kitDelete(child); }
    void persist(RuRode::archive& ar) override {
        ar.persist("value", value);
        ar.persistOwnedPointer("child", child);
        ar.persistReference("link", link);
        ar.persistPointer("shared", shared);
    }
    static const char* getTypeNameStatic() { return "testNode"; }
    int32_t value = 0;
    testNode* child = nullptr;
    testNode* link = nullptr;
    RuRode::aptr<testLeaf> shared;
};

void RegisterTestTypes();

// A print hook for death tests, whose output is matched on stderr.
int PrintToStderr(const char* format, ...);

// A writer of raw binary-format bytes, for streams our writers would never produce.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& i16(int16_t v);
    ByteWriter& i32(int32_t v);
    ByteWriter& f32(float v);
    ByteWriter& str(const std::string& s);
    ByteWriter& newObject(uint32_t streamIndex, const char* nameWhenNew = nullptr);  // binary form
    ByteWriter& reference(int32_t id);                                                // binary form
    std::vector<uint8_t> bytes;
};

}  // namespace kittest

#include "motionkit/consoleBinaryFormatters.h"
#include "motionkit/dataStream.h"

template <class Fn> std::vector<uint8_t> kittest::BytesOf(Fn write, Format format, uint32_t capacity) {
    std::vector<uint8_t> buffer(capacity);
    RuRode::aptr<RuRode::serialIPC> channel(
        RuRode::kitNew<RuRode::consoleMemorySerialIPC>(static_cast<void*>(buffer.data()), uint32_t(buffer.size())));
    {
        RuRode::archive* ar;
        if (format == Format::Binary) {
            ar = RuRode::kitNew<RuRode::consoleBinaryArchive>(channel, true);
        } else {
            ar = RuRode::kitNew<RuRode::archive>();
            auto* formatter = RuRode::kitNew<RuRode::blockGenerator>();
            auto* stream = RuRode::kitNew<RuRode::outputDataStream>();
            stream->setIPC(channel);
            formatter->setDataStream(stream);
            ar->adoptFormatter(formatter);
        }
        write(*ar);
        ar->close();
        RuRode::kitDelete(ar);
    }
    buffer.resize(static_cast<RuRode::consoleMemorySerialIPC*>(channel.get())->getTransferred());
    return buffer;
}

template <class Fn> bool kittest::ReadWith(const std::vector<uint8_t>& bytes, Fn read, Format format) {
    RuRode::aptr<RuRode::serialIPC> channel(RuRode::kitNew<RuRode::consoleMemorySerialIPC>(
        static_cast<const void*>(bytes.data()), uint32_t(bytes.size())));
    RuRode::archive* ar;
    if (format == Format::Binary) {
        ar = RuRode::kitNew<RuRode::consoleBinaryArchive>(channel, false);
    } else {
        ar = RuRode::kitNew<RuRode::archive>();
        auto* formatter = RuRode::kitNew<RuRode::blockParser>();
        auto* stream = RuRode::kitNew<RuRode::inputDataStream>();
        stream->setIPC(channel);
        formatter->setDataStream(stream);
        ar->adoptFormatter(formatter);
    }
    read(*ar);
    bool ok = ar->finish();
    RuRode::kitDelete(ar);
    return ok;
}
