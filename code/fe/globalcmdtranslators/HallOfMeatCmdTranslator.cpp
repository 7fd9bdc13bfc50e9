#include "code/fe/globalcmdtranslators/HallOfMeatCmdTranslator.h"

#include "Localizer/LocalizerManager.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/globalcmdtranslators/TranslatorText.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "scaffold/GameModule.h"

namespace Vyk::FE {

const char* const HallOfMeatCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_HOM_NAME(name) #name,
    CORVALO_HOM_METHODS(CORVALO_HOM_NAME)
#undef CORVALO_HOM_NAME
};

void HallOfMeatCmdTranslator::Initialize() {
#define CORVALO_HOM_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_HOM_METHODS(CORVALO_HOM_ADD)
#undef CORVALO_HOM_ADD
}

int32_t HallOfMeatCmdTranslator::InjuryLevel(int32_t damage) {
    // By damage level 0 (scrape) to 5 (everything broken).
    static constexpr int32_t kLevels[6] = {1, 1, 2, 2, 3, 3};
    return damage >= 0 && damage < 6 ? kLevels[damage] : 0;
}

OvoValue* HallOfMeatCmdTranslator::sMethod_GetSkeletonGroupInjuryLevel(OvoValue*, int) {
    const BE::WipeoutBackEnd* wipeouts = BE::BackEndManager::Get<BE::WipeoutBackEnd>();
    const int32_t damage = wipeouts ? int32_t(wipeouts->GetSkeletonGroupInjuryLevel(GetIntParam(0))) : -1;
    return OvoValueFactory::CreateInteger(InjuryLevel(damage));
}

OvoValue* HallOfMeatCmdTranslator::sMethod_GetLastWipeoutScoreString(OvoValue*, int) {
    const BE::WipeoutBackEnd* wipeouts = BE::BackEndManager::Get<BE::WipeoutBackEnd>();
    char money[32] = {};
    Qe::Localizer::LocalizerManager::FormatCurrency(money, sizeof money, float(wipeouts ? wipeouts->mLastWipeoutScore : 0), false);
    char text[kTranslatorTextBytes] = {};
    LocalisedText("CMN_MAZZO_MEDICAL", {static_cast<const char*>(money)}, text, sizeof text);
    return OvoValueFactory::CreateString(text);
}

OvoValue* HallOfMeatCmdTranslator::sMethod_DeactivateWipeoutScreen(OvoValue*, int) {
    if (GameModule* game = GameModule::sRunning) game->DeactivateWipeoutScreen();
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->StopAllSpeech();
    return OvoValueFactory::CreateUndefined();
}

}  // namespace Vyk::FE
