#include "code/fe/globalcmdtranslators/CreditsCmdTranslator.h"

#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/PresentationSingletons.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "vykfecore/CreditsManager.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const CreditsCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_CREDITS_NAME(name) #name,
    CORVALO_CREDITS_METHODS(CORVALO_CREDITS_NAME)
#undef CORVALO_CREDITS_NAME
};

void CreditsCmdTranslator::Initialize() {
#define CORVALO_CREDITS_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_CREDITS_METHODS(CORVALO_CREDITS_ADD)
#undef CORVALO_CREDITS_ADD
}

OvoValue* CreditsCmdTranslator::sMethod_GetCredits(OvoValue*, int) {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    cCreditsManager* credits = fe ? fe->GetCreditsManager() : nullptr;
    if (credits) {
        credits->CleanCreditEntryVector();
        credits->ParseCreditEntries();
    }
    const int32_t n = credits ? int32_t(credits->m_vData.size()) : 0;
    OvoObject* result = CreateNewOvoObject(int(4 * n + 8));
    if (!result) {
        if (credits) credits->CleanCreditEntryVector();
        return GetUndefinedValue();
    }
    static const int32_t kNoPoints[4] = {};
    static const float kNoSpeeds[3] = {};
    const int32_t* points = credits ? credits->m_aStartEndPoints : kNoPoints;
    const float* speeds = credits ? credits->m_aCreditSpeeds : kNoSpeeds;
    AddReturnParam(result, "NumberOfCredits", n);
    AddReturnParam(result, "StartX", points[0]);
    AddReturnParam(result, "StartY", points[1]);
    AddReturnParam(result, "EndX", points[2]);
    AddReturnParam(result, "EndY", points[3]);
    AddReturnParam(result, "SpeedMinimum", speeds[0]);
    AddReturnParam(result, "SpeedMaximum", speeds[1]);
    AddReturnParam(result, "SpeedIncrement", speeds[2]);
    char name[32];
    for (int32_t i = 0; i < n; ++i) {
        const tCreditEntry& entry = *credits->m_vData[size_t(i)];
        zt::core::stdc::Snprintf(name, sizeof name, "text%d", int(i));
        AddReturnParam(result, name, entry.m_strText);
        zt::core::stdc::Snprintf(name, sizeof name, "font%d", int(i));
        AddReturnParam(result, name, entry.m_strFont);
        zt::core::stdc::Snprintf(name, sizeof name, "fontSize%d", int(i));
        AddReturnParam(result, name, entry.m_nFontSize);
        zt::core::stdc::Snprintf(name, sizeof name, "lineSpacing%d", int(i));
        AddReturnParam(result, name, entry.m_fLineSpacing);
    }
    AddReturnParam(result, "size", n);
    if (credits) credits->CleanCreditEntryVector();  // the texts are the script's copies now
    return result;
}

OvoValue* CreditsCmdTranslator::sMethod_ContinuePressed(OvoValue*, int) {
    if (Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get()) audio->mbIsGameOver = false;
    if (EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get()) endgame->SetEndgameState(EndgameManager::ENDGAME_STATE_NONE);
    return OvoValueFactory::CreateUndefined();
}

}  // namespace Vyk::FE
