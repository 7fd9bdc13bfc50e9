#pragma once
// The game's interface files as the audio system loads them (the two ".csi" files subscribed
// with the broker; module banks go through the audio asset manager). Their bindings are generated
// (audiocore/SoundInterfaces.h).

#include <cstdint>

#include "audiocore/SoundInterfaces.h"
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
