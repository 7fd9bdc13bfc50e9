#include "ovo/OvoCIH.h"

#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoPseudoDisplayList.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderingContext.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTimeline.h"
#include "ovo/OvoValueVector.h"
#include "ztcore/ConsoleAddress.h"

OvoCIH::OvoCIH() : OvoCIH(OvoVFT_CharacterInstHandle) {}

OvoCIH::OvoCIH(uint8_t kind)
    : OvoValueGC(kind, CIH_ONLY), mbCIHState(0), mbInRemList(0), mnZombieCounter(0), mbASChange(0), mbHasClass(0), mbInCtor(0),
      mbDirty(0) {}

OvoCIH::OvoCIH(OvoCharacter* character, OvoCIH* parent) : OvoCIH(OvoVFT_CharacterInstHandle) {
    mpParent = parent;
    SetCharacterInst(OvoCreateCharacterInst(character));
    const uint32_t type = character ? uint32_t(character->eType) : 0;
    const bool clip = !character || type == OvoCharacterType_Button || type == OvoCharacterType_Sprite ||
                      type == OvoCharacterType_Morph || type == OvoCharacterType_Animation ||
                      type == OvoCharacterType_CustomControl;
    SetDirtyState(clip, clip);
}

OvoCIH::~OvoCIH() { SetCharacterInst(nullptr); }

void OvoCIH::SetCharacterInst(OvoCharacterInst* inst, bool moveRenderData) {
    OvoCharacterInst* old = mpCharacterInst;
    if (old == inst) return;
    if (old && inst && moveRenderData) inst->MoveRenderDataFrom(*old);
    mpCharacterInst = inst;
    if (old && inst && inst->GetType() == OvoCharacterInstType_Animation && GetTargetSim() && GetTargetSim()->mpPool)
        GetTargetSim()->mpPool->RemoveTimerFunctions(this);
    if (OvoRenderItem* item = GetRenderItem()) item->mnDepth = int16_t(mnDepth);
    // A handle's first instance is reported when the handle is linked; a replacement now.
    if (old && inst) OvoItemMoved(this);
    delete old;
}

void OvoCIH::DecZombieCount() {
    if (mnZombieCounter == 0) return;
    if (--mnZombieCounter == 0 && mbCIHState == 1) OvoUpdateZombieVector(false);
}

void OvoCIH::Release() {
    if (mbCIHState == 1 && getRefCount() == 1) return;
    OvoValueGC::Release();
}

OvoRenderItem* OvoCIH::GetRenderItem() const { return mpCharacterInst ? mpCharacterInst->mpRenderItem : nullptr; }


void OvoCIH::SetDepth(int32_t depth) {
    mnDepth = depth;
    if (OvoRenderItem* item = GetRenderItem()) item->mnDepth = int16_t(depth);
}

OvoCIHNone::OvoCIHNone() : OvoCIH(OvoVFT_CIHNone) {}

// The undefined handle dies in the final collection; nothing may reach it afterwards.
OvoCIHNone::~OvoCIHNone() {
    if (gpUndefinedCIH == this) gpUndefinedCIH = nullptr;
}

namespace {

OvoAnimationTarget* Pool() { return GetTargetSim() ? GetTargetSim()->mpPool : nullptr; }

OvoCharacterSpriteInstBase* TimelineOf(OvoCharacterInst* inst) {
    if (!inst) return nullptr;
    const OvoCharacterInstType t = inst->GetType();
    return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation ? static_cast<OvoCharacterSpriteInstBase*>(inst)
                                                                                   : nullptr;
}

}  // namespace

void OvoCIH::Remove(bool replaceInst) {
    if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->CancelLoad(this);
    if (OvoAnimationTarget* pool = Pool()) {
        pool->ForgetFocusOf(this);
        pool->mActionQueue.RemoveActionFor(this);
        pool->RemoveFromBIL(this);
    }
    // The parent's member of this clip's name goes, unless the name now stands for another value.
    if (OvoNativeHash* ph = mpParent ? mpParent->GetNativeHashVirtual() : nullptr)
        if (mMyName.GetLength() && ph->Lookup(mMyName) == this) ph->Unset(mMyName);
    ClearCIH(replaceInst);
    if (GetCIHState() == 0) setIsDefined(false);
    Release();
}

namespace {

// Calls fn on self with no arguments and drops the result; the caller's stack stays as it was.
void CallWithoutArguments(OvoValue* fn, OvoValue* self) {
    OvoActionInterpreter& interp = gOvoActionInterpreter;
    OvoValue** saved = interp.PrepareForExecution();
    interp.callFunction(self, fn, 0, nullptr, nullptr);
    if (interp.stackDepth() > 0) interp.stackPop();
    interp.CleanupAfterExecution(saved);
}

OvoValue* LiveScriptFunction(OvoValue* v) { return v && v->getIsDefined() && v->isScriptFunction() ? v : nullptr; }

const char* FileNameOf(const OvoCharacterInst* inst) {
    const OvoCharacterAnimationInst* a = OvoAnimationInstOf(inst);
    return a && a->mFile ? a->mFile->GetName().c_str() : "";
}

}  // namespace

// A movie whose script functions still live is kept as a zombie when the vector has room. True
// when it became one (the clearing ends there).
bool OvoCIH::BecomeZombie() {
    if (gpZombieVector && !gpZombieVector->IsVectorFull()) {
        if (OvoDisplayList* list = OvoDisplayListOf(mpCharacterInst)) list->clear(false);
        if (OvoNativeHash* table = mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr) table->ClearData();
        if (gpValuesToRelease && gpValuesToRelease->GetNumValues() > 0) gpValuesToRelease->ReleaseValues();
        if (mnZombieCounter == 0) return false;
        mbASChange = 0;
        SetHasClass(false);
        SetReleaseAtEnd();
        if (!gpZombieVector->Append(this)) {
            ClearReleaseAtEnd();
            return false;
        }
        mbCIHState = 1;
        if (OvoCharacterAnimationInst* a = OvoAnimationInstOf(mpCharacterInst); a && a->mFile) a->mFile->setState(OvoFile::Zombie);
        if (gOvoFuncs.pfnHandleZombieState) gOvoFuncs.pfnHandleZombieState(0, 0, mMyName.c_str(), FileNameOf(mpCharacterInst));
        OvoPartialGarbageCollection();
        return true;
    }
    mbCIHState = 2;
    if (gOvoFuncs.pfnHandleZombieState) gOvoFuncs.pfnHandleZombieState(1, 0, mMyName.c_str(), FileNameOf(mpCharacterInst));
    return false;
}

void OvoCIH::ClearCIH(bool replaceInst) {
    if (mbCIHState == 1) return;
    if (getIsDefined()) {
        SetDirtyState(false, false);
        if (OvoAnimationTarget* pool = Pool()) {
            pool->ForgetInputsOf(this);
            pool->RemoveNewInst(this);
            if (IsAnimationInst()) pool->RemoveTimerFunctions(this);
        }
        ClearMaskLinks();
        OvoCharacterInst* inst = mpCharacterInst;
        const bool live = !gOvoActionInterpreter.bShutDown;
        if (inst && inst->GetType() == OvoCharacterInstType_Sprite && live && HasEvent(kOvoClipEvent_Unload)) {
            queueClipEvents(kOvoClipEvent_Unload, gNullInput, false);
            const QeStringC onUnload("onUnload");
            if (mpCharacterInst == inst)
                if (OvoValue* fn = LiveScriptFunction(findChild(&onUnload, this, false))) CallWithoutArguments(fn, this);
        }
        if (mpCharacterInst == inst && inst) {
            if (inst->mpNativeHash) inst->mpNativeHash->ClearData();
            if (live && mnZombieCounter > 0 && IsAnimationInst() && OvoFindLevel(0) != this && BecomeZombie()) return;
        }
    }
    if (replaceInst && mpCharacterInst) SetCharacterInst(OvoCreateCharacterInst(nullptr), true);
    else SetCharacterInst(nullptr);
    mbASChange = 0;
    mbHasClass = 0;
}

void OvoCIH::SetDirtyState(bool dirty, bool propagate) {
    const OvoCharacterInstType type = mpCharacterInst ? mpCharacterInst->GetType() : OvoCharacterInstType_Level;
    if (!dirty || type == OvoCharacterInstType_Shape || type == OvoCharacterInstType_Text ||
        type == OvoCharacterInstType_StaticText || getType() == OvoVFT_CIHNone) {
        mbDirty = 0;
        return;
    }
    mbDirty = 1;
    if (!propagate) return;
    for (OvoCIH* p = mpParent; p && !p->mbDirty; p = p->mpParent) p->mbDirty = 1;
}

const OvoMovie* OvoCIH::GetMovie() const {
    const OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    return s ? OvoTimeline::MovieOf(s->mpCharacter) : nullptr;
}

bool OvoCIH::tick() {
    if (!mbDirty) return false;
    OvoCharacterInst* inst = mpCharacterInst;
    if (inst && inst->GetType() == OvoCharacterInstType_Button) {
        mbDirty = static_cast<OvoCharacterButtonInst*>(inst)->mDisplayList.tick(~0u, false);
        return mbDirty;
    }
    OvoCharacterSpriteInstBase* s = TimelineOf(inst);
    if (!s) return mbDirty;
    // Scripts run below may remove this clip and free its instance: hold the handle, and stop
    // as soon as it shows another instance.
    AddRef();
    auto gone = [&] { return mpCharacterInst != inst; };
    ++s->mnFramesTicked;
    s->mnGotoAnded = 0;
    const OvoMovie* movie = GetMovie();
    const int32_t frames = movie ? int32_t(movie->nFrames) : 0;
    const bool advance = s->mbIsPlaying || (s->mbJustLoaded && gOvoInitParms.bUseNewClassInitOrder);
    if (advance) {
        ++s->mnFrame;
        bool enter = true;
        if (s->mnFrame == 1 && frames == 1) {
            s->mnFrame = 0;
            enter = false;
        } else if (s->mnFrame >= frames) {
            // Past the last frame: back to the first (nothing to enter in a movie without frames).
            if (frames > 0) jumpToFrame(0);
            else s->mnFrame = 0;
            enter = false;
        }
        if (enter && !gone()) OvoTimeline::doFrameControls(movie, &s->mDisplayList, this, s->mnFrame);
        if (enter && !gone()) {
            s->mnGotoAnded = -s->mnFrame;
            OvoTimeline::queueFrameActions(movie, this, s->mnFrame);
            s->mnGotoAnded = s->mnFrame;
        }
    }
    if (!gone()) {
        const bool root = inst->GetType() == OvoCharacterInstType_Animation;
        if (!(s->mbJustLoaded && !root) && HasEvent(kOvoClipEvent_EnterFrame))
            queueClipEvents(kOvoClipEvent_EnterFrame, gNullInput, true);
        if (s->mbJustLoaded) {
            if (HasEvent(kOvoClipEvent_Load)) queueClipEvents(kOvoClipEvent_Load, gNullInput, true);
            s->mbJustLoaded = false;
        }
    }
    if (!gone()) {
        const bool childDirty = s->mDisplayList.tick(~0u, false);
        if (!gone()) {
            if (HasEvent(kOvoClipEvent_EnterFrame)) mbDirty = 1;
            else if (!s->mbIsPlaying || frames == 1) mbDirty = childDirty;
            else mbDirty = 1;
        }
    }
    const bool dirty = mbDirty;
    Release();
    return dirty;
}

void OvoCIH::jumpToFrame(int32_t frame) {
    if (getType() == OvoVFT_CIHNone) return;
    OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    const OvoMovie* movie = GetMovie();
    if (!s || !movie || frame < 0 || frame >= movie->nFrames || frame == s->mnFrame) return;
    if (frame == s->mnFrame + 1) {
        s->mnFrame = frame;
        OvoTimeline::doFrameControls(movie, &s->mDisplayList, this, frame);
    } else {
        auto* pseudo = new OvoPseudoDisplayList(this);
        if (!pseudo || !pseudo->IsValid()) {
            delete pseudo;
            return;
        }
        const bool forward = frame > s->mnFrame;
        if (s->mbJustLoaded) s->mnFrame = 0;
        const int32_t start = s->mnFrame < frame ? s->mnFrame : 0;
        for (int32_t f = start; f <= frame && f < movie->nFrames; ++f) {
            OvoTimeline::DoTemporaryFrameControls(movie, pseudo, f);
            s->mnFrame = f;
        }
        s->mnFrame = frame;
        s->mDisplayList.mergeState(pseudo, forward);
        delete pseudo;
    }
    if (mpCharacterInst != s) return;  // a script of the merge removed the clip
    s->mnGotoAnded = s->mnFrame;
    OvoTimeline::queueFrameActions(movie, this, s->mnFrame);
}

void OvoCIH::SetIsPlaying(bool playing) {
    OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    if (!s) return;
    s->mbIsPlaying = playing;
    if (playing) SetDirtyState(true, true);
}

OvoValue* OvoCIH::_gotoAndX(OvoValue*, int nArgs, bool play) {
    if (nArgs < 1 || IsLevelInst()) return gpUndefinedValue;
    const OvoValue* arg = gOvoActionInterpreter.stackAt(0);
    if (!arg) return gpUndefinedValue;
    int32_t frame;
    if (arg->isString()) {
        QeStringC label;
        arg->toString(label);
        frame = OvoTimeline::labelToFrame(GetMovie(), label.c_str()) + 1;
    } else {
        frame = arg->toInteger();
    }
    if (frame - 1 >= 0) {
        jumpToFrame(frame - 1);
        SetIsPlaying(play);
    }
    return gpUndefinedValue;
}

bool OvoCIH::HasClipEvent(uint32_t flags) const {
    const OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    return s && (s->mnObjectClipActions & flags);
}

namespace {

// The handler members of clip events, in the order they are looked for.
struct ClipEventMember {
    uint32_t flag;
    const char* name;
};
constexpr ClipEventMember kClipEventMembers[] = {
    {0x2, "onEnterFrame"},      {0x400, "onPress"},    {0x800, "onRelease"},   {0x1000, "onReleaseOutside"},
    {0x10, "onMouseDown"},      {0x20, "onMouseUp"},   {0x8, "onMouseMove"},   {0x80, "onKeyUp"},
    {0x40, "onKeyDown"},        {0x1, "onLoad"},       {0x4, "onUnload"},      {0x100, "onData"},
    {0x2000, "onRollOver"},     {0x4000, "onRollOut"}, {0x8000, "onDragOver"}, {0x10000, "onDragOut"},
    {0x80000, "onMouseWheel"},
};
constexpr uint32_t kRollOverOut = 0x2000 | 0x4000;

int32_t ArgumentCountOf(OvoValue* fn) {
    return fn->isScriptFunction() ? static_cast<OvoScriptFunctionBase*>(fn)->GetNumArguments() : 0;
}

// An inherited handler runs on the clip it is found for: a copy bound to that clip, whose home
// movie stays the one the inherited function was made in.
OvoValue* BindToClip(OvoScriptFunctionBase* fn, OvoCIH* clip) {
    OvoScriptFunctionBase* copy = fn->Duplicate(clip);
    if (!copy) return nullptr;
    OvoCIH* home = fn->mpCIH ? fn->mpCIH->GetRootAnimation() : nullptr;
    if (copy->mpParentAnim != home) {
        if (copy->mpParentAnim) copy->mpParentAnim->DecZombieCount();
        OvoAssignRef(copy->mpParentAnim, home);
        if (home) home->IncZombieCount();
    }
    return copy;
}

}  // namespace

bool OvoCIH::queueClipEvents(uint32_t flag, uint32_t input, bool withMember) {
    const OvoCharacterInstType type = mpCharacterInst ? mpCharacterInst->GetType() : OvoCharacterInstType_Level;
    if (type == OvoCharacterInstType_Text || type == OvoCharacterInstType_Shape || !HasEvent(flag)) return false;
    const OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    OvoAnimationTarget* pool = Pool();
    const OvoEventActionSet* set = s ? s->mpClipActions : nullptr;
    bool any = false;
    const int32_t n = set && HasClipEvent(flag) ? int32_t(set->nEventActions) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const OvoEventActionBlock& b = set->aEventActions.get()[i];
        if (!(b.nTriggers & flag)) continue;
        const uint8_t* code = b.pActions.get();
        switch (flag) {
        case kOvoClipEvent_EnterFrame:
            if (pool) any |= pool->mActionQueue.AddActionFront(code, this, gNullInput);
            break;
        case kOvoClipEvent_KeyPress:
            if (pool && b.nKeyCode == int32_t(input >> 17)) any |= pool->mActionQueue.AddActionFront(code, this, input);
            break;
        case kOvoClipEvent_Unload:
        case kOvoClipEvent_Initialize:
        case kOvoClipEvent_Construct: {
            const bool pushed = gOvoActionInterpreter.PushThisEntry(this);
            OvoTimeline::RunStream(code, this);
            if (pushed) gOvoActionInterpreter.PopThisEntry();
            return true;
        }
        default:
            if (pool) any |= pool->mActionQueue.AddActionBack(code, this, input);
            break;
        }
    }
    if (!withMember || !pool || !HasEventMember(flag)) return any;
    const ClipEventMember* row = nullptr;
    for (const ClipEventMember& r : kClipEventMembers)
        if (r.flag & flag) {
            row = &r;
            break;
        }
    if (!row) return any;
    const QeStringC name(row->name);
    OvoNativeHash* own = mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr;
    if (OvoValue* fn = own ? own->Lookup(name) : nullptr) {
        const int32_t count = ArgumentCountOf(fn);
        if (row->flag & kRollOverOut) pool->mActionQueue.AddFunctionBack(this, fn, count, input);
        else pool->mActionQueue.AddFunctionFront(this, fn, count, input);
        return true;
    }
    OvoValue* fn = LiveScriptFunction(findChild(&name, this, false));
    if (!fn) return any;
    auto* script = static_cast<OvoScriptFunctionBase*>(fn);
    if (script->mpCIH != this) fn = BindToClip(script, this);
    if (!fn) return any;
    const int32_t count = ArgumentCountOf(fn);
    if (row->flag & (kRollOverOut | kOvoClipEvent_Load)) pool->mActionQueue.AddFunctionBack(this, fn, count, input);
    else pool->mActionQueue.AddFunctionFront(this, fn, count, input);
    return true;
}

bool OvoCIH::FindAndSetEvents() {
    OvoNativeHash* own = mpCharacterInst ? mpCharacterInst->mpNativeHash : nullptr;
    if (!own) return false;
    bool input = false;
    for (const ClipEventMember& r : kClipEventMembers) {
        if ((own->nEventHandlers & r.flag) || !(r.flag & kOvoClipEvent_MemberMask)) continue;
        const QeStringC name(r.name);
        if (!findChild(&name, this, false)) continue;
        own->nEventHandlers |= r.flag;
        if (r.flag & kOvoClipEvent_InputMask) input = true;
        // As when the member is set: a clip with an enter-frame handler must be ticked.
        if (r.flag == kOvoClipEvent_EnterFrame) SetDirtyState(true, true);
    }
    return input;
}

void OvoCIH::AssociateInstToClass() {
    OvoCharacterInst* inst = mpCharacterInst;
    const OvoCharacterInstType type = inst ? inst->GetType() : OvoCharacterInstType_Level;
    if (type != OvoCharacterInstType_Sprite && type != OvoCharacterInstType_Animation) return;
    if (const OvoRenderItem* item = GetRenderItem(); item && item->mbCreatedDynamic) return;
    OvoNativeHash* table = inst->mpNativeHash;
    if (!table) return;
    if (OvoPrototype* p = OvoPrototype::Create()) table->SetPrototype(p);
    table->Set__Proto__(gpGlobalMovieclipPrototype);
    OvoCharacter* character = inst->mpCharacter;
    OvoCharacterAnimation* root = character ? OvoCharacterRoot(character) : nullptr;
    if (!root || !gpObjRegistrationHash) return;
    const OvoExport* exports = root->aExports.get();
    const char* exportName = nullptr;
    for (int32_t e = 0; exports && e < root->nExports && !exportName; ++e) {
        const int32_t id = exports[e].nID < 0 ? -int32_t(exports[e].nID) : int32_t(exports[e].nID);
        if (id < root->nCharacters && root->apCharacters.get()[id].get() == character) exportName = exports[e].szName.get();
    }
    if (!exportName) return;
    OvoValue* ctor = gpObjRegistrationHash->Lookup(QeStringC(exportName));
    if (!ctor || !ctor->getIsDefined()) return;
    if (OvoNativeHash* ch = ctor->GetNativeHashVirtual(); ch && ch->mpPrototype && ch->mpPrototype->getIsDefined())
        table->Set__Proto__(ch->mpPrototype);
    // The constructor may remove this clip: hold it, and stop when it shows another instance.
    AddRef();
    ctor->AddRef();
    if (!gOvoInitParms.bUseNewClassInitOrder) tick();
    if (mpCharacterInst == inst) {
        SetHasClass(true);
        OvoActionInterpreter& interp = gOvoActionInterpreter;
        OvoValue** saved = interp.PrepareForExecution();
        const bool with = interp.withStack.push(this);
        const bool created = interp.createdObjectsStack.push(this);
        mbInCtor = 1;
        interp.callFunction(this, ctor, 0, nullptr, nullptr);
        mbInCtor = 0;
        if (created) interp.createdObjectsStack.pop();
        if (with) interp.withStack.pop();
        if (interp.stackDepth() > 0) interp.stackPop();
        interp.CleanupAfterExecution(saved);
    }
    if (mpCharacterInst == inst && FindAndSetEvents())
        if (OvoAnimationTarget* pool = Pool(); pool && !pool->mInputSet.has(this)) pool->mInputSet.add(this);
    ctor->Release();
    Release();
}

OvoCIH* OvoCIH::InsertChild(OvoCIH* templateOwner, OvoCharacter* character, int32_t depth, const QeStringC* name,
                            OvoValue* initObject) {
    OvoDisplayList* list = OvoDisplayListOf(mpCharacterInst);
    if (!list) return nullptr;
    const OvoCharacterSpriteInstBase* source = templateOwner ? TimelineOf(templateOwner->mpCharacterInst) : nullptr;
    return list->placeObject(nullptr, depth, character, name, this, true, -1, 0.0f, nullptr, nullptr,
                             source ? source->mpClipActions : nullptr, initObject);
}

void OvoCIH::ReplaceZombieChild(OvoCIH* old, OvoCIH* replacement) {
    OvoDisplayListState* state = GetDisplayListState();
    OvoDisplayList* list = OvoDisplayListOf(mpCharacterInst);
    if (!state || !list || !old || !replacement) return;
    OvoCIH* predecessor = old->mpPrev;
    replacement->mMyName = old->mMyName;
    if (replacement->mpCharacterInst && old->mpCharacterInst) replacement->mpCharacterInst->CopyRenderDataFrom(*old->mpCharacterInst);
    replacement->SetDepth(old->GetDepth());
    list->AddToDelayReleaseList(old);
    state->insert(predecessor, replacement);
}

void OvoCIH::gotoState(int32_t state) {
    if (!mpCharacterInst || mpCharacterInst->GetType() != OvoCharacterInstType_Button) return;
    auto* b = static_cast<OvoCharacterButtonInst*>(mpCharacterInst);
    if (b->mnState == state) return;
    b->mnState = OvoCharacterButtonRecordState(state);
    b->mDisplayList.clear(false);
    const auto* button = static_cast<const OvoCharacterButton*>(b->mpCharacter);
    if (!button) return;
    const OvoCharacterButtonRecord* records = button->aButtonRecords.get();
    for (int32_t j = 0; j < button->nButtonRecords && mpCharacterInst == b; ++j) {
        const OvoCharacterButtonRecord& r = records[j];
        if (!(r.eStates & uint32_t(state))) continue;
        auto* character = static_cast<OvoCharacter*>(zt::core::FromConsoleAddress(r.pCharacter));
        if (!character) continue;
        const OvoCXForm cxform(&r.cxform);
        const OvoMatrix matrix{r.matrix.a, r.matrix.b, r.matrix.c, r.matrix.d, r.matrix.tx, r.matrix.ty};
        b->mDisplayList.placeObject(nullptr, j, character, nullptr, this, false, -1, 0.0f, &cxform, &matrix, nullptr);
    }
}

OvoDisplayListState* OvoCIH::GetDisplayListState() const {
    OvoDisplayList* list = OvoDisplayListOf(mpCharacterInst);
    return list ? list->getState() : nullptr;
}

OvoCIH* OvoCIH::GetFirstChild() const {
    const OvoDisplayListState* state = GetDisplayListState();
    return state ? state->pHead : nullptr;
}

bool OvoCIH::IsAnimationInst() const { return mpCharacterInst && mpCharacterInst->GetType() == OvoCharacterInstType_Animation; }
bool OvoCIH::IsLevelInst() const { return mpCharacterInst && mpCharacterInst->GetType() == OvoCharacterInstType_Level; }

int OvoCIH::GetParentCount() const {
    int n = 0;
    for (const OvoCIH* p = mpParent; p; p = p->mpParent) ++n;
    return n;
}

int32_t OvoCIH::GetDepthOfParentAt(int i) const {
    const int count = GetParentCount();
    if (i < 0 || i > count) return -1;
    const OvoCIH* h = this;
    for (int up = count - i; up > 0; --up) h = h->mpParent;
    return h->GetDepth();
}

bool OvoCIH::CheckIfHigher(const OvoCIH* other) const {
    if (!other || other == this || !mpParent) return false;
    const int count = GetParentCount();
    for (int i = 0; i <= count; ++i) {
        const int32_t a = GetDepthOfParentAt(i), b = other->GetDepthOfParentAt(i);
        if (b < a) return true;
        if (a < b) return false;
    }
    return false;
}

bool OvoCIH::IsParent(const OvoCIH* p) const {
    for (const OvoCIH* h = mpParent; h; h = h->mpParent)
        if (h == p) return true;
    return false;
}

bool OvoCIH::IsVisible() const {
    int steps = 0;
    for (const OvoCIH* h = this; h && steps < kOvoMaxProtoChain; h = h->mpParent, ++steps)
        if (h->GetProceduralProperty(kProp_Visible) == 0.0f) return false;
    return true;
}

void OvoCIH::MultParentMatrix(const OvoCIH* from, OvoMatrix& m) {
    int steps = 0;
    for (const OvoCIH* h = from; h && steps < kOvoMaxProtoChain; h = h->mpParent, ++steps)
        if (const OvoRenderItem* item = h->GetRenderItem()) {
            const OvoMatrix inner = m;
            multMatrix(&item->GetPositionMatrixConst(), &inner, &m);
        }
}

OvoCIH* OvoCIH::GetRootAnimation() {
    if (getType() == OvoVFT_CIHNone) return _OvoGetAnimationAtLevel(0);
    for (OvoCIH* h = this; h; h = h->mpParent)
        if (h->IsAnimationInst() || h->IsLevelInst()) return h;
    return nullptr;
}
