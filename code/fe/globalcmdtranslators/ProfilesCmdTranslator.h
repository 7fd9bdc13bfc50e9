#pragma once
// "Profiles": names, nicknames, avatars and career completeness of the six profile slots, the
// current slot and the loads and resets of the save-data manager. A profile argument of -1 means
// the current one; other slots outside 0 to 5, and negative avatars, are refused (the getters
// answer "" or 0, the setters and loads change nothing). Completeness is ceil(100 n / 37) for n
// reward packages.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_PROFILES_METHODS(X)                                                                                   \
    X(GetProfileName) X(SetProfileName) X(GetCareerNickName) X(SetCareerNickName) X(GetAvatar) X(SetAvatar)          \
    X(GetCareerCompleteness) X(GetProfileNumber) X(LoadProfileNumber) X(LoadCACNumber) X(IsNewCareer)                \
    X(HasIntroMoviePlayed) X(SetIntroMovieHasPlayed) X(ResetProfileNumber) X(IsProUnlocked)

namespace Vyk::FE {

class ProfilesCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 15;
    static const char* const kMethodNames[kNumMethods];
    static constexpr int32_t kNumPackages = 37;  // reward packages that make a career complete

    ProfilesCmdTranslator() : OvoBaseCmdTranslator("Profiles") {}
    void Initialize() override;

    static int32_t CompletenessPercent(int32_t packages);  // 0 to 100

#define CORVALO_PROFILES_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_PROFILES_METHODS(CORVALO_PROFILES_DECLARE)
#undef CORVALO_PROFILES_DECLARE
};

}  // namespace Vyk::FE
