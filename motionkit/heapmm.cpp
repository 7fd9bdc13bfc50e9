#include "motionkit/heapmm.h"

#include <cmath>
#include <cstring>

#include "motionkit/consoleExceptionUtil.h"
#include "ztcore/Assert.h"

namespace RuRode {

int heapmm::globalHeapNum = 0;
heapmm* __defaultHeap = nullptr;

heapmm::heapmm(unsigned alignment) : mHeapNum(globalHeapNum++), mAlignment(alignment) {
    // The check is done in single precision, as the heap always did.
    float result = std::log(float(alignment)) / std::log(2.0f);
    float integerPart = 0.0f;
    float fractionalPart = std::modf(result, &integerPart);
    if (fractionalPart != 0.0f) {
        ikPrintF("Expected byte aligment to be a power of 2\n");
        ikPrintF("result = %f\tinteger part = %f\tfractional part = %f\n", double(result), double(integerPart),
                 double(fractionalPart));
        ZT_ASSERT_MSG(fractionalPart == 0.0f, "heapmm");
    }
}

heapmm::~heapmm() = default;

void* heapmm::allocate(const chunkHead&) { return nullptr; }
void* heapmm::allocateArray(const arrayChunkHead&, heapFunction) { return nullptr; }

void heapmm::deallocate(void* address, heapFunction destroy) {
    if (address && destroy) destroy(static_cast<char*>(address) + mChunkHeadSize - mChunkHeadPos);
}

void heapmm::deallocateArray(void* address, heapFunction destroy) {
    if (!address || !destroy) return;
    arrayChunkHead head;
    std::memcpy(&head, static_cast<char*>(address) - mArrayChunkHeadSize + mArrayChunkHeadPos, sizeof head);
    for (uint32_t i = head.count; i > 0; --i) destroy(static_cast<char*>(address) + size_t(head.elementSize) * (i - 1));
}

void heapmm::writeChunkHead(const chunkHead& head, void* where) { std::memcpy(where, &head.size, sizeof head.size); }

void heapmm::writeArrayChunkHead(const arrayChunkHead& head, void* where) {
    std::memcpy(where, &head.elementSize, 4);
    std::memcpy(static_cast<char*>(where) + 4, &head.count, 4);
}

void heapmm::allocateElements(const arrayChunkHead& head, void* first, heapFunction construct) {
    for (uint32_t i = 0; i < head.count; ++i) construct(static_cast<char*>(first) + size_t(head.elementSize) * i);
}

genericmm::genericmm(unsigned alignment, allocCallback alloc, freeCallback release)
    : heapmm(alignment), mAlloc(alloc), mRelease(release) {
    calcChunkOffsets();
}

void genericmm::calcChunkOffsets() {
    auto padded = [this](unsigned bytes) {
        unsigned a = mAlignment > 0 ? mAlignment : 1;
        return (bytes + a - 1) / a * a;
    };
    mChunkHeadSize = padded(sizeof(chunkHead));
    mArrayChunkHeadSize = padded(sizeof(arrayChunkHead));
    mChunkHeadPos = 0;
    mArrayChunkHeadPos = 0;
}

void* genericmm::allocate(const chunkHead& head) {
    uint64_t bytes = uint64_t(head.size) + mChunkHeadSize;
    if (bytes > UINT32_MAX) return nullptr;
    char* block = static_cast<char*>(mAlloc(uint32_t(bytes)));
    if (!block) return nullptr;
    writeChunkHead(head, block);
    return block + mChunkHeadSize;
}

void* genericmm::allocateArray(const arrayChunkHead& head, heapFunction construct) {
    // Counts can come from damaged data: a request that does not fit 32 bits is refused.
    uint64_t bytes = uint64_t(head.elementSize) * head.count + mArrayChunkHeadSize;
    if (bytes > UINT32_MAX) return nullptr;
    char* block = static_cast<char*>(mAlloc(uint32_t(bytes)));
    if (!block) return nullptr;
    writeArrayChunkHead(head, block);
    allocateElements(head, block + mArrayChunkHeadSize, construct);
    return block + mArrayChunkHeadSize;
}

void genericmm::deallocate(void* address, heapFunction destroy) {
    if (!address) return;
    if (destroy) destroy(address);
    mRelease(static_cast<char*>(address) - mChunkHeadSize);
}

void genericmm::deallocateArray(void* address, heapFunction destroy) {
    if (!address) return;
    heapmm::deallocateArray(address, destroy);
    mRelease(static_cast<char*>(address) - mArrayChunkHeadSize);
}

void genericmm::show(void*) const {}

}  // namespace RuRode
