#include "vykcac/CACAnim.h"

#include "Zadivo/PlaybackData.h"
#include "entitytypes/Entity.h"

namespace Anim {

cCACAnim::cCACAnim(Vyk::Entity* entity, AnimCmdSys::SQTExt* bindpose, Zadivo::PlaybackData* pbd, const char* rigName)
    : Zadivo::Animatable(entity, Zadivo::TRANSIENT), BindPoseSQTs(bindpose) {
    Zadivo::DataHeaderSt* rig = pbd && rigName ? pbd->GetPose(Util::FastString<36>(rigName)) : nullptr;
    Init(pbd, rig, kTreeStoreBytes, kMaxTrees, kMaxTransitionBlends, kMaxClipsInBlendTree);
}

Zadivo::Animation* cCACAnim::GetAnimTree(Zadivo::AnimPool& pool, const Util::FastString<36>& name) {
    Zadivo::Animation* tree = Animatable::GetAnimTree(pool, name);
    if (!tree) return nullptr;
    Zadivo::Animation* base = nullptr;
    if (BindPoseHdr) {
        if (!pool.CanPush<Zadivo::Pose>()) return nullptr;
        base = pool.Push<Zadivo::Pose>(const_cast<Zadivo::DataHeaderSt*>(BindPoseHdr));
    } else if (BindPoseSQTs) {
        if (!pool.CanPush<Zadivo::SetSQT>()) return nullptr;
        base = pool.Push<Zadivo::SetSQT>(BindPoseSQTs);
    } else {
        return tree;  // no bind pose to add onto: the clip stands alone
    }
    if (!pool.CanPush<Zadivo::AddSQT>()) {
        pool.Pop();
        return nullptr;
    }
    Zadivo::AddSQT* add = pool.Push<Zadivo::AddSQT>();
    add->Init(tree, base, 0);
    return add;
}

uint32_t cCACAnim::EvalCurrAnimWithPoseBuffer(Zadivo::PlaybackData* pbd, AnimCmdSys::Matrix* poseBuffer, bool flag) {
    if (!pbd || !pbd->mACS || !poseBuffer) return AnimCmdSys::kErrNoCommands;
    const Zadivo::tAnimationEvalParams p(pbd->mACS, pbd->mFetchSys, flag, 0.0f);
    p.ACS->BeginCommands();
    Zadivo::Animation* curr = mUseBindPoseOnly ? nullptr : GetCurrAnim();
    if (!(curr && curr->Eval(p, true)) && !BindPoseNode().Eval(p, true) && BindPoseSQTs) p.ACS->SetSQT(BindPoseSQTs);
    p.ACS->Pose();
    p.ACS->ExtractMatrix(poseBuffer);
    return p.ACS->EndCommands();
}

}  // namespace Anim
