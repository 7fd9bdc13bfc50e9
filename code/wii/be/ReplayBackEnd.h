#pragma once
// The replay back end (slot 8). Its records and saved file come with the save data; until then
// the module keeps the replay the game plays back.

#include <cstdint>

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class ReplayBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Replay;

    ReplayBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    int32_t mCurrentReplayNumber = 0;  // main thread
};

}  // namespace Vyk::BE
