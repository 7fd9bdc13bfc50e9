#pragma once
// The front end's side of the save data once a boot check has run, whoever posted it (the boot
// screen or the executable's start): the profile is loaded before any game can save over it, a
// profile that loads as new (no name: an empty slot) is named after the first player and saved so
// that it is found again, and a check that refused a damaged file asks the player whether to reset
// the files or to play without saving. Until the player answers, the save thread holds every
// command, so nothing is written; the question waits for the menus when the boot goes straight
// into a game. Main thread.

#include <cstdint>

namespace Vyk::FE {

class FrontEndManager;

class BootSaves {
public:
    // The profile slot loaded after the next boot checks (0 unless the start chose another).
    void SetProfileSlot(int32_t slot) { mSlot = slot; }
    int32_t GetProfileSlot() const { return mSlot; }
    void Update(FrontEndManager& fe);
    // A boot check has completed and its profile steps are done (or it failed).
    bool IsSettled() const { return mChecksSeen > 0 && mStep == kDone; }
    // A failed check waits for the player's answer; the question shows now.
    bool IsQuestionPending() const { return mQuestionPending; }
    bool IsAsking() const { return mAsking; }

    // The question's buttons, in the popup's order (the second is lit first: it loses nothing).
    static constexpr int32_t kButtonReset = 0;
    static constexpr int32_t kButtonWithoutSaving = 1;
    static void AnswerReset();
    static void AnswerWithoutSaving();

private:
    enum Step { kWaitCheck, kLoading, kNaming, kDone };
    static constexpr uint32_t kUpdatesUpBeforeAsking = 10;  // every button up this long first
    bool ButtonsUp();
    bool CanAsk(const FrontEndManager& fe) const;
    void Ask(FrontEndManager& fe);
    void Answered();

    uint32_t mChecksSeen = 0;
    Step mStep = kWaitCheck;
    int32_t mSlot = 0;
    bool mQuestionPending = false;
    bool mAsking = false;
    uint32_t mUpdatesUp = 0;
};

}  // namespace Vyk::FE
