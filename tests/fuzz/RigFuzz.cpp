// Skeleton rigs: the input is parts as JoinParts writes them: a hierarchy payload, a physics
// parameter chunk ("phys_Tpose") and the bind pose as big-endian floats, 12 a bone (bones without
// them stand at the identity). The hierarchy is accepted as the database accepts it, only when its
// tables fit its bytes; SkeletonData::Init then reads the chunk, whose readable length it is given.
// A refused rig leaves the tables as a fresh object has them; an accepted one indexes only bones
// of the hierarchy and parts of the skeleton.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "physskeleton_base/SkeletonData.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"

namespace {

using namespace Vyk::Physics;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "rig: %s\n", what);
    std::abort();
}

// Bytes in 32-bit words, so the overlays read them aligned, and exactly as long as the part.
struct Words {
    explicit Words(std::span<const uint8_t> bytes) : words(bytes.size() / 4 + 1) {
        if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    std::vector<uint32_t> words;
};

// Whether the hierarchy's tables (parents, mirrors, parts and names) lie inside `size` bytes.
bool HierarchyFits(const Zadivo::HierarchyData* h, size_t size) {
    if (size < sizeof(Zadivo::HierarchyData)) return false;
    const uint64_t bones = uint32_t(h->mNbBones), parts = uint32_t(h->mNbParts);
    const uint64_t names = (8 + 8 * bones + 36 * parts + 3) & ~uint64_t(3);
    return names + bones * sizeof(Util::StoredFastString<30>) <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    const std::vector<std::span<const uint8_t>> parts = corvalo::fuzz::SplitParts({data, size});
    if (parts.size() != 3) return 0;
    Words hierarchyBytes(parts[0]), chunkBytes(parts[1]);
    const auto* hierarchy = reinterpret_cast<const Zadivo::HierarchyData*>(hierarchyBytes.words.data());
    if (!HierarchyFits(hierarchy, parts[0].size())) return 0;
    const auto* chunk = reinterpret_cast<const Zadivo::PhysicsParamData_*>(chunkBytes.words.data());

    std::vector<SkelMatrix> pose(kMaxAnimBones, IdentityMatrix());
    const size_t bones = std::min<size_t>(parts[2].size() / 48, pose.size());
    for (size_t b = 0; b < bones; ++b) {
        float v[12];
        for (int i = 0; i < 12; ++i) {
            const uint8_t* at = parts[2].data() + b * 48 + size_t(i) * 4;
            v[i] = std::bit_cast<float>(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
        }
        pose[b] = SkelMatrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
    }
    // The pose is read for every hierarchy bone: a rig of more bones than the table holds is
    // refused before any is read.
    SkeletonData fresh;
    SkeletonData skeleton;
    const bool built = skeleton.Init(hierarchy, chunk, uint32_t(parts[1].size()), pose.data());
    if (!built) {
        if (skeleton.GetError() == SkeletonDataError::kNone) Fail("a refused rig without a reason");
        if (skeleton.mNumAnimBones != fresh.mNumAnimBones || skeleton.GetNumJoints() != 0 ||
            std::memcmp(skeleton.mBoneIds, fresh.mBoneIds, sizeof fresh.mBoneIds) != 0 ||
            std::memcmp(skeleton.mParentPartIdx, fresh.mParentPartIdx, sizeof fresh.mParentPartIdx) != 0)
            Fail("a refused rig changed the tables");
        return 0;
    }
    const int32_t animBones = skeleton.mNumAnimBones;
    if (animBones <= 0 || animBones > kMaxAnimBones || animBones != int32_t(uint32_t(hierarchy->mNbBones)))
        Fail("a bone count outside the hierarchy");
    if (skeleton.GetNumJoints() < 0 || skeleton.GetNumJoints() > kNumJoints) Fail("a joint count over the limit");
    for (int p = 0; p < kNumParts; ++p) {
        if (skeleton.mBoneIds[p] < 0 || skeleton.mBoneIds[p] >= animBones) Fail("a part on no bone of the hierarchy");
        if (skeleton.mParentPartIdx[p] < -1 || skeleton.mParentPartIdx[p] >= kNumParts) Fail("a parent that is no part");
        if (skeleton.mPartFromBoneId[skeleton.mBoneIds[p]] != p) Fail("a bone that does not name its part back");
        if (skeleton.mChildren[p].numChildren < 0 || skeleton.mChildren[p].numChildren > kMaxPartChildren)
            Fail("a part with too many children");
        (void)skeleton.GetParentBone(PartIndex(p));
    }
    for (int j = 0; j < skeleton.GetNumJoints(); ++j)
        if (skeleton.mJointChild[j] < 0 || skeleton.mJointChild[j] >= kNumParts || skeleton.mJointParent[j] < 0 ||
            skeleton.mJointParent[j] >= kNumParts)
            Fail("a joint between no parts");
    return 0;
}
