#include "Kestrin/SnapshotMixer.h"

namespace Kestrin {

namespace {
constexpr int32_t kMaxSnapshots = 64;
constexpr int32_t kMaxChannels = 256;
int16_t Low(int32_t v) { return int16_t(uint16_t(uint32_t(v) & 0xFFFFu)); }
int16_t High(int32_t v) { return int16_t(uint16_t(uint32_t(v) >> 16)); }
}  // namespace

void SnapshotMixer::Construct() {
    mpSnapshotHdr = nullptr;
    meState = kNoData;
    mpChannels = nullptr;
    mpStatuses = nullptr;
    miNumChannels = 0;
    miNumStatuses = 0;
    mbForceUpdate = 0;
}

bool SnapshotMixer::SetSnapshotData(const void* data, uint32_t bytes) {
    DestroySnapshots();
    if (!data || bytes < sizeof(SnapshotHeader)) return false;
    const auto* hdr = static_cast<const SnapshotHeader*>(data);
    const int32_t snapshots = hdr->miNumSnapshots, channels = hdr->miNumChannels;
    if (snapshots < 1 || snapshots > kMaxSnapshots || channels < 0 || channels > kMaxChannels) return false;
    if (sizeof(SnapshotHeader) + uint64_t(snapshots) * uint64_t(channels) * sizeof(SnapshotChannelData) > bytes) return false;
    mpChannels = channels ? static_cast<SnapshotChannel*>(
                                MixerMemBase::MixAlloc(uint32_t(channels * sizeof(SnapshotChannel)), "SnapshotMixer"))
                          : nullptr;
    mpStatuses = static_cast<SnapshotStatus*>(MixerMemBase::MixAlloc(uint32_t(snapshots * sizeof(SnapshotStatus)), "SnapshotMixer"));
    if ((channels && !mpChannels) || !mpStatuses) {
        DestroySnapshots();
        return false;
    }
    for (int32_t i = 0; i < channels; ++i) mpChannels[i] = SnapshotChannel{};
    for (int32_t i = 0; i < snapshots; ++i) mpStatuses[i] = SnapshotStatus{};
    mpSnapshotHdr = hdr;
    miNumChannels = channels;
    miNumStatuses = snapshots;
    meState = kHasData;
    return true;
}

const SnapshotChannelData* SnapshotMixer::Record(int32_t snapshot, int32_t channel) const {
    const auto* first = reinterpret_cast<const SnapshotChannelData*>(mpSnapshotHdr + 1);
    return first + snapshot * miNumChannels + channel;
}

void SnapshotMixer::AttachToMixMap(HovMixMap* map) {
    if (meState != kHasData || miNumStatuses < 1 || !map) return;
    for (int32_t i = 0; i < miNumChannels; ++i) {
        const uint32_t master = uint32_t(int32_t(Record(0, i)->miMasterId));
        const uint32_t id = (master & 0x10000000u) | ((master & 0xFF00u) << 8) | 0x20000000u | uint32_t(i);
        SnapshotChannel& ch = mpChannels[i];
        ch.mpChProc = map->GetMasterMixChProc(id);
        if (ch.mpChProc) ch.mi16KestrinVolume = High(ch.mpChProc->pShared->pMapParams[1]);
    }
}

SnapshotStatus* SnapshotMixer::GetSnapshot(int32_t index) {
    return meState == kHasData && index >= 0 && index < miNumStatuses ? &mpStatuses[index] : nullptr;
}

const SnapshotChannel* SnapshotMixer::GetChannel(int32_t index) const {
    return index >= 0 && index < miNumChannels ? &mpChannels[index] : nullptr;
}

bool SnapshotMixer::ActiveSnapshotsChanged() const {
    for (int32_t i = 0; i < miNumStatuses; ++i)
        if (mpStatuses[i].HasChanged()) return true;
    return false;
}

void SnapshotMixer::UpdateMixerTargets() {
    bool any = false;
    for (int32_t s = 0; s < miNumStatuses; ++s) any = any || mpStatuses[s].IsEnabled();
    if (!any) return;
    for (int32_t c = 0; c < miNumChannels; ++c) {
        const SnapshotChannelData* winner = nullptr;
        bool boost = false;
        for (int32_t s = 0; s < miNumStatuses; ++s) {
            if (!mpStatuses[s].IsEnabled()) continue;
            const SnapshotChannelData* rec = Record(s, c);
            const int32_t params = rec->miParams;
            const int16_t volume = Low(params);
            if (boost) {
                if (High(params) > 0 && volume > Low(winner->miParams)) winner = rec;
            } else if (High(params) > 0) {
                winner = rec;
                boost = true;
            } else if (!winner || volume < Low(winner->miParams)) {
                winner = rec;  // the most attenuating wins
            }
        }
        SnapshotChannel& ch = mpChannels[c];
        ch.mpCurrentTarget = winner;
        ch.mfTimeThroughLerp = 0.0f;
        ch.mi16LerpStartVolume = ch.mi16SnapshotVolume;
    }
}

void SnapshotMixer::Update(float dt) {
    if (meState != kHasData) return;
    if (mbForceUpdate || ActiveSnapshotsChanged()) UpdateMixerTargets();
    mbForceUpdate = 0;
    for (int32_t s = 0; s < miNumStatuses; ++s) {
        SnapshotStatus& st = mpStatuses[s];
        st.SetPrevFrameEnabled(st.IsEnabled());
        if (st.mfTimeRemaining > 0.0f) {
            st.mfTimeRemaining -= dt;
            if (st.mfTimeRemaining <= 0.0f) st.SetEnabled(false);
        }
    }
    for (int32_t c = 0; c < miNumChannels; ++c) {
        SnapshotChannel& ch = mpChannels[c];
        if (!ch.mpCurrentTarget) continue;
        ch.mfTimeThroughLerp += dt;
        const float fade = ch.mpCurrentTarget->mfAttackTime;
        const int32_t target = Low(ch.mpCurrentTarget->miParams);
        if (!(fade > 0.0f)) ch.mi16SnapshotVolume = int16_t(target);
        else {
            // The last step of a fade lands on the target rather than past it.
            const float t = ch.mfTimeThroughLerp < fade ? ch.mfTimeThroughLerp / fade : 1.0f;
            ch.mi16SnapshotVolume = int16_t(ch.mi16LerpStartVolume + int32_t(t * float(target - ch.mi16LerpStartVolume)));
        }
        if (ch.mpChProc)
            ch.mpChProc->pShared->pMapParams[1] = int32_t(uint32_t(int32_t(ch.mi16KestrinVolume) + ch.mi16SnapshotVolume) << 16);
        if (ch.mfTimeThroughLerp > fade) {
            ch.mpCurrentTarget = nullptr;
            ch.mfTimeThroughLerp = 0.0f;
        }
    }
}

void SnapshotMixer::DestroySnapshots() {
    if (mpSnapshotHdr || mpChannels || mpStatuses) {
        MixerMemBase::MixFree(mpChannels);
        MixerMemBase::MixFree(mpStatuses);
        mpChannels = nullptr;
        mpStatuses = nullptr;
        miNumChannels = 0;
        miNumStatuses = 0;
        mpSnapshotHdr = nullptr;
    }
    meState = kNoData;
}

}  // namespace Kestrin
