#pragma once
// Which aud_speech collection each of the director's lines reads, and vault text that gives every
// one of them a chance of 101 (always): the line tests and the script modules' tests build their
// vaults with it.

#include <cstdint>
#include <cstdio>
#include <string>

namespace corvalo::test {

// The instance a line switches: the mentor's challenge lines, the communication lines, the pros,
// the tutorial.
enum class SpeechInstance { kMentor, kCommunication, kPro, kTutorial };

struct SpeechLineCollection {
    const char* line;
    uint64_t collection;
    SpeechInstance instance;
};

inline constexpr SpeechLineCollection kSpeechLineCollections[] = {
    {"YolnLoseChallengeBail", 0x256D9C9001B6E767ull, SpeechInstance::kMentor},
    {"YolnLoseChallengeOOB", 0x37100363413A31EEull, SpeechInstance::kMentor},
    {"YolnLoseChallengeOOT", 0x05E44B7C3AD8BB2Dull, SpeechInstance::kMentor},
    {"YolnLoseTimeTrialOther", 0xBCD4D2578AABBBB4ull, SpeechInstance::kMentor},
    {"YolnLoseTrickTrialOther", 0x3F71F37F9038FDBEull, SpeechInstance::kMentor},
    {"YolnLoseTimeTrialOOT", 0xEBD447142D2BF3ECull, SpeechInstance::kMentor},
    {"YolnLoseTrickTrialOOT", 0x868F59FF2A5D93D2ull, SpeechInstance::kMentor},
    {"YolnWinPhotoChallengeOwned", 0x392E7DA15D89797Aull, SpeechInstance::kMentor},
    {"YolnWinPhotoChallengeKilled", 0x41AA293A20E6481Eull, SpeechInstance::kMentor},
    {"YolnWinPhotoChallengeMazzoOwned", 0xEE3F9B8BC979CD44ull, SpeechInstance::kMentor},
    {"YolnWinPhotoChallengeMazzoKilled", 0x7BF3A0469BAF0243ull, SpeechInstance::kMentor},
    {"YolnWinFilmChallengeOwned", 0x1A585B70A895EBB0ull, SpeechInstance::kMentor},
    {"YolnWinFilmChallengeKilled", 0x6A071F4386B035E4ull, SpeechInstance::kMentor},
    {"YolnWinTimeTrialOwned", 0x6E02B782822BA296ull, SpeechInstance::kMentor},
    {"YolnWinTimeTrialKilled", 0x184003BE7E2C0CD6ull, SpeechInstance::kMentor},
    {"YolnWinTrickTrialOwned", 0xED85177B122C2A1Full, SpeechInstance::kMentor},
    {"YolnWinTrickTrialKilled", 0x651CB46AFD2B849Dull, SpeechInstance::kMentor},
    {"YolnAnywhereFilmObjectiveOwned", 0x4C9BFBB3A365C16Dull, SpeechInstance::kMentor},
    {"YolnAnywhereFilmObjectiveKilled", 0x412EC9340BB0D5C0ull, SpeechInstance::kMentor},
    {"YolnLotFilmObjectiveOwned", 0xC101841593BC010Bull, SpeechInstance::kMentor},
    {"YolnLotFilmObjectiveKilled", 0xFBFBB43363ABD26Eull, SpeechInstance::kMentor},
    {"YolnLineFilmObjectiveGroupOwned", 0x191FE6CEC7AE52DDull, SpeechInstance::kMentor},
    {"YolnLineFilmObjectiveGroupKilled", 0x7F3FF0613CD31A56ull, SpeechInstance::kMentor},
    {"YolnPhotoSeriesObjectiveGroupOwned", 0x26C7DC5AA9A5E8E5ull, SpeechInstance::kMentor},
    {"YolnPhotoSeriesObjectiveGroupKilled", 0x87373E81A2EB7880ull, SpeechInstance::kMentor},
    {"YolnAcceptChallenge", 0x39A7D76AD52BE0E5ull, SpeechInstance::kMentor},
    {"YolnDeclineChallenge", 0x5C2E18C357EB48C5ull, SpeechInstance::kMentor},
    {"YolnTimeWarning", 0x170D91C7FF58AD40ull, SpeechInstance::kMentor},
    {"YolnKeepFilm", 0x2B0C3A66202BE79Bull, SpeechInstance::kMentor},
    {"YolnTossFilm", 0x4CA382EE6C58C5D7ull, SpeechInstance::kMentor},
    {"YolnCountdown", 0xA52216BD31168151ull, SpeechInstance::kMentor},
    {"YolnPickPhoto", 0x34E69EDEF42C7193ull, SpeechInstance::kMentor},
    {"YolnOutOfBounds", 0x17A410BF6864424Eull, SpeechInstance::kMentor},
    {"YolnNearFilmChallenge", 0xD24CF1C96413E16Cull, SpeechInstance::kCommunication},
    {"YolnNearPhotoChallenge", 0xB9F6D12EA5B60854ull, SpeechInstance::kCommunication},
    {"YolnNearProChallenge", 0xD292F314422E5B7Dull, SpeechInstance::kCommunication},
    {"YolnNearRace", 0xCB2F549823588CCCull, SpeechInstance::kCommunication},
    {"YolnNewMessage", 0x5D128C4EE8DC963Aull, SpeechInstance::kCommunication},
    {"YolnNewUnlock", 0xEC1CC9A19A4F162Cull, SpeechInstance::kCommunication},
    {"ProAcceptChallenge", 0x789C541B25DCFFE6ull, SpeechInstance::kPro},
    {"ProDeclineChallenge", 0x7309D6878FD3F275ull, SpeechInstance::kPro},
    {"ProObjectiveFailed", 0x16D02828452D6AC5ull, SpeechInstance::kPro},
    {"ProWinChallengeOwned", 0x6695AA2054376846ull, SpeechInstance::kPro},
    {"ProWinChallengeKilled", 0xDDE4DECC98A26D96ull, SpeechInstance::kPro},
    {"ProLoseChallenge", 0xDABC891E9EDFE703ull, SpeechInstance::kPro},
    {"ProWipeOut", 0x534017296CBAAD78ull, SpeechInstance::kPro},
    {"YolnTutorialWipeOut", 0xFC5329C0D638E7F7ull, SpeechInstance::kTutorial},
};

// Every line's collection (and "default", which a failed objective reads until a line switches)
// with the line's chance (101: always); `more` is added to each collection (field lines).
inline std::string SpeechLinesAtChance(int chance = 101, const std::string& more = "") {
    const std::string c = std::to_string(chance);
    auto fields = [&](SpeechInstance i) {
        switch (i) {
        case SpeechInstance::kMentor: return "  ChallengeLineChance = " + c + "\n  ObjectiveFailedChance = " + c + "\n";
        case SpeechInstance::kCommunication: return "  CommunicationChance = " + c + "\n";
        case SpeechInstance::kPro: return "  ProLineChance = " + c + "\n";
        case SpeechInstance::kTutorial: return "  TutorialWipeoutChance = " + c + "\n";
        }
        return std::string();
    };
    std::string text = "collection aud_speech default\n  ObjectiveFailedChance = " + c + "\n" + more + "end\n";
    for (const SpeechLineCollection& line : kSpeechLineCollections) {
        char name[32];
        std::snprintf(name, sizeof name, "0x%016llx", static_cast<unsigned long long>(line.collection));
        text += std::string("collection aud_speech ") + name + "\n" + fields(line.instance) + more + "end\n";
    }
    return text;
}

}  // namespace corvalo::test
