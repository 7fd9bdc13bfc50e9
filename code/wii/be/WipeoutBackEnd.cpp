#include "code/wii/be/WipeoutBackEnd.h"

#include "code/audio/AudioSystem.h"

namespace Vyk::BE {

void WipeoutBackEnd::PlayHoMSound(int32_t score) {
    if (score == kNoScore) return;
    const bool high = int64_t(score) - int64_t(mPreviousWipeoutScore) >= kHighJump;
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get())
        audio->GetFESingleSoundMap()->play(high ? "ui_medical_bill_high" : "ui_medical_bill_low");
    mPreviousWipeoutScore = score;
}

}  // namespace Vyk::BE
