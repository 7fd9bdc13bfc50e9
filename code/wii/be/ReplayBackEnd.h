#pragma once
// The replay back end (slot 8). The replay module keeps the context records of the five saved
// replays (name, level, character, the frame range kept) as the replay file stores them, and the
// replay the game plays back.

#include <atomic>
#include <cstdint>

#include "code/wii/be/IBackEndModule.h"
#include "ztcore/Endian.h"

namespace Vyk {
class ByteStream;
}

namespace Vyk::BE {

// One replay's context, the raw image the replay file keeps after its CRC; all zero for an
// empty slot.
struct tReplayContextData {
    char name[24];  // terminated within the field
    be<int32_t> level;      // eBE_LEVEL, 0-20
    be<int32_t> character;  // eCharacter, 0-17
    be<int32_t> startMarkerFrame;
    be<int32_t> endMarkerFrame;
};
static_assert(sizeof(tReplayContextData) == 40);

class ReplayBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Replay;
    static constexpr int32_t kNumReplays = 5;
    static constexpr uint32_t kNameChars = 23;  // a longer name is cut

    ReplayBackEnd() : IBackEndModule(kSlot) {}
    void Init() override;
    void Purge() override {}

    void DefaultData();                // the five records to zero
    bool ResetReplay(int32_t slot);    // that record to zero; false for a slot outside 0-4
    // Fills record `replayNumber`; false (nothing written) for a slot outside 0-4.
    bool SaveReplayContextData(int32_t replayNumber, const char* name, int32_t newLevel, int32_t newCharacter,
                               int32_t startMarkerFrame, int32_t endMarkerFrame);
    // Reads the five records in order, each after its 32-bit CRC. A record whose CRC differs or
    // that fails its checks is not loaded: its slot is zeroed and its bit set in `refused`, and
    // the reading goes on with the next, so one damaged slot costs only itself. False when any
    // record was refused or the stream is short (the records it did not reach stay as they were).
    bool LoadData(ByteStream& stream, uint32_t* refused = nullptr);
    // What a stored record must hold besides its CRC: a terminated name, level 0-20, character
    // 0-17 and 0 <= start <= end.
    static bool ContextIsValid(const tReplayContextData& context);
    const tReplayContextData* GetContext(int32_t slot) const;  // null outside 0-4

    // The save thread writes them while a replay command runs; the main thread reads them between.
    tReplayContextData mReplayContextData[kNumReplays] = {};
    // The replay being saved or played back; set by the save thread's writer and frame reader.
    std::atomic<int32_t> currentReplayNumber{0};
};

}  // namespace Vyk::BE
