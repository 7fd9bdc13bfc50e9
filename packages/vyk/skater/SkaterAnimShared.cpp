#include "skater/SkaterAnimShared.h"

#include <algorithm>
#include <cfloat>

#include "AnimCodecs/CodecSupport.h"
#include "Zadivo/Attribute.h"
#include "Zadivo/PlaybackData.h"
#include "Zadivo/TreeNodes.h"
#include "skater/SignalFilter.h"
#include "skater/SkaterNames.h"

namespace Vyk::Skater {

namespace {

constexpr uint8_t kAllAttributes = 15;
// Room for the measured trees: one clip node, or a small tree over a few clips.
constexpr uint32_t kTempTreeBytes = 4096;
constexpr uint32_t kTempTreeNodes = 256;

// Builds the named tree in the pool; its length and attributes, false when it cannot be built.
bool Measure(const Zadivo::PlaybackData* playback, Zadivo::AnimPool& pool, const char* name, float& length,
             Zadivo::Attributes& attributes) {
    Zadivo::Animation* tree = playback ? playback->GetAnimTree(pool, Util::FastString<36>(name), nullptr) : nullptr;
    if (!tree) return false;
    length = tree->GetLength();
    tree->GetAttributes(attributes, kAllAttributes);
    return true;
}

}  // namespace

uint32_t SkaterAnimShared::Init(const Zadivo::PlaybackData* playback) {
    mPlayback = playback;
    mRegularPushAttributes = PushAttributes{};
    mMongoPushAttributes = PushAttributes{};
    mWipeoutRecoverGraph.clear();
    uint32_t missing = InitPushAttributes(playback, kRegularPushCycles, mRegularPushAttributes);
    missing += InitPushAttributes(playback, kMongoPushCycles, mMongoPushAttributes);
    missing += InitWipeoutRecoverGraph(playback);
    return missing;
}

uint32_t SkaterAnimShared::InitPushAttributes(const Zadivo::PlaybackData* playback, const char* const (&cycles)[4],
                                              PushAttributes& out) {
    float* const fields[4][3] = {
        {&out.mLength_lsp_hst, &out.mVel_b_lsp_hst, &out.mVel_e_lsp_hst},
        {&out.mLength_hsp_hst, &out.mVel_b_hsp_hst, &out.mVel_e_hsp_hst},
        {&out.mLength_lsp_lst, &out.mVel_b_lsp_lst, &out.mVel_e_lsp_lst},
        {&out.mLength_hsp_lst, &out.mVel_b_hsp_lst, &out.mVel_e_hsp_lst},
    };
    uint32_t missing = 0;
    float begin[4], dv[4];
    for (int c = 0; c < 4; ++c) {
        Zadivo::AnimPool pool(kTempTreeBytes, kTempTreeNodes, ANIM_CODEC::AnimCategoryAllocator(), 0,
                              "Push Attributes Temp Tree");
        Zadivo::Attributes attributes;
        if (Measure(playback, pool, cycles[c], *fields[c][0], attributes)) {
            for (uint32_t i = 0; i < attributes.Size(); ++i) {
                const Zadivo::Attribute& a = attributes[i];
                if (a.mName == HStr_Vel_BName || a.mName == LStr_Vel_BName) *fields[c][1] = a.GetFloat();
                else if (a.mName == Vel_EName) *fields[c][2] = a.GetFloat();
            }
        } else {
            ++missing;
        }
        begin[c] = *fields[c][1];
        dv[c] = *fields[c][2] - *fields[c][1];
    }
    out.mVel_b_min = *std::min_element(begin, begin + 4);
    out.mVel_b_max = *std::max_element(begin, begin + 4);
    out.mDv_min = *std::min_element(dv, dv + 4);
    out.mDv_max = *std::max_element(dv, dv + 4);
    return missing;
}

uint32_t SkaterAnimShared::InitWipeoutRecoverGraph(const Zadivo::PlaybackData* playback) {
    using Behaviours::kTwoPi;
    uint32_t missing = 0;
    Zadivo::AnimPool pool(kTempTreeBytes, kTempTreeNodes, ANIM_CODEC::AnimCategoryAllocator(), 0,
                          "WipeoutRecover Temp Tree");
    for (const char* name : kRecoverAnims) {
        pool.Clear();
        float length = 0.0f, lean = 0.0f, twist = 0.0f;
        Zadivo::Attributes attributes;
        if (Measure(playback, pool, name, length, attributes)) {
            for (uint32_t i = 0; i < attributes.Size(); ++i) {
                const Zadivo::Attribute& a = attributes[i];
                if (a.mName == LeanName) lean = a.GetFloat();
                else if (a.mName == TwistName) twist = a.GetFloat();
            }
        } else {
            ++missing;
        }
        const Util::FastString<36> anim(name);
        mWipeoutRecoverGraph.push_back({lean, twist, anim});
        // The twin across the +-pi seam lets a twist near one end find its neighbour at the other.
        if (twist > 0.0f) mWipeoutRecoverGraph.push_back({lean, twist - kTwoPi, anim});
        else if (twist < 0.0f) mWipeoutRecoverGraph.push_back({lean, twist + kTwoPi, anim});
    }
    return missing;
}

Util::FastString<36> SkaterAnimShared::GetWipeoutRecoverAnim(float lean, float twist) const {
    float best = FLT_MAX;
    Util::FastString<36> result;
    for (const WipeoutRecoverGraphPoint& p : mWipeoutRecoverGraph) {
        const float dl = lean - p.mLean, dt = twist - p.mTwist;
        const float d = dl * dl + dt * dt;
        if (d < best) {
            best = d;
            result = p.mAnim;
        }
    }
    return result;
}

}  // namespace Vyk::Skater
