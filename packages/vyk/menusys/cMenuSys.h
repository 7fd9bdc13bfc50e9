#pragma once
// The debug menu system: a stack of up to 16 menus, the top one shown and fed keys. Opening the
// first menu takes a pause state from the pause service and the last one closing gives it back
// (also when the system is destroyed with menus open); the keys are read from up to two key
// sources once per update and the menu's answer (pop, exit, exit keeping the stack) is acted on
// at once.

#include "menusys/cMenuItem.h"

namespace FontFace {
class IFont;
}
class cMenu;
class cMenuDraw;
class cMenuInput;
class cMenuPause;

struct tMenuVector2 {
    float x = 0.0f, y = 0.0f;
};

class cMenuSys {
public:
    static constexpr int kMaxMenus = 16;
    static constexpr int kMaxInputs = 2;
    static constexpr int kScreenGapY = 32 + 15 + 6;  // arrow margin, arrow height and a gap, above and below the column

    cMenuSys();
    ~cMenuSys();  // closes what is open (the pause state goes with it)
    cMenuSys(const cMenuSys&) = delete;
    cMenuSys& operator=(const cMenuSys&) = delete;

    void init();
    void clearInputs();
    bool isActive() const { return MenuDepth != 0 && Active != 0; }
    void render();  // only while isActive
    cMenu* getActiveMenu() const { return MenuDepth < 1 ? nullptr : MenuStack[MenuDepth - 1]; }

    bool push(cMenu* menu);  // refused (and reported) when null, already open or the stack is full
    void pop();              // the top menu; the one below regains the focus
    void exit();             // every menu
    void remove(cMenu* menu);  // that menu, wherever it is on the stack
    void hide();             // no longer shown nor paused; the stack stays for show
    void show();             // a hidden stack again
    void update();           // reads this update's key and hands it to the top menu
    bool setInput(int slot, cMenuInput* input);

    int MenuDepth = 0;
    cMenu* MenuStack[kMaxMenus] = {};
    int Owner = 0;
    tMenuKeys Key = kMenuKeyNull;
    int VKey = -1;
    int AsciiKey = -1;
    int Active = 0;
    int Disable = 0;  // no keys are read while set
    FontFace::IFont* Font = nullptr;
    cMenuDraw* Renderer = nullptr;
    cMenuPause* PauseManager = nullptr;
    cMenuInput* Inputs[kMaxInputs] = {};
    int BoxTexture = -1;
    int MenuYOffset = 0;
    tMenuVector2 FontScale;
    unsigned long DisplayWidth = 0;
    unsigned long DisplayHeight = 0;
    unsigned long mNumFramesActive = 0;

private:
    void readKey();
    void holdPause(bool hold);  // the pause state follows whether menus are shown

    bool mPauseHeld = false;
};
