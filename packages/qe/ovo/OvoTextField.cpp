#include "ovo/OvoTextField.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoClipMethods.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

char sEmptyMarker;  // only its address matters

// Formats live in the non-collected pool like the items that own them.
TextFormat* NewTextFormat(const TextFormat& from) {
    void* memory = gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(sizeof(TextFormat))) : nullptr;
    return memory ? ::new (memory) TextFormat(from) : nullptr;
}

void DeleteTextFormat(TextFormat* format) {
    if (!format) return;
    format->~TextFormat();
    gpNonGCPoolManager->Deallocate(format, uint32_t(sizeof(TextFormat)));
}

const OvoCharacterText* TextCharacterOf(const OvoRenderItem* item) {
    const OvoCharacter* c = item ? item->GetCharacter() : nullptr;
    return c && uint32_t(c->eType) == OvoCharacterType_Text ? static_cast<const OvoCharacterText*>(c) : nullptr;
}

}  // namespace

void* const OvoCIH::sEmptyAssetString = &sEmptyMarker;

// --- the item -----------------------------------------------------------------------------------

OvoRenderItemDynamicText::OvoRenderItemDynamicText(OvoCharacter* character, int32_t tick)
    : OvoRenderItem(character, tick), mnBackColor(0xFFFFFF), mbBackground(0), meAlignment(0), mnBorderColor(0),
      mbBorder(0), mbMouseWheelEnabled(gOvoInitParms.bDefaultMouseWheelFlag ? 1 : 0), meBoxAlignment(OvoStringAlignment_None),
      mbWordWrap(0), mbMultiline(0) {
    meCharacterType = OvoCharacterType_Text;
    if (const OvoCharacterText* g = TextCharacterOf(this)) {
        mnColour = g->nColour;
        meAlignment = int32_t(uint32_t(g->eAlignment) & 0xF);
        mfLeft = g->rBounds.fLeft;
        mfTop = g->rBounds.fTop;
        mfRight = g->rBounds.fRight;
        mfBottom = g->rBounds.fBottom;
        mfFontSize = g->fFontHeight;
        mnFontID = g->nFontID;
    }
}

OvoRenderItemDynamicText::OvoRenderItemDynamicText(const OvoRenderItemDynamicText& from, int32_t tick, bool copyPlacement)
    : OvoRenderItem(from, tick, copyPlacement), mTextValue(from.mTextValue), mVarValue(from.mVarValue),
      mnColour(from.mnColour), mnScroll(from.mnScroll), mnBackColor(from.mnBackColor), mbBackground(from.mbBackground),
      meAlignment(from.meAlignment), mnBorderColor(from.mnBorderColor), mbBorder(from.mbBorder),
      mbMouseWheelEnabled(from.mbMouseWheelEnabled), meBoxAlignment(from.meBoxAlignment), mbWordWrap(from.mbWordWrap),
      mbMultiline(from.mbMultiline), mfLeft(from.mfLeft), mfTop(from.mfTop), mfRight(from.mfRight),
      mfBottom(from.mfBottom), mfFontSize(from.mfFontSize), mnFontID(from.mnFontID), meFlags(4),
      mnBlendMode(from.mnBlendMode) {
    meCharacterType = OvoCharacterType_Text;
    if (from.mpMyTextFormat) mpMyTextFormat = NewTextFormat(*from.mpMyTextFormat);
    // A copy of a script-made field shows the shared template, as the original did.
    if (from.mbCreatedDynamic) SetCharacter(OvoCharacterHelper::GetOvoTextCharacter());
}

OvoRenderItemDynamicText::~OvoRenderItemDynamicText() {
    DeleteTextFormat(mpMyTextFormat);
    if (mpRenderString) mpRenderString->Release();
}

void OvoRenderItemDynamicText::SetTextFormat(TextFormat* format) {
    if (format == mpMyTextFormat) return;
    DeleteTextFormat(mpMyTextFormat);
    mpMyTextFormat = format;
}

bool OvoRenderItemDynamicText::SetZID(void* text) {
    if (mpRenderString && mpRenderString->GetText() == text) return true;
    if (mpRenderString) mpRenderString->Release();
    mpRenderString = nullptr;
    if (!text) return true;
    mpRenderString = new OvoRenderableString(text);
    if (mpRenderString) return true;
    // No room for the holder: the host object must not leak.
    if (text != OvoCIH::sEmptyAssetString && gOvoFuncs.pfnDeallocateString) gOvoFuncs.pfnDeallocateString(text, 0);
    return false;
}

void* OvoRenderItemDynamicText::GetZID() const { return mpRenderString ? mpRenderString->GetText() : nullptr; }

// --- the instance's accessors ------------------------------------------------------------------

OvoRenderItemDynamicText* OvoCharacterTextInst::GetTextItem() const {
    OvoRenderItem* item = GetRenderItem();
    return item && item->meCharacterType == OvoCharacterType_Text ? static_cast<OvoRenderItemDynamicText*>(item) : nullptr;
}

uint32_t OvoCharacterTextInst::GetStateFlags() const {
    const OvoRenderItemDynamicText* item = GetTextItem();
    return item ? item->meFlags : 0;
}

void OvoCharacterTextInst::SetStateFlags(uint32_t flags) {
    if (OvoRenderItemDynamicText* item = GetTextItem()) item->meFlags |= flags;
}

void OvoCharacterTextInst::ClearStateFlags(uint32_t flags) {
    if (OvoRenderItemDynamicText* item = GetTextItem()) item->meFlags &= ~flags;
}

uint32_t OvoCharacterTextInst::GetBackgroundColor() const {
    const OvoRenderItemDynamicText* item = GetTextItem();
    return item ? item->mnBackColor | 0xFF000000u : 0;
}

void OvoCharacterTextInst::SetBackgroundColor(uint32_t colour) {
    if (OvoRenderItemDynamicText* item = GetTextItem()) item->mnBackColor = colour & 0xFFFFFF;
}

uint32_t OvoCharacterTextInst::GetBorderColor() const {
    const OvoRenderItemDynamicText* item = GetTextItem();
    return item ? item->mnBorderColor | 0xFF000000u : 0;
}

void OvoCharacterTextInst::SetBorderColor(uint32_t colour) {
    if (OvoRenderItemDynamicText* item = GetTextItem()) item->mnBorderColor = colour & 0xFFFFFF;
}

// --- member index -------------------------------------------------------------------------------

namespace {

enum TextMember : int32_t {
    kT_autoSize = 1, kT_background, kT_backgroundColor, kT_border, kT_borderColor, kT_hscroll, kT_length,
    kT_maxChars, kT_maxscroll, kT_multiline, kT_scroll, kT_text, kT_textColor, kT_textHeight, kT_textWidth,
    kT_type, kT_variable, kT_wordWrap, kT_height, kT_width, kT_mouseWheelEnabled,
};

// Sorted by name (byte order) for the binary search.
constexpr OvoMemberWord kTextWords[] = {
    {"_height", kT_height}, {"_width", kT_width}, {"autoSize", kT_autoSize}, {"background", kT_background},
    {"backgroundColor", kT_backgroundColor}, {"border", kT_border}, {"borderColor", kT_borderColor},
    {"hscroll", kT_hscroll}, {"length", kT_length}, {"maxChars", kT_maxChars}, {"maxscroll", kT_maxscroll},
    {"mouseWheelEnabled", kT_mouseWheelEnabled}, {"multiline", kT_multiline}, {"scroll", kT_scroll},
    {"text", kT_text}, {"textColor", kT_textColor}, {"textHeight", kT_textHeight}, {"textWidth", kT_textWidth},
    {"type", kT_type}, {"variable", kT_variable}, {"wordWrap", kT_wordWrap},
};

}  // namespace

int32_t TextMembersIndex::Code(const char* text) {
    if (!text) return 0;
    const size_t length = std::strlen(text);
    if (length < 4 || length > 17) return 0;
    const auto* end = std::end(kTextWords);
    const auto* it = std::lower_bound(std::begin(kTextWords), end, text,
                                      [](const OvoMemberWord& w, const char* t) { return std::strcmp(w.name, t) < 0; });
    return it != end && std::strcmp(it->name, text) == 0 ? it->code : 0;
}

// --- templates ----------------------------------------------------------------------------------

namespace {

OvoCharacterText* gpDynamicText = nullptr;

OvoCharacterAnimation* MovieOfClip(const OvoCIH* clip) {
    const OvoCharacter* c = clip && clip->mpCharacterInst ? clip->mpCharacterInst->mpCharacter : nullptr;
    return c ? OvoCharacterRoot(c) : nullptr;
}

OvoCharacter* CharacterAt(const OvoCharacterAnimation* movie, int32_t index) { return OvoCharacterAt(movie, index); }

// The font character at index of movie; null when the entry is not a font.
const OvoCharacterFont* FontAt(const OvoCharacterAnimation* movie, int32_t index) {
    const OvoCharacter* c = CharacterAt(movie, index);
    return c && uint32_t(c->eType) == OvoCharacterType_Font ? static_cast<const OvoCharacterFont*>(c) : nullptr;
}

}  // namespace

OvoCharacter* OvoCharacterHelper::GetOvoTextCharacter() {
    if (!gpDynamicText) {
        // Process storage, like the empty clip: items that still name it after shutdown stay sound.
        static OvoCharacterText sText;
        std::memset(&sText, 0, sizeof(sText));
        gpDynamicText = &sText;
        gpDynamicText->eType = OvoCharacterType_Text;
        gpDynamicText->rBounds = {-2.0f, -2.0f, 2.0f, 2.0f};
        gpDynamicText->fFontHeight = 12.0f;
        gpDynamicText->nFontID = -1;
    }
    // The level-0 movie may have changed since the last field was made.
    OvoCharacterAnimation* movie = MovieOfClip(OvoFindLevel(0));
    OvoCharacter* first = CharacterAt(movie, 0);
    gpDynamicText->pParentAnim = first ? zt::core::ToConsoleAddress(first) : 0;
    gpDynamicText->nFontID = -1;
    for (int32_t i = 0; movie && i < movie->nCharacters; ++i)
        if (FontAt(movie, i)) {
            gpDynamicText->nFontID = i;
            break;
        }
    return gpDynamicText;
}

OvoCharacter* OvoCharacterHelper::GetOvoMovieCharacter() {
    static OvoCharacterSprite sEmpty{{OvoCharacterType_Sprite, 0, 0, 0, 0}, {0, {}, 0}};
    gpOvoEmptyMovieCharacter = &sEmpty;
    return &sEmpty;
}

void OvoCharacterHelper::Shutdown() {
    gpDynamicText = nullptr;  // made afresh on next use
}

// --- binding ------------------------------------------------------------------------------------

namespace {

OvoCharacterTextInst* TextInstOf(OvoCIH* h) {
    OvoCharacterInst* inst = h ? h->mpCharacterInst : nullptr;
    return inst && inst->GetType() == OvoCharacterInstType_Text ? static_cast<OvoCharacterTextInst*>(inst) : nullptr;
}

OvoRenderItemDynamicText* ItemOf(OvoCIH* h) {
    const OvoCharacterTextInst* inst = TextInstOf(h);
    return inst ? inst->GetTextItem() : nullptr;
}

// The clip or movie whose variable a field shows: the nearest at or above it, else the top.
OvoCIH* OwnerOf(OvoCIH* h) {
    OvoCIH* top = h;
    for (OvoCIH* p = h; p; top = p, p = p->mpParent) {
        const OvoCharacterInst* inst = p->mpCharacterInst;
        if (inst && (inst->GetType() == OvoCharacterInstType_Sprite || inst->GetType() == OvoCharacterInstType_Animation))
            return p;
    }
    return top;
}

const char* InitialTextOf(const OvoRenderItemDynamicText* item) {
    const OvoCharacterText* g = TextCharacterOf(item);
    const char* text = g ? g->szInitialText.get() : nullptr;
    return text ? text : "";
}

bool IsLiteral(const QeStringC& name) { return name.GetLength() > 0 && name.c_str()[0] == '$'; }

void Changed(OvoRenderItemDynamicText* item, uint32_t flags) {
    item->meFlags = (item->meFlags & ~kOvoTextUpToDate) | flags;
}

}  // namespace

void OvoTextSetText(OvoCIH* field) {
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item || item->mVarValue.GetLength() == 0) return;
    if (IsLiteral(item->mVarValue)) {
        item->mTextValue = item->mVarValue;
        return;
    }
    OvoCIH* owner = OwnerOf(field);
    OvoValue* v = gOvoActionInterpreter.getVariable(owner, nullptr, item->mVarValue, true, true, false);
    if (v && v->getIsDefined()) {
        v->toString(item->mTextValue);
        return;
    }
    const char* initial = InitialTextOf(item);
    item->mTextValue = QeStringC(initial);
    if (OvoString* s = OvoString::Create(initial))
        gOvoActionInterpreter.setVariable(owner, nullptr, item->mVarValue, s, true, true, false);
}

void OvoTextUpdateText(OvoCIH* field) {
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item || item->mVarValue.GetLength() == 0 || IsLiteral(item->mVarValue)) return;
    OvoValue* v = gOvoActionInterpreter.getVariable(OwnerOf(field), nullptr, item->mVarValue, true, true, false);
    QeStringC text;
    if (v && v->getIsDefined()) v->toString(text);
    else text = QeStringC(InitialTextOf(item));
    if (text == item->mTextValue) return;
    item->mTextValue = text;
    item->meFlags = (item->meFlags & ~kOvoTextUpToDate) | kOvoTextRemake;
}

void OvoTextFreeHostStrings(OvoCIH* root) {
    for (OvoCIH* h = root; h; h = h->mpNext) {
        if (OvoRenderItemDynamicText* item = ItemOf(h)) {
            if (item->GetZID() && item->GetZID() != OvoCIH::sEmptyAssetString) item->SetZID(nullptr);
            Changed(item, kOvoTextRemake);
        }
        OvoTextFreeHostStrings(h->GetFirstChild());
    }
}

void OvoTextPlaced(OvoCIH* field) {
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item) return;
    const OvoCharacterText* g = TextCharacterOf(item);
    const char* variable = g ? g->szVariable.get() : nullptr;
    item->mTextValue = QeStringC(InitialTextOf(item));
    item->mVarValue = QeStringC(variable ? variable : "");
    item->meAlignment = g ? int32_t(uint32_t(g->eAlignment) & 0xF) : 0;
    item->meBoxAlignment = OvoStringAlignment_None;
    item->mbMultiline = g && int32_t(g->bMultiLine) > 0;
    item->mbWordWrap = g && int32_t(g->bWordWrap) > 0;
    OvoTextSetText(field);
    item->meFlags = (item->meFlags & ~kOvoTextUpToDate) | kOvoTextRemake | kOvoTextLayout;
}

// --- the host exchange --------------------------------------------------------------------------

void OvoCIH::EnsureStringAllocated(OvoCIH* parent) {
    OvoRenderItemDynamicText* item = ItemOf(this);
    OvoCharacterTextInst* inst = TextInstOf(this);
    if (!item) return;
    OvoTextUpdateText(this);
    if (item->meFlags & kOvoTextUpToDate) return;
    if (item->GetZID() && item->GetZID() != sEmptyAssetString) item->SetZID(nullptr);
    const bool autoSized = item->meBoxAlignment != OvoStringAlignment_None;
    if (item->mTextValue.GetLength() == 0) {
        item->SetZID(sEmptyAssetString);
        if (autoSized) {
            if (!item->mbWordWrap) item->mfRight = item->mfLeft + 4.0f;
            item->mfBottom = item->mfTop + 4.0f;
        }
        inst->mfTextWidth = inst->mfTextHeight = 0.0f;
        inst->mnMaxScroll = 1;
        item->meFlags |= kOvoTextUpToDate;
        return;
    }
    const TextFormat* format = item->mpMyTextFormat;
    OvoAllocateStringParameters p;
    if (format && format->pFontName.GetLength() > 0) {
        p.szFontName = format->pFontName.c_str();
    } else if (item->mnFontID >= 0) {
        // A font id naming no font gives no name rather than a stray string.
        const OvoCharacterFont* font = FontAt(MovieOfClip(parent), item->mnFontID);
        p.szFontName = font ? font->szName.get() : nullptr;
    }
    p.x0 = item->mfLeft;
    p.y0 = item->mfTop;
    p.x1 = item->mfRight;
    p.y1 = item->mfBottom;
    p.eAlignment = OvoStringAlignment(item->meAlignment);
    p.eBoxAlignment = OvoStringAlignment(item->meBoxAlignment);
    p.bMultiline = item->mbMultiline;
    p.bWordWrap = item->mbWordWrap;
    p.nColour = format && format->nColor != -1 ? uint32_t(format->nColor) | 0xFF000000u : item->mnColour;
    p.nBackColor = item->mnBackColor;
    p.nBorderColor = item->mnBorderColor;
    p.bBackground = item->mbBackground;
    p.bBorder = item->mbBorder;
    p.fFontHeight = item->mfFontSize;
    p.nLineOffset = (unsigned long)(item->mnScroll);
    p.szString = item->mTextValue.c_str();
    p.eFlags = item->meFlags;
    p.nFontStyle = format && format->nFontStyle != TextFormat::kStyleUnset ? format->nFontStyle : 0;
    p.nIndent = format ? format->nIndent : -1;
    p.nLeftMargin = format ? format->nLeftMargin : -1;
    p.nRightMargin = format ? format->nRightMargin : -1;
    p.fTextWidth = inst->mfTextWidth;
    p.fTextHeight = inst->mfTextHeight;
    p.fStrLen = inst->mfLength;
    p.nMaxScroll = (unsigned long)(inst->mnMaxScroll);
    p.pCurrString = item->GetZID();
    const OvoAllocateStringParameters in = p;
    void* text = gOvoFuncs.pfnAllocateString ? gOvoFuncs.pfnAllocateString(&p) : nullptr;
    item->SetZID(text);
    if (autoSized) {
        const float w = item->mfRight - item->mfLeft, grown = p.x1 - p.x0;
        const float tx = item->GetPositionMatrixConst().tx;
        if (item->meBoxAlignment == OvoStringAlignment_Center) SetProceduralProperty(kProp_X, tx - (grown - w) / 2.0f, true);
        else if (item->meBoxAlignment == OvoStringAlignment_Right) SetProceduralProperty(kProp_X, tx - (grown - w), true);
    }
    if (p.x0 != in.x0) item->mfLeft = p.x0;
    if (p.y0 != in.y0) item->mfTop = p.y0;
    if (p.x1 != in.x1) item->mfRight = p.x1;
    if (p.y1 != in.y1) item->mfBottom = p.y1;
    if (p.nMaxScroll != in.nMaxScroll) {
        inst->mnMaxScroll = int32_t(std::min<unsigned long>(p.nMaxScroll, INT32_MAX));
        if (item->mnScroll > inst->mnMaxScroll) item->mnScroll = inst->mnMaxScroll;
    }
    if (p.fTextWidth != in.fTextWidth) inst->mfTextWidth = p.fTextWidth;
    if (p.fTextHeight != in.fTextHeight) inst->mfTextHeight = p.fTextHeight;
    if (p.fStrLen != in.fStrLen) inst->mfLength = p.fStrLen;
    item->meFlags |= kOvoTextUpToDate;
}

void OvoCIH::DeallocAssetStringRecursive() {
    if (OvoRenderItemDynamicText* item = ItemOf(this)) {
        if (item->GetZID() && item->GetZID() != sEmptyAssetString)
            item->meFlags = (item->meFlags & ~kOvoTextUpToDate) | kOvoTextRemake | kOvoTextLayout;
        item->SetZID(nullptr);
        return;
    }
    const OvoCharacterInst* inst = mpCharacterInst;
    if (!inst || (inst->GetType() != OvoCharacterInstType_Sprite && inst->GetType() != OvoCharacterInstType_Animation))
        return;
    // Children do not change while their strings go, so a plain walk is safe; the depth is
    // bounded by the nesting limit of placements.
    for (OvoCIH* child = GetFirstChild(); child; child = child->mpNext) child->DeallocAssetStringRecursive();
}

// --- members ------------------------------------------------------------------------------------

namespace {

OvoValue* Or(OvoValue* v) { return v ? v : gpUndefinedValue; }
OvoValue* Integer(int32_t n) { return Or(OvoInteger::Create(n)); }
OvoValue* Number(float f) { return Or(OvoFloat::Create(f)); }
OvoValue* Boolean(bool b) { return Or(OvoBoolean::Create(b)); }
OvoValue* String(const char* text) { return Or(OvoString::Create(text)); }

bool Stale(const OvoRenderItemDynamicText* item) { return (item->meFlags & kOvoTextLayout) != 0; }

void UpdateIfStale(OvoCIH* field, OvoRenderItemDynamicText* item) {
    if (Stale(item)) field->EnsureStringAllocated(field->mpParent);
}

const char* AutoSizeName(int32_t mode) {
    switch (mode) {
        case OvoStringAlignment_Left: return "left";
        case OvoStringAlignment_Right: return "right";
        case OvoStringAlignment_Center: return "center";
        default: return "none";
    }
}

// _width and _height: the box while it is not auto-sized or wraps, else the text plus margins.
OvoValue* Extent(OvoCIH* field, OvoRenderItemDynamicText* item, bool width) {
    UpdateIfStale(field, item);
    const OvoCharacterTextInst* inst = TextInstOf(field);
    if (item->meBoxAlignment == OvoStringAlignment_None || item->mbWordWrap) {
        OvoRect r;
        field->GetBoundingRect(&r);
        return Number(std::max(0.0f, width ? r.right - r.left : r.bottom - r.top));
    }
    return Number((width ? inst->mfTextWidth : inst->mfTextHeight) + 4.0f);
}

}  // namespace

OvoValue* OvoTextMemberLookup(OvoCIH* field, const QeStringC& name) {
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item) return nullptr;
    const OvoCharacterTextInst* inst = TextInstOf(field);
    switch (TextMembersIndex::Code(name.c_str())) {
        case kT_autoSize: return String(AutoSizeName(item->meBoxAlignment));
        case kT_background: return Boolean(item->mbBackground);
        case kT_border: return Boolean(item->mbBorder);
        case kT_multiline: return Boolean(item->mbMultiline);
        case kT_wordWrap: return Boolean(item->mbWordWrap);
        case kT_mouseWheelEnabled: return Boolean(item->mbMouseWheelEnabled);
        case kT_backgroundColor: return Integer(int32_t(inst->GetBackgroundColor() & 0xFFFFFF));
        case kT_borderColor: return Integer(int32_t(inst->GetBorderColor() & 0xFFFFFF));
        case kT_textColor: return Integer(int32_t(item->mnColour & 0xFFFFFF));
        case kT_length: OvoTextUpdateText(field); return Integer(item->mTextValue.GetLength());
        case kT_maxChars: return gpUndefinedValue;
        case kT_maxscroll: UpdateIfStale(field, item); return Integer(inst->mnMaxScroll);
        case kT_scroll: UpdateIfStale(field, item); return Integer(item->mnScroll);
        case kT_text: OvoTextUpdateText(field); return String(item->mTextValue.c_str());
        case kT_textHeight:
        case kT_textWidth: {
            if (item->mTextValue.GetLength() == 0) return Number(0.0f);
            UpdateIfStale(field, item);
            const OvoCharacterTextInst* after = TextInstOf(field);
            return Number(TextMembersIndex::Code(name.c_str()) == kT_textWidth ? after->mfTextWidth : after->mfTextHeight);
        }
        case kT_type: return String("dynamic");
        case kT_variable: return item->mVarValue.GetLength() ? String(item->mVarValue.c_str()) : gpUndefinedValue;
        case kT_height: return Extent(field, item, false);
        case kT_width: return Extent(field, item, true);
        default: return nullptr;  // hscroll and the rest: the clip members
    }
}

int OvoTextMemberSet(OvoCIH* field, const QeStringC& name, OvoValue* value) {
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item || !value) return -1;
    OvoCharacterTextInst* inst = TextInstOf(field);
    switch (TextMembersIndex::Code(name.c_str())) {
        case kT_autoSize: {
            QeStringC mode;
            value->toString(mode);
            mode.MakeLower();
            const bool off = mode == "false" || mode == "none";
            item->meFlags |= item->meBoxAlignment == OvoStringAlignment_None && !off ? kOvoTextAutoSizeOn : kOvoTextAutoSize;
            if (mode == "left" || mode == "true") item->meBoxAlignment = OvoStringAlignment_Left;
            else if (mode == "center") item->meBoxAlignment = OvoStringAlignment_Center;
            else if (mode == "right") item->meBoxAlignment = OvoStringAlignment_Right;
            else if (off) item->meBoxAlignment = OvoStringAlignment_None;
            Changed(item, kOvoTextLayout);
            return 1;
        }
        case kT_background: item->mbBackground = value->toBool(); Changed(item, kOvoTextBackground); return 1;
        case kT_border: item->mbBorder = value->toBool(); Changed(item, kOvoTextBorder); return 1;
        case kT_backgroundColor:
            inst->SetBackgroundColor(uint32_t(value->toInteger()));
            Changed(item, kOvoTextBackColour);
            return 1;
        case kT_borderColor:
            inst->SetBorderColor(uint32_t(value->toInteger()));
            Changed(item, kOvoTextBorderColour);
            return 1;
        case kT_hscroll:
        case kT_maxChars:
        case kT_type: return 1;
        case kT_multiline: item->mbMultiline = value->toBool(); return -1;  // also kept as a member
        case kT_scroll: {
            const int64_t wanted = value->toInteger();
            UpdateIfStale(field, item);
            const int32_t scroll = int32_t(std::max<int64_t>(1, std::min<int64_t>(wanted, inst->mnMaxScroll)));
            if (scroll != item->mnScroll) {
                item->mnScroll = scroll;
                Changed(item, kOvoTextContent | kOvoTextLayout);
            }
            return -1;
        }
        case kT_text: {
            QeStringC text;
            value->toString(text);
            if (text == item->mTextValue) return 1;
            item->mTextValue = text;
            if (item->mVarValue.GetLength() > 0)
                if (OvoString* s = OvoString::Create(text.c_str()))
                    gOvoActionInterpreter.setVariable(OwnerOf(field), nullptr, item->mVarValue, s, true, true, false);
            Changed(item, kOvoTextContent | kOvoTextLayout);
            return 1;
        }
        case kT_textColor: {
            const uint32_t colour = uint32_t(value->toInteger()) | 0xFF000000u;
            item->mnColour = colour;
            Changed(item, kOvoTextColour);
            if (item->mpMyTextFormat) item->mpMyTextFormat->nColor = int32_t(colour & 0xFFFFFF);
            return 1;
        }
        case kT_variable: {
            QeStringC variable;
            value->toString(variable);
            if (variable == item->mVarValue) return 1;
            item->mVarValue = variable;
            OvoTextSetText(field);
            Changed(item, kOvoTextContent | kOvoTextLayout);
            return 1;
        }
        case kT_wordWrap: item->mbWordWrap = value->toBool(); Changed(item, kOvoTextWordWrap | kOvoTextLayout); return 1;
        case kT_height:
        case kT_width: {
            if (!value->getIsDefined()) return 0;
            const float v = value->toFloat();
            if (v < 0) return 1;
            const bool width = TextMembersIndex::Code(name.c_str()) == kT_width;
            if (width) item->mfRight = item->mfLeft + v;
            else item->mfBottom = item->mfTop + v;
            Changed(item, (width ? kOvoTextWidth : kOvoTextHeight) | kOvoTextLayout);
            return 1;
        }
        default: return -1;
    }
}

// --- methods ------------------------------------------------------------------------------------

namespace {

OvoValue* Arg(int argCount, int i) { return i < argCount ? OvoInterp::Peek(i) : nullptr; }

OvoCIH* ClipOf(OvoValue* v) {
    return v && v->getType() == OvoVFT_CharacterInstHandle && v->getIsDefined() ? v->c_cih() : nullptr;
}

// The field's own format, made empty first when it has none; null when the pool is out.
TextFormat* FormatOf(OvoRenderItemDynamicText* item) {
    if (!item->mpMyTextFormat) item->SetTextFormat(NewTextFormat(TextFormat()));
    return item->mpMyTextFormat;
}

// The font name the field's character names, or null when its id is not a font of the movie.
const char* CharacterFontName(const OvoRenderItemDynamicText* item) {
    const OvoCharacter* c = item->GetCharacter();
    const OvoCharacterFont* font = c ? FontAt(OvoCharacterRoot(c), item->mnFontID) : nullptr;
    return font ? font->szName.get() : nullptr;
}

}  // namespace

OvoValue* OvoMethod_createTextField(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    int32_t depth;
    if (!clip || n != 6 || !OvoDepthFromScript(Arg(n, 1)->toInteger(), kOvoScriptDepthBase, &depth)) return gpUndefinedValue;
    OvoCharacter* templ = OvoCharacterHelper::GetOvoTextCharacter();
    if (!templ) return gpUndefinedValue;
    QeStringC name;
    Arg(n, 0)->toString(name);
    OvoCIH* made = clip->InsertChild(nullptr, templ, depth, &name, nullptr);
    OvoRenderItemDynamicText* item = ItemOf(made);
    if (!item) return gpUndefinedValue;
    item->mbCreatedDynamic = true;
    item->SetIsVisible(true);
    item->meFlags |= kOvoTextRemake | kOvoTextLayout;
    made->SetProceduralProperty(OvoCIH::kProp_X, Arg(n, 2)->toFloat() + 2.0f, false);
    made->SetProceduralProperty(OvoCIH::kProp_Y, Arg(n, 3)->toFloat() + 2.0f, false);
    item->mfRight = item->mfLeft + Arg(n, 4)->toFloat();
    item->mfBottom = item->mfTop + Arg(n, 5)->toFloat();
    return gpUndefinedValue;
}

OvoValue* OvoMethod_setTextFormat(OvoValue* self, int n) {
    OvoRenderItemDynamicText* item = ItemOf(ClipOf(self));
    if (!item || n < 1 || n > 3) return gpUndefinedValue;
    OvoValue* a = Arg(n, 0);
    if (!a || a->getType() != OvoVFT_TextFormat || !a->getIsDefined()) return gpUndefinedValue;
    const TextFormat& given = static_cast<OvoTextFormat*>(a)->mTextFormat;
    const bool had = item->mpMyTextFormat != nullptr;
    const uint32_t oldStyle = had ? item->mpMyTextFormat->nFontStyle : 0;
    if (!had) item->SetTextFormat(NewTextFormat(given));
    else item->mpMyTextFormat->copyTextFormatObj(given);
    TextFormat* mine = item->mpMyTextFormat;
    if (!mine) return gpUndefinedValue;
    mine->nFontStyle = had ? oldStyle | given.nFontStyle : given.nFontStyle;
    if (given.pFontName.GetLength() > 0) mine->pFontName = given.pFontName;
    if (given.nColor != -1) Changed(item, kOvoTextFormatLook | kOvoTextColour);
    if (given.fSize != -1.0f) {
        item->mfFontSize = given.fSize <= 0 ? 1.0f : given.fSize;
        Changed(item, kOvoTextFormatLook | kOvoTextLayout);
    }
    if (given.eAlignment != OvoStringAlignment_None) {
        item->meAlignment = int32_t(given.eAlignment);
        Changed(item, kOvoTextAlignment | kOvoTextLayout);
    }
    // From now on the format's font name wins over the character's font.
    item->mnFontID = -1;
    return gpUndefinedValue;
}

OvoValue* OvoMethod_getNewTextFormat(OvoValue* self, int n) {
    OvoCIH* field = ClipOf(self);
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item || n != 0) return gpUndefinedValue;
    const TextFormat* mine = FormatOf(item);
    OvoTextFormat* result = mine ? OvoTextFormat::Create() : nullptr;
    if (!result) return gpUndefinedValue;
    result->mTextFormat = *mine;
    TextFormat& f = result->mTextFormat;
    if (f.nColor == -1) f.nColor = int32_t(item->mnColour);
    const char* font = CharacterFontName(item);
    f.pFontName = QeStringC(font ? font : "");
    f.eAlignment = OvoStringAlignment(item->meAlignment);
    f.fSize = item->mfFontSize;
    return result;
}

OvoValue* OvoMethod_getTextFormat(OvoValue* self, int n) {
    OvoCIH* field = ClipOf(self);
    OvoRenderItemDynamicText* item = ItemOf(field);
    if (!item || n >= 3) return gpUndefinedValue;
    const TextFormat* mine = FormatOf(item);
    OvoTextFormat* result = mine ? OvoTextFormat::Create() : nullptr;
    if (!result) return gpUndefinedValue;
    TextFormat& f = result->mTextFormat;
    f = *mine;
    f.nFontStyle |= TextFormat::kItalicSet | TextFormat::kUnderlineSet | TextFormat::kBoldSet;
    if (f.nColor == -1) f.nColor = int32_t(item->mnColour & 0xFFFFFF);
    if (const char* font = CharacterFontName(item)) f.pFontName = QeStringC(font);
    f.eAlignment = OvoStringAlignment(item->meAlignment);
    f.fSize = item->mfFontSize;
    return result;
}
