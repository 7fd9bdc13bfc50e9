#include "menusys/cMenuItem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fontface/IFont.h"
#include "menusys/cMenu.h"
#include "menusys/cMenuSys.h"

const dizov::tRGBA cMenuItem::kBoxSelectedColor{0.8f, 0.8f, 0.8f, 0.8f};
const dizov::tRGBA cMenuItem::kBoxUnselectedColor{0.3f, 0.3f, 0.3f, 0.8f};
const dizov::tRGBA cMenuItem::kTextSelectedColor{0.8f, 0.2f, 0.0f, 1.0f};
const dizov::tRGBA cMenuItem::kTextUnselectedColor{0.8f, 0.8f, 0.8f, 1.0f};

namespace {

constexpr int kRowChars = cMenuItem::kCaptionChars + cMenuItem::kStateChars + 8;

void CopyText(char* out, int size, const char* text) { std::snprintf(out, size_t(size), "%s", text ? text : ""); }

// "caption" or "caption  state" (two spaces keep a state apart from a caption).
void CaptionAndState(char* out, int size, const char* caption, const char* state) {
    if (state && state[0])
        std::snprintf(out, size_t(size), "%s  %s", caption, state);
    else
        std::snprintf(out, size_t(size), "%s", caption);
}

FontFace::IFont* FontOf(const cMenu* menu) { return menu && menu->MenuSys ? menu->MenuSys->Font : nullptr; }

}  // namespace

// ---- cMenuItem ----

tMIR cMenuItem::input(tMenuKeys key) {
    switch (key) {
    case kMenuKeyUp: return MIR_PrevItem;
    case kMenuKeyDown: return MIR_NextItem;
    case kMenuKeyCancel:
    case kMenuKeyBack: return MIR_PopMenu;
    default: return MIR_None;
    }
}

void cMenuItem::render(const dizov::tRect&) {}

bool cMenuItem::isFocused() const { return Menu && Menu->isFocused(this); }

dizov::tRect cMenuItem::textRect(const char* text) const {
    FontFace::IFont* font = FontOf(Menu);
    float width = kFallbackCharWidth * float(std::strlen(text));
    float height = kFallbackLineHeight;
    if (font) {
        const tMenuVector2 scale = Menu->MenuSys->FontScale;
        font->SetScale(scale.x, scale.y);
        width = font->TextExtent(text);
        height = font->GetLineHeight() * scale.y;
        font->ClearScale();
    }
    return {0.0f, 0.0f, width + 2.0f * kPadX, height + 2.0f * kPadY + kGapY};
}

void cMenuItem::renderText(const dizov::tRect& rect, const char* text, bool box) const {
    const bool selected = isFocused();
    if (box && Menu) Menu->drawBox(dizov::tRect(rect.X, rect.Y, rect.W, rect.H - kGapY), selected);
    FontFace::IFont* font = FontOf(Menu);
    if (!font) return;
    const dizov::tRGBA saved = font->GetColor();
    font->SetColor(selected ? kTextSelectedColor : kTextUnselectedColor);
    const tMenuVector2 scale = Menu->MenuSys->FontScale;
    font->SetScale(scale.x, scale.y);
    // On whole pixels, so that a glyph's texels meet the pixels evenly (a centred column often
    // starts half-way into one, which blurs every stroke one texel wide); at the boxes' depth, since
    // the font's own depth for screen text, 1, lies behind the near plane of the screen-space
    // camera the renderer draws on, where none of the text would show.
    font->Text(std::round(rect.X + kPadX), std::round(rect.Y + kPadY), 0.0f, text);
    font->ClearScale();
    font->SetColor(saved);
}

// ---- cEnumMenuItem ----

cEnumMenuItem::cEnumMenuItem(const char* caption, const tEnumMenuItemTag* tags, int numTags, int* value, int id)
    : cMenuItem(id), NumTags(tags && numTags > 0 ? numTags : 0), Tags(tags), Enum(value) {
    CopyText(Caption, kCaptionChars, caption);
}

int cEnumMenuItem::tagIndex() const {
    if (!Enum) return -1;
    for (int i = 0; i < NumTags; ++i)
        if (Tags[i].Value == *Enum) return i;
    return -1;
}

tMIR cEnumMenuItem::input(tMenuKeys key) {
    if (key != kMenuKeyLeft && key != kMenuKeyRight && key != kMenuKeySelect) return cMenuItem::input(key);
    if (!Enum || NumTags == 0) return MIR_None;
    // A value no tag has starts from the first tag.
    const int at = tagIndex();
    const int next = at < 0 ? 0 : (key == kMenuKeyLeft ? at + NumTags - 1 : at + 1) % NumTags;
    *Enum = Tags[next].Value;
    if (Menu) Menu->onChange(this);
    return MIR_None;
}

void cEnumMenuItem::text(char* out, int size) const {
    const int at = tagIndex();
    CaptionAndState(out, size, Caption, at < 0 ? "?" : Tags[at].Text);
}

dizov::tRect cEnumMenuItem::getRect() {
    char row[kRowChars];
    text(row, kRowChars);
    return textRect(row);
}

void cEnumMenuItem::render(const dizov::tRect& rect) {
    char row[kRowChars];
    text(row, kRowChars);
    renderText(rect, row, true);
}

// ---- cDynamicEnumMenuItem ----

cDynamicEnumMenuItem::cDynamicEnumMenuItem(const char* caption, int* value, int max, tCallback callback, void* context,
                                           int id)
    : cMenuItem(id), Enum(value), Max(max > 0 ? max : 0), Callback(callback), CallbackContext(context) {
    CopyText(Caption, kCaptionChars, caption);
}

tMIR cDynamicEnumMenuItem::input(tMenuKeys key) {
    if (key != kMenuKeyLeft && key != kMenuKeyRight) return cMenuItem::input(key);
    if (!Enum || Max == 0) return MIR_None;
    // An out-of-range value is brought back into 0 .. Max - 1 first.
    const int at = *Enum < 0 || *Enum >= Max ? 0 : *Enum;
    *Enum = key == kMenuKeyLeft ? (at + Max - 1) % Max : (at + 1) % Max;
    if (Menu) Menu->onChange(this);
    return MIR_None;
}

void cDynamicEnumMenuItem::text(char* out, int size) const {
    char value[kStateChars] = "";
    if (Enum && Callback) Callback(CallbackContext, *Enum, value, kStateChars);
    else if (Enum) std::snprintf(value, sizeof value, "%d", *Enum);
    value[kStateChars - 1] = '\0';  // whatever the callback wrote
    CaptionAndState(out, size, Caption, value);
}

dizov::tRect cDynamicEnumMenuItem::getRect() {
    char row[kRowChars];
    text(row, kRowChars);
    return textRect(row);
}

void cDynamicEnumMenuItem::render(const dizov::tRect& rect) {
    char row[kRowChars];
    text(row, kRowChars);
    renderText(rect, row, true);
}

// ---- cCommandMenuItem ----

cCommandMenuItem::cCommandMenuItem(const char* caption, int arg, void* data, int id) : cMenuItem(id) {
    set(caption, arg, data);
}

void cCommandMenuItem::set(const char* caption, int arg, void* data) {
    CopyText(Caption, kCaptionChars, caption);
    State[0] = '\0';
    Arg = arg;
    Data = data;
}

void cCommandMenuItem::setState(const char* state) { CopyText(State, kStateChars, state); }

tMIR cCommandMenuItem::input(tMenuKeys key) {
    if (key != kMenuKeySelect) return cMenuItem::input(key);
    return Menu ? Menu->onCommand(this, Arg) : MIR_None;
}

void cCommandMenuItem::text(char* out, int size) const { CaptionAndState(out, size, Caption, State); }

dizov::tRect cCommandMenuItem::getRect() {
    char row[kRowChars];
    text(row, kRowChars);
    return textRect(row);
}

void cCommandMenuItem::render(const dizov::tRect& rect) {
    char row[kRowChars];
    text(row, kRowChars);
    renderText(rect, row, true);
}

// ---- cSpaceMenuItem and cNullMenuItem ----

dizov::tRect cSpaceMenuItem::getRect() { return {0.0f, 0.0f, 0.0f, Space > 0 ? float(Space) : 0.0f}; }

cNullMenuItem::cNullMenuItem(const char* caption, const char* state) {
    CopyText(Caption, kCaptionChars, caption);
    CopyText(State, kStateChars, state);
}

void cNullMenuItem::text(char* out, int size) const { CaptionAndState(out, size, Caption, State); }

dizov::tRect cNullMenuItem::getRect() {
    char row[kRowChars];
    text(row, kRowChars);
    return textRect(row);
}

void cNullMenuItem::render(const dizov::tRect& rect) {
    char row[kRowChars];
    text(row, kRowChars);
    renderText(rect, row, true);
}
