// The camera-take file: loaded into a fresh runtime, then every take and assembly of every group
// played for a few frames through the manager and the camera mover, with and without an active
// scene, and unloaded again. The image lies in a block of exactly its size, so that a read past
// it is caught by the sanitizers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VAZ/VazAlloc.h"
#include "VAZ/VazCameraMover.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "packages/vyk/VAZ/tests/VazFakes.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace VAZ;
using vaztest::FakeCamera;
using vaztest::FakeSceneManager;

void PlayEveryTake(FakeSceneManager& scenes, const FakeCamera& camera) {
    TheDUREvovoriVodurad->mContexts.ForEach([&](DARUdudivu* context) {
        context->mCameraGroups.ForEach([&](ZADOvodo* group) {
            for (int32_t n = 0; n < int32_t(group->NumTakes + group->NumAssemblyTakes); ++n) {
                for (const bool withScene : {false, true}) {
                    scenes.active = withScene;
                    scenes.context = context->mID;
                    scenes.scene.hash = group->Handle;
                    scenes.scene.track = n;
                    scenes.scene.time = 0.0f;
                    TheDAVErizeda->nPlayGenericTakeIndex = 0;
                    const bool set = withScene ? TheDAVErizeda->ChooseCameraPlaybackTrack() : TheDAVErizeda->SetPlaybackCamera(group, n);
                    if (!set) continue;
                    for (int frame = 0; frame < 12; ++frame) {
                        scenes.scene.time += 0.25f;
                        TheDAVErizeda->Update(0.25f);
                        TheDAVErizeda->mCameraMover->UpdateFrameBegin(0.25f);
                        TheDAVErizeda->mCameraMover->UpdateFrameEnd(0.25f);
                        const float t = TheDAVErizeda->mPlaybackTake->fParameter;
                        if (!(t >= 0.0f && t <= 1.0f)) std::abort();  // parameters stay in the take
                        if (!(camera.multiplier >= 0.01f && camera.multiplier <= 1.0f)) std::abort();
                    }
                }
            }
        });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    corvalo::fuzz::Platform();
    if (!CreateRuntime()) std::abort();
    TheDAVErizeda->Init();
    FakeSceneManager* scenes = New<FakeSceneManager>("FakeSceneManager");
    Identity(scenes->scene.orientation);
    Identity(scenes->avatarOrientation);
    scenes->scene.position = Vector3(1, 2, 3);
    scenes->scene.fixingElevation = true;
    TheDAVErizeda->Register(scenes);
    TheDAVErizeda->Register(New<vaztest::FakeWorld>("FakeWorld"));
    vaztest::FakeAnchor* anchor = New<vaztest::FakeAnchor>("FakeAnchor");
    anchor->position = Vector3(5, 0, 0);
    anchor->velocity = Vector3(0, 12, 0);
    anchor->acceleration = Vector3(0, 0, -9.8f);
    FakeCamera* camera = New<FakeCamera>("FakeCamera");
    camera->multiplier = 1.0f;
    TheDAVErizeda->Register(New<DIRAzozudIdezu>("DIRAzozudIdezu", 0, anchor, TheDAVErizeda->GetCameraTake(), camera));

    uint8_t* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(image, data, size);
    TheDAVErizeda->LoadRAZIroruzs(image, uint32_t(size));
    PlayEveryTake(*scenes, *camera);
    TheDAVErizeda->UnloadRAZIroruzs(image, uint32_t(size));
    if (TheDAVErizeda->mPlaybackTake->pTakeData && !TheDUREvovoriVodurad->FindGroupOfTake(TheDAVErizeda->mPlaybackTake->pTakeData))
        std::abort();  // nothing may keep playing a released image
    std::free(image);

    DestroyRuntime();
    return 0;
}
