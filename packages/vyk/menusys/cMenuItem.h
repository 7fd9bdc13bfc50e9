#pragma once
// The rows of a debug menu. An item knows its size, draws itself in the rectangle its menu gives
// it and turns a key into a request to the menu (tMIR). The kinds: a choice among tagged values
// (cEnumMenuItem), a counter with texts from a callback (cDynamicEnumMenuItem), a command
// (cCommandMenuItem), a gap (cSpaceMenuItem) and a label (cNullMenuItem). Texts are copied into
// fixed buffers and cut to fit.

#include "dizov/tRGBA.h"
#include "dizov/tRect.h"

class cMenu;

enum tMenuKeys : int {
    kMenuKeyNull = -1,
    kMenuKeyUp = 0,
    kMenuKeyDown = 1,
    kMenuKeyLeft = 2,
    kMenuKeyRight = 3,
    kMenuKeyLeftShift = 4,
    kMenuKeyRightShift = 5,
    kMenuKeySelect = 6,
    kMenuKeyCancel = 7,
    kMenuKeyBack = 8,
    kMenuKeyOpt1 = 9,
    kMenuKeyOpt2 = 10,
};

// What an item's input asks of its menu (and a menu's of the system).
enum tMIR : int {
    MIR_None = 0,
    MIR_PopMenu = 1,        // close this menu, back to the one below
    MIR_ExitMenu = 2,       // close every menu
    MIR_NextItem = 3,
    MIR_PrevItem = 4,
    MIR_ExitMenuNoPop = 5,  // hide the menus, keeping them for the next opening
};

class cMenuItem {
public:
    static constexpr int kFlagActive = 1;  // the item is shown and takes room
    static constexpr int kCaptionChars = 64;
    static constexpr int kStateChars = 32;
    static constexpr float kPadX = 8.0f;       // text inset from the box's left edge
    static constexpr float kPadY = 3.0f;       // text inset from the box's top edge
    static constexpr float kGapY = 2.0f;       // below each box, inside the item's height
    static constexpr float kFallbackCharWidth = 8.0f;  // sizes without a font
    static constexpr float kFallbackLineHeight = 16.0f;

    static const dizov::tRGBA kBoxSelectedColor, kBoxUnselectedColor, kTextSelectedColor, kTextUnselectedColor;

    explicit cMenuItem(int id = 0, void* arg = nullptr) : ID(id), Arg(arg) {}
    virtual ~cMenuItem() = default;
    virtual tMIR input(tMenuKeys key);                // up and down move, cancel and back close the menu
    virtual bool canFocus() { return isActive(); }
    virtual dizov::tRect getRect() { return {}; }     // only the size (W, H) is used
    virtual void render(const dizov::tRect& rect);    // nothing in the base
    virtual void onGainFocus(int direction) { (void)direction; }  // 0 moving down, 1 moving up, 2 the menu's own
    virtual void onLoseFocus() {}

    bool isActive() const { return (Flags & kFlagActive) != 0; }
    bool isFocused() const;  // the menu's focus index is on this item

    cMenu* Menu = nullptr;   // set when the item is added to a menu
    int Flags = kFlagActive;
    int ID = 0;
    void* Arg = nullptr;

protected:
    // The size of a row showing `text`, and drawing it: its box (selected or not) and the text in
    // the system's font at its scale.
    dizov::tRect textRect(const char* text) const;
    void renderText(const dizov::tRect& rect, const char* text, bool box) const;
};

struct tEnumMenuItemTag {
    const char* Text;
    int Value;
};

// Left and right (and select) step through the tags, writing the tag's value into the edited int.
class cEnumMenuItem : public cMenuItem {
public:
    cEnumMenuItem(const char* caption, const tEnumMenuItemTag* tags, int numTags, int* value, int id = 0);
    tMIR input(tMenuKeys key) override;
    dizov::tRect getRect() override;
    void render(const dizov::tRect& rect) override;
    int tagIndex() const;  // the tag of the current value, -1 when no tag has it

    char Caption[kCaptionChars] = {};
    int NumTags = 0;
    const tEnumMenuItemTag* Tags = nullptr;  // the caller's, alive as long as the item
    int* Enum = nullptr;

private:
    void text(char* out, int size) const;
};

// A value 0 to Max - 1 that left and right step through (wrapping); the callback names a value.
class cDynamicEnumMenuItem : public cMenuItem {
public:
    using tCallback = void (*)(void* context, int value, char* out, int size);
    cDynamicEnumMenuItem(const char* caption, int* value, int max, tCallback callback, void* context, int id = 0);
    tMIR input(tMenuKeys key) override;
    dizov::tRect getRect() override;
    void render(const dizov::tRect& rect) override;

    char Caption[kCaptionChars] = {};
    int* Enum = nullptr;
    int Max = 0;
    tCallback Callback = nullptr;
    void* CallbackContext = nullptr;

private:
    void text(char* out, int size) const;
};

// Select runs the menu's onCommand with the item's argument; what it answers goes to the menu.
class cCommandMenuItem : public cMenuItem {
public:
    cCommandMenuItem() = default;
    cCommandMenuItem(const char* caption, int arg, void* data = nullptr, int id = 0);
    void set(const char* caption, int arg, void* data);  // re-use the item for another command
    void setState(const char* state);                    // a text shown after the caption
    tMIR input(tMenuKeys key) override;
    dizov::tRect getRect() override;
    void render(const dizov::tRect& rect) override;

    char Caption[kCaptionChars] = {};
    char State[kStateChars] = {};
    int Arg = 0;  // hides cMenuItem::Arg: a command's own argument
    void* Data = nullptr;

private:
    void text(char* out, int size) const;
};

// An empty row of `Space` pixels; never focused.
class cSpaceMenuItem : public cMenuItem {
public:
    explicit cSpaceMenuItem(int space) : Space(space) {}
    bool canFocus() override { return false; }
    dizov::tRect getRect() override;

    int Space = 0;
};

// A label (a title, a note); never focused.
class cNullMenuItem : public cMenuItem {
public:
    explicit cNullMenuItem(const char* caption, const char* state = nullptr);
    bool canFocus() override { return false; }
    dizov::tRect getRect() override;
    void render(const dizov::tRect& rect) override;

    char Caption[kCaptionChars] = {};
    char State[kStateChars] = {};

private:
    void text(char* out, int size) const;
};
