#pragma once
// The messages in the middle of the screen: challenge results, milestones, new sponsors and a
// level fully owned. Some show at once, some wait until nothing else is on screen (no front-end
// screen or popup, no progression action pending); every message shown holds back the waiting
// ones for mDelayAllMessagesMinTicks updates, and a race checkpoint holds back the centred
// messages for 50 updates. Updates are counted, never timed. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class CentralHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "CentralHUD";
    static constexpr uint32_t kMessageSize = 128;
    static constexpr uint32_t kSponsorNameSize = 32;
    static constexpr uint32_t kSponsorCountSize = 3;
    static constexpr int32_t kSponsorNames = 5;
    static constexpr int32_t kMaxMilestoneTexts = 5;  // the count text and four titles
    static constexpr int32_t kHOMMilestoneTexts = 2;

    CentralHUD();

    void Show(bool) override {}  // the screen stays shown
    void Refresh() override {}
    void Update(unsigned long delta) override;

    void InitHandlers();  // every text, flag and counter cleared; the minimum waits stay
    void ShowCenteredMessage(const char* text);
    void ShowRightMessage(const char* text);
    void ShowChallengeKilledMessage();
    void ShowChallengeOwnedMessage();
    void ShowChallengeFailedMessage();
    void ShowCompleteMessage(const char* title, const char* text, bool bailed);
    // `count` texts: the count text, then count - 1 titles (at most four are passed on).
    void ShowMilestoneCompleteMessage(int32_t count, const char* countText, const char* const* titles);
    // `count` - 1 titles wait (1 or 2 are shown; any other number shows nothing when its turn
    // comes); the first two are copied.
    void ShowHOMMilestoneCompleteMessage(int32_t count, const char* countText, const char* const* titles);
    void ShowNewSponsor(const char* name);
    void ShowNewBatchSponsor(const char* countText, const char* const* names);  // five names
    void ShowMapOwnedMessage();  // waits only when the current level is fully owned
    bool IsWipeoutAnimationComplete() const { return false; }  // the wipeout movie does not report it

    bool mShowNewHOMMilestone = false;
    bool mShowNewSponsor = false;
    bool mShowNewBatchSponsor = false;
    bool mShowMapOwnedMessage = false;
    bool mDelayedCentralMessage = false;
    int32_t mWipeoutAnimCompleteMinTicks = 130;
    int32_t mUnlockScreenClosedMinTicks = 80;
    int32_t mMapOwnedMinTicks = 180;
    int32_t mDelayAllMessagesMinTicks = 210;
    int32_t mDelayedCentralMessageTicks = 0;  // set to 50 by the checkpoint messages
    int32_t mDelayAllMessagesTicks = 0;
    int32_t mWipeoutAnimCompleteTicks = 0;
    int32_t mUnlockScreenClosedTicks = 0;
    int32_t mMapOwnedTicks = 0;
    int32_t mNBNormalMilestones = 0;
    int32_t mNBHOMMilestones = 0;
    char mHOMMilestoneBuffer1[kMessageSize] = {};
    char mHOMMilestoneBuffer2[kMessageSize] = {};
    char mCentralMessageBuffer[kMessageSize] = {};
    char mSponsorNameBuffer[kSponsorNames][kSponsorNameSize] = {};
    char mNBSponsorsBuffer[kSponsorCountSize] = {};
    bool mCheatHoM = false;  // show the waiting hall-of-meat milestone at once

private:
    void Hold() { mDelayAllMessagesTicks = mDelayAllMessagesMinTicks; }
};

// Text into a component's buffer: at most size - 1 bytes, cut between UTF-8 characters.
void CopyHUDText(char* out, uint32_t size, const char* text);

}  // namespace Vyk::HUD
