#pragma once
// The tricks back end (slot 2): the live trick display's data. Its handlers and records come with
// the trick display; so far it keeps whether the controls were idle in the last simulation step.

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class TricksBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Tricks;

    TricksBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    bool mControlerIsIdle = false;
};

}  // namespace Vyk::BE
