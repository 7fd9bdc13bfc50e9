#pragma once
// A main challenge's own sprites and sprite flocks: its sprite texture ("<activity name>.rg2") and
// sprites while it runs, its flocks handed to the spline manager; completing it clears the
// challenge sprites and unloads the texture (flocks stay). A name that is no plain file name
// (empty, "..", a folder or device separator, too long) loads and unloads no texture, reported.
// Simulation thread.

#include <cstddef>

#include "activitymanager/ActivityController.h"

namespace Vyk::Challenge {

class cChallengeSpriteManager : public IActivitySubController {
public:
    static constexpr size_t kMaxTextureName = 64;

    explicit cChallengeSpriteManager(IActivityController& controller) : IActivitySubController(controller) {}

    void GameLoad(uint32_t) override {}
    void GameUnload(cActivity*) override {}
    void RunMainActivity(cActivity* activity) override;
    void CompleteChallenge(cActivity* activity, bool isMain) override;

    // "<name>.rg2" into `out`; false for a name that is no plain file name.
    static bool TextureName(const char* activityName, char (&out)[kMaxTextureName]);
};

}  // namespace Vyk::Challenge
