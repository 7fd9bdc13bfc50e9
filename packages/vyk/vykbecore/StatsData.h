#pragma once
// The career records' saved block, tStatsData: seven tables of big-endian records laid out as the
// profile file stores them (28924 bytes, padding included), with the enumerations that index them.
// The block is moved to and from a save as raw bytes; texts in it are read within their 35 bytes.

#include <cstddef>
#include <cstdint>

#include "vykgenerated/attribsys/AttribEnums.h"
#include "ztcore/Endian.h"

namespace Vyk::BE {

// 0-251 count the successful tricks by scorable id; the rest are the career's named records.
enum eStatistic : int32_t {
    eStatistic_INVALID = -1,
    eStatistic_Successful_Trick_Slide_fspowerslide = 0,
    eStatistic_Successful_Trick_Slide_bspowerslide = 1,
    eStatistic_Successful_Trick_Manual_nosemanual = 2,
    eStatistic_Successful_Trick_Manual_tailmanual = 3,
    eStatistic_Successful_Trick_Revert_fsrevert = 4,
    eStatistic_Successful_Trick_Revert_bsrevert = 5,
    eStatistic_Successful_Trick_Grind_bs_5_o = 6,
    eStatistic_Successful_Trick_Grind_bs_50_50 = 7,
    eStatistic_Successful_Trick_Grind_bs_blunt = 8,
    eStatistic_Successful_Trick_Grind_bs_board = 9,
    eStatistic_Successful_Trick_Grind_bs_crook = 10,
    eStatistic_Successful_Trick_Grind_bs_feeble = 11,
    eStatistic_Successful_Trick_Grind_bs_lip = 12,
    eStatistic_Successful_Trick_Grind_bs_noseblunt = 13,
    eStatistic_Successful_Trick_Grind_bs_nosegrind = 14,
    eStatistic_Successful_Trick_Grind_bs_noseslide = 15,
    eStatistic_Successful_Trick_Grind_bs_overcrook = 16,
    eStatistic_Successful_Trick_Grind_bs_overwilly = 17,
    eStatistic_Successful_Trick_Grind_bs_salad = 18,
    eStatistic_Successful_Trick_Grind_bs_smith = 19,
    eStatistic_Successful_Trick_Grind_bs_tailslide = 20,
    eStatistic_Successful_Trick_Grind_bs_willy = 21,
    eStatistic_Successful_Trick_Grind_fs_5_o = 22,
    eStatistic_Successful_Trick_Grind_fs_50_50 = 23,
    eStatistic_Successful_Trick_Grind_fs_blunt = 24,
    eStatistic_Successful_Trick_Grind_fs_board = 25,
    eStatistic_Successful_Trick_Grind_fs_crook = 26,
    eStatistic_Successful_Trick_Grind_fs_feeble = 27,
    eStatistic_Successful_Trick_Grind_fs_lip = 28,
    eStatistic_Successful_Trick_Grind_fs_noseblunt = 29,
    eStatistic_Successful_Trick_Grind_fs_nosegrind = 30,
    eStatistic_Successful_Trick_Grind_fs_noseslide = 31,
    eStatistic_Successful_Trick_Grind_fs_overcrook = 32,
    eStatistic_Successful_Trick_Grind_fs_overwilly = 33,
    eStatistic_Successful_Trick_Grind_fs_salad = 34,
    eStatistic_Successful_Trick_Grind_fs_smith = 35,
    eStatistic_Successful_Trick_Grind_fs_tailslide = 36,
    eStatistic_Successful_Trick_Grind_fs_willy = 37,
    eStatistic_Successful_Trick_Grind_grind5_o = 38,
    eStatistic_Successful_Trick_Grind_grind5050 = 39,
    eStatistic_Successful_Trick_Grind_grindcrooks = 40,
    eStatistic_Successful_Trick_Grind_grindfeeble = 41,
    eStatistic_Successful_Trick_Grind_grindnose = 42,
    eStatistic_Successful_Trick_Grind_grindovercrooks = 43,
    eStatistic_Successful_Trick_Grind_grindoverwilly = 44,
    eStatistic_Successful_Trick_Grind_grindsalad = 45,
    eStatistic_Successful_Trick_Grind_grindsmith = 46,
    eStatistic_Successful_Trick_Grind_grindwilly = 47,
    eStatistic_Successful_Trick_Grind_slideblunt = 48,
    eStatistic_Successful_Trick_Grind_slideboard = 49,
    eStatistic_Successful_Trick_Grind_slidelip = 50,
    eStatistic_Successful_Trick_Grind_slidenblunt = 51,
    eStatistic_Successful_Trick_Grind_slidenose = 52,
    eStatistic_Successful_Trick_Grind_slidetail = 53,
    eStatistic_Successful_Trick_Grab_bsgrab = 54,
    eStatistic_Successful_Trick_Grab_bsgrab_down = 55,
    eStatistic_Successful_Trick_Grab_bsgrab_left = 56,
    eStatistic_Successful_Trick_Grab_bsgrab_right = 57,
    eStatistic_Successful_Trick_Grab_bsgrab_up = 58,
    eStatistic_Successful_Trick_Grab_christ_air = 59,
    eStatistic_Successful_Trick_Grab_coffin = 60,
    eStatistic_Successful_Trick_Grab_dblgrab = 61,
    eStatistic_Successful_Trick_Grab_fsgrab = 62,
    eStatistic_Successful_Trick_Grab_fsgrab_down = 63,
    eStatistic_Successful_Trick_Grab_fsgrab_left = 64,
    eStatistic_Successful_Trick_Grab_fsgrab_right = 65,
    eStatistic_Successful_Trick_Grab_fsgrab_up = 66,
    eStatistic_Successful_Trick_Grab_gnd_bsgrab = 67,
    eStatistic_Successful_Trick_Grab_gnd_dblgrab = 68,
    eStatistic_Successful_Trick_Grab_gnd_fsgrab = 69,
    eStatistic_Successful_Trick_Grab_mutegrab = 70,
    eStatistic_Successful_Trick_Grab_mutegrab_down = 71,
    eStatistic_Successful_Trick_Grab_mutegrab_left = 72,
    eStatistic_Successful_Trick_Grab_mutegrab_up = 73,
    eStatistic_Successful_Trick_Grab_nosegrab = 74,
    eStatistic_Successful_Trick_Grab_nosegrab_left = 75,
    eStatistic_Successful_Trick_Grab_nosegrab_right = 76,
    eStatistic_Successful_Trick_Grab_rocketair = 77,
    eStatistic_Successful_Trick_Grab_stalegrab = 78,
    eStatistic_Successful_Trick_Grab_stalegrab_down = 79,
    eStatistic_Successful_Trick_Grab_stalegrab_left = 80,
    eStatistic_Successful_Trick_Grab_stalegrab_up = 81,
    eStatistic_Successful_Trick_Grab_tailgrab = 82,
    eStatistic_Successful_Trick_Grab_tailgrab_left = 83,
    eStatistic_Successful_Trick_Grab_tailgrab_right = 84,
    eStatistic_Successful_Trick_Flip_360flip = 85,
    eStatistic_Successful_Trick_Flip_360hardflip = 86,
    eStatistic_Successful_Trick_Flip_360inwardheelflip = 87,
    eStatistic_Successful_Trick_Flip_360popshuvit = 88,
    eStatistic_Successful_Trick_Flip_fs360popshuvit = 89,
    eStatistic_Successful_Trick_Flip_fspopshuvit = 90,
    eStatistic_Successful_Trick_Flip_hardflip = 91,
    eStatistic_Successful_Trick_Flip_heelflip = 92,
    eStatistic_Successful_Trick_Flip_heelflip2 = 93,
    eStatistic_Successful_Trick_Flip_heelflip3 = 94,
    eStatistic_Successful_Trick_Flip_inwardheelflip = 95,
    eStatistic_Successful_Trick_Flip_kickflip = 96,
    eStatistic_Successful_Trick_Flip_kickflip2 = 97,
    eStatistic_Successful_Trick_Flip_kickflip3 = 98,
    eStatistic_Successful_Trick_Flip_laserflip = 99,
    eStatistic_Successful_Trick_Flip_latebackfootheelflip = 100,
    eStatistic_Successful_Trick_Flip_latebackfootkickflip = 101,
    eStatistic_Successful_Trick_Flip_latebsshuv = 102,
    eStatistic_Successful_Trick_Flip_latefsshuv = 103,
    eStatistic_Successful_Trick_Flip_lateheelflip = 104,
    eStatistic_Successful_Trick_Flip_latekickflip = 105,
    eStatistic_Successful_Trick_Flip_n_360flip = 106,
    eStatistic_Successful_Trick_Flip_n_360hardflip = 107,
    eStatistic_Successful_Trick_Flip_n_360inwardheelflip = 108,
    eStatistic_Successful_Trick_Flip_n_360popshuvit = 109,
    eStatistic_Successful_Trick_Flip_n_fs360popshuvit = 110,
    eStatistic_Successful_Trick_Flip_n_fspopshuvit = 111,
    eStatistic_Successful_Trick_Flip_n_hardflip = 112,
    eStatistic_Successful_Trick_Flip_n_heelflip = 113,
    eStatistic_Successful_Trick_Flip_n_heelflip2 = 114,
    eStatistic_Successful_Trick_Flip_n_heelflip3 = 115,
    eStatistic_Successful_Trick_Flip_n_inwardheelflip = 116,
    eStatistic_Successful_Trick_Flip_n_kickflip = 117,
    eStatistic_Successful_Trick_Flip_n_kickflip2 = 118,
    eStatistic_Successful_Trick_Flip_n_kickflip3 = 119,
    eStatistic_Successful_Trick_Flip_n_laserflip = 120,
    eStatistic_Successful_Trick_Flip_n_popshuvit = 121,
    eStatistic_Successful_Trick_Flip_n_varialheelflip = 122,
    eStatistic_Successful_Trick_Flip_n_varialkickflip = 123,
    eStatistic_Successful_Trick_Flip_popshuvit = 124,
    eStatistic_Successful_Trick_Flip_varialheelflip = 125,
    eStatistic_Successful_Trick_Flip_varialkickflip = 126,
    eStatistic_Successful_Trick_Air_nollie = 127,
    eStatistic_Successful_Trick_Air_ollie = 128,
    eStatistic_Successful_Trick_PlaceHolder_Stat1 = 129,
    eStatistic_Successful_Trick_PlaceHolder_Stat2 = 130,
    eStatistic_Successful_Trick_PlaceHolder_Stat3 = 131,
    eStatistic_Successful_Trick_PlaceHolder_Stat4 = 132,
    eStatistic_Successful_Trick_PlaceHolder_Stat5 = 133,
    eStatistic_Successful_Trick_Flip_heelflip4 = 134,
    eStatistic_Successful_Trick_Flip_kickflip4 = 135,
    eStatistic_Successful_Trick_Flip_n_heelflip4 = 136,
    eStatistic_Successful_Trick_Flip_n_kickflip4 = 137,
    eStatistic_Successful_Trick_Grab_nofoot_air = 138,
    eStatistic_Successful_Trick_Handplant_fs_invert = 139,
    eStatistic_Successful_Trick_Handplant_fs_invert_nosebone = 140,
    eStatistic_Successful_Trick_Handplant_fs_invert_stiffy = 141,
    eStatistic_Successful_Trick_Handplant_fs_invert_tuckknee = 142,
    eStatistic_Successful_Trick_Handplant_fs_invert_tailbone = 143,
    eStatistic_Successful_Trick_Handplant_fs_invert_onefoot_front = 144,
    eStatistic_Successful_Trick_Handplant_fs_invert_onefoot_back = 145,
    eStatistic_Successful_Trick_Handplant_fs_invert_nofoot = 146,
    eStatistic_Successful_Trick_Handplant_fs_invert_to_fakie = 147,
    eStatistic_Successful_Trick_Handplant_fs_invert_to_revert = 148,
    eStatistic_Successful_Trick_Handplant_bs_invert = 149,
    eStatistic_Successful_Trick_Handplant_bs_invert_nosebone = 150,
    eStatistic_Successful_Trick_Handplant_bs_invert_method = 151,
    eStatistic_Successful_Trick_Handplant_bs_invert_crossbone = 152,
    eStatistic_Successful_Trick_Handplant_bs_invert_tuckknee = 153,
    eStatistic_Successful_Trick_Handplant_bs_invert_onefoot_front = 154,
    eStatistic_Successful_Trick_Handplant_bs_invert_onefoot_back = 155,
    eStatistic_Successful_Trick_Handplant_bs_invert_nofoot = 156,
    eStatistic_Successful_Trick_Handplant_bs_invert_to_fakie = 157,
    eStatistic_Successful_Trick_Handplant_bs_invert_to_revert = 158,
    eStatistic_Successful_Trick_Handplant_bs_invert_mount = 159,
    eStatistic_Successful_Trick_Handplant_bs_invert_dismount = 160,
    eStatistic_Successful_Trick_Handplant_bs_invert_to_flat = 161,
    eStatistic_Successful_Trick_Grab_fs_onefoot_right = 162,
    eStatistic_Successful_Trick_Grab_fs_backfoot = 163,
    eStatistic_Successful_Trick_Grab_bs_onefoot_front = 164,
    eStatistic_Successful_Trick_Grab_bs_onefoot_behind = 165,
    eStatistic_Successful_Trick_Grab_nosegrab_onefoot_front = 166,
    eStatistic_Successful_Trick_Grab_nosegrab_onefoot_behind = 167,
    eStatistic_Successful_Trick_Grab_tailgrab_onefoot_front = 168,
    eStatistic_Successful_Trick_Grab_tailgrab_onefoot_behind = 169,
    eStatistic_Successful_Trick_Grab_ollie_onefoot_front = 170,
    eStatistic_Successful_Trick_Grab_ollie_onefoot_back = 171,
    eStatistic_Successful_Trick_Grab_airwalk = 172,
    eStatistic_Successful_Trick_FingerFlip_fsgrab_fingerflip = 173,
    eStatistic_Successful_Trick_FingerFlip_bsgrab_fingerflip = 174,
    eStatistic_Successful_Trick_FingerFlip_nosegrab_fingerflip = 175,
    eStatistic_Successful_Trick_FingerFlip_tailgrab_fingerflip = 176,
    eStatistic_Successful_Trick_FingerFlip_mutegrab_fingerflip = 177,
    eStatistic_Successful_Trick_FingerFlip_stalegrab_fingerflip = 178,
    eStatistic_Successful_Trick_FingerFlip_fsgrabvarial_fingerflip = 179,
    eStatistic_Successful_Trick_FingerFlip_bsgrabvarial_fingerflip = 180,
    eStatistic_Successful_Trick_Grind_fs_rock_n_roll = 181,
    eStatistic_Successful_Trick_Grind_bs_rock_n_roll = 182,
    eStatistic_Successful_Trick_Grind_fakie_rock = 183,
    eStatistic_Successful_Trick_Grind_dropin = 184,
    eStatistic_Successful_Trick_Grind_dropin_fs_revert = 185,
    eStatistic_Successful_Trick_Grind_dropin_bs_revert = 186,
    eStatistic_Successful_Trick_Grab_crailgrab = 187,
    eStatistic_Successful_Trick_Grab_crailgrab_left = 188,
    eStatistic_Successful_Trick_Grab_crailgrab_right = 189,
    eStatistic_Successful_Trick_Grab_seatbeltgrab = 190,
    eStatistic_Successful_Trick_Grab_seatbeltgrab_left = 191,
    eStatistic_Successful_Trick_Grab_seatbeltgrab_right = 192,
    eStatistic_Successful_Trick_Grind_fs_50_50_fsgrab = 193,
    eStatistic_Successful_Trick_Grind_fs_50_50_bsgrab = 194,
    eStatistic_Successful_Trick_Grind_fs_nosegrind_tailgrab = 195,
    eStatistic_Successful_Trick_Grind_fs_nosegrind_bsgrab = 196,
    eStatistic_Successful_Trick_Grind_fs_crook_tailgrab = 197,
    eStatistic_Successful_Trick_Grind_fs_crook_bsgrab = 198,
    eStatistic_Successful_Trick_Grind_bs_crook_tailgrab = 199,
    eStatistic_Successful_Trick_Grind_bs_crook_bsgrab = 200,
    eStatistic_Successful_Trick_Grind_fs_noseslide_tailgrab = 201,
    eStatistic_Successful_Trick_Grind_bs_noseslide_tailgrab = 202,
    eStatistic_Successful_Trick_Grind_fs_noseblunt_tailgrab = 203,
    eStatistic_Successful_Trick_Grind_bs_noseblunt_tailgrab = 204,
    eStatistic_Successful_Trick_Grind_fs_5_o_fsgrab = 205,
    eStatistic_Successful_Trick_Grind_fs_5_o_nosegrab = 206,
    eStatistic_Successful_Trick_Grind_fs_salad_fsgrab = 207,
    eStatistic_Successful_Trick_Grind_fs_salad_nosegrab = 208,
    eStatistic_Successful_Trick_Grind_bs_salad_fsgrab = 209,
    eStatistic_Successful_Trick_Grind_bs_salad_nosegrab = 210,
    eStatistic_Successful_Trick_Grind_fs_tailslide_nosegrab = 211,
    eStatistic_Successful_Trick_Grind_bs_tailslide_nosegrab = 212,
    eStatistic_Successful_Trick_Grind_fs_blunt_tailgrab = 213,
    eStatistic_Successful_Trick_Grind_bs_blunt_tailgrab = 214,
    eStatistic_Successful_Trick_Boneless_fs_boneless = 215,
    eStatistic_Successful_Trick_Boneless_bs_boneless = 216,
    eStatistic_Successful_Trick_Boneless_fs_fastplant = 217,
    eStatistic_Successful_Trick_Boneless_bs_fastplant = 218,
    eStatistic_Successful_Trick_Footplant_bsgrab_fs_footplant = 219,
    eStatistic_Successful_Trick_Footplant_bsgrab_bs_footplant = 220,
    eStatistic_Successful_Trick_Footplant_fsgrab_fs_footplant = 221,
    eStatistic_Successful_Trick_Footplant_fsgrab_bs_footplant = 222,
    eStatistic_Successful_Trick_Footplant_nosegrab_fs_footplant = 223,
    eStatistic_Successful_Trick_Footplant_nosegrab_bs_footplant = 224,
    eStatistic_Successful_Trick_Footplant_tailgrab_fs_footplant = 225,
    eStatistic_Successful_Trick_Footplant_tailgrab_bs_footplant = 226,
    eStatistic_Successful_Trick_Footplant_ollie_fs_footplant = 227,
    eStatistic_Successful_Trick_Footplant_ollie_bs_footplant = 228,
    eStatistic_Successful_Trick_NoComply_no_comply = 229,
    eStatistic_Successful_Trick_NoComply_no_comply_fs180 = 230,
    eStatistic_Successful_Trick_NoComply_no_comply_bs180 = 231,
    eStatistic_Successful_Trick_NoComply_no_comply_fs360 = 232,
    eStatistic_Successful_Trick_NoComply_no_comply_bs360 = 233,
    eStatistic_Successful_Trick_HippyJump_hippyjump = 234,
    eStatistic_Successful_Trick_HippyJump_hippyjump_fs180 = 235,
    eStatistic_Successful_Trick_HippyJump_hippyjump_bs180 = 236,
    eStatistic_Successful_Trick_PlaceHolder_Stat6 = 237,
    eStatistic_Successful_Trick_FingerFlip_fsgrabtostalegrab_fingerflip = 238,
    eStatistic_Successful_Trick_FingerFlip_bsgrabtomutegrab_fingerflip = 239,
    eStatistic_Successful_Trick_FingerFlip_stalegrabtofsgrab_fingerflip = 240,
    eStatistic_Successful_Trick_FingerFlip_mutegrabtobsgrab_fingerflip = 241,
    eStatistic_Successful_Trick_Grind_bs_50_50_fsgrab = 242,
    eStatistic_Successful_Trick_Grind_bs_50_50_bsgrab = 243,
    eStatistic_Successful_Trick_Grind_bs_nosegrind_tailgrab = 244,
    eStatistic_Successful_Trick_Grind_bs_nosegrind_bsgrab = 245,
    eStatistic_Successful_Trick_Grind_bs_5_o_fsgrab = 246,
    eStatistic_Successful_Trick_Grind_bs_5_o_nosegrab = 247,
    eStatistic_Successful_Trick_Grind_fs_overcrook_tailgrab = 248,
    eStatistic_Successful_Trick_Grind_fs_overcrook_bsgrab = 249,
    eStatistic_Successful_Trick_Grind_bs_overcrook_tailgrab = 250,
    eStatistic_Successful_Trick_Grind_bs_overcrook_bsgrab = 251,
    eStatistic_Successful_Late_Flips = 252,
    eStatistic_Number_of_Flip_Tricks = 253,
    eStatistic_Number_of_Body_Flips = 254,
    eStatistic_Percentage_Successful_Body_Flips = 255,
    eStatistic_Number_of_Late_Flips = 256,
    eStatistic_Percentage_Successful_Late_Flip = 257,
    eStatistic_Shopping_At_ShopA_Money_Spent = 258,
    eStatistic_Shopping_At_ShopB_Money_Spent = 259,
    eStatistic_Shopping_At_ShopC_Money_Spent = 260,
    eStatistic_Number_of_Pushes = 261,
    eStatistic_Number_of_Mongo_Pushes = 262,
    eStatistic_Cash_Total_Money_Earned = 263,
    eStatistic_Cash_Total_Money_Spent = 264,
    eStatistic_Cash_Highest_Bank_Balance = 265,
    eStatistic_Shopping_Boards_Owned = 266,
    eStatistic_Shopping_Percentage_of_content_purchased = 267,
    eStatistic_Number_Of_Wipeouts = 268,
    eStatistic_Injury_Total_Bones_Broken = 269,
    eStatistic_Head_Hit = 270,
    eStatistic_Groin_Hit = 271,
    eStatistic_Time_Played = 272,
    eStatistic_Public_Transport_Number_of_times_used = 273,
    eStatistic_Chase_Number_of_Chases_Caused = 274,
    eStatistic_Chase_Perc_Chases_Escaped = 275,
    eStatistic_Looking_at_Stats = 276,
    eStatistic_Chase_Number_of_Chases_Caught = 277,
    eStatistic_Number_of_Escape_from_Chases = 278,
    eStatistic_Number_of_Chase_by_Security_Guard = 279,
    eStatistic_Number_of_Chase_by_Jock = 280,
    eStatistic_Do_A_FlipTrick = 281,
    eStatistic_Number_of_Takedown_by_Security_Guard = 282,
    eStatistic_Attempted_Late_Flips = 283,
    eStatistic_Attempted_Flip_Tricks = 284,
    eStatistic_Attempted_Grabs = 285,
    eStatistic_Attempted_Grinds = 286,
    eStatistic_Attempted_Body_Flips = 287,
    eStatistic_Challenge_Completed = 288,
    eStatistic_Challenge_Film_Completed = 289,
    eStatistic_Challenge_Photo_Completed = 290,
    eStatistic_Challenge_Pro_Completed = 291,
    eStatistic_Challenge_Race_Completed = 292,
    eStatistic_Challenge_Contest_Completed = 293,
    eStatistic_Challenge_Tutorial = 294,
    eStatistic_Challenge_Own_A_Spot = 295,
    eStatistic_UnlockLocation = 296,
    eStatistic_UnlockSponsorship = 297,
    eStatistic_Contest_Won = 298,
    eStatistic_Race_Won = 299,
    eStatistic_Do_A_Trick = 300,
    eStatistic_Money_Earned = 301,
    eStatistic_Milestone_Completed = 302,
    eStatistic_Replay_Saved = 303,
    eStatistic_Point_Line = 304,
    eStatistic_Buy_An_Item = 305,
    eStatistic_Total_Successful_Air_Tricks = 306,
    eStatistic_Total_Successful_Flip_Tricks = 307,
    eStatistic_Total_Successful_Fingerflip_Tricks = 308,
    eStatistic_Total_Successful_Footplant_Tricks = 309,
    eStatistic_Total_Successful_Grab_Tricks = 310,
    eStatistic_Total_Successful_Grind_Tricks = 311,
    eStatistic_Total_Successful_Handplant_Tricks = 312,
    eStatistic_Total_Successful_Nocomply_Tricks = 313,
    eStatistic_Total_Successful_Manual_Tricks = 314,
    eStatistic_Total_Successful_Slide_Tricks = 315,
    eStatistic_Total_Successful_Hippyjump_Tricks = 316,
    eStatistic_Total_Successful_Revert_Tricks = 317,
    eStatistic_Total_Successful_Boneless_Tricks = 318,
    eStatistic_Total_Air_Time = 319,
    eStatistic_Total_Air_Grab_Time = 320,
    eStatistic_Total_Grind_Distance = 321,
    eStatistic_Total_Manual_Distance = 322,
    eStatistic_Total_Chase_Time = 323,
    eStatistic_Total_Purchaseable_Items = 324,
    eStatistic_Total_Time_In_No_Dozoz_Zones = 325,
    eStatistic_Total_Time_In_FreeDozoz = 326,
    eStatistic_Total_Score = 327,
    eStatistic_Total_Distance_Travelled = 328,
    eStatistic_Best_Sequence_Score = 329,
    eStatistic_Total = 330,
};

enum eHOMStatistic : int32_t {
    eHOMStats_INVALID = -1,
    eHOMStats_Number_of_Wipeout = 0,
    eHOMStats_Broken_Bones_In_SkelGroup_HEAD = 1,
    eHOMStats_Broken_Bones_In_SkelGroup_RIBCAGE = 2,
    eHOMStats_Broken_Bones_In_SkelGroup_HIPS = 3,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPPERARM_LEFT = 4,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPPERARM_RIGHT = 5,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERARM_LEFT = 6,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERARM_RIGHT = 7,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPERLEG_LEFT = 8,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPERLEG_RIGHT = 9,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERLEG_LEFT = 10,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERLEG_RIGHT = 11,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPPERARMS = 12,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERARMS = 13,
    eHOMStats_Broken_Bones_In_SkelGroup_UPPERLEGS = 14,
    eHOMStats_Broken_Bones_In_SkelGroup_LOWERLEGS = 15,
    eHOMStats_Total_Broken_Bones = 16,
    eHOMStats_Max_Broken_Bones_In_Single_Crash = 17,
    eHOMStats_Total_Crash_Points = 18,
    eHOMStats_Max_Crash_Points_In_Single_Crash = 19,
    eHOMStats_Total = 20,
};

enum eSkeletonGroups : int32_t {
    eSkeletonGroup_Undefined = -1,
    eSkeletonGroup_HEAD = 0,
    eSkeletonGroup_RIBCAGE = 1,
    eSkeletonGroup_HIPS = 2,
    eSkeletonGroup_UPPPERARM_LEFT = 3,
    eSkeletonGroup_UPPPERARM_RIGHT = 4,
    eSkeletonGroup_LOWERARM_LEFT = 5,
    eSkeletonGroup_LOWERARM_RIGHT = 6,
    eSkeletonGroup_UPPERLEG_LEFT = 7,
    eSkeletonGroup_UPPERLEG_RIGHT = 8,
    eSkeletonGroup_LOWERLEG_LEFT = 9,
    eSkeletonGroup_LOWERLEG_RIGHT = 10,
    eSkeletonGroup_UPPPERARMS = 11,
    eSkeletonGroup_LOWERARMS = 12,
    eSkeletonGroup_UPPERLEGS = 13,
    eSkeletonGroup_LOWERLEGS = 14,
    eSkeletonGroup_Total = 15,
};

// The injury log's levels.
enum eSkeletonDamageLevel : int32_t {
    eDAMAGELEVEL_FINE = 0,
    eDAMAGELEVEL_BRUISED = 1,
    eDAMAGELEVEL_SPRAINED = 2,
    eDAMAGELEVEL_BROKEN = 3,
};

inline constexpr int32_t kNumMilestones = 27;
inline constexpr int32_t kNumPersonalBests = 13;
inline constexpr int32_t kNumStats = eStatistic_Total;
inline constexpr int32_t kNumInjuryParts = 24;     // skeleton parts 0 (the board root) to 23
inline constexpr int32_t kNumHOMRecords = 24;      // the table's rows; eHOMStats_Total of them are used
inline constexpr int32_t kNumHOMStats = eHOMStats_Total;
inline constexpr int32_t kNumStatsLevels = 21;     // eBE_LEVEL
inline constexpr int32_t kNumLevelRequirements = 10;
inline constexpr int32_t kNumPerTrickStats = 252;  // scorable ids 0-251 have a counter
inline constexpr uint32_t kStatsNameSize = 35;

struct tMilestoneInfo {
    char mName[kStatsNameSize];
    uint8_t mAchieved;
    be<float> mRunningValue;  // the value when it was achieved
};
static_assert(sizeof(tMilestoneInfo) == 40 && offsetof(tMilestoneInfo, mRunningValue) == 36);

struct tPersonalBestInfo {
    be<float> mStatisticValue;
    be<float> mThreshold;
    char mName[kStatsNameSize];
    uint8_t mHudDisplay;
    be<int32_t> mSpeechEventId;
    uint8_t mbBroken;
    uint8_t mbNotReadByHUD;
    uint8_t mPad[2];
};
static_assert(sizeof(tPersonalBestInfo) == 52 && offsetof(tPersonalBestInfo, mHudDisplay) == 43 &&
              offsetof(tPersonalBestInfo, mSpeechEventId) == 44 && offsetof(tPersonalBestInfo, mbBroken) == 48);

struct tStatsInfo {
    uint8_t mVisible;
    char mNameHAL[kStatsNameSize];
    be<float> mStatisticValue;
};
static_assert(sizeof(tStatsInfo) == 40 && offsetof(tStatsInfo, mStatisticValue) == 36);

struct tInjuryLogInfo {
    char mNameHAL[kStatsNameSize];
    uint8_t mPad;
    be<uint32_t> mBruiseCount;
    be<uint32_t> mSprainCount;
    be<uint32_t> mBreakCount;
};
static_assert(sizeof(tInjuryLogInfo) == 48 && offsetof(tInjuryLogInfo, mBruiseCount) == 36);

struct tHallOfMeatStatsInfo {
    char mNameHAL[kStatsNameSize];
    uint8_t mPad;
    be<uint32_t> mStatisticValue;
    uint8_t mCompleted;
    uint8_t mPad2[3];
};
static_assert(sizeof(tHallOfMeatStatsInfo) == 44 && offsetof(tHallOfMeatStatsInfo, mCompleted) == 40);

// The name is an index into the statistics table (the requirement's own statistic row), set by
// Init and after every load; the stored word is never followed as it lies.
struct tOwnTheLotStatsInfo {
    be<uint32_t> mNameHAL;
    be<uint32_t> mStatisticValue;
    uint8_t mCompleted;
    uint8_t mPad[3];
};
static_assert(sizeof(tOwnTheLotStatsInfo) == 12);

struct tStatsData {
    tMilestoneInfo MilestoneInfoTable[kNumMilestones];
    tPersonalBestInfo PersonalBestsInfoTable[kNumPersonalBests];
    tStatsInfo StatsInfoTable[kNumStats];
    tInjuryLogInfo InjuryLogInfoTable[kNumInjuryParts];
    tHallOfMeatStatsInfo HallOfMeatInfoTable[kNumHOMRecords];
    tOwnTheLotStatsInfo OwnTheLotStatsInfoTable[kNumStatsLevels][kNumLevelRequirements];
    tHallOfMeatStatsInfo PerLevelHallOfMeatInfoTable[kNumStatsLevels][kNumLevelRequirements];
};
static_assert(sizeof(tStatsData) == 28924);
static_assert(offsetof(tStatsData, PersonalBestsInfoTable) == 1080 && offsetof(tStatsData, StatsInfoTable) == 1756 &&
              offsetof(tStatsData, InjuryLogInfoTable) == 14956 && offsetof(tStatsData, HallOfMeatInfoTable) == 16108 &&
              offsetof(tStatsData, OwnTheLotStatsInfoTable) == 17164 &&
              offsetof(tStatsData, PerLevelHallOfMeatInfoTable) == 19684);

// The program's built-in block: names, thresholds, speech ids and visibility; zero elsewhere.
void BuildInitialStatsData(tStatsData& data);

// A 35-byte name field as text: at most 35 characters, whatever the bytes hold.
inline size_t NameLength(const char (&name)[kStatsNameSize]) {
    size_t n = 0;
    while (n < kStatsNameSize && name[n] != '\0') ++n;
    return n;
}

}  // namespace Vyk::BE
