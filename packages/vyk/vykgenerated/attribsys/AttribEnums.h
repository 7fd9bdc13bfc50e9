#pragma once
// Enumerations that attribute values hold: 32-bit in the vault. Their values belong to the
// subsystems that use them, which complete these declarations.

#include <cstdint>

namespace Vyk::BE {
enum eUNLOCK_CATEGORY : int32_t;
enum eCharacter : int32_t;
enum eStatistic : int32_t;
enum eHOMStatistic : int32_t;
}  // namespace Vyk::BE

namespace Vyk::HUD {
enum eHUDComponent : int32_t;
}  // namespace Vyk::HUD

namespace Vyk::Audio {
enum eVykCharacters : int32_t;
}  // namespace Vyk::Audio

namespace Vyk::Challenge {
enum eChallengeFlow : int32_t;
enum eChallengeTypes : int32_t;
enum eChallengePhotoCoverType : int32_t;
enum eVykChallengeIndicators : int32_t;
enum eObjectiveFlow : int32_t;
enum eRaceMusicProgress : int32_t;
enum eRaceGateAudio : int32_t;
enum eRaceType : int32_t;
enum eContestType : int32_t;
}  // namespace Vyk::Challenge
