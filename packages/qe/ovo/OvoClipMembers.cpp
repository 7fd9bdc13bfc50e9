// The built-in members of clip handles: the transform and colour properties derived from the
// instance's matrix and colour transform, names and paths, blend modes, filters and the
// event-handler members that put a clip into the input set.

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoClipMethods.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoRenderingContext.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoGlobalFunctions.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/StringPool.h"

namespace {

constexpr float kEps = 0.0001f;
constexpr float kBig = 3.4028235e38f;
constexpr float kMinWidthScale = 1.13226f;  // percent: the smallest x or y scale a size may set

enum SpriteMember : int32_t {
    kM_x = 1, kM_y, kM_xscale, kM_yscale, kM_currentframe, kM_totalframes, kM_alpha, kM_visible, kM_width,
    kM_height, kM_rotation, kM_target, kM_framesloaded, kM_name, kM_droptarget, kM_url,
    kM_setInterval = 24, kM_clearInterval, kM_isNaN, kM_unescape, kM_escape, kM_Boolean, kM_blendMode = 30, kM_filters = 31,
    kM_z = 128, kM_xrotation = 129, kM_yrotation = 130,
    kM_onData = 200, kM_onEnterFrame = 203, kM_onKillFocus = 206, kM_onLoad = 207, kM_onSetFocus = 216,
    kM_onUnload = 217, kM_onMouseWheel = 218,
};

// Clip-event flags of the handler members, by id - 200.
constexpr uint32_t kEventFlags[19] = {
    0x100, 0x10000, 0x8000, 0x2, 0x40, 0x80, 0xFFFFFFFFu, 0x1, 0x10, 0x8,
    0x20, 0x400, 0x800, 0x1000, 0x4000, 0x2000, 0xFFFFFFFFu, 0x4, 0x80000,
};

const char* const kBlendNames[14] = {"normal", "layer",  "multiply", "screen",  "lighten", "darken",  "difference",
                                     "add",    "subtract", "invert", "alpha",   "erase",   "overlay", "hardlight"};

bool NoRotation(const OvoMatrix& m) { return std::fabs(m.b) < kEps && std::fabs(m.c) < kEps; }
float XScaleOf(const OvoMatrix& m) { return std::sqrt(m.a * m.a + m.b * m.b); }
float YScaleOf(const OvoMatrix& m) { return std::sqrt(m.c * m.c + m.d * m.d); }
float VectorLength(const OvoMatrix& m) { return m.b == 0 && m.c == 0 ? m.a : XScaleOf(m); }
float CosAngle(const OvoMatrix& m) { return m.b == 0 && m.c == 0 ? 1.0f : m.a / VectorLength(m); }

// outer after inner: first inner, then outer.
void ExpandBy(const OvoMatrix& m, const OvoRectBE& bounds, OvoRect* rect) {
    expandBoundingRect(OvoRect{float(bounds.fLeft), float(bounds.fTop), float(bounds.fRight), float(bounds.fBottom)}, &m, *rect);
}

bool IsEmpty(const OvoRect& r) { return r.left > r.right || r.top > r.bottom; }

bool HasMemberKinds(const OvoCharacterInst* inst) {  // sprites, movies, text and buttons
    if (!inst) return false;
    const OvoCharacterInstType t = inst->GetType();
    return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation || t == OvoCharacterInstType_Text ||
           t == OvoCharacterInstType_Button;
}

OvoValue* NewString(const QeStringC& text) {
    OvoString* s = OvoString::Create(text.c_str());
    return s ? static_cast<OvoValue*>(s) : gpUndefinedValue;
}

OvoValue* Number(float v) {
    OvoFloat* f = OvoFloat::Create(v);
    return f ? static_cast<OvoValue*>(f) : gpUndefinedValue;
}

// A new array of clones of the elements of from (plain objects cloned, others shared).
OvoArray* CloneArray(const OvoArray* from) {
    OvoArray* out = OvoArray::Create();
    if (!out || !from) return out;
    for (int32_t i = 0; i < from->mnLength; ++i) {
        OvoValue* e = from->get(i);
        if (e && e->getType() == OvoVFT_Object) {
            if (OvoObject* c = static_cast<OvoObject*>(e)->Clone(false)) e = c;
        }
        out->push(e);
    }
    return out;
}

OvoAnimationTarget* Pool() { return GetTargetSim() ? GetTargetSim()->mpPool : nullptr; }

}  // namespace

OvoNativeHash* OvoCIH::GetNativeHashVirtual() { return mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr; }
bool OvoCIH::ContainsNativeHashVirtual() const { return mpCharacterInst && mpCharacterInst->mpNativeHash; }

// The parent link holds no count here, so it is only traversed: a clip kept alive by a script
// keeps the clips above it, whose chains it is reached through.
void OvoCIH::RegisterReferences() {
    if (mpParent) {
        OvoValue* parent = mpParent;
        OvoValue::RegisterReference(this, &parent, "Parent", kOvoSlot_Traverse);
    }
    if (mpCharacterInst && mpCharacterInst->mpNativeHash) mpCharacterInst->mpNativeHash->RegisterReferences(this);
    if (OvoDisplayListState* children = GetDisplayListState()) children->RegisterReferences(this);
}

// The clip's own table, then the tables along the __proto__ links (a class prototype's handlers).
bool OvoCIH::HasEventMember(uint32_t flags) const {
    const OvoNativeHash* h = mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr;
    for (int steps = 0; h && steps < kOvoMaxProtoChain; ++steps) {
        if (h->nEventHandlers & flags) return true;
        h = h->mp__proto__ ? h->mp__proto__->GetNativeHashVirtual() : nullptr;
    }
    return false;
}

uint32_t OvoCIH::GetBlendModeValue(const QeStringC& name) {
    for (uint32_t i = 0; i < 14; ++i)
        if (strcasecmp(name.c_str(), kBlendNames[i]) == 0) return i + 1;
    return 1;
}

float OvoCIH::GetProceduralProperty(int p) const {
    const OvoRenderItem* item = GetRenderItem();
    const OvoMatrix& m = item ? item->GetPositionMatrixConst() : gIdentityMatrix;
    const OvoCXForm& cx = item ? item->GetColorMatrixConst() : gIdentityCXForm;
    OvoRect r;
    switch (p) {
        case kProp_X: return m.tx;
        case kProp_Y: return m.ty;
        case kProp_XScale: return NoRotation(m) ? 100.0f * m.a : 100.0f * XScaleOf(m);
        case kProp_YScale: return NoRotation(m) ? 100.0f * m.d : 100.0f * YScaleOf(m);
        case kProp_Width: GetBoundingRect(&r); return r.right - r.left < 0 ? 0.0f : r.right - r.left;
        case kProp_Height: GetBoundingRect(&r); return r.bottom - r.top < 0 ? 0.0f : r.bottom - r.top;
        case kProp_Rotation: {
            if (mbHasRot) return mfRot;
            if (NoRotation(m)) return 0.0f;
            float c = CosAngle(m);
            c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
            const float deg = std::acos(c) * 57.29578f;
            return m.b < 0 ? -deg : deg;
        }
        case kProp_Alpha: return 100.0f * float(cx.scale.GetValue(0)) / 255.0f;
        case kProp_TR: return float(cx.translate.GetValue(1));
        case kProp_TG: return float(cx.translate.GetValue(2));
        case kProp_TB: return float(cx.translate.GetValue(3));
        case kProp_Visible: return item && item->GetIsVisible() ? 1.0f : 0.0f;
        case kProp_Z: return item ? item->GetZPosition() : 0.0f;
        case kProp_YRot: return item ? item->GetYRotation() : 0.0f;
        case kProp_XRot: return item ? item->GetXRotation() : 0.0f;
        default: return -1.0f;
    }
}

void OvoCIH::SetProceduralProperty(int p, float v, bool fromScript) {
    OvoRenderItem* item = GetRenderItem();
    if (!item || p < 0 || p >= kProp_Number) return;
    if (p != kProp_Visible) mbASChange = fromScript ? 1 : 0;
    switch (p) {
        case kProp_Visible: item->SetIsVisible(v > 0.5f); return;
        case kProp_Z: item->SetZPosition(v); return;
        case kProp_YRot: item->SetYRotation(v); return;
        case kProp_XRot: item->SetXRotation(v); return;
        case kProp_Alpha:
        case kProp_TR:
        case kProp_TG:
        case kProp_TB: {
            OvoCXForm* cx = item->GetColorMatrixWritable();
            if (!cx) return;
            if (p == kProp_Alpha) {
                const float s = 255.0f * v / 100.0f;
                cx->scale.SetValue(0, v < 0 ? 0 : (s >= 255.0f ? 255 : int32_t(s)));
            } else {
                cx->translate.SetValue(p - kProp_TR + 1, v >= 255.0f ? 255 : (v <= 0 ? 0 : int32_t(v)));
            }
            return;
        }
        default: break;
    }
    OvoMatrix* m = item->GetPositionMatrixWritable();
    if (!m) return;
    switch (p) {
        case kProp_X: m->tx = v; break;
        case kProp_Y: m->ty = v; break;
        case kProp_XScale:
        case kProp_YScale: {
            float s = v / 100.0f;
            if (s == 0) s = kEps;
            const bool x = p == kProp_XScale;
            if (NoRotation(*m)) {
                (x ? m->a : m->d) = s;
            } else if (x) {
                const float len = XScaleOf(*m);
                m->a = s * m->a / len;
                m->b = s * m->b / len;
            } else {
                const float len = YScaleOf(*m);
                m->c = s * m->c / len;
                m->d = s * m->d / len;
            }
            break;
        }
        case kProp_Width:
        case kProp_Height: {
            if (v < 0) return;
            if (v == 0) v = kEps;
            const bool x = p == kProp_Width;
            OvoRect r;
            GetBoundingRect(&r);
            const float w = x ? r.right - r.left : r.bottom - r.top;
            if (w == 0) return;
            if (NoRotation(*m)) {
                float ratio = v / w;
                if (ratio < kEps) ratio = kEps;
                float percent = 100.0f * (x ? m->a : m->d) * ratio;
                if (percent < kMinWidthScale) percent = kMinWidthScale;
                SetProceduralProperty(x ? kProp_XScale : kProp_YScale, percent, true);
            } else {
                const float current = GetProceduralProperty(p);
                if (current == 0) return;
                float ratio = v / current;
                if (ratio < kEps) ratio = kEps;
                if (x) {
                    m->a *= ratio;
                    m->b *= ratio;
                } else {
                    m->c *= ratio;
                    m->d *= ratio;
                }
            }
            break;
        }
        case kProp_Rotation: {
            if (v > 180.0f || v < -180.0f) v = std::fmod(v, 360.0f);
            if (v > 180.0f) v -= 360.0f;
            mfRot = v;
            mbHasRot = true;
            const float sx = XScaleOf(*m), sy = YScaleOf(*m);
            const float t = v * 0.0174533f;
            m->a = sx * std::cos(t);
            m->b = sx * std::sin(t);
            m->c = -sy * std::sin(t);
            m->d = sy * std::cos(t);
            break;
        }
        default: break;
    }
}

void OvoCIH::ExtendBoundingRect(const OvoMatrix& parent, OvoRect* rect) const {
    if (!mpCharacterInst || IsLevelInst()) return;
    const OvoRenderItem* item = GetRenderItem();
    const OvoMatrix m = OvoMatrixConcat(parent, item ? item->GetPositionMatrixConst() : gIdentityMatrix);
    const OvoCharacter* ch = mpCharacterInst->mpCharacter;
    switch (mpCharacterInst->GetType()) {
        case OvoCharacterInstType_Sprite:
        case OvoCharacterInstType_Animation:
        case OvoCharacterInstType_Button:
            for (OvoCIH* c = GetFirstChild(); c; c = c->mpNext) c->ExtendBoundingRect(m, rect);
            return;
        case OvoCharacterInstType_Morph: return;
        case OvoCharacterInstType_Shape:
            if (ch) ExpandBy(m, static_cast<const OvoCharacterShape*>(ch)->rBounds, rect);
            return;
        case OvoCharacterInstType_Text:
            // Script may resize the box: the item holds the field's own bounds.
            if (item && item->meCharacterType == OvoCharacterType_Text) {
                const auto* text = static_cast<const OvoRenderItemDynamicText*>(item);
                OvoRectBE box;
                box.fLeft = text->mfLeft, box.fTop = text->mfTop, box.fRight = text->mfRight, box.fBottom = text->mfBottom;
                ExpandBy(m, box, rect);
            } else if (ch) {
                ExpandBy(m, static_cast<const OvoCharacterText*>(ch)->rBounds, rect);
            }
            return;
        case OvoCharacterInstType_StaticText:
            if (ch) ExpandBy(m, static_cast<const OvoCharacterStaticText*>(ch)->rBounds, rect);
            return;
        default: return;
    }
}

void OvoCIH::GetBoundingRect(OvoRect* rect) const {
    *rect = {kBig, kBig, -kBig, -kBig};
    ExtendBoundingRect(gIdentityMatrix, rect);
    if (IsEmpty(*rect)) *rect = {0, 0, 0, 0};
}

void OvoCIH::GetGlobalBoundingRect(OvoRect* rect) const {
    *rect = {kBig, kBig, -kBig, -kBig};
    OvoMatrix g = gIdentityMatrix;
    if (mpParent) MultParentMatrix(mpParent, g);
    ExtendBoundingRect(g, rect);
}

OvoValue* OvoCIH::objectMemberLookup(OvoValue*, const QeStringC* name) const {
    if (getType() == OvoVFT_CIHNone) return gpUndefinedValue;
    if (getType() != OvoVFT_CharacterInstHandle || !name) return nullptr;
    if (mpCharacterInst && mpCharacterInst->GetType() == OvoCharacterInstType_Text)
        if (OvoValue* v = OvoTextMemberLookup(const_cast<OvoCIH*>(this), *name)) return v;
    const int32_t id = SpriteMembersIndex::Code(name->c_str());
    const OvoCharacterSpriteInstBase* timeline =
        mpCharacterInst && (mpCharacterInst->GetType() == OvoCharacterInstType_Sprite ||
                            mpCharacterInst->GetType() == OvoCharacterInstType_Animation)
            ? static_cast<const OvoCharacterSpriteInstBase*>(mpCharacterInst)
            : nullptr;
    if (id >= 100 && id <= 131)
        if (OvoValue* method = OvoCIHNativeFunctionHelper::Lookup(id)) return method;
    switch (id) {
        case kM_x: return Number(GetProceduralProperty(kProp_X));
        case kM_y: return Number(GetProceduralProperty(kProp_Y));
        case kM_xscale: return Number(GetProceduralProperty(kProp_XScale));
        case kM_yscale: return Number(GetProceduralProperty(kProp_YScale));
        case kM_width: return Number(GetProceduralProperty(kProp_Width));
        case kM_height: return Number(GetProceduralProperty(kProp_Height));
        case kM_rotation: return Number(GetProceduralProperty(kProp_Rotation));
        case kM_alpha: return Number(GetProceduralProperty(kProp_Alpha));
        case kM_z: return Number(GetProceduralProperty(kProp_Z));
        case kM_xrotation: return Number(GetProceduralProperty(kProp_XRot));
        case kM_yrotation: return Number(GetProceduralProperty(kProp_YRot));
        case kM_visible: return OvoBoolean::Create(GetProceduralProperty(kProp_Visible) == 1.0f);
        case kM_currentframe: {
            OvoInteger* i = OvoInteger::Create(timeline ? timeline->mnFrame + 1 : 1);
            return i ? static_cast<OvoValue*>(i) : gpUndefinedValue;
        }
        case kM_totalframes:
        case kM_framesloaded: {
            const OvoMovie* movie = GetMovie();
            OvoInteger* i = OvoInteger::Create(movie ? int32_t(movie->nFrames) : 1);
            return i ? static_cast<OvoValue*>(i) : gpUndefinedValue;
        }
        case kM_setInterval: return gpCBsetInterval;
        case kM_clearInterval: return gpCBclearInterval;
        case kM_isNaN: return gpCBisNaN;
        case kM_unescape: return gpCBunescape;
        case kM_escape: return gpCBescape;
        case kM_Boolean: return gpCBboolean;
        case kM_name: return NewString(mMyName);
        case kM_droptarget: return NewString(mszDropTarget);
        case kM_target:
        case kM_url: {
            QeStringC path;
            OvoCIH* self = const_cast<OvoCIH*>(this);
            if (id == kM_target) OvoActionInterpreter::getName2(self, path);
            else OvoActionInterpreter::getName(self, path);
            return NewString(path);
        }
        case kM_blendMode: {
            if (!HasMemberKinds(mpCharacterInst)) return NewString(QeStringC("normal"));
            const uint32_t mode = mpCharacterInst->GetBlendMode();
            if (mode > 0 && mode < 15) return NewString(QeStringC(kBlendNames[mode - 1]));
            OvoInteger* i = OvoInteger::Create(int32_t(mode));
            return i ? static_cast<OvoValue*>(i) : gpUndefinedValue;
        }
        case kM_filters: {
            if (!HasMemberKinds(mpCharacterInst)) return gpUndefinedValue;
            OvoNativeHash* h = mpCharacterInst->GetOrMakeNativeHash(8);
            if (!h) return gpUndefinedValue;
            const QeStringC key("filters");
            OvoValue* stored = h->Lookup(key);
            if (!stored || !stored->getIsDefined() || stored->getType() != OvoVFT_Array) {
                OvoArray* empty = OvoArray::Create();
                if (!empty) return gpUndefinedValue;
                h->Set(key, empty);
                stored = empty;
            }
            OvoArray* copy = CloneArray(static_cast<OvoArray*>(stored));
            return copy ? static_cast<OvoValue*>(copy) : gpUndefinedValue;
        }
        default: return nullptr;  // methods, globals and handler members: the member table
    }
}

int OvoCIH::objectMemberSet(OvoValue*, const QeStringC* name, OvoValue* value) {
    if (!mpCharacterInst || !name || !value) return 0;
    const OvoCharacterInstType type = mpCharacterInst->GetType();
    if (type != OvoCharacterInstType_Sprite && type != OvoCharacterInstType_Animation &&
        type != OvoCharacterInstType_Button && type != OvoCharacterInstType_Text && type != OvoCharacterInstType_Level)
        return 0;
    if (type == OvoCharacterInstType_Text)
        if (const int handled = OvoTextMemberSet(this, *name, value); handled >= 0) return handled;
    const int32_t id = SpriteMembersIndex::Code(name->c_str());
    if (id == 0) return 0;
    const bool defined = value->getIsDefined();
    int prop = -1;
    switch (id) {
        case kM_x: prop = kProp_X; break;
        case kM_y: prop = kProp_Y; break;
        case kM_xscale: prop = kProp_XScale; break;
        case kM_yscale: prop = kProp_YScale; break;
        case kM_width: prop = kProp_Width; break;
        case kM_height: prop = kProp_Height; break;
        case kM_rotation: prop = kProp_Rotation; break;
        case kM_alpha: prop = kProp_Alpha; break;
        case kM_visible: prop = kProp_Visible; break;
        case kM_z: prop = kProp_Z; break;
        case kM_xrotation: prop = kProp_XRot; break;
        case kM_yrotation: prop = kProp_YRot; break;
        default: break;
    }
    if (prop >= 0) {
        if (!defined) return 0;
        float v = value->toFloat();
        if (type == OvoCharacterInstType_Text && (prop == kProp_X || prop == kProp_Y)) v += 2.0f;
        SetProceduralProperty(prop, v, true);
        return 1;
    }
    if (id == kM_name) {
        if (!defined) return 0;
        QeStringC newName;
        value->toString(newName);
        OvoNativeHash* ph = mpParent ? mpParent->GetNativeHashVirtual() : nullptr;
        if (ph) {
            AddRef();
            ph->Unset(mMyName);
            mMyName = newName;
            ph->Set(mMyName, this);
            Release();
        } else {
            mMyName = newName;
        }
        return 1;
    }
    if (id == kM_blendMode) {
        if (!HasMemberKinds(mpCharacterInst)) return 0;
        uint32_t mode = 1;
        if (value->getType() == OvoVFT_StringValue) {
            QeStringC text;
            value->toString(text);
            mode = GetBlendModeValue(text);
        } else if (defined && (value->getType() == OvoVFT_Integer || value->getType() == OvoVFT_Float)) {
            mode = uint32_t(value->toInteger());
        }
        mpCharacterInst->SetBlendMode(mode);
        mpCharacterInst->mbHasBlendMode = mode > 1;
        return 1;
    }
    if (id == kM_filters) {
        if (!HasMemberKinds(mpCharacterInst)) return 0;
        const QeStringC key("filters");
        if (defined && value->getType() == OvoVFT_Array) {
            OvoNativeHash* h = mpCharacterInst->GetOrMakeNativeHash(8);
            OvoArray* copy = CloneArray(static_cast<OvoArray*>(value));
            if (h && copy) {
                h->Set(key, copy);
                mpCharacterInst->mbHasFilters = copy->mnLength > 0;
            }
        } else if (!defined) {
            // A text field without a table has no filters to clear: nothing to store.
            if (OvoNativeHash* h = mpCharacterInst->mpNativeHash) h->Set(key, gpUndefinedValue);
            mpCharacterInst->mbHasFilters = false;
        }
        return 1;
    }
    if (id < 200 || id > kM_onMouseWheel) return 0;
    if (type == OvoCharacterInstType_Text) return 0;
    if (id == kM_onKillFocus || id == kM_onSetFocus || id == kM_onMouseWheel) return 0;
    OvoNativeHash* h = mpCharacterInst->GetOrMakeNativeHash(8);
    if (!h) return 0;
    const uint32_t flag = kEventFlags[id - 200];
    const bool removed = !defined;  // null and undefined both
    h->Set(*name, value);
    if (removed) h->nEventHandlers &= ~flag;
    else h->nEventHandlers |= flag;
    const bool frameEvent = id == kM_onData || id == kM_onEnterFrame || id == kM_onLoad || id == kM_onUnload;
    if (frameEvent) {
        if (id == kM_onEnterFrame && !removed) SetDirtyState(true, true);
        return 1;
    }
    OvoAnimationTarget* pool = Pool();
    if (!pool) return 1;
    const bool sprite = type == OvoCharacterInstType_Sprite;
    if (removed) {
        if (sprite && !HasEvent(kOvoClipEvent_InputMask)) pool->mInputSet.remove(this);
    } else if ((sprite || type == OvoCharacterInstType_Animation) && !pool->mInputSet.has(this)) {
        pool->mInputSet.add(this);
    }
    return 1;
}
