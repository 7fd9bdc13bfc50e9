#pragma once
// The game's interface files as the audio system loads them so far (the two ".csi" files
// subscribed with the broker; module banks go through the audio asset manager), and the one
// generated class the front end creates.

#include <cstdint>

#include "dulk/System.h"

namespace Vyk::Audio {

class SoundBanks {
public:
    static constexpr uint32_t kMaxInterfaceFiles = 2;

    // Loads and subscribes an interface file; it stays loaded. False when missing or refused.
    bool LoadInterfaceFile(const char* path);

private:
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
