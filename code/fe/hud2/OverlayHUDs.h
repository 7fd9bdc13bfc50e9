#pragma once
// The player's short-lived overlays: the Balance Board lean arrows, the mentor's comments, the
// subtitles and the tutorial screen (the session-marker popup has its own header). Each drives one
// screen by states and script calls; most only follow the front end's permission. Main thread.

#include <cstdint>

#include "code/fe/hud2/HUD2.h"
#include "code/fe/hud2/OvoHUDComponent.h"
#include "code/fe/hud2/SessionMarkerHUD.h"

namespace Vyk::HUD {

// Screen "hudbalanceboardtricks": 1 shows, 0 hides, 3 the left lean, 2 the right lean. Works only
// while the Balance Board's input (simulation slot 3) is live; 210 updates without a lean hide it.
class BalanceBoardTricksHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "BalanceBoardTricksHUD";
    static constexpr int32_t kBoardInputSlot = 3;
    static constexpr int32_t kIdleUpdates = 210;

    BalanceBoardTricksHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    // The action-graph input listener, as the lean passes its trick thresholds.
    void LeftInput() {
        bLeftInput = true;
        bRightInput = false;
    }
    void RightInput() {
        bRightInput = true;
        bLeftInput = false;
    }
    bool IsLeftInputPending() const { return bLeftInput; }
    bool IsRightInputPending() const { return bRightInput; }
    int32_t GetIdleTicks() const { return mIdleTicks; }

private:
    int32_t mIdleTicks = 0;
    bool bLeftInput = false;
    bool bRightInput = false;
};

// Screen "hudcomment": 1 the mentor comments, 2 the career objective, 0 hides. Its shown flag is its
// own (the base's stays false); a main challenge, a cutscene or the movable-object mode hide it.
class CommentHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "CommentHUD";
    enum eHUDCommentState : int32_t {
        HUDComment_Yoln = 1,
        HUDComment_CareerObjective = 2,
    };

    CommentHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    // Shows the comment of that kind (the incoming-call manager and the progression manager).
    void UpdateState(int32_t kind);
    bool IsShown() const { return mVisible; }

private:
    bool mVisible = false;  // hides the base's flag on purpose: the HUD reports itself hidden
};

// Screen "hudsubtitles", driven by the front end's subtitle messages: 37 shows a line (its
// script keeps the text), 2 hides it. Show, Refresh and Update do nothing.
class SubtitleHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "SubtitleHUD";

    SubtitleHUD();
    void Show(bool) override {}
    void Refresh() override {}
    void Update(unsigned long) override {}
    void BindData(IHUDData* data) override { mData = data; }
    void ShowSubtitle(const char* text, const char* secondText);
    void HideSubtitle();

private:
    IHUDData* mData = nullptr;
};

// Screen "hudtutorial": 1 shows, 0 hides; follows the front end.
class TutorialHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "TutorialHUD";

    TutorialHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
};

}  // namespace Vyk::HUD
