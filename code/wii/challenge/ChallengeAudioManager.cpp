#include "code/wii/challenge/ChallengeAudioManager.h"

#include "activity/Activity.h"
#include "scaffold/CallTrace.h"
#include "speechsystem/AudioInterface.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Challenge {

namespace {

// Values of "eChallengeTypes" the lines depend on.
enum : int32_t {
    kLinePhoto = 3,
    kLineFilm = 4,
    kAnywherePhoto = 5,
    kAnywhereFilm = 6,
    kSpotPhoto = 7,
    kSpotFilm = 8,
    kLotFilm = 9,
    kProChallenge = 10,
    kRaceTime = 13,
    kRaceTrick = 14,
    kGoto = 44,
    kPhotoVariant = 51,
};

int32_t TypeOf(const Attrib::Gen::challenges& challenge) {
    return ChallengeRuntime::cActivity::GetGlobalDataFromChallenge(challenge).ChallengeType();
}

Audio::eVykCharacters SpeakerOf(const Attrib::Gen::challenges& challenge) {
    return Audio::eVykCharacters(int32_t(challenge.SpeechCharacter()));
}

}  // namespace

void ChallengeAudioManager::ProcessChallengeApproachedData(const Attrib::Gen::challenges& challenge) {
    CallTrace("ChallengeAudioManager::ProcessChallengeApproachedData");
    switch (TypeOf(challenge)) {
    case kLinePhoto:
    case kAnywherePhoto:
    case kSpotPhoto:
    case kPhotoVariant:
        AudioInterface.YolnNearPhotoChallenge();
        break;
    case kLineFilm:
    case kAnywhereFilm:
    case kSpotFilm:
    case kLotFilm:
        AudioInterface.YolnNearFilmChallenge();
        break;
    case kProChallenge:
        if (const Audio::eVykCharacters pro = SpeakerOf(challenge); pro != Audio::eVykCharacter_Unknown)
            AudioInterface.YolnNearProChallenge(pro);
        break;
    case kRaceTime:
    case kRaceTrick:
        AudioInterface.YolnNearRace();
        break;
    default:
        break;
    }
}

void ChallengeAudioManager::ProcessChallengeRejectedData(const Attrib::Gen::challenges& challenge) {
    CallTrace("ChallengeAudioManager::ProcessChallengeRejectedData");
    const int32_t type = TypeOf(challenge);
    if (type == kProChallenge || type == kGoto) {
        AudioInterface.ProDeclineChallenge(SpeakerOf(challenge));
    } else {
        AudioInterface.YolnDeclineChallenge();
    }
}

}  // namespace Vyk::Challenge
