#include "vykchallenge/ChallengeTemplate.h"

namespace Vyk::Challenge {

// Icons are the HUD movies' picture names; labels are in the language packs.
const sChallengeTemplates gChallengeTemplate[kNumChallengeTemplates] = {
    {0, "icon_levelintro", "icon_levelintro_hero", "icon_levelintro_antihero", "$CHAL_LEVELINTRO_TITLE", "$CHAL_LEVELINTRO_DESC", 0, eChallengeInfo_None},  // LevelIntro
    {1, "icon_ownthelot", "icon_ownthelot_hero", "icon_ownthelot_antihero", "$CHAL_OWNTHELOT_TITLE", "$CHAL_OWNTHELOT_DESC", 0, eChallengeInfo_None},  // OwnTheLot
    {2, "icon_tutorial", "icon_tutorial_hero", "icon_tutorial_antihero", "$CHAL_TUTORIAL_TITLE", "$CHAL_TUTORIAL_DESC", 0, eChallengeInfo_None},  // Tutorial
    {3, "icon_linephoto", "icon_linephoto_hero", "icon_linephoto_antihero", "$CHAL_LINEPHOTO_TITLE", "$CHAL_LINEPHOTO_DESC", 0, eChallengeInfo_None},  // LinePhoto
    {4, "icon_linefilm", "icon_linefilm_hero", "icon_linefilm_antihero", "$CHAL_LINEFILM_TITLE", "$CHAL_LINEFILM_DESC", 0, eChallengeInfo_None},  // LineFilm
    {5, "icon_anywherephoto", "icon_anywherephoto_hero", "icon_anywherephoto_antihero", "$CHAL_ANYWHEREPHOTO_TITLE", "$CHAL_ANYWHEREPHOTO_DESC", 0, eChallengeInfo_None},  // AnywherePhoto
    {6, "icon_anywherefilm", "icon_anywherefilm_hero", "icon_anywherefilm_antihero", "$CHAL_ANYWHEREFILM_TITLE", "$CHAL_ANYWHEREFILM_DESC", 0, eChallengeInfo_None},  // AnywhereFilm
    {7, "icon_spotphoto", "icon_spotphoto_hero", "icon_spotphoto_antihero", "$CHAL_SPOTPHOTO_TITLE", "$CHAL_SPOTPHOTO_DESC", 0, eChallengeInfo_None},  // SpotPhoto
    {8, "icon_spotfilm", "icon_spotfilm_hero", "icon_spotfilm_antihero", "$CHAL_SPOTFILM_TITLE", "$CHAL_SPOTFILM_DESC", 0, eChallengeInfo_None},  // SpotFilm
    {9, "icon_lotfilm", "icon_lotfilm_hero", "icon_lotfilm_antihero", "$CHAL_LOTFILM_TITLE", "$CHAL_LOTFILM_DESC", 0, eChallengeInfo_None},  // LotFilm
    {10, "icon_prochallenge", "icon_prochallenge_hero", "icon_prochallenge_antihero", "$CHAL_PROCHALLENGE_TITLE", "$CHAL_PROCHALLENGE_DESC", 0, eChallengeInfo_None},  // ProChallenge
    {11, "icon_conteststreet", "icon_conteststreet_hero", "icon_conteststreet_antihero", "$CHAL_CONTESTSTREET_TITLE", "$CHAL_CONTESTSTREET_DESC", 0, eChallengeInfo_None},  // ContestStreet
    {12, "icon_contestvert", "icon_contestvert_hero", "icon_contestvert_antihero", "$CHAL_CONTESTVERT_TITLE", "$CHAL_CONTESTVERT_DESC", 0, eChallengeInfo_None},  // ContestVert
    {13, "icon_racetime", "icon_racetime_hero", "icon_racetime_antihero", "$CHAL_RACETIME_TITLE", "$CHAL_RACETIME_DESC", 0, eChallengeInfo_Race},  // RaceTime
    {14, "icon_racetrick", "icon_racetrick_hero", "icon_racetrick_antihero", "$CHAL_RACETRICK_TITLE", "$CHAL_RACETRICK_DESC", 0, eChallengeInfo_Trick_Race},  // RaceTrick
    {15, "icon_pointcontest", "icon_pointcontest_hero", "icon_pointcontest_antihero", "$CHAL_POINTCONTEST_TITLE", "$CHAL_POINTCONTEST_DESC", 0, eChallengeInfo_None},  // PointContest
    {16, "icon_demo", "icon_demo_hero", "icon_demo_antihero", "$CHAL_DEMO_TITLE", "$CHAL_DEMO_DESC", 0, eChallengeInfo_None},  // Demo
    {17, "icon_risk", "icon_risk_hero", "icon_risk_antihero", "$CHAL_RISK_TITLE", "$CHAL_RISK_DESC", 0, eChallengeInfo_None},  // Risk
    {18, "icon_dozoz", "icon_dozoz_hero", "icon_dozoz_antihero", "$CHAL_DOZOZ_TITLE", "$CHAL_DOZOZ_DESC", 0, eChallengeInfo_None},  // DOZOZ
    {19, "icon_dozoz_multi", "icon_dozoz_multi_hero", "icon_dozoz_multi_antihero", "$CHAL_DOZOZ_MULTI_TITLE", "$CHAL_DOZOZ_MULTI_DESC", 0, eChallengeInfo_None},  // DOZOZ_Multi
    {20, "icon_photo", "icon_photo_hero", "icon_photo_antihero", "$CHAL_PHOTO_TITLE", "$CHAL_PHOTO_DESC", 0, eChallengeInfo_None},  // Photo
    {21, "icon_film", "icon_film_hero", "icon_film_antihero", "$CHAL_FILM_TITLE", "$CHAL_FILM_DESC", 0, eChallengeInfo_None},  // Film
    {22, "icon_besttrick", "icon_besttrick_hero", "icon_besttrick_antihero", "$CHAL_BESTTRICK_TITLE", "$CHAL_BESTTRICK_DESC", 0, eChallengeInfo_None},  // BestTrick
    {23, "icon_ownthespot", "icon_ownthespot_hero", "icon_ownthespot_antihero", "$CHAL_OWNTHESPOT_TITLE", "$CHAL_OWNTHESPOT_DESC", 0, eChallengeInfo_None},  // OwnTheSpot
    {24, "icon_slalom", "icon_slalom_hero", "icon_slalom_antihero", "$CHAL_SLALOM_TITLE", "$CHAL_SLALOM_DESC", 0, eChallengeInfo_Race},  // Slalom
    {25, "icon_slide", "icon_slide_hero", "icon_slide_antihero", "$CHAL_SLIDE_TITLE", "$CHAL_SLIDE_DESC", 0, eChallengeInfo_None},  // Slide
    {26, "icon_lap", "icon_lap_hero", "icon_lap_antihero", "$CHAL_LAP_TITLE", "$CHAL_LAP_DESC", 0, eChallengeInfo_Race},  // Lap
    {27, "icon_gate", "icon_gate_hero", "icon_gate_antihero", "$CHAL_GATE_TITLE", "$CHAL_GATE_DESC", 0, eChallengeInfo_Race},  // Gate
    {28, "icon_favour", "icon_favour_hero", "icon_favour_antihero", "$CHAL_FAVOUR_TITLE", "$CHAL_FAVOUR_DESC", 0, eChallengeInfo_None},  // Favour
    {29, "icon_jam", "icon_jam_hero", "icon_jam_antihero", "$CHAL_JAM_TITLE", "$CHAL_JAM_DESC", 0, eChallengeInfo_None},  // Jam
    {30, "icon_crash", "icon_crash_hero", "icon_crash_antihero", "$CHAL_CRASH_TITLE", "$CHAL_CRASH_DESC", 0, eChallengeInfo_None},  // Crash
    {31, "icon_security", "icon_security_hero", "icon_security_antihero", "$CHAL_SECURITY_TITLE", "$CHAL_SECURITY_DESC", 0, eChallengeInfo_None},  // Security
    {32, "icon_point2pointrace", "icon_point2pointrace_hero", "icon_point2pointrace_antihero", "$CHAL_POINT2POINTRACE_TITLE", "$CHAL_POINT2POINTRACE_DESC", 0, eChallengeInfo_Race},  // Point2PointRace
    {33, "icon_deathrace", "icon_deathrace_hero", "icon_deathrace_antihero", "$CHAL_DEATHRACE_TITLE", "$CHAL_DEATHRACE_DESC", 0, eChallengeInfo_Race},  // DeathRace
    {34, "icon_spotrace", "icon_spotrace_hero", "icon_spotrace_antihero", "$CHAL_SPOTRACE_TITLE", "$CHAL_SPOTRACE_DESC", 0, eChallengeInfo_Race},  // SpotRace
    {35, "icon_lastmanstanding", "icon_lastmanstanding_hero", "icon_lastmanstanding_antihero", "$CHAL_LASTMANSTANDING_TITLE", "$CHAL_LASTMANSTANDING_DESC", 0, eChallengeInfo_None},  // LastManStanding
    {36, "icon_onlinefreedozoz", "icon_onlinefreedozoz_hero", "icon_onlinefreedozoz_antihero", "$CHAL_ONLINEFREEDOZOZ_TITLE", "$CHAL_ONLINEFREEDOZOZ_DESC", 0, eChallengeInfo_None},  // OnlineFreeDozoz
    {37, "icon_follow", "icon_follow_hero", "icon_follow_antihero", "$CHAL_FOLLOW_TITLE", "$CHAL_FOLLOW_DESC", 0, eChallengeInfo_None},  // Follow
    {38, "icon_trainstation", "icon_trainstation_hero", "icon_trainstation_antihero", "$CHAL_TRAINSTATION_TITLE", "$CHAL_TRAINSTATION_DESC", 0, eChallengeInfo_None},  // TrainStation
    {39, "icon_dozozshop", "icon_dozozshop_hero", "icon_dozozshop_antihero", "$CHAL_DOZOZSHOP_TITLE", "$CHAL_DOZOZSHOP_DESC", 0, eChallengeInfo_None},  // DozozShop
    {40, "icon_megaramp", "icon_megaramp_hero", "icon_megaramp_antihero", "$CHAL_MEGARAMP_TITLE", "$CHAL_MEGARAMP_DESC", 0, eChallengeInfo_None},  // MegaRamp
    {41, "icon_streetskating", "icon_streetskating_hero", "icon_streetskating_antihero", "$CHAL_STREETSKATING_TITLE", "$CHAL_STREETSKATING_DESC", 0, eChallengeInfo_None},  // StreetSkating
    {42, "icon_pro", "icon_pro_hero", "icon_pro_antihero", "$CHAL_PRO_TITLE", "$CHAL_PRO_DESC", 0, eChallengeInfo_None},  // Pro
    {43, "icon_teleporter", "icon_teleporter_hero", "icon_teleporter_antihero", "$CHAL_TELEPORTER_TITLE", "$CHAL_TELEPORTER_DESC", 0, eChallengeInfo_None},  // Teleporter
    {44, "icon_goto", "icon_goto_hero", "icon_goto_antihero", "$CHAL_GOTO_TITLE", "$CHAL_GOTO_DESC", 0, eChallengeInfo_None},  // Goto
    {45, "icon_hallofmeat_mp", "icon_hallofmeat_mp_hero", "icon_hallofmeat_mp_antihero", "$CHAL_HALLOFMEAT_MP_TITLE", "$CHAL_HALLOFMEAT_MP_DESC", 0, eChallengeInfo_None},  // HallOfMeat_MP
    {46, "icon_1up", "icon_1up_hero", "icon_1up_antihero", "$CHAL_1UP_TITLE", "$CHAL_1UP_DESC", 0, eChallengeInfo_None},  // 1up
    {47, "icon_hallofmeat_sp", "icon_hallofmeat_sp_hero", "icon_hallofmeat_sp_antihero", "$CHAL_HALLOFMEAT_SP_TITLE", "$CHAL_HALLOFMEAT_SP_DESC", 0, eChallengeInfo_None},  // HallOfMeat_SP
    {48, "icon_besttrick_mp", "icon_besttrick_mp_hero", "icon_besttrick_mp_antihero", "$CHAL_BESTTRICK_MP_TITLE", "$CHAL_BESTTRICK_MP_DESC", 0, eChallengeInfo_None},  // BestTrick_MP
    {49, "icon_bestline_mp", "icon_bestline_mp_hero", "icon_bestline_mp_antihero", "$CHAL_BESTLINE_MP_TITLE", "$CHAL_BESTLINE_MP_DESC", 0, eChallengeInfo_None},  // BestLine_MP
    {50, "icon_racetime_mp", "icon_racetime_mp_hero", "icon_racetime_mp_antihero", "$CHAL_RACETIME_MP_TITLE", "$CHAL_RACETIME_MP_DESC", 0, eChallengeInfo_Race},  // RaceTime_MP
    {51, "icon_myspotphoto", "icon_myspotphoto_hero", "icon_myspotphoto_antihero", "$CHAL_MYSPOTPHOTO_TITLE", "$CHAL_MYSPOTPHOTO_DESC", 0, eChallengeInfo_None},  // MySpotPhoto
    {52, "icon_progression", "icon_progression_hero", "icon_progression_antihero", "$CHAL_PROGRESSION_TITLE", "$CHAL_PROGRESSION_DESC", 0, eChallengeInfo_None},  // Progression
};

const sChallengeTemplates& GetChallengeTemplate(int32_t type) {
    return type >= 0 && type < kNumChallengeTemplates ? gChallengeTemplate[type] : gChallengeTemplate[0];
}

}  // namespace Vyk::Challenge
