#pragma once
// Animation facts every skater shares, measured once from the "Skater" playback data: the speeds
// and lengths of the four cycles of the normal and the mongo push, and the wipeout-recover graph
// that picks the get-up animation nearest a fallen skater's (lean, twist).

#include <cstdint>

#include "ztcore/FastString.h"
#include <vector>


namespace Zadivo {
class PlaybackData;
}

namespace Vyk::Skater {

// Per cycle (low/high speed, high/low strength) its length and begin and end speeds, then the
// ranges over the four cycles. All 0 until measured.
struct PushAttributes {
    float mLength_lsp_hst = 0.0f, mVel_b_lsp_hst = 0.0f, mVel_e_lsp_hst = 0.0f;
    float mLength_hsp_hst = 0.0f, mVel_b_hsp_hst = 0.0f, mVel_e_hsp_hst = 0.0f;
    float mLength_lsp_lst = 0.0f, mVel_b_lsp_lst = 0.0f, mVel_e_lsp_lst = 0.0f;
    float mLength_hsp_lst = 0.0f, mVel_b_hsp_lst = 0.0f, mVel_e_hsp_lst = 0.0f;
    float mVel_b_min = 0.0f, mVel_b_max = 0.0f, mDv_min = 0.0f, mDv_max = 0.0f;
};
static_assert(sizeof(PushAttributes) == 64);

class SkaterAnimShared {
public:
    struct WipeoutRecoverGraphPoint {
        float mLean = 0.0f;
        float mTwist = 0.0f;  // radians
        Util::FastString<36> mAnim;
    };
    using Graph = std::vector<WipeoutRecoverGraphPoint>;  // 18 points with the twins

    SkaterAnimShared() { mWipeoutRecoverGraph.reserve(18); }

    static constexpr const char* kRegularPushCycles[4] = {
        "R_PUSHLSP_HSTR_N_0_CYC1", "R_PUSHHSP_HSTR_N_0_CYC1", "R_PUSHLSP_LSTR_N_0_CYC1", "R_PUSHHSP_LSTR_N_0_CYC1"};
    static constexpr const char* kMongoPushCycles[4] = {"R_PUSHLSP_HSTR_MONGO_0_CYC1", "R_PUSHHSP_HSTR_MONGO_0_CYC1",
                                                        "R_PUSHLSP_LSTR_MONGO_0_CYC1", "R_PUSHHSP_LSTR_MONGO_0_CYC1"};
    static constexpr const char* kRecoverAnims[9] = {
        "W_RECOVERY_ONBACKFACE_N_0_N",   "W_RECOVERY_ONBACKLGUT_N_0_N", "W_RECOVERY_ONBACKLSPRAWL_N_0_N",
        "W_RECOVERY_ONBACKRFACE_N_0_N",  "W_RECOVERY_ONBACKRSPRAWL_N_0_N", "W_RECOVERY_ONBACKSPRAWL_N_0_N",
        "W_RECOVERY_ONFRONT_N_0_N",      "W_RECOVERY_ONLEFT_N_0_N",       "W_RECOVERY_ONRIGHT_N_0_N"};

    // Measures both pushes and builds the graph. The count of the seventeen trees that could not
    // be built (their values stay 0; a missing recover tree still gives its point at (0, 0)).
    uint32_t Init(const Zadivo::PlaybackData* playback);

    // The name of the point nearest (lean, twist), the first of equals; the empty name when the
    // graph is empty, so the caller's default animation plays.
    Util::FastString<36> GetWipeoutRecoverAnim(float lean, float twist) const;

    const PushAttributes& GetRegularPushAttributes() const { return mRegularPushAttributes; }
    const PushAttributes& GetMongoPushAttributes() const { return mMongoPushAttributes; }
    const Graph& GetWipeoutRecoverGraph() const { return mWipeoutRecoverGraph; }
    const Zadivo::PlaybackData* GetPlaybackData() const { return mPlayback; }

private:
    uint32_t InitPushAttributes(const Zadivo::PlaybackData* playback, const char* const (&cycles)[4],
                                PushAttributes& out);
    uint32_t InitWipeoutRecoverGraph(const Zadivo::PlaybackData* playback);

    const Zadivo::PlaybackData* mPlayback = nullptr;
    PushAttributes mRegularPushAttributes;
    PushAttributes mMongoPushAttributes;
    Graph mWipeoutRecoverGraph;
};

}  // namespace Vyk::Skater
