// The contest announcer's lines, the sponsors' phone calls and the sponsor picks. None has a tuned
// chance. Rounds, levels and sponsors outside their tables speak as bit 0.

#include "code/audio/VykSpeechSystem.h"

namespace Vyk::Audio {

namespace {
enum : int32_t { kLevelFerro = 14, kLevelTellon = 18, kLevelVuz = 20 };
constexpr uint32_t kAnyLocation = 0x8000, kAnySponsor = 0x2000;
}  // namespace

uint32_t VykSpeechSystem::ContestRoundBit(int32_t round) { return round >= 1 && round <= 5 ? 1u << (round - 1) : 0u; }

uint32_t VykSpeechSystem::ContestLocationBit(int32_t level, bool roundIntro) {
    switch (level) {
    case kLevelTellon: return 0x10000;
    case kLevelVuz: return 0x800;
    case kLevelFerro: return roundIntro ? 0x80 : 0;
    default: return 0;
    }
}

uint32_t VykSpeechSystem::BoardSponsorBit(int32_t sponsor) {
    static constexpr uint32_t kBits[6] = {32, 64, 8, 16, 4, 1};
    return (sponsor >= 0 && sponsor < 6 ? kBits[sponsor] : 0u) | kAnySponsor;
}

void VykSpeechSystem::ContestLine(const char* line, uint32_t event, uint32_t parm) {
    Say(line);
    Post(event, 1, parm);
}

// The sample being spoken stops; events waiting in the queue stay.
void VykSpeechSystem::StopForLine(const char* line, const int32_t* values, int32_t count) {
    Say(line, values, count);
    StopAllSpeech();
}

void VykSpeechSystem::PlayContestRoundIntroSpeech(int32_t round, bool badPrevious, bool goodPrevious) {
    Say("PlayContestRoundIntroSpeech", round, badPrevious, goodPrevious);
    const uint32_t previous = badPrevious ? 2 : goodPrevious ? 1 : 0;
    Post(34, 3, ContestRoundBit(round), ContestLocationBit(mpWorld->GameLevel(), true), previous);
}

void VykSpeechSystem::PlayContestMegaRampIdleSpeech() {
    Say("PlayContestMegaRampIdleSpeech");
    Post(30, 0);
}

void VykSpeechSystem::PlayContestTimesUpSpeech(int32_t round, bool flag) {
    Say("PlayContestTimesUpSpeech", round, flag);
    const uint32_t d = mpWorld->GeneralRandom() % 100u;
    const uint32_t w = flag ? 1 : 2;
    if (d < 34) Post(21, 1, 0x80);
    else if (d < 67) Post(22, 2, ContestRoundBit(round), w);
    else Post(31, 2, ContestRoundBit(round), w);
}

void VykSpeechSystem::PlayContestLeaderBoard_1stPlaceSpeech(int32_t character) {
    StopForLine("PlayContestLeaderBoard_1stPlaceSpeech", &character, 1);
    Post(25, 1, uint32_t(character));
}

void VykSpeechSystem::PlayContestLeaderBoard_NewLeaderSpeech(int32_t character) {
    StopForLine("PlayContestLeaderBoard_NewLeaderSpeech", &character, 1);
    Post(32, 0);
}

void VykSpeechSystem::PlayContestLeaderBoard_NoNewLeaderSpeech(int32_t character) {
    StopForLine("PlayContestLeaderBoard_NoNewLeaderSpeech", &character, 1);
    Post(33, 0);
}

void VykSpeechSystem::PlayContestLeaderBoard_FinalScoreSpeech(int32_t kind, int32_t character) {
    const int32_t values[2] = {kind, character};
    StopForLine("PlayContestLeaderBoard_FinalScoreSpeech", values, 2);
    if (kind == 1) {
        Post(26, 1, mpWorld->GameLevel() == kLevelTellon ? 0x10000u : 0u);
    } else if (kind == 2 && mpWorld->GeneralRandom() % 100u >= 75) {
        Post(23, 0);
    } else {
        Post(24, 1, uint32_t(character));
    }
}

void VykSpeechSystem::PlayContestPerformanceSpeech(int32_t kind) {
    Say("PlayContestPerformanceSpeech", kind);
    const int32_t level = mpWorld->GameLevel();
    const uint32_t here = ContestLocationBit(level, false) | kAnyLocation;
    if (kind == 1 && PercentDraw() < 80) Post(27, 1, level == kLevelVuz ? 0u : here);
    else if (kind == 1 || kind == 2) Post(28, 2, here, BoardSponsorBit(mpWorld->BoardSponsor()));
}

void VykSpeechSystem::PlayCellmoSpeech(int32_t challengeState, int32_t challengeType, int32_t sponsor) {
    const int32_t values[3] = {challengeState, challengeType, sponsor};
    StopForLine("PlayCellmoSpeech", values, 3);
    Post(9, 3, uint32_t(challengeState), uint32_t(challengeType), uint32_t(sponsor));
}

void VykSpeechSystem::PlayCellmoYolnCommentSpeech(int32_t challengeState, int32_t challengeType, int32_t sponsor, int32_t location) {
    const int32_t values[4] = {challengeState, challengeType, sponsor, location};
    StopForLine("PlayCellmoYolnCommentSpeech", values, 4);
    Post(14, 4, uint32_t(challengeState), uint32_t(challengeType), uint32_t(sponsor), uint32_t(location));
}

void VykSpeechSystem::PlayTruckSponsorPicked() {
    Say("PlayTruckSponsorPicked");
    Post(37, 5, 0x800, 0, 0x1000, 0, 0x8000);
}

void VykSpeechSystem::PlayWheelSponsorPicked() {
    Say("PlayWheelSponsorPicked");
    Post(37, 5, 0x800, 0, 0x1000, 0, 0x10000);
}

}  // namespace Vyk::Audio
