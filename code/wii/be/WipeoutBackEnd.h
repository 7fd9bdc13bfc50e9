#pragma once
// The wipeout back end (slot 11): the crash scoring of the hall of meat. Its records and handlers
// come with the wipeout screens; until then the module only holds its slot.

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class WipeoutBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Wipeout;

    WipeoutBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}
};

}  // namespace Vyk::BE
