#pragma once
// The game's interface files and module banks as the audio system loads them so far: the two
// ".csi" files subscribed with the broker, banks added to the module runtime and freed only once
// the runtime has let them go, and the one generated class the front end creates.

#include <cstdint>

#include "dulk/System.h"

namespace Vyk::Audio {

class SoundBanks {
public:
    static constexpr uint32_t kMaxBanks = 8;
    static constexpr uint32_t kMaxInterfaceFiles = 2;

    // Loads and subscribes an interface file; it stays loaded. False when missing or refused.
    bool LoadInterfaceFile(const char* path);
    // Loads and adds a bank (streams in the ".ast" of the same name); its handle, or 0 when the
    // file is missing or refused.
    int32_t AddBank(const char* path);
    // Begins the bank's removal; its memory goes once the runtime reports it removed.
    void RemoveBank(int32_t handle);
    // Frees the banks whose removal the runtime has finished; true when none is left pending.
    bool PollRemovals();
    // Waits (bounded) until every removal has finished.
    void FinishRemovals();
    uint32_t NumLoadedBanks() const;

private:
    struct Bank {
        void* memory = nullptr;
        int32_t handle = 0;
        bool removing = false;
    };
    Bank mBanks[kMaxBanks];
    void* mInterfaceFiles[kMaxInterfaceFiles] = {};
    uint32_t mNumInterfaceFiles = 0;
};

}  // namespace Vyk::Audio

namespace Dulk {

extern const InterfaceId kId_Start_up_Play_ctl_Fe;
extern ClassHandle gClass_Start_up_Play_ctl_FeHandle;
Result CacheHandlesCORVALO_FE();
Result CacheHandlesInGameSFX();

// A generated class without members: its instance starts the front end's start-up module.
class Class_Start_up_Play_ctl_Fe {
public:
    static Class_Start_up_Play_ctl_Fe* Create();  // null when the broker has no memory
    static void Destroy(Class_Start_up_Play_ctl_Fe* object);
    Class* mpClass = nullptr;
    Parameter mData[1] = {};  // no members; the block a module reading members would see
};

}  // namespace Dulk
