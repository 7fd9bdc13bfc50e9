// Subtitle files: the count and every position are checked against the file, and each
// cutscene's key frames are read up to the end marker or the file's end, never past it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "code/fe/SubtitleManager.h"
#include "code/fe/subtitler/SubTitler.h"
#include "dizov/MemCategoryMap.h"
#include "tests/fuzz/FuzzSupport.h"

using Vyk::FE::SubtitleManager;
using Vyk::FE::SubTitler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size > (1u << 20)) return 0;
    static SubtitleManager* manager = dizov::SingletonHolder<SubtitleManager>::Create(dizov::kMemCategory_FE);
    if (!manager) return 0;
    std::vector<uint32_t> image((size + 3) / 4 + 1);
    std::memcpy(image.data(), data, size);
    manager->InitFromImage(image.data(), uint32_t(size));
    volatile uint32_t sum = 0;
    // Every hash the table names (the map may hold fewer).
    for (size_t at = 16; at + 8 <= size && at < 16 + 8 * 512; at += 8) {
        uint32_t hash = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        uint32_t count = 0;
        if (const Vyk::FE::SubtitleInfo_t* frames = manager->GetSubtitleDataByHash(hash, &count))
            for (uint32_t k = 0; k < count; ++k) sum = sum + uint32_t(frames[k].stringHash) + uint16_t(frames[k].startTime);
    }
    for (const char* name : {"ViewScene", "demo_race_decline_nis", "Intro"}) {
        SubTitler subtitler(name, nullptr);
        subtitler.Start();
        for (int i = 0; i < 64; ++i) subtitler.Update(i * 997ul);
        sum = sum + subtitler.GetSubtitleHash();
    }
    manager->Purge();
    return 0;
}
