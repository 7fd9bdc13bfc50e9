#pragma once
// "CAS": the create-a-skater screens' way to the customisation manager. The character's body,
// head, hair and tuning; the item lists of a category and brand (unlocked items first, then the
// locked ones; the hat list starts with the no-hat entry) and the brands of a category, with
// lock, new and sponsor marks; the preview's rotation, position and animations; sponsor picks;
// and committing and saving the character.
//
// Part ids reach the scripts as two integers each: "...Id1_N" the low word, "...Id2_N" the high.
// Refused (nothing changed, or an empty list): enumeration values outside their range, brand rows
// outside the 39 (a sponsor too, but for -1: none) and categories outside 0 to 9. A list item
// whose part record is missing has the ids 0, the icon "" and is locked. Percentages are kept to
// 0 to 100. Without a manager (none made yet) the getters answer 0 and empty lists.

#include <cstdint>
#include <vector>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"
#include "vykcac/CACTypes.h"
#include "vykbecore/UnlockablesBackEndCore.h"

namespace Vyk::CAC {
class CACManager;
struct CACPart;
}  // namespace Vyk::CAC

#define CORVALO_CAS_METHODS(X)                                                                                        \
    X(GetGender) X(SetGender) X(GetGestureSet) X(SetGestureSet) X(GetStance) X(SetStance) X(GetBottomsByCategory)     \
    X(GetItemsByCategoryAndBrand) X(GetBrandsByCategory) X(SetItem) X(RemoveHat) X(GetShape) X(SetShape)              \
    X(GetSkinTone) X(SetSkinTone) X(GetHead) X(SetHead) X(GetHairStyle) X(SetHairStyle) X(GetFacialHair)              \
    X(SetFacialHair) X(GetTruckAndWheelAdjustments) X(SetTruckAndWheelAdjustments) X(SetCACState) X(RotateLeft)       \
    X(RotateRight) X(RotateXPos) X(RotateXNeg) X(MoveForward) X(MoveBackward) X(MoveLeft) X(MoveRight) X(MoveUp)      \
    X(MoveDown) X(GetSponsorShipStatus) X(SetSponsor) X(Load3DCharacter) X(Unload3DCharacter) X(CommitCharacter)     \
    X(SaveCharacter) X(UseCustomCharacter) X(UseProCharacter) X(DefaultData) X(IsCACValid) X(IsRequestsEmpty)

namespace Vyk::FE {

class CASCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 45;
    static const char* const kMethodNames[kNumMethods];
    static constexpr float kMoveStep = 0.05f;  // preview moves, in metres
    static constexpr int32_t kNoSponsorType = 4;
    static constexpr const char* kNoHatIcon = "NoHat";

    CASCmdTranslator() : OvoBaseCmdTranslator("CAS") {}
    void Initialize() override;

#define CORVALO_CAS_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_CAS_METHODS(CORVALO_CAS_DECLARE)
#undef CORVALO_CAS_DECLARE

    // The unlock category of a slot's items: board accessories for deck, trucks and wheels.
    static BE::eUNLOCK_CATEGORY GetUnlockCategory(CAC::PARTSLOT slot);
    // Unlocked items in their order, then the locked ones in reverse order.
    static void SortParts(const std::vector<const CAC::CACPart*>& raw, CAC::PARTSLOT slot,
                          std::vector<const CAC::CACPart*>& sorted);
    // The manager the methods use: tests set one (null: the front end's, when made).
    static inline CAC::CACManager* sManagerForTest = nullptr;
    static CAC::CACManager* Manager();
};

}  // namespace Vyk::FE
