#pragma once
// Overrides master-channel base levels from mix snapshots: each snapshot gives each of its
// channels a target volume and a fade time; channels glide to the target chosen among the
// snapshots switched on. Without snapshot data it stays dormant and changes nothing.

#include <cstdint>

#include "Kestrin/HovMixMap.h"

namespace Kestrin {

struct SnapshotHeader {
    be<int32_t> miNumSnapshots;
    be<int32_t> miNumChannels;
    be<int32_t> maiPad[2];
};
struct SnapshotChannelData {
    be<int32_t> miMasterId;  // bits 8-15 state index, bit 28 sub-mix flag
    be<int32_t> miParams;    // bits 0-15 target volume (hundredths of dB), bits 16-31 > 0 boosts
    be<float> mfAttackTime;
    be<int32_t> miReserved0;
};
static_assert(sizeof(SnapshotChannelData) == 16);

struct SnapshotChannel {
    MasterMixChProc* mpChProc = nullptr;
    const SnapshotChannelData* mpCurrentTarget = nullptr;
    float mfTimeThroughLerp = 0.0f;
    int16_t mi16KestrinVolume = 0;
    int16_t mi16SnapshotVolume = 0;
    int16_t mi16LerpStartVolume = 0;
};

struct SnapshotStatus {
    float mfTimeRemaining = -1.0f;
    uint8_t mu8Flags = 0;
    void SetEnabled(bool on) {
        mu8Flags = uint8_t(on ? mu8Flags | 1u : mu8Flags & ~1u);
        mfTimeRemaining = -1.0f;
    }
    bool IsEnabled() const { return mu8Flags & 1u; }
    bool HasChanged() const { return bool(mu8Flags & 1u) != bool(mu8Flags & 2u); }
    void SetPrevFrameEnabled(bool on) { mu8Flags = uint8_t(on ? mu8Flags | 2u : mu8Flags & ~2u); }
};

class SnapshotMixer {
public:
    enum : int32_t { kNoData = 1, kHasData = 2 };

    void Construct();
    // Takes snapshot data of `bytes` bytes (kept, read in place) with one status per snapshot;
    // false and dormant when the data does not hold what its header says.
    bool SetSnapshotData(const void* data, uint32_t bytes);
    void AttachToMixMap(HovMixMap* map);
    void Update(float dt);
    void DestroySnapshots();
    bool ActiveSnapshotsChanged() const;
    void UpdateMixerTargets();
    SnapshotStatus* GetSnapshot(int32_t index);
    const SnapshotChannel* GetChannel(int32_t index) const;

    const SnapshotHeader* mpSnapshotHdr = nullptr;
    int32_t meState = kNoData;
    SnapshotChannel* mpChannels = nullptr;
    SnapshotStatus* mpStatuses = nullptr;
    int32_t miNumChannels = 0;
    int32_t miNumStatuses = 0;
    uint8_t mbForceUpdate = 0;

private:
    const SnapshotChannelData* Record(int32_t snapshot, int32_t channel) const;
};

}  // namespace Kestrin
