#pragma once
// The game around the cutscene machine for tests, the fuzz target and the bench: the simulation
// paused, no fades, the notices kept.

#include <vector>

#include "code/scene/sys/SceneManager.h"

namespace scenetest {

struct PausedGame : Vyk::Scene::ISceneNISServices {
    std::vector<Vyk::Scene::NISNotice> notices;
    float alpha = 255.0f;
    bool Completed() const { return !notices.empty() && notices.back() == Vyk::Scene::NISNotice::kMgrComplete; }
    bool IsSimPaused() const override { return true; }
    bool HasFades() const override { return false; }
    bool IsBeginTransitionActive() const override { return false; }
    void SetSkaterAlpha(float a) override { alpha = a; }
    void SetWaitForIntroNIS(bool) override {}
    void HandOverSkaterTeleportWait() override {}
    bool IsSkipInputActive() const override { return false; }
    void SkipNIS() override {}
    void Send(Vyk::Scene::NISNotice n) override { notices.push_back(n); }
};

}  // namespace scenetest
