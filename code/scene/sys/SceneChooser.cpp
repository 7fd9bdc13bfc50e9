#include "code/scene/sys/SceneChooser.h"

#include <algorithm>

#include "code/scene/sys/SceneBinDirectory.h"

namespace Vyk::Scene {

namespace {

const struct {
    const char* trick;
    const char* anim;
} gTrickStringConvert[SceneChooser::kTrickCount] = {
    {"ollie", "Trickbook_Ollie_A01_0"},
    {"nollie", "Trickbook_Nollie_A01_0"},
    {"kickflip", "Trickbook_Kickflip_A01_0"},
    {"heelflip", "Trickbook_Heelflip_A01_0"},
    {"popshuvit", "Trickbook_Pop_Shuvit_A01_0"},
    {"fspopshuvit", "Trickbook_FS_Pop_Shuvit_A01_0"},
    {"n_kickflip", "Trickbook_Nol_Kickflip_A01_0"},
    {"n_heelflip", "Trickbook_Nol_Heelflip_A01_0"},
    {"n_popshuvit", "Trickbook_Nol_Pop_Shuvit_A01_0"},
    {"n_fspopshuvit", "Trickbook_Nol_FS_Pop_Shuvit_A01_0"},
    {"kickflip2", "Trickbook_Double_Kickflip_A01_0"},
    {"heelflip2", "Trickbook_Double_Heelflip_A01_0"},
    {"n_kickflip2", "Trickbook_Dbl_Nollie_Kickflip_A01_0"},
    {"n_heelflip2", "Trickbook_Dbl_Nollie_Heelflip_A01_0"},
    {"360popshuvit", "Trickbook_360_Pop_Shuvit_A01_0"},
    {"fs360popshuvit", "Trickbook_FS_360_Pop_Shuvit_A01_0"},
    {"n_360popshuvit", "Trickbook_Nol_360_Pop_Shuvit_A01_0"},
    {"n_fs360popshuvit", "Trickbook_Nol_FS_360_Popshuvt_A01_0"},
    {"LATEKICKFLIP", "Trickbook_Late_Kickflip_A01_0"},
    {"LATEHEELFLIP", "Trickbook_Late_Heelflip_A01_0"},
    {"LATEBACKFOOTKICKFLIP", "Trickbook_Backfoot_Kick_Flip_A01_0"},
    {"LATEBACKFOOTHEELFLIP", "Trickbook_Backfoot_Heel_Flip_A01_0"},
    {"LATEBSSHUV", "Trickbook_Late_Shuvit_A01_0"},
    {"LATEFSSHUV", "Trickbook_Late_FS_Shuvit_A01_0"},
    {"varialkickflip", "Trickbook_Varial_Kickflip_A01_0"},
    {"varialheelflip", "Trickbook_Varial_Heelflip_A01_0"},
    {"n_varialkickflip", "Trickbook_Nol_Varial_Kickflip_A01_0"},
    {"n_varialheelflip", "Trickbook_Nol_Varial_Heelflip_A01_0"},
    {"360flip", "Trickbook_360_Flip_A01_0"},
    {"laserflip", "Trickbook_Laser_Flip_A01_0"},
    {"n_360flip", "Trickbook_Nol_360_Flip_A01_0"},
    {"n_laserflip", "Trickbook_Nol_Laser_Flip_A01_0"},
    {"hardflip", "Trickbook_Hard_Flip_A01_0"},
    {"inwardheelflip", "Trickbook_Inward_Heelflip_A01_0"},
    {"n_hardflip", "Trickbook_Nol_Hardflip_A01_0"},
    {"n_inwardheelflip", "Trickbook_Nol_Inward_Heelflip_A01_0"},
    {"360hardflip", "Trickbook_360_Hardflip_A01_0"},
    {"360inwardheelflip", "Trickbook_360_Inward_Heelflip_A01_0"},
    {"n_360hardflip", "Trickbook_Nol_360_Hardflip_A01_0"},
    {"n_360inwardheelflip", "Trickbook_Nol_360_InwHeelflip_A01_0"},
    {"fsgrab", "Trickbook_FS_Grab_A01_0"},
    {"bsgrab", "Trickbook_BS_Grab_A01_0"},
    {"fsgrab_up", "Trickbook_Nosebone_A01_0"},
    {"fsgrab_left", "Trickbook_Stiffy_A01_0"},
    {"fsgrab_right", "Trickbook_Tuck_Knee_A01_0"},
    {"fsgrab_down", "Trickbook_Tailbone_A01_0"},
    {"bsgrab_up", "Trickbook_Melon_A01_0"},
    {"bsgrab_right", "Trickbook_Method_A01_0"},
    {"bsgrab_left", "Trickbook_Cross_Bone_A01_0"},
    {"bsgrab_down", "Trickbook_Japan_A01_0"},
    {"dblgrab", "Trickbook_Double_Grab_A01_0"},
    {"tailgrab", "Trickbook_Tail_Grab_A01_0"},
    {"nosegrab", "Trickbook_Nose_Grab_A01_0"},
    {"stalegrab", "Trickbook_Stale_Grab_A01_0"},
    {"mutegrab", "Trickbook_Mute_Grab_A01_0"},
    {"coffin", "Trickbook_Coffin_A01_0"},
    {"tailgrab_right", "Trickbook_FS_Shifty_Tail_Grab_A01_0"},
    {"tailgrab_left", "Trickbook_BS_Shifty_Tail_Grab_A01_0"},
    {"nosegrab_right", "Trickbook_FS_Shifty_Nose_Grab_A01_0"},
    {"nosegrab_left", "Trickbook_BS_Shifty_Nose_Grab_A01_0"},
    {"christ_air", "Trickbook_Christ_Air_A01_0"},
    {"nofoot_air", "Trickbook_No_Foot_Air_A01_0"},
    {"stalegrab_up", "Trickbook_Stale_Grab_Nosebone_A01_0"},
    {"stalegrab_left", "Trickbook_Stale_Grab_TuckKnee_A01_0"},
    {"stalegrab_down", "Trickbook_Stale_Grab_Tailbone_A01_0"},
    {"mutegrab_up", "Trickbook_Mute_Grab_Nosebone_A01_0"},
    {"mutegrab_left", "Trickbook_Mute_Grab_Tuck_Knee_A01_0"},
    {"mutegrab_down", "Trickbook_Mute_Grab_Tailbone_A01_0"},
    {"FS_50_50", "Trickbook_50_50_A01_0"},
    {"grind5_o", "Trickbook_5_0_A01_0"},
    {"rocketair", "Trickbook_Rocket_Air_A01_0"},
    {"FS_BOARD", "Trickbook_FS_Boardslide_A01_0"},
    {"BS_BOARD", "Trickbook_BS_Boardslide_A01_0"},
    {"FS_LIP", "Trickbook_FS_Lipslide_A01_0"},
    {"BS_LIP", "Trickbook_BS_Lipslide_A01_0"},
    {"BS_NOSEGRIND", "Trickbook_Nosegrind_A01_0"},
    {"FS_WILLY", "Trickbook_FS_Willy_A01_0"},
    {"BS_WILLY", "Trickbook_BS_Willy_A01_0"},
    {"FS_CROOK", "Trickbook_FS_Crooked_A01_0"},
    {"BS_CROOK", "Trickbook_BS_Crooked_A01_0"},
    {"FS_OVERCROOK", "Trickbook_FS_Overcrooks_A01_0"},
    {"BS_OVERCROOK", "Trickbook_BS_Overcrooks_A01_0"},
    {"FS_SALAD", "Trickbook_FS_Salad_A01_0"},
    {"BS_SALAD", "Trickbook_BS_Salad_A01_0"},
    {"FS_NOSESLIDE", "Trickbook_FS_Noseslide_A01_0"},
    {"BS_NOSESLIDE", "Trickbook_BS_Noseslide_A01_0"},
    {"FS_TAILSLIDE", "Trickbook_FS_Tailslide_A01_0"},
    {"BS_TAILSLIDE", "Trickbook_BS_Tailslide_A01_0"},
    {"FS_BLUNT", "Trickbook_FS_Bluntslide_A01_0"},
    {"BS_BLUNT", "Trickbook_BS_Bluntslide_A01_0"},
    {"FS_NOSEBLUNT", "Trickbook_FS_Nosebluntslide_A01_0"},
    {"BS_NOSEBLUNT", "Trickbook_BS_Nosebluntslide_A01_0"},
    {"FS_SMITH", "Trickbook_FS_Smith_A01_0"},
    {"BS_SMITH", "Trickbook_BS_Smith_A01_0"},
    {"FS_FEEBLE", "Trickbook_FS_Feeble_A01_0"},
    {"BS_FEEBLE", "Trickbook_BS_Feeble_A01_0"},
    {"fs_feeble_willie", "Trickbook_FS_Feeble_Willy_A01_0"},
    {"bs_feeble_willie", "Trickbook_BS_Feeble_Willy_A01_0"},
    {"slidetail", "Trickbook_FS_Tailslide_A01_0"},
    {"slidenose", "Trickbook_FS_Noseslide_A01_0"},
    {"slideboard", "Trickbook_FS_Boardslide_A01_0"},
    {"BS_5_O", "Trickbook_5_0_A01_0"},
};

}  // namespace

SceneChooser::SceneChooser(const ISceneDirectory& directory) : mDirectory(directory) { Init(); }

void SceneChooser::Init() {
    Purge();
    mTrickAnimMap.clear();
    mTrickAnimMap.reserve(kTrickCount);
    for (const auto& pair : gTrickStringConvert) AddTrickMapping(pair.trick, pair.anim);
}

void SceneChooser::AddTrickMapping(const char* trickName, const char* animName) {
    const uint32_t hash = SceneNameHash(trickName);
    const auto it = std::lower_bound(mTrickAnimMap.begin(), mTrickAnimMap.end(), hash,
                                     [](const auto& entry, uint32_t h) { return entry.first < h; });
    if (it != mTrickAnimMap.end() && it->first == hash) return;
    mTrickAnimMap.insert(it, {hash, animName});
}

uint32_t SceneChooser::VerifyScene(int32_t, const char* name) {
    const uint32_t hash = mDirectory.ConvertStringToSceneHash(name ? name : "");
    return mDirectory.IsSceneHashValid(hash) ? hash : SceneNameHash("TestFlythrough1");
}

const char* SceneChooser::ChooseTrick(const char* trickName) const {
    if (!trickName) return "";
    const uint32_t hash = SceneNameHash(trickName);
    const auto it = std::lower_bound(mTrickAnimMap.begin(), mTrickAnimMap.end(), hash,
                                     [](const auto& entry, uint32_t h) { return entry.first < h; });
    return it != mTrickAnimMap.end() && it->first == hash ? it->second : "";
}

}  // namespace Vyk::Scene
