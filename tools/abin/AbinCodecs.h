#pragma once
// Encoders of clip parts from keyed poses: the raw codec "RD" (float or packed rotations, float
// or 16-bit translations) and the compressed codec "VBR" (8-frame cosine transform per scalar
// track, quantisation table ids per block, 4-bit widths, constant palette and entry map).

#include <cstdint>
#include <vector>

#include "tools/abin/AbinWriter.h"

namespace corvalo::tools::abin {

// Codec name words: the name's characters from the least significant byte up.
constexpr uint32_t kCodecRD = uint32_t('R') | uint32_t('D') << 8;
constexpr uint32_t kCodecVBR = uint32_t('V') | uint32_t('B') << 8 | uint32_t('R') << 16;

struct KeyBone {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
    float trans[3] = {0.0f, 0.0f, 0.0f};
};

struct KeyedPart {
    uint32_t hierarchyPart = 0;  // the part's index in the database's hierarchy
    uint32_t firstBone = 0;      // the skeleton's bone that is the part's bone 0
    uint32_t nbBones = 0;
    uint32_t nbFrames = 0;
    std::vector<KeyBone> keys;   // frame after frame: keys[frame * nbBones + bone]
    std::vector<float> weights;  // per bone; written when the clip carries channel weights
};

struct RDOptions {
    bool packedRotations = false;     // one 32-bit word per rotation
    bool packedTranslations = false;  // 3 x s16 / 8191 (never for the skeleton's bone 0)
    bool withScale = true;            // false: no scale data, decoded as (1, 1, 1)
};

// A key of one bone at one frame; frames between keys are interpolated (rotations along the
// shorter arc), frames outside them hold the nearest key, bones without keys are the identity.
struct SparseKey {
    uint32_t frame = 0, bone = 0;  // bone within the part
    KeyBone value;
};
KeyedPart FromSparseKeys(uint32_t hierarchyPart, uint32_t firstBone, uint32_t nbBones, uint32_t nbFrames,
                         const std::vector<SparseKey>& keys);

Part EncodeRD(const KeyedPart& p, const RDOptions& o);
Part EncodeVBR(const KeyedPart& p);

// Longitude 11 bits, latitude 10 bits, length 11 bits of the vector part of q (made w >= 0).
uint32_t PackRotation32(const float q[4]);

}  // namespace corvalo::tools::abin
