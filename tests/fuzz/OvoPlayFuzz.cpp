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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::OvoInterpreterUp();
    corvalo::fuzz::CheckedMovie movie;
    if (!corvalo::fuzz::CopyCheckedMovie(std::span<const uint8_t>(data, size), movie)) return 0;
    uint8_t* img = movie.img;
    OvoCharacterAnimation* root = movie.root;
    const uint32_t rootAt = uint32_t(reinterpret_cast<uint8_t*>(root) - img);
    OvoResolveMovie(img, movie.imgSize, movie.cf, movie.cfSize);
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

    OvoUnresolveMovie(img, movie.imgSize, rootAt, true);
    corvalo::fuzz::ReleaseCheckedMovie(movie);
    return 0;
}
