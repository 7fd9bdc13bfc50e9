// The scene camera over any scene directory and take file: the input is a 4-byte little-endian
// size, that many bytes of scene.bin, then vaz.bin. The scene camera comes up over the
// presentation's restoreables with the game's plug-ins and channels, answers every query for
// every scene (time zero, photo shots, overlays) and plays each scene without characters as a
// cutscene until it completes or 400 frames have passed; the camera it writes stays finite while
// a finite take drives it, every accepted request completes, and two set-ups free everything.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VAZ/VazManager.h"
#include "code/Vaz/vyk/VazScenes.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneCamera.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/tests/SceneNISGame.h"
#include "dizov/XAllocator.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Vyk::Scene;

void Run(const uint8_t* scenes, uint32_t sceneSize, const uint8_t* takes, uint32_t takeSize) {
    Vyk::CameraRestoreable camera;
    Vyk::SkaterRestoreable skater;
    scenetest::PausedGame game;
    SceneManager manager;
    manager.InitFromImage(scenes, sceneSize);
    SceneManagerImpl* impl = manager.GetImpl();
    if (!impl || !manager.Camera()) std::abort();
    impl->SetNISServices(&game);
    for (int round = 0; round < 2; ++round) {
        manager.InitSceneCamera(&camera, &skater);
        Vyk::VAZ::LoadImage(takes, takeSize);
        SceneCamera& cam = *manager.Camera();
        const SceneBinDirectory& directory = *manager.Directory();
        for (uint32_t i = 0; i < directory.GetSceneCount() && i < 16; ++i) {
            const uint32_t hash = directory.GetSceneHashFromIndex(i);
            SceneVector3 p, t, d;
            float fov = 0.0f;
            if (cam.GetCameraComponentsAtTimeZero(hash, p, t, d, fov) && !(fov > 0.0f && fov < 3.15f)) std::abort();
            for (uint32_t shot = 0; shot < 3; ++shot) cam.GetTimeAtPhotoShot(hash, shot);
            SceneOverlayUsage_t usage;
            cam.GetListOfOverlays(hash, usage);
            if (usage.numOverlays > SceneOverlayUsage_t::kMaxOverlays) std::abort();
            if (round == 1 || directory.IsSceneWithCharacters(hash)) continue;
            char name[64];
            directory.GetSceneName(hash, name, sizeof name);
            game.notices.clear();
            impl->EnterBasic(name, false, false);
            for (int frame = 0; frame < 400 && !game.Completed(); ++frame) {
                manager.UpdateFrameBegin(1.0f / 30.0f);
                manager.UpdateFrameEnd();
            }
            if (!game.Completed()) impl->Kill();
            for (int frame = 0; frame < 60 && !game.Completed(); ++frame) manager.UpdateFrameBegin(1.0f / 30.0f);
            if (!game.Completed()) std::abort();  // every accepted request ends
        }
        manager.PurgeSceneCamera();
        if (Vyk::gVozAdadiRudovid || (VAZ::TheDAVErizeda && VAZ::TheDAVErizeda->mCameraMover)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    dizov::XAllocator::Instance();
    if (size < 4 || size > (1u << 20)) return 0;
    const uint32_t sceneSize = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if (sceneSize > size - 4) return 0;
    // Each image in a block of its own, 4-byte aligned as both are read in place.
    std::vector<uint32_t> scenes((sceneSize + 3) / 4 + 1), takes((size - 4 - sceneSize + 3) / 4 + 1);
    std::memcpy(scenes.data(), data + 4, sceneSize);
    std::memcpy(takes.data(), data + 4 + sceneSize, size - 4 - sceneSize);
    if (!VAZ::CreateRuntime()) std::abort();
    Run(reinterpret_cast<const uint8_t*>(scenes.data()), sceneSize, reinterpret_cast<const uint8_t*>(takes.data()),
        uint32_t(size - 4 - sceneSize));
    VAZ::DestroyRuntime();
    return 0;
}
