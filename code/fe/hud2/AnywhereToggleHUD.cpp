#include "code/fe/hud2/AnywhereToggleHUD.h"

#include <cstdio>

#include "dizov/SingletonHolder.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::HUD {

namespace {

void CallToggleScript(int32_t index, uint32_t count, const char* const* arguments) {
    if (FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get())
        ovo->CallFunction(FE::eASCall(index), false, count, arguments);
}

}  // namespace

void AnywhereToggleHUD::DisplayPhotoToggle(int32_t photos) {
    SetVisible(true);
    char n[16];
    std::snprintf(n, sizeof n, "%d", int(photos));
    const char* const arguments[1] = {n};
    CallToggleScript(42, 1, arguments);  // AnywhereToggleHUD_DisplayPhotoToggle
}

void AnywhereToggleHUD::DisplayFilmToggle(int32_t films) {
    SetVisible(true);
    char n[16];
    std::snprintf(n, sizeof n, "%d", int(films));
    const char* const arguments[1] = {n};
    CallToggleScript(43, 1, arguments);  // AnywhereToggleHUD_DisplayFilmToggle
}

void AnywhereToggleHUD::DisplayPhotoAndFilmToggle(int32_t photos, int32_t films) {
    SetVisible(true);
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%d", int(photos));
    std::snprintf(b, sizeof b, "%d", int(films));
    const char* const arguments[2] = {a, b};
    CallToggleScript(44, 2, arguments);  // AnywhereToggleHUD_DisplayPhotoAndFilmToggle
}

void AnywhereToggleHUD::Show(bool show) {
    if (show || !IsVisible()) return;
    SetVisible(false);
    mLastState = 0;
}

}  // namespace Vyk::HUD
