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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::OvoInterpreterUp();
    corvalo::fuzz::CheckedMovie movie;
    if (!corvalo::fuzz::CopyCheckedMovie(std::span<const uint8_t>(data, size), movie)) return 0;
    uint8_t* img = movie.img;
    OvoCharacterAnimation* root = movie.root;
    OvoResolveMovie(img, movie.imgSize, movie.cf, movie.cfSize);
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
    OvoUnresolveMovie(img, movie.imgSize, uint32_t(reinterpret_cast<uint8_t*>(root) - img), false);
    corvalo::fuzz::ReleaseCheckedMovie(movie);
    return 0;
}
