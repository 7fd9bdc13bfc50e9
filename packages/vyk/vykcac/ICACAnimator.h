#pragma once
// The editor's animations and the interface of the animator that plays them on the editor's
// skater: the editor character manager associates it with its figure and forwards requests.
#include <cstdint>

namespace Vyk {
class Entity;
}

namespace Vyk::CAC {

enum eCaCAnimation : int32_t {
    eCaCAnimation_None = 0,
    eCaCAnimation_Idle = 1,
    eCaCAnimation_ShoesPositive = 2,
    eCaCAnimation_ShoesNegative = 3,
    eCaCAnimation_ShirtPositive = 4,
    eCaCAnimation_ShirtNegative = 5,
    eCaCAnimation_PantsPositive = 6,
    eCaCAnimation_PantsNegative = 7,
    eCaCAnimation_HatGlassesPositive = 8,
    eCaCAnimation_HatGlassesNegative = 9,
    eCaCAnimation_BoardPositive = 10,
    eCaCAnimation_BoardNegative = 11,
    eCaCAnimation_HeadIdle = 12,
    eCaCAnimation_GesturesCool = 13,
    eCaCAnimation_GesturesPunk = 14,
    eCaCAnimation_GesturesRock = 15,
    eCaCAnimation_MAX = 16,
};

// The clip of each animation in the editor's database; None shares the stand idle.
inline constexpr const char* kCaCAnimationClips[eCaCAnimation_MAX] = {
    "CAC_STAND_NEUTRAL_IDLE", "CAC_STAND_NEUTRAL_IDLE", "CAC_SHOES_NEUTRAL_POS",      "CAC_SHOES_NEUTRAL_NEG",
    "CAC_SHIRT_NEUTRAL_POS",  "CAC_SHIRT_NEUTRAL_NEG",  "CAC_PANTS_NEUTRAL_POS",      "CAC_PANTS_NEUTRAL_NEG",
    "CAC_HAT_GLASSES_NEUTRAL_POS", "CAC_HAT_GLASSES_NEUTRAL_NEG", "CAC_BOARD_NEUTRAL_POS", "CAC_BOARD_NEUTRAL_NEG",
    "CAC_HEAD_NEUTRAL_IDLE",  "CAC_GESTURES_COOL",      "CAC_GESTURES_PUNK",          "CAC_GESTURES_ROCK"};

class ICACAnimator {
public:
    virtual ~ICACAnimator() = default;
    virtual void Init() = 0;
    virtual void Purge() = 0;
    virtual void AssociateToEntity(Vyk::Entity* animEntity) = 0;
    virtual void DisassociateFromEntity() = 0;
    virtual void Update(uint32_t dT) = 0;  // milliseconds
    virtual void PlayAnimation(eCaCAnimation anim) = 0;
    virtual void SetIdleAnimation(eCaCAnimation anim, bool force) = 0;
    virtual bool Enabled() = 0;
    virtual bool IsAnimLoaded() = 0;
    virtual bool IsAnimLoading() = 0;
};

}  // namespace Vyk::CAC
