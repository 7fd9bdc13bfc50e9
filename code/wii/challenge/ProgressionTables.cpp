#include "code/wii/challenge/ProgressionTables.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::Challenge {

namespace {

// The number of records of `recordSize` bytes to take: 0 when the file is shorter than its head
// or than the records its count promises (computed in 64 bits, so no count wraps the check).
uint32_t RecordsToTake(std::span<const uint8_t> file, size_t recordSize, uint32_t capacity, const char* what) {
    if (file.size() < kTableHeadBytes) {
        OSReport("progression: %s is %zu bytes, shorter than its head; it is read as empty\n", what, file.size());
        return 0;
    }
    const uint32_t count = uint32_t(file[0]) << 24 | uint32_t(file[1]) << 16 | uint32_t(file[2]) << 8 | uint32_t(file[3]);
    const uint64_t needed = kTableHeadBytes + uint64_t(recordSize) * count;
    if (needed > file.size()) {
        OSReport("progression: %s states %" PRIu32 " records (%" PRIu64 " bytes) in %zu bytes; it is read as empty\n", what,
                 count, needed, file.size());
        return 0;
    }
    if (count > capacity) {
        OSReport("progression: %s holds %" PRIu32 " records; only the first %" PRIu32 " are taken\n", what, count, capacity);
        return capacity;
    }
    return count;
}

// Records are read in place: a buffer off their alignment is not read (TableFile gives 16).
bool Aligned(const void* data, size_t alignment, const char* what) {
    if (reinterpret_cast<uintptr_t>(data) % alignment == 0) return true;
    OSReport("progression: %s lies off its records' alignment; it is read as empty\n", what);
    return false;
}

constexpr char kTableTag[] = "progression table";

Qe::Allocator::ICoreAllocator* TableAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Challenge) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace

bool TableFile::Load(const char* path) {
    Release();
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    uint32_t size = 0;
    void* data = loader ? loader->SyncLoad(path, &size, 1, 16, TableAllocator()) : nullptr;
    if (!data) {
        OSReport("progression: %s cannot be read; its list is empty\n", path);
        return false;
    }
    mData = data;
    mSize = size;
    return true;
}

bool TableFile::Assign(std::span<const uint8_t> bytes) {
    Release();
    if (bytes.empty()) return true;
    mData = TableAllocator()->Alloc(bytes.size(), kTableTag, 0, 16, 0);
    if (!mData) return false;
    std::memcpy(mData, bytes.data(), bytes.size());
    mSize = uint32_t(bytes.size());
    return true;
}

void TableFile::Release() {
    if (mData) TableAllocator()->Free(mData, mSize);
    mData = nullptr;
    mSize = 0;
}

std::span<cImportedChallengeWrapper> ReadChallengeTable(std::span<uint8_t> file, uint32_t capacity, const char* what) {
    const uint32_t n = RecordsToTake(file, sizeof(cImportedChallengeWrapper), capacity, what);
    if (n == 0 || !Aligned(file.data(), alignof(cImportedChallengeWrapper), what)) return {};
    return {reinterpret_cast<cImportedChallengeWrapper*>(file.data() + kTableHeadBytes), n};
}

std::span<const ImportedPBUData> ReadUnlockTable(std::span<const uint8_t> file, const char* what) {
    const uint32_t n = RecordsToTake(file, sizeof(ImportedPBUData), UINT32_MAX, what);
    if (n == 0 || !Aligned(file.data(), alignof(ImportedPBUData), what)) return {};
    return {reinterpret_cast<const ImportedPBUData*>(file.data() + kTableHeadBytes), n};
}

}  // namespace Vyk::Challenge
