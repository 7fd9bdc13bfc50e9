#pragma once
// The front end's side of the create-a-skater editor: the customisation screens' states and
// preview positions, the editor's flows and the game-side manager that starts and updates it.

#include <cstdint>

#include "code/wii/be/CharacterChoice.h"
#include "vykcac/ICACAnimator.h"

class CharacterAssetManager;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {

class CACSchemaMsgHandler;

namespace CAC {
class CACManager;
class CACAnimator;
class CACMessageHandler;
class CACRecord;
class ICACEntityLoader;

// Each customisation screen in a full-screen (4:3, FS) and a widescreen (WS) form.
enum eCaCState : int32_t {
    eCaCState_None = 0,
    eCaCState_CAS_Default_FS = 1,
    eCaCState_CAS_Default_WS = 2,
    eCaCState_CAS_Gender_FS = 3,
    eCaCState_CAS_Gender_WS = 4,
    eCaCState_CAS_BodyShape_FS = 5,
    eCaCState_CAS_BodyShape_WS = 6,
    eCaCState_CAS_Stance_FS = 7,
    eCaCState_CAS_Stance_WS = 8,
    eCaCState_CAS_Attitude_FS = 9,
    eCaCState_CAS_Attitude_WS = 10,
    eCaCState_CAS_Head_FS = 11,
    eCaCState_CAS_Head_WS = 12,
    eCaCState_CAS_HairStyle_FS = 13,
    eCaCState_CAS_HairStyle_WS = 14,
    eCaCState_CAS_FacialHair_FS = 15,
    eCaCState_CAS_FacialHair_WS = 16,
    eCaCState_CAS_Hat_FS = 17,
    eCaCState_CAS_Hat_WS = 18,
    eCaCState_CAS_Top_FS = 19,
    eCaCState_CAS_Top_WS = 20,
    eCaCState_CAS_Bottom_FS = 21,
    eCaCState_CAS_Bottom_WS = 22,
    eCaCState_CAS_Shoes_FS = 23,
    eCaCState_CAS_Shoes_WS = 24,
    eCaCState_CAS_Deck_FS = 25,
    eCaCState_CAS_Deck_WS = 26,
    eCaCState_CAS_Truck_FS = 27,
    eCaCState_CAS_Truck_WS = 28,
    eCaCState_CAS_Wheel_FS = 29,
    eCaCState_CAS_Wheel_WS = 30,
    eCaCState_CAS_Tuning_FS = 31,
    eCaCState_CAS_Tuning_WS = 32,
    eCaCState_CAR_SelectSkater_FS = 33,
    eCaCState_CAR_SelectSkater_WS = 34,
    eCaCState_MUL_SelectSkater_FS = 35,
    eCaCState_MUL_SelectSkater_WS = 36,
    eCaCState_QP_SelectSkater_FS = 37,
    eCaCState_QP_SelectSkater_WS = 38,
    eCaCState_MAX = 39,
};
constexpr bool IsBoardState(int32_t state) { return state >= eCaCState_CAS_Deck_FS && state <= eCaCState_CAS_Tuning_WS; }


// Where the preview stands in one state: pivots of the board and of the character, three
// offsets (the first is added to z, the third to x), and its rotations about Y and X (radians).
struct tCaCPosition {
    float boardPivot[3] = {0, 0, 0};
    float characterPivot[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float rotationY = 0, rotationX = 0;
    int32_t state = eCaCState_None;
};

}  // namespace CAC

enum eCACFlowCommands : int32_t {
    eCACFlowCommands_InitialCAC = 0,
    eCACFlowCommands_FromSkateshop = 1,
    eCACFlowCommands_FromBackpackAccessories = 2,
    eCACFlowCommands_FromBackpackOutfit = 3,
    eCACFlowCommands_FromBackpackSkateboard = 4,
    eCACFlowCommands_ExitSave = 5,
    eCACFlowCommands_ExitDoNotSave = 6,
    eCACFlowCommands_MAX = 7,
};

namespace FE {

class FrontEndManager;

// The front end's side of the editor: owns the create-a-skater manager, its animator, message
// handler and schema handler, starts the editor on the player's record (characters 0 and 1) or on
// a named character, and updates them once per front-end frame. Also keeps the preview positions
// of the customisation states.
class VYKCACManager {
public:
    static constexpr uint32_t kMaxPositions = CAC::eCaCState_MAX;

    static VYKCACManager& Get();  // created on first use

    VYKCACManager();
    virtual ~VYKCACManager();
    VYKCACManager(const VYKCACManager&) = delete;
    VYKCACManager& operator=(const VYKCACManager&) = delete;

    // The game's editor: the character asset manager and presentation broadcaster singletons,
    // the recipe factory's customisation loader and the back end's first record.
    void Startup(eCACFlowCommands fromFlow, BE::eCharacter proToLoad);
    // The same on the given asset manager, loader, record (for characters 0 and 1), presentation
    // broadcaster (null: the singleton) and animator (null: the owned one).
    void Startup(eCACFlowCommands fromFlow, BE::eCharacter proToLoad, CharacterAssetManager* assets, CAC::ICACEntityLoader& loader,
                 CAC::CACRecord* record, ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = nullptr,
                 CAC::ICACAnimator* animator = nullptr);
    bool IsLoaded() const;
    void Update(uint32_t dT);  // milliseconds
    // Closes the editor: the manager unloads over the next updates (until IsUnloaded).
    void Shutdown();
    bool IsUnloaded() const;
    // Shutdown, pumped (with the asset manager) until everything is given back; for leaving the
    // front end with the editor open.
    void ShutdownAndWait(CharacterAssetManager* assets);

    void SetCharacterIdleAnimation(CAC::eCaCAnimation animation);
    void PlayCharacterAnimation(CAC::eCaCAnimation animation);

    // The preview positions of the states (at most kMaxPositions kept, in order); the first
    // record of a state is its position, null when the state has none.
    void SetPositions(const CAC::tCaCPosition* positions, uint32_t count);
    const CAC::tCaCPosition* FindPosition(int32_t state) const;
    // The positions from the attribute database's cac_position collections, each 12 floats in
    // the record's order (board pivot, character pivot, offsets, turns about Y and X, the state)
    // over its Position, Rotation and Scale; a database without them keeps the table as it is.
    // The number read.
    uint32_t LoadPositions();

    CAC::CACManager* GetImpl() const { return pImpl; }
    CAC::CACAnimator* GetAnimator() const { return pAnimator; }
    CAC::CACMessageHandler* GetMessageHandler() const { return pMsgHandler; }
    CACSchemaMsgHandler* GetSchemaHandler() const { return mCaCSchemaMsgHandler; }
    eCACFlowCommands GetFromFlow() const { return mFromFlow; }

    // --start-editor: at the front end's first update the editor opens on `character`, the
    // preview is updated every frame and its hips logged each second.
    static void StartEditorOnBoot(BE::eCharacter character);
    // Once per front-end update: the boot's editor opened, the editor updated while it exists.
    static void UpdateFrontEnd(FrontEndManager& fe, uint32_t dT);

    static bool IsProSkater(BE::eCharacter character) {
        return character >= BE::eCharacter_Pro_First && character < BE::eCharacter_Generic_01;
    }

private:
    CAC::CACManager* pImpl = nullptr;
    CAC::CACMessageHandler* pMsgHandler = nullptr;
    CAC::CACAnimator* pAnimator = nullptr;
    eCACFlowCommands mFromFlow = eCACFlowCommands_InitialCAC;
    CACSchemaMsgHandler* mCaCSchemaMsgHandler = nullptr;
    CAC::tCaCPosition mPositions[kMaxPositions];
    uint32_t mPositionCount = 0;
};

}  // namespace FE

}  // namespace Vyk
