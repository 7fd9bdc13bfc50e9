#pragma once
// The render state the UI runtime hands its host with each drawing request: the clip's transform
// and colour, its level and its mask. The host records it and replays it unchanged.
#include <cstdint>

namespace OvoMath {
struct Mat44_t {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
}  // namespace OvoMath

struct ClipTransform_t {
    OvoMath::Mat44_t Pos44;
    uint32_t vColorMul4 = 0xFFFFFFFFu;  // packed 8-bit RGBA
    uint32_t vColorAdd4 = 0;
    uint32_t padding0 = 0, padding1 = 0;
};

enum OvoMaskRenderOperation : int32_t {
    OvoMaskRenderOperation_Subtract = -1,
    OvoMaskRenderOperation_None = 0,
    OvoMaskRenderOperation_Add = 1,
};

struct OvoRenderInfo {
    ClipTransform_t mTransform;
    uint32_t mnLevel = 0;
    uint32_t mnMaskDepth = 0;
    OvoMaskRenderOperation meMaskOper = OvoMaskRenderOperation_None;
    void* mpEffect = nullptr;
};

class OvoValue;

// What the host gets to make a blend-mode or filter effect from.
struct OvoEffectData {
    uint32_t mnBlendMode = 0;             // 1 normal to 14 hardlight
    OvoValue* pFiltersArray = nullptr;    // the clip's "filters" member, or none
};
