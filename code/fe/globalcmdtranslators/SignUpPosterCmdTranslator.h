#pragma once
// "SignUpPoster": the challenge sign-up poster's texts, objectives and choices. The challenge it
// describes is the map's selection while the world map is up (argument 0, a row of the
// progression's challenges), else the challenge offered for sign-up when none runs, else the one
// being played. Without any, the texts are the attribute defaults (type 0, no title, no text).

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::FE {

class SignUpPosterCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr int32_t kChallengeType_Goto = 44;
    static constexpr int32_t kKillDistanceType = 6;  // an objective whose kill text may name a distance
    static constexpr uint32_t kLabelSize = 128;       // each label and argument text
    static constexpr uint32_t kTextChars = 250;       // a formatted text, in characters

    // The choices of SetSignupSelection.
    enum eSignUpChoice : int32_t { kYes = 0, kNo = 1, kContinue = 2, kOverlay = 3, kAbandon = 4 };

    SignUpPosterCmdTranslator() : OvoBaseCmdTranslator("SignUpPoster") {}
    void Initialize() override;

    static OvoValue* sMethod_GetTitle(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSubTitle(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetBody(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetTime(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpMissionType(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpChallengeTypeName(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpTitle(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpDescription(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpHasStats(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpOption(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetNumSignUpOptions(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpTargetScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_SetSignupSelection(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpSkippable(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSignUpObjectives(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetObjectiveState(OvoValue* self, int argCount);
    static OvoValue* sMethod_IsChallengeTeleporterType(OvoValue* self, int argCount);

    // The challenge the poster describes (index: the map's row); null when there is none or the
    // row is outside the progression's table.
    static ChallengeRuntime::cActivity* GetPosterChallenge(int32_t index);
    // The challenge offered for sign-up, as the activity manager holds it; null when none.
    static ChallengeRuntime::cActivity* GetSignUpChallenge();
    // A label with its arguments in the current language, as UTF-8 into `out` (size bytes).
    static void FormatLabel(const char* label, const char* arguments, char* out, uint32_t size);
    // The kill arguments of a distance objective: "d:N" becomes "d:" and the best score + 1 when
    // the best is at least N; anything else is kept as written.
    static void RaiseDistance(const char* arguments, float best, char* out, uint32_t size);
};

}  // namespace Vyk::FE
