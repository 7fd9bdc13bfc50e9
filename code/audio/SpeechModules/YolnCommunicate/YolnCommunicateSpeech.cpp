// The mentor's messages between challenges: the line near a sign-up point (one draw picks one of
// three, or two for races), a new phone message and a new unlock. All are event 37 on the
// communication instance's collection of each line.

#include "code/audio/VykSpeechSystem.h"

namespace Vyk::Audio {

namespace {
namespace key {
constexpr uint64_t kChance = 0x4CB982790E0B31C2ull;
constexpr uint64_t kFirstShare = 0x5E73D4F06E1E12AEull, kSecondShare = 0x9646DDB9FA1D0DC1ull;
}  // namespace key
}  // namespace

void VykSpeechSystem::YolnCommunicationLine(uint64_t collection, const char* line, uint32_t third, uint32_t character,
                                            bool twoChoices) {
    Say(line);
    mRCOSpeechConfig.Change(collection);
    if (!TunedChance(mRCOSpeechConfig, key::kChance) || !NotSpeaking()) return;
    // The shares compare as the tuned chance does, unsigned, and add in 64 bits.
    const uint64_t d = Draw() % 101u;
    const uint64_t first = uint32_t(mRCOSpeechConfig.Int(key::kFirstShare));
    const uint64_t second = first + uint32_t(mRCOSpeechConfig.Int(key::kSecondShare));
    if (d < first) Post(37, 5, 0x400, 0, 0x1000, 0, 0);
    else if (twoChoices || d < second) Post(37, 5, 0x100, 0, 0x1000, 0, 0);
    else Post(37, 5, third, character, 0x1000, 0, 0);
}

void VykSpeechSystem::YolnNearFilmChallenge() { YolnCommunicationLine(0xD24CF1C96413E16Cull, "YolnNearFilmChallenge", 0x80, 0, false); }
void VykSpeechSystem::YolnNearPhotoChallenge() { YolnCommunicationLine(0xB9F6D12EA5B60854ull, "YolnNearPhotoChallenge", 0x40, 0, false); }
void VykSpeechSystem::YolnNearProChallenge(eVykCharacters who) {
    YolnCommunicationLine(0xD292F314422E5B7Dull, "YolnNearProChallenge", 0x200, CharacterBit(who), false);
}
void VykSpeechSystem::YolnNearRace() { YolnCommunicationLine(0xCB2F549823588CCCull, "YolnNearRace", 0, 0, true); }

void VykSpeechSystem::YolnNewMessage(bool force) {
    Say("YolnNewMessage", force);
    mRCOSpeechConfig.Change(0x5D128C4EE8DC963Aull);
    if (TunedChance(mRCOSpeechConfig, key::kChance) && (NotSpeaking() || force)) Post(37, 5, 1, 0, 0x1000, 0, 0);
}

void VykSpeechSystem::YolnNewUnlock() {
    Say("YolnNewUnlock");
    mRCOSpeechConfig.Change(0xEC1CC9A19A4F162Cull);
    if (TunedChance(mRCOSpeechConfig, key::kChance)) Post(37, 5, 0x1000, 0, 0x1000, 0, 0);
}

}  // namespace Vyk::Audio
