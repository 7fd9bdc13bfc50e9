// UI movies played: the input is the parts {movie image, constant file}. A movie the check
// accepts is resolved, linked and shown on a clip of a fresh target; it plays a few frames
// (placements, removals, init actions, frame scripts through the action queue), seeks to every
// frame and back, and goes. The image must then unresolve to bytes that pass the check again.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dizov/cCHeap.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/OvoFuzzHost.h"
#include "tests/fuzz/ReaderInputs.h"

namespace {

using Span = std::span<const uint8_t>;
using corvalo::fuzz::OvoHeap;
void Quiet(const char*, ...) {}

void Runtime() {
    static const bool up = [] {
        corvalo::fuzz::OvoValueLayerUp();
        gOvoFuncs.pfnDebugPrint = Quiet;
        if (!gOvoActionInterpreter.initialize(gOvoInitParms)) std::abort();
        gOvoActionInterpreter.mnStepBudget = 20000;
        return true;
    }();
    if (!up) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Runtime();
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const Span ovo = parts.size() > 0 ? parts[0] : Span(), constants = parts.size() > 1 ? parts[1] : Span();
    if (!OvoCheckMovie(ovo.data(), uint32_t(ovo.size()), constants.data(), uint32_t(constants.size())).ok) return 0;
    auto* img = static_cast<uint8_t*>(OvoHeap().MallocAligned(uint32_t(ovo.size() + 4), 32, 0, 0, dizov::MemCategoryID(0)));
    auto* cf = static_cast<uint8_t*>(corvalo::fuzz::OvoHeapAlloc(uint32_t(constants.size() + 4)));
    if (!img || !cf) std::abort();
    std::memcpy(img, ovo.data(), ovo.size());
    if (!constants.empty()) std::memcpy(cf, constants.data(), constants.size());
    OvoCharacterAnimation* root = OvoRootOf(img, cf);
    const uint32_t rootAt = uint32_t(reinterpret_cast<uint8_t*>(root) - img);
    OvoResolveMovie(img, uint32_t(ovo.size()), cf, uint32_t(constants.size()));
    OvoLinkMovie(img, rootAt);

    OvoInitParmsT parms = gOvoInitParms;
    parms.iMaxNewMovieClipsPerFrame = 16;
    parms.iActionPoolSize = 32;
    auto* target = new OvoTarget(parms);
    if (!target) std::abort();
    gpCurrentTargetSim = gpDefaultTarget = target;
    auto* clip = new OvoCIH();
    clip->AddRef();
    clip->setIsDefined(true);
    clip->SetCharacterInst(new OvoCharacterAnimationInst(root, OvoSharedPtr<OvoFile>()));
    clip->SetDirtyState(true, true);
    const int32_t frames = root->movie.nFrames;
    for (int32_t f = 0; f < 6; ++f) {
        target->mpPool->TickIntervalTimers(33);
        clip->tick();
        target->mpPool->RunActions();
    }
    for (int32_t f = 0; f < frames && f < 8; ++f) clip->jumpToFrame(f);
    clip->jumpToFrame(0);
    target->mpPool->RunActions();
    clip->ClearCIH();
    clip->setIsDefined(false);
    clip->Release();
    delete target;
    gpCurrentTargetSim = gpDefaultTarget = nullptr;

    OvoUnresolveMovie(img, uint32_t(ovo.size()), rootAt, true);
    gOvoActionInterpreter.constantPool = OvoConstantPool{};
    if (!OvoCheckMovie(img, uint32_t(ovo.size()), cf, uint32_t(constants.size())).ok) std::abort();
    static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.ClearData();
    OvoReleaseDeferredValues();
    OvoGC::CleanUnreachable();
    OvoHeap().Free(img);
    corvalo::fuzz::OvoHeapFree(cf);
    return 0;
}
