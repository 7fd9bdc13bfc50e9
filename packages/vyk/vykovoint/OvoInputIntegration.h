#pragma once
// Controller input to the UI runtime, once per binding update: the UI actions of players 0 and
// 1 (the input map's "Ovo..." actions) become the runtime's input queue, their Remote pointers
// its pointer positions. Repeats are held back per group (buttons for 2 updates on every
// controller, directions for 5 on the pressing one), and a stack of four rows says which
// controllers may drive the UI: a modal screen pushes a row with every controller off and pops
// it when it closes; the four updates after a pop send nothing.
//
// Controller numbers to the runtime: player + 2 for buttons, player + 10 (the runtime's pointer
// controllers) for the pointer's button; positions go by player. Main thread.

#include <cstdint>

#include "input/InputStateNames.h"

namespace Vyk::FE {

class OvoInputIntegration {
public:
    static constexpr uint32_t kNumMappings = 30;
    static constexpr uint32_t kNumControllers = 4;
    static constexpr uint32_t kNumPlayersRead = 2;  // players 2 and 3 never drive the UI
    static constexpr int32_t kNumDepths = 4;
    static constexpr int32_t kPopSilence = 3;       // counted down to -1: four silent updates
    static constexpr int32_t kStageOffsetX = 107;   // widescreen: the stage starts left of the screen
    static constexpr int32_t kPointerHeight = 480;

    enum eExclusivityGroups : int32_t { kGroupButtons = 0, kGroupDirections = 1, kGroupNone = 2 };
    enum eExclusivityController : int32_t { kBlockAllControllers = 0, kBlockIssuingController = 1 };
    struct tExclusivityInfo {
        int32_t Delay;
        eExclusivityController Type;
    };
    struct tOvoInputMap {
        Input::eInputStates inputState;
        const char* ovoName;
        uint32_t ovoButton;  // OvoInputType
        uint32_t ovoState;   // OvoInputState: 0 pressed, 1 released
        eExclusivityGroups exclusiveGroup;
    };
    static const tOvoInputMap mPlatformButtonMap[kNumMappings];
    static const tExclusivityInfo mExclusivityGroupsDelay[2];
    static inline uint8_t mEnforceMutualExclusiveParam = 1;

    // What one player's simulation input says this update.
    struct tPlayerInput {
        bool connected = false;      // a pad that reports its buttons
        bool buttonsUpdated = false; // the input's button-update flag: its actions reach the UI
        bool pointerUpdated = false; // the input's pointer-update flag: its pointer reaches the UI
        bool actions[kNumMappings] = {};  // the map's action of each entry is on
        float remoteValid = 0, remoteX = 0, remoteY = 0, roll = 0;
        float next = 0, nextReleased = 0;  // the pointer's button
    };
    // Where the input goes: the runtime's entries unless a test records them.
    struct tSink {
        void (*addToInputQueue)(uint32_t type, uint32_t state, uint32_t controller);
        void (*setDPDPosition)(int x, int y, uint8_t controller);
        void (*callFunction)(const char* name);  // with no arguments
        void (*flushInputQueue)();
    };
    static tSink sSink;
    static void UseRuntimeSink();

    OvoInputIntegration() { Reset(); }
    virtual ~OvoInputIntegration() = default;

    // Reads players 0 and 1 from the application's simulation inputs, then Process.
    void Update();
    // One update of the algorithm over what the players' inputs say.
    void Process(const tPlayerInput (&players)[kNumPlayersRead], bool widescreen);

    void Reset();  // controllers 0 and 1 active at every depth, 2 and 3 not; depth 0
    // At the current depth; -1 sets all four and empties the runtime's input queue.
    void SetActiveStatus(int32_t controller, bool active);
    // A new row with every controller off. Refused (false, nothing changed) at the last row.
    bool PushInputState();
    // Leaves the current row (depth -1), or removes row `depth` below it (the rows above move
    // down). Refused (false, nothing changed) at row 0. Either way the UI is silent for four
    // updates after.
    bool PopInputState(int32_t depth);

    void SetCallbackFunctionName(const char* name);  // called when a controller's connection changes
    const char* GetCallbackFunctionName() const { return mCallbackFunctionName; }
    int32_t GetCurDepth() const { return mCurDepth; }
    bool IsActive(int32_t depth, int32_t controller) const;
    bool IsConnected(int32_t controller) const;
    int32_t GetDPDPosX(int32_t c) const { return Valid(c) ? mDPDPosX[c] : 0; }
    int32_t GetDPDPosY(int32_t c) const { return Valid(c) ? mDPDPosY[c] : 0; }
    float GetRoll(int32_t c) const { return Valid(c) ? mRoll[c] : 0.0f; }
    int32_t GetUpdatesSinceIssue(uint32_t entry, int32_t c) const {
        return entry < kNumMappings && Valid(c) ? mUpdatesSinceIssue[entry][c] : 0;
    }

private:
    static bool Valid(int32_t c) { return c >= 0 && c < int32_t(kNumControllers); }
    static void Block(bool (&blocked)[2][kNumControllers], eExclusivityGroups group, uint32_t player);

    char mCallbackFunctionName[64] = {};
    uint8_t mControllerActiveState[kNumControllers] = {};
    uint8_t mActiveController[kNumDepths][kNumControllers] = {};
    int32_t mCurDepth = 0;
    int32_t mPopInputDelay = -1;
    int32_t mUpdatesSinceIssue[kNumMappings][kNumControllers] = {};
    int32_t mDPDPosX[kNumControllers] = {}, mDPDPosY[kNumControllers] = {};
    int32_t mLastDPDPosX[kNumControllers] = {}, mLastDPDPosY[kNumControllers] = {};
    float mRoll[kNumControllers] = {};
};

}  // namespace Vyk::FE
