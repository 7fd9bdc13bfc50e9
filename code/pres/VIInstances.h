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

struct tVIArrowInstance {
    eVIInstanceType m_Type = kVIInstanceType_Max;
    zt::math::fpu::Matrix44AffineTemplate<float> m_TransformMatrix =
        zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();  // placement in the world
    GXColor m_Color = {255, 255, 255, 255};  // tint, copied into each of its packets
};

struct tVIBoxInstance {
    eVIInstanceType m_Type = kVIInstanceType_Max;
    zt::math::fpu::Matrix44AffineTemplate<float> m_TransformMatrix =
        zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    // Half extents: the box model is stretched over them in x and y (z too with 4 posts).
    zt::math::fpu::Vector3Template<float> m_Size{1.0f, 1.0f, 1.0f};
    GXColor m_Color = {255, 255, 255, 255};
    int32_t m_PostCount = 2;  // post models drawn at its corners: 2 or 4
};

static_assert(std::is_trivially_copyable_v<tVIBoxInstance> && std::is_trivially_copyable_v<tVIArrowInstance>,
              "a copy takes every field");

}  // namespace Vyk
