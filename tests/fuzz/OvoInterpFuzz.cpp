// UI movie scripts: the input is the parts {movie image, constant file}. A movie the check
// accepts is resolved and every frame script of its root runs in the level-0 clip; each run must
// end (the step budget bounds loops), leave the stacks where it found them, and the image must
// unresolve to bytes that pass the check again.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dizov/cCHeap.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"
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
        gOvoActionInterpreter.mnStepBudget = 20000;  // keeps each input quick; loops still meet it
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
    OvoResolveMovie(img, uint32_t(ovo.size()), cf, uint32_t(constants.size()));
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    const int32_t frames = root->movie.nFrames;
    for (int32_t f = 0; f < frames && f < 16; ++f) {
        OvoFrame* frame = root->movie.aFrames.get() + f;
        for (int32_t k = 0; k < frame->nControls && k < 16; ++k) {
            OvoControl* c = frame->apControls.get()[k].get();
            if (uint32_t(c->eType) != OvoControlType_DoAction) continue;
            OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
            gOvoActionInterpreter.runStream(static_cast<OvoControlStream*>(c)->pActions.get(), level0, -1, nullptr);
            gOvoActionInterpreter.CleanupAfterExecution(saved);
            if (OvoInterp::Depth() != 0 || gOvoActionInterpreter.mnStackFrameBase != 0 ||
                gOvoActionInterpreter.thisStack.nCount != 0 || gOvoActionInterpreter.mpCurrentFunction ||
                gOvoActionInterpreter.mpThrownValue || OvoScriptFunctionBase::snRegBlockCurrentFrameCount != 0) {
                std::abort();
            }
        }
    }
    OvoUnresolveMovie(img, uint32_t(ovo.size()), uint32_t(reinterpret_cast<uint8_t*>(root) - img), false);
    gOvoActionInterpreter.constantPool = OvoConstantPool{};
    if (!OvoCheckMovie(img, uint32_t(ovo.size()), cf, uint32_t(constants.size())).ok) std::abort();
    // Globals the scripts made go; what they hold is collected.
    static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.ClearData();
    OvoReleaseDeferredValues();
    OvoGC::CleanUnreachable();
    OvoHeap().Free(img);
    corvalo::fuzz::OvoHeapFree(cf);
    return 0;
}
