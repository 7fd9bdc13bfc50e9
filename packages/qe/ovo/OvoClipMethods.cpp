#include "ovo/OvoClipMethods.h"

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextField.h"
#include "ovo/StringPool.h"

namespace {

const char* const kMaskMaster = "#!MASKMASTER!#";  // in the masked clip's table: its mask
const char* const kMaskSlave = "#!MASKSLAVE!#";    // in the mask's table: the clip it masks

enum MethodCode : int32_t {
    kM_attachMovie = 100, kM_duplicateMovieClip, kM_getURL, kM_gotoAndPlay, kM_gotoAndStop, kM_loadMovie,
    kM_loadVariables, kM_play, kM_prevFrame, kM_removeMovieClip, kM_stop, kM_getBytesLoaded, kM_getBytesTotal,
    kM_nextFrame, kM_createTextField, kM_getDepth, kM_createEmptyMovieClip, kM_getBounds, kM_hitTest,
    kM_removeTextField, kM_swapDepths, kM_unloadMovie, kM_setMask, kM_getNewTextFormat, kM_getTextFormat,
    kM_setTextFormat, kM_startDrag, kM_localToGlobal,
};

OvoValue* Arg(int argCount, int i) { return i < argCount ? OvoInterp::Peek(i) : nullptr; }
int64_t IntegerArg(int argCount, int i) {
    OvoValue* v = Arg(argCount, i);
    return v ? v->toInteger() : 0;
}

// The live clip a method was called on; null for anything else.
OvoCIH* ClipOf(OvoValue* v) {
    return v && v->getType() == OvoVFT_CharacterInstHandle && v->getIsDefined() ? v->c_cih() : nullptr;
}

OvoAnimationTarget* Pool() { return GetTargetSim() ? GetTargetSim()->mpPool : nullptr; }

OvoValue* Integer(int32_t n) {
    OvoInteger* i = OvoInteger::Create(n);
    return i ? static_cast<OvoValue*>(i) : gpUndefinedValue;
}

OvoValue* Number(float f) {
    OvoFloat* v = OvoFloat::Create(f);
    return v ? static_cast<OvoValue*>(v) : gpUndefinedValue;
}

QeStringC TextOf(OvoValue* v) {
    QeStringC out;
    if (v) v->toString(out);
    return out;
}

OvoCharacterSpriteInstBase* TimelineOf(OvoCIH* clip) {
    OvoCharacterInst* inst = clip ? clip->mpCharacterInst : nullptr;
    if (!inst) return nullptr;
    const OvoCharacterInstType t = inst->GetType();
    return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation ? static_cast<OvoCharacterSpriteInstBase*>(inst)
                                                                                   : nullptr;
}

bool CreatedByScript(const OvoCIH* clip) {
    const OvoRenderItem* item = clip->GetRenderItem();
    return item && item->mbCreatedDynamic;
}

// The character every createEmptyMovieClip shows: a sprite without frames.
OvoCharacter* EmptyMovieCharacter() { return OvoCharacterHelper::GetOvoMovieCharacter(); }

void TickNewInsts() {
    if (OvoAnimationTarget* pool = Pool()) pool->TickNewInsts();
}

// --- methods ------------------------------------------------------------------------------------

OvoValue* Method_attachMovie(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (!clip || n < 3) return gpUndefinedValue;
    int32_t depth;
    if (!OvoDepthFromScript(IntegerArg(n, 2), kOvoScriptDepthBase, &depth)) return gpUndefinedValue;
    OvoCIH* owner = CreatedByScript(clip) && clip->mpParent ? clip->mpParent : clip;
    OvoCharacter* character = OvoCIHNativeFunctionHelper::findCharacterInLibrary(owner, TextOf(Arg(n, 0)), false);
    if (!character) return gpUndefinedValue;
    const QeStringC name = TextOf(Arg(n, 1));
    OvoCIH* made = clip->InsertChild(clip, character, depth, &name, n >= 4 ? Arg(n, 3) : nullptr);
    if (!made) return gpUndefinedValue;
    made->AddRef();  // the first tick runs its scripts
    TickNewInsts();
    OvoValue* result = made->getIsDefined() ? static_cast<OvoValue*>(made) : gpUndefinedValue;
    OvoReleaseToCaller(made);
    return result;
}

OvoValue* Method_duplicateMovieClip(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    int32_t depth;
    if (!clip || n < 2 || !OvoDepthFromScript(IntegerArg(n, 1), kOvoScriptDepthBase, &depth)) return gpUndefinedValue;
    OvoCIH* made = OvoCloneSprite(clip, TextOf(Arg(n, 0)), depth, n >= 3 ? Arg(n, 2) : nullptr);
    return made ? static_cast<OvoValue*>(made) : gpUndefinedValue;
}

OvoValue* Method_gotoAndPlay(OvoValue* self, int n) {
    if (OvoCIH* clip = ClipOf(self)) clip->_gotoAndX(self, n, true);
    return gpUndefinedValue;
}

OvoValue* Method_gotoAndStop(OvoValue* self, int n) {
    if (OvoCIH* clip = ClipOf(self)) clip->_gotoAndX(self, n, false);
    return gpUndefinedValue;
}

void LoadInto(OvoCIH* clip, const QeStringC& movie) {
    QeStringC path;
    OvoActionInterpreter::getName(clip, path);
    if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->Load(movie, path);
}

OvoValue* Method_loadMovie(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (!clip || n < 1) return gpUndefinedValue;
    const QeStringC url = TextOf(Arg(n, 0));
    const int32_t length = url.GetLength();
    const char* text = url.c_str();
    if (length == 0) {
        LoadInto(clip, url);
    } else if (length >= 4 && QeStringC(text + length - 4).EqualNoCase(".swf")) {
        LoadInto(clip, url.Left(length - 4));
    }
    return gpUndefinedValue;
}

OvoValue* Method_unloadMovie(OvoValue* self, int) {
    if (OvoCIH* clip = ClipOf(self)) LoadInto(clip, QeStringC(""));
    return gpUndefinedValue;
}

OvoValue* Method_loadVariables(OvoValue* self, int n) {
    if (ClipOf(self) && n >= 1) gOvoActionInterpreter.loadVariables(self, nullptr, TextOf(Arg(n, 0)).c_str());
    return gpUndefinedValue;
}

OvoValue* SetPlaying(OvoValue* self, bool playing) {
    if (OvoCIH* clip = ClipOf(self); clip && TimelineOf(clip)) clip->SetIsPlaying(playing);
    return gpUndefinedValue;
}
OvoValue* Method_play(OvoValue* self, int) { return SetPlaying(self, true); }
OvoValue* Method_stop(OvoValue* self, int) { return SetPlaying(self, false); }

OvoValue* StepFrame(OvoValue* self, int32_t step) {
    OvoCIH* clip = ClipOf(self);
    if (OvoCharacterSpriteInstBase* s = TimelineOf(clip)) {
        clip->jumpToFrame(s->mnFrame + step);
        clip->SetIsPlaying(false);
    }
    return gpUndefinedValue;
}
OvoValue* Method_nextFrame(OvoValue* self, int) { return StepFrame(self, 1); }
OvoValue* Method_prevFrame(OvoValue* self, int) { return StepFrame(self, -1); }

OvoValue* Method_removeMovieClip(OvoValue* self, int) {
    OvoValue* o = self ? gOvoActionInterpreter.valueToObject(nullptr, nullptr, self) : nullptr;
    OvoCIH* clip = ClipOf(o);
    if (OvoDisplayList* list = clip && clip->mpParent ? OvoDisplayListOf(clip->mpParent->mpCharacterInst) : nullptr)
        list->removeClonedObject(clip);
    return gpUndefinedValue;
}

// The host reports the bytes of a root movie's file; other clips, or no host answer, give 0.
OvoValue* BytesOf(OvoValue* self, uint32_t (*ask)(const char* fileName, int)) {
    OvoCIH* clip = ClipOf(self);
    const OvoCharacterAnimationInst* movie = clip ? OvoAnimationInstOf(clip->mpCharacterInst) : nullptr;
    if (!movie || !ask) return Integer(0);
    const char* name = movie->mFile ? movie->mFile->GetName().c_str() : "";
    return Integer(int32_t(ask(name, 0)));
}
OvoValue* Method_getBytesLoaded(OvoValue* self, int) { return BytesOf(self, gOvoFuncs.pfnGetBytesLoaded); }
OvoValue* Method_getBytesTotal(OvoValue* self, int) { return BytesOf(self, gOvoFuncs.pfnGetBytesTotal); }

OvoValue* Method_getDepth(OvoValue* self, int) {
    OvoCIH* clip = ClipOf(self);
    return clip ? Integer(clip->GetDepth() - kOvoScriptDepthBase) : gpUndefinedValue;
}

OvoValue* Method_createEmptyMovieClip(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    int32_t depth;
    if (!clip || n != 2 || !clip->mpCharacterInst || !clip->mpCharacterInst->mpCharacter) return gpUndefinedValue;
    if (!OvoDepthFromScript(IntegerArg(n, 1), kOvoScriptDepthBase, &depth)) return gpUndefinedValue;
    const QeStringC name = TextOf(Arg(n, 0));
    OvoCIH* made = clip->InsertChild(nullptr, EmptyMovieCharacter(), depth, &name, nullptr);
    if (!made) return gpUndefinedValue;
    if (OvoRenderItem* item = made->GetRenderItem()) item->mbCreatedDynamic = true;
    return made;
}

OvoValue* Method_getBounds(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (!clip || n > 1) return gpUndefinedValue;
    OvoCIH* space = clip;
    if (n == 1) {
        OvoValue* a = Arg(n, 0);
        if (!a || !a->getIsDefined()) return gpUndefinedValue;
        if (OvoCIH* other = ClipOf(a)) space = other;
    }
    OvoRect r;
    clip->GetBoundingRect(&r);
    const OvoRenderItem* item = space->GetRenderItem();
    const OvoMatrix& m = item ? item->GetPositionMatrixConst() : gIdentityMatrix;
    OvoObject* o = OvoObject::Create(8);
    if (!o) return gpUndefinedValue;
    o->mNativeHash.Set("xMin", Number(r.left - m.tx));
    o->mNativeHash.Set("xMax", Number(r.right - m.tx));
    o->mNativeHash.Set("yMin", Number(r.top - m.ty));
    o->mNativeHash.Set("yMax", Number(r.bottom - m.ty));
    return o;
}

OvoValue* Method_hitTest(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (!clip || n < 1) return Integer(0);
    OvoRect r;
    clip->GetBoundingRect(&r);
    if (n == 1) {
        OvoCIH* other = ClipOf(Arg(n, 0));
        if (!other) return Integer(0);
        OvoRect o;
        other->GetBoundingRect(&o);
        return Integer(r.left <= o.right && o.left <= r.right && r.top <= o.bottom && o.top <= r.bottom ? 1 : 0);
    }
    if (!Arg(n, 0) || !Arg(n, 1)) return Integer(0);
    const float x = Arg(n, 0)->toFloat(), y = Arg(n, 1)->toFloat();
    // The host may test the shape itself; without it the bounds answer.
    if (n >= 3 && Arg(n, 2) && Arg(n, 2)->toBool() && gOvoFuncs.pfnPointHitTest)
        return Integer(gOvoFuncs.pfnPointHitTest(x, y, self) ? 1 : 0);
    return Integer(x >= r.left && x <= r.right && y >= r.top && y <= r.bottom ? 1 : 0);
}

OvoValue* Method_swapDepths(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (!clip || n != 1) return gpUndefinedValue;
    OvoDisplayListState* list = clip->mpParent ? clip->mpParent->GetDisplayListState() : nullptr;
    if (!list) return gpUndefinedValue;
    OvoValue* a = Arg(n, 0);
    if (!a) return gpUndefinedValue;
    OvoCIH* other = nullptr;
    bool number = false;
    int32_t depth = 0;
    if (a->getType() == OvoVFT_CharacterInstHandle) {
        other = a->c_cih();
    } else if (a->isString()) {
        const QeStringC name = TextOf(a);
        for (OvoCIH* h = list->pHead; h && !other; h = h->mpNext)
            if (h->mMyName == name) other = h;
    } else if (a->getType() == OvoVFT_Integer || a->getType() == OvoVFT_Float) {
        if (!OvoDepthFromScript(a->toInteger(), kOvoScriptDepthBase, &depth) || depth == clip->GetDepth()) return gpUndefinedValue;
        number = true;
        other = list->findInst(depth);
    }
    if (other && other != clip && other->getIsDefined() && other->mpParent == clip->mpParent) list->swapDepths(clip, other);
    else if (number) list->ChangeDepth(depth, clip);
    return gpUndefinedValue;
}

OvoValue* Method_setMask(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    if (clip && n == 1)
        if (OvoCIH* mask = ClipOf(Arg(n, 0))) clip->SetMask(mask);
    return gpUndefinedValue;
}

float MemberNumber(OvoNativeHash* table, const char* name) {
    OvoValue* v = table->Lookup(QeStringC(name));
    return v ? v->toFloat() : 0.0f;
}

OvoValue* Method_localToGlobal(OvoValue* self, int n) {
    OvoCIH* clip = ClipOf(self);
    OvoNativeHash* point = clip && Arg(n, 0) ? Arg(n, 0)->GetNativeHashVirtual() : nullptr;
    if (!point) return gpUndefinedValue;
    const float x = MemberNumber(point, "x"), y = MemberNumber(point, "y");
    OvoMatrix m;
    OvoCIH::MultParentMatrix(clip, m);
    point->Set("x", Number(m.a * x + m.c * y + m.tx));
    point->Set("y", Number(m.b * x + m.d * y + m.ty));
    return gpUndefinedValue;
}

struct Method {
    int32_t code;
    OvoNativeFn fn;
};
constexpr Method kMethods[] = {
    {kM_attachMovie, Method_attachMovie},
    {kM_duplicateMovieClip, Method_duplicateMovieClip},
    {kM_gotoAndPlay, Method_gotoAndPlay},
    {kM_gotoAndStop, Method_gotoAndStop},
    {kM_loadMovie, Method_loadMovie},
    {kM_loadVariables, Method_loadVariables},
    {kM_play, Method_play},
    {kM_prevFrame, Method_prevFrame},
    {kM_removeMovieClip, Method_removeMovieClip},
    {kM_stop, Method_stop},
    {kM_getBytesLoaded, Method_getBytesLoaded},
    {kM_getBytesTotal, Method_getBytesTotal},
    {kM_nextFrame, Method_nextFrame},
    {kM_getDepth, Method_getDepth},
    {kM_createEmptyMovieClip, Method_createEmptyMovieClip},
    {kM_getBounds, Method_getBounds},
    {kM_hitTest, Method_hitTest},
    {kM_removeTextField, Method_removeMovieClip},
    {kM_swapDepths, Method_swapDepths},
    {kM_unloadMovie, Method_unloadMovie},
    {kM_setMask, Method_setMask},
    {kM_localToGlobal, Method_localToGlobal},
    {kM_createTextField, OvoMethod_createTextField},
    {kM_setTextFormat, OvoMethod_setTextFormat},
    {kM_getTextFormat, OvoMethod_getTextFormat},
    {kM_getNewTextFormat, OvoMethod_getNewTextFormat},
};
constexpr int kMethodCount = int(sizeof(kMethods) / sizeof(kMethods[0]));
OvoNativeFunction* gMethodValues[kMethodCount] = {};  // made on first lookup

}  // namespace

OvoValue* OvoCIHNativeFunctionHelper::Lookup(int32_t code) {
    for (int i = 0; i < kMethodCount; ++i)
        if (kMethods[i].code == code) return OvoNativeFunction::Shared(gMethodValues[i], kMethods[i].fn);
    return nullptr;
}

void OvoCIHNativeFunctionHelper::CleanNativeFunctions() {
    for (OvoNativeFunction*& slot : gMethodValues) OvoNativeFunction::ReleaseShared(slot);
}

namespace {

OvoCharacter* EntryOf(OvoCharacterAnimation* root, int32_t id) {
    if (id < 0) id = -id;  // a marked export (its init action ran) keeps its id negated
    if (!root || id >= root->nCharacters) return nullptr;
    return root->apCharacters.get()[id].get();
}

}  // namespace

OvoCharacter* OvoCIHNativeFunctionHelper::findCharacterInLibrary(OvoCIH* owner, const QeStringC& name, bool searchImports) {
    int steps = 0;
    for (OvoCIH* h = owner; h && steps < kOvoMaxProtoChain; h = h->mpParent, searchImports = true, ++steps) {
        const OvoCharacter* character = h->mpCharacterInst ? h->mpCharacterInst->mpCharacter : nullptr;
        OvoCharacterAnimation* root = character ? OvoCharacterRoot(character) : nullptr;
        if (!root) continue;
        const OvoExport* exports = root->aExports.get();
        for (int32_t e = 0; exports && e < root->nExports; ++e)
            if (const char* n = exports[e].szName.get(); n && name.EqualNoCase(n))
                if (OvoCharacter* found = EntryOf(root, exports[e].nID)) return found;
        if (!searchImports) continue;
        const OvoImport* imports = root->aImports.get();
        for (int32_t i = 0; imports && i < root->nImports; ++i)
            if (const char* n = imports[i].szName.get(); n && name.EqualNoCase(n))
                if (OvoCharacter* found = EntryOf(root, imports[i].nID)) return found;
    }
    return nullptr;
}

bool OvoDepthFromScript(int64_t value, int64_t base, int32_t* depth) {
    const int64_t d = value + base;
    if (d < INT16_MIN || d > INT16_MAX) return false;
    *depth = int32_t(d);
    return true;
}

OvoCIH* OvoCloneSprite(OvoCIH* source, const QeStringC& name, int32_t depth, OvoValue* initObject) {
    OvoCIH* parent = source ? source->mpParent : nullptr;
    OvoDisplayList* list = parent ? OvoDisplayListOf(parent->mpCharacterInst) : nullptr;
    OvoCharacterInst* from = source ? source->mpCharacterInst : nullptr;
    if (!list || !from || !from->mpCharacter) return nullptr;
    const OvoCharacterSpriteInstBase* timeline = TimelineOf(source);
    // Keep the source while the copy's scripts run: they may remove it.
    source->AddRef();
    OvoCIH* made = list->placeObject(nullptr, depth, from->mpCharacter, &name, parent, true, -1, 0.0f, nullptr, nullptr,
                                     timeline ? timeline->mpClipActions : nullptr, initObject);
    if (made && made->mpCharacterInst && source->mpCharacterInst == from) made->mpCharacterInst->CopyRenderDataFrom(*from);
    source->Release();
    if (!made) return nullptr;
    made->AddRef();
    TickNewInsts();
    OvoCIH* result = made->getIsDefined() ? made : nullptr;
    OvoReleaseToCaller(made);
    return result;
}

// --- masks --------------------------------------------------------------------------------------

OvoCIH* OvoCIH::GetMask() const {
    OvoNativeHash* table = mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr;
    OvoValue* v = table ? table->Lookup(QeStringC(kMaskMaster)) : nullptr;
    return v && v->getType() == OvoVFT_CharacterInstHandle ? v->c_cih() : nullptr;
}

namespace {

OvoNativeHash* TableOf(OvoCIH* clip) { return clip && clip->mpCharacterInst ? clip->mpCharacterInst->mpNativeHash : nullptr; }

void SetIsMask(OvoCIH* clip, bool v, const OvoMatrix* matrix) {
    if (OvoRenderItem* item = clip->GetRenderItem()) item->SetIsMask(v, matrix);
}

void SetHasMask(OvoCIH* clip, bool v, OvoRenderItem* mask) {
    if (OvoRenderItem* item = clip->GetRenderItem()) item->SetHasMask(v, mask);
}

// The clip a mask masks, from the mask's table.
OvoCIH* MaskedBy(OvoCIH* mask) {
    OvoNativeHash* table = TableOf(mask);
    OvoValue* v = table ? table->Lookup(QeStringC(kMaskSlave)) : nullptr;
    return v && v->getType() == OvoVFT_CharacterInstHandle ? v->c_cih() : nullptr;
}

// Undoes the link between a clip and its mask on both sides.
void Unlink(OvoCIH* masked, OvoCIH* mask) {
    if (mask) {
        SetIsMask(mask, false, nullptr);
        if (OvoNativeHash* t = TableOf(mask)) t->Unset(QeStringC(kMaskSlave));
    }
    if (masked) {
        SetHasMask(masked, false, nullptr);
        if (OvoNativeHash* t = TableOf(masked)) t->Unset(QeStringC(kMaskMaster));
    }
}

}  // namespace

void OvoCIH::SetMask(OvoCIH* mask) {
    if (!mask) return;
    if (OvoCIH* old = GetMask()) Unlink(nullptr, old), Unlink(this, nullptr);
    if (OvoCIH* previous = MaskedBy(mask)) Unlink(previous, mask);
    OvoMatrix chain;
    if (mpParent) MultParentMatrix(mpParent, chain);
    SetIsMask(mask, true, &chain);
    if (OvoNativeHash* t = mask->mpCharacterInst ? mask->mpCharacterInst->GetOrMakeNativeHash() : nullptr)
        t->Set(QeStringC(kMaskSlave), this);
    if (OvoNativeHash* t = TableOf(this)) t->Set(QeStringC(kMaskMaster), mask);
    SetHasMask(this, true, mask->GetRenderItem());
}

void OvoCIH::ClearMaskLinks() {
    if (OvoCIH* mask = GetMask()) Unlink(this, mask);
    if (OvoCIH* masked = MaskedBy(this)) Unlink(masked, this);
    else if (OvoRenderItem* item = GetRenderItem(); item && item->GetIsMask()) item->SetIsMask(false, nullptr);
}
