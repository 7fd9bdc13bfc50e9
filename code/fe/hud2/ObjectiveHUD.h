#pragma once
// The running challenge's objectives: up to four with their states and result texts, the
// challenge's title and its score. The component copies what it shows from its record and the
// objectives, so the screen reads stable texts through the "HUDComponents" methods, and tells
// the screen what changed by screen states. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::HUD {

class ObjectiveHUDData;

enum eObjectiveState : int32_t;  // the game back end's: Failed 0, Complete 1, Incomplete 2, Active 3, Owned 4

class ObjectiveHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "ObjectiveHUD";
    static constexpr int32_t kMaxObjectives = 4;
    static constexpr uint32_t kTitleSize = 64;
    static constexpr uint32_t kValueSize = 32;
    // Screen states.
    static constexpr int32_t kScreenHide = 1;
    static constexpr int32_t kScreenRefreshed = 3;
    static constexpr int32_t kScreenObjectiveChanged = 4;  // + the objective's index
    static constexpr int32_t kScreenNewGroup = 9;
    static constexpr int32_t kScreenReady = 10;
    static constexpr int32_t kScreenScoring = 50;

    ObjectiveHUD();

    void Show(bool show) override;
    void Refresh() override;
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override;
    virtual void RefreshScoringDisplay();
    void DisplayObjectiveHUD();
    void SetReadyToDisplayNewObjectives(bool ready);
    static eObjectiveState MapObjectiveState(int32_t status);
    // The challenge shown (null when its key names none) and its template's type.
    static ChallengeRuntime::cActivity* FindChallenge(uint64_t key);
    static int32_t ChallengeTypeOf(const ChallengeRuntime::cActivity& challenge);

    char mTitle[kTitleSize] = {};
    int32_t mNumObjectives = 0;
    int32_t mScore = 0;
    int32_t mRequiredScore = 0;
    bool mScoreEnabled = false;
    bool mReadyToDisplayNewObjectives = true;
    bool mPlayedNewObjGroupAnim = false;
    uint64_t mKey = 0;
    ObjectiveHUDData* mData = nullptr;
    char mObjectiveTitle[kMaxObjectives][kTitleSize] = {};
    char mValue[kMaxObjectives][kValueSize] = {};
    eObjectiveState mState[kMaxObjectives] = {};  // Failed
    uint8_t mType[kMaxObjectives] = {};
};

}  // namespace Vyk::HUD
