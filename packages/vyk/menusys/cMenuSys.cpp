#include "menusys/cMenuSys.h"

#include "menusys/cMenu.h"
#include "menusys/cMenuDraw.h"
#include "menusys/cMenuInput.h"
#include "menusys/cMenuPause.h"
#include "platform/os/OSReport.h"

namespace {

// A key source's key of this update: its menu key first, then the directions and the shifts.
tMenuKeys KeyOf(cMenuInput& input) {
    const int key = input.GetMenuKeyValue();
    if (key >= kMenuKeyUp && key <= kMenuKeyOpt2) return tMenuKeys(key);
    if (input.GetUp() != 0.0f) return kMenuKeyUp;
    if (input.GetDown() != 0.0f) return kMenuKeyDown;
    if (input.GetLeft() != 0.0f) return kMenuKeyLeft;
    if (input.GetRight() != 0.0f) return kMenuKeyRight;
    if (input.GetLeftShift()) return kMenuKeyLeftShift;
    if (input.GetRightShift()) return kMenuKeyRightShift;
    return kMenuKeyNull;
}

}  // namespace

cMenuSys::cMenuSys() {
    MenuDepth = 0;
    init();
}

cMenuSys::~cMenuSys() { exit(); }

void cMenuSys::init() {
    MenuDepth = 0;
    Key = kMenuKeyNull;
    VKey = -1;
    AsciiKey = -1;
    Active = 0;
    Disable = 0;
    Font = nullptr;
    Renderer = nullptr;
    PauseManager = nullptr;
    clearInputs();
    MenuYOffset = 0;
    FontScale = {0.85f, 0.85f};
    DisplayWidth = 1280;
    DisplayHeight = 720;
    mNumFramesActive = 0;
}

void cMenuSys::clearInputs() {
    for (cMenuInput*& input : Inputs) input = nullptr;
}

bool cMenuSys::setInput(int slot, cMenuInput* input) {
    if (slot < 0 || slot >= kMaxInputs) return false;
    Inputs[slot] = input;
    return true;
}

void cMenuSys::render() {
    cMenu* menu = getActiveMenu();
    if (!Renderer || !menu) return;
    Renderer->beginRender();
    menu->render();
    Renderer->endRender();
}

void cMenuSys::holdPause(bool hold) {
    if (hold == mPauseHeld) return;
    mPauseHeld = hold;
    if (!PauseManager) return;
    if (hold)
        PauseManager->AddMenuPauseState();
    else
        PauseManager->RemoveMenuPauseState();
}

bool cMenuSys::push(cMenu* menu) {
    if (!menu) return false;
    if (menu->mOpenIn) {
        OSReport("cMenuSys: the menu is already open; not opened again\n");
        return false;
    }
    if (MenuDepth >= kMaxMenus) {
        OSReport("cMenuSys: at most %d menus are open at once; the menu is not opened\n", kMaxMenus);
        return false;
    }
    if (cMenu* covered = getActiveMenu()) covered->onLoseFocus();
    if (MenuDepth == 0 || Active == 0) mNumFramesActive = 0;
    MenuStack[MenuDepth++] = menu;
    menu->mOpenIn = this;
    Active = 1;
    holdPause(true);
    menu->onGainFocus(this);
    return true;
}

void cMenuSys::pop() {
    cMenu* top = getActiveMenu();
    if (!top) return;
    top->onLoseFocus();
    top->mOpenIn = nullptr;
    MenuStack[--MenuDepth] = nullptr;
    if (cMenu* below = getActiveMenu()) {
        below->onGainFocus(this);
        return;
    }
    Active = 0;
    holdPause(false);
}

void cMenuSys::exit() {
    if (cMenu* top = getActiveMenu()) top->onLoseFocus();
    while (MenuDepth > 0) {
        MenuStack[--MenuDepth]->mOpenIn = nullptr;
        MenuStack[MenuDepth] = nullptr;
    }
    Active = 0;
    holdPause(false);
}

void cMenuSys::remove(cMenu* menu) {
    if (!menu || menu->mOpenIn != this) return;
    if (getActiveMenu() == menu) {
        pop();
        return;
    }
    // A covered menu has no focus to lose: it only leaves the stack.
    int at = 0;
    while (at < MenuDepth && MenuStack[at] != menu) ++at;
    if (at == MenuDepth) return;
    for (int i = at; i + 1 < MenuDepth; ++i) MenuStack[i] = MenuStack[i + 1];
    MenuStack[--MenuDepth] = nullptr;
    menu->mOpenIn = nullptr;
}

void cMenuSys::hide() {
    Active = 0;
    holdPause(false);
}

void cMenuSys::show() {
    if (MenuDepth == 0 || Active != 0) return;
    Active = 1;
    mNumFramesActive = 0;
    holdPause(true);
}

void cMenuSys::readKey() {
    Key = kMenuKeyNull;
    VKey = -1;
    AsciiKey = -1;
    for (cMenuInput* input : Inputs) {
        if (!input || !input->IsActive()) continue;
        Key = KeyOf(*input);
        if (Key != kMenuKeyNull) return;
    }
}

void cMenuSys::update() {
    if (!isActive() || Disable != 0) return;
    ++mNumFramesActive;
    readKey();
    cMenu* menu = getActiveMenu();
    if (Key == kMenuKeyNull || !menu) return;
    switch (menu->input(Key)) {
    case MIR_PopMenu: pop(); break;
    case MIR_ExitMenu: exit(); break;
    case MIR_ExitMenuNoPop: hide(); break;
    default: break;
    }
}
