#pragma once
// The skater library's other name constants: the 55 animation-attribute names (namespace Vyk,
// "Att" appended), the 21 tree-attribute names (file scope, "Name" appended), the skeleton and
// playback names and the named animations. All constexpr, so no start-up step orders them.

#include "ztcore/FastString.h"

namespace Vyk {

using AttName = Util::FastString<30>;

#define CORVALO_SKATER_ANIM_ATTRIBUTES(X) \
    X(Spin) X(BodySpin) X(ManualBrake) X(Brake) X(Turn) X(HardTurn) X(Slide) X(Balance) \
    X(NoInput) X(Wipeout) X(MinJump) X(TrickHeight) X(PrepareJump) X(Revert) X(RevertDir) \
    X(TrickCatch) X(FrontFlip) X(BackFlip) X(FlipTrick) X(WipeOutRecover) X(WantsRightAirGrab) \
    X(WantsLeftAirGrab) X(Grabbing) X(DangerZone) X(NoDangerZone) X(LateTrick) X(NewAutoPump) \
    X(EnteringCoffin) X(InCoffin) X(LeavingCoffin) X(KickTurn) X(Anticipating) X(ChristAir) \
    X(ExitGrind) X(PlayingLanding) X(RawTurn) X(GrabWorld) X(MOMag) X(MOSteer) X(OFB_Jump) \
    X(PhysGrindTranslation) X(PhysGrindStabilityNudge) X(PhysGrindUpDown) X(PhysBodySpin) \
    X(ControlledWipeout) X(OB_Turn) X(OB_On) X(SlideBoard) X(SlideNose) X(SlideTail) \
    X(Grind5050) X(Grind5_O) X(GrindNose) X(GrindFacingForwards) X(GrindFacingBackwards)

#define CORVALO_DECLARE_ATT(name) inline constexpr AttName name##Att{#name};
CORVALO_SKATER_ANIM_ATTRIBUTES(CORVALO_DECLARE_ATT)
#undef CORVALO_DECLARE_ATT

}  // namespace Vyk

#define CORVALO_SKATER_TREE_ATTRIBUTES(X) \
    X(BOARD_TO_COG_SET) X(COG_DISTANCE_Y) X(Vel_E) X(HStr_Vel_B) X(LStr_Vel_B) \
    X(DefaultAttribute) X(Spin) X(AvgVelY) X(GstrDistToCog) X(FullExtension) X(Lean) X(Twist) \
    X(Crouch) X(Side) X(Speed) X(ShimmySpeed) X(ControlledWipeout) X(animboardbackward) \
    X(physboardbackward) X(mirrored) X(switch)

#define CORVALO_DECLARE_TREE_ATT(name) inline constexpr Util::FastString<30> name##Name{#name};
CORVALO_SKATER_TREE_ATTRIBUTES(CORVALO_DECLARE_TREE_ATT)
#undef CORVALO_DECLARE_TREE_ATT

namespace Vyk::Skater {

using LibraryName = Util::FastString<36>;

namespace Skeleton {
inline constexpr LibraryName szTorso{"Torso"}, szHead{"Head"}, szArms{"Arms"}, szLegs{"Legs"};
inline constexpr LibraryName szSkateboard{"Skateboard"}, szSkateboard_Trucks{"Skateboard_Trucks"};
inline constexpr LibraryName szLeftHand{"LeftHand"}, szRightHand{"RightHand"}, szFace{"Face"};
inline constexpr LibraryName szFace0{"Face0"}, szFace_Offset0{"Face_Offset0"}, szFace1{"Face1"};
inline constexpr LibraryName szFace_Offset1{"Face_Offset1"}, szFace2{"Face2"}, szFace_Offset2{"Face_Offset2"};
}  // namespace Skeleton

namespace Names {
inline constexpr LibraryName szSkaterPlaybackData{"Skater"}, szSkaterLeftHandPlaybackData{"SkaterLeftHand"};
inline constexpr LibraryName szSkaterRightHandPlaybackData{"SkaterRightHand"}, szSkaterFacePlaybackData{"SkaterFace"};
inline constexpr LibraryName szSkaterFullPlaybackData{"SkaterFull"};
// The pose-command systems go by the playback data's names.
inline constexpr LibraryName szSkaterACS = szSkaterPlaybackData, szSkaterLeftHandACS = szSkaterLeftHandPlaybackData;
inline constexpr LibraryName szSkaterRightHandACS = szSkaterRightHandPlaybackData, szSkaterFaceACS = szSkaterFacePlaybackData;
}  // namespace Names

namespace Clips {
inline constexpr LibraryName szCACPlaybackDataName{"CACskater"};
}  // namespace Clips

}  // namespace Vyk::Skater

inline constexpr Util::FastString<36> PumpingSkaterAnim{"B_PUMP"}, GestureBothSkaterAnim{"GestureBoth"};
inline constexpr Util::FastString<36> GestureLeftSkaterAnim{"GestureLeft"}, GestureRightSkaterAnim{"GestureRight"};
inline constexpr Util::FastString<36> BsWallSkaterAnim{"WALLS_RIDE_BS_CYC"}, FsWallSkaterAnim{"WALLS_RIDE_FS_CYC"};
inline constexpr Util::FastString<36> FakieSkaterAnim{"B_FAKIE_CHANNEL"};
inline constexpr Util::FastString<36> BsBodySpinSkaterAnim{"IA_BODYSPIN_OLLIE_BS_0_N"};
inline constexpr Util::FastString<36> FsBodySpinSkaterAnim{"IA_BODYSPIN_OLLIE_FS_0_N"};

namespace Vyk::Behaviours {
inline constexpr Util::FastString<36> kPumpNames[5] = {"PUMP0", "PUMP1", "PUMP2", "PUMP3", "PUMP4"};
inline constexpr Util::FastString<36> kFakieNames[5] = {"FAKIE0", "FAKIE1", "FAKIE2", "FAKIE3", "FAKIE4"};
}  // namespace Vyk::Behaviours
