#include "code/wii/be/ReplayBackEnd.h"

#include <algorithm>
#include <cstring>

#include "code/wii/be/CACBackEnd.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"

namespace Vyk::BE {

namespace {

constexpr int32_t kMaxLevel = 20;
constexpr int32_t kMaxCharacter = eCharacter_Count - 1;

}  // namespace

void ReplayBackEnd::Init() {
    currentReplayNumber = 0;
    DefaultData();
}

void ReplayBackEnd::DefaultData() { std::memset(static_cast<void*>(mReplayContextData), 0, sizeof mReplayContextData); }

bool ReplayBackEnd::ResetReplay(int32_t slot) {
    if (!CheckIndex(slot, 0, kNumReplays - 1, "ReplayBackEnd::ResetReplay slot")) return false;
    std::memset(static_cast<void*>(&mReplayContextData[slot]), 0, sizeof(tReplayContextData));
    return true;
}

bool ReplayBackEnd::SaveReplayContextData(int32_t replayNumber, const char* name, int32_t newLevel, int32_t newCharacter,
                                          int32_t startMarkerFrame, int32_t endMarkerFrame) {
    if (!CheckIndex(replayNumber, 0, kNumReplays - 1, "ReplayBackEnd::SaveReplayContextData slot")) return false;
    tReplayContextData& record = mReplayContextData[replayNumber];
    std::memset(record.name, 0, sizeof record.name);
    if (name) std::memcpy(record.name, name, std::min<size_t>(std::strlen(name), kNameChars));
    record.level = newLevel;
    record.character = newCharacter;
    record.startMarkerFrame = startMarkerFrame;
    record.endMarkerFrame = endMarkerFrame;
    return true;
}

bool ReplayBackEnd::ContextIsValid(const tReplayContextData& context) {
    const int32_t level = context.level, character = context.character;
    const int32_t start = context.startMarkerFrame, end = context.endMarkerFrame;
    return std::memchr(context.name, 0, sizeof context.name) != nullptr && level >= 0 && level <= kMaxLevel &&
           character >= 0 && character <= kMaxCharacter && start >= 0 && start <= end;
}

bool ReplayBackEnd::LoadData(ByteStream& stream, uint32_t* refused) {
    uint32_t bad = 0;
    bool complete = true;
    for (int32_t i = 0; i < kNumReplays; ++i) {
        uint32_t crc = 0;
        tReplayContextData record;
        if (!stream.ReadValue(crc) || !stream.ReadBytes(&record, sizeof record)) {
            complete = false;
            break;
        }
        if (crc != GetCRC(&record, sizeof record) || !ContextIsValid(record)) {
            bad |= 1u << i;
            std::memset(static_cast<void*>(&mReplayContextData[i]), 0, sizeof record);
            continue;
        }
        mReplayContextData[i] = record;
    }
    if (refused) *refused = bad;
    return complete && bad == 0;
}

const tReplayContextData* ReplayBackEnd::GetContext(int32_t slot) const {
    return slot >= 0 && slot < kNumReplays ? &mReplayContextData[slot] : nullptr;
}

}  // namespace Vyk::BE
