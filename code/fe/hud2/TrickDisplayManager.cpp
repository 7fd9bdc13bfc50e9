#include "code/fe/hud2/TrickDisplayManager.h"

#include <cstdio>

#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/TrickDisplayHUD.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/TricksBackEnd.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykhuddata/HUDData.h"
#include "vykscore/TrickScoringSettings.h"

namespace Vyk::FE {

namespace {

using Qe::Localizer::LocalizerManager;

BE::TricksBackEnd* Tricks() { return BE::BackEndManager::Get<BE::TricksBackEnd>(); }

void Call(eASCall index) {
    if (OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get()) ovo->CallFunction(index, false, 0, nullptr);
}

// The packed text of a label into `out`; false (nothing written) for a label no pack holds.
bool LabelText(const char* label, char (&out)[TrickDisplayManager::kNameSize]) {
    if (!label || !label[0]) return false;
    const uint32_t hash = LocalizerManager::StringHash(label);
    if (!LocalizerManager::DoesStringExist(hash)) return false;
    LocalizerManager::GetPackedString(out, sizeof out, hash, false);
    return true;
}

// A label's text, or the plain air's when the label is missing or no pack holds it.
void TrickText(const char* label, char (&out)[TrickDisplayManager::kNameSize]) {
    if (LabelText(label, out)) return;
    LocalizerManager::GetPackedString(out, sizeof out, LocalizerManager::StringHash("ID_TRICK_AIR"), true);
}

// Appends ASCII text after the packed text in `name`, cut to the buffer (a packed text never
// loses half of a two-byte code).
void Append(char (&name)[TrickDisplayManager::kNameSize], const char* text) {
    const uint32_t used = LocalizerManager::StringLength(name);
    if (used + 1 >= sizeof name) return;
    LocalizerManager::CopyPackedString(name + used, uint32_t(sizeof name - used), text);
}

int64_t Magnitude(int32_t n) { return n < 0 ? -int64_t(n) : int64_t(n); }

}  // namespace

TrickDisplayManager* GetTrickDisplayManager() {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    return fe ? &fe->mTrickDispMan : nullptr;
}

void TrickDisplayManager::EndSequence() {
    mCurrentNumberSpins = 0;
    mCurrentNumberFlips = 0;
    mStatus = eTrickUpdate_None;
    Call(eASCall_TrickDisplay_ActivateTrickScoring);
}

void TrickDisplayManager::Reset() {
    mCurrentNumberSpins = 0;
    mCurrentNumberFlips = 0;
    mStatus = eTrickUpdate_None;
    mbWipeout = false;
    BE::TricksBackEnd* tricks = Tricks();
    if (tricks) {
        tricks->SetWipedOut(false);
        tricks->SetIsWipeoutOver(false);
        tricks->SetManualLength(0.0f);
        tricks->ClearData();
    }
    Call(eASCall_TrickDisplay_ResetTrickDisplay);
    mCanUpdateStanceCounter = 0;
    mbSpecialNollieTrick = false;
    if (tricks) {
        mCurrentStance = tricks->GetCurrentStance();
        mbIsFakie = tricks->GetIsFakie();
        tricks->SetWipedOut(false);
    }
}

void TrickDisplayManager::WipeOut() {
    mbWipeout = true;
    Call(eASCall_TrickDisplay_RefreshTrickDisplay);
    if (BE::TricksBackEnd* tricks = Tricks()) tricks->ClearData();
}

void TrickDisplayManager::Update() {
    BE::TricksBackEnd* tricks = Tricks();
    if (!tricks) return;
    if (mStatus != eTrickUpdate_RestartFromBail && tricks->GetWipedOut()) {
        mStatus = eTrickUpdate_RestartFromBail;
        WipeOut();
        return;
    }
    switch (mStatus) {
        case eTrickUpdate_None: mLastTrickIndex = kNoLastTrick; break;
        case eTrickUpdate_Start: {
            if (!mbCanUpdateStance) mbRefreshStance = true;
            mCanUpdateStanceCounter = 0;
            mbCanUpdateStance = true;
            mbSpecialNollieTrick = false;
            if (mLastTrickIndex == kNoLastTrick) {  // a new sequence
                tricks->SetBoardRollCount(0);
                tricks->SetSkater180Count(0);
                tricks->SetSkaterFlipCount(0);
                tricks->SetManualLength(0.0f);
            }
            mCurrentTrickIndex = tricks->GetCurrentTrick();
            mbIsNewTrick = mCurrentTrickIndex != mLastTrickIndex && !tricks->IsConvertedTrick();
            if (mbIsNewTrick) {
                cMsgNewTrickComplete message;
                if (PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get())
                    pres->Post(message);  // under the broadcaster's mutex, into queue 2
            }
            mbRefreshHUD = true;
            mLastTrickIndex = mCurrentTrickIndex;
            mStatus = eTrickUpdate_Active;
            break;
        }
        case eTrickUpdate_Active:
            ProcessSpins();
            ProcessFlips();
            break;
        case eTrickUpdate_Landed: mStatus = eTrickUpdate_None; break;
        case eTrickUpdate_RestartFromBail: return;
    }
    ProcessStance();
    if (!mbCanUpdateStance && ++mCanUpdateStanceCounter >= kStanceLockUpdates) {
        mCanUpdateStanceCounter = 0;
        mbCanUpdateStance = true;
        mbRefreshStance = true;
    }
    if (mbRefreshHUD) RefreshTrickDisplay();
    if (mbRefreshStance) RefreshStance();
}

void TrickDisplayManager::ProcessSpins() {
    const BE::TricksBackEnd* tricks = Tricks();
    const int32_t spins = tricks ? tricks->GetSkater180Count() : 0;
    if (spins == mCurrentNumberSpins) return;
    mCurrentNumberSpins = spins;
    mbRefreshHUD = true;
}

void TrickDisplayManager::ProcessFlips() {
    const BE::TricksBackEnd* tricks = Tricks();
    const int32_t flips = tricks ? tricks->GetSkaterFlipCount() : 0;
    if (flips == mCurrentNumberFlips) return;
    mCurrentNumberFlips = flips;
    mbRefreshHUD = true;
}

void TrickDisplayManager::ProcessStance() {
    const BE::TricksBackEnd* tricks = Tricks();
    if (!tricks) return;
    if (tricks->GetCurrentStance() != mCurrentStance) {
        mCurrentStance = tricks->GetCurrentStance();
        mbRefreshStance = true;
    }
    if (tricks->GetIsFakie() != mbIsFakie) {
        mbIsFakie = tricks->GetIsFakie();
        mbRefreshStance = true;
    }
}

void TrickDisplayManager::RefreshStance() {
    ++mRefreshCount;
    if (mRefreshCount <= kStanceRefreshRequests && !mbSpecialNollieTrick) return;
    mbRefreshStance = false;
    mRefreshCount = 0;
    if (mbCanUpdateStance) Call(eASCall_TrickDisplay_UpdateStance);
    if (mbSpecialNollieTrick) {
        // The re-labelled stance shows at once and then holds for kStanceLockUpdates.
        mbSpecialNollieTrick = false;
        mbCanUpdateStance = false;
    }
}

bool TrickDisplayManager::IsNollieTrick(int32_t scorableID) {
    const Score::EScorableID id = Score::EScorableID(scorableID);
    if (!Score::IsValidScorableID(id)) return false;
    const Score::ETrickType type = Score::GetTrickType(id);
    if (type != Score::eTrickTypeAir && type != Score::eTrickTypeFlip) return false;
    const char first = Score::GetScorableIDString(id)[0];
    return first == 'N' || first == 'n';
}

void TrickDisplayManager::RefreshTrickDisplay() {
    char name[kNameSize] = {};
    bool namesRotation = false;  // rotations and flips are named
    bool cab = false;
    const Score::TrickScoringSettings settings =
        mCurrentTrickIndex > -1 ? Score::TrickScoringSettings(uint32_t(mCurrentTrickIndex)) : Score::TrickScoringSettings();

    // 1. The base name.
    if (mCurrentTrickIndex > -1) {
        const Score::ETrickType type = settings.mTrickType;
        namesRotation = type == Score::eTrickTypeAir || type == Score::eTrickTypeFlip ||
                        (type == Score::eTrickTypeGrab && settings.GetScorableID() != kUnnamedRotationGrab);
        TrickText(settings.IsValid() ? settings.mTrickNameHal : nullptr, name);
    } else if (mCurrentNumberSpins == 0) {
        TrickText("ID_TRICK_AIR", name);
    } else {
        namesRotation = true;
        const bool backside = (mCurrentStance == BE::eTrickStance_Regular && mCurrentNumberSpins > 0) ||
                              (mCurrentStance == BE::eTrickStance_Switch && mCurrentNumberSpins < 0);
        TrickText(backside ? "ID_TRICK_AIR_BS_SPIN" : "ID_TRICK_AIR_FS_SPIN", name);
    }

    // 2. A nollie trick re-read as its fakie variant, and the cab suffix.
    if (settings.IsValid()) {
        const int32_t id = settings.GetScorableID();
        const int32_t fakieID = settings.GetFakieVariantID();
        if (IsNollieTrick(id) && fakieID != Score::eScorableID_INVALID) {
            const Score::TrickScoringSettings variant(Score::GetScorableIDString(Score::EScorableID(fakieID)));
            if (mCurrentStance == BE::eTrickStance_Switch && !mbIsFakie) {
                mbSpecialNollieTrick = mbRefreshStance = mbIsFakie = true;
                mCurrentStance = BE::eTrickStance_Regular;
                TrickText(variant.IsValid() ? variant.mTrickNameHal : nullptr, name);
            } else if (mbIsFakie && mCurrentStance == BE::eTrickStance_Regular) {
                mbSpecialNollieTrick = mbRefreshStance = true;
                mbIsFakie = false;
                mCurrentStance = BE::eTrickStance_Switch;
                TrickText(variant.IsValid() ? variant.mTrickNameHal : nullptr, name);
            }
        }
        if (namesRotation && mbIsFakie && !IsNollieTrick(mbSpecialNollieTrick ? fakieID : id)) {
            const int64_t halfTurns = Magnitude(mCurrentNumberSpins);
            const bool frontside = mCurrentNumberSpins > 0;
            if (halfTurns == 1) {
                cab = true;
                Append(name, frontside ? " FS HALF-CAB" : " BS HALF-CAB");
            } else if (halfTurns >= 2) {
                cab = true;
                Append(name, frontside ? " FS CAB" : " BS CAB");
            }
        }
    }

    // 3. The rotation in degrees; a half-cab names its half turn already.
    mCurrentTrickName[0] = 0;
    Append(mCurrentTrickName, name);
    if (mCurrentNumberSpins != 0 && namesRotation) {
        if (cab) mbIsFakie = false;
        const int64_t halfTurns = Magnitude(mCurrentNumberSpins);
        if (!(cab && halfTurns == 1)) {
            char degrees[24];
            std::snprintf(degrees, sizeof degrees, " %lld", static_cast<long long>(halfTurns * kDegreesPerHalfTurn));
            Append(mCurrentTrickName, degrees);
        }
    }

    // 4. Flips are named, not counted.
    if (mCurrentNumberFlips < 0) Append(mCurrentTrickName, " BACKFLIP");
    else if (mCurrentNumberFlips > 0) Append(mCurrentTrickName, " FRONTFLIP");

    // The trick display's record holds the name the HUD shows.
    if (FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get())
        if (auto* display = static_cast<HUD::TrickDisplayHUD*>(fe->GetHUDManager()->GetComponent(HUD::TrickDisplayHUD::kHUDName));
            display && display->mData)
            LocalizerManager::CopyPackedString(display->mData->mCurrentTrickName, sizeof display->mData->mCurrentTrickName,
                                               mCurrentTrickName);
    if (mbIsNewTrick) OSReport("TrickDisplay: new trick \"%s\"\n", mCurrentTrickName);
    mbRefreshHUD = false;
    Call(eASCall_TrickDisplay_RefreshTrickDisplay);
    mbIsNewTrick = false;
}

}  // namespace Vyk::FE
