#pragma once
// Interfaces through which the challenge system asks for AI opponents and challenge characters.
// The application's versions in this build load no AI and spawn no characters
// (scaffold/AppStubs.h).

#include <cstdint>

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::Challenge {

using ChallengeRuntime::cActivity;

class IChallengeAILoader {
public:
    virtual ~IChallengeAILoader() = default;
    virtual bool IsActivityAnAiChallenge(const cActivity* activity) = 0;
    virtual void SelectCharacters(cActivity* activity) = 0;
    virtual void LoadPaths(cActivity* activity) = 0;
    virtual bool AreAllAssetsLoaded() = 0;
    virtual bool AreStaticAIPathsLoaded() = 0;
    virtual bool GetStaticPathBinaryLoadingEnabled() = 0;
};

class IChallengeCharacterLoader {
public:
    virtual ~IChallengeCharacterLoader() = default;
    virtual void ForceCullChallengeSpawnedLivingWorld() = 0;
};

}  // namespace Vyk::Challenge
