#include "code/pres/restoreables/SkaterRestoreable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "RawDiscretize/RawDiscretize.h"
#include "AttribSys/runtime/Database.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/NodeSupport.h"
#include "ZadivoFormat/DataBase.h"
#include "code/pres/restoreables/RecordReader.h"
#include "code/scene/sys/SceneCharacterAnim.h"
#include "code/scene/sys/SceneCharacterManager.h"
#include "code/scene/sys/SceneManager.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztcore/BitFields.h"

namespace Vyk {

namespace {

using RecordRead::F32;
using RecordRead::V3;

template <typename Bits> Bits Word(const uint8_t* p) {
    Bits bits;
    std::memcpy(&bits, p, 4);
    return bits;
}

using SQT = SkaterRestoreable::SQT;
using AnimCore::Anim_Tools;
using Name30 = Util::FastString<30>;
using Name36 = Util::FastString<36>;

// The parts the pose stream carries, in stream order; the last also carries translations.
constexpr const char* kStreamParts[6] = {"Torso", "Head", "Arms", "Legs", "Skateboard", "Skateboard_Trucks"};
constexpr const char* kHandParts[2] = {"LeftHand", "RightHand"};
// (parent, twist bone, weight) on each side.
constexpr const char* kTwistPairs[4][2] = {
    {"Arm", "ArmTwist"}, {"ForeArm", "ForeArmTwist"}, {"ForeArm", "ForeArmTwist1"}, {"UpLeg", "UpLegTwist"}};

int16_t S16(const uint8_t* p) { return int16_t(uint16_t(p[0]) << 8 | p[1]); }

SQT IdentitySQT() {
    SQT s;
    s.mScale = {1.0f, 1.0f, 1.0f};
    s.mQuat = {0.0f, 0.0f, 0.0f, 1.0f};
    s.mTrans = {0.0f, 0.0f, 0.0f, 1.0f};
    return s;
}

}  // namespace

SkaterRestoreable::SkaterRestoreable() = default;
SkaterRestoreable::~SkaterRestoreable() { DeInit(); }

bool SkaterRestoreable::ReadRecord(const FrameRestoreData& slot, Record& out) {
    if (!slot.pdata || slot.datasize < kSkaterDataSize) return false;
    const uint8_t* p = slot.pdata;
    Record r;
    r.localHips.xAxis = V3(p), r.localHips.yAxis = V3(p + 12), r.localHips.zAxis = V3(p + 24), r.localHips.wAxis = V3(p + 36);
    r.localSkateboard.xAxis = V3(p + 48), r.localSkateboard.yAxis = V3(p + 60);
    r.localSkateboard.zAxis = V3(p + 72), r.localSkateboard.wAxis = V3(p + 84);
    // The blend-pose buffer's serialisable part: six packed names, then six words.
    uint32_t at = 152;
    for (auto& set : r.hands.mPartName)
        for (Name36& name : set)
            for (int i = 0; i < 6; ++i, at += 4) name.SetWord(i, RecordRead::U32(p + at));
    r.hands.mIndex = int32_t(RecordRead::U32(p + at));
    r.hands.mPoolIndex = int32_t(RecordRead::U32(p + at + 4));
    r.hands.mNbStreams = int32_t(RecordRead::U32(p + at + 8));
    for (int i = 0; i < Zadivo::BlendPoseBuffer::kNbStreams; ++i) r.hands.mTop[i] = int32_t(RecordRead::U32(p + at + 12 + 4 * i));
    const auto offsets = Word<zt::core::BitFields<uint32_t, 16, 16>>(p + 320);
    r.leftHandOffset = offsets.Get<0>();
    r.rightHandOffset = offsets.Get<1>();
    r.bytes = p;
    r.size = slot.datasize;
    r.rootQuat = {F32(p + 96), F32(p + 100), F32(p + 104), F32(p + 108)};
    r.rootPos = V3(p + 112);
    for (int k = 0; k < 3; ++k) r.bboxMin[k] = F32(p + 124 + 4 * k), r.bboxMax[k] = F32(p + 136 + 4 * k);
    r.boardSpeed = F32(p + 148);
    const auto flags = Word<zt::core::BitFields<uint32_t, 16, 4, 1, 1, 1, 1, 8>>(p + 324);
    r.poseOffset = flags.Get<0>();
    r.playerIndex = flags.Get<1>();
    r.local = flags.Get<2>() != 0;
    r.collideable = flags.Get<3>() != 0;
    r.opacityMainCameraOnly = flags.Get<4>() != 0;
    r.wasTeleported = flags.Get<5>() != 0;
    r.opacity = flags.Get<6>();
    const auto wipeout = Word<zt::core::BitFields<uint32_t, 14, 1, 17>>(p + 328);
    r.wipingOut = wipeout.Get<0>();
    r.hipsInShadow = wipeout.Get<1>() != 0;
    // A root that is not a number would carry into every camera and shadow: refuse the record.
    for (float v : {r.rootQuat.x, r.rootQuat.y, r.rootQuat.z, r.rootQuat.w, r.rootPos.x, r.rootPos.y, r.rootPos.z})
        if (!std::isfinite(v)) return false;
    out = r;
    return true;
}

SkaterRestoreable::Affine SkaterRestoreable::GetHipsMatrix(int32_t) const {
    const DataPostBlend& d = mInterpolatedData[0];
    return d.mHipsTransform * d.root;
}

void SkaterRestoreable::Restore(const RestoreData& data, float t) {
    // In a character cutscene the scene's character is the skater: the recording is left alone,
    // and the presented state keeps what it held when the scene began.
    const Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get();
    if (scenes && scenes->IsInCharacterNIS()) {
        if (!mSkipping) OSReport("SkaterRestoreable: a character cutscene plays; the recorded skater is left alone\n");
        mSkipping = true;
        ++mCutsceneSkips;
        return;
    }
    if (mSkipping) OSReport("SkaterRestoreable: restoring again after %u steps of the cutscene\n", unsigned(mCutsceneSkips));
    mSkipping = false;
    mCutsceneSkips = 0;
    Record next, prev;
    const bool haveNext = ReadRecord(data.mRestoreDataContainer[0], next);
    const bool havePrev = data.mNumRestoreData > 1 && ReadRecord(data.mRestoreDataContainer[1], prev);
    if (!haveNext && !havePrev) return;
    if (!haveNext) next = prev;
    if (!havePrev) prev = next;
    const bool single = !haveNext || !havePrev;
    if (data.mIsRewinding) {
        std::swap(next, prev);
        t = 1.0f - t;
    }
    const bool teleported = next.wasTeleported || prev.wasTeleported;
    DataPostBlend& d = mInterpolatedData[0];
    d.playerIndex = next.playerIndex;
    d.collideable = next.collideable;
    d.local = next.local;
    d.mWipingOut = next.wipingOut;
    d.mHipsInShadow = next.hipsInShadow;
    d.wasteleported = teleported;
    std::memcpy(d.mBBoxMin, next.bboxMin, sizeof d.mBBoxMin);
    std::memcpy(d.mBBoxMax, next.bboxMax, sizeof d.mBBoxMax);
    const Record& from = teleported ? next : prev;
    d.boardSpeed = from.boardSpeed + (next.boardSpeed - from.boardSpeed) * t;
    UpdateSkater(from, next, t, teleported || single);
    // Without the pose databases the hips relative to the root come from the newer record.
    if (!mCanPose) d.mHipsTransform = next.localHips;
    else if (UpdateBodies(prev, next, t, teleported, single)) ++mPosedSteps;
    mRestored = true;
    ++mRestores;
}

void SkaterRestoreable::UpdateSkater(const Record& from, const Record& next, float t, bool same) {
    DataPostBlend& d = mInterpolatedData[0];
    if (same) {
        d.root = zt::math::fpu::Matrix44AffineFromQuaternion(next.rootQuat);
        d.root.wAxis = next.rootPos;
        d.opacity = next.opacity & 0xFF;
    } else {
        d.root = zt::math::fpu::Matrix44AffineFromQuaternion(zt::math::fpu::SLerp(from.rootQuat, next.rootQuat, t));
        d.root.wAxis = from.rootPos + (next.rootPos - from.rootPos) * t;
        d.opacity = uint32_t(int32_t(float(from.opacity) + t * (float(next.opacity) - float(from.opacity)))) & 0xFF;
    }
    d.opacityMainCameraOnly = from.opacityMainCameraOnly;
}

bool SkaterRestoreable::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OSVReport(format, args);
    va_end(args);
    mCanPose = false;
    return false;
}

void SkaterRestoreable::ReportBad(const char* format, ...) {
    ++mBadRecords;
    if (mReportedBad) return;
    mReportedBad = true;
    va_list args;
    va_start(args, format);
    OSVReport(format, args);
    va_end(args);
}

bool SkaterRestoreable::Init() {
    if (mIsInit) return mCanPose;
    mIsInit = true;
    mCanPose = false;
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    mBodyDB = std::make_unique<Zadivo::DataBase>(manager);
    mBodyDB->SetDBContent(kPresentationDatabase);
    const Zadivo::HierarchyData* h = mBodyDB->GetHierarchy();
    if (!h || uint32_t(h->mNbBones) == 0)
        return Fail("SkaterRestoreable: %s has no skeleton; the skater is not drawn\n", kPresentationDatabase);
    mHierarchy = h;
    mNbBones = h->mNbBones;
    mParents.resize(mNbBones);
    for (uint32_t b = 0; b < mNbBones; ++b) {
        mParents[b] = h->Parents()[b];
        if (mParents[b] >= int32_t(b))
            return Fail("SkaterRestoreable: bone %u's parent does not come before it; the skater is not drawn\n", b);
    }
    // Names match whatever their case (the packed names hold no case).
    mHipsBone = h->GetBone(Name30("hips"));
    mSkateboardBone = h->GetBone(Name30("skateboard_root"));
    if (mHipsBone < 0 || mSkateboardBone < 0)
        return Fail("SkaterRestoreable: the skeleton has no bone %s; the skater is not drawn\n",
                    mHipsBone < 0 ? "HIPS" : "SKATEBOARD_ROOT");

    // The bind pose, as SQTs.
    const Zadivo::DataHeaderSt* bind = mBodyDB->GetPose(Name36("rig_Tpose"));
    if (!bind) return Fail("SkaterRestoreable: %s has no pose RIG_TPOSE; the skater is not drawn\n", kPresentationDatabase);
    void* jobCode = nullptr;
    {
        Zadivo::FetchSys fetch(manager, h, jobCode, 1, 1, 0.5f, true, Zadivo::VBR);
        if (!fetch.IsValid()) return Fail("SkaterRestoreable: no fetch system for the skeleton; the skater is not drawn\n");
        mBPSQTBuffer.assign(mNbBones, IdentitySQT());
        fetch.GetSQTsForPose(uint32_t(bind->mGUID), mBPSQTBuffer.data());
    }
    for (auto& b : mReplaySQTBuffer) b = mBPSQTBuffer;
    mPoseBuffer.assign(mNbBones, zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());

    // The stream's layout: the body database's parts, placed by the full skeleton's.
    {
        Zadivo::DataBase body(manager);
        body.SetDBContent(kBodyDatabase);
        const Zadivo::HierarchyData* layout = body.GetHierarchy();
        if (!layout) return Fail("SkaterRestoreable: %s has no skeleton; the skater is not drawn\n", kBodyDatabase);
        mNbBonesQ4 = mNbBonesQ3 = mNbBonesT = 0;
        for (int k = 0; k < 6; ++k) {
            uint32_t full = 0, stream = 0;
            if (!h->GetPartIndex(Name36(kStreamParts[k]), full) || !layout->GetPartIndex(Name36(kStreamParts[k]), stream))
                return Fail("SkaterRestoreable: a skeleton lacks the part %s; the skater is not drawn\n", kStreamParts[k]);
            const Zadivo::HierarchyPart& a = h->Parts()[full];
            const Zadivo::HierarchyPart& b = layout->Parts()[stream];
            mPartFirst[k] = a.mPartOffset, mPartCount[k] = a.mNbBones;
            if (uint32_t(b.mNbBones) != mPartCount[k] || mPartFirst[k] + mPartCount[k] > mNbBones)
                return Fail("SkaterRestoreable: the part %s differs between the skeletons; the skater is not drawn\n",
                            kStreamParts[k]);
            mNbBonesQ4 += mPartCount[k];
            if (k == 5) mNbBonesT += mPartCount[k];
        }
        if (mNbBonesQ4 > kMaxBones)
            return Fail("SkaterRestoreable: the stream carries %u rotations, over %u; the skater is not drawn\n",
                        mNbBonesQ4, kMaxBones);
    }
    for (int side = 0; side < 2; ++side)
        if (!InitHand(side, kHandParts[side])) return false;

    // The weights from the animation tuning's "twistbones" (0 without it: bind rotations).
    if (const Attrib::Gen::animation a(Attrib::StringToKey("twistbones"), 0); a.GetCollectionPtr()) {
        const float w[4] = {a.UpperArmTwistWeight(), a.ForeArmTwistWeight(), a.ForeArmTwist1Weight(), a.ThighTwistWeight()};
        SetTwistWeights(w);
    }
    // Twist bones the skeleton lacks are left to the skinning's bind pose.
    mTwists.clear();
    uint32_t missing = 0;
    char firstMissing[40] = {}, name[40];
    for (const char* side : {"Left", "Right"})
        for (int k = 0; k < 4; ++k) {
            std::snprintf(name, sizeof name, "%s%s", side, kTwistPairs[k][0]);
            const int32_t parent = h->GetBone(Name30(name));
            std::snprintf(name, sizeof name, "%s%s", side, kTwistPairs[k][1]);
            const int32_t twist = h->GetBone(Name30(name));
            if (parent >= 0 && twist >= 0) mTwists.push_back({parent, twist, k});
            else if (!missing++) std::snprintf(firstMissing, sizeof firstMissing, "%s", name);
        }
    if (missing)
        OSReport("SkaterRestoreable: %u of the 8 twist bones (the first %s) are not in the skeleton; they are not twisted\n",
                 missing, firstMissing);
    mCanPose = true;
    OSReport("SkaterRestoreable: the pose replays over %u bones (%u rotations, %u translations, hands %u and %u poses, "
             "twist weights %.2f %.2f %.2f %.2f)\n",
             mNbBones, mNbBonesQ4, mNbBonesT, mHands[0].count, mHands[1].count, mTwistWeights[0], mTwistWeights[1],
             mTwistWeights[2], mTwistWeights[3]);
    return true;
}

bool SkaterRestoreable::InitHand(int side, const char* partName) {
    Hand& hand = mHands[side];
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    const char* path = kHandDatabases[side];
    hand.db = std::make_unique<Zadivo::DataBase>(manager);
    hand.db->SetDBContent(path);
    const Zadivo::HierarchyData* hh = hand.db->GetHierarchy();
    const Zadivo::DataHeaderSt* clip = hand.db->GetClipByName(Name36("Poses"));
    const Zadivo::DataHeaderSt* tpose = hand.db->GetPose(Name36("rig_TPose"));
    if (!hh || !clip || !tpose)
        return Fail("SkaterRestoreable: %s lacks its skeleton, POSES or RIG_TPOSE; the skater is not drawn\n", path);
    uint32_t part = 0;
    if (!mHierarchy->GetPartIndex(Name36(partName), part))
        return Fail("SkaterRestoreable: the skeleton has no part %s; the skater is not drawn\n", partName);
    hand.first = mHierarchy->Parts()[part].mPartOffset;
    hand.bones = hh->mNbBones;
    if (hand.bones == 0 || hand.bones > kMaxHandBones || hand.bones != uint32_t(mHierarchy->Parts()[part].mNbBones) ||
        hand.first + hand.bones > mNbBones)
        return Fail("SkaterRestoreable: %s's %u bones do not fit the part %s; the skater is not drawn\n", path, hand.bones,
                    partName);
    const auto* d = Zadivo::detail::PayloadOf<Zadivo::AnimationData>(clip);
    const float frames = d->mNbFrames, fps = d->mFPS;
    if (!(frames >= 1.0f && frames <= 128.0f) || !(fps > 0.0f) || !std::isfinite(fps))
        return Fail("SkaterRestoreable: %s's POSES has no usable frames; the skater is not drawn\n", path);
    hand.count = uint32_t(frames);
    void* jobCode = nullptr;
    Zadivo::FetchSys fetch(manager, hh, jobCode, 1, 1, 0.5f, false, Zadivo::VBR);
    if (!fetch.IsValid()) return Fail("SkaterRestoreable: no fetch system for %s; the skater is not drawn\n", path);
    hand.poses.assign(size_t(hand.count) * hand.bones, IdentitySQT());
    // Frame r of the clip is pose r.
    for (uint32_t r = 0; r < hand.count; ++r) {
        const float time = float(r) / fps;
        fetch.GetSQTs(uint32_t(clip->mGUID), time, time, 0, false, hand.poses.data() + size_t(r) * hand.bones);
    }
    hand.tpose.assign(hand.bones, IdentitySQT());
    fetch.GetSQTsForPose(uint32_t(tpose->mGUID), hand.tpose.data());
    hand.stack.assign(size_t(kHandStack) * hand.bones, IdentitySQT());
    return true;
}

void SkaterRestoreable::DeInit() {
    if (!mIsInit) return;
    for (Hand& hand : mHands) hand = Hand();
    mBodyDB.reset();
    mHierarchy = nullptr;
    mNbBones = 0;
    mPoseBuffer.clear();
    mCanPose = false;
    mIsInit = false;
}

SkaterRestoreable::HandResult SkaterRestoreable::RunHandProgram(std::span<const uint32_t> words, const HandPoses& hand,
                                                                 SQT* stack, SQT* out) {
    const uint32_t n = hand.bones;
    if (!n || !hand.tpose || !stack || !out) return HandResult::kBad;
    const auto at = [&](uint32_t i) { return stack + size_t(i) * n; };
    uint32_t depth = 0, pushed = 0, pending = 0;
    float weights[kHandWeights];
    for (const uint32_t word : words) {
        const uint32_t kind = word >> 30;
        if (kind == 0) {
            const uint32_t id = (word >> 23) & 127;
            if (id >= hand.count || !hand.poses || depth == kHandStack) return HandResult::kBad;
            std::memcpy(static_cast<void*>(at(depth++)), hand.poses + size_t(id) * n, n * sizeof(SQT));
            ++pushed;
        } else if (kind == 1) {
            if (pending == kHandWeights) return HandResult::kBad;
            weights[pending++] = float(word & 0xFFFFF) / 1048575.0f;
        } else {
            if (depth > 1 && pending == 1) {
                Anim_Tools::Blend(n, at(depth - 2), at(depth - 1), weights[0], at(depth - 2));
                --depth;
            } else if (pending >= 2) {
                if (pending > depth) return HandResult::kBad;
                const SQT* in[kHandWeights];
                for (uint32_t k = 0; k < pending; ++k) in[k] = at(depth - pending + k);
                Anim_Tools::NBlend(n, in, weights, pending, at(depth - pending));
                depth -= pending - 1;
            }
            pending = 0;
            if (pushed > kHandPushLimit && depth < 2) break;
        }
    }
    if (pushed == 0) {
        std::memcpy(static_cast<void*>(out), hand.tpose, n * sizeof(SQT));
        return HandResult::kTPose;
    }
    Anim_Tools::AddSQT(n, at(depth - 1), hand.tpose, out, false);
    return HandResult::kPosed;
}

SkaterRestoreable::Quat SkaterRestoreable::TwistBone(const Quat& bindParent, const Quat& parent, const Quat& bindTwist,
                                                     float weight) {
    using Scene::SceneQuat;
    const auto in = [](const Quat& q) { return SceneQuat{q.x, q.y, q.z, q.w}; };
    const SceneQuat r = Scene::TwistThatBone(in(bindParent), in(parent), in(bindTwist), weight);
    return {r.x, r.y, r.z, r.w};
}

bool SkaterRestoreable::ReadSkater(const Record& record, std::vector<SQT>& buffer) {
    const uint32_t left = record.leftHandOffset, right = record.rightHandOffset, at = record.poseOffset;
    if (!record.bytes || left < kSkaterDataSize || right < left || at < right || at > record.size) {
        ReportBad("SkaterRestoreable: a record's streams (%u, %u, %u) lie outside its %u bytes; the last pose is kept\n",
                  left, right, at, record.size);
        return false;
    }
    const uint32_t poseBytes = mNbBonesQ4 * 8 + mNbBonesQ3 * 6 + mNbBonesT * 6;
    if (record.size - at < poseBytes) {
        ReportBad("SkaterRestoreable: a record holds %u pose bytes of %u; the last pose is kept\n", record.size - at, poseBytes);
        return false;
    }
    Quat q[kMaxBones];
    zt::math::fpu::Vector4Template<float> t[kMaxBones];
    {
        const uint8_t* p = record.bytes + at;
        ANIM_CODEC::tQuatQuantize4 q4[kMaxBones];
        for (uint32_t i = 0; i < mNbBonesQ4; ++i, p += 8) q4[i] = {S16(p), S16(p + 2), S16(p + 4), S16(p + 6)};
        ANIM_CODEC::RawDiscretize::QuatDecompressQuantize4(mNbBonesQ4, q4, q);
        ANIM_CODEC::tQuatQuantize3 q3[kMaxBones];
        for (uint32_t i = 0; i < mNbBonesQ3; ++i, p += 6) q3[i] = {S16(p), S16(p + 2), S16(p + 4)};
        ANIM_CODEC::RawDiscretize::QuatDecompressQuantize3(mNbBonesQ3, q3, q + mNbBonesQ4);
        ANIM_CODEC::tTransCompressed tc[kMaxBones];
        for (uint32_t i = 0; i < mNbBonesT; ++i, p += 6) tc[i] = {S16(p), S16(p + 2), S16(p + 4)};
        ANIM_CODEC::RawDiscretize::TransDecompress(mNbBonesT, tc, t, 0.5f);
    }
    uint32_t qi = 0, ti = 0;
    for (int k = 0; k < 6; ++k)
        for (uint32_t i = 0; i < mPartCount[k]; ++i) {
            SQT& bone = buffer[mPartFirst[k] + i];
            bone.mQuat = q[qi++];
            if (k == 5) bone.mTrans = {t[ti].x, t[ti].y, t[ti].z, bone.mTrans.w}, ++ti;
        }

    // The hand programs, each read from its own stretch: the left before the right, both before the pose.
    if (!record.hands.IsValid()) {
        ReportBad("SkaterRestoreable: a record's hand streams are out of range; the last pose is kept\n");
        return false;
    }
    const Zadivo::BlendPoseBuffer::SerializableData& hands = record.hands;
    for (int side = 0; side < 2; ++side) {
        const Name36 name(kHandParts[side]);
        int32_t stream = -1;
        for (int32_t i = 0; i < hands.mNbStreams && stream < 0; ++i)
            if (hands.mPartName[hands.mIndex][i] == name) stream = i;
        const uint32_t count = stream >= 0 ? uint32_t(hands.mTop[stream] + 1) : 0u;
        const uint32_t from = side ? right : left, room = side ? at - right : right - left;
        if (count * 4 > room) {
            ReportBad("SkaterRestoreable: a record's %s stream of %u words runs past its %u bytes; the last pose is kept\n",
                      kHandParts[side], count, room);
            return false;
        }
        uint32_t words[Zadivo::BlendPoseBuffer::kTokensPerStream];
        for (uint32_t i = 0; i < count; ++i) words[i] = RecordRead::U32(record.bytes + from + 4 * i);
        const Hand& hand = mHands[side];
        const HandPoses poses{hand.bones, hand.count, hand.poses.data(), hand.tpose.data()};
        SQT* stack = const_cast<SQT*>(hand.stack.data());
        if (RunHandProgram({words, count}, poses, stack, buffer.data() + hand.first) == HandResult::kBad) {
            ReportBad("SkaterRestoreable: a record's %s program names a pose or blend it does not hold; the last pose is kept\n",
                      kHandParts[side]);
            return false;
        }
    }
    SQT& hips = buffer[uint32_t(mHipsBone)];
    hips.mTrans = {record.localHips.wAxis.x, record.localHips.wAxis.y, record.localHips.wAxis.z, 0.0f};
    hips.mQuat = zt::math::fpu::QuaternionFromMatrix44Affine(record.localHips, 0.0f);
    SQT& board = buffer[uint32_t(mSkateboardBone)];
    board.mTrans = {record.localSkateboard.wAxis.x, record.localSkateboard.wAxis.y, record.localSkateboard.wAxis.z, 0.0f};
    board.mQuat = zt::math::fpu::QuaternionFromMatrix44Affine(record.localSkateboard, 0.0f);
    return true;
}

bool SkaterRestoreable::UpdateBodies(const Record& prev, const Record& next, float t, bool teleported, bool same) {
    std::vector<SQT>& a = mReplaySQTBuffer[0];
    std::vector<SQT>& b = mReplaySQTBuffer[1];
    a = mBPSQTBuffer;
    b = mBPSQTBuffer;
    // A teleported skater shows the newer record alone.
    if (!teleported && !ReadSkater(prev, a)) return false;
    if (teleported || !same) {
        if (!ReadSkater(next, b)) return false;
        if (teleported) a = b;
        else Anim_Tools::Blend(mNbBones, a.data(), b.data(), t, a.data());
    }
    const SQT& hips = a[uint32_t(mHipsBone)];
    const Affine hipsTransform = zt::math::fpu::Matrix44AffineFromQuaternionTranslation(
        hips.mQuat, Vec3(hips.mTrans.x, hips.mTrans.y, hips.mTrans.z));
    ComputeExpressions(a);
    Anim_Tools::Pose(mNbBones, mParents.data(), 0, mPoseBuffer.data(), a.data());
    mPoseBuffer[0] = hipsTransform;
    mInterpolatedData[0].mHipsTransform = hipsTransform;
    return true;
}

void SkaterRestoreable::ComputeExpressions(std::vector<SQT>& pose) {
    for (const TwistPair& p : mTwists)
        pose[uint32_t(p.twist)].mQuat = TwistBone(mBPSQTBuffer[uint32_t(p.parent)].mQuat, pose[uint32_t(p.parent)].mQuat,
                                                  mBPSQTBuffer[uint32_t(p.twist)].mQuat, mTwistWeights[p.weight]);
}

const Scene::SceneCharacterManager* SkaterRestoreable::GetCutsceneCharacters() {
    const Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get();
    if (!scenes || !scenes->IsInCharacterNIS()) return nullptr;
    const Scene::SceneCharacterManager* characters = scenes->Characters();
    return characters && characters->HasModel(0) && characters->GetSkaterBoneBuffer(0) ? characters : nullptr;
}

std::span<const SkaterRestoreable::Affine> SkaterRestoreable::GetSkaterBoneBuffer(int32_t) const {
    if (const Scene::SceneCharacterManager* characters = GetCutsceneCharacters()) {
        uint32_t count = 0;
        const Affine* bones = characters->GetSkaterBoneBuffer(0, &count);
        return {bones, count};
    }
    return mPoseBuffer;
}

SkaterRestoreable::Affine SkaterRestoreable::GetSkaterRoot(int32_t) const {
    if (const Scene::SceneCharacterManager* characters = GetCutsceneCharacters()) {
        const Scene::SceneMatrix44 m = characters->GetLocalToWorldMatrix(0);
        return Affine(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2], m.m[3][0],
                      m.m[3][1], m.m[3][2]);
    }
    return mInterpolatedData[0].root;
}

}  // namespace Vyk
