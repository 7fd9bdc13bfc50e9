#pragma once
// The sign-up poster: the front-end screen that offers a challenge, asked for on the "Challenge"
// port. The front end answers with cMsgHUDYes or cMsgHUDNo. Simulation thread.

#include <cstdint>

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

class ISignUpPoster {
public:
    virtual ~ISignUpPoster() = default;
    virtual void OpenPoster(uint64_t challengeKey) = 0;
};

class SignUpPoster final : public ISignUpPoster {
public:
    static constexpr const char* kScreenName = "fe/challenges/ChallengeSignUp";

    explicit SignUpPoster(cChallengeEventBroadcaster& broadcaster) : mBroadcaster(&broadcaster) {}
    // The pointer shows on every poster but a tutorial's.
    void OpenPoster(uint64_t challengeKey) override;

private:
    cChallengeEventBroadcaster* mBroadcaster;
};

}  // namespace Vyk::Challenge
