#pragma once
// "Phone": the phone screen's received calls and the calls it plays, marks heard and comments
// on, through the front end's incoming-call manager. Ids outside 0-94 from the script do
// nothing; the call list names only calls received, heard or not.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_PHONE_METHODS(X)                                                                           \
    X(GetPhoneCallList) X(MarkCallComplete) X(StartPlayingCall) X(StopPlayingCall) X(GetCareerObjectiveText) \
    X(GetCommentingText) X(StartCommenting) X(IsCallPending)

namespace Vyk::FE {

class PhoneCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 8;
    static const char* const kMethodNames[kNumMethods];

    PhoneCmdTranslator() : OvoBaseCmdTranslator("Phone") {}
    void Initialize() override;

#define CORVALO_PHONE_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_PHONE_METHODS(CORVALO_PHONE_DECLARE)
#undef CORVALO_PHONE_DECLARE
};

}  // namespace Vyk::FE
