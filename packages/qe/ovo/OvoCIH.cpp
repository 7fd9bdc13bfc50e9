#include "ovo/OvoCIH.h"

#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoPseudoDisplayList.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTimeline.h"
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

void OvoCIH::SetCharacterInst(OvoCharacterInst* inst) {
    OvoCharacterInst* old = mpCharacterInst;
    mpCharacterInst = inst;
    if (old && old != inst) delete old;
    if (OvoRenderItem* item = GetRenderItem()) item->mnDepth = int16_t(mnDepth);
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

void OvoCIH::Remove() {
    if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->CancelLoad(this);
    if (OvoAnimationTarget* pool = Pool()) pool->mActionQueue.RemoveActionFor(this);
    // The parent's member of this clip's name goes, unless the name now stands for another value.
    if (OvoNativeHash* ph = mpParent ? mpParent->GetNativeHashVirtual() : nullptr)
        if (mMyName.GetLength() && ph->Lookup(mMyName) == this) ph->Unset(mMyName);
    ClearCIH();
    if (GetCIHState() == 0) setIsDefined(false);
    Release();
}

void OvoCIH::ClearCIH() {
    if (mbCIHState != 1 && getIsDefined()) {
        SetDirtyState(false, false);
        if (OvoAnimationTarget* pool = Pool()) {
            pool->RemoveNewInst(this);
            pool->mInputSet.remove(this);
            if (IsAnimationInst()) pool->RemoveTimerFunctions(this);
        }
        if (mpCharacterInst && mpCharacterInst->GetType() == OvoCharacterInstType_Sprite && !gOvoActionInterpreter.bShutDown &&
            HasEvent(kOvoClipEvent_Unload))
            queueClipEvents(kOvoClipEvent_Unload, gNullInput, false);
    }
    SetCharacterInst(nullptr);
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

bool OvoCIH::queueClipEvents(uint32_t flag, uint32_t input, bool withMember) {
    const OvoCharacterSpriteInstBase* s = TimelineOf(mpCharacterInst);
    if (!s || !HasEvent(flag)) return false;
    OvoAnimationTarget* pool = Pool();
    const OvoEventActionSet* set = s->mpClipActions;
    bool any = false;
    const int32_t n = set ? int32_t(set->nEventActions) : 0;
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
    (void)withMember;  // event members come with the clip member tables
    return any;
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

OvoCIH* OvoCIH::GetRootAnimation() {
    if (getType() == OvoVFT_CIHNone) return _OvoGetAnimationAtLevel(0);
    for (OvoCIH* h = this; h; h = h->mpParent)
        if (h->IsAnimationInst() || h->IsLevelInst()) return h;
    return nullptr;
}
