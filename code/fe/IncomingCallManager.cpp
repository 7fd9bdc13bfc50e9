#include "code/fe/IncomingCallManager.h"

#include <algorithm>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/IconHUDs.h"
#include "code/fe/hud2/OverlayHUDs.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "speechsystem/VykCharacters.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::FE {

using Audio::eVykCharacter_CameraMan;
using Audio::eVykCharacter_Pro1;
using Audio::eVykCharacter_Pro2;
using Audio::eVykCharacter_Pro3;
using Audio::eVykCharacter_Pro4;
using Audio::eVykCharacter_Pro5;
using Audio::eVykCharacter_Pro6;
using Audio::eVykCharacter_Pro7;
using Audio::eVykCharacter_Pro8;

// The codes are ours: the caller ("kelvo", the phone sponsor, for a pro's call; "yoln", the
// mentor, for a comment), the chapter, the step within it, and for the sponsor calls the board
// brand they concern. The career's data and scripts name calls by them.
const std::array<const char*, eIncomingCalls_Count> gIncomingCallCodes = {
    "kelvo_1_1", "yoln_1_1", "kelvo_1_2", "yoln_1_2", "kelvo_1_3", "yoln_1_3", "kelvo_1_4", "yoln_1_4", "kelvo_1_5",
    "yoln_1_5", "yoln_1_6", "kelvo_1_7", "yoln_1_7", "kelvo_2_1", "yoln_2_1", "kelvo_2_2", "yoln_2_2", "kelvo_2_3",
    "yoln_2_3", "kelvo_2_4", "yoln_2_4", "kelvo_2_5", "yoln_2_5", "kelvo_2_6", "yoln_2_6", "kelvo_2_7", "yoln_2_7",
    "kelvo_3_1", "yoln_3_1", "kelvo_3_2", "yoln_3_2", "kelvo_3_3", "yoln_3_3", "kelvo_3_4", "yoln_3_4", "kelvo_3_5",
    "yoln_3_5", "kelvo_3_6", "yoln_3_6", "kelvo_4_1", "yoln_4_1", "kelvo_4_2", "yoln_4_2", "kelvo_4_3", "yoln_4_3",
    "kelvo_4_4", "yoln_4_4", "kelvo_4_5", "yoln_4_5", "kelvo_4_6", "yoln_4_6", "kelvo_4_7", "yoln_4_7", "kelvo_5_1",
    "yoln_5_1", "kelvo_5_2", "yoln_5_2", "kelvo_5_3", "yoln_5_3", "yoln_5_4", "kelvo_6_2_alder", "kelvo_6_2_birch",
    "kelvo_6_2_cedar", "kelvo_6_2_dune", "kelvo_6_2_ember", "kelvo_6_2_flint", "kelvo_6_2_grove", "kelvo_7_1_alder",
    "kelvo_7_1_birch", "kelvo_7_1_cedar", "kelvo_7_1_dune", "kelvo_7_1_ember", "kelvo_7_1_flint", "kelvo_7_1_grove",
    "kelvo_7_2_alder", "kelvo_7_2_birch", "kelvo_7_2_cedar", "kelvo_7_2_dune", "kelvo_7_2_ember", "kelvo_7_2_flint",
    "kelvo_7_2_grove", "kelvo_7_4", "yoln_7_4", "kelvo_7_5", "yoln_7_5", "yoln_7_6", "kelvo_7_3_alder",
    "kelvo_7_3_birch", "kelvo_7_3_cedar", "kelvo_7_3_dune", "kelvo_7_3_ember", "kelvo_7_3_flint", "kelvo_7_3_grove",
    "yoln_7_7", "yoln_7_8",
};

// One row per call id. Pro calls name their pro and are followed by a comment; the sponsor calls
// (60-80 and 86-92, seven each by board brand) name the brand's pro and sponsor bit. Comments are
// the mentor's; their title, and the text of those that only speak, is the placeholder label.
// Selectors: the chapter's bit as the challenge state (and a comment's location), a step bit as
// the challenge type. No two pro calls share all three selectors and no two comments their state
// and type, so that the speech banks hold a line for each call.
const std::array<sIncomingCallTemplates, eIncomingCalls_Count> gIncomingCallTemplates = {{
    {eIncomingCalls(0), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x1, 0x1, 0, 0, "$CALL_KELVO_1_1_TITLE", "$CALL_KELVO_1_1_TEXT", 0, 3, eIncomingCalls(1), "NONE"},
    {eIncomingCalls(1), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x2, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_1_TEXT", 0, 3, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(2), eIncomingCallType_Pro, eVykCharacter_Pro3, 0x1, 0x4, 0, 0, "$CALL_KELVO_1_2_TITLE", "$CALL_KELVO_1_2_TEXT", 0, 7, eIncomingCalls(3), "NONE"},
    {eIncomingCalls(3), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x8, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_2_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(4), eIncomingCallType_Pro, eVykCharacter_Pro5, 0x1, 0x10, 0, 0, "$CALL_KELVO_1_3_TITLE", "$CALL_KELVO_1_3_TEXT", 0, 3, eIncomingCalls(5), "NONE"},
    {eIncomingCalls(5), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x20, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_3_TEXT", 0, 3, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(6), eIncomingCallType_Pro, eVykCharacter_Pro7, 0x1, 0x40, 0, 0, "$CALL_KELVO_1_4_TITLE", "$CALL_KELVO_1_4_TEXT", 0, 7, eIncomingCalls(7), "NONE"},
    {eIncomingCalls(7), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x80, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_4_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(8), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x1, 0x100, 0, 0, "$CALL_KELVO_1_5_TITLE", "$CALL_KELVO_1_5_TEXT", 0, 3, eIncomingCalls(9), "NONE"},
    {eIncomingCalls(9), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x200, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_5_TEXT", 0, 3, eIncomingCalls_Unknown, "paris_prochallenge01"},
    {eIncomingCalls(10), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x400, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_PLACEHOLDER", 0, 0, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(11), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x1, 0x800, 0, 0, "$CALL_KELVO_1_7_TITLE", "$CALL_KELVO_1_7_TEXT", 0, 10, eIncomingCalls(12), "NONE"},
    {eIncomingCalls(12), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x1, 0x1, 0, 0x1, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_1_7_TEXT", 0, 5, eIncomingCalls_Unknown, "paris_contest01"},
    {eIncomingCalls(13), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x2, 0x2, 0, 0, "$CALL_KELVO_2_1_TITLE", "$CALL_KELVO_2_1_TEXT", 0, 5, eIncomingCalls(14), "NONE"},
    {eIncomingCalls(14), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x4, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_1_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(15), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x2, 0x8, 0, 0, "$CALL_KELVO_2_2_TITLE", "$CALL_KELVO_2_2_TEXT", 0, 10, eIncomingCalls(16), "NONE"},
    {eIncomingCalls(16), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x10, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_2_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(17), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x2, 0x20, 0, 0, "$CALL_KELVO_2_3_TITLE", "$CALL_KELVO_2_3_TEXT", 0, 5, eIncomingCalls(18), "NONE"},
    {eIncomingCalls(18), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x40, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_3_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(19), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x2, 0x80, 0, 0, "$CALL_KELVO_2_4_TITLE", "$CALL_KELVO_2_4_TEXT", 0, 10, eIncomingCalls(20), "NONE"},
    {eIncomingCalls(20), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x100, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_4_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(21), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x2, 0x200, 0, 0, "$CALL_KELVO_2_5_TITLE", "$CALL_KELVO_2_5_TEXT", 0, 5, eIncomingCalls(22), "NONE"},
    {eIncomingCalls(22), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x400, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_5_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(23), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x2, 0x800, 0, 0, "$CALL_KELVO_2_6_TITLE", "$CALL_KELVO_2_6_TEXT", 0, 10, eIncomingCalls(24), "NONE"},
    {eIncomingCalls(24), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x1, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_6_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(25), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x2, 0x4, 0, 0, "$CALL_KELVO_2_7_TITLE", "$CALL_KELVO_2_7_TEXT", 0, 5, eIncomingCalls(26), "NONE"},
    {eIncomingCalls(26), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x2, 0x8, 0, 0x2, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_2_7_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(27), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x4, 0x8, 0, 0, "$CALL_KELVO_3_1_TITLE", "$CALL_KELVO_3_1_TEXT", 0, 10, eIncomingCalls(28), "NONE"},
    {eIncomingCalls(28), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x10, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_1_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(29), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x4, 0x20, 0, 0, "$CALL_KELVO_3_2_TITLE", "$CALL_KELVO_3_2_TEXT", 0, 5, eIncomingCalls(30), "NONE"},
    {eIncomingCalls(30), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x40, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_2_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(31), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x4, 0x80, 0, 0, "$CALL_KELVO_3_3_TITLE", "$CALL_KELVO_3_3_TEXT", 0, 10, eIncomingCalls(32), "NONE"},
    {eIncomingCalls(32), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x100, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_3_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(33), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x4, 0x200, 0, 0, "$CALL_KELVO_3_4_TITLE", "$CALL_KELVO_3_4_TEXT", 0, 5, eIncomingCalls(34), "NONE"},
    {eIncomingCalls(34), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x400, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_4_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(35), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x4, 0x800, 0, 0, "$CALL_KELVO_3_5_TITLE", "$CALL_KELVO_3_5_TEXT", 0, 10, eIncomingCalls(36), "NONE"},
    {eIncomingCalls(36), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x1, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_5_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(37), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x4, 0x2, 0, 0, "$CALL_KELVO_3_6_TITLE", "$CALL_KELVO_3_6_TEXT", 0, 5, eIncomingCalls(38), "NONE"},
    {eIncomingCalls(38), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x4, 0x4, 0, 0x4, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_3_6_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(39), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x8, 0x8, 0, 0, "$CALL_KELVO_4_1_TITLE", "$CALL_KELVO_4_1_TEXT", 0, 10, eIncomingCalls(40), "NONE"},
    {eIncomingCalls(40), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x10, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_1_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(41), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x8, 0x20, 0, 0, "$CALL_KELVO_4_2_TITLE", "$CALL_KELVO_4_2_TEXT", 0, 5, eIncomingCalls(42), "NONE"},
    {eIncomingCalls(42), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x40, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_2_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(43), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x8, 0x80, 0, 0, "$CALL_KELVO_4_3_TITLE", "$CALL_KELVO_4_3_TEXT", 0, 10, eIncomingCalls(44), "NONE"},
    {eIncomingCalls(44), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x100, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_3_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(45), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x8, 0x200, 0, 0, "$CALL_KELVO_4_4_TITLE", "$CALL_KELVO_4_4_TEXT", 0, 5, eIncomingCalls(46), "NONE"},
    {eIncomingCalls(46), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x400, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_4_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(47), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x8, 0x800, 0, 0, "$CALL_KELVO_4_5_TITLE", "$CALL_KELVO_4_5_TEXT", 0, 10, eIncomingCalls(48), "NONE"},
    {eIncomingCalls(48), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x1, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_5_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(49), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x8, 0x2, 0, 0, "$CALL_KELVO_4_6_TITLE", "$CALL_KELVO_4_6_TEXT", 0, 5, eIncomingCalls(50), "NONE"},
    {eIncomingCalls(50), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x4, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_6_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(51), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x8, 0x4, 0, 0, "$CALL_KELVO_4_7_TITLE", "$CALL_KELVO_4_7_TEXT", 0, 10, eIncomingCalls(52), "NONE"},
    {eIncomingCalls(52), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x8, 0x8, 0, 0x8, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_4_7_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(53), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x10, 0x20, 0, 0, "$CALL_KELVO_5_1_TITLE", "$CALL_KELVO_5_1_TEXT", 0, 5, eIncomingCalls(54), "NONE"},
    {eIncomingCalls(54), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x10, 0x40, 0, 0x10, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_5_1_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(55), eIncomingCallType_Pro, eVykCharacter_Pro8, 0x10, 0x80, 0, 0, "$CALL_KELVO_5_2_TITLE", "$CALL_KELVO_5_2_TEXT", 0, 10, eIncomingCalls(56), "NONE"},
    {eIncomingCalls(56), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x10, 0x100, 0, 0x10, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_5_2_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(57), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x10, 0x200, 0, 0, "$CALL_KELVO_5_3_TITLE", "$CALL_KELVO_5_3_TEXT", 0, 5, eIncomingCalls(58), "NONE"},
    {eIncomingCalls(58), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x10, 0x400, 0, 0x10, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_5_3_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(59), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x10, 0x800, 0, 0x10, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_PLACEHOLDER", 0, 0, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(60), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x20, 0x1, 0x1, 0, "$CALL_KELVO_6_2_ALDER_TITLE", "$CALL_KELVO_6_2_ALDER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(61), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x20, 0x2, 0x2, 0, "$CALL_KELVO_6_2_BIRCH_TITLE", "$CALL_KELVO_6_2_BIRCH_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(62), eIncomingCallType_Pro, eVykCharacter_Pro3, 0x20, 0x4, 0x4, 0, "$CALL_KELVO_6_2_CEDAR_TITLE", "$CALL_KELVO_6_2_CEDAR_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(63), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x20, 0x8, 0x8, 0, "$CALL_KELVO_6_2_DUNE_TITLE", "$CALL_KELVO_6_2_DUNE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(64), eIncomingCallType_Pro, eVykCharacter_Pro5, 0x20, 0x10, 0x10, 0, "$CALL_KELVO_6_2_EMBER_TITLE", "$CALL_KELVO_6_2_EMBER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(65), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x20, 0x20, 0x20, 0, "$CALL_KELVO_6_2_FLINT_TITLE", "$CALL_KELVO_6_2_FLINT_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(66), eIncomingCallType_Pro, eVykCharacter_Pro7, 0x20, 0x40, 0x40, 0, "$CALL_KELVO_6_2_GROVE_TITLE", "$CALL_KELVO_6_2_GROVE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(67), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x40, 0x80, 0x1, 0, "$CALL_KELVO_7_1_ALDER_TITLE", "$CALL_KELVO_7_1_ALDER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(68), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x40, 0x100, 0x2, 0, "$CALL_KELVO_7_1_BIRCH_TITLE", "$CALL_KELVO_7_1_BIRCH_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(69), eIncomingCallType_Pro, eVykCharacter_Pro3, 0x40, 0x200, 0x4, 0, "$CALL_KELVO_7_1_CEDAR_TITLE", "$CALL_KELVO_7_1_CEDAR_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(70), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x40, 0x400, 0x8, 0, "$CALL_KELVO_7_1_DUNE_TITLE", "$CALL_KELVO_7_1_DUNE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(71), eIncomingCallType_Pro, eVykCharacter_Pro5, 0x40, 0x800, 0x10, 0, "$CALL_KELVO_7_1_EMBER_TITLE", "$CALL_KELVO_7_1_EMBER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(72), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x40, 0x1, 0x20, 0, "$CALL_KELVO_7_1_FLINT_TITLE", "$CALL_KELVO_7_1_FLINT_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(73), eIncomingCallType_Pro, eVykCharacter_Pro7, 0x40, 0x2, 0x40, 0, "$CALL_KELVO_7_1_GROVE_TITLE", "$CALL_KELVO_7_1_GROVE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(74), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x40, 0x4, 0x1, 0, "$CALL_KELVO_7_2_ALDER_TITLE", "$CALL_KELVO_7_2_ALDER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(75), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x40, 0x8, 0x2, 0, "$CALL_KELVO_7_2_BIRCH_TITLE", "$CALL_KELVO_7_2_BIRCH_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(76), eIncomingCallType_Pro, eVykCharacter_Pro3, 0x40, 0x10, 0x4, 0, "$CALL_KELVO_7_2_CEDAR_TITLE", "$CALL_KELVO_7_2_CEDAR_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(77), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x40, 0x20, 0x8, 0, "$CALL_KELVO_7_2_DUNE_TITLE", "$CALL_KELVO_7_2_DUNE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(78), eIncomingCallType_Pro, eVykCharacter_Pro5, 0x40, 0x40, 0x10, 0, "$CALL_KELVO_7_2_EMBER_TITLE", "$CALL_KELVO_7_2_EMBER_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(79), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x40, 0x80, 0x20, 0, "$CALL_KELVO_7_2_FLINT_TITLE", "$CALL_KELVO_7_2_FLINT_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(80), eIncomingCallType_Pro, eVykCharacter_Pro7, 0x40, 0x100, 0x40, 0, "$CALL_KELVO_7_2_GROVE_TITLE", "$CALL_KELVO_7_2_GROVE_TEXT", 0, 10, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(81), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x40, 0x200, 0, 0, "$CALL_KELVO_7_4_TITLE", "$CALL_KELVO_7_4_TEXT", 0, 5, eIncomingCalls(82), "NONE"},
    {eIncomingCalls(82), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x40, 0x400, 0, 0x40, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_7_4_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(83), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x40, 0x800, 0, 0, "$CALL_KELVO_7_5_TITLE", "$CALL_KELVO_7_5_TEXT", 0, 10, eIncomingCalls(84), "NONE"},
    {eIncomingCalls(84), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x40, 0x1, 0, 0x40, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_7_5_TEXT", 0, 5, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(85), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x40, 0x2, 0, 0x40, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_PLACEHOLDER", 0, 0, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(86), eIncomingCallType_Pro, eVykCharacter_Pro1, 0x40, 0x200, 0x1, 0, "$CALL_KELVO_7_3_ALDER_TITLE", "$CALL_KELVO_7_3_ALDER_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(87), eIncomingCallType_Pro, eVykCharacter_Pro2, 0x40, 0x400, 0x2, 0, "$CALL_KELVO_7_3_BIRCH_TITLE", "$CALL_KELVO_7_3_BIRCH_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(88), eIncomingCallType_Pro, eVykCharacter_Pro3, 0x40, 0x800, 0x4, 0, "$CALL_KELVO_7_3_CEDAR_TITLE", "$CALL_KELVO_7_3_CEDAR_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(89), eIncomingCallType_Pro, eVykCharacter_Pro4, 0x40, 0x1, 0x8, 0, "$CALL_KELVO_7_3_DUNE_TITLE", "$CALL_KELVO_7_3_DUNE_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(90), eIncomingCallType_Pro, eVykCharacter_Pro5, 0x40, 0x2, 0x10, 0, "$CALL_KELVO_7_3_EMBER_TITLE", "$CALL_KELVO_7_3_EMBER_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(91), eIncomingCallType_Pro, eVykCharacter_Pro6, 0x40, 0x4, 0x20, 0, "$CALL_KELVO_7_3_FLINT_TITLE", "$CALL_KELVO_7_3_FLINT_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(92), eIncomingCallType_Pro, eVykCharacter_Pro7, 0x40, 0x8, 0x40, 0, "$CALL_KELVO_7_3_GROVE_TITLE", "$CALL_KELVO_7_3_GROVE_TEXT", 0, 5, eIncomingCalls_FinalComment, "NONE"},
    {eIncomingCalls(93), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x40, 0x200, 0, 0x40, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_7_7_TEXT", 0, 3, eIncomingCalls_Unknown, "NONE"},
    {eIncomingCalls(94), eIncomingCallType_Yoln, eVykCharacter_CameraMan, 0x40, 0x800, 0, 0x40, "$CALL_YOLN_PLACEHOLDER", "$CALL_YOLN_PLACEHOLDER", 0, 0, eIncomingCalls_Unknown, "NONE"},
}};

namespace {

Challenge::VykChallengeSystem* Challenges() { return Simulation::GetChallengeSystem(); }
Audio::VykSpeechSystem* Speech() { return dizov::SingletonHolder<Audio::VykSpeechSystem>::Get(); }
cProgressionManager* Progression() { return dizov::SingletonHolder<cProgressionManager>::Get(); }

bool SpeechPlaying() {
    const Audio::VykSpeechSystem* speech = Speech();
    return speech && speech->SpeechPlaying(Audio::VykSpeechSystem::eSpeechInstance_Characters);
}

bool AtParis() { return BE::GameBackEnd::sGameInfo.gameLevel == BE::eLevel_Paris; }

// A label as the packs name it: the text without its leading "$".
const char* LabelOf(const char* text) { return text && text[0] == '$' ? text + 1 : (text ? text : ""); }

bool Listed(const std::vector<const sIncomingCallTemplates*>& list, const sIncomingCallTemplates* call) {
    return std::find(list.begin(), list.end(), call) != list.end();
}

}  // namespace

IncomingCallManager* GetIncomingCallManager() {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    return fe ? fe->GetIncomingCallManager() : nullptr;
}

static_assert(gIncomingCallTemplates.size() == size_t(eIncomingCalls_Count));

eIncomingCalls IncomingCallManager::GetCallIdFromCode(const char* code) {
    if (!code) return eIncomingCalls_Unknown;
    for (int32_t id = 0; id < eIncomingCalls_Count; ++id)
        if (std::strcmp(gIncomingCallCodes[size_t(id)], code) == 0) return eIncomingCalls(id);
    return eIncomingCalls_Unknown;
}

const sIncomingCallTemplates* IncomingCallManager::GetTemplate(int32_t id) {
    return IsValidCall(id) ? &gIncomingCallTemplates[size_t(id)] : nullptr;
}

int32_t IncomingCallManager::GetStatus(int32_t id) const {
    return mProfileBackEnd && IsValidCall(id) ? mProfileBackEnd->GetIncomingCallStatus(id) : 0;
}

void IncomingCallManager::SetStatus(int32_t id, int32_t status) {
    if (mProfileBackEnd && IsValidCall(id)) mProfileBackEnd->SetIncomingCallStatus(id, status);
}

void IncomingCallManager::Init() { Init(BE::BackEndManager::Get<BE::ProfileBackEnd>()); }

void IncomingCallManager::Init(BE::ProfileBackEnd* profile) {
    CallTrace("IncomingCallManager::Init");
    mProfileBackEnd = profile;
    mPendingCallToListen = 0;
    mVisibleListCount = 0;
    mPendingList.reserve(10);
    mSecondaryCommentPendingList.reserve(10);
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (game && game->mIsFromGearScreen) game->mIsFromGearScreen = false;
    else ForcePendingMessageToRing();
    GenerateVisibleList();
    GeneratePendingList();
    CheckCallPending();
}

void IncomingCallManager::MarkCallNotRung(const char* code) {
    const eIncomingCalls id = GetCallIdFromCode(code);
    if (id == eIncomingCalls_Unknown) {
        OSReport("IncomingCallManager: no call has the code \"%s\"\n", code ? code : "");
        return;
    }
    MarkCallNotRung(id);
}

void IncomingCallManager::MarkCallNotRung(eIncomingCalls id) {
    const sIncomingCallTemplates* call = GetTemplate(id);
    if (!call || Listed(mPendingList, call)) return;  // a second release would ring it twice
    SetStatus(id, -call->mTimer);
    mPendingList.push_back(call);
    OSReport("IncomingCallManager: call %d (\"%s\") released, rings in %d s\n", int(id), gIncomingCallCodes[size_t(id)],
             int(call->mTimer));
}

void IncomingCallManager::AddCommentToPendingList(eIncomingCalls id) {
    const sIncomingCallTemplates* call = GetTemplate(id);
    if (!call || Listed(mSecondaryCommentPendingList, call)) return;
    SetStatus(id, -call->mTimer);
    mSecondaryCommentPendingList.push_back(call);
}

void IncomingCallManager::SetDateOnCellCall(eIncomingCalls id) {
    if (!mProfileBackEnd || !IsValidCall(id)) return;
    OSCalendarTime today{};
    OSTicksToCalendarTime(OSGetTime(), &today);
    mProfileBackEnd->SetIncomingCallReceivedDate(id, int8_t(today.mday), int8_t(today.mon + 1), int16_t(today.year));
}

void IncomingCallManager::OpenPhoneScreen() {
    if (Challenge::VykChallengeSystem* challenges = Challenges()) {
        cMsgOpenInGameScreen message(kPhoneScreen, true);
        challenges->EventBroadcaster.Post(message);  // under the broadcaster's mutex, into queue 4
    }
}

void IncomingCallManager::SaveProgression() {
    if (cProgressionManager* progression = Progression()) progression->SaveProgression();
}

void IncomingCallManager::MarkCallRingin(eIncomingCalls id, bool openScreen) {
    if (!IsValidCall(id)) return;
    mLastReceivedCall = id;
    SetStatus(id, BE::eIncomingCallStatus_ReceivedBold);
    SetDateOnCellCall(id);
    GenerateVisibleList();
    OSReport("IncomingCallManager: call %d (\"%s\") rings%s\n", int(id), gIncomingCallCodes[size_t(id)],
             openScreen ? ", the phone opens" : "");
    if (openScreen) {
        OpenPhoneScreen();
    } else {
        if (Audio::VykSpeechSystem* speech = Speech()) speech->YolnNewMessage(true);
        mPendingCallToListen = 1;
    }
    SaveProgression();
}

void IncomingCallManager::CallAutoAnswer(eIncomingCalls id, bool force) {
    if (!IsValidCall(id)) return;
    SetDateOnCellCall(id);
    SetStatus(id, BE::eIncomingCallStatus_ReceivedBold);
    GenerateVisibleList();
    const bool secondStarted = mProfileBackEnd && mProfileBackEnd->mProgressionData.mParisSecondChallengeStarted;
    OSReport("IncomingCallManager: call %d (\"%s\") answered automatically\n", int(id), gIncomingCallCodes[size_t(id)]);
    if ((AtParis() && !secondStarted) || force) OpenPhoneScreen();
    SaveProgression();
}

const sIncomingCallTemplates* IncomingCallManager::MarkIncomingCallComplete(int32_t id) {
    const sIncomingCallTemplates* call = GetTemplate(id);
    if (!call) return nullptr;
    SetStatus(id, BE::eIncomingCallStatus_Received);
    CheckCallPending();
    if (IsValidCall(call->mYolnComment)) mCommentCallToPlay = call->mYolnComment;
    OSReport("IncomingCallManager: call %d (\"%s\") heard, status %d\n", int(id), gIncomingCallCodes[size_t(id)], int(GetStatus(id)));
    return call;
}

void IncomingCallManager::CheckCallPending() {
    mPendingCallToListen = IsValidCall(mLastReceivedCall) && GetStatus(mLastReceivedCall) == BE::eIncomingCallStatus_ReceivedBold;
}

void IncomingCallManager::ForcePendingMessageToRing() {
    for (const sIncomingCallTemplates* call : mPendingList) {
        SetStatus(call->mCallID, BE::eIncomingCallStatus_Received);
        SetDateOnCellCall(call->mCallID);
    }
    mPendingList.clear();
}

void IncomingCallManager::GeneratePendingList() {
    mPendingList.clear();
    mSecondaryCommentPendingList.clear();
    // A comment that was counting down goes back to the comments, to be played, not rung.
    for (int32_t id = 0; id < eIncomingCalls_Count; ++id) {
        if (GetStatus(id) >= 0) continue;
        const sIncomingCallTemplates* call = &gIncomingCallTemplates[size_t(id)];
        (call->mCallType == eIncomingCallType_Yoln ? mSecondaryCommentPendingList : mPendingList).push_back(call);
    }
}

void IncomingCallManager::GenerateVisibleList() {
    mVisibleListCount = 0;
    for (int32_t id = 0; id < eIncomingCalls_Count; ++id) {
        const int32_t status = GetStatus(id);
        if (status <= 0) continue;
        mVisibleList[size_t(mVisibleListCount++)] = eIncomingCalls(id);
        if (status == BE::eIncomingCallStatus_ReceivedBold) mPendingCallToListen = 1;
    }
}

void IncomingCallManager::PlayCall(int32_t id) {
    const sIncomingCallTemplates* call = GetTemplate(id);
    if (!call) return;
    Audio::VykSpeechSystem* speech = Speech();
    if (call->mCallType == eIncomingCallType_Pro) {
        if (speech) speech->PlayCellmoSpeech(call->mChallengeState, call->mChallengeType, call->mSponsor);
        mLastPlayedCall = eIncomingCalls(id);
        return;
    }
    mCommentCallToPlay = eIncomingCalls(id);
    if (speech) speech->PlayCellmoYolnCommentSpeech(call->mChallengeState, call->mChallengeType, call->mSponsor, call->mLocation);
    if (id == eIncomingCalls_FinalComment && !mIsCellmoCheat)
        if (EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get())
            endgame->SetEndgameState(EndgameManager::ENDGAME_STATE_WAIT_FINAL_SPEECH_END);
}

bool IncomingCallManager::AllowedToComment(int32_t id) const {
    if (!IsValidCall(id)) return false;
    if (const sIncomingCallTemplates* played = GetTemplate(mLastPlayedCall); played && played->mYolnComment == id) {
        const bool lastListed = mVisibleListCount > 0 && mVisibleList[size_t(mVisibleListCount - 1)] == mLastPlayedCall;
        if (!lastListed) return false;
    }
    const cProgressionManager* progression = Progression();
    if (id == eIncomingCalls_BoardSponsor) return progression && progression->GetBoardSponsor() == kBoardSponsorNone;
    if (id == eIncomingCalls_ShoeSponsor) return progression && progression->GetShoesSponsor() == kShoeSponsorNone;
    return true;
}

void IncomingCallManager::StartCommenting(int32_t id, bool force) {
    const sIncomingCallTemplates* call = GetTemplate(id);
    if (!call) return;
    if (force || AllowedToComment(id)) {
        PlayCall(id);
        const uint32_t hash = Qe::Localizer::LocalizerManager::StringHash(LabelOf(call->mLongText));
        if (Qe::Localizer::LocalizerManager::DoesStringExist(hash) && mOwner)
            if (auto* hud = static_cast<HUD::CommentHUD*>(mOwner->GetHUDManager()->GetComponent(HUD::CommentHUD::kHUDName)))
                hud->UpdateState(HUD::CommentHUD::HUDComment_Yoln);
    }
    if (id == eIncomingCalls_FirstComment) {
        mPostCommentWith101Request = eIncomingCalls_FirstComment;
        mWaitAFewFrames = 0;
    }
    if (std::strcmp(call->mPostCommentSignupChallenge, kNoSignup) == 0) {
        mPostCommentWithSignupRequest = eIncomingCalls_Unknown;
    } else {
        mPostCommentWithSignupRequest = eIncomingCalls(id);
        mWaitAFewFrames = 0;
    }
    if (IsValidCall(call->mYolnComment)) AddCommentToPendingList(call->mYolnComment);
}

const char* IncomingCallManager::GetCommentTextToPlay() {
    const sIncomingCallTemplates* call = GetTemplate(mCommentCallToPlay);
    if (!call) return "";
    mCommentCallToPlay = eIncomingCalls_Unknown;
    return call->mLongText;
}

bool IncomingCallManager::PlayerMayBeDisturbed() const {
    if (mOwner && (mOwner->mScreenActive || mOwner->mPopupActive)) return false;
    if (const GameModule* game = GameModule::sRunning; game && (game->mPauseMenuActive || game->mMapActive)) return false;
    if (BE::GameBackEnd::sGameInfo.gameMode != BE::GM_Career) return false;
    const Challenge::VykChallengeSystem* challenges = Challenges();
    if (!challenges || !challenges->ActivityManager || !challenges->ActivityManager->CanStartMainChallenge()) return false;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    if (const NISManager* cutscenes = sim ? sim->GetNISManager() : nullptr; cutscenes && cutscenes->IsInNIS()) return false;
    if (mOwner) {
        const auto* mover = static_cast<const HUD::MOIconHUD*>(mOwner->GetHUDManager()->GetComponent("MOIconHUD"));
        if (mover && mover->GetMOMode()) return false;
    }
    return true;
}

void IncomingCallManager::Deliver(const sIncomingCallTemplates& call) {
    const eIncomingCalls id = call.mCallID;
    if (id == eIncomingCalls_ParisSecondCall) {
        CallAutoAnswer(id, false);
        if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->mReceivedParisSecondCall = true;
    } else if (id >= eIncomingCalls_LastProCallsFirst && id <= eIncomingCalls_LastProCallsLast) {
        CallAutoAnswer(id, true);
    } else {
        MarkCallRingin(id, false);
    }
}

void IncomingCallManager::CountDown(std::vector<const sIncomingCallTemplates*>& list, std::vector<const sIncomingCallTemplates*>& due,
                                    bool comments) {
    for (auto it = list.begin(); it != list.end();) {
        const int32_t status = GetStatus((*it)->mCallID) + 1;
        SetStatus((*it)->mCallID, status);
        if (status < 0) {
            ++it;
            continue;
        }
        // Played, not received: a comment whose countdown was 0 would otherwise read as heard.
        if (comments) SetStatus((*it)->mCallID, BE::eIncomingCallStatus_NotReceived);
        due.push_back(*it);
        it = list.erase(it);
    }
}

void IncomingCallManager::CountdownTick() {
    // Delivered after the pass: a delivery saves and lists, and must not see the list half walked.
    std::vector<const sIncomingCallTemplates*> due;
    CountDown(mPendingList, due, false);
    for (const sIncomingCallTemplates* call : due) Deliver(*call);
    if (SpeechPlaying()) return;
    due.clear();
    CountDown(mSecondaryCommentPendingList, due, true);
    for (const sIncomingCallTemplates* call : due)
        if (!(call->mCallID == eIncomingCalls_ParisComment && AtParis())) PlayCall(call->mCallID);
}

void IncomingCallManager::CommentRequests() {
    if (mPostCommentWithSignupRequest == eIncomingCalls_Unknown && mPostCommentWith101Request == eIncomingCalls_Unknown) return;
    if (mWaitAFewFrames < kCommentRequestFrames) {
        ++mWaitAFewFrames;
        return;
    }
    if (SpeechPlaying()) return;
    mPostCommentWith101Request = eIncomingCalls_Unknown;
    const sIncomingCallTemplates* call = GetTemplate(mPostCommentWithSignupRequest);
    mPostCommentWithSignupRequest = eIncomingCalls_Unknown;
    if (!call) return;
    Challenge::VykChallengeSystem* challenges = Challenges();
    if (!challenges || !challenges->ActivityManager || !AtParis()) return;
    const uint64_t key = Attrib::StringToKey(call->mPostCommentSignupChallenge);
    ChallengeRuntime::cActivity* challenge = challenges->ActivityManager->GetChallenge(key);
    const cProgressionManager* progression = Progression();
    if (!challenge || (progression && progression->IsChallengeCompleted(key))) return;
    if (challenges->SignUpManager) challenges->SignUpManager->ShowSignUpScreen(challenge, true);
}

void IncomingCallManager::Update(float seconds) {
    if (mProfileBackEnd && mProfileBackEnd->mProgressionData.mFirstTimeAtParis) {
        mProfileBackEnd->mProgressionData.mFirstTimeAtParis = 0;
        mProfileBackEnd->mProgressionData.mAllowAutoSignupAtParis = 1;
        MarkCallRingin(eIncomingCalls_ParisInvitation, true);
    }
    if (!PlayerMayBeDisturbed()) return;
    if (!mPendingList.empty() || !mSecondaryCommentPendingList.empty()) {
        mUpdateTimer += seconds;
        if (mUpdateTimer >= 1.0f) {
            mUpdateTimer = 0.0f;
            CountdownTick();
        }
    }
    CommentRequests();
}

}  // namespace Vyk::FE
