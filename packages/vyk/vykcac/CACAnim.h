#pragma once
// The pose player of the skater standing in the create-a-skater editor: every clip it plays is an
// additive layer over the rig's bind pose, and it can be told to show the bind pose alone. The
// editor's animator makes one per associated figure and evaluates it into a matrix buffer.
#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/Animatable.h"

namespace Vyk {
class Entity;
}

namespace Anim {

class cCACAnim : public Zadivo::Animatable {
public:
    static constexpr uint32_t kTreeStoreBytes = 1024;
    static constexpr int32_t kMaxTrees = 2;
    static constexpr int32_t kMaxTransitionBlends = 1;
    static constexpr int32_t kMaxClipsInBlendTree = 32;

    // bindpose: one record per bone, kept (not owned); the bind-pose node is pbd's pose rigName.
    cCACAnim(Vyk::Entity* entity, AnimCmdSys::SQTExt* bindpose, Zadivo::PlaybackData* pbd, const char* rigName);
    ~cCACAnim() override = default;

    // The named tree added onto the bind pose (BindPoseHdr when set, else BindPoseSQTs); null
    // when the playback data has no such tree or the additive nodes do not fit the pool.
    Zadivo::Animation* GetAnimTree(Zadivo::AnimPool& pool, const Util::FastString<36>& name) override;
    // Global matrices of the current tree (the bind pose when none plays or mUseBindPoseOnly)
    // into poseBuffer, one per bone; inside a command set the caller opens. The batch's error
    // bits, 0 when evaluated.
    uint32_t EvalCurrAnimWithPoseBuffer(Zadivo::PlaybackData* pbd, AnimCmdSys::Matrix* poseBuffer, bool flag);
    void Reload() {}

    AnimCmdSys::SQTExt* BindPoseSQTs;
    uint8_t mUseBindPoseOnly = 0;
    const Zadivo::DataHeaderSt* BindPoseHdr = nullptr;
};

}  // namespace Anim
