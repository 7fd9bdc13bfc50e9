#pragma once
// The replay (slot 8) and screenshot (slot 13) back ends. Their records and saved files come with
// the save data; until then the replay module keeps the replay the game plays back, and the
// screenshot module only holds its slot.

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

class ScreenshotBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Screenshot;

    ScreenshotBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // The magazine cover a photo goes on: 0 the first cover, -1 none.
    void SetCoverNumber(int32_t cover) { mCoverNumber = cover; }
    int32_t GetCoverNumber() const { return mCoverNumber; }

private:
    int32_t mCoverNumber = -1;
};

}  // namespace Vyk::BE
