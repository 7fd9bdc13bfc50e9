#pragma once
// The presentation's side of the skater records: the presented skater's world root, hips, box,
// flags and opacity, blended between the two recorded frames around the presented time (a
// teleported skater shows the newer record alone; rewinding swaps the records and runs the blend
// backwards), and its pose: the recorded body and board rotations and the trucks' translations
// over the rig's bind pose, both hands from their recorded blend programs over the hand
// databases' reference poses, the twist bones from their limbs, then one global matrix per bone.
// Only one skater is presented, so every query by index answers for index 0.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "Zadivo/BlendPoseBuffer.h"
#include "dataman/Restoreable.h"
#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"

namespace Zadivo {
class DataBase;
struct HierarchyData;
}

namespace Vyk::Scene {
class SceneCharacterManager;
}

namespace Vyk {

class SkaterRestoreable : public DataSystem::IRestoreable {
public:
    using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Quat = zt::math::fpu::QuaternionTemplate<float>;
    using SQT = AnimCmdSys::SQTExt;
    static constexpr uint32_t kSkaterDataSize = 332;
    static constexpr uint32_t kMaxBones = 95;          // of each of the pose stream's lists
    static constexpr uint32_t kHandStack = 16;         // poses a hand program may hold at once
    static constexpr uint32_t kHandPushLimit = 12;     // pushes after which a program may stop early
    static constexpr uint32_t kHandWeights = 8;        // weights pending at once (a blend names 0-7)
    static constexpr uint32_t kMaxHandBones = 32;
    static constexpr const char* kPresentationDatabase = "data\\anim/SkaterPresentationDB.abin";
    static constexpr const char* kBodyDatabase = "data\\anim/SkaterBodyPres.abin";
    static constexpr const char* kHandDatabases[2] = {"data\\anim/SkaterLeftHand.abin", "data\\anim/SkaterRightHand.abin"};

    // The fields of one recorded skater block that the presentation reads.
    struct Record {
        Affine localHips = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Affine localSkateboard = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Quat rootQuat{0.0f, 0.0f, 0.0f, 1.0f};
        Vec3 rootPos{0.0f, 0.0f, 0.0f};
        float bboxMin[3] = {0, 0, 0}, bboxMax[3] = {0, 0, 0};
        float boardSpeed = 0.0f;
        uint32_t playerIndex = 0;
        bool local = false, collideable = false, opacityMainCameraOnly = false, wasTeleported = false;
        uint32_t opacity = 0;
        uint32_t wipingOut = 0;
        bool hipsInShadow = false;
        uint32_t leftHandOffset = 0, rightHandOffset = 0, poseOffset = 0;
        Zadivo::BlendPoseBuffer::SerializableData hands;
        const uint8_t* bytes = nullptr;  // the whole block: the streams the offsets name follow the record
        uint32_t size = 0;
    };
    // False (and `out` untouched) for a block shorter than a skater record.
    static bool ReadRecord(const FrameRestoreData& slot, Record& out);

    // The interpolated state of the presented skater.
    struct DataPostBlend {
        Affine root = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Affine mHipsTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        float mBBoxMin[3] = {0, 0, 0}, mBBoxMax[3] = {0, 0, 0};
        float boardSpeed = 0.0f;
        uint32_t playerIndex = 0;
        bool ghosted = false, local = false, collideable = false, opacityMainCameraOnly = false, wasteleported = false;
        uint32_t opacity = 0;
        uint32_t mWipingOut = 0;
        bool mHipsInShadow = false;
    };

    SkaterRestoreable();
    ~SkaterRestoreable() override;
    SkaterRestoreable(const SkaterRestoreable&) = delete;
    SkaterRestoreable& operator=(const SkaterRestoreable&) = delete;

    // Loads the databases the pose is replayed with: the full skeleton and its bind pose (kept),
    // the pose stream's layout (read, then let go) and both hands' reference poses (kept). A
    // database or bone that is missing, or stream parts that do not match the skeleton's, are
    // reported and leave the skater without a pose (it is then not drawn). -> whether it poses.
    bool Init();
    void DeInit();
    bool IsInit() const { return mIsInit; }
    bool CanPose() const { return mCanPose; }

    void Restore(const RestoreData& data, float t) override;

    // The hand program of a recorded stream over a hand's reference poses: pose words push a
    // pose, weight words queue a weight, blend words blend the stacked poses by the queued
    // weights. The result goes on the hand's T-pose (added when a pose was pushed, else the
    // T-pose alone). A pose id past the registered ones, a blend over more poses than stacked or
    // a full stack or weight queue makes the program bad: `out` is then untouched.
    struct HandPoses {
        uint32_t bones = 0;           // of each pose
        uint32_t count = 0;           // registered poses
        const SQT* poses = nullptr;   // count x bones
        const SQT* tpose = nullptr;   // bones
    };
    enum class HandResult { kPosed, kTPose, kBad };
    // `stack` holds kHandStack x bones records.
    static HandResult RunHandProgram(std::span<const uint32_t> words, const HandPoses& hand, SQT* stack, SQT* out);
    // A twist bone's rotation: its bind rotation turned about its own x axis by `weight` of its
    // parent's twist since the parent's bind rotation.
    static Quat TwistBone(const Quat& bindParent, const Quat& parent, const Quat& bindTwist, float weight);
    // Weights of the upper arm, fore arm, second fore arm and upper leg twists.
    void SetTwistWeights(const float (&w)[4]) {
        for (int i = 0; i < 4; ++i) mTwistWeights[i] = w[i];
    }

    // One global matrix per bone of the full skeleton (the bind pose not taken out); the first is
    // the hips relative to the root. Empty until the skater poses. During a cutscene with
    // characters (the scene manager's IsInCharacterNIS) whose slot 0 holds one, the skater is that
    // character: its bones and its model's local-to-world matrix as the root.
    std::span<const Affine> GetSkaterBoneBuffer(int32_t index) const;
    const Zadivo::HierarchyData* GetHierarchy() const { return mHierarchy; }
    int32_t GetHipsBone() const { return mHipsBone; }
    int32_t GetSkateboardBone() const { return mSkateboardBone; }
    uint32_t GetRotatedCount() const { return mNbBonesQ4; }
    uint32_t GetTranslatedCount() const { return mNbBonesT; }
    uint32_t GetBadRecords() const { return mBadRecords; }
    uint32_t GetPosedSteps() const { return mPosedSteps; }
    uint32_t GetCutsceneSkips() const { return mCutsceneSkips; }  // restores left alone in this character cutscene
    bool ReportedBadRecord() const { return mReportedBad; }  // one report for all bad records

    Vec3 GetHipsPos(int32_t index) const { return GetHipsMatrix(index).wAxis; }
    Affine GetHipsMatrix(int32_t index) const;
    Affine GetSkaterRoot(int32_t index) const;
    // The scene character drawn as the skater now, null outside a character cutscene.
    static const Scene::SceneCharacterManager* GetCutsceneCharacters();
    const DataPostBlend& GetInterpolatedData(int32_t) const { return mInterpolatedData[0]; }
    int32_t GetIndexFromPlayerIndex(uint32_t player) const { return player == mInterpolatedData[0].playerIndex ? 0 : -1; }
    int32_t GetLocalPlayerIndex() const { return mInterpolatedData[0].local ? 0 : -1; }
    bool HasRestored() const { return mRestored; }
    uint32_t GetRestores() const { return mRestores; }  // records restored so far

private:
    struct Hand {
        std::unique_ptr<Zadivo::DataBase> db;
        std::vector<SQT> poses, tpose, stack;
        uint32_t count = 0, first = 0, bones = 0;  // registered poses; the hand's part in the skeleton
    };
    struct TwistPair {
        int32_t parent, twist, weight;
    };

    void UpdateSkater(const Record& from, const Record& next, float t, bool same);
    bool InitHand(int side, const char* partName);
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportBad(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The record's pose over the bind pose into `buffer`; false (reported) for a record whose
    // offsets, lengths or hand programs are out of bounds.
    bool ReadSkater(const Record& record, std::vector<SQT>& buffer);
    bool UpdateBodies(const Record& prev, const Record& next, float t, bool teleported, bool same);
    void ComputeExpressions(std::vector<SQT>& pose);

    DataPostBlend mInterpolatedData[1];
    bool mRestored = false;
    uint32_t mRestores = 0;
    bool mIsInit = false, mCanPose = false;
    std::unique_ptr<Zadivo::DataBase> mBodyDB;
    const Zadivo::HierarchyData* mHierarchy = nullptr;
    uint32_t mNbBones = 0;
    std::vector<int32_t> mParents;
    std::vector<SQT> mBPSQTBuffer, mReplaySQTBuffer[2];
    std::vector<Affine> mPoseBuffer;
    int32_t mHipsBone = -1, mSkateboardBone = -1;
    uint32_t mPartFirst[6] = {}, mPartCount[6] = {};  // the stream's parts in the full skeleton
    uint32_t mNbBonesQ4 = 0, mNbBonesQ3 = 0, mNbBonesT = 0;
    Hand mHands[2];
    std::vector<TwistPair> mTwists;
    float mTwistWeights[4] = {0, 0, 0, 0};
    uint32_t mBadRecords = 0, mPosedSteps = 0, mCutsceneSkips = 0;
    bool mSkipping = false;
    bool mReportedBad = false;
};

}  // namespace Vyk
