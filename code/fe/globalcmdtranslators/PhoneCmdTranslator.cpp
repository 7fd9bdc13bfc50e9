#include "code/fe/globalcmdtranslators/PhoneCmdTranslator.h"

#include "Localizer/LocalizerManager.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/globalcmdtranslators/TranslatorText.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "platform/os/OSReport.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const PhoneCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_PHONE_NAME(name) #name,
    CORVALO_PHONE_METHODS(CORVALO_PHONE_NAME)
#undef CORVALO_PHONE_NAME
};

namespace {

OvoValue* Undefined() { return OvoValueFactory::CreateUndefined(); }

}  // namespace

void PhoneCmdTranslator::Initialize() {
#define CORVALO_PHONE_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_PHONE_METHODS(CORVALO_PHONE_ADD)
#undef CORVALO_PHONE_ADD
}

OvoValue* PhoneCmdTranslator::sMethod_GetPhoneCallList(OvoValue*, int) {
    const IncomingCallManager* calls = GetIncomingCallManager();
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    const int32_t n = calls ? calls->mVisibleListCount : 0;
    OvoObject* list = CreateNewOvoObject(int(7 * n + 1));
    if (!list) return GetUndefinedValue();
    int32_t entries = 0;
    char name[32];
    for (int32_t i = 0; i < n; ++i) {
        const eIncomingCalls id = calls->mVisibleList[size_t(i)];
        const sIncomingCallTemplates* call = IncomingCallManager::GetTemplate(id);
        const int32_t status = profile && call ? profile->GetIncomingCallStatus(id) : 0;
        if (!call || (status != BE::eIncomingCallStatus_Received && status != BE::eIncomingCallStatus_ReceivedBold)) continue;
        int8_t day = 0, month = 0;
        int16_t year = 0;
        profile->GetIncomingCallReceivedDate(id, day, month, year);
        char date[64] = {};
        Qe::Localizer::LocalizerManager::FormatDate(date, sizeof date, day, month, year, false);
        zt::core::stdc::Snprintf(name, sizeof name, "type%d", int(entries));
        AddReturnParam(list, name, int32_t(call->mCallID));
        zt::core::stdc::Snprintf(name, sizeof name, "callerID%d", int(entries));
        AddReturnParam(list, name, int32_t(call->mCaller));
        zt::core::stdc::Snprintf(name, sizeof name, "shortText%d", int(entries));
        AddReturnParam(list, name, call->mShortText);
        zt::core::stdc::Snprintf(name, sizeof name, "longText%d", int(entries));
        AddReturnParam(list, name, call->mLongText);
        zt::core::stdc::Snprintf(name, sizeof name, "status%d", int(entries));
        AddReturnParam(list, name, status);
        zt::core::stdc::Snprintf(name, sizeof name, "date%d", int(entries));
        AddReturnParam(list, name, date);
        ++entries;
    }
    // The entries written: a script that walks "size" entries never meets one that is missing.
    AddReturnParam(list, "size", entries);
    return list;
}

OvoValue* PhoneCmdTranslator::sMethod_MarkCallComplete(OvoValue*, int) {
    if (IncomingCallManager* calls = GetIncomingCallManager()) calls->MarkIncomingCallComplete(GetIntParam(0));
    return Undefined();
}

OvoValue* PhoneCmdTranslator::sMethod_StartPlayingCall(OvoValue*, int) {
    if (IncomingCallManager* calls = GetIncomingCallManager()) calls->PlayCall(GetIntParam(0));
    return Undefined();
}

OvoValue* PhoneCmdTranslator::sMethod_StopPlayingCall(OvoValue*, int) {
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->StopAllSpeech();
    return Undefined();
}

OvoValue* PhoneCmdTranslator::sMethod_GetCareerObjectiveText(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    char text[kTranslatorTextBytes] = {};
    if (profile) LocalisedText(profile->GetCareerObjectiveTextHALHash(), {}, text, sizeof text);
    return OvoValueFactory::CreateString(text);
}

OvoValue* PhoneCmdTranslator::sMethod_GetCommentingText(OvoValue*, int) {
    IncomingCallManager* calls = GetIncomingCallManager();
    return OvoValueFactory::CreateString(calls ? calls->GetCommentTextToPlay() : "");
}

OvoValue* PhoneCmdTranslator::sMethod_StartCommenting(OvoValue*, int) {
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->StopAllSpeech();
    if (IncomingCallManager* calls = GetIncomingCallManager()) calls->StartCommenting(calls->mCommentCallToPlay, false);
    if (cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get()) progression->SaveProgression();
    return Undefined();
}

OvoValue* PhoneCmdTranslator::sMethod_IsCallPending(OvoValue*, int) {
    const IncomingCallManager* calls = GetIncomingCallManager();
    return OvoValueFactory::CreateBoolean(calls && calls->HasPendingCall() ? 1 : 0);
}

}  // namespace Vyk::FE
