#pragma once
// The cutscenes' subtitle timing, "data\fe\subtitles\subtitle.bin" (big-endian, used in place):
// 8 header bytes, the entry count n, 4 more header bytes, n entries {name hash, position}, then
// per cutscene its key frames {start time in tenths of a second, 2 bytes, label hash}. A list
// ends at a key frame whose time is 0xFFFF (our writer puts one after every list) or at the
// file's end. The reader checks n and every position against the file and leaves out an entry
// that points outside it.

#include <cstdint>
#include <unordered_map>

#include "dizov/SingletonHolder.h"
#include "ztcore/Endian.h"

namespace Vyk::FE {

struct SubtitleLookupInfo_t {
    zt::core::be<uint32_t> mNameHash;
    zt::core::be<uint32_t> mPosition;
};
struct SubtitleInfo_t {
    zt::core::be<uint16_t> startTime;  // tenths of a second; 0xFFFF ends the list
    uint8_t pad[2];
    zt::core::be<uint32_t> stringHash;
};
static_assert(sizeof(SubtitleLookupInfo_t) == 8 && sizeof(SubtitleInfo_t) == 8);

class SubtitleManager {
public:
    static constexpr uint16_t kEndOfList = 0xFFFF;
    static constexpr uint32_t kHeaderSize = 16;

    virtual ~SubtitleManager();
    void Init();
    // Init from a file image already in memory (owned by the caller, kept until Purge).
    bool InitFromImage(const void* image, uint32_t size);
    void Purge();
    static uint32_t SubtitleHash(const char* text);
    const SubtitleLookupInfo_t* GetSubtitleLookupInfo(const char* name) const;
    // The cutscene's first key frame, or null; `count` (when given) the key frames before the
    // list's end.
    const SubtitleInfo_t* GetSubtitleData(const char* name, uint32_t* count = nullptr) const;
    const SubtitleInfo_t* GetSubtitleDataByHash(uint32_t nameHash, uint32_t* count = nullptr) const;
    uint32_t GetEntryCount() const { return uint32_t(mSubtitlesMap.size()); }

private:
    bool Index();
    void Release();  // Purge without the call trace
    const uint8_t* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    bool mOwnsBuffer = false;
    uint32_t mHeaderSize = kHeaderSize;
    uint32_t mLookupInfoTableSize = 0;
    std::unordered_map<uint32_t, const SubtitleLookupInfo_t*> mSubtitlesMap;
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::SubtitleManager>::sName;
