#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"

#include "code/fe/globalcmdtranslators/CreditsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"
#include "code/fe/globalcmdtranslators/FlowCmdTranslator.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/fe/globalcmdtranslators/HallOfMeatCmdTranslator.h"
#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"
#include "code/fe/globalcmdtranslators/OwnTheLotCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PartyPlayCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PendingCmdTranslators.h"
#include "code/fe/globalcmdtranslators/PhoneCmdTranslator.h"
#include "code/fe/globalcmdtranslators/SignUpPosterCmdTranslator.h"
#include "code/fe/globalcmdtranslators/StatisticCmdTranslator.h"
#include "platform/os/OSReport.h"

namespace Vyk::FE {

namespace {

template <typename T> OvoBaseCmdTranslator* Make() { return new T(); }  // from the runtime's pools; null when out

using Factory = OvoBaseCmdTranslator* (*)();
constexpr Factory kFactories[VykCmdTranslatorMan::kNumTranslators] = {
    Make<InputCmdTranslator>,        Make<DPDCmdTranslator>,          Make<GameCmdTranslator>,
    Make<HallOfMeatCmdTranslator>,   Make<OptionsCmdTranslator>,      Make<ProfilesCmdTranslator>,
    Make<OwnTheLotCmdTranslator>,    Make<PartyPlayCmdTranslator>,    Make<PhoneCmdTranslator>,
    Make<PlaylistCmdTranslator>,     Make<ReplayEditorCmdTranslator>, Make<StatisticCmdTranslator>,
    Make<FlowCmdTranslator>,         Make<CreditsCmdTranslator>,      Make<AudioCmdTranslator>,
    Make<CASCmdTranslator>,          Make<SignUpPosterCmdTranslator>, Make<HUD::HUDComponentsCmdTranslator>,
    Make<HUD::TrickDisplayCmdTranslator>, Make<BalanceBoardCmdTranslator>,
};

}  // namespace

const char* const VykCmdTranslatorMan::kTranslatorNames[kNumTranslators] = {
    "Input",     "DPD",    "Game",  "HOM",    "Options", "Profiles",     "OwnTheLot",     "PartyPlay", "Phone",
    "Playlist",  "Replay", "Stats", "Flow",   "Credits", "FEAudio",      "CAS",           "SignUpPoster",
    "HUDComponents", "Tricks", "BalanceBoard",
};

VykCmdTranslatorMan::VykCmdTranslatorMan() {
    for (uint32_t i = 0; i < kNumTranslators; ++i) {
        OvoBaseCmdTranslator* translator = kFactories[i]();
        if (!translator) {
            OSReport("VykCmdTranslatorMan: no room for the translator \"%s\"\n", kTranslatorNames[i]);
            continue;
        }
        if (OvoRegisterExtension(translator)) {
            ++mRegistered;
        } else {
            OSReport("VykCmdTranslatorMan: the translator \"%s\" could not be registered\n", kTranslatorNames[i]);
            delete translator;
        }
    }
    OSReport("VykCmdTranslatorMan: %u of %u script globals registered\n", mRegistered, kNumTranslators);
}

}  // namespace Vyk::FE
