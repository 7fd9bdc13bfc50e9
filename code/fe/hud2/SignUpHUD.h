#pragma once
// The offer to sign up for the challenge the skater has reached. The sign-up manager fills the
// record and shows or hides the component's instance; the component keeps the manager in step:
// it reports its screen's load state, parks the manager while a front-end screen hides the offer
// and offers the challenge again once the screen has gone. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class SignUpHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "SignUpHUD";
    static constexpr uint32_t kNameSize = 64;
    static constexpr int32_t kScreenHide = 0;
    static constexpr int32_t kScreenShow = 1;

    SignUpHUD();

    void Show(bool show) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void SetLoaded(bool loaded) override;
    void BindData(IHUDData* data) override;
    IHUDData* GetData() override;
    // The offered challenge's title (its label as the poster shows it); empty when none.
    const char* GetCurrentChallengeName() const { return mChallengeNameBuf; }

    IHUDData* mData = nullptr;  // the sign-up manager's record of the offered challenge
    char mChallengeNameBuf[kNameSize] = {};
    bool mWasPreviouslyVisible = false;

private:
    void RefreshChallengeName();
};

}  // namespace Vyk::HUD
