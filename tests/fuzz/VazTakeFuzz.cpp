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
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace VAZ;

class Scene final : public RIDAvoru {
public:
    uint32_t GetSceneHash() override { return hash; }
    int32_t GetCameraTrackNumber() override { return 0; }
    void HandleCameraFinished() override {}
    bool IsControllingCamera() override { return false; }
    bool IsCameraFixingElevation() override { return true; }
    float GetTimeTotalLength() override { return 0.0f; }
    float GetTimeElapsed() override { return time; }
    void SetTime(float seconds) override { time = seconds; }
    void Pause() override {}
    void UnPause() override {}
    bool IsPlaying() override { return true; }
    bool IsPaused() override { return false; }
    bool IsQueueing() override { return false; }
    Matrix4 GetOrientation() override {
        Matrix4 m;
        Identity(m);
        return m;
    }
    Vector3 GetPosition() override { return Vector3(1, 2, 3); }

    uint32_t hash = 0;
    float time = 0.0f;
};

class Scenes final : public VOZAdadiRudovid {
public:
    Matrix4 GetAvatarOrientation(int32_t, bool) override { return scene.GetOrientation(); }
    Vector3 GetAvatarPosition(int32_t i, bool) override { return Vector3(float(i), 0, 0); }
    int32_t GetSceneCount() override { return 0; }
    uint32_t GetSceneHash(int32_t) override { return 0; }
    void GetNameOfSceneHash(uint32_t, char* name) override { std::strcpy(name, "scene"); }
    RIDAvoru* GetActiveScene() override { return active ? &scene : nullptr; }
    int32_t GetSceneContext(uint32_t) override { return context; }

    bool active = false;
    int32_t context = 0;
    Scene scene;
};

class World final : public ZAZUdozoDudezez {
public:
    void Reset() override {}
    void ResetEffects() override {}
    bool SegmentCollideWithWorld(const Vector3&, const Vector3&) override { return false; }
    void ResolveAgainstStaticObjects(Matrix4&, const Vector3&) override {}
    void ResolveAgainstDynamicObjects(Matrix4&, const Vector3&, const Vector3&) override {}
    float GetGroundElevation(const Vector3&, float reference) override { return reference; }
};

class Camera final : public RAZIroruz {
public:
    void Reset() override {}
    void SetSimTimeMultiplier(float m) override {
        if (!(m >= 0.01f && m <= 1.0f)) std::abort();  // the mover keeps it in range
    }
    void SetFieldOfView(uint16_t) override {}
    uint16_t GetFieldOfView() override { return 0x2AAA; }
    void SetCameraMatrix(const Matrix4&, float) override {}
    Vector3 GetPosition() override { return Vector3(); }
    Vector3 GetDirection() override { return Vector3(); }
    void SetTargetDistance(float) override {}
    void SetFadeColor(uint32_t) override {}
    void SetLetterBox(float) override {}
    void SetDepthOfField(bool) override {}
    void SetFocalDistance(float) override {}
    void SetDOFFalloff(float) override {}
    void SetDOFMaxIntensity(float) override {}
};

class Anchor final : public ZEDUvavudOdedaz {
public:
    Matrix4 GetOrientation() override {
        Matrix4 m;
        Identity(m);
        return m;
    }
    Vector3 GetPosition() override { return Vector3(5, 0, 0); }
    Vector3 GetVelocity() override { return Vector3(0, 12, 0); }
    Vector3 GetAcceleration() override { return Vector3(0, 0, -9.8f); }
};

void PlayEveryTake(Scenes& scenes) {
    TheDUREvovoriVodurad->mContexts.ForEach([&](DARUdudivu* context) {
        context->mCameraGroups.ForEach([&](ZADOvodo* group) {
            for (int32_t n = 0; n < int32_t(group->NumTakes + group->NumAssemblyTakes); ++n) {
                for (const bool withScene : {false, true}) {
                    scenes.active = withScene;
                    scenes.context = context->mID;
                    scenes.scene.hash = group->Handle;
                    scenes.scene.time = 0.0f;
                    TheDAVErizeda->nPlayGenericTakeIndex = 0;
                    if (!TheDAVErizeda->SetPlaybackCamera(group, n)) continue;
                    for (int frame = 0; frame < 12; ++frame) {
                        scenes.scene.time += 0.25f;
                        TheDAVErizeda->Update(0.25f);
                        TheDAVErizeda->mCameraMover->UpdateFrameBegin(0.25f);
                        TheDAVErizeda->mCameraMover->UpdateFrameEnd(0.25f);
                        const float t = TheDAVErizeda->mPlaybackTake->fParameter;
                        if (!(t >= 0.0f && t <= 1.0f)) std::abort();  // parameters stay in the take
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
    TheDAVAvidivuZozudev = New<DAVAvidivuZozudev>("DAVAvidivuZozudev");
    TheDAVErizeda = New<DAVErizeda>("DAVErizeda");
    TheDUREvovoriVodurad = New<DUREvovoriVodurad>("DUREvovoriVodurad");
    if (!TheDAVAvidivuZozudev || !TheDAVErizeda || !TheDUREvovoriVodurad) std::abort();
    TheDAVErizeda->Init();
    Scenes* scenes = New<Scenes>("Scenes");
    TheDAVErizeda->Register(scenes);
    TheDAVErizeda->Register(New<World>("World"));
    TheDAVErizeda->Register(
        New<DIRAzozudIdezu>("DIRAzozudIdezu", 0, New<Anchor>("Anchor"), TheDAVErizeda->GetCameraTake(), New<Camera>("Camera")));

    uint8_t* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(image, data, size);
    TheDAVErizeda->LoadRAZIroruzs(image, uint32_t(size));
    PlayEveryTake(*scenes);
    TheDAVErizeda->UnloadRAZIroruzs(image, uint32_t(size));
    if (TheDAVErizeda->mPlaybackTake->pTakeData && !TheDUREvovoriVodurad->FindGroupOfTake(TheDAVErizeda->mPlaybackTake->pTakeData))
        std::abort();  // nothing may keep playing a released image
    std::free(image);

    Delete(TheDAVErizeda);
    TheDAVErizeda = nullptr;
    Delete(TheDUREvovoriVodurad);
    TheDUREvovoriVodurad = nullptr;
    Delete(TheDAVAvidivuZozudev);
    TheDAVAvidivuZozudev = nullptr;
    return 0;
}
