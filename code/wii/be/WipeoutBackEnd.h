#pragma once
// The wipeout back end (slot 11): the crash scoring of the hall of meat. Its records and handlers
// come with the wipeout screens; until then the module holds its slot, the previous hall-of-meat
// score and the score sound that compares with it.

#include <cstdint>

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class WipeoutBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Wipeout;
    static constexpr int32_t kNoScore = -1;
    static constexpr int32_t kHighJump = 1000;  // a rise of this much plays the high sound

    WipeoutBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // Nothing for kNoScore; otherwise the front end's "ui_medical_bill_high" when the score rose
    // by kHighJump or more, else "ui_medical_bill_low"; the score becomes the previous one.
    void PlayHoMSound(int32_t score);

    int32_t mPreviousWipeoutScore = 0;
    bool mChallengeRequestedBlock = false;
};

}  // namespace Vyk::BE
