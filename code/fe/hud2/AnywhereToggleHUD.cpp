#include "code/fe/hud2/AnywhereToggleHUD.h"

#include <cstdio>

namespace Vyk::HUD {

void AnywhereToggleHUD::DisplayPhotoToggle(int32_t photos) {
    mVisible = true;
    char n[16];
    std::snprintf(n, sizeof n, "%d", int(photos));
    const char* const arguments[1] = {n};
    CallFunction(FE::eASCall(42), 1, arguments);  // AnywhereToggleHUD_DisplayPhotoToggle
}

void AnywhereToggleHUD::DisplayFilmToggle(int32_t films) {
    mVisible = true;
    char n[16];
    std::snprintf(n, sizeof n, "%d", int(films));
    const char* const arguments[1] = {n};
    CallFunction(FE::eASCall(43), 1, arguments);  // AnywhereToggleHUD_DisplayFilmToggle
}

void AnywhereToggleHUD::DisplayPhotoAndFilmToggle(int32_t photos, int32_t films) {
    mVisible = true;
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%d", int(photos));
    std::snprintf(b, sizeof b, "%d", int(films));
    const char* const arguments[2] = {a, b};
    CallFunction(FE::eASCall(44), 2, arguments);  // AnywhereToggleHUD_DisplayPhotoAndFilmToggle
}

void AnywhereToggleHUD::Show(bool show) {
    if (show || !mVisible) return;
    mVisible = false;
    SetScreenState(0);
}

}  // namespace Vyk::HUD
