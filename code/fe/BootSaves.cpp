#include "code/fe/BootSaves.h"

#include <algorithm>
#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/input/InputManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/SingletonHolder.h"
#include "platform/pad/KPAD.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::FE {

namespace {

using Qe::Localizer::LocalizerManager;

GameMemCardMan* Saves() { return dizov::SingletonHolder<GameMemCardMan>::Get(); }
BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }

BootSaves* Flow() {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    return fe ? &fe->GetBootSaves() : nullptr;
}

// The first player's name in the loaded language, as the profile keeps names.
void FirstPlayerName(char (&name)[64]) {
    LocalizerManager::GetPackedString(name, sizeof name, LocalizerManager::StringHash("MUL_PLAYER_1"), true);
}

}  // namespace

void BootSaves::Update(FrontEndManager& fe) {
    GameMemCardMan* saves = Saves();
    BE::ProfileBackEnd* profile = Profile();
    if (!saves || !profile) return;
    const uint32_t checks = saves->GetBootChecksDone();
    if (checks != mChecksSeen) {
        mChecksSeen = checks;
        const int32_t result = saves->GetLastBootCheckResult();
        if (result == 0) {
            // The check made profile 0 current and the modules hold defaults: the profile the
            // player plays is read before anything can be saved over it.
            mQuestionPending = false;
            profile->mSettingsData.mProfileNumber = mSlot;
            saves->LoadProfiles();
            OSReport("FrontEnd: profile %d's load posted\n", int(mSlot));
            mStep = kLoading;
        } else {
            mStep = kDone;
            if (result == MemCard::kMCResult_WrongVersion) {
                mQuestionPending = true;
                OSReport("FrontEnd: the save file \"%s\" is damaged (%d); nothing is written until the player chooses to reset it "
                         "or to play without saving\n",
                         saves->GetRefusedFileName(), int(result));
            } else {
                OSReport("FrontEnd: the save data's check failed (%d); nothing is written\n", int(result));
            }
        }
    }
    if (mStep == kLoading && saves->GetPendingCount() == 0) {
        mStep = kDone;
        const bool loaded = (saves->GetHeldSlots() & (1u << mSlot)) != 0;
        if (loaded && profile->IsProfileEmpty(mSlot) && saves->Registry().mCanSave) {
            // An empty slot is one without a name: a new profile keeps its settings and career
            // only once it has one.
            char name[64];
            FirstPlayerName(name);
            profile->SetProfileName(name, BE::kCurrentProfile);
            if (saves->SaveProfiles()) {
                OSReport("FrontEnd: the new profile %d is named \"%s\" and saved\n", int(mSlot), profile->GetProfileName(mSlot));
                mStep = kNaming;
            }
        }
    } else if (mStep == kNaming && saves->GetPendingCount() == 0) {
        mStep = kDone;
    }
    if (mQuestionPending && !mAsking && ButtonsUp() && CanAsk(fe)) Ask(fe);
}

bool BootSaves::ButtonsUp() {
    // The menus repeat a held button, and their input trails the controllers by a few samples:
    // the press that started the check would answer the question at once.
    bool up = true;
    if (const Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get())
        for (int32_t pad = 0; pad < 4; ++pad)
            if (const KPADStatus* status = input->GetKPADStatusForPad(pad); status && status->hold != 0) up = false;
    mUpdatesUp = up ? mUpdatesUp + 1 : 0;
    return mUpdatesUp > kUpdatesUpBeforeAsking;
}

bool BootSaves::CanAsk(const FrontEndManager& fe) const {
    // Over the menus only: an in-game popup would take the ride's inputs.
    if (fe.mIsFEOverlay || fe.mPopupActive || fe.IsControllerUnpluggedPopupOpen() || fe.IsStartingGame()) return false;
    if (AppMan::sTheAppMan && AppMan::sTheAppMan->mLoadingModule) return false;
    const OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    return ovo && ovo->IsInitialized() && ovo->IsReady();
}

void BootSaves::Ask(FrontEndManager& fe) {
    GameMemCardMan* saves = Saves();
    if (!saves) return;
    char field[GameCmdTranslator::kFieldSize];
    GameCmdTranslator::PackField(saves->GetRefusedFileName(), field);
    const Qe::Localizer::FormatArg args[1] = {Qe::Localizer::FormatArg(field)};
    char message[GameCmdTranslator::kTextBytes];
    GameCmdTranslator::FormatText(LocalizerManager::StringHash("NAND_07_NA"), args, 1, message, sizeof message);
    char choice[GameCmdTranslator::kTextBytes];
    GameCmdTranslator::FormatText(LocalizerManager::StringHash("NAND_07_CHOICE"), nullptr, 0, choice, sizeof choice);
    // The choice follows the question after a space, cut at the buffer's end.
    size_t used = std::strlen(message);
    if (used + 1 < sizeof message) {
        message[used++] = ' ';
        const size_t n = std::min(std::strlen(choice), sizeof message - 1 - used);
        std::memcpy(message + used, choice, n);
        message[used + n] = '\0';
    }
    // showPopup (title, message, buttons, chosen, kind, spare, label0, label1)
    const char* const texts[8] = {"", message, "2", "1", "0", "0", "$NAND_RESET_SAVE_DATA", "$NAND_PLAY_WITHOUT_SAVING"};
    fe.SetPopupCallbacks(&BootSaves::AnswerReset, &BootSaves::AnswerWithoutSaving, nullptr, nullptr);
    fe.OpenPopup(8, texts);
    mAsking = true;
    OSReport("FrontEnd: the player is asked: \"%s\"\n", message);
}

void BootSaves::Answered() {
    mAsking = false;
    mQuestionPending = false;
}

void BootSaves::AnswerReset() {
    if (BootSaves* flow = Flow()) flow->Answered();
    GameMemCardMan* saves = Saves();
    if (!saves) return;
    // The files are made again; the check's completion then loads the new profile.
    OSReport("FrontEnd: the player resets the save data\n");
    saves->BootCheckResetSaveFile();
}

void BootSaves::AnswerWithoutSaving() {
    if (BootSaves* flow = Flow()) flow->Answered();
    // As the menus' own choice does: the player is named, and nothing is saved from now on.
    if (BE::ProfileBackEnd* profile = Profile()) {
        char name[64];
        FirstPlayerName(name);
        profile->SetProfileName(name, BE::kCurrentProfile);
    }
    if (GameMemCardMan* saves = Saves()) saves->Registry().mCanSave = false;
    OSReport("FrontEnd: the player plays without saving\n");
}

}  // namespace Vyk::FE
