// The sound tuning the pause object and the 3D position controllers read, over a vault our writer
// builds: the pause ramp time into its sound global, the camera reference's pull-back.

#include <gtest/gtest.h>

#include <string>

#include "AttribSys/runtime/Vault.h"
#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SFXObj/MasterPause.h"
#include "code/audio/SFXObj/SoundGlobals.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Audio;

// The pause object's ramp-time sets, as "name=value" words.
std::string RampTimeSets() {
    std::string s;
    for (uint32_t i = 0; i < GetSoundGlobalSetCount(); ++i)
        if (std::string(GetSoundGlobalSet(i)->name) == "Pause_ramp_time")
            s += std::string(s.empty() ? "" : " ") + "Pause_ramp_time=" + std::to_string(GetSoundGlobalSet(i)->value);
    return s;
}

TEST(SoundTuning, ThePauseRampTimeAndTheCameraPullBackComeFromTheAudioTuning) {
    std::string error;
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(
        CORVALO_ATTRIB_SCHEMA,
        "collection aud_general mapping\n  Pause_Ramp_Time = 240\nend\n"
        "collection aud_general camera\n  Camera_Offset = 1.75\nend\n",
        "soundtuning/", error);
    ASSERT_NE(vault, nullptr) << error;

    {  // without the tuning collection: the interface's own ramp time stays, no pull-back
        ClearSoundGlobalSets();
        SFXObj_Pause pause;
        pause.InitSFX();
        EXPECT_EQ(RampTimeSets(), "");
        SFXCTL_3DObjPos position;
        EXPECT_EQ(position.mCameraOffset, 0.0f);
    }
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    ClearSoundGlobalSets();
    SFXObj_Pause pause;
    pause.InitSFX();
    EXPECT_EQ(RampTimeSets(), "Pause_ramp_time=240");
    SFXCTL_3DObjPos position;
    EXPECT_FLOAT_EQ(position.mCameraOffset, 1.75f);
    SFXCTL_3DBoardPos board;
    EXPECT_FLOAT_EQ(board.mCameraOffset, 1.75f) << "every position controller reads it";
    ClearSoundGlobalSets();
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
    corvalo::test::UnloadVault(vault);
}

}  // namespace
