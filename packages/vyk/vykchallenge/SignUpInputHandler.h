#pragma once
// How the sign-up sub-system reads the sign-up button. The real reader of player 0's input map
// comes with the challenge back end; tests give their own.

namespace Vyk::Challenge {

class ISignUpInputHandler {
public:
    virtual ~ISignUpInputHandler() = default;
    virtual bool SignUpButtonPressed() = 0;
    virtual bool EnableChallengeButtonPressed() = 0;
};

}  // namespace Vyk::Challenge
