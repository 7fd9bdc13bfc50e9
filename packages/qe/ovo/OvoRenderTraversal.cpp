#include "ovo/OvoRenderTraversal.h"

#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCXForm.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderList.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ovo/OvoRenderingContext.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextField.h"
#include "ztcore/ConsoleAddress.h"

uint32_t suCurrentRenderAnimLevel = 0;
uint32_t gOvoOptFlags = 0;
uint32_t gnOvoSkippedSubtrees = 0;

namespace {

constexpr float kDegreesToRadians = 0.0174532905f;
constexpr uint32_t kCustomControlKind = OvoCharacterType_CustomControl;
constexpr int kLevels = 32;

bool sReportedDeep = false;
bool sReportedContext = false;
// Which clip-stack entries saved the rendering context (legacy mode), so that each pop restores
// only what its push saved; glyph pushes save nothing.
constexpr uint32_t kMaxClipDepth = 256;
bool sSavedContext[kMaxClipDepth] = {};

bool Legacy() { return (gOvoOptFlags & kOvoOptClipStack) == 0; }

// Legacy mode: the context saved for the entry just pushed at `depth`; false (the entry popped
// again, reported once) when the context's stacks are full.
bool SaveContext() {
    const uint32_t depth = uint32_t(OvoMath::m_nStackCount);
    if (depth >= kMaxClipDepth || !gpRenderingContext->Save()) {
        OvoMath::ClipStackPop();
        ++gnOvoSkippedSubtrees;
        if (!sReportedContext) {
            sReportedContext = true;
            if (gOvoFuncs.pfnDebugPrint)
                gOvoFuncs.pfnDebugPrint("Ovo: clips nested deeper than the rendering context's stacks are not drawn\n");
        }
        return false;
    }
    sSavedContext[depth] = true;
    return true;
}

// A full stack skips the subtree; the first time is reported.
void ReportFullStack() {
    ++gnOvoSkippedSubtrees;
    if (sReportedDeep) return;
    sReportedDeep = true;
    if (gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("Ovo: clips nested deeper than the clip stack are not drawn\n");
}

ClipTransform_t* PushEntry() {
    ClipTransform_t* t = OvoMath::ClipStackPush();
    if (!t && OvoMath::m_pStackBase) ReportFullStack();
    return t;
}

uint32_t Channel(uint32_t word, int c) { return (word >> (24 - 8 * c)) & 255u; }
uint32_t Clamp(int64_t v) { return v < 0 ? 0u : v > 255 ? 255u : uint32_t(v); }

OvoRenderableGeometry* GeometryOf(const OvoCharacter* c) {
    if (!c || uint32_t(c->eType) != OvoCharacterType_Shape) return nullptr;
    const uint32_t address = static_cast<const OvoCharacterShape*>(c)->pRenderUnit;
    return address ? static_cast<OvoRenderableGeometry*>(zt::core::FromConsoleAddress(address)) : nullptr;
}

OvoCharacter* CharacterAtAddress(uint32_t address) {
    return address ? static_cast<OvoCharacter*>(zt::core::FromConsoleAddress(address)) : nullptr;
}

// A shape drawn at the current top (the glyphs and morph ends).
void AddShape(OvoRenderItem* item, const OvoCharacter* shape, int32_t op, uint32_t m) {
    if (OvoRenderableGeometry* g = GeometryOf(shape)) OvoAddRenderElement(item, g, nullptr, op, m);
}

void DrawChain(OvoCIH* first, int32_t op, uint32_t m, const OvoCIH* last);

// A handle inside a mask or a clip layer: no visibility, mask or clip tests.
void DrawPlain(OvoCIH* h, int32_t op, uint32_t m) {
    OvoRenderItem* item = h->GetRenderItem();
    if (!item) return;
    OvoCIH* first = h->GetFirstChild();
    if (!first || item->GetCharacterType() == kCustomControlKind) {
        item->Render(op, m, h);
        return;
    }
    if (!item->PushRenderData()) return;
    void* e = PushEffectRenderElement(h, item);
    item->Render(op, m, h);
    DrawChain(first, op, m, nullptr);
    PopEffectRenderElement(item, e);
    item->PopRenderData();
}

// From first through last (to the end of the chain when none).
void DrawChain(OvoCIH* first, int32_t op, uint32_t m, const OvoCIH* last) {
    for (OvoCIH* h = first; h; h = h->mpNext) {
        DrawPlain(h, op, m);
        if (h == last) break;
    }
}

// A mask object with its subtree, under its absolute push.
void DrawMask(OvoCIH* mask, OvoRenderItem* item, int32_t op, uint32_t m) {
    // Kinds without an absolute push of their own draw at the current top.
    const bool pushed = item->PushRenderDataAbsolute();
    void* e = PushEffectRenderElement(mask, item);
    DrawChain(mask, op, m, mask);
    PopEffectRenderElement(item, e);
    if (pushed) item->PopRenderData();
}

void WalkOne(OvoCIH* h, int32_t op, uint32_t& m, uint32_t levelMask, bool isLevelList, OvoCIH*& Q, OvoCIH*& E,
             OvoCIH*& next);

}  // namespace

void OvoComposeColour(uint32_t parentMul, uint32_t parentAdd, const OvoCXForm& child, uint32_t& mul, uint32_t& add) {
    mul = add = 0;
    for (int c = 0; c < 4; ++c) {
        const int shift = 24 - 8 * c;
        mul |= Clamp(int64_t(Channel(parentMul, c)) * int64_t(child.scale.GetValue(c)) / 255) << shift;
        add |= Clamp(int64_t(Channel(parentAdd, c)) + int64_t(child.translate.GetValue(c))) << shift;
    }
}

bool OvoPushMatrices(const OvoRenderItem& item) {
    const ClipTransform_t* p = OvoMath::_ClipStackGetTop();
    ClipTransform_t* t = PushEntry();
    if (!t) return false;
    if (Legacy() && !SaveContext()) return false;
    float* e = OvoMath::Elements(t->Pos44);
    OvoMath::MatConvert(&t->Pos44, &item.GetPositionMatrixConst());
    const float tx = e[12], ty = e[13];
    if (const float y = item.GetYRotation(); y != 0.0f) {
        OvoMath::Mat44_t r;
        OvoMath::MatRotateYAxis(&r, y * kDegreesToRadians);
        OvoMath::MatMul3d(&t->Pos44, &r, &t->Pos44);
    }
    if (const float x = item.GetXRotation(); x != 0.0f) {
        OvoMath::Mat44_t r;
        OvoMath::MatRotateXAxis(&r, x * kDegreesToRadians);
        OvoMath::MatMul3d(&t->Pos44, &r, &t->Pos44);
    }
    e[12] = tx;
    e[13] = ty;
    e[14] = item.GetZPosition();
    if (Legacy()) {
        OvoRenderingContext& context = *gpRenderingContext;
        context.appendColourTransform(item.HasColorMatrix() ? &item.GetColorMatrixConst() : &gIdentityCXForm);
        OvoMath::MatMul3d(&context.mVertexMatrix, &context.mVertexMatrix, &t->Pos44);  // the local matrix first
    }
    OvoMath::MatMul3d(&t->Pos44, &p->Pos44, &t->Pos44);
    if (!item.HasColorMatrix() || item.GetColorMatrixConst().IsIdentity()) {
        t->vColorMul4 = p->vColorMul4;
        t->vColorAdd4 = p->vColorAdd4;
    } else {
        OvoComposeColour(p->vColorMul4, p->vColorAdd4, item.GetColorMatrixConst(), t->vColorMul4, t->vColorAdd4);
    }
    return true;
}

bool OvoPushMatricesAbsolute(const OvoRenderItem& item) {
    const ClipTransform_t* p = OvoMath::_ClipStackGetTop();
    ClipTransform_t* t = PushEntry();
    if (!t) return false;
    if (Legacy() && !SaveContext()) return false;
    const float z = OvoMath::Elements(p->Pos44)[14];
    OvoMath::MatConvert(&t->Pos44, item.GetMaskMatrix() ? item.GetMaskMatrix() : &gIdentityMatrix);
    if (Legacy()) {
        gpRenderingContext->appendColourTransform(item.HasColorMatrix() ? &item.GetColorMatrixConst() : &gIdentityCXForm);
        OvoMath::MatConvert(&gpRenderingContext->mVertexMatrix, item.GetMaskMatrix() ? item.GetMaskMatrix() : &gIdentityMatrix);
    }
    OvoMath::Elements(t->Pos44)[14] = z;
    // The mask's own colour is applied once, by its own push under this one; the masked
    // clip's colours never reach it.
    t->vColorMul4 = 0xFFFFFFFFu;
    t->vColorAdd4 = 0;
    return true;
}

bool OvoPushGlyph(const OvoMatrix& matrix, const OvoCXForm& cxform) {
    const ClipTransform_t* p = OvoMath::_ClipStackGetTop();
    ClipTransform_t* t = PushEntry();
    if (!t) return false;
    if (const uint32_t depth = uint32_t(OvoMath::m_nStackCount); depth < kMaxClipDepth) sSavedContext[depth] = false;
    OvoMath::MatConvert(&t->Pos44, &matrix);
    OvoMath::MatMul2d(&t->Pos44, &p->Pos44, &t->Pos44);  // a parent's Z and rotations stay out
    OvoComposeColour(p->vColorMul4, p->vColorAdd4, cxform, t->vColorMul4, t->vColorAdd4);
    return true;
}

void OvoPopMatrices() {
    const uint32_t depth = uint32_t(OvoMath::m_nStackCount);
    if (depth < kMaxClipDepth && sSavedContext[depth]) {
        sSavedContext[depth] = false;
        gpRenderingContext->Restore();
    }
    OvoMath::ClipStackPop();
}

namespace {

// An element at the clip stack's top and the walk's level; nothing without a stack.
void AddAtTop(OvoRenderItem* item, IOvoRenderable* renderable, OvoRenderableGeometry* geometry, int32_t op, uint32_t m,
              void* effect) {
    const ClipTransform_t* top = OvoMath::_ClipStackGetTop();
    if (!top) return;
    OvoRenderInfo info;
    info.mTransform = *top;
    info.mnLevel = suCurrentRenderAnimLevel;
    info.mnMaskDepth = m;
    info.meMaskOper = OvoMaskRenderOperation(op);
    info.mpEffect = effect;
    if (Legacy() && gpfnOvoLegacyElementObserver) gpfnOvoLegacyElementObserver(info, *gpRenderingContext);
    OvoRenderList::Add(info, item, renderable, geometry);
}

// Effect elements sit at mask depth 0 whatever the walk's mask.
void AddEffectElement(void* effect, OvoMaskRenderOperation op) { AddAtTop(nullptr, nullptr, nullptr, op, 0, effect); }

}  // namespace

void OvoAddRenderElement(OvoRenderItem* item, IOvoRenderable* renderable, OvoRenderableGeometry* geometry, int32_t op,
                         uint32_t m) {
    AddAtTop(item, renderable, geometry, op, m, nullptr);
}

void* PushEffectRenderElement(OvoCIH* handle, OvoRenderItem*) {
    const OvoCharacterInst* inst = handle ? handle->mpCharacterInst : nullptr;
    if (!inst || !(inst->mbHasBlendMode || inst->mbHasFilters) || !gOvoFuncs.pfnCreateEffect) return nullptr;
    OvoEffectData data;
    data.mnBlendMode = inst->GetBlendMode();
    if (inst->mpNativeHash) data.pFiltersArray = inst->mpNativeHash->Lookup(QeStringC("filters"));
    void* effect = gOvoFuncs.pfnCreateEffect(data, handle);
    if (effect) AddEffectElement(effect, OvoMaskRenderOperation_Add);
    return effect;
}

void PopEffectRenderElement(OvoRenderItem*, void* effect) {
    if (effect) AddEffectElement(effect, OvoMaskRenderOperation_Subtract);
}

// --- the main walk ------------------------------------------------------------------------------

namespace {

void WalkOne(OvoCIH* h, int32_t op, uint32_t& m, uint32_t levelMask, bool isLevelList, OvoCIH*& Q, OvoCIH*& E,
             OvoCIH*& next) {
    next = h->mpNext;
    OvoRenderItem* J = h->GetRenderItem();
    if (!J) return;
    const int32_t depth = h->GetDepth();
    if (isLevelList) {
        const uint32_t bit = uint32_t(depth) % 64;
        if (bit >= 32 || !(levelMask & (1u << bit))) return;
        suCurrentRenderAnimLevel = uint32_t(depth);
    }
    if (Q && Q->GetRenderItem() && Q->GetRenderItem()->mnClipDepth < depth) {
        m -= 1;
        DrawChain(Q, OvoMaskRenderOperation_Subtract, m, E);
        Q = E = nullptr;
    }
    if (!Q && J->mnClipDepth >= 0) {
        // The layer alone goes into the mask: siblings after it are its content, never mask.
        DrawPlain(h, OvoMaskRenderOperation_Add, m);
        Q = E = h;
        m += 1;
        return;
    }
    if (!J->GetIsVisible()) return;
    OvoCIH* K = J->GetHasMask() ? h->GetMask() : nullptr;
    OvoRenderItem* I = K ? K->GetRenderItem() : nullptr;
    if (I) {
        DrawMask(K, I, OvoMaskRenderOperation_Add, m);
        m += 1;
    }
    if (!J->GetIsMask()) {
        OvoCIH* first = h->GetFirstChild();
        if (first && J->GetCharacterType() != kCustomControlKind) {
            if (J->PushRenderData()) {
                void* e = PushEffectRenderElement(h, J);
                J->Render(op, m, h);
                OvoDecoupleTreeTraversal(first, op, m, levelMask, false);
                PopEffectRenderElement(J, e);
                J->PopRenderData();
            }
        } else {
            J->Render(op, m, h);
        }
    }
    if (I) {
        m -= 1;
        DrawMask(K, I, OvoMaskRenderOperation_Subtract, m);
    }
}

}  // namespace

void OvoDecoupleTreeTraversal(OvoCIH* first, int32_t op, uint32_t m, uint32_t levelMask, bool isLevelList) {
    OvoCIH* Q = nullptr;
    OvoCIH* E = nullptr;
    OvoCIH* next = nullptr;
    for (OvoCIH* h = first; h; h = next) WalkOne(h, op, m, levelMask, isLevelList, Q, E, next);
    if (Q) DrawChain(Q, OvoMaskRenderOperation_Subtract, m - 1, E);
}

void OvoRenderTraverseLevels(uint32_t levelMask) {
    if (!OvoMath::m_pStackBase) return;
    suCurrentRenderAnimLevel = 0;
    if (!OvoMath::ClipStackPush()) return;
    OvoMath::ClipStackMakeUnit();
    gpRenderingContext->Reset();
    // The levels are the level list in depth order; each is a chain of its own.
    for (int level = 0; level < kLevels; ++level) {
        if (OvoCIH* clip = OvoFindLevel(level)) {
            OvoCIH* Q = nullptr;
            OvoCIH* E = nullptr;
            OvoCIH* next = nullptr;
            uint32_t m = 0;
            WalkOne(clip, OvoMaskRenderOperation_None, m, levelMask, true, Q, E, next);
            if (Q) DrawChain(Q, OvoMaskRenderOperation_Subtract, m - 1, E);
        }
    }
    OvoMath::ClipStackPop();
}

// --- per-kind drawing ---------------------------------------------------------------------------

bool OvoRenderItemSpriteBase::PushRenderData() { return OvoPushMatrices(*this); }
bool OvoRenderItemSpriteBase::PushRenderDataAbsolute() { return OvoPushMatricesAbsolute(*this); }
void OvoRenderItemSpriteBase::PopRenderData() { OvoPopMatrices(); }

void OvoRenderItemShape::Render(int32_t op, uint32_t m, OvoCIH*) {
    if (!OvoPushMatrices(*this)) return;
    AddShape(this, mpCharacter, op, m);
    OvoPopMatrices();
}

void OvoRenderItemShape::LoadResourcesFromCharacter() {
    if (mpCharacter && uint32_t(mpCharacter->eType) == OvoCharacterType_Shape)
        OvoLoadResourcesFromCharacter(static_cast<OvoCharacterShape*>(mpCharacter));
}

void OvoRenderItemMorph::Render(int32_t op, uint32_t m, OvoCIH*) {
    if (!mpCharacter || uint32_t(mpCharacter->eType) != OvoCharacterType_Morph) return;
    const auto* morph = static_cast<const OvoCharacterMorph*>(mpCharacter);
    if (!OvoPushMatrices(*this)) return;
    // Each end fades by the ratio in its own element; the host's colour state is not touched.
    const float r = fRatio < 0.0f ? 0.0f : fRatio > 1.0f ? 1.0f : fRatio;
    const int32_t fades[2] = {int32_t(255.0f - 255.0f * r), int32_t(255.0f * r)};
    const uint32_t ends[2] = {morph->pStartCharacter, morph->pEndCharacter};
    for (int i = 0; i < 2; ++i) {
        OvoCXForm fade(&gIdentityCXForm);
        fade.scale.SetValue(0, fades[i]);
        if (OvoPushGlyph(gIdentityMatrix, fade)) {
            // the glyph push keeps only 2D: start from the morph's full entry instead
            ClipTransform_t* t = OvoMath::_ClipStackGetTop();
            t->Pos44 = (t - 1)->Pos44;
            AddShape(this, CharacterAtAddress(ends[i]), op, m);
            OvoPopMatrices();
        }
    }
    OvoPopMatrices();
}

void OvoRenderItemStaticText::Render(int32_t op, uint32_t m, OvoCIH*) {
    if (!mpCharacter || uint32_t(mpCharacter->eType) != OvoCharacterType_StaticText) return;
    const auto* text = static_cast<const OvoCharacterStaticText*>(mpCharacter);
    const OvoCharacterAnimation* root = OvoCharacterRoot(mpCharacter);
    if (!OvoPushMatrices(*this)) return;
    // The legacy context also takes the text's own matrix, and each record's colour for its glyphs;
    // the clip stack's glyph matrices leave the text's matrix out.
    const bool legacy = Legacy() && gpRenderingContext->Save();
    if (legacy) {
        const OvoMatrix own{text->matrix.a, text->matrix.b, text->matrix.c, text->matrix.d, text->matrix.tx, text->matrix.ty};
        OvoMath::Mat44_t m44;
        OvoMath::MatConvert(&m44, &own);
        OvoMath::MatMul3d(&gpRenderingContext->mVertexMatrix, &gpRenderingContext->mVertexMatrix, &m44);
    }
    float advance = 0.0f, x = -1.0e8f, y = -1.0e8f, scale = 1.0f;
    const OvoCharacterStaticTextRecords* records = text->aRecords.get();
    for (int32_t r = 0; records && r < text->nFontRecords; ++r) {
        const OvoCharacterStaticTextRecords& rec = records[r];
        const OvoCXForm cxform(&rec.cxform);
        const OvoCXForm savedColour = gpRenderingContext->mColourTransform;
        if (legacy) gpRenderingContext->appendColourTransform(&cxform);
        const float fx = rec.fXOffset, fy = rec.fYOffset;
        if (fx != x || fy != y) advance = 0.0f;
        x = fx;
        y = fy;
        scale = rec.fScale;
        // A record naming no font, or a glyph past the font's, draws nothing for it; the pen
        // still moves so the glyphs after it keep their places.
        const OvoCharacter* fc = OvoCharacterAt(root, rec.nFontID);
        const auto* font = fc && uint32_t(fc->eType) == OvoCharacterType_Font ? static_cast<const OvoCharacterFont*>(fc) : nullptr;
        const OvoCharacterGlyphEntry* glyphs = rec.aGlyphs.get();
        for (int32_t g = 0; glyphs && g < rec.nGlyphs; ++g) {
            const int32_t index = glyphs[g].nIndex;
            if (font && index >= 0 && index < font->nGlyphs && font->apGlyphs) {
                const OvoMatrix matrix{scale, 0.0f, 0.0f, scale, x + advance, y};
                if (OvoPushGlyph(matrix, cxform)) {
                    AddShape(this, CharacterAtAddress(font->apGlyphs.get()[index]), op, m);
                    OvoPopMatrices();
                }
            }
            advance += float(int16_t(glyphs[g].nAdvance)) / 20.0f;
        }
        if (legacy) gpRenderingContext->mColourTransform = savedColour;
    }
    if (legacy) gpRenderingContext->Restore();
    OvoPopMatrices();
}

void OvoRenderItemDynamicText::Render(int32_t op, uint32_t m, OvoCIH* handle) {
    // A bound field follows its variable: a script that set it marks nothing stale.
    if (handle) OvoTextUpdateText(handle);
    void* text = GetZID();
    if (!text || text == OvoCIH::sEmptyAssetString || !(meFlags & kOvoTextUpToDate))
        if (handle) handle->EnsureStringAllocated(handle->mpParent);
    text = GetZID();
    if (!text || text == OvoCIH::sEmptyAssetString || !mpRenderString) return;
    if (!OvoPushMatrices(*this)) return;
    void* e = PushEffectRenderElement(handle, this);
    OvoAddRenderElement(this, mpRenderString, nullptr, op, m);
    PopEffectRenderElement(this, e);
    OvoPopMatrices();
}

// --- custom controls ----------------------------------------------------------------------------

OvoRenderItemCustomControl::OvoRenderItemCustomControl(const OvoRenderItemSpriteBase& sprite, int32_t tick)
    : OvoRenderItemKind(sprite.mpCharacter, tick) {
    CopyRenderDataFrom(sprite);
    if (sprite.mp3DRotation) {
        SetZPosition(sprite.GetZPosition());
        SetXRotation(sprite.GetXRotation());
        SetYRotation(sprite.GetYRotation());
    }
    mnDepth = sprite.mnDepth;
    mbIsMask = false;
    mbCreatedDynamic = sprite.mbCreatedDynamic;
    mnBlendMode = sprite.mnBlendMode;
}

OvoRenderItemCustomControl::OvoRenderItemCustomControl(const OvoRenderItemCustomControl& from, int32_t tick,
                                                       bool copyPlacement)
    : OvoRenderItemKind(from, tick, copyPlacement), m_szType(from.m_szType), m_szTarget(from.m_szTarget),
      m_szProperties(from.m_szProperties) {}

OvoRenderItemCustomControl::~OvoRenderItemCustomControl() {
    if (mpCustomControlRender) mpCustomControlRender->Release();
}

OvoRenderItemCustomControl* OvoRenderItemCustomControl::CopyFromSprite(const OvoRenderItemSpriteBase& sprite,
                                                                       int32_t tick) {
    return new OvoRenderItemCustomControl(sprite, tick);
}

bool OvoRenderItemCustomControl::SetZId(uint32_t zid) {
    if (mpCustomControlRender && mpCustomControlRender->mZid == zid) return true;
    if (mpCustomControlRender) mpCustomControlRender->Release();
    mpCustomControlRender = new OvoRenderableCustomControl(zid);
    return mpCustomControlRender != nullptr;
}

void OvoRenderItemCustomControl::Render(int32_t op, uint32_t m, OvoCIH* handle) {
    OvoCIH* first = handle ? handle->GetFirstChild() : nullptr;
    OvoRenderItem* firstItem = first ? first->GetRenderItem() : nullptr;
    if (!firstItem) return;
    if (!OvoPushMatrices(*this)) return;
    if (OvoPushMatrices(*firstItem)) {
        void* e = PushEffectRenderElement(handle, this);
        if (!mpCustomControlRender) SetZId(0);
        if (mpCustomControlRender && !(gOvoInitParms.bCustomControlUseZid && m_szType.c_str()[0] == 0))
            mpCustomControlRender->Set(m_szType.c_str(), m_szTarget.c_str(), m_szProperties.c_str());
        if (mpCustomControlRender)
            OvoAddRenderElement(this, mpCustomControlRender, GeometryOf(firstItem->mpCharacter), op, m);
        PopEffectRenderElement(this, e);
        OvoPopMatrices();
    }
    OvoPopMatrices();
}

// --- per-update tree processing -----------------------------------------------------------------

namespace {

OvoCharacterSpriteInstBase* SpriteOrMovie(OvoCIH* clip) {
    OvoCharacterInst* inst = clip->mpCharacterInst;
    if (!inst) return nullptr;
    const auto t = inst->GetType();
    return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation
               ? static_cast<OvoCharacterSpriteInstBase*>(inst)
               : nullptr;
}

uint32_t PlaceholderOf(OvoCIH* clip) {
    OvoCIH* first = clip->GetFirstChild();
    OvoRenderItem* item = first ? first->GetRenderItem() : nullptr;
    OvoRenderableGeometry* g = item ? GeometryOf(item->mpCharacter) : nullptr;
    return g ? g->mRenderUnit : 0;
}

bool Process(OvoCIH* clip) {
    OvoRenderItem* item = clip->GetRenderItem();
    if (!clip->mpCharacterInst || clip->GetCIHState() == 3 || !item || !item->GetIsVisible()) return false;
    bool any = ProcessCustomControls(clip);
    any = ProcessMaskMatricies(clip) || any;
    any = ProcessButtonState(clip) || any;
    const auto t = clip->mpCharacterInst->GetType();
    if (t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation || t == OvoCharacterInstType_Button ||
        t == OvoCharacterInstType_Level)
        for (OvoCIH* h = clip->GetFirstChild(); h; h = h->mpNext) any = Process(h) || any;
    return any;
}

}  // namespace

bool ProcessCustomControls(OvoCIH* clip) {
    OvoCharacterSpriteInstBase* inst = SpriteOrMovie(clip);
    if (!inst) return false;
    OvoNativeHash* members = inst->mpNativeHash;
    if (inst->mnIsCustomControl == 0) {
        if (members && members->Lookup(QeStringC("_type"))) inst->mnIsCustomControl = 1;
        else if (members && members->Lookup(QeStringC("_CustomControlType"))) inst->mnIsCustomControl = 3;
        else inst->mnIsCustomControl = 2;
    }
    if (inst->mnIsCustomControl == 2) return false;
    OvoRenderItem* item = inst->GetRenderItem();
    OvoRenderItemCustomControl* control = nullptr;
    if (item && item->GetCharacterType() == kCustomControlKind) {
        control = static_cast<OvoRenderItemCustomControl*>(item);
    } else if (item && item->GetCharacterType() == OvoCharacterType_Sprite) {
        control = OvoRenderItemCustomControl::CopyFromSprite(*static_cast<OvoRenderItemSpriteBase*>(item), gnCurrUpdateTick);
        if (!control) return false;
        inst->SetRenderItem(control);
        OvoItemMoved(clip);
    } else {
        return false;  // a root movie keeps its own item and draws as a movie
    }
    QeStringC target;
    if (OvoValue* v = gOvoActionInterpreter.getVariable(clip, nullptr, QeStringC("_target"), true, true, false))
        v->toString(target);
    const uint32_t placeholder = PlaceholderOf(clip);
    if (inst->mnIsCustomControl == 1) {
        if (!gOvoFuncs.pfnCustomControlUpdate ||
            gOvoFuncs.pfnCustomControlUpdate(reinterpret_cast<void*>(uintptr_t(placeholder))) == 1) {
            QeStringC properties;
            if (clip->urlEncodeCustomRender(properties)) control->m_szProperties = properties;
        }
        control->m_szTarget = target;
        QeStringC type;
        if (OvoValue* v = members ? members->Lookup(QeStringC("_type")) : nullptr) v->toString(type);
        control->m_szType = type;
    } else if (gOvoInitParms.bCustomControlUseZid && gOvoFuncs.pfnCreateCustomControlZid) {
        control->SetZId(gOvoFuncs.pfnCreateCustomControlZid(reinterpret_cast<void*>(uintptr_t(placeholder))));
    }
    return true;
}

bool ProcessMaskMatricies(OvoCIH* clip) {
    OvoRenderItem* item = clip->GetRenderItem();
    if (!item || !item->GetIsMask()) return false;
    if (item->GetColorMatrixConst().scale.GetValue(0) < 51)
        if (OvoCXForm* cx = item->GetColorMatrixWritable()) cx->scale.SetValue(0, 51);
    // The parent chain from the root down; the walk up is bounded by the clip nesting.
    OvoMatrix chain;
    if (clip->mpParent) OvoCIH::MultParentMatrix(clip->mpParent, chain);
    item->SetIsMask(true, &chain);
    return true;
}

bool ProcessButtonState(OvoCIH* clip) {
    if (!clip->mpCharacterInst || clip->mpCharacterInst->GetType() != OvoCharacterInstType_Button) return false;
    OvoMatrix global;
    OvoCIH::MultParentMatrix(clip, global);  // the button's own matrix innermost
    OvoTarget* target = GetTargetSim();
    if (target && target->mpPool) target->mpPool->AppendButtonToBIL(clip, global);
    return true;
}

void OvoProcessRenderTree() {
    OvoTarget* target = GetTargetSim();
    if (target && target->mpPool) target->mpPool->ClearBIL();
    for (int level = 0; level < kLevels; ++level)
        if (OvoCIH* clip = OvoFindLevel(level)) Process(clip);
}
