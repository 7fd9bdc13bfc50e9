#include "ztcore/TokenFile.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace {

// The separators of a "%s" scan.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool TokenFile::Open(const char* path) {
    Close();
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader || !path) return false;
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* allocator = categories
                                                   ? categories->GetCoreAllocator(dizov::kMemCategory_SystemMEM2)
                                                   : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    uint32_t size = 0;
    auto* data = static_cast<char*>(loader->SyncLoad(path, &size, 1, 16, allocator));
    if (!data) return false;
    mFileData = data;
    mFileSize = size;
    mFileIndex = 0;
    mAllocator = allocator;
    return true;
}

bool TokenFile::Load(const char* text, uint32_t size) {
    Close();
    Qe::Allocator::ICoreAllocator* allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    auto* data = static_cast<char*>(allocator->Alloc(size ? size : 1, "TokenFile", Qe::Allocator::MEM_PERM, 16));
    if (!data) return false;
    std::memcpy(data, text, size);
    mFileData = data;
    mFileSize = size;
    mFileIndex = 0;
    mAllocator = allocator;
    return true;
}

void TokenFile::Close() {
    if (mFileData) mAllocator->Free(mFileData, mFileSize);
    mFileData = nullptr;
    mFileSize = 0;
    mFileIndex = 0;
    mAllocator = nullptr;
}

void TokenFile::SkipSpace() {
    while (mFileIndex < mFileSize && IsSpace(mFileData[mFileIndex])) ++mFileIndex;
}

const char* TokenFile::ReadStr() {
    if (!mFileData || mFileIndex >= mFileSize) return nullptr;
    SkipSpace();
    uint32_t end = mFileIndex;
    while (end < mFileSize && mFileData[end] && !IsSpace(mFileData[end])) ++end;
    const uint32_t length = end - mFileIndex;
    if (length == 0 || length > kMaxTokenLength) return nullptr;
    std::memcpy(mBuffer, mFileData + mFileIndex, length);
    mBuffer[length] = 0;
    mFileIndex = end;
    SkipSpace();
    return mBuffer;
}
