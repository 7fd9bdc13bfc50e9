#pragma once
// The named actions of the input map, in action order: the map must define an identifier of each
// name, compiled into the action of that index. One list makes the enumeration, the names and
// InputVYK's accessors, so none of them can drift from another.

namespace Vyk::Input {

#define CORVALO_INPUT_STATES(X) \
    X(WiimoteTurn) X(BalanceBoardTurn) X(NunchuckTurn) X(NunchuckManual) \
    X(Manual) X(BalanceBoardManual) X(FeetPressed) X(FeetHeld) \
    X(FeetReleased) X(Grab) X(DPadBrake) X(GestureUp) \
    X(GestureDown) X(GestureLeft) X(GestureRight) X(MenuButton) \
    X(MenuKey) X(MenuLeft) X(MenuRight) X(MenuUp) \
    X(MenuDown) X(MenuLeftShift) X(MenuRightShift) X(StartSignupChallenge) \
    X(ActivateChallenges) X(OvoStart) X(OvoSelect) X(OvoHome) \
    X(OvoNext) X(OvoPrevious) X(OvoOption) X(OvoMisc) \
    X(OvoRShift1) X(OvoRShift2) X(OvoLShift1) X(OvoLShift2) \
    X(OvoUp) X(OvoDown) X(OvoLeft) X(OvoRight) \
    X(OvoUpReleased) X(OvoDownReleased) X(OvoLeftReleased) X(OvoRightReleased) \
    X(OvoStartReleased) X(OvoSelectReleased) X(OvoHomeReleased) X(OvoNextReleased) \
    X(OvoPreviousReleased) X(OvoOptionReleased) X(OvoMiscReleased) X(OvoRShift1Released) \
    X(OvoRShift2Released) X(OvoLShift1Released) X(OvoLShift2Released) X(OvoRStickX) \
    X(OvoRStickY) X(OvoRemoteValid) X(OvoRemoteX) X(OvoRemoteY) \
    X(OvoZoomL) X(OvoZoomR) X(OvoRoll) X(RemoteAccelerometerX) \
    X(RemoteAccelerometerY) X(RemoteAccelerometerZ) X(DebugReplayToggle) X(DebugReplayNextFrame) \
    X(DebugReplayPreviousFrame) X(DebugReplayNextFrameStep) X(DebugReplayPreviousFrameStep) X(SessionMarkerSet) \
    X(SessionMarkerUse) X(SessionMarkerClose) X(OpenCellmo) X(AnywhereHUDOpen) \
    X(AnywhereHUDClose) X(AnywhereHUDSignUp) X(AnywhereHUDBrowseLeft) X(AnywhereHUDBrowseRight) \
    X(AnywhereHUDButton1) X(InGamePauseMenu) X(InGameMap) X(DebugCameraToggle) \
    X(DebugCameraLeft) X(DebugCameraRight) X(DebugCameraUp) X(DebugCameraDown) \
    X(DebugCameraTranslation) X(DebugCameraTeleportSkater) X(VAZForceNISLoad) X(VAZActivation) \
    X(VazActionSouth) X(VazActionSouthPress) X(VazActionNorth) X(VazActionNorthPress) \
    X(VazActionEast) X(VazActionEastPress) X(VazActionWest) X(VazActionWestPress) \
    X(VazActionDown) X(VazActionDownPress) X(VazActionUp) X(VazActionUpPress) \
    X(VazActionLeft) X(VazActionLeftPress) X(VazActionRight) X(VazActionRightPress) \
    X(VazActionL1) X(VazActionL1Press) X(VazActionL2) X(VazActionL2Press) \
    X(VazActionL3) X(VazActionL3Press) X(VazActionR1) X(VazActionR1Press) \
    X(VazActionR2) X(VazActionR2Press) X(VazActionR3) X(VazActionR3Release) \
    X(VazActionLeftStickLeft) X(VazActionLeftStickRight) X(VazActionLeftStickUp) X(VazActionLeftStickDown) \
    X(VazActionRightStickLeft) X(VazActionRightStickRight) X(VazActionRightStickUp) X(VazActionRightStickDown) \
    X(BalanceBoardWeightFrontRight) X(BalanceBoardWeightRearRight) X(BalanceBoardWeightFrontLeft) X(BalanceBoardWeightRearLeft) \
    X(BalanceBoardBalanceFront) X(BalanceBoardBalanceRear) X(BalanceBoardBalanceLeft) X(BalanceBoardBalanceRight) \
    X(MovableObjectOpen) X(MovableObjectClose) X(MovableObjectSelectPrevious) X(MovableObjectSelectNext) \
    X(MovableObjectDPDX) X(MovableObjectDPDY) X(MovableObjectDPDValid) X(MovableObjectReset) \
    X(MovableObjectDragObject) X(MovableObjectRotateObject) X(MovableObjectZoomIn) X(MovableObjectZoomOut) \
    X(MovableObjectNunchuckPanX) X(MovableObjectNunchuckPanY) X(MovableObjectNunchuckZoomOut) X(MovableObjectNunchuckZoomIn) \
    X(MovableObjectToggleHUD) X(MovableObjectCameraRotate) X(MovieSkip) X(DbgMovieSkip) \
    X(MilestoneCheat) X(DudoZuZezoZivev) X(OwnTheLotCheat)

enum eInputStates : int {
#define CORVALO_INPUT_STATE_ENUM(name) kIS_##name,
    CORVALO_INPUT_STATES(CORVALO_INPUT_STATE_ENUM)
#undef CORVALO_INPUT_STATE_ENUM
    kIS_Num
};
static_assert(kIS_Num == 159);

inline constexpr int kInputStateCount = kIS_Num;

// Actions the map compiles after the named list, read by their index like the others.
inline constexpr eInputStates kIS_DebugMenu = eInputStates(kIS_Num);  // opens the debug menus
inline constexpr const char* kInputExtraStateNames[] = {"DebugMenu"};
inline constexpr int kInputMapActionCount = kIS_Num + int(sizeof kInputExtraStateNames / sizeof kInputExtraStateNames[0]);

inline constexpr const char* kInputStateNames[kInputStateCount] = {
#define CORVALO_INPUT_STATE_NAME(name) #name,
    CORVALO_INPUT_STATES(CORVALO_INPUT_STATE_NAME)
#undef CORVALO_INPUT_STATE_NAME
};

}  // namespace Vyk::Input
