// The pro skaters' lines in pro challenges: accepting, declining, objectives, winning and losing
// (event 6) and their wipeouts (event 3, louder for harder falls), on the pros' instance.

#include "code/audio/VykSpeechSystem.h"

namespace Vyk::Audio {

namespace {
namespace key {
constexpr uint64_t kChance = 0x286303BDBEFC6D40ull;
constexpr uint64_t kHardFall = 0x565AB7C035519304ull, kHardChance = 0x4F8D323AEB23B0D1ull;
constexpr uint64_t kMediumFall = 0x664F168215758E07ull, kMediumChance = 0xDAE301CC85F73224ull;
constexpr uint64_t kLightFall = 0x0F223825806AA1B2ull, kLightChance = 0xE5057A264B6E9A1Aull;
}  // namespace key
}  // namespace

uint32_t VykSpeechSystem::CharacterBit(int32_t character) {
    // mCharacterSEDMap: nobody, the eight pros, the announcer, the camera man.
    static constexpr uint32_t kCharacterSEDMap[eVykCharacter_Max] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 0x100, 0x200};
    return character >= 0 && character < eVykCharacter_Max ? kCharacterSEDMap[character] : 0u;
}

void VykSpeechSystem::ProLine(uint64_t collection, const char* line, eVykCharacters who, uint32_t state) {
    Say(line, who);
    mPCSpeechConfig.Change(collection);
    if (TunedChance(mPCSpeechConfig, key::kChance)) Post(6, 6, state, 0x1000, 0x2000, CharacterBit(who), 0x8000, 0x1000);
}

void VykSpeechSystem::ProAcceptChallenge(eVykCharacters who) { ProLine(0x789C541B25DCFFE6ull, "ProAcceptChallenge", who, 0x20); }
void VykSpeechSystem::ProDeclineChallenge(eVykCharacters who) { ProLine(0x7309D6878FD3F275ull, "ProDeclineChallenge", who, 0x40); }
void VykSpeechSystem::ProObjectiveFailed(eVykCharacters who) { ProLine(0x16D02828452D6AC5ull, "ProObjectiveFailed", who, 0x4000); }
void VykSpeechSystem::ProWinChallengeOwned(eVykCharacters who) { ProLine(0x6695AA2054376846ull, "ProWinChallengeOwned", who, 0x8000); }
void VykSpeechSystem::ProWinChallengeKilled(eVykCharacters who) { ProLine(0xDDE4DECC98A26D96ull, "ProWinChallengeKilled", who, 0x8000); }
void VykSpeechSystem::ProLoseChallenge(eVykCharacters who) { ProLine(0xDABC891E9EDFE703ull, "ProLoseChallenge", who, 0x4000); }

void VykSpeechSystem::ProWipeOut(eVykCharacters who, int32_t magnitude) {
    Say("ProWipeOut", who, magnitude);
    const SpeechTuning& t = mPCSpeechConfig;
    mPCSpeechConfig.Change(0x534017296CBAAD78ull);
    if (!TunedChance(t, key::kChance)) return;
    const int64_t q = mpWorld->GeneralRandom() % 100u;
    uint32_t intensity = 0;
    if (magnitude > t.Int(key::kHardFall)) intensity = q < t.Int(key::kHardChance) ? 4 : 0;
    else if (magnitude > t.Int(key::kMediumFall)) intensity = q < t.Int(key::kMediumChance) ? 2 : 0;
    else if (magnitude > t.Int(key::kLightFall)) intensity = q < t.Int(key::kLightChance) ? 1 : 0;
    Post(3, 3, CharacterBit(who), 1, intensity);
}

}  // namespace Vyk::Audio
