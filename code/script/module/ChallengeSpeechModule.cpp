#include "code/script/module/ChallengeSpeechModule.h"

#include <cstring>

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "ztmath/Scalar.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "luabinding/LuaBinding.h"
#include "physout/PhysOut.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Audio::eVykCharacters;
using Vyk::Audio::VykSpeechSystem;
using Line = void (VykSpeechSystem::*)();
using ProLine = void (VykSpeechSystem::*)(eVykCharacters);

// eChallengeTypes the mentor's lines depend on.
enum : int32_t {
    kLinePhoto = 3,
    kLineFilm = 4,
    kAnywherePhoto = 5,
    kAnywhereFilm = 6,
    kSpotPhoto = 7,
    kSpotFilm = 8,
    kLotFilm = 9,
    kRaceTime = 13,
    kRaceTrick = 14,
    kMySpotPhoto = 51,
};

enum class Speaker { kNone, kMentor, kPro };
Speaker Classify(int32_t who) {
    if (who == Vyk::Audio::eVykCharacter_CameraMan) return Speaker::kMentor;
    return who == Vyk::Audio::eVykCharacter_Unknown ? Speaker::kNone : Speaker::kPro;
}

const ChallengeRuntime::cActivity* MainChallenge() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
}
// The main challenge's type; 0 without one (or without the field).
int32_t MainType() {
    const ChallengeRuntime::cActivity* main = MainChallenge();
    return main ? main->GetChallengeType() : 0;
}
bool MainSelectsReplayPhoto() {
    const ChallengeRuntime::cActivity* main = MainChallenge();
    const Attrib::Gen::challenges* data = main ? main->GetChallengeData() : nullptr;
    uint8_t select = 0;
    return data && data->SelectReplayPhoto(select) && select != 0;
}

void Say(Line line) {
    if (VykSpeechSystem* speech = GetSpeech(); speech && line) (speech->*line)();
}
void SayPro(ProLine line, int32_t who) {
    if (VykSpeechSystem* speech = GetSpeech(); speech && line) (speech->*line)(eVykCharacters(who));
}

// A speaker-taking moment: the mentor's line (null: none), a pro's line (null: none).
int Moment(lua_State* L, Line mentor, ProLine pro) {
    const int32_t who = GetInt(L, 1);
    switch (Classify(who)) {
        case Speaker::kMentor: Say(mentor); break;
        case Speaker::kPro: SayPro(pro, who); break;
        case Speaker::kNone: break;
    }
    return 0;
}
template <Line Mentor, ProLine Pro> int Both(lua_State* L) { return Moment(L, Mentor, Pro); }
template <Line Mentor> int MentorOnly(lua_State* L) { return Moment(L, Mentor, nullptr); }

// The killed or owned line of a pair.
Line Pick(bool killed, Line killedLine, Line ownedLine) { return killed ? killedLine : ownedLine; }

int FillCharacter(lua_State* L) {
    static constexpr EnumName k[] = {{"Unknown", 0}, {"Pro1", 1}, {"Pro2", 2}, {"Pro3", 3},     {"Pro4", 4},     {"Pro5", 5},
                                     {"Pro6", 6},    {"Pro7", 7}, {"Pro8", 8}, {"Announcer", 9}, {"CameraMan", 10}};
    return FillEnum(L, k);
}

int WipeOut(lua_State* L) {
    const int32_t who = GetInt(L, 1);
    const int32_t severity = GetInt(L, 2, 0);
    if (VykSpeechSystem* speech = GetSpeech(); speech && Classify(who) == Speaker::kPro)
        speech->ProWipeOut(eVykCharacters(who), severity);
    return 0;
}

int EarlyWipeOutSpeech(lua_State* L) {
    // Without a local skater there is no running score to speak of: nothing is said.
    Vyk::SkaterManager* skaters = GetSkaters();
    const Vyk::Actor* actor = skaters ? skaters->FindByIndex(skaters->GetLocalIndex()) : nullptr;
    const Vyk::Physics::PhysOut* out = actor ? actor->GetPhysOut() : nullptr;
    if (!out || !out->mScoring2) return 0;
    const uint32_t score = out->mScoring2->mHoM_IncrementingScore;
    const int32_t who = GetInt(L, 1);
    if (VykSpeechSystem* speech = GetSpeech(); speech && Classify(who) == Speaker::kPro)
        speech->ProWipeOut(eVykCharacters(who), score > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(score));
    return 0;
}

int ObjectiveComplete(lua_State* L) {
    if (Classify(GetInt(L, 1)) != Speaker::kMentor) return 0;
    const bool killed = GetBool(L, 2);
    switch (MainType()) {
        case kAnywhereFilm:
            Say(Pick(killed, &VykSpeechSystem::YolnAnywhereFilmObjectiveKilled, &VykSpeechSystem::YolnAnywhereFilmObjectiveOwned));
            break;
        case kLotFilm:
            Say(Pick(killed, &VykSpeechSystem::YolnLotFilmObjectiveKilled, &VykSpeechSystem::YolnLotFilmObjectiveOwned));
            break;
        default: break;
    }
    return 0;
}

int ObjectiveGroupComplete(lua_State* L) {
    VykSpeechSystem* speech = GetSpeech();
    if (!speech || Classify(GetInt(L, 1)) != Speaker::kMentor) return 0;
    const bool killed = GetBool(L, 2);
    const int32_t group = GetInt(L, 3);
    switch (MainType()) {
        case kLineFilm:
            killed ? speech->YolnLineFilmObjectiveGroupKilled(group) : speech->YolnLineFilmObjectiveGroupOwned(group);
            break;
        case kLinePhoto:
            killed ? speech->YolnPhotoSeriesObjectiveGroupKilled(group) : speech->YolnPhotoSeriesObjectiveGroupOwned(group);
            break;
        default: break;
    }
    return 0;
}

int WinChallenge(lua_State* L) {
    const int32_t who = GetInt(L, 1);
    const bool killed = GetBool(L, 2);
    if (Classify(who) == Speaker::kPro) {
        SayPro(killed ? &VykSpeechSystem::ProWinChallengeKilled : &VykSpeechSystem::ProWinChallengeOwned, who);
        return 0;
    }
    if (Classify(who) != Speaker::kMentor) return 0;
    const Line photo = Pick(killed, &VykSpeechSystem::YolnWinPhotoChallengeKilled, &VykSpeechSystem::YolnWinPhotoChallengeOwned);
    switch (MainType()) {
        case kLinePhoto:
        case kAnywherePhoto: Say(photo); break;
        case kSpotPhoto:
        case kMySpotPhoto:
            Say(MainSelectsReplayPhoto()
                    ? Pick(killed, &VykSpeechSystem::YolnWinPhotoChallengeMazzoKilled, &VykSpeechSystem::YolnWinPhotoChallengeMazzoOwned)
                    : photo);
            break;
        case kLineFilm:
        case kAnywhereFilm:
        case kSpotFilm:
        case kLotFilm:
            Say(Pick(killed, &VykSpeechSystem::YolnWinFilmChallengeKilled, &VykSpeechSystem::YolnWinFilmChallengeOwned));
            break;
        case kRaceTime: Say(Pick(killed, &VykSpeechSystem::YolnWinTimeTrialKilled, &VykSpeechSystem::YolnWinTimeTrialOwned)); break;
        case kRaceTrick: Say(Pick(killed, &VykSpeechSystem::YolnWinTrickTrialKilled, &VykSpeechSystem::YolnWinTrickTrialOwned)); break;
        default: break;
    }
    return 0;
}

// The mentor's line for the race types, `other` for the rest (null: none).
Line ByRaceType(Line timeTrial, Line trickTrial, Line other) {
    switch (MainType()) {
        case kRaceTime: return timeTrial;
        case kRaceTrick: return trickTrial;
        default: return other;
    }
}

int LoseRaceOther(lua_State* L) {
    if (Classify(GetInt(L, 1)) == Speaker::kMentor)
        Say(ByRaceType(&VykSpeechSystem::YolnLoseTimeTrialOther, &VykSpeechSystem::YolnLoseTrickTrialOther, nullptr));
    return 0;
}

constexpr char kTimeUp[] = "ui_time_up";

int LoseChallengeOOB(lua_State* L) {
    Moment(L, &VykSpeechSystem::YolnLoseChallengeOOB, &VykSpeechSystem::ProLoseChallenge);
    PlayFrontEndSound(kTimeUp);
    return 0;
}

int LoseChallengeOOT(lua_State* L) {
    Moment(L,
           ByRaceType(&VykSpeechSystem::YolnLoseTimeTrialOOT, &VykSpeechSystem::YolnLoseTrickTrialOOT,
                      &VykSpeechSystem::YolnLoseChallengeOOT),
           &VykSpeechSystem::ProLoseChallenge);
    PlayFrontEndSound(kTimeUp);
    return 0;
}

// The music enters its challenge state for every speaker, before the line.
template <Line Mentor> int Entering(lua_State* L) {
    if (Vyk::Audio::MusicSystem* music = GetMusic()) music->OnEnteringChallenge();
    return Moment(L, Mentor, &VykSpeechSystem::ProAcceptChallenge);
}

// The film lines belong to the film challenges.
template <Line Mentor> int FilmLine(lua_State* L) {
    switch (MainType()) {
        case kLineFilm:
        case kAnywhereFilm:
        case kSpotFilm:
        case kLotFilm: return Moment(L, Mentor, nullptr);
        default: return 0;
    }
}

const char* ActivityName(lua_State* L) {
    const ChallengeRuntime::cActivity* activity = GetActivityArg(L, 1);
    return activity ? activity->GetName() : nullptr;
}

int TutorialOneOnOne(lua_State* L) {
    struct Lesson {
        const char* name;
        Line line;
    };
    static constexpr Lesson kLessons[] = {
        {"schoolyard_tutorial01", &VykSpeechSystem::YolnOneOnOne1},   {"schoolyard_tutorial05", &VykSpeechSystem::YolnOneOnOne5},
        {"schoolyard_tutorial07", &VykSpeechSystem::YolnOneOnOne7},   {"schoolyard_tutorial09", &VykSpeechSystem::YolnOneOnOne9},
        {"schoolyard_tutorial13", &VykSpeechSystem::YolnOneOnOne13}, {"schoolyard_tutorial14", &VykSpeechSystem::YolnOneOnOne14},
        {"schoolyard_tutorial19", &VykSpeechSystem::YolnOneOnOne19}, {"schoolyard_tutorial20", &VykSpeechSystem::YolnOneOnOne20}};
    const char* name = ActivityName(L);
    if (!name) return 0;
    for (const Lesson& lesson : kLessons)
        if (std::strcmp(lesson.name, name) == 0) Say(lesson.line);
    return 0;
}

int TutorialWipeOut(lua_State*) {
    Say(&VykSpeechSystem::YolnTutorialWipeOut);
    return 0;
}

int UpdateContestScore(lua_State* L) {
    if (Vyk::Audio::AudioSystem* audio = GetAudio()) audio->GetUtil()->SetContestScore(zt::math::fpu::detail::TruncToInt32(GetFloat(L, 1)));
    return 0;
}

int PlayTutorialSucess(lua_State* L) {
    static constexpr const char* kSucceeding[] = {"schoolyard_tutorial04", "schoolyard_tutorial06", "schoolyard_tutorial08",
                                                  "schoolyard_tutorial11", "schoolyard_tutorial16", "schoolyard_tutorial18",
                                                  "schoolyard_tutorial20"};
    const char* name = ActivityName(L);
    bool success = false;
    for (const char* s : kSucceeding) success = success || (name && std::strcmp(s, name) == 0);
    if (VykSpeechSystem* speech = GetSpeech()) speech->PlayTutorialSucess(success);
    return 0;
}

using S = VykSpeechSystem;

constexpr BIND kChallengeSpeechModule[] = {
    {kBindEnum, "eCharacter", FillCharacter, 0},
    {kBindFunction, "WipeOut", WipeOut, 0},
    {kBindFunction, "EarlyWipeOutSpeech", EarlyWipeOutSpeech, 0},
    {kBindFunction, "ObjectiveComplete", ObjectiveComplete, 0},
    {kBindFunction, "ObjectiveGroupComplete", ObjectiveGroupComplete, 0},
    {kBindFunction, "ObjectiveFailed", Both<&S::PlayYolnObjectiveFailedSpeech, &S::ProObjectiveFailed>, 0},
    {kBindFunction, "WinChallenge", WinChallenge, 0},
    {kBindFunction, "LoseRaceOther", LoseRaceOther, 0},
    {kBindFunction, "LoseChallengeBail", Both<&S::YolnLoseChallengeBail, &S::ProLoseChallenge>, 0},
    {kBindFunction, "LoseChallengeOOB", LoseChallengeOOB, 0},
    {kBindFunction, "LoseChallengeOOT", LoseChallengeOOT, 0},
    {kBindFunction, "TimeWarning", MentorOnly<&S::YolnTimeWarning>, 0},
    {kBindFunction, "OutOfBounds", MentorOnly<&S::YolnOutOfBounds>, 0},
    {kBindFunction, "AcceptChallenge", Entering<&S::YolnAcceptChallenge>, 0},
    {kBindFunction, "DeclineChallenge", Both<&S::YolnDeclineChallenge, &S::ProDeclineChallenge>, 0},
    {kBindFunction, "Countdown", Entering<&S::YolnCountdown>, 0},
    {kBindFunction, "KeepFilm", FilmLine<&S::YolnKeepFilm>, 0},
    {kBindFunction, "TossFilm", FilmLine<&S::YolnTossFilm>, 0},
    {kBindFunction, "PickPhoto", MentorOnly<&S::YolnPickPhoto>, 0},
    {kBindFunction, "TutorialOneOnOne", TutorialOneOnOne, 0},
    {kBindFunction, "TutorialWipeOut", TutorialWipeOut, 0},
    {kBindFunction, "UpdateContestScore", UpdateContestScore, 0},
    {kBindFunction, "PlayTutorialSucess", PlayTutorialSucess, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeSpeechModule) / sizeof(kChallengeSpeechModule[0]) == 24);  // 1 table, 22 functions, the end

}  // namespace

void BindModuleChallengeSpeech(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "ChallengeSpeech", closureDataSlot, manager, kChallengeSpeechModule);
}

}  // namespace Lua
