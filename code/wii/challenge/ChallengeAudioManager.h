#pragma once
// Picks the spoken line when the player comes up to a challenge's sign-up point or turns the
// challenge down: by the challenge's type (read through its global data), with the pro of the
// challenge's `SpeechCharacter` for pro and go-to challenges. Simulation thread.

namespace Attrib::Gen {
class challenges;
}
namespace Vyk::Audio {
class IAudioInterface;
}

namespace Vyk::Challenge {

class ChallengeAudioManager {
public:
    explicit ChallengeAudioManager(Audio::IAudioInterface& audio) : AudioInterface(audio) {}

    void ProcessChallengeApproachedData(const Attrib::Gen::challenges& challenge);
    void ProcessChallengeRejectedData(const Attrib::Gen::challenges& challenge);

private:
    Audio::IAudioInterface& AudioInterface;
};

}  // namespace Vyk::Challenge
