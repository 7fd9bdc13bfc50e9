#pragma once
// The front of the dynamic mixer: the game's audio system derives from it, creates the mixer,
// hands it the loaded mix map, steps it once per audio update and destroys the map at shutdown.
// It answers the mixer's two questions: how many instances a state has, and which sound object a
// newly assigned DMixIO block belongs to.

#include <cstdint>

#include "Kestrin/HovMixMap.h"

namespace Kestrin {

class SnapshotMixer;

struct MAP_CREATE_PARAMS {
    int32_t mPrintSelect = 0;
    int32_t NumMixStates = 0;
    zt::IResourceAllocator* MixerAllocator = nullptr;
};

class IDynamicMixer {
public:
    IDynamicMixer() = default;
    virtual ~IDynamicMixer();
    IDynamicMixer(const IDynamicMixer&) = delete;
    IDynamicMixer& operator=(const IDynamicMixer&) = delete;

    // Called once for every DMixIO the mixer assigns, after its id and block are set.
    virtual bool ConnectDMixIO(DMixIO* block) = 0;  // false: no sound object takes the block
    virtual int32_t GetStateCount(int32_t state) = 0;
    virtual void DMixPrintf(const char* format, ...) = 0;

    bool CreateMixer(MAP_CREATE_PARAMS& params);
    // Builds the mixer from a loaded map of `bytes` bytes; false when it was refused (the reason
    // goes to the report channel once) or there is no mixer.
    bool InitMap(int32_t* data, uint32_t bytes);
    void ProcessMixMap(float seconds);
    void DestroyMap();
    bool IsMapReady() const { return mMixMaster && mMixMaster->m_bMapReady; }

    int32_t miCamState = -1;
    HovMixMaster* mMixMaster = nullptr;
    void* mLiveLink = nullptr;
    MAP_CREATE_PARAMS mCreateParams;
    SnapshotMixer* mpSnapshot = nullptr;
    int32_t* mpRefreshedMapData = nullptr;

private:
    // The mixer's allocator is process-wide; a second mixer (tests) must not free through
    // another's, so each entry point that allocates or frees puts its own back first.
    zt::IResourceAllocator* mAllocator = nullptr;
};

}  // namespace Kestrin
