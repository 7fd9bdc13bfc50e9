#pragma once
// One debug menu: a column of at most 90 items centred on the display, a focused item that the
// keys move, and a scrolling window over the column when it is taller than the display, marked by
// arrows above and below. A concrete menu supplies onCommand (and may watch onChange). The menu
// does not own its items: they live as long as the menu (usually as its members).

#include "dizov/tRGBA.h"
#include "dizov/tRect.h"
#include "menusys/cMenuItem.h"

class cMenuDraw;
class cMenuSys;

class cMenu {
public:
    static constexpr int kMaxItems = 90;
    static constexpr float kArrowWidth = 22.0f;
    static constexpr float kArrowHeight = 15.0f;
    static constexpr float kArrowMargin = 32.0f;
    // Debug switches shared by every menu: without either, boxes are not drawn (arrows still draw
    // their chevron).
    static bool sDrawBoxEnable;
    static bool sDrawBoxBackground;

    cMenu() = default;
    virtual ~cMenu();                                    // leaves the stack it is on
    virtual tMIR input(tMenuKeys key);                   // to the focused item; next and previous done here
    virtual tMIR onCommand(cMenuItem* item, int arg) = 0;  // a command item was chosen
    virtual void onChange(cMenuItem* item) { (void)item; }  // an item changed its value
    virtual void render();
    virtual cMenuItem* getFocusItem();                   // after checkFocus; null without items
    virtual void onGainFocus(cMenuSys* system);
    virtual void onLoseFocus();
    virtual void drawBox(const dizov::tRect& rect, const dizov::tRGBA& colour);
    virtual void drawBox(const dizov::tRect& rect, bool selected);

    bool addItem(cMenuItem* item);  // refused (and reported) when null, already added or full
    void clearItems();              // the focus and the scroll go back to the top
    void checkFocus();              // off an item that cannot take it
    void nextFocus();
    void prevFocus();
    cMenuDraw* getRenderer() const;
    bool isFocused(const cMenuItem* item) const;

    int NumItems = 0;
    int FocusItem = 0;
    int TopItem = 0;
    cMenuItem* Items[kMaxItems] = {};
    cMenuSys* MenuSys = nullptr;  // the system while this menu has the focus
    int DrawLayer = 0;
    cMenuSys* mOpenIn = nullptr;  // the system whose stack holds this menu, focused or not

protected:
    virtual void preRender() {}
    virtual void postRender() {}
    void renderUpArrow(const dizov::tRect& rect);
    void renderDownArrow(const dizov::tRect& rect);

private:
    void clampFocus();  // the index into the items, without focus calls
    void renderArrow(const dizov::tRect& rect, bool up);
};

