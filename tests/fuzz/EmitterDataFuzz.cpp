// Emitter data files (".ems"): any bytes as the level's data file. A count that does not fit the
// file refuses it, volumes with sizes that are not numbers or negative and volumes past the
// capacity are dropped; what is taken is searched from listeners at each taken volume's centre
// and at its edge, and game play is left with nothing kept.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TwMalloc/ICoreAllocator.h"
#include "audioassetmanager/AudioAssetManager.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "emittersystem/EmitterSystem.h"
#include "tests/fuzz/AmbienceEmitters.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ScratchDisc.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace Vyk::Audio;

std::filesystem::path gDisc;

using FuzzEmitters = corvalo::fuzz::AmbienceEmitters;

void Start() {
    static const bool up = [] {
        corvalo::fuzz::Platform();
        gDisc = corvalo::fuzz::ScratchDisc("ems", "data");
        return true;
    }();
    (void)up;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Start();
    {
        std::ofstream out(gDisc / "data" / "level.ems", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    platform::dvd::SetDiscRoot(gDisc.string());  // the file table again, with the new file
    AudioAssetManager assets;
    FuzzEmitters emitters(nullptr, 0, 0, 1, assets, *dizov::FileLoaderHolder::Get(), *Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    const float zero[3] = {0, 0, 0};
    const char* files[1] = {"data\\level.ems"};
    emitters.EnterGamePlay(zero, zero, files, 1);
    if (emitters.GetNumVolumes() > EmitterSystem::kMaxVolumes) std::abort();
    const EmitterSystem::VolumeTree& tree = emitters.GetVolumeTree();
    for (uint32_t slot = 0; slot < tree.GetEntryFillIndex() && slot < 64; ++slot) {
        const tEmitterVolume* v = tree.GetEntry(slot);
        if (!v) continue;
        const float centre[3] = {v->pos[0], v->pos[1], v->pos[2]};
        const float edge[3] = {centre[0] + float(v->size[0]) * 0.999f, centre[1], centre[2]};
        emitters.AddGameState(uint32_t(v->states));
        emitters.Update(1.0f / 30.0f, centre);
        emitters.Update(1.0f / 30.0f, edge);
        if (emitters.GetNumVolumeStatus() > emitters.GetNumVolumes()) std::abort();  // more statuses than volumes
    }
    emitters.ExitGamePlay();
    if (emitters.GetNumVolumes() != 0 || emitters.GetNumVolumeStatus() != 0) std::abort();  // game play left with volumes kept
    return 0;
}
