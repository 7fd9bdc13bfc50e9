#include "ovo/OvoTimeline.h"

#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoPseudoDisplayList.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoTarget.h"
#include "ztcore/ConsoleAddress.h"

namespace OvoTimeline {

int32_t ControlCount(const OvoMovie* movie, int32_t frame) {
    if (!movie || frame < 0 || frame >= movie->nFrames) return 0;
    return movie->aFrames.get()[frame].nControls;
}

OvoControl* ControlAt(const OvoMovie* movie, int32_t frame, int32_t i) {
    if (i < 0 || i >= ControlCount(movie, frame)) return nullptr;
    return movie->aFrames.get()[frame].apControls.get()[i].get();
}

void RunStream(const uint8_t* code, OvoCIH* clip) {
    if (!code) return;
    OvoCIH* root = clip && clip->getType() != OvoVFT_CIHNone ? clip->GetRootAnimation() : nullptr;
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(code, clip, -1, root ? root->mpCharacterInst : nullptr);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
}

namespace {

uint32_t TypeOf(const OvoControl* c) { return c ? uint32_t(c->eType) : 0; }

bool SameLabel(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto x = uint8_t(*a >= 'A' && *a <= 'Z' ? *a + 32 : *a);
        const auto y = uint8_t(*b >= 'A' && *b <= 'Z' ? *b + 32 : *b);
        if (x != y) return false;
        if (!x) return true;
    }
}

OvoCharacterAnimation* RootOfClip(const OvoCIH* clip) {
    const OvoCharacterInst* inst = clip ? clip->mpCharacterInst : nullptr;
    return inst && inst->mpCharacter ? OvoCharacterRoot(inst->mpCharacter) : nullptr;
}

}  // namespace

const OvoMovie* MovieOf(const OvoCharacter* c) {
    if (!c) return nullptr;
    if (c->eType == OvoCharacterType_Sprite) return &static_cast<const OvoCharacterSprite*>(c)->movie;
    if (c->eType == OvoCharacterType_Animation) return &static_cast<const OvoCharacterAnimation*>(c)->movie;
    return nullptr;
}

namespace {

const OvoMovie* FirstFrameMovie(const OvoCharacterAnimation* root) {
    return root && root->movie.nFrames > 0 ? &root->movie : nullptr;
}

}  // namespace

void doFrameControls(const OvoMovie* movie, OvoDisplayList* list, OvoCIH* clip, int32_t frame) {
    const int32_t n = ControlCount(movie, frame);
    OvoCharacterAnimation* root = RootOfClip(clip);
    // Init actions are scripts: when one removes the clip, its list is gone with its instance.
    const OvoCharacterInst* inst = clip ? clip->mpCharacterInst : nullptr;
    auto gone = [&] { return clip && clip->mpCharacterInst != inst; };
    for (int32_t i = 0; i < n && !gone(); ++i) {
        OvoControl* c = ControlAt(movie, frame, i);
        if (TypeOf(c) != OvoControlType_DoInitAction) continue;
        auto* init = static_cast<OvoControlDoInitAction*>(c);
        if (init->nSpriteID < 0) continue;
        RunStream(init->pActions.get(), clip);
        init->nSpriteID = -init->nSpriteID;
    }
    for (int32_t i = 0; i < n && !gone(); ++i) {
        OvoControl* c = ControlAt(movie, frame, i);
        switch (TypeOf(c)) {
        case OvoControlType_PlaceObject2: {
            const OvoControlPlaceObject2& q = static_cast<OvoControlPlace*>(c)->body;
            if (root) ExecuteInitActions(root, clip, q.nCharacterID);
            if (list && !gone()) list->placeObject(q, clip);
            break;
        }
        case OvoControlType_RemoveObject2:
            if (list) list->removeObject(static_cast<OvoControlWord*>(c)->nValue);
            break;
        case OvoControlType_BackgroundColour:
            if (gbBackgroundColorSet) break;
            if (gOvoFuncs.pfnSetBackgroundColour) gOvoFuncs.pfnSetBackgroundColour(uint32_t(static_cast<OvoControlWord*>(c)->nValue));
            gbBackgroundColorSet = 1;
            break;
        default: break;
        }
    }
}

void queueFrameActions(const OvoMovie* movie, OvoCIH* clip, int32_t frame) {
    OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr;
    if (!pool) return;
    const int32_t n = ControlCount(movie, frame);
    for (int32_t i = 0; i < n; ++i) {
        OvoControl* c = ControlAt(movie, frame, i);
        if (TypeOf(c) == OvoControlType_DoAction)
            pool->mActionQueue.AddActionBack(static_cast<OvoControlStream*>(c)->pActions.get(), clip, gNullInput);
    }
}

void runFrameActions(const OvoMovie* movie, OvoCIH* clip, int32_t frame) {
    const int32_t n = ControlCount(movie, frame);
    for (int32_t i = 0; i < n; ++i) {
        OvoControl* c = ControlAt(movie, frame, i);
        if (TypeOf(c) == OvoControlType_DoAction) RunStream(static_cast<OvoControlStream*>(c)->pActions.get(), clip);
    }
}

void DoTemporaryFrameControls(const OvoMovie* movie, OvoPseudoDisplayList* list, int32_t frame) {
    if (!list || frame < 0) return;
    OvoCharacterAnimation* root = RootOfClip(list->pParentCIH);
    const int32_t n = ControlCount(movie, frame);
    for (int32_t i = 0; i < n; ++i) {
        OvoControl* c = ControlAt(movie, frame, i);
        const uint32_t type = TypeOf(c);
        if (type == OvoControlType_PlaceObject2) {
            const OvoControlPlaceObject2& q = static_cast<OvoControlPlace*>(c)->body;
            OvoPseudoCIH_t* found = nullptr;
            list->FindInst(q.nDepth, nullptr, &found);
            if (found && q.nCharacterID == -1 && found->pControlInfo) {
                found->pControlInfo->Update(q);
                continue;
            }
            OvoCharacter* character = nullptr;
            if (root && q.nCharacterID >= 0 && q.nCharacterID < root->nCharacters)
                character = root->apCharacters.get()[int32_t(q.nCharacterID)].get();
            list->Insert(OvoPseudoCIH_t::Create(c, frame, q.nDepth, character));
        } else if (type == OvoControlType_RemoveObject2) {
            list->Insert(OvoPseudoCIH_t::Create(c, frame, static_cast<OvoControlWord*>(c)->nValue, nullptr));
        }
    }
}

int32_t labelToFrame(const OvoMovie* movie, const char* label) {
    if (!movie || !label) return -1;
    for (int32_t f = 0; f < movie->nFrames; ++f) {
        const int32_t n = ControlCount(movie, f);
        for (int32_t i = 0; i < n; ++i) {
            OvoControl* c = ControlAt(movie, f, i);
            if (TypeOf(c) != OvoControlType_FrameLabel) continue;
            const char* text = static_cast<OvoControlFrameLabel*>(c)->szLabel.get();
            if (text && SameLabel(text, label)) return f;
        }
    }
    return -1;
}

void ExecuteInitActions(OvoCharacterAnimation* root, OvoCIH* clip, int32_t id) {
    if (!root) return;
    const OvoMovie* m = clip ? clip->GetMovie() : nullptr;
    for (int32_t i = 0; id != -1 && i < root->nImports; ++i) {
        const OvoImport& im = root->aImports.get()[i];
        if (im.nID != id) continue;
        const int32_t a = OvoGetIDFromImportFile(root, i);
        auto* file = static_cast<OvoFile*>(zt::core::FromConsoleAddress(im.file));
        OvoCharacterAnimation* other = file ? file->GetMainCharacter() : nullptr;
        if (a == -1 || !other || a >= other->nCharacters) {
            id = -1;
            break;
        }
        root = other;
        m = MovieOf(other->apCharacters.get()[a].get());
        id = a;
        break;
    }
    if (m && m->nFrames > 0) {
        const int32_t n = ControlCount(m, 0);
        for (int32_t i = 0; i < n; ++i) {
            OvoControl* c = ControlAt(m, 0, i);
            if (TypeOf(c) != OvoControlType_PlaceObject2) continue;
            const int32_t placed = static_cast<OvoControlPlace*>(c)->body.nCharacterID;
            if (placed != -1) ExecuteInitAction(root, clip, placed);
        }
    }
    if (id != -1) ExecuteInitAction(root, clip, id);
}

namespace {

// The first init action of the root's first frame for id; a done one is negative, never found.
OvoControlDoInitAction* FindInitAction(const OvoCharacterAnimation* root, int32_t id) {
    const OvoMovie* m = FirstFrameMovie(root);
    const int32_t n = ControlCount(m, 0);
    for (int32_t i = 0; i < n; ++i) {
        OvoControl* c = ControlAt(m, 0, i);
        if (TypeOf(c) == OvoControlType_DoInitAction && static_cast<OvoControlDoInitAction*>(c)->nSpriteID == id)
            return static_cast<OvoControlDoInitAction*>(c);
    }
    return nullptr;
}

// Marked before it runs: a script that places the same character again must not rerun it.
void RunInitAction(OvoControlDoInitAction* init, OvoCIH* clip) {
    init->nSpriteID = -init->nSpriteID;
    RunStream(init->pActions.get(), clip);
}

}  // namespace

void ExecuteInitAction(OvoCharacterAnimation* root, OvoCIH* clip, int32_t id) {
    OvoControlDoInitAction* init = FindInitAction(root, id);
    if (!init) return;
    ExportClassDefinitionAssets(root, clip);
    RunInitAction(init, clip);
}

void ExportClassDefinitionAssets(OvoCharacterAnimation* root, OvoCIH* clip) {
    if (!root) return;
    OvoExport* exports = root->aExports.get();
    for (int32_t e = 0; e < root->nExports; ++e) {
        OvoExport& x = exports[e];
        if (x.nID < 0) return;
        const char* name = x.szName.get();
        if (!name || !std::strstr(name, "__Packages.")) continue;
        const int32_t id = x.nID;
        x.nID = -id;
        if (OvoControlDoInitAction* init = FindInitAction(root, id)) RunInitAction(init, clip);
    }
}

// Every marked init action of a first frame is restored, not only the first: a reloaded movie
// must run all of them again.
void ResetInitIndicators(OvoCharacterAnimation* root) {
    if (!root) return;
    auto restore = [](const OvoMovie* m) {
        const int32_t n = ControlCount(m, 0);
        for (int32_t i = 0; i < n; ++i) {
            OvoControl* c = ControlAt(m, 0, i);
            if (TypeOf(c) != OvoControlType_DoInitAction) continue;
            auto* init = static_cast<OvoControlDoInitAction*>(c);
            if (init->nSpriteID < 0) init->nSpriteID = -init->nSpriteID;
        }
    };
    restore(&root->movie);
    for (int32_t i = 0; i < root->nCharacters; ++i) {
        const OvoCharacter* ch = root->apCharacters.get()[i].get();
        if (!ch || ch == root) continue;
        if (ch->eType == OvoCharacterType_Sprite) restore(&static_cast<const OvoCharacterSprite*>(ch)->movie);
    }
    OvoExport* exports = root->aExports.get();
    for (int32_t e = 0; e < root->nExports; ++e)
        if (exports[e].nID < 0) exports[e].nID = -exports[e].nID;
}

}  // namespace OvoTimeline
