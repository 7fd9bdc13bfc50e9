// The tutorial's lines: each lesson's line and the skip (event 17: the lesson step and its
// variant, no chance), the wipeout line on the tutorial instance and the lesson's end.

#include "code/audio/VykSpeechSystem.h"

namespace Vyk::Audio {

void VykSpeechSystem::OneOnOne(const char* line, uint32_t step, uint32_t variant) {
    Say(line);
    Post(17, 2, step, variant);
}

void VykSpeechSystem::YolnTutorialWipeOut() {
    Say("YolnTutorialWipeOut");
    mRTSpeechConfig.Change(0xFC5329C0D638E7F7ull);
    if (TunedChance(mRTSpeechConfig, 0x6884E31111634CA2ull) && NotSpeaking()) Post(18, 1, 1);
}

void VykSpeechSystem::PlayTutorialSucess(bool flag) {
    Say("PlayTutorialSucess", flag);
    if (flag) Post(19, 0);
    else Post(18, 1, 0x40);
}

}  // namespace Vyk::Audio
