#include "code/fe/SubtitleManager.h"

#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::SubtitleManager>::sName = "Vyk::FE::TheSubtitleManager";

namespace Vyk::FE {

namespace {

Qe::Allocator::ICoreAllocator* SubtitleFileAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_FE) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace

SubtitleManager::~SubtitleManager() { Release(); }

uint32_t SubtitleManager::SubtitleHash(const char* text) { return Qe::Localizer::LocalizerManager::StringHash(text); }

void SubtitleManager::Init() {
    CallTrace("SubtitleManager::Init");
    Release();
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    uint32_t size = 0;
    void* data = loader ? loader->SyncLoad("data/fe/subtitles/subtitle.bin", &size, 1, 16, SubtitleFileAllocator()) : nullptr;
    if (!data) {
        OSReport("SubtitleManager: subtitle.bin cannot be read; no cutscene has subtitles\n");
        return;
    }
    mBuffer = static_cast<const uint8_t*>(data);
    mBufferSize = size;
    mOwnsBuffer = true;
    if (!Index()) OSReport("SubtitleManager: subtitle.bin is not sound; no cutscene has subtitles\n");
    OSReport("SubtitleManager: %u cutscenes with subtitles\n", GetEntryCount());
}

bool SubtitleManager::InitFromImage(const void* image, uint32_t size) {
    Release();
    mBuffer = static_cast<const uint8_t*>(image);
    mBufferSize = image ? size : 0;
    mOwnsBuffer = false;
    return Index();
}

bool SubtitleManager::Index() {
    mSubtitlesMap.clear();
    mHeaderSize = kHeaderSize;
    mLookupInfoTableSize = 0;
    // The records are read in place: a buffer off their alignment cannot be.
    if (!mBuffer || mBufferSize < kHeaderSize || reinterpret_cast<uintptr_t>(mBuffer) % alignof(SubtitleInfo_t) != 0) return false;
    const uint32_t n = *reinterpret_cast<const zt::core::be<uint32_t>*>(mBuffer + 8);
    if (uint64_t(n) * sizeof(SubtitleLookupInfo_t) > mBufferSize - kHeaderSize) return false;
    mLookupInfoTableSize = n * uint32_t(sizeof(SubtitleLookupInfo_t));
    const uint64_t listsAt = uint64_t(mHeaderSize) + mLookupInfoTableSize;
    mSubtitlesMap.reserve(n);
    const auto* entries = reinterpret_cast<const SubtitleLookupInfo_t*>(mBuffer + kHeaderSize);
    for (uint32_t i = 0; i < n; ++i) {
        // An entry whose first key frame lies outside the file, or off a key frame's alignment, is
        // left out.
        const uint32_t position = entries[i].mPosition;
        if (listsAt + position + sizeof(SubtitleInfo_t) > mBufferSize || position % alignof(SubtitleInfo_t) != 0) continue;
        mSubtitlesMap.emplace(uint32_t(entries[i].mNameHash), &entries[i]);
    }
    return true;
}

void SubtitleManager::Purge() {
    CallTrace("SubtitleManager::Purge");
    Release();
}

void SubtitleManager::Release() {
    mSubtitlesMap.clear();
    if (mOwnsBuffer && mBuffer) SubtitleFileAllocator()->Free(const_cast<uint8_t*>(mBuffer));
    mBuffer = nullptr;
    mBufferSize = 0;
    mOwnsBuffer = false;
    mLookupInfoTableSize = 0;
}

const SubtitleLookupInfo_t* SubtitleManager::GetSubtitleLookupInfo(const char* name) const {
    const auto found = mSubtitlesMap.find(SubtitleHash(name));
    return found == mSubtitlesMap.end() ? nullptr : found->second;
}

const SubtitleInfo_t* SubtitleManager::GetSubtitleData(const char* name, uint32_t* count) const {
    return GetSubtitleDataByHash(SubtitleHash(name), count);
}

const SubtitleInfo_t* SubtitleManager::GetSubtitleDataByHash(uint32_t nameHash, uint32_t* count) const {
    if (count) *count = 0;
    const auto found = mSubtitlesMap.find(nameHash);
    if (found == mSubtitlesMap.end()) return nullptr;
    const SubtitleLookupInfo_t* info = found->second;
    const uint64_t at = uint64_t(mHeaderSize) + mLookupInfoTableSize + uint32_t(info->mPosition);
    const auto* first = reinterpret_cast<const SubtitleInfo_t*>(mBuffer + at);
    if (count) {
        const uint64_t room = (mBufferSize - at) / sizeof(SubtitleInfo_t);
        uint32_t k = 0;
        while (k < room && uint16_t(first[k].startTime) != kEndOfList) ++k;
        *count = k;
    }
    return first;
}

}  // namespace Vyk::FE
