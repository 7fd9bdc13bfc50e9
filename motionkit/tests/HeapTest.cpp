#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/heapmm.h"
#include "motionkit/stlAllocator.h"
#include "motionkit/tests/KitTestSupport.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace RuRode;

// A client that records every request and release.
struct Client {
    std::vector<uint32_t> requests;
    std::vector<void*> blocks;
    std::vector<void*> released;
    alignas(16) unsigned char arena[4096];
    size_t used = 0;
};
Client* gClient = nullptr;

void* ClientAlloc(uint32_t bytes) {
    gClient->requests.push_back(bytes);
    void* block = gClient->arena + gClient->used;
    gClient->used += (bytes + 15u) & ~15u;
    gClient->blocks.push_back(block);
    return block;
}
void* RefusingAlloc(uint32_t bytes) {
    gClient->requests.push_back(bytes);
    return nullptr;
}
void ClientFree(void* block) { gClient->released.push_back(block); }

std::vector<ptrdiff_t> gCalls;
unsigned char* gBase = nullptr;
void RecordCall(void* address) { gCalls.push_back(static_cast<unsigned char*>(address) - gBase); }

struct HeapCase {
    unsigned alignment;
    uint32_t objectRequest;  // for a 104-byte object
    ptrdiff_t objectOffset;
};

class GenericHeap : public ::testing::TestWithParam<HeapCase> {
protected:
    void SetUp() override {
        client = std::make_unique<Client>();
        gClient = client.get();
        gCalls.clear();
    }
    std::unique_ptr<Client> client;
};

TEST_P(GenericHeap, ObjectBlockHoldsItsSizeInFrontAndGoesBackWhole) {
    genericmm heap(GetParam().alignment, &ClientAlloc, &ClientFree);
    void* object = heap.allocate(chunkHead{104});
    ASSERT_EQ(client->requests, std::vector<uint32_t>{GetParam().objectRequest});
    unsigned char* block = static_cast<unsigned char*>(client->blocks[0]);
    EXPECT_EQ(static_cast<unsigned char*>(object) - block, GetParam().objectOffset);
    uint32_t stored;
    std::memcpy(&stored, block, 4);
    EXPECT_EQ(stored, 104u);
    gBase = block;
    heap.deallocate(object, &RecordCall);
    EXPECT_EQ(gCalls, std::vector<ptrdiff_t>{GetParam().objectOffset});
    EXPECT_EQ(client->released, std::vector<void*>{block});
}

TEST_P(GenericHeap, ArrayElementsAreBuiltInOrderAndDestroyedLastFirst) {
    genericmm heap(GetParam().alignment, &ClientAlloc, &ClientFree);
    gBase = client->arena;
    void* first = heap.allocateArray(arrayChunkHead{4, 3}, &RecordCall);
    ASSERT_EQ(client->requests, std::vector<uint32_t>{20});
    uint32_t head[2];
    std::memcpy(head, client->arena, 8);
    EXPECT_EQ(head[0], 4u);
    EXPECT_EQ(head[1], 3u);
    EXPECT_EQ(static_cast<unsigned char*>(first) - client->arena, 8);
    EXPECT_EQ(gCalls, (std::vector<ptrdiff_t>{8, 12, 16}));
    gCalls.clear();
    heap.deallocateArray(first, &RecordCall);
    EXPECT_EQ(gCalls, (std::vector<ptrdiff_t>{16, 12, 8}));
    EXPECT_EQ(client->released, std::vector<void*>{client->arena});
}

TEST_P(GenericHeap, EmptyArrayAndNullReleasesTouchNothing) {
    genericmm heap(GetParam().alignment, &ClientAlloc, &ClientFree);
    void* none = heap.allocateArray(arrayChunkHead{4, 0}, &RecordCall);
    EXPECT_EQ(client->requests, std::vector<uint32_t>{8});
    heap.deallocateArray(none, &RecordCall);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(client->released.size(), 1u);
    heap.deallocate(nullptr, &RecordCall);
    heap.deallocateArray(nullptr, &RecordCall);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(client->released.size(), 1u);
}

// The console's layout, and the host's with heads padded to 8 bytes.
INSTANTIATE_TEST_SUITE_P(Alignments, GenericHeap,
                         ::testing::Values(HeapCase{4, 108, 4}, HeapCase{8, 112, 8}));

TEST(GenericHeapFailure, RefusedBlocksLeaveNothingBehind) {
    auto client = std::make_unique<Client>();
    gClient = client.get();
    genericmm heap(8, &RefusingAlloc, &ClientFree);
    gCalls.clear();
    EXPECT_EQ(heap.allocate(chunkHead{16}), nullptr);
    EXPECT_EQ(heap.allocateArray(arrayChunkHead{4, 2}, &RecordCall), nullptr);
    EXPECT_TRUE(gCalls.empty());
    // A count from damaged data that overflows 32 bits never reaches the client.
    client->requests.clear();
    EXPECT_EQ(heap.allocateArray(arrayChunkHead{16, 0x40000000u}, &RecordCall), nullptr);
    EXPECT_TRUE(client->requests.empty());
}

std::string gPrinted;
int CapturePrint(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gPrinted += buffer;
    return 0;
}

TEST(HeapAlignment, PowersOfTwoPassAndOthersAreReported) {
    printFunction saved = ikPrintF;
    ikPrintF = &CapturePrint;
    auto client = std::make_unique<Client>();
    gClient = client.get();
    gPrinted.clear();
    {
        genericmm four(4, &ClientAlloc, &ClientFree);
        genericmm eight(8, &ClientAlloc, &ClientFree);
        EXPECT_EQ(eight.getHeapNum(), four.getHeapNum() + 1);
    }
    EXPECT_EQ(gPrinted, "");
    {
        corvalo::test::ExpectAssertions expect;
        genericmm six(6, &ClientAlloc, &ClientFree);
        EXPECT_EQ(expect.count(), 1);
    }
    ikPrintF = saved;
    EXPECT_NE(gPrinted.find("Expected byte aligment to be a power of 2\n"), std::string::npos);
    EXPECT_NE(gPrinted.find("result = 2.584963\tinteger part = 2.000000\tfractional part = 0.584963\n"),
              std::string::npos);
}

class KitHeap : public kittest::KitTest {};

TEST_F(KitHeap, KitObjectsAndContainersComeFromTheClientAligned) {
    int before = kittest::Counters().allocations;
    double* value = kitNew<double>(2.5);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % 8, 0u);
    kitString text("a string long enough to leave the small-string buffer behind");
    consoleList<int> list{1, 2, 3};
    EXPECT_GE(kittest::Counters().allocations, before + 3);
    kitDelete(value);
}

}  // namespace
