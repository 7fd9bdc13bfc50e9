#include "code/sim/provideables/SkaterProvideable.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "AttribSys/runtime/Database.h"
#include "RawDiscretize/RawDiscretize.h"
#include "ZadivoFormat/DataBase.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "physdata/AnimOutPhysIn.h"
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/Crc.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterNames.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztcore/BitFields.h"
#include "ztcore/FastString.h"

namespace Vyk {

namespace {

using Name = Util::FastString<36>;
using Affine = SkaterProvideable::Affine;
using Vec3 = SkaterProvideable::Vec3;

// The lighting collections of the levels that have their own, from level 6 on.
constexpr uint64_t kLevelLighting[15] = {
    0xf946232439fcdeba, 0x9b0b36744c81830c, 0xd929432d9869e4b9, 0x876aec68ac8fe053, 0x93d0169b1010e337,
    0xd5c1c2bfbd838c7c, 0x4075d58bf7a48ec0, 0x61b96bb0f048c8cc, 0x29c4e67d3455a694, 0xb9a39d5124a5faa6,
    0x34f732f8ed85211e, 0xc8fa9bae84be741f, 0x482a6a79a715cdf1, 0x98f4e734b7462988, 0xda87a965b57486f4,
};
constexpr uint64_t kDefaultLighting = 0xd7edbd362d7d2152;

const Affine& Identity() {
    static const Affine identity = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    return identity;
}

// A bone of a pose that may be absent, or shorter than the bone asks.
const Affine& BoneOf(const Affine* pose, uint32_t nbBones, int32_t bone) {
    return pose && bone >= 0 && uint32_t(bone) < nbBones ? pose[bone] : Identity();
}

// The name of a hierarchy bone; empty outside it or without names.
Util::FastString<30> NameAt(const Zadivo::HierarchyData* hierarchy, int32_t bone) {
    if (!hierarchy || bone < 0 || uint32_t(bone) >= uint32_t(hierarchy->mNbBones)) return {};
    const Util::StoredFastString<30>* names = hierarchy->GetNames();
    return names ? names[bone].Get() : Util::FastString<30>();
}

void PutS16(uint8_t* at, int16_t v) {
    at[0] = uint8_t(uint16_t(v) >> 8);
    at[1] = uint8_t(v);
}

// Bytes of a hand stream: 4 per token, none when the stream is missing.
uint32_t StreamBytes(const Zadivo::BlendPoseBuffer& buffer, const Name& name) {
    const int32_t stream = buffer.GetStreamIndex(name);
    return stream < 0 ? 0 : uint32_t(4 * buffer.GetStream(stream).size());
}

int32_t SubmitStream(DataSystem::DataProvider& provider, const Zadivo::BlendPoseBuffer& buffer, const Name& name) {
    const int32_t stream = buffer.GetStreamIndex(name);
    if (stream < 0) return 0;
    const std::span<const uint32_t> tokens = buffer.GetStream(stream);
    if (tokens.empty()) return 0;
    uint8_t bytes[4 * Zadivo::BlendPoseBuffer::kTokensPerStream];
    RecordWriter w(bytes);
    for (size_t i = 0; i < tokens.size(); ++i) w.U32(uint32_t(4 * i), tokens[i]);
    return provider.SubmitData(bytes, int32_t(4 * tokens.size()), 4);
}

}  // namespace

uint64_t SkaterProvideable::LightingCollectionKey(int32_t level) {
    if (level < BE::eLevel_Barcelona || level > BE::eLevel_Vuz) return kDefaultLighting;
    return kLevelLighting[level - BE::eLevel_Barcelona];
}

SkaterProvideable::SkaterProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan, SimWorld* world)
    : mSkaterManager(skaters), mDataMan(dataMan), mWorld(world) {
    CallTrace("SkaterProvideable::SkaterProvideable");
    mAnimBlendPoseBuffer.Init();
    if (mDataMan && mSkaterManager) mDataProvider = mDataMan->RequestProvider(kProviderID, this, kCapacity);
    const uint64_t key = LightingCollectionKey(BE::GameBackEnd::sGameInfo.gameLevel);
    mLightingAttribs = new Attrib::Gen::rendering_lighting(
        Attrib::FindCollection(Attrib::Gen::rendering_lighting::kClassKey, key), 0);
    InitAnimation();
}

SkaterProvideable::~SkaterProvideable() {
    if (mDataMan && mDataProvider) mDataMan->DeleteProvider(mDataProvider);
    delete mLightingAttribs;
}

void SkaterProvideable::InitAnimation() {
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    {
        Zadivo::DataBase db(manager);
        db.SetDBContent(kPresentationDatabase);
        const Zadivo::HierarchyData* hierarchy = db.GetHierarchy();
        mHipsBone = hierarchy ? hierarchy->GetBone(Util::FastString<30>("hips")) : -1;
        mSkateboardBone = hierarchy ? hierarchy->GetBone(Util::FastString<30>("skateboard_root")) : -1;
        mHipsName = NameAt(hierarchy, mHipsBone);
        mSkateboardName = NameAt(hierarchy, mSkateboardBone);
    }
    Zadivo::DataBase db(manager);
    db.SetDBContent(kBodyDatabase);
    InitOffsets(db.GetHierarchy());
}

void SkaterProvideable::InitOffsets(const Zadivo::HierarchyData* hierarchy) {
    mNbBonesQ3 = mNbBonesQ4 = mNbBonesT = mNbBonesQFromMat = mNbBonesTFromMat = 0;
    mBodyBones = hierarchy ? uint32_t(hierarchy->mNbBones) : 0;
    if (!hierarchy) return;
    using namespace Skater::Skeleton;
    const Name parts[] = {szTorso, szHead, szArms, szLegs, szSkateboard, szSkateboard_Trucks};
    for (const Name& part : parts) {
        uint32_t index = 0;
        if (!hierarchy->GetPartIndex(part, index)) continue;
        const Zadivo::HierarchyPart& p = hierarchy->Parts()[index];
        const bool trucks = part == szSkateboard_Trucks;
        const uint32_t first = p.mPartOffset, count = p.mNbBones;
        // The lists hold 95 bones of one byte each: a larger skeleton loses its last bones.
        for (uint32_t b = first; b < first + count && b < mBodyBones && b <= 0xFF; ++b) {
            if (mNbBonesQ4 < int32_t(kMaxBones)) mOffsetsQ[mNbBonesQ4++] = uint8_t(b);
            if (trucks && mNbBonesT < int32_t(kMaxBones)) mOffsetsT[mNbBonesT++] = uint8_t(b);
        }
    }
    mNbBonesQFromMat = mNbBonesQ4;
    mNbBonesTFromMat = mNbBonesT;
    for (int32_t i = 0; i < mNbBonesQ4; ++i) mListNames[i] = NameAt(hierarchy, mOffsetsQ[i]);
    mNamesChecked = false;
}

void SkaterProvideable::Report(Fault fault, const char* format, ...) {
    if (mReported & fault) return;
    mReported |= fault;
    va_list args;
    va_start(args, format);
    OSVReport(format, args);
    va_end(args);
}

void SkaterProvideable::CheckBoneNames(const Zadivo::HierarchyData& rig) {
    mNamesChecked = true;
    const auto check = [&](int32_t bone, const BoneName& name) {
        if (bone < 0) return true;
        const BoneName there = NameAt(&rig, bone);
        if (there == name) return true;
        char want[31] = {}, got[31] = {};
        name.ToUpperString(want);
        there.ToUpperString(got);
        Report(kBoneNameMismatch,
               "SkaterProvideable: bone %d is %s in the animation databases but %s in the rig; recorded by index\n",
               int(bone), want, got[0] ? got : "absent");
        return false;
    };
    if (!check(mHipsBone, mHipsName) || !check(mSkateboardBone, mSkateboardName)) return;
    for (int32_t i = 0; i < mNbBonesQ4; ++i)
        if (!check(mOffsetsQ[i], mListNames[i])) return;
}

void SkaterProvideable::CheckPoseBounds(uint32_t poseBones) {
    if (mReported & kBonePastPose) return;
    int32_t past = -1;
    const auto note = [&](int32_t bone) {
        if (bone >= 0 && uint32_t(bone) >= poseBones && past < 0) past = bone;
    };
    note(mHipsBone);
    note(mSkateboardBone);
    for (int32_t i = 0; i < mNbBonesQ4; ++i) note(mOffsetsQ[i]);
    if (past >= 0)
        Report(kBonePastPose, "SkaterProvideable: bone %d lies past the pose's %u bones; recorded as the identity\n",
               int(past), unsigned(poseBones));
}

bool SkaterProvideable::ShadowTest(const Vec3& hips) {
    Physics::IIsland* island = mWorld ? mWorld->GetIsland() : nullptr;
    if (!island) return false;
    const Attrib::Gen::Vector4Value& sun = mLightingAttribs->SunVector();
    // The end is the sun vector scaled down, taken as a point in the world.
    const Vec3 end(float(sun.x) / 100.0f, float(sun.y) / 100.0f, float(sun.z) / 100.0f);
    const zt::collision::VolumeLineSegIntersectResult* hit = island->LineCollisionTest(hips, end, kShadowRayRadius);
    if (!hit) return false;
    const Vec3 d(hit->position.x - hips.x, hit->position.y - hips.y, hit->position.z - hips.z);
    return d.x * d.x + d.y * d.y + d.z * d.z <= kShadowReachSquared;
}

void SkaterProvideable::SubmitNow() {
    if (!mDataProvider) return;
    CallTrace("SkaterProvideable::SubmitNow");
    // The store gathers before any spawn too: without a skater there is nothing to draw.
    const Actor* actor = mSkaterManager->GetCount() != 0 ? mSkaterManager->GetActor(0) : nullptr;
    const Physics::PhysOut* out = actor ? actor->GetPhysOut() : nullptr;
    if (!out) return;
    Skater::SkaterAnim* anim = actor->GetSkaterAnim();
    const Physics::IPhysical* physical = actor->GetPhysical();
    const Affine* localPose = physical ? physical->GetLocalPoseBuffer() : nullptr;
    // The pose is as long as the rig the physics took it for, whatever the databases say.
    const Physics::AnimOutPhysIn* anim2phys = actor->GetAnimOutPhysIn();
    const uint32_t poseBones =
        localPose && anim2phys && anim2phys->localPoseBuffer == localPose ? uint32_t(std::max(anim2phys->mSize, 0)) : 0;
    if (localPose) CheckPoseBounds(poseBones);
    if (!mNamesChecked && anim && anim->GetHierarchy()) CheckBoneNames(*anim->GetHierarchy());

    Record r;
    r.playerIndex = uint32_t(actor->GetPlayerID()) & 0xF;
    r.opacity = OpacityByte(anim ? anim->GetOpacity() : 1.0f);
    r.opacityMainCameraOnly = anim && anim->GetOpacityMainCameraOnly();
    r.wasTeleported = out->mState->mHasJustTeleported;
    r.boardSpeed = out->mSkateboardMotion->mSkateboardSurfaceSpeed;
    const Affine& root = out->mSkeleton->mSkeletonRootMatrix;
    r.rootQuat = zt::math::fpu::QuaternionFromMatrix44Affine(root, 0.0f);
    r.rootPos = root.wAxis;

    if (out->mState->mIsWipingOut) {
        ++mWipeoutFrames;
        r.wipingOut = uint32_t(mWipeoutFrames) & 0x3FFF;
    } else {
        mWipeoutFrames = 0;
    }
    r.localHips = BoneOf(localPose, poseBones, mHipsBone);
    r.localSkateboard = BoneOf(localPose, poseBones, mSkateboardBone);

    // The hand streams the animation writes this step.
    Zadivo::BlendPoseBuffer::Reset();
    mAnimBlendPoseBuffer.Init();
    if (anim) anim->EvalBlendPose(mAnimBlendPoseBuffer);
    uint32_t left = StreamBytes(mAnimBlendPoseBuffer, Skater::Skeleton::szLeftHand);
    uint32_t right = StreamBytes(mAnimBlendPoseBuffer, Skater::Skeleton::szRightHand);
    // Dropped tokens may have cut a program short: the presentation would replay half a blend.
    if (mAnimBlendPoseBuffer.IsOverflowed()) {
        left = right = 0;
        Report(kHandsOverflowed, "SkaterProvideable: the hand blend poses overflowed; steps that overflow record no hands\n");
    }
    const uint32_t poseBytes = uint32_t(mNbBonesQ3) * 6 + uint32_t(mNbBonesQ4) * 8 + uint32_t(mNbBonesT) * 6;
    // Streams that would push the pose past the capacity are left out, so the offsets never name
    // bytes the record does not hold.
    if (kSkaterDataSize + left + poseBytes > kCapacity) left = 0;
    if (kSkaterDataSize + left + right + poseBytes > kCapacity) right = 0;
    r.pose = mAnimBlendPoseBuffer.GetSerializable();
    r.leftHandOffset = kSkaterDataSize;
    r.rightHandOffset = kSkaterDataSize + left;
    r.poseOffset = kSkaterDataSize + left + right;

    Physics::IIsland* island = mWorld ? mWorld->GetIsland() : nullptr;
    if (island) {
        const zt::collision::AABBox box = island->GetActorBBox();
        r.bboxMin = Vec3(box.m_min.x, box.m_min.y, box.m_min.z);
        r.bboxMax = Vec3(box.m_max.x, box.m_max.y, box.m_max.z);
    }

    // Tested at or below 0, so the ray runs on the first step and every seventh after it.
    if (mTicksUntilHipsToSunTest <= 0) {
        mTicksUntilHipsToSunTest = kShadowTestPeriod;
        const Vec3 hips(r.rootPos.x + r.localHips.wAxis.x, r.rootPos.y + r.localHips.wAxis.y,
                        r.rootPos.z + r.localHips.wAxis.z);
        mHipsWereInShadow = ShadowTest(hips);
    } else {
        --mTicksUntilHipsToSunTest;
    }
    r.hipsInShadow = mHipsWereInShadow;

    uint8_t data[kSkaterDataSize];
    WriteSkaterData(r, data);
    uint8_t pose[kMaxBones * 8 + kMaxBones * 6];
    const uint32_t written = WritePose(localPose, poseBones, GetRotatedBones(), GetTranslatedBones(), pose);
    const uint32_t rotationBytes = uint32_t(mNbBonesQ3) * 6 + uint32_t(mNbBonesQ4) * 8;

    mLast.recorded = true;
    mLast.hipsT = r.localHips.wAxis;
    mLast.root = r.rootPos;
    mLast.rotated = uint32_t(mNbBonesQ4);
    mLast.translated = uint32_t(mNbBonesT);
    mLast.poseCrc = Vyk::GetCRC(pose, written);
    mLast.leftTokens = left / 4, mLast.rightTokens = right / 4;
    mLast.leftOffset = r.leftHandOffset, mLast.rightOffset = r.rightHandOffset, mLast.poseOffset = r.poseOffset;

    mDataProvider->BeginSubmissions();
    mDataProvider->SubmitData(data, int32_t(sizeof data), 4);
    if (left) SubmitStream(*mDataProvider, mAnimBlendPoseBuffer, Skater::Skeleton::szLeftHand);
    if (right) SubmitStream(*mDataProvider, mAnimBlendPoseBuffer, Skater::Skeleton::szRightHand);
    if (rotationBytes) mDataProvider->SubmitData(pose, int32_t(rotationBytes), 2);
    if (written > rotationBytes) mDataProvider->SubmitData(pose + rotationBytes, int32_t(written - rotationBytes), 2);
    mDataProvider->EndSubmissions();
    Zadivo::BlendPoseBuffer::Reset();
    CallTrace("SkaterProvideable::SubmitNow recorded");  // the end, for timing a record
}

void SkaterProvideable::WriteSkaterData(const Record& r, uint8_t (&bytes)[kSkaterDataSize]) {
    std::memset(bytes, 0, sizeof bytes);
    RecordWriter w(bytes);
    w.M43(0, r.localHips);
    w.M43(48, r.localSkateboard);
    w.F32(96, r.rootQuat.x);
    w.F32(100, r.rootQuat.y);
    w.F32(104, r.rootQuat.z);
    w.F32(108, r.rootQuat.w);
    w.V3(112, r.rootPos);
    w.V3(124, r.bboxMin);
    w.V3(136, r.bboxMax);
    w.F32(148, r.boardSpeed);

    // The blend-pose buffer's serialisable part: six packed names, then six words.
    uint32_t at = 152;
    for (const auto& set : r.pose.mPartName)
        for (const Name& name : set) {
            for (int i = 0; i < 6; ++i, at += 4) w.U32(at, name.Word(i));
        }
    w.I32(at, r.pose.mIndex);
    w.I32(at + 4, r.pose.mPoolIndex);
    w.I32(at + 8, r.pose.mNbStreams);
    for (int i = 0; i < Zadivo::BlendPoseBuffer::kNbStreams; ++i) w.I32(at + 12 + 4 * i, r.pose.mTop[i]);

    zt::core::BitFields<uint32_t, 16, 16> hands;
    hands.Set<0>(r.leftHandOffset);
    hands.Set<1>(r.rightHandOffset);
    w.Word(320, hands);
    // pose offset, player, local, collideable, main camera only, teleported, opacity, unused
    zt::core::BitFields<uint32_t, 16, 4, 1, 1, 1, 1, 8> flags;
    flags.Set<0>(r.poseOffset);
    flags.Set<1>(r.playerIndex);
    flags.Set<2>(r.local);
    flags.Set<3>(r.collideable);
    flags.Set<4>(r.opacityMainCameraOnly);
    flags.Set<5>(r.wasTeleported);
    flags.Set<6>(r.opacity);
    w.Word(324, flags);
    zt::core::BitFields<uint32_t, 14, 1, 17> wipeout;
    wipeout.Set<0>(r.wipingOut);
    wipeout.Set<1>(r.hipsInShadow);
    w.Word(328, wipeout);
}

uint32_t SkaterProvideable::WritePose(const Affine* localPose, uint32_t nbBones, std::span<const uint8_t> rotated,
                                      std::span<const uint8_t> translated, uint8_t* out) {
    using ANIM_CODEC::RawDiscretize;
    uint32_t at = 0;
    for (uint8_t bone : rotated) {
        const Quat q = zt::math::fpu::QuaternionFromMatrix44Affine(BoneOf(localPose, nbBones, bone), 0.0f);
        ANIM_CODEC::tQuatQuantize4 packed;
        RawDiscretize::QuatCompressQuantize4(q, packed, 32767.0f, 0.0f, 1.0f, -1.0f);
        for (int16_t v : {packed.x, packed.y, packed.z, packed.w}) PutS16(out + at, v), at += 2;
    }
    for (uint8_t bone : translated) {
        const Vec3& t = BoneOf(localPose, nbBones, bone).wAxis;
        ANIM_CODEC::tTransCompressed packed;
        RawDiscretize::TransCompress(RawDiscretize::Vec4(t.x, t.y, t.z, 1.0f), packed, 0.5f, 32767.0f);
        for (int16_t v : {packed.x, packed.y, packed.z}) PutS16(out + at, v), at += 2;
    }
    return at;
}

}  // namespace Vyk
