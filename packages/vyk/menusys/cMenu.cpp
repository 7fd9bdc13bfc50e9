#include "menusys/cMenu.h"

#include <cmath>

#include "menusys/cMenuDraw.h"
#include "menusys/cMenuSys.h"
#include "platform/os/OSReport.h"

bool cMenu::sDrawBoxEnable = true;
bool cMenu::sDrawBoxBackground = true;

namespace {

// Four corners at depth z, in strip order; the texture rectangle is not used by the renderer.
void DrawMenuRect(cMenuDraw* renderer, const dizov::tRect& rect, const dizov::tRect& /*texture*/,
                  const dizov::tRGBA& colour, float z) {
    if (!renderer) return;
    const cMenuDraw::tVertex corners[4] = {{rect.X, rect.Y, z, 1.0f},
                                           {rect.X + rect.W, rect.Y, z, 1.0f},
                                           {rect.X, rect.Y + rect.H, z, 1.0f},
                                           {rect.X + rect.W, rect.Y + rect.H, z, 1.0f}};
    renderer->drawPoly(4, corners, colour, cMenuDraw::kIdentityMatrix44);
}

// An item's size as the layout takes it: nothing for an inactive item, and a size that is not a
// finite non-negative number counts as 0.
float Sane(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

struct tSize {
    float w = 0.0f, h = 0.0f;
};

tSize SizeOf(cMenuItem* item) {
    if (!item->isActive()) return {};
    const dizov::tRect r = item->getRect();
    return {Sane(r.W), Sane(r.H)};
}

}  // namespace

const cMenuDraw::tMatrix cMenuDraw::kIdentityMatrix44 = {
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

cMenu::~cMenu() {
    // A menu going away must not stay on a stack, shown or covered.
    if (mOpenIn) mOpenIn->remove(this);
}

bool cMenu::addItem(cMenuItem* item) {
    if (!item) return false;
    for (int i = 0; i < NumItems; ++i)
        if (Items[i] == item) return false;
    if (NumItems >= kMaxItems) {
        OSReport("cMenu: a menu holds at most %d items; item %d refused\n", kMaxItems, item->ID);
        return false;
    }
    item->Menu = this;
    Items[NumItems++] = item;
    return true;
}

void cMenu::clearItems() {
    for (int i = 0; i < NumItems; ++i) Items[i] = nullptr;
    NumItems = 0;
    FocusItem = 0;
    TopItem = 0;
}

void cMenu::clampFocus() {
    if (FocusItem >= NumItems) FocusItem = NumItems - 1;
    if (FocusItem < 0) FocusItem = 0;
}

bool cMenu::isFocused(const cMenuItem* item) const {
    return item && FocusItem >= 0 && FocusItem < NumItems && Items[FocusItem] == item;
}

void cMenu::checkFocus() {
    if (NumItems <= 0) return;
    clampFocus();
    if (!Items[FocusItem]->canFocus()) nextFocus();
}

void cMenu::nextFocus() {
    if (NumItems <= 0) return;
    clampFocus();
    const int start = FocusItem;
    int at = start;
    do {
        at = (at + 1) % NumItems;
        if (at == start) return;  // nothing else can take the focus
    } while (!Items[at]->canFocus());
    Items[start]->onLoseFocus();
    FocusItem = at;
    Items[at]->onGainFocus(0);
}

void cMenu::prevFocus() {
    if (NumItems <= 0) return;
    clampFocus();
    const int start = FocusItem;
    int at = start;
    do {
        at = (at + NumItems - 1) % NumItems;
        if (at == start) return;
    } while (!Items[at]->canFocus());
    Items[start]->onLoseFocus();
    FocusItem = at;
    Items[at]->onGainFocus(1);
}

tMIR cMenu::input(tMenuKeys key) {
    checkFocus();
    // A menu without items can still be left.
    if (NumItems <= 0) return key == kMenuKeyCancel || key == kMenuKeyBack ? MIR_PopMenu : MIR_None;
    const tMIR result = Items[FocusItem]->input(key);
    if (result == MIR_NextItem) {
        nextFocus();
        return MIR_None;
    }
    if (result == MIR_PrevItem) {
        prevFocus();
        return MIR_None;
    }
    return result;
}

cMenuItem* cMenu::getFocusItem() {
    checkFocus();
    return NumItems > 0 ? Items[FocusItem] : nullptr;
}

void cMenu::onGainFocus(cMenuSys* system) {
    MenuSys = system;
    if (FocusItem >= NumItems) FocusItem = NumItems - 1;
    if (NumItems > 0) {
        clampFocus();
        Items[FocusItem]->onGainFocus(2);
    }
    checkFocus();
}

void cMenu::onLoseFocus() {
    if (NumItems > 0) {
        clampFocus();
        Items[FocusItem]->onLoseFocus();
    }
    MenuSys = nullptr;
}

cMenuDraw* cMenu::getRenderer() const { return MenuSys ? MenuSys->Renderer : nullptr; }

void cMenu::drawBox(const dizov::tRect& rect, const dizov::tRGBA& colour) {
    if (!sDrawBoxEnable || !sDrawBoxBackground) return;
    DrawMenuRect(getRenderer(), rect, dizov::tRect(0.25f, 0.25f, 0.5f, 0.5f), colour, 0.0f);
}

void cMenu::drawBox(const dizov::tRect& rect, bool selected) {
    drawBox(rect, selected ? cMenuItem::kBoxSelectedColor : cMenuItem::kBoxUnselectedColor);
}

void cMenu::render() {
    cMenuDraw* renderer = getRenderer();
    if (!MenuSys || !renderer) return;
    const float W = float(MenuSys->DisplayWidth), H = float(MenuSys->DisplayHeight);
    const float Yo = float(MenuSys->MenuYOffset), G = float(cMenuSys::kScreenGapY);
    renderer->beginMenu();

    // The column's height and width.
    float T = 0.0f, M = 0.0f;
    tSize sizes[kMaxItems];
    for (int i = 0; i < NumItems; ++i) {
        sizes[i] = SizeOf(Items[i]);
        T += sizes[i].h;
        if (sizes[i].w > M) M = sizes[i].w;
    }
    const float x = (W - M) * 0.5f;

    // Keep the focused item inside the window when the column does not fit. The room is what
    // the offset leaves, both for the test and for the scroll: measured against the whole
    // display, a lowered column counted as fitting, was centred past the bottom and stopped
    // before it reached its focused item.
    clampFocus();
    if (TopItem < 0 || TopItem >= NumItems) TopItem = 0;
    const float room = (H - Yo) - 2.0f * G;
    float y;
    if (T > room) {
        if (FocusItem < TopItem) TopItem = FocusItem;
        float sum = 0.0f;
        for (int i = TopItem; i <= FocusItem && i < NumItems; ++i) sum += sizes[i].h;
        while (TopItem < FocusItem && sum > room) {
            sum -= sizes[TopItem].h;
            ++TopItem;
        }
        y = G;
    } else {
        TopItem = 0;
        y = ((H - Yo) - T) * 0.5f;
    }

    preRender();
    bool stopped = false;
    for (int i = TopItem; i < NumItems; ++i) {
        if (!Items[i]->isActive()) continue;
        const float h = sizes[i].h;
        // The focused item is always drawn, even past the bottom; so are those above it, which
        // the layout placed in the window (a rounding in the sums must not hide the focus).
        if (i > FocusItem && y + h > (H - Yo) - G) {
            stopped = true;
            break;
        }
        const dizov::tRect rect(x, y + Yo, M, h);
        y += h;
        Items[i]->render(rect);
    }
    if (TopItem != 0) renderUpArrow(dizov::tRect((W - kArrowWidth) * 0.5f, kArrowMargin + Yo, kArrowWidth, kArrowHeight));
    if (stopped)
        renderDownArrow(
            dizov::tRect((W - kArrowWidth) * 0.5f, H - kArrowHeight - kArrowMargin, kArrowWidth, kArrowHeight));
    postRender();
    renderer->endMenu();
}

void cMenu::renderUpArrow(const dizov::tRect& rect) { renderArrow(rect, true); }

void cMenu::renderDownArrow(const dizov::tRect& rect) { renderArrow(rect, false); }

void cMenu::renderArrow(const dizov::tRect& r, bool up) {
    drawBox(r, cMenuItem::kBoxSelectedColor);
    cMenuDraw* renderer = getRenderer();
    if (!renderer) return;
    const float left = r.X + 6.0f, mid = r.X + r.W * 0.5f, right = r.X + r.W - 6.0f;
    // The point of the chevron at the top (up) or the bottom (down), three pixels thick.
    const float tipOuter = up ? r.Y + 3.0f : r.Y + r.H - 4.0f, tipInner = up ? r.Y + 6.0f : r.Y + r.H - 7.0f;
    const float endOuter = up ? r.Y + r.H - 4.0f : r.Y + 3.0f, endInner = up ? r.Y + r.H - 7.0f : r.Y + 6.0f;
    const cMenuDraw::tVertex chevron[6] = {{left, endOuter, 0.0f, 1.0f}, {left, endInner, 0.0f, 1.0f},
                                           {mid, tipInner, 0.0f, 1.0f},  {mid, tipOuter, 0.0f, 1.0f},
                                           {right, endOuter, 0.0f, 1.0f}, {right, endInner, 0.0f, 1.0f}};
    renderer->drawPoly(6, chevron, cMenuItem::kTextSelectedColor, cMenuDraw::kIdentityMatrix44);
}
