#pragma once
// How the sign-up sub-system reads the sign-up button: `SignUpInputHandler` reads player 0's
// simulation input; tests give their own reader.

namespace Vyk::Challenge {

class ISignUpInputHandler {
public:
    virtual ~ISignUpInputHandler() = default;
    virtual bool SignUpButtonPressed() = 0;
    virtual bool EnableChallengeButtonPressed() = 0;
};

class SignUpInputHandler final : public ISignUpInputHandler {
public:
    // The sign-up action, unless it is the movable objects' HUD toggle or their input is active.
    bool SignUpButtonPressed() override;
    bool EnableChallengeButtonPressed() override;
};

}  // namespace Vyk::Challenge
