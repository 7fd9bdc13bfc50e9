#pragma once
// The music controller of the main sound state: each audio frame it gathers what the music needs
// of the game (wipe-out, pop-ups, challenges, tutorial, activity, line score) and latches the
// music system's one-shot signals until a music logic clears them.

#include <cstdint>

#include "code/audio/SoundObjects.h"

namespace Vyk::Audio {

enum eMusicMode : int32_t {
    eMusicMode_Fe = 0,
    eMusicMode_FreeDozoz = 1,
    eMusicMode_Contest = 2,
    eMusicMode_EndSequence = 3,
    eMusicMode_None = 4,
};

class SFXCTL_DynMusic : public SFXCTL {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    void UpdateParams(float seconds) override;
    void Detach() override { Reset(); }
    void Reset();
    void ResetSignals();
    eMusicMode GetMusicMode() const;
    void UpdateChallengeStates();

    // What a challenge type asks of the music: pro challenges have their own song, the regular
    // kinds (tutorial to lot film, and the two races) the challenge's; the rest none.
    enum class ChallengeMusic { None, Regular, Pro };
    static constexpr int32_t kTypeTutorial = 2, kTypeLotFilm = 9, kTypeProChallenge = 10, kTypeRaceTime = 13, kTypeRaceTrick = 14;
    static ChallengeMusic ChallengeMusicOfType(int32_t type);

    uint8_t mbIsWipingOut = 0, mbIsInNIS = 0, mbMusicIsPlaying = 0, mbCurrentSongHasBeenCheckedOff = 0, mbHasEnteredChallenge = 0,
            mbHasEnteredBasicNIS = 0, mbHasExitedNIS = 0, mbReceivedTitleScreenSignal = 0, mbReceivedMainMenuSignal = 0,
            mbControllerIsActive = 0, mbIsInPopup = 0, mbIsInRegularChallenge = 0, mbIsInProChallenge = 0, mbIsInTutorial = 0,
            mbLicenseSongIsAboutToEnd = 0, mbNISIntroExists = 0, mbNISIntroDoesNotExist = 0;
    int32_t mLineScore = 0;
    float mBoardSpeed = 0.0f;
};

}  // namespace Vyk::Audio
