#include "tools/ovo/OvoPlayer.h"

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRuntime.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tools/ovo/OvoInputScript.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace corvalo::tools::ovo {

PlayResult PlayMovie(const std::string& folder, const std::string& name, int frames, unsigned frameMs,
                      const InputScript* input, bool legacy) {
    PlayResult result;
    if (!OvoRecordingHost::IsSafeMovieName(name.c_str())) {
        result.error = "not a plain movie name: " + name;
        return result;
    }
    OvoRecordingHost host(folder);
    host.Install();
    host.InstallMemory();
    if (legacy) host.ShowLegacyContext();
    if (!OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000)) {
        result.error = "the runtime's pools could not be made";
        return result;
    }
    const bool up = OvoUpdateInitialize(nullptr, true) && OvoRenderInitialize();
    const uint32_t flags = gOvoOptFlags;
    gOvoOptFlags = legacy ? flags & ~kOvoOptClipStack : flags | kOvoOptClipStack;
    if (!up) result.error = "the runtime could not start";
    else OvoLoadAnimation(name.c_str(), "_level0");
    size_t mark = host.log.size();
    for (int frame = 1; up && frame <= frames; ++frame) {
        if (input) ApplyInputScript(*input, frame);
        OvoUpdate(frameMs, OvoAnimLevel_ALL);
        host.Tick();
        OvoRender(0, OvoAnimLevel_ALL);
        result.trace.push_back("frame " + std::to_string(frame));
        result.trace.insert(result.trace.end(), host.log.begin() + std::ptrdiff_t(mark), host.log.end());
        mark = host.log.size();
    }
    if (up && frames > 0) {
        OvoCIH* level = OvoFindLevel(0);
        if (!level || !OvoAnimationInstOf(level->mpCharacterInst)) result.error = "the movie never showed";
    }
    host.DropPending();
    OvoUpdateShutdown(0);
    OvoRenderShutdown();
    OvoAllocatorShutdown();
    gOvoOptFlags = flags;
    return result;
}

}  // namespace corvalo::tools::ovo
