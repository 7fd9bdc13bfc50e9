#pragma once
// The statistics back end (slot 10): the sink of career records. Its records and saved block come
// with the statistics; so far it keeps what the last wipeout screen has to report.

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class StatsBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Stats;

    StatsBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    static inline bool mHallOfMeatComplete = false;  // main thread
};

}  // namespace Vyk::BE
