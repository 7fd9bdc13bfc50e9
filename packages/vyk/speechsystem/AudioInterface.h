#pragma once
// The speech system's face for the challenge layer: the mentor's and the pros' lines around a
// challenge's sign-up point. The speech director implements it; until it does, the default
// operations say nothing.

#include "speechsystem/VykCharacters.h"

namespace Vyk::Audio {

class IAudioInterface {
public:
    virtual ~IAudioInterface() = default;
    virtual void ProDeclineChallenge(eVykCharacters) {}
    virtual void YolnDeclineChallenge() {}
    virtual void YolnNearFilmChallenge() {}
    virtual void YolnNearPhotoChallenge() {}
    virtual void YolnNearProChallenge(eVykCharacters) {}
    virtual void YolnNearRace() {}
};

}  // namespace Vyk::Audio
