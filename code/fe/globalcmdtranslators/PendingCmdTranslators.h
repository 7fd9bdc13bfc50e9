#pragma once
// The translators whose methods come with their own screens: each is already the script global
// of its name (so a script can test for it and a call of a missing method gives undefined), with
// no methods yet. Each is replaced in place by its class with methods.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_PENDING_CMD_TRANSLATOR(Class, ScriptName)        \
    class Class : public ::Vyk::FE::OvoBaseCmdTranslator {       \
    public:                                                      \
        Class() : ::Vyk::FE::OvoBaseCmdTranslator(ScriptName) {} \
        void Initialize() override {}                            \
    };

namespace Vyk::FE {


CORVALO_PENDING_CMD_TRANSLATOR(OptionsCmdTranslator, "Options")
CORVALO_PENDING_CMD_TRANSLATOR(ProfilesCmdTranslator, "Profiles")
CORVALO_PENDING_CMD_TRANSLATOR(PlaylistCmdTranslator, "Playlist")
CORVALO_PENDING_CMD_TRANSLATOR(ReplayEditorCmdTranslator, "Replay")
CORVALO_PENDING_CMD_TRANSLATOR(AudioCmdTranslator, "FEAudio")
CORVALO_PENDING_CMD_TRANSLATOR(CASCmdTranslator, "CAS")
CORVALO_PENDING_CMD_TRANSLATOR(BalanceBoardCmdTranslator, "BalanceBoard")
}  // namespace Vyk::FE

namespace Vyk::HUD {
CORVALO_PENDING_CMD_TRANSLATOR(HUDComponentsCmdTranslator, "HUDComponents")
CORVALO_PENDING_CMD_TRANSLATOR(TrickDisplayCmdTranslator, "Tricks")
}  // namespace Vyk::HUD

#undef CORVALO_PENDING_CMD_TRANSLATOR
