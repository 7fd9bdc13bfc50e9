#pragma once
// "Game": the UI scripts' reach into the game. Languages, the start of a game and its mode, level
// and challenge, the challenge and popup events of the in-game screens, progression and unlock
// reports, the exits to the front end, localised texts, save data, replays, pictures, movies and
// photo navigation. It owns no state: every method acts on the back end, the simulation's
// challenge system, the front-end manager or the save-data manager, and does nothing (undefined,
// 0, false or "") when the part it needs is not there, so a script that calls an in-game method
// in the front end (or the reverse) changes nothing.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace Qe::Localizer {
struct FormatArg;
}

// The methods in registration order.
#define CORVALO_GAME_METHODS(X)                                                                                        \
    X(GetSupportedLanguages) X(GetLanguage) X(SetLanguage) X(StartGame) X(DeactivatePauseMenu) X(DeactivateMap)         \
    X(SetLocation) X(GetLocation) X(SetChallengeKey) X(GetLastChallengeIndex) X(LoadNextLevel) X(StartChallenge)      \
    X(StartOTLChallenge) X(UnlockEverything) X(OnEnteringMainMenu) X(OnEnteringTitleScreen) X(OnEnteringCareerScreen) \
    X(GetLoadScreen) X(LoadScreenReady) X(OnScreenLoaded) X(OnScreenReady) X(OnScreenUnloaded)                        \
    X(OnScreenIntroComplete) X(OnScreenOutroComplete) X(ContinueSelected) X(RetrySelected) X(RetryChallenge)          \
    X(LeaveChallenge) X(GetChallengeInfo) X(RequestChallengeHighlight) X(ScreenReadyToSetup)                          \
    X(SetPlayerControllerIndex) X(PopupClosed) X(SpecialPopupClosed) X(GetFormattedString) X(GetFormattedStringText)  \
    X(GetCurrentLevelStringID) X(GetLevelStringID) X(GetReplayStringID) X(GetPhotoStringID) X(InitMemcard)            \
    X(LoadSettings) X(SaveSettings) X(SaveProfile) X(LoadProfile) X(SaveReplay) X(LoadReplayFrameData)                \
    X(LoadReplayCACData) X(LoadReplayContextData) X(LoadScreenshot) X(LoadCover) X(GetScreenshotName) X(IsCoverValid) \
    X(SaveCover) X(GetCoverNumber) X(LoadThumbnails) X(LoadReplayThumbnails) X(GetCoverageIndex) X(GetReplayName)     \
    X(GetReplayLevel) X(GetReplayCharacter) X(ExitToMainMenu) X(ExitToMainMenuFromTutorial) X(ExitToCreateASkater)    \
    X(ExitToMultiplayerSummary) X(ExitToMyReplays) X(SkipTutorials) X(RetryTutorial) X(SetCareerMode) X(IsCareerMode) \
    X(SetNewCareer) X(ResetCareer) X(SetPartyPlayMode) X(IsPartyPlayMode) X(SetTutorialMode) X(IsTutorialMode)        \
    X(SetQuickPlayMode) X(IsQuickPlayMode) X(SetReplayMode) X(IsReplayMode) X(GetEventID) X(SendNavigatePhoto)        \
    X(SendPhotoSelected) X(PlayFMV) X(StopFMV) X(IsFMVPlaying) X(GetNewUnlocksList) X(AcceptUnlocks)                  \
    X(CloseScreenInGame) X(Close101) X(CloseCareerStatus) X(MCOPResult) X(DisableMemcard) X(IsMemcardDisabled)        \
    X(IsAutosaveOn) X(GetNotEnoughSpaceMessage) X(GetFileCorruptedNAMessage) X(ReturnToWiiMenu) X(IsInFrontend)       \
    X(NeedToDisplayChapterProgression) X(ResetSaveFile) X(IsBootCheckComplete) X(DebugKillChallenge)                  \
    X(DebugOwnChallenge) X(GetCurrentChallengeStatus) X(RestoreLastSavedProfile) X(IsInAChallenge) X(IsScreenActive)

namespace Vyk::FE {

class GameCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 108;
    static const char* const kMethodNames[kNumMethods];

    static constexpr uint32_t kPackedSize = 128;   // a formatted label
    static constexpr uint32_t kTextChars = 250;    // UCS-2 characters of a text
    static constexpr uint32_t kTextBytes = 3 * kTextChars + 1;
    static constexpr uint32_t kFieldSize = 32;     // an argument text of GetFormattedStringText
    static constexpr uint32_t kFieldChars = 100;
    static constexpr uint32_t kMovieNameMax = 63;  // bytes of a movie name
    static constexpr int32_t kNoSaveData = -99;    // MCOPResult without a save-data manager
    static constexpr int32_t kFirstCover = 40;     // cover i of profile p is screenshot 40 + 6p + i
    static constexpr int32_t kCoversPerProfile = 6;
    // A picture load waits for the save-data thread at most this many 1 ms sleeps (about 2 s).
    static constexpr uint32_t kPictureWaitSleeps = 2000;

    GameCmdTranslator() : OvoBaseCmdTranslator("Game") {}
    void Initialize() override;

#define CORVALO_GAME_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_GAME_METHODS(CORVALO_GAME_DECLARE)
#undef CORVALO_GAME_DECLARE

    // What StartGame does, also the front end's own start: the new front-end unlocks emptied, the
    // game back end told a new level loads, and a loading module that loads the game named as the
    // application's next module (unless a switch is already under way). True when it was named.
    static bool StartGameSteps();

    // The text of a label hash formatted with its arguments: packed into 128 bytes, unpacked to
    // at most 250 UCS-2 characters and written as UTF-8 into `out` (cut between characters). A
    // label no pack holds, without a language loaded, reads as its own formatted text.
    static void FormatText(uint32_t hash, const Qe::Localizer::FormatArg* args, uint32_t count, char* out, uint32_t size);
    // Text argument i copied into a 32-byte field (cut between UTF-8 characters) and converted to
    // packed text of at most 100 characters.
    static void PackField(const char* text, char (&field)[kFieldSize]);
    // The leading decimal number of a text: blanks, a sign, digits; 0 without digits.
    static int32_t ParseDecimal(const char* text);
    // The screenshot of cover i of the current profile; -1 for a cover outside 0-5.
    static int32_t CoverSlot(int32_t cover);

    // The picture loads.
    enum ePictureLoad : int32_t { kLoadScreenshot = 0, kLoadThumbnails = 1, kLoadReplayThumbnails = 2 };
    // Posts a picture load. Null: the save-data manager's. Tests put a fake save-data thread here
    // (with a poster set the manager counts as present).
    using PicturePoster = bool (*)(ePictureLoad kind, int32_t number);
    static void SetPicturePoster(PicturePoster poster) { sPicturePoster = poster; }
    // Locks the swap textures, posts, waits for the save-data thread's ready flag (1 ms sleeps, at
    // most kPictureWaitSleeps), unlocks on every path. True only when the post was taken and the
    // flag came in time; false at once without a manager, when it is busy, or without the
    // screenshot back end.
    static bool LoadPicture(ePictureLoad kind, int32_t number);
    static uint32_t GetPictureTimeouts() { return sPictureTimeouts; }

private:
    static inline PicturePoster sPicturePoster = nullptr;
    static inline uint32_t sPictureTimeouts = 0;
};

}  // namespace Vyk::FE
