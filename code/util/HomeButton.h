#pragma once
// The HOME-button menu's owner on the game side: whether the menu may open, and the icon shown
// when it may not. The menu itself is platform/hbm's.

#include "dizov/SingletonHolder.h"

namespace Vyk {

class HomeButton {
public:
    void Init() { mInitialised = true; }
    bool IsInitialised() const { return mInitialised; }
    void SetHBMAvailable(bool available) { mAvailable = available; }
    bool IsHBMAvailable() const { return mAvailable; }
    void DrawHomeButtonDisabledIcon() {}  // drawn by the renderer once it exists

    static inline bool m_IsInHomeButtonTransition = false;
    // Whether the HOME-button menu is up (polling the controllers stops meanwhile). The menu's
    // owner sets it when it opens and closes the menu.
    static bool IsActive() { return sActive; }
    static inline bool sActive = false;

private:
    bool mInitialised = false;
    bool mAvailable = false;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::HomeButton>::sName;
