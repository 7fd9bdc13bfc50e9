#pragma once
// Plug-ins for the camera-take runtime that answer from fields and count what they are asked:
// the tests' fixtures, the fuzz target and the benchmark use them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VAZ/VazCameraMover.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazMaths.h"

namespace vaztest {

class FakeScene final : public VAZ::RIDAvoru {
public:
    uint32_t GetSceneHash() override { return hash; }
    int32_t GetCameraTrackNumber() override { return track; }
    void HandleCameraFinished() override { ++finished; }
    bool IsControllingCamera() override { return false; }
    bool IsCameraFixingElevation() override { return fixingElevation; }
    float GetTimeTotalLength() override { return 0.0f; }
    float GetTimeElapsed() override { return time; }
    void SetTime(float seconds) override { time = seconds, ++timeSets; }
    void Pause() override {}
    void UnPause() override {}
    bool IsPlaying() override { return true; }
    bool IsPaused() override { return false; }
    bool IsQueueing() override { return queueing; }
    VAZ::Matrix4 GetOrientation() override { return orientation; }
    VAZ::Vector3 GetPosition() override { return position; }

    uint32_t hash = 0;
    int32_t track = 0;
    int finished = 0, timeSets = 0;
    float time = 0.0f;
    bool queueing = false, fixingElevation = false;
    VAZ::Matrix4 orientation{};
    VAZ::Vector3 position;
};

class FakeSceneManager final : public VAZ::VOZAdadiRudovid {
public:
    VAZ::Matrix4 GetAvatarOrientation(int32_t, bool) override { return avatarOrientation; }
    VAZ::Vector3 GetAvatarPosition(int32_t character, bool) override { return VAZ::Vector3(100.0f * float(character + 1), 0, 0); }
    int32_t GetSceneCount() override { return int32_t(names.size()); }
    uint32_t GetSceneHash(int32_t i) override { return VAZ::StringHash(names[i].c_str()); }
    void GetNameOfSceneHash(uint32_t hash, char* out) override {
        out[0] = '\0';
        for (const std::string& n : names)
            if (VAZ::StringHash(n.c_str()) == hash) std::strncpy(out, n.c_str(), 64);
    }
    VAZ::RIDAvoru* GetActiveScene() override { return active ? &scene : nullptr; }
    int32_t GetSceneContext(uint32_t) override { return context; }

    std::vector<std::string> names;
    int32_t context = 3;
    bool active = false;
    FakeScene scene;
    VAZ::Matrix4 avatarOrientation{};
};

class FakeWorld final : public VAZ::ZAZUdozoDudezez {
public:
    void Reset() override {}
    void ResetEffects() override { ++effectResets; }
    bool SegmentCollideWithWorld(const VAZ::Vector3&, const VAZ::Vector3&) override { return false; }
    void ResolveAgainstStaticObjects(VAZ::Matrix4&, const VAZ::Vector3&) override { ++staticResolves; }
    void ResolveAgainstDynamicObjects(VAZ::Matrix4&, const VAZ::Vector3&, const VAZ::Vector3&) override {}
    float GetGroundElevation(const VAZ::Vector3&, float reference) override { return reference + 0.5f; }

    int effectResets = 0, staticResolves = 0;
};

class FakeCamera final : public VAZ::RAZIroruz {
public:
    void Reset() override {}
    void SetSimTimeMultiplier(float m) override { multiplier = m; }
    void SetFieldOfView(uint16_t angle) override { fov = angle, ++pushes; }
    uint16_t GetFieldOfView() override { return fov; }
    void SetCameraMatrix(const VAZ::Matrix4& m, float) override { matrix = m, ++pushes; }
    VAZ::Vector3 GetPosition() override { return VAZ::Vector3(); }
    VAZ::Vector3 GetDirection() override { return VAZ::Vector3(); }
    void SetTargetDistance(float d) override { distance = d, ++pushes; }
    void SetFadeColor(uint32_t) override {}
    void SetLetterBox(float) override {}
    void SetDepthOfField(bool) override {}
    void SetFocalDistance(float) override {}
    void SetDOFFalloff(float) override {}
    void SetDOFMaxIntensity(float) override {}

    uint16_t fov = 0x2AAA;
    float multiplier = 0.0f, distance = 0.0f;
    int pushes = 0;
    VAZ::Matrix4 matrix{};
};

class FakeAnchor final : public VAZ::ZEDUvavudOdedaz {
public:
    FakeAnchor() { VAZ::Identity(orientation); }
    VAZ::Matrix4 GetOrientation() override { return orientation; }
    VAZ::Vector3 GetPosition() override { return position; }
    VAZ::Vector3 GetVelocity() override { return velocity; }
    VAZ::Vector3 GetAcceleration() override { return acceleration; }

    VAZ::Matrix4 orientation;
    VAZ::Vector3 position, velocity, acceleration;
};

}  // namespace vaztest
