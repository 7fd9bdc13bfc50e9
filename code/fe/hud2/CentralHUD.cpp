#include "code/fe/hud2/CentralHUD.h"

#include <cstring>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/LevelChallengeManagers.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "platform/os/OSReport.h"

namespace Vyk::HUD {

namespace {

Challenge::VykChallengeSystem* CentralChallenges() { return Simulation::GetChallengeSystem(); }

cProgressionManager* CentralProgression() {
    if (cProgressionManager* p = dizov::SingletonHolder<cProgressionManager>::Get()) return p;
    Challenge::VykChallengeSystem* c = CentralChallenges();
    return c ? &c->GetProgressionManager() : nullptr;
}

}  // namespace

void CopyHUDText(char* out, uint32_t size, const char* text) {
    if (!out || size == 0) return;
    const char* t = text ? text : "";
    size_t n = std::strlen(t);
    if (n > size - 1) {
        n = size - 1;
        // Back up to the lead byte of a character the cut would split.
        while (n > 0 && (uint8_t(t[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, t, n);
    out[n] = 0;
}

CentralHUD::CentralHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_CentralHUD, false) { mVisible = true; }

void CentralHUD::InitHandlers() {
    mShowNewHOMMilestone = mShowNewSponsor = mShowNewBatchSponsor = mShowMapOwnedMessage = false;
    mDelayedCentralMessage = false;
    mCheatHoM = false;
    mDelayedCentralMessageTicks = mDelayAllMessagesTicks = 0;
    mWipeoutAnimCompleteTicks = mUnlockScreenClosedTicks = mMapOwnedTicks = 0;
    mNBNormalMilestones = mNBHOMMilestones = 0;
    mHOMMilestoneBuffer1[0] = mHOMMilestoneBuffer2[0] = 0;
    mCentralMessageBuffer[0] = 0;
    for (char* name : mSponsorNameBuffer) name[0] = 0;
    mNBSponsorsBuffer[0] = 0;
}

void CentralHUD::ShowCenteredMessage(const char* text) {
    if (mDelayedCentralMessageTicks == 0) {
        Hold();
        const char* const texts[1] = {text ? text : ""};
        CallFunction(FE::eASCall_CentralHUD_ShowCenteredMessage, 1, texts);
        return;
    }
    CopyHUDText(mCentralMessageBuffer, sizeof mCentralMessageBuffer, text);
    mDelayedCentralMessage = true;
}

void CentralHUD::ShowRightMessage(const char* text) {
    Hold();
    const char* const texts[1] = {text ? text : ""};
    CallFunction(FE::eASCall_CentralHUD_ShowRightMessage, 1, texts);
}

void CentralHUD::ShowChallengeKilledMessage() {
    OSReport("HUD: CentralHUD shows the killed message\n");
    Hold();
    CallFunction(FE::eASCall_CentralHUD_ShowKilledMessage, 0, nullptr);
}

void CentralHUD::ShowChallengeOwnedMessage() {
    Hold();
    CallFunction(FE::eASCall_CentralHUD_ShowOwnedMessage, 0, nullptr);
}

void CentralHUD::ShowChallengeFailedMessage() {
    OSReport("HUD: CentralHUD shows the failed message\n");
    Hold();
    CallFunction(FE::eASCall_CentralHUD_ShowFailedMessage, 0, nullptr);
}

void CentralHUD::ShowCompleteMessage(const char* title, const char* text, bool bailed) {
    OSReport("HUD: CentralHUD shows the complete message \"%s\" \"%s\"\n", title ? title : "", text ? text : "");
    Hold();
    const char* const texts[2] = {title ? title : "", text ? text : ""};
    CallFunction(bailed ? FE::eASCall_CentralHUD_ShowBailedMessage : FE::eASCall_CentralHUD_ShowCompleteMessage, 2, texts);
}

void CentralHUD::ShowMilestoneCompleteMessage(int32_t count, const char* countText, const char* const* titles) {
    mNBNormalMilestones = count;
    Hold();
    const char* texts[kMaxMilestoneTexts] = {countText ? countText : ""};
    uint32_t n = 1;
    for (int32_t i = 0; titles && i < count - 1 && n < uint32_t(kMaxMilestoneTexts); ++i)
        texts[n++] = titles[i] ? titles[i] : "";
    OSReport("HUD: CentralHUD shows the milestone message \"%s\" (%d)\n", n > 1 ? texts[1] : "", int(count));
    CallFunction(FE::eASCall_CentralHUD_ShowMilestone, n, texts);
}

void CentralHUD::ShowHOMMilestoneCompleteMessage(int32_t count, const char*, const char* const* titles) {
    mNBHOMMilestones = count - 1;
    mShowNewHOMMilestone = true;
    // Copied: the caller's texts need not outlive the wait.
    CopyHUDText(mHOMMilestoneBuffer1, kMessageSize, titles && count > 1 ? titles[0] : "");
    CopyHUDText(mHOMMilestoneBuffer2, kMessageSize, titles && count > 2 ? titles[1] : "");
}

void CentralHUD::ShowNewSponsor(const char* name) {
    CopyHUDText(mNBSponsorsBuffer, kSponsorCountSize, "1");
    CopyHUDText(mSponsorNameBuffer[0], kSponsorNameSize, name);
    mShowNewSponsor = true;
}

void CentralHUD::ShowNewBatchSponsor(const char* countText, const char* const* names) {
    CopyHUDText(mNBSponsorsBuffer, kSponsorCountSize, countText);
    for (int32_t i = 0; i < kSponsorNames; ++i) CopyHUDText(mSponsorNameBuffer[i], kSponsorNameSize, names ? names[i] : "");
    mShowNewBatchSponsor = true;
}

void CentralHUD::ShowMapOwnedMessage() {
    const int32_t level = BE::GameBackEnd::sGameInfo.gameLevel;
    Challenge::VykChallengeSystem* challenges = CentralChallenges();
    cProgressionManager* progression = CentralProgression();
    if (!challenges || !challenges->OwnTheLotManager || !challenges->HallOfMeatManager || !progression) return;
    if (!challenges->OwnTheLotManager->IsCompleted(level) || !challenges->HallOfMeatManager->IsCompleted(level)) return;
    std::vector<cProgressionManager::ChallengeInfo> owned, all;
    progression->GetCareerChallenges(owned, level, 0x100);
    progression->GetCareerChallenges(all, level, 0x1000);
    if (owned.size() == all.size()) mShowMapOwnedMessage = true;
}

void CentralHUD::Update(unsigned long delta) {
    OvoHUDComponent::Update(delta);
    if (mDelayAllMessagesTicks > 0) {
        --mDelayAllMessagesTicks;
        return;
    }
    const cProgressionManager* progression = CentralProgression();
    const bool free = !progression || progression->mActionIndex == -1;
    const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    const bool quiet = !fe || (!fe->mScreenActive && !fe->mPopupActive);

    if (mShowNewHOMMilestone && free && (quiet || mCheatHoM)) {
        if (mWipeoutAnimCompleteTicks < mWipeoutAnimCompleteMinTicks && !mCheatHoM) {
            ++mWipeoutAnimCompleteTicks;
        } else {
            mCheatHoM = false;
            mWipeoutAnimCompleteTicks = 0;
            mShowNewHOMMilestone = false;
            Hold();
            if (mNBHOMMilestones == 1 || mNBHOMMilestones == 2)
                OSReport("HUD: CentralHUD shows the hall-of-meat message \"%s\" (%d)\n", mHOMMilestoneBuffer1, int(mNBHOMMilestones));
            if (mNBHOMMilestones == 1) {
                const char* const texts[2] = {"1", mHOMMilestoneBuffer1};
                CallFunction(FE::eASCall_CentralHUD_ShowHOMMilestone, 2, texts);
            } else if (mNBHOMMilestones == 2) {
                const char* const texts[3] = {"2", mHOMMilestoneBuffer1, mHOMMilestoneBuffer2};
                CallFunction(FE::eASCall_CentralHUD_ShowHOMMilestone, 3, texts);
            }
        }
        ShowMapOwnedMessage();
    } else if ((mShowNewSponsor || mShowNewBatchSponsor) && free && quiet) {
        if (mUnlockScreenClosedTicks > mUnlockScreenClosedMinTicks) {
            mUnlockScreenClosedTicks = 0;
            if (mShowNewSponsor) mShowNewSponsor = false;
            else mShowNewBatchSponsor = false;
            Hold();
            const char* const texts[1 + kSponsorNames] = {mNBSponsorsBuffer,     mSponsorNameBuffer[0], mSponsorNameBuffer[1],
                                                          mSponsorNameBuffer[2], mSponsorNameBuffer[3], mSponsorNameBuffer[4]};
            CallFunction(FE::eASCall_CentralHUD_ShowNewSponsor, 1 + kSponsorNames, texts);
        } else {
            ++mUnlockScreenClosedTicks;
        }
    } else if (mShowMapOwnedMessage && quiet && free && !mShowNewHOMMilestone && !mShowNewSponsor && !mShowNewBatchSponsor) {
        if (mMapOwnedTicks > mMapOwnedMinTicks) {
            mMapOwnedTicks = 0;
            mShowMapOwnedMessage = false;
            Hold();
            CallFunction(FE::eASCall_CentralHUD_ShowMapOwnedMessage, 0, nullptr);
        } else {
            ++mMapOwnedTicks;
        }
    }

    if (mDelayedCentralMessageTicks - 1 > 0) {
        --mDelayedCentralMessageTicks;
        return;
    }
    mDelayedCentralMessageTicks = 0;
    if (mDelayedCentralMessage) {
        mDelayedCentralMessage = false;
        Hold();
        const char* const texts[1] = {mCentralMessageBuffer};
        CallFunction(FE::eASCall_CentralHUD_ShowCenteredMessage, 1, texts);
    }
}

}  // namespace Vyk::HUD
