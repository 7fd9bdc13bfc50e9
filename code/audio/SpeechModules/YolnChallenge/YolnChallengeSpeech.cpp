// The mentor's lines during a challenge: accepting, warnings, out of bounds, objectives, winning
// and losing. Losses and out-of-bounds are counted per challenge for the whole run, so a retried
// challenge gets the "again?" lines; a win clears the count.

#include "code/audio/VykSpeechSystem.h"

namespace Vyk::Audio {

namespace {

// Chances and thresholds of the mentor's challenge lines, read from the line's collection.
namespace key {
constexpr uint64_t kChance = 0x6DE13B01298C3451ull;
constexpr uint64_t kLoseManyRetries = 0x66B1CA52B229966Dull, kLoseMediumRetries = 0x848465395833BEACull,
                   kLoseRepeatRetries = 0xA3BE7B0C36536FD6ull;
constexpr uint64_t kWinManyRetries = 0xFDFAE42B00D102C9ull, kWinMediumRetries = 0x919C8A8BFCAFAA60ull;
constexpr uint64_t kManyChance = 0xF4B9B44D5A599D86ull, kMediumChance = 0x04ACCF3C85F5ED93ull, kRepeatChance = 0xFB7477EA3A16AAC7ull;
constexpr uint64_t kGeneralFailureChance = 0xE3DBE371180FECEFull;
constexpr uint64_t kReasonShare = 0x7A1D7C9178686FC1ull;
constexpr uint64_t kFirstTimeChance = 0x61CFD31270E7C6AEull;
constexpr uint64_t kSuccessChance = 0x1E610753DD47E8E0ull;
constexpr uint64_t kOOBRepeat = 0x0FB3AA4410513A3Eull;
constexpr uint64_t kObjectiveFailedChance = 0xEFC9DC8E5E7B49EFull;
}  // namespace key

// Event 11's words: challenge state, challenge type, repetition context.
enum : uint32_t {
    kAccepted = 0x20, kDeclined = 0x40, kTwoToGo = 0x400, kOneMore = 0x800, kTimeWarning = 0x1000, kTimeUp = 0x2000,
    kFailed = 0x4000, kSucceed = 0x8000, kFlow = 0x2000000, kOutOfBounds = 0x4000000, kKill = 0x8000000, kOwn = 0x10000000,
};
enum : uint32_t { kTrickTrial = 0x800, kRace = 0x400000 };
enum : uint32_t { kFirstTime = 1, kRepeat = 0x800, kMediumRepeat = 0x2000, kManyRepeat = 0x4000 };

}  // namespace

VykSpeechSystem::tChallengeRetryData* VykSpeechSystem::CurrentRetryData() {
    uint64_t id = 0;
    if (!mpWorld->CurrentChallenge(&id)) return nullptr;
    return &mChallengeRetries[id];
}

const VykSpeechSystem::tChallengeRetryData* VykSpeechSystem::GetRetryData() const {
    uint64_t id = 0;
    if (!mpWorld->CurrentChallenge(&id)) return nullptr;
    const auto it = mChallengeRetries.find(id);
    return it == mChallengeRetries.end() ? nullptr : &it->second;
}

// The repetition context of a loss (three tiers) or a win (two), and its chance's key; 0 (with
// no chance) without a current challenge or below every tier.
uint32_t VykSpeechSystem::RetryContext(const tChallengeRetryData* retry, bool winning, uint64_t* chanceKey) const {
    *chanceKey = 0;
    if (!retry) return 0;
    const int32_t n = retry->nbRetry;
    const SpeechTuning& t = mRCSpeechConfig;
    if (n >= t.Int(winning ? key::kWinManyRetries : key::kLoseManyRetries)) return *chanceKey = key::kManyChance, kManyRepeat;
    if (n >= t.Int(winning ? key::kWinMediumRetries : key::kLoseMediumRetries)) return *chanceKey = key::kMediumChance, kMediumRepeat;
    if (!winning && n >= t.Int(key::kLoseRepeatRetries)) return *chanceKey = key::kRepeatChance, kRepeat;
    return 0;
}

void VykSpeechSystem::PostFailureReason(eFailReason reason) {
    switch (reason) {
    case eFailReason_Bail: Post(10, 5, 1, 0x2000, 2, ProgressionBits(true), 0x1000); break;  // the mentor's slam line
    case eFailReason_OOB: Post(11, 3, kFailed, 0, 0); break;
    case eFailReason_OOT: Post(11, 3, kTimeUp, 0, 0); break;
    case eFailReason_TimeTrialLost: Post(11, 3, kFailed, kRace, 0); break;
    case eFailReason_TrickTrialLost: Post(11, 3, kFailed, kTrickTrial, 0); break;
    }
}

void VykSpeechSystem::YolnLoseChallenge(eFailReason reason) { YolnLoseLineStart(reason, false); }
void VykSpeechSystem::YolnLoseRaceWithOOT(eFailReason reason) { YolnLoseLineStart(reason, true); }

// The lose line and the lose-race line: the chance, the retry context, then the general failure
// line or the reason's own; the loss is counted whether anything was said or not.
void VykSpeechSystem::YolnLoseLineStart(eFailReason reason, bool race) {
    tChallengeRetryData* retry = CurrentRetryData();
    const SpeechTuning& t = mRCSpeechConfig;
    if (TunedChance(t, key::kChance)) {
        uint64_t chanceKey = 0;
        const uint32_t context = RetryContext(retry, false, &chanceKey);
        if (TunedChancePasses(Draw(), chanceKey ? t.Int(chanceKey) : 0)) {
            Post(11, 3, kFailed, 0, context);
        } else if (race) {
            // One draw shares out the three endings; the two shares add in 64 bits.
            const uint64_t d = Draw() % 101u;
            const uint64_t general = uint32_t(t.Int(key::kGeneralFailureChance));
            const uint64_t own = general + uint32_t(t.Int(key::kReasonShare));
            if (d < general) Post(11, 3, kFailed, 0, 0);
            else if (d < own) {
                if (reason == eFailReason_TimeTrialLost || reason == eFailReason_TrickTrialLost) PostFailureReason(reason);
            } else {
                Post(11, 3, kTimeUp, 0, 0);
            }
        } else if (TunedChance(t, key::kGeneralFailureChance)) {
            Post(11, 3, kFailed, 0, 0);
        } else {
            PostFailureReason(reason);
        }
    }
    if (retry) ++retry->nbRetry;
}

void VykSpeechSystem::YolnSuccessLine(bool killed, const tChallengeRetryData* retry) {
    const uint32_t state = killed ? kKill : retry && retry->hasKilledOnce ? kSucceed : kOwn;
    Post(11, 3, state, 0, 0);
}

void VykSpeechSystem::YolnWinChallenge(bool killed, eChallengeKind kind) {
    tChallengeRetryData* retry = CurrentRetryData();
    const SpeechTuning& t = mRCSpeechConfig;
    if (TunedChance(t, key::kChance)) {
        uint64_t chanceKey = 0;
        const uint32_t context = RetryContext(retry, true, &chanceKey);
        bool said = false;
        if (retry && !retry->hasWonOnce && retry->nbRetry == 0) {
            // The first time, unless the run was restarted, bailed, teleported or failed an objective.
            if (TunedChance(t, key::kFirstTimeChance) && mpWorld->ChallengeRunClean()) {
                Post(11, 3, kSucceed, 0, kFirstTime);
                said = true;
            }
        }
        if (!said && TunedChancePasses(Draw(), chanceKey ? t.Int(chanceKey) : 0)) {
            Post(11, 3, kSucceed, 0, context);
        } else if (!said && TunedChance(t, key::kSuccessChance)) {
            YolnSuccessLine(killed, retry);
        } else if (!said) {
            switch (kind) {
            case eChallenge_Photo: Post(12, 1, 1); break;
            case eChallenge_PhotoMazzo: YolnSuccessLine(killed, retry); break;
            case eChallenge_Film: Post(12, 1, 0x20); break;
            case eChallenge_Race: Post(11, 3, killed ? kKill : kOwn, kRace, 0); break;
            }
        }
    }
    if (retry) {
        retry->nbRetry = 0;
        retry->nbOOB = 0;
        retry->hasWonOnce = 1;
        if (killed) retry->hasKilledOnce = 1;
    }
}

// A line of one event behind the collection's chance.
void VykSpeechSystem::YolnChanceLine(uint64_t collection, const char* line, uint32_t event, uint32_t parm, bool challengeEvent) {
    Say(line);
    mRCSpeechConfig.Change(collection);
    if (!TunedChance(mRCSpeechConfig, key::kChance)) return;
    if (challengeEvent) Post(event, 3, parm, 0, 0);
    else Post(event, 1, parm);
}

void VykSpeechSystem::YolnAcceptChallenge() { YolnChanceLine(0x39A7D76AD52BE0E5ull, "YolnAcceptChallenge", 11, kAccepted, true); }
void VykSpeechSystem::YolnDeclineChallenge() { YolnChanceLine(0x5C2E18C357EB48C5ull, "YolnDeclineChallenge", 11, kDeclined, true); }
void VykSpeechSystem::YolnTimeWarning() { YolnChanceLine(0x170D91C7FF58AD40ull, "YolnTimeWarning", 11, kTimeWarning, true); }
void VykSpeechSystem::YolnKeepFilm() { YolnChanceLine(0x2B0C3A66202BE79Bull, "YolnKeepFilm", 12, 2, false); }
void VykSpeechSystem::YolnTossFilm() { YolnChanceLine(0x4CA382EE6C58C5D7ull, "YolnTossFilm", 12, 4, false); }
void VykSpeechSystem::YolnCountdown() { YolnChanceLine(0xA52216BD31168151ull, "YolnCountdown", 12, 0x10, false); }
void VykSpeechSystem::YolnPickPhoto() { YolnChanceLine(0x34E69EDEF42C7193ull, "YolnPickPhoto", 12, 8, false); }

void VykSpeechSystem::YolnOutOfBounds() {
    Say("YolnOutOfBounds");
    mRCSpeechConfig.Change(0x17A410BF6864424Eull);
    tChallengeRetryData* retry = CurrentRetryData();
    if (TunedChance(mRCSpeechConfig, key::kChance)) {
        uint32_t context = 0;
        if (!mHasSteppedOOB) context = kFirstTime;
        else if (retry && retry->nbOOB >= mRCSpeechConfig.Int(key::kOOBRepeat)) context = kRepeat;
        Post(11, 3, kOutOfBounds, 0, context);
    }
    mHasSteppedOOB = 1;
    if (retry) ++retry->nbOOB;
}

void VykSpeechSystem::PlayYolnObjectiveFailedSpeech() {
    Say("PlayYolnObjectiveFailedSpeech");
    if (TunedChance(mRCSpeechConfig, key::kObjectiveFailedChance) && NotSpeaking()) Post(11, 3, kFailed, 0, kMediumRepeat);
}

void VykSpeechSystem::YolnObjectiveLine(uint64_t collection, const char* line, bool killed) {
    Say(line);
    mRCSpeechConfig.Change(collection);
    if (TunedChance(mRCSpeechConfig, key::kChance)) Post(10, 5, 0x40, 0x2000, killed ? 2 : 1, 0x10, 0x1000);
}

void VykSpeechSystem::YolnObjectiveGroupLine(uint64_t collection, const char* line, int32_t objectivesLeft) {
    Say(line, objectivesLeft);
    mRCSpeechConfig.Change(collection);
    if (!TunedChance(mRCSpeechConfig, key::kChance)) return;
    if (objectivesLeft == 2) Post(11, 3, kFlow | kTwoToGo, 0, 0);
    else if (objectivesLeft == 1) Post(11, 3, kFlow | kOneMore, 0, 0);
}

// The lose and win lines by name: the line's collection, then the shared line.
void VykSpeechSystem::YolnLoseLine(uint64_t collection, const char* line, bool race, eFailReason reason) {
    Say(line);
    mRCSpeechConfig.Change(collection);
    if (race) YolnLoseRaceWithOOT(reason);
    else YolnLoseChallenge(reason);
}

void VykSpeechSystem::YolnWinLine(uint64_t collection, const char* line, bool killed, eChallengeKind kind) {
    Say(line);
    mRCSpeechConfig.Change(collection);
    YolnWinChallenge(killed, kind);
}

void VykSpeechSystem::YolnLoseChallengeBail() { YolnLoseLine(0x256D9C9001B6E767ull, "YolnLoseChallengeBail", false, eFailReason_Bail); }
void VykSpeechSystem::YolnLoseChallengeOOB() { YolnLoseLine(0x37100363413A31EEull, "YolnLoseChallengeOOB", false, eFailReason_OOB); }
void VykSpeechSystem::YolnLoseChallengeOOT() { YolnLoseLine(0x05E44B7C3AD8BB2Dull, "YolnLoseChallengeOOT", false, eFailReason_OOT); }
void VykSpeechSystem::YolnLoseTimeTrialOther() {
    YolnLoseLine(0xBCD4D2578AABBBB4ull, "YolnLoseTimeTrialOther", false, eFailReason_TimeTrialLost);
}
void VykSpeechSystem::YolnLoseTrickTrialOther() {
    YolnLoseLine(0x3F71F37F9038FDBEull, "YolnLoseTrickTrialOther", false, eFailReason_TrickTrialLost);
}
void VykSpeechSystem::YolnLoseTimeTrialOOT() { YolnLoseLine(0xEBD447142D2BF3ECull, "YolnLoseTimeTrialOOT", true, eFailReason_TimeTrialLost); }
void VykSpeechSystem::YolnLoseTrickTrialOOT() { YolnLoseLine(0x868F59FF2A5D93D2ull, "YolnLoseTrickTrialOOT", true, eFailReason_TrickTrialLost); }

void VykSpeechSystem::YolnWinPhotoChallengeOwned() { YolnWinLine(0x392E7DA15D89797Aull, "YolnWinPhotoChallengeOwned", false, eChallenge_Photo); }
void VykSpeechSystem::YolnWinPhotoChallengeKilled() { YolnWinLine(0x41AA293A20E6481Eull, "YolnWinPhotoChallengeKilled", true, eChallenge_Photo); }
void VykSpeechSystem::YolnWinPhotoChallengeMazzoOwned() {
    YolnWinLine(0xEE3F9B8BC979CD44ull, "YolnWinPhotoChallengeMazzoOwned", false, eChallenge_PhotoMazzo);
}
void VykSpeechSystem::YolnWinPhotoChallengeMazzoKilled() {
    YolnWinLine(0x7BF3A0469BAF0243ull, "YolnWinPhotoChallengeMazzoKilled", true, eChallenge_PhotoMazzo);
}
void VykSpeechSystem::YolnWinFilmChallengeOwned() { YolnWinLine(0x1A585B70A895EBB0ull, "YolnWinFilmChallengeOwned", false, eChallenge_Film); }
void VykSpeechSystem::YolnWinFilmChallengeKilled() { YolnWinLine(0x6A071F4386B035E4ull, "YolnWinFilmChallengeKilled", true, eChallenge_Film); }
void VykSpeechSystem::YolnWinTimeTrialOwned() { YolnWinLine(0x6E02B782822BA296ull, "YolnWinTimeTrialOwned", false, eChallenge_Race); }
void VykSpeechSystem::YolnWinTimeTrialKilled() { YolnWinLine(0x184003BE7E2C0CD6ull, "YolnWinTimeTrialKilled", true, eChallenge_Race); }
void VykSpeechSystem::YolnWinTrickTrialOwned() { YolnWinLine(0xED85177B122C2A1Full, "YolnWinTrickTrialOwned", false, eChallenge_Race); }
void VykSpeechSystem::YolnWinTrickTrialKilled() { YolnWinLine(0x651CB46AFD2B849Dull, "YolnWinTrickTrialKilled", true, eChallenge_Race); }

void VykSpeechSystem::YolnAnywhereFilmObjectiveOwned() { YolnObjectiveLine(0x4C9BFBB3A365C16Dull, "YolnAnywhereFilmObjectiveOwned", false); }
void VykSpeechSystem::YolnAnywhereFilmObjectiveKilled() { YolnObjectiveLine(0x412EC9340BB0D5C0ull, "YolnAnywhereFilmObjectiveKilled", true); }
void VykSpeechSystem::YolnLotFilmObjectiveOwned() { YolnObjectiveLine(0xC101841593BC010Bull, "YolnLotFilmObjectiveOwned", false); }
void VykSpeechSystem::YolnLotFilmObjectiveKilled() { YolnObjectiveLine(0xFBFBB43363ABD26Eull, "YolnLotFilmObjectiveKilled", true); }
void VykSpeechSystem::YolnLineFilmObjectiveGroupOwned(int32_t left) {
    YolnObjectiveGroupLine(0x191FE6CEC7AE52DDull, "YolnLineFilmObjectiveGroupOwned", left);
}
void VykSpeechSystem::YolnLineFilmObjectiveGroupKilled(int32_t left) {
    YolnObjectiveGroupLine(0x7F3FF0613CD31A56ull, "YolnLineFilmObjectiveGroupKilled", left);
}
void VykSpeechSystem::YolnPhotoSeriesObjectiveGroupOwned(int32_t left) {
    YolnObjectiveGroupLine(0x26C7DC5AA9A5E8E5ull, "YolnPhotoSeriesObjectiveGroupOwned", left);
}
void VykSpeechSystem::YolnPhotoSeriesObjectiveGroupKilled(int32_t left) {
    YolnObjectiveGroupLine(0x87373E81A2EB7880ull, "YolnPhotoSeriesObjectiveGroupKilled", left);
}

}  // namespace Vyk::Audio
