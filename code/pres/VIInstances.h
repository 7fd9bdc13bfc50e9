#pragma once
// The presentation's records of the visual indicators the game asks for (boxes and arrows): each
// frame it turns every record into one or more packets of the renderer's indicator layer. The
// renderer never sees these records. The type selects the indicator's model.

#include <cstdint>
#include <type_traits>

#include "platform/gx/GX.h"
#include "ztmath/Matrix.h"

namespace Vyk {

enum eVIInstanceType : int32_t {
    kVIInstanceType_SignUp = 0,
    kVIInstanceType_Obstacle = 1,
    kVIInstanceType_RaceGate = 2,
    kVIInstanceType_SpotGate = 3,
    kVIInstanceType_ChallengeBoundary = 4,
    kVIInstanceType_FollowTheLeader = 5,
    kVIInstanceType_Max = 6,
};

struct tVIBoxInstance {
    eVIInstanceType m_Type;
    zt::math::fpu::Matrix44AffineTemplate<float> m_TransformMatrix;  // placement in the world
    float m_Size[3];  // scales the box model's x and y axes (z too for a challenge boundary)
    GXColor m_Color;  // tint, copied into each of its packets
    int32_t m_PostCount;  // post models drawn with the box
};

struct tVIArrowInstance {
    eVIInstanceType m_Type;
    zt::math::fpu::Matrix44AffineTemplate<float> m_TransformMatrix;
    GXColor m_Color;
};

static_assert(std::is_trivially_copyable_v<tVIBoxInstance> && std::is_trivially_copyable_v<tVIArrowInstance>,
              "a copy takes every field");

}  // namespace Vyk
