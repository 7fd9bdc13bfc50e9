#include "motionkit/tests/KitTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "motionkit/lmInterface.h"

namespace kittest {

HeapCounters& Counters() {
    static HeapCounters counters;
    return counters;
}

void* CountingAlloc(uint32_t bytes) {
    HeapCounters& c = Counters();
    ++c.outstanding;
    ++c.allocations;
    c.bytes += bytes;
    return std::malloc(bytes ? bytes : 1);
}

void CountingFree(void* block) {
    --Counters().outstanding;
    std::free(block);
}

void KitTest::SetUp() {
    Counters() = {};
    lmOpenMemoryCallback(&CountingAlloc, &CountingFree);
    RegisterTestTypes();
}

void KitTest::TearDown() {
    lmClose();
    EXPECT_EQ(Counters().outstanding, 0) << "kit blocks not returned";
}

int PrintToStderr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    return 0;
}

const char* FormatName(Format format) { return format == Format::Binary ? "binary" : "block"; }

void RegisterTestTypes() {
    testLeaf::getR2();
    testHeavyLeaf::getR2();
    testNode::getR2();
}

std::vector<uint8_t> Save(Format format, RuRode::persistent* root, uint32_t capacity) {
    bool ok = true;
    std::vector<uint8_t> bytes = BytesOf(
        [&](RuRode::archive& ar) {
            ar.persistOwnedPointer("p", root);
            ar.close();
            ok = !ar.failed();
        },
        format, capacity);
    if (!ok) return {};
    return bytes;
}

RuRode::persistent* Load(Format format, const std::vector<uint8_t>& bytes) {
    RuRode::aptr<RuRode::serialIPC> channel(
        RuRode::kitNew<RuRode::consoleMemorySerialIPC>(static_cast<const void*>(bytes.data()), uint32_t(bytes.size())));
    RuRode::persistent* root = nullptr;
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
    ar->persistOwnedPointer("p", root);
    bool ok = ar->finish();
    ar->close();
    if (!ok) {
        RuRode::kitDelete(root);
        root = nullptr;
    }
    RuRode::kitDelete(ar);
    return root;
}

ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
ByteWriter& ByteWriter::i16(int16_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(uint8_t(uint16_t(v) >> (8 * i)));
    return *this;
}
ByteWriter& ByteWriter::i32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
}
ByteWriter& ByteWriter::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(int32_t(u));
}
ByteWriter& ByteWriter::str(const std::string& s) {
    i16(int16_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}
ByteWriter& ByteWriter::newObject(uint32_t streamIndex, const char* nameWhenNew) {
    u8(1).i32(int32_t(streamIndex));
    if (nameWhenNew) str(nameWhenNew);
    return *this;
}
ByteWriter& ByteWriter::reference(int32_t id) { return u8(0).i32(0).i32(id); }

}  // namespace kittest
