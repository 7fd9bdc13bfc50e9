#include "code/scene/sys/SceneCharacterAnim.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Scene {

SceneQuat Multiply(const SceneQuat& a, const SceneQuat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

SceneQuat Conjugate(const SceneQuat& q) { return {-q.x, -q.y, -q.z, q.w}; }

SceneQuat TwistThatBone(const SceneQuat& bindLimb, const SceneQuat& limb, const SceneQuat& bindTwist, float weight) {
    const SceneQuat rel = Multiply(Conjugate(bindLimb), limb);
    // rel applied to the unit x axis.
    const SceneQuat v = Multiply(Multiply(rel, SceneQuat{1.0f, 0.0f, 0.0f, 0.0f}), Conjugate(rel));
    const float s = std::sqrt(v.y * v.y + v.z * v.z);
    SceneQuat swing;
    if (s > 0.0f) {
        const float theta = std::atan2(s, v.x);
        const float h = std::sin(theta * 0.5f);
        swing = {0.0f, h * v.z / s, -h * v.y / s, std::cos(theta * 0.5f)};
    }
    const SceneQuat t = Multiply(swing, rel);
    const float phi = t.w < 0.0f ? std::atan2(-t.x, -t.w) : std::atan2(t.x, t.w);
    return Multiply(bindTwist, SceneQuat{std::sin(weight * phi), 0.0f, 0.0f, std::cos(weight * phi)});
}

const Zadivo::HierarchyData* SceneCharacterAnim::GetHierarchy() const { return mDataBase ? mDataBase->GetHierarchy() : nullptr; }

const char* HipsBoneName(const char* animDBName) {
    return animDBName && std::strcmp(animDBName, "scene/Zadivo/Hand_Over_Cam1.abin") == 0 ? "RightHand" : "Hips";
}

TwistWeights ReadTwistWeights() {
    TwistWeights w;
    const GlobalAttributeCollection* tuning = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    const Attrib::Gen::animation* twist = tuning ? tuning->animation_twistbones : nullptr;
    if (!twist || !twist->GetCollectionPtr()) return w;
    be<float> value;
    if (twist->UpperArmTwistWeight(value)) w.upperArm = value;
    if (twist->ForeArmTwistWeight(value)) w.foreArm = value;
    if (twist->ForeArmTwist1Weight(value)) w.foreArm1 = value;
    if (twist->ThighTwistWeight(value)) w.thigh = value;
    return w;
}

namespace {

using AnimCmdSys::Matrix;
using AnimCmdSys::SQTExt;
using Name36 = Util::FastString<36>;

Qe::Allocator::ICoreAllocator* CategoryAllocator(dizov::MemCategoryID category) {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(category) : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

SceneQuat ToQuat(const SQTExt& r) { return {r.mQuat.x, r.mQuat.y, r.mQuat.z, r.mQuat.w}; }

void SetIdentity(SQTExt& r) {
    r.mScale.Set(1.0f, 1.0f, 1.0f);
    r.mQuat.Set(0.0f, 0.0f, 0.0f, 1.0f);
    r.mTrans = {0.0f, 0.0f, 0.0f, 1.0f};
}

Matrix ToAffine(const SceneMatrix44& m) {
    return Matrix(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2], m.m[3][0],
                  m.m[3][1], m.m[3][2]);
}

SceneMatrix44 FromAffine(const Matrix& a) {
    SceneMatrix44 m;
    const zt::math::fpu::Vector3Template<float>* rows[4] = {&a.xAxis, &a.yAxis, &a.zAxis, &a.wAxis};
    for (int r = 0; r < 4; ++r) m.m[r][0] = rows[r]->x, m.m[r][1] = rows[r]->y, m.m[r][2] = rows[r]->z, m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    return m;
}

}  // namespace

const char* const SceneCharacterAnim::kLimbBoneNames[kLimbBoneCount] = {
    "LeftArm",  "LeftArmTwist",  "LeftForeArm",  "LeftForeArmTwist",  "LeftForeArmTwist1",  "LeftUpLeg",  "LeftUpLegTwist",
    "RightArm", "RightArmTwist", "RightForeArm", "RightForeArmTwist", "RightForeArmTwist1", "RightUpLeg", "RightUpLegTwist"};

SceneCharacterAnim::SceneCharacterAnim(ISceneCharacterAnimHost& host, const char* animDBName, const char* animName)
    : Zadivo::Animatable(host.GetAnimOwner(), Zadivo::TRANSIENT), mHost(host) {
    CopySceneText(mAnimDBName, sizeof(mAnimDBName), animDBName ? animDBName : "");
    CopySceneText(mAnimPlayName, sizeof(mAnimPlayName), animName ? animName : "");
    for (int32_t& b : mLimbBones) b = -1;
    mVectoralloc.mAllocator = CategoryAllocator(dizov::kMemCategory_Scene);
    InitThis();
}

SceneCharacterAnim::~SceneCharacterAnim() { Purge(); }

void SceneCharacterAnim::InitThis() {
    uint32_t size = 0;
    const void* image = mHost.GetAnimImage(mAnimDBName, size);
    if (!image || size == 0) return;

    // The database over a copy of its own (freed with the database).
    Qe::Allocator::ICoreAllocator* anim = CategoryAllocator(dizov::kMemCategory_Anim);
    void* copy = anim->Alloc(size, "SceneCharacterAnimDB", 0, 16);
    if (!copy) return;
    std::memcpy(copy, image, size);
    mDataBase = new (dizov::kMemCategory_Scene, "SceneCharacterAnimDB", 0) Zadivo::DataBase(Zadivo::DataBaseManager::Get());
    if (!mDataBase || !mDataBase->SetDBContent(copy, size, Zadivo::E_DELETE, anim)) {
        anim->Free(copy);
        return Purge();
    }
    const Zadivo::HierarchyData* h = mDataBase->GetHierarchy();
    const uint32_t n = h ? uint32_t(h->mNbBones) : 0;
    if (n == 0) return Purge();

    for (uint32_t b = 0; b < kLimbBoneCount; ++b) mLimbBones[b] = h->GetBone(Util::FastString<30>(kLimbBoneNames[b]));
    mTrajBoneIndex = h->GetBone(Util::FastString<30>("Trajectory"));
    mHipsBoneIndex = h->GetBone(Util::FastString<30>(HipsBoneName(mAnimDBName)));
    mSkateboardBoneIndex = h->GetBone(Util::FastString<30>("Skateboard_Root"));
    if (!mBPSQTBuffer.Init(h, 0) || !mTwistSQTBuffer.Init(h, 0)) return Purge();

    AnimCmdSys::ACSParams params;
    params.SetSQTMatrixMaximums(6, 3, 13, 1, 2);
    params.SetSQTMatrixDefaultAverages();
    params.MaxNBlendCommandsPerAnimEntity = 0;
    params.mode = AnimCmdSys::IMMEDIATE;
    params.fetchmode = AnimCmdSys::FETCHBLEND;
    params.category = AnimCmdSys::JOB_CATEGORY_1;
    std::vector<int32_t> table(2 * size_t(n));
    for (uint32_t i = 0; i < n; ++i) table[i] = h->Parents()[i], table[n + i] = h->Mirrors()[i];
    // Children of the trajectory are roots; a skeleton without one names no bone.
    const uint32_t trajNode = mTrajBoneIndex >= 0 ? uint32_t(mTrajBoneIndex) : n;
    AnimCmdSys::Skeleton skeleton(table.data(), n, trajNode, &mVectoralloc);
    mFetchSys = new (dizov::kMemCategory_Scene, "FetchSys", 0)
        Zadivo::FetchSys(Zadivo::DataBaseManager::Get(), h, mJobCode, 1, 16, 0.5f, mTrajBoneIndex >= 0, Zadivo::VBR);
    if (!mFetchSys || !mFetchSys->IsValid() || !skeleton.IsValid()) return Purge();
    mACS = new (dizov::kMemCategory_Scene, "AnimCommandSystem", 0)
        AnimCmdSys::AnimCommandSystem(&skeleton, 1, mFetchSys, nullptr, &mVectoralloc, params);
    if (!mACS || !mACS->IsValid()) return Purge();
    mPlaybackData = new (dizov::kMemCategory_Scene, "PlaybackData", 0)
        Zadivo::PlaybackData(mHost.GetPlaybackDataManager(), Name36(mAnimPlayName), mHost.GetPlaybackIndex());
    if (!mPlaybackData) return Purge();
    mPlaybackData->mACS = mACS;
    mPlaybackData->mFetchSys = mFetchSys;
    mPlaybackData->mHir = h;
    mPlaybackData->mDBList.push_back(mDataBase);

    if (!EvaluateBindPose()) return Purge();
    Zadivo::DataHeaderSt* bindPose = mDataBase->GetPoseHeaderByIndex(0);
    if (!Init(mPlaybackData, bindPose, kTreeBytes, 2, 1, 5)) return Purge();
    mAnimValid = true;
}

// The database's first pose at time 0 is the bind pose; a database without one is played over
// the identity pose.
bool SceneCharacterAnim::EvaluateBindPose() {
    const uint32_t n = uint32_t(mPlaybackData->mHir->mNbBones);
    for (uint32_t i = 0; i < n; ++i) SetIdentity(mBPSQTBuffer.Get()[i]);
    Zadivo::DataHeaderSt* pose = mDataBase->GetPoseHeaderByIndex(0);
    if (!pose) return true;
    Zadivo::Pose node(pose);
    const Zadivo::tAnimationEvalParams p(mACS, mFetchSys, true, 0.0f);
    mACS->BeginCommandSet();
    mACS->BeginCommands();
    if (node.Eval(p, true)) mACS->ExtractSQT(mBPSQTBuffer.Get());
    const uint32_t errors = mACS->EndCommands();
    mACS->EndCommandSet();
    mACS->Sync();
    return errors == 0;
}

void SceneCharacterAnim::Purge() {
    mAnimValid = false;
    // Nothing may point into the trees, nor the animatable at the playback data, any more.
    if (GetPlaybackData()) Init(nullptr, nullptr, 0, 1, 0, 0);
    Clear();
    dizov::Delete(mPlaybackData);  // unregisters itself
    mPlaybackData = nullptr;
    dizov::Delete(mACS);
    mACS = nullptr;
    dizov::Delete(mFetchSys);
    mFetchSys = nullptr;
    dizov::Delete(mDataBase);  // frees its copy of the image
    mDataBase = nullptr;
    mBPSQTBuffer.Clear();
    mTwistSQTBuffer.Clear();
}

void SceneCharacterAnim::SetAnimToTime(float seconds) {
    if (mAnimValid) PlayAnim(Name36(mAnimPlayName), 1.0f, seconds);
}

Zadivo::Animation* SceneCharacterAnim::GetAnimTree(Zadivo::AnimPool& pool, const Name36& name) {
    Zadivo::Animation* tree = Animatable::GetAnimTree(pool, name);
    if (!tree || !mBPSQTBuffer.Get()) return tree;
    if (!pool.CanPush<Zadivo::SetSQT>()) return nullptr;
    Zadivo::SetSQT* bind = pool.Push<Zadivo::SetSQT>(mBPSQTBuffer.Get());
    if (!pool.CanPush<Zadivo::AddSQT>()) {
        pool.Pop();
        return nullptr;
    }
    Zadivo::AddSQT* add = pool.Push<Zadivo::AddSQT>();
    add->Init(tree, bind, 0);  // the animation moves; the bind pose lies under it
    return add;
}

void SceneCharacterAnim::ComputeExpressions(const TwistWeights& weights) {
    SQTExt* bind = mBPSQTBuffer.Get();
    SQTExt* pose = mTwistSQTBuffer.Get();
    if (!bind || !pose) return;
    const struct {
        Bone limb, twist;
        float weight;
    } triples[] = {
        {kLeftArm, kLeftArmTwist, weights.upperArm},         {kLeftForeArm, kLeftForeArmTwist, weights.foreArm},
        {kLeftForeArm, kLeftForeArmTwist1, weights.foreArm1}, {kLeftUpLeg, kLeftUpLegTwist, weights.thigh},
        {kRightArm, kRightArmTwist, weights.upperArm},       {kRightForeArm, kRightForeArmTwist, weights.foreArm},
        {kRightForeArm, kRightForeArmTwist1, weights.foreArm1}, {kRightUpLeg, kRightUpLegTwist, weights.thigh},
    };
    for (const auto& t : triples) {
        const int32_t a = mLimbBones[t.limb], b = mLimbBones[t.twist];
        if (a < 0 || b < 0) continue;  // the skeleton lacks the pair
        const SceneQuat q = TwistThatBone(ToQuat(bind[a]), ToQuat(pose[a]), ToQuat(bind[b]), t.weight);
        pose[b].mQuat.Set(q.x, q.y, q.z, q.w);
    }
}

uint32_t SceneCharacterAnim::EvalCurrAnim() {
    if (!mAnimValid) return 0;
    const uint32_t n = uint32_t(mPlaybackData->mHir->mNbBones);
    SQTExt* local = mTwistSQTBuffer.Get();
    Matrix* out = GetPoseBuffer().Get();
    if (!local || !out) return AnimCmdSys::kErrNoCommands;
    const Zadivo::tAnimationEvalParams p(mACS, mFetchSys, true, GetBlendCullThresh());

    mACS->BeginCommandSet();
    mACS->BeginCommands();
    Zadivo::Animation* curr = GetCurrAnim();
    if (!(curr && curr->Eval(p, true))) mACS->SetSQT(mBPSQTBuffer.Get());
    mACS->ExtractSQT(local);
    uint32_t errors = mACS->EndCommands();

    // The hips' motion leaves the skeleton for the model's placement.
    Matrix hips = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    if (mHipsBoneIndex >= 0) {
        SQTExt rt = local[mHipsBoneIndex];
        rt.mScale.Set(1.0f, 1.0f, 1.0f);
        hips = AnimCore::Anim_Tools::Matrix44FromScaleQuaternionTranslation(rt);
        SetIdentity(local[mHipsBoneIndex]);
    }
    ComputeExpressions(ReadTwistWeights());

    uint32_t bindCount = 0;
    const Matrix* invBind = mHost.GetInvBindPose(bindCount);
    mACS->BeginCommands();
    mACS->SetSQT(local);
    mPosedWithInvBind = invBind && bindCount == n;
    if (mPosedWithInvBind) {
        mACS->SetMatrix(invBind);
        mACS->PoseWithMatMult();
    } else {
        mACS->Pose();
    }
    mACS->ExtractMatrix(out);
    errors |= mACS->EndCommands();
    mACS->EndCommandSet();
    mACS->Sync();

    const Matrix traj = mTrajBoneIndex >= 0 ? out[mTrajBoneIndex] : zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    mHost.SetObjectTransform(FromAffine(hips * (traj * ToAffine(mHost.GetSceneTransform()))));
    if (mTrajBoneIndex >= 0) out[mTrajBoneIndex] = hips;
    return errors;
}

}  // namespace Vyk::Scene
