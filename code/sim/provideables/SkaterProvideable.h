#pragma once
// Provider 3 of the frame store: the first skater's drawable state, once per gathered frame, so the
// presentation poses and places the skater model from recorded frames alone. A record is the
// 332-byte SkaterData (root, hips and board matrices, the island's box, flags, the blend-pose
// buffer's serialisable part), the two hand streams' tokens, then the body and board bones' local
// rotations (8 bytes each) and the trucks' translations (6 bytes each). Big-endian throughout.
// Bones are read from the physics' local pose by index, bounded by that pose's bone count: the
// databases name the indices and share the rig's bone order (docs/architecture/simulation.md).

#include <cstdint>
#include <span>

#include "Zadivo/BlendPoseBuffer.h"
#include "dataman/Restoreable.h"
#include "ztcore/FastString.h"
#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"

namespace Attrib::Gen {
class rendering_lighting;
}
namespace DataSystem {
class DataMan;
class DataProvider;
}
namespace Zadivo {
struct HierarchyData;
}

namespace Vyk {

class SimWorld;
class SkaterManager;

class SkaterProvideable : public DataSystem::IProvideable {
public:
    using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Quat = zt::math::fpu::QuaternionTemplate<float>;

    static constexpr uint32_t kProviderID = 3;
    static constexpr uint32_t kCapacity = 5632;
    static constexpr uint32_t kSkaterDataSize = 332;
    static constexpr uint32_t kMaxBones = 95;  // of each bone list
    static constexpr int32_t kShadowTestPeriod = 6;  // steps skipped between two shadow rays
    static constexpr float kShadowRayRadius = 0.1f;
    static constexpr float kShadowReachSquared = 90000.0f;  // 300 units from the hips
    static constexpr const char* kPresentationDatabase = "data\\anim/SkaterPresentationDB.abin";
    static constexpr const char* kBodyDatabase = "data\\anim/SkaterBodyPres.abin";

    // The fields of SkaterData, in host form.
    struct Record {
        Affine localHips = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Affine localSkateboard = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Quat rootQuat{0.0f, 0.0f, 0.0f, 1.0f};
        Vec3 rootPos{0.0f, 0.0f, 0.0f};
        Vec3 bboxMin{0.0f, 0.0f, 0.0f};
        Vec3 bboxMax{0.0f, 0.0f, 0.0f};
        float boardSpeed = 0.0f;
        Zadivo::BlendPoseBuffer::SerializableData pose;
        uint32_t leftHandOffset = kSkaterDataSize;
        uint32_t rightHandOffset = kSkaterDataSize;
        uint32_t poseOffset = kSkaterDataSize;
        uint32_t playerIndex = 0;  // 4 bits
        bool local = true;
        bool collideable = true;
        bool opacityMainCameraOnly = false;
        bool wasTeleported = false;
        uint32_t opacity = 255;    // 8 bits
        uint32_t wipingOut = 0;    // 14 bits
        bool hipsInShadow = false;
    };

    // Faults of data met while recording; each is reported once.
    enum Fault : uint32_t {
        kBonePastPose = 1,      // an index read lies at or past the pose's bones: the identity
        kBoneNameMismatch = 2,  // a database names another bone than the rig at an index read
        kHandsOverflowed = 4,   // the blend-pose buffer dropped tokens: no hand streams that step
    };

    // What the last record held, for the skater trace.
    struct Summary {
        bool recorded = false;
        Vec3 hipsT{0.0f, 0.0f, 0.0f};  // localHipsT's translation
        Vec3 root{0.0f, 0.0f, 0.0f};   // the skeleton root's position
        uint32_t rotated = 0, translated = 0;
        uint32_t poseCrc = 0;  // of the rotation and translation bytes
        uint32_t leftTokens = 0, rightTokens = 0;
        uint32_t leftOffset = kSkaterDataSize, rightOffset = kSkaterDataSize, poseOffset = kSkaterDataSize;
    };

    // No store or no skater manager: nothing is recorded. The world, when given, answers the
    // island's box and the shadow ray; without it the box is zero and the hips are never shaded.
    SkaterProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan, SimWorld* world = nullptr);
    ~SkaterProvideable() override;  // gives the provider back
    SkaterProvideable(const SkaterProvideable&) = delete;
    SkaterProvideable& operator=(const SkaterProvideable&) = delete;

    // Records the first skater of the list; with no skater it submits nothing and reads nothing.
    void SubmitNow() override;
    void InitAnimation();
    void InitOffsets(const Zadivo::HierarchyData* hierarchy);

    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }
    std::span<const uint8_t> GetRotatedBones() const { return {mOffsetsQ, size_t(mNbBonesQ4)}; }
    std::span<const uint8_t> GetTranslatedBones() const { return {mOffsetsT, size_t(mNbBonesT)}; }
    int32_t GetHipsBone() const { return mHipsBone; }
    int32_t GetSkateboardBone() const { return mSkateboardBone; }
    const Summary& GetLastRecord() const { return mLast; }
    uint32_t GetFaultsReported() const { return mReported; }  // Fault bits
    const Attrib::Gen::rendering_lighting& GetLighting() const { return *mLightingAttribs; }
    // The lighting collection of a level; the class's default collection outside levels 6 to 20.
    static uint64_t LightingCollectionKey(int32_t level);

    // trunc(255 x opacity), held to the 8 bits instead of wrapping.
    static uint32_t OpacityByte(float opacity) {
        return opacity >= 1.0f ? 255u : opacity > 0.0f ? uint32_t(255.0f * opacity) : 0u;
    }
    // SkaterData as recorded.
    static void WriteSkaterData(const Record& record, uint8_t (&bytes)[kSkaterDataSize]);
    // The local pose of the listed bones: rotations then translations, big-endian 16-bit values.
    // A null pose, or a bone past `nbBones`, records the identity. -> bytes written.
    static uint32_t WritePose(const Affine* localPose, uint32_t nbBones, std::span<const uint8_t> rotated,
                              std::span<const uint8_t> translated, uint8_t* out);

private:
    using BoneName = Util::FastString<30>;

    bool ShadowTest(const Vec3& hips);
    void Report(Fault fault, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Once, at the first record over a rig: the names at the indices read against the rig's.
    void CheckBoneNames(const Zadivo::HierarchyData& rig);
    void CheckPoseBounds(uint32_t poseBones);

    DataSystem::DataProvider* mDataProvider = nullptr;
    SkaterManager* mSkaterManager;
    DataSystem::DataMan* mDataMan;
    SimWorld* mWorld;
    uint8_t mOffsetsQ[kMaxBones] = {};
    uint8_t mOffsetsT[kMaxBones] = {};
    int32_t mNbBonesQFromMat = 0;
    int32_t mNbBonesTFromMat = 0;
    int32_t mNbBonesQ3 = 0;
    int32_t mNbBonesQ4 = 0;
    int32_t mNbBonesT = 0;
    int32_t mWipeoutFrames = 0;
    bool mHipsWereInShadow = false;
    int32_t mTicksUntilHipsToSunTest = -1;
    int32_t mHipsBone = -1;
    int32_t mSkateboardBone = -1;
    uint32_t mBodyBones = 0;          // bones of the hierarchy the lists come from
    BoneName mHipsName, mSkateboardName;  // as the presentation hierarchy names them
    BoneName mListNames[kMaxBones];       // the rotated bones' names in the body hierarchy
    bool mNamesChecked = false;
    uint32_t mReported = 0;
    Summary mLast;
    Attrib::Gen::rendering_lighting* mLightingAttribs = nullptr;
    Zadivo::BlendPoseBuffer mAnimBlendPoseBuffer;
};

}  // namespace Vyk
