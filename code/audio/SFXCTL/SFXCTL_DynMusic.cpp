#include "code/audio/SFXCTL/SFXCTL_DynMusic.h"

#include "code/audio/AudioSystem.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/States/SoundStates.h"
#include "code/fe/FrontEndManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::Audio {

namespace {
SndBase* MakeDynMusicController(int32_t) { return new SFXCTL_DynMusic(); }
constexpr uint32_t kFlagsWord = 156, kWipingOutBit = 28, kBoardSpeed = 108;
}  // namespace

const SndBase::TypeInfo SFXCTL_DynMusic::s_TypeInfo = {SoundTypeId::Make(0, eMM_MAIN), "SFXCTL_DynMusic", &SFXCTL::s_TypeInfo,
                                                       &MakeDynMusicController};

void SFXCTL_DynMusic::Reset() {
    mbIsWipingOut = 0;
    mBoardSpeed = 0.0f;
}

void SFXCTL_DynMusic::ResetSignals() {
    mbCurrentSongHasBeenCheckedOff = mbLicenseSongIsAboutToEnd = mbReceivedTitleScreenSignal = mbReceivedMainMenuSignal = 0;
    mbHasEnteredChallenge = mbHasEnteredBasicNIS = mbHasExitedNIS = mbNISIntroExists = mbNISIntroDoesNotExist = 0;
}

SFXCTL_DynMusic::ChallengeMusic SFXCTL_DynMusic::ChallengeMusicOfType(int32_t type) {
    if (type == kTypeProChallenge) return ChallengeMusic::Pro;
    if ((type >= kTypeTutorial && type <= kTypeLotFilm) || type == kTypeRaceTime || type == kTypeRaceTrick)
        return ChallengeMusic::Regular;
    return ChallengeMusic::None;
}

void SFXCTL_DynMusic::UpdateChallengeStates() {
    mbIsInRegularChallenge = 0, mbIsInProChallenge = 0;
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* activity =
        challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    if (!activity) return;
    const ChallengeMusic music = ChallengeMusicOfType(activity->GetChallengeType());
    mbIsInRegularChallenge = music == ChallengeMusic::Regular;
    mbIsInProChallenge = music == ChallengeMusic::Pro;
}

void SFXCTL_DynMusic::UpdateParams(float) {
    if (const uint8_t* local = GetPresentedAudioFrame().localSkater) {
        const BE::GameMode mode = BE::GameBackEnd::sGameInfo.gameMode;
        mbIsInTutorial = mode == BE::GM_CareerTutorial || mode == BE::GM_PartyPlay;
        const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
        mbIsInPopup = mode != BE::GM_CareerTutorial && fe && (fe->mScreenActive || fe->mPopupActive);
        const BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>();
        mbControllerIsActive = !(tricks && tricks->mControlerIsIdle);
        mbIsWipingOut = ((SkaterRecord::U32(local, kFlagsWord) >> kWipingOutBit) & 1u) != 0;
        const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
        const NISManager* nis = sim ? sim->GetNISManager() : nullptr;
        mbIsInNIS = nis && nis->IsInNIS();
        mBoardSpeed = SkaterRecord::F32(local, kBoardSpeed);
        mLineScore = tricks ? int32_t(tricks->GetLineScore()) : 0;
        UpdateChallengeStates();
    }
    MusicSystem* music = dizov::SingletonHolder<MusicSystem>::Get();
    if (!music) {
        mbMusicIsPlaying = 0;
        return;
    }
    mbMusicIsPlaying = music->IsMusicPlaying();
    mbReceivedTitleScreenSignal |= music->HasEnteredTitleScreen();
    mbReceivedMainMenuSignal |= music->HasEnteredMainMenu();
    mbCurrentSongHasBeenCheckedOff |= music->HasCurrentSongBeenCheckedOff();
    mbHasEnteredChallenge |= music->HasEnteredChallenge();
    mbLicenseSongIsAboutToEnd |= music->IsLicenseSongAboutToEnd();
    mbHasEnteredBasicNIS |= music->HasEnteredBasicNIS();
    mbHasExitedNIS |= music->HasExitedNIS();
    mbNISIntroExists |= music->DoesNISIntroExist();
    mbNISIntroDoesNotExist |= music->DoesNISIntroNotExist();
}

eMusicMode SFXCTL_DynMusic::GetMusicMode() const {
    const AudioSystem* audio = dizov::SingletonHolder<AudioSystem>::Get();
    if (!audio) return eMusicMode_None;
    if (audio->mbIsGameOver) return eMusicMode_EndSequence;
    if (audio->mGameState == eGameState_Fe) return eMusicMode_Fe;
    if (audio->mGameState == eGameState_InGame)
        return AudioSystemUtil::GetCrowdType() == eCrowdType_None ? eMusicMode_FreeDozoz : eMusicMode_Contest;
    return eMusicMode_None;
}

}  // namespace Vyk::Audio
