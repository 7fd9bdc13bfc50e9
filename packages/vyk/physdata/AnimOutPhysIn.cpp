#include "physdata/AnimOutPhysIn.h"

#include <new>

#include "dizov/MemCategoryMap.h"
#include "entitytypes/MgAttributes.h"
#include "dizov/XAllocator.h"
#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::Physics {

namespace {

using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
constexpr unsigned int kPoseAlignment = 16;

int32_t CheckedBoneCount(int32_t boneCount) {
    if (boneCount < 1 || boneCount > AnimOutPhysIn::kMaxBones)
        OSPanic(__FILE__, __LINE__, "AnimOutPhysIn: bone count %d outside 1..%d\n", boneCount,
                AnimOutPhysIn::kMaxBones);
    return boneCount;
}

Mat* NewPose(Qe::Allocator::ICoreAllocator& allocator, int32_t count, const char* tag) {
    void* block = allocator.Alloc(sizeof(Mat) * size_t(count), tag, 0, kPoseAlignment, 0);
    if (!block) OSPanic(__FILE__, __LINE__, "AnimOutPhysIn: out of physics memory for %s\n", tag);
    Mat* pose = static_cast<Mat*>(block);
    for (int32_t i = 0; i < count; ++i) ::new (pose + i) Mat(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
    return pose;
}

}  // namespace

AnimOutPhysIn::AnimOutPhysIn(int32_t boneCount)
    : AnimOutPhysIn(boneCount, *dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Physics)) {}

AnimOutPhysIn::AnimOutPhysIn(int32_t boneCount, Qe::Allocator::ICoreAllocator& allocator)
    : mAllocator(allocator),
      poseBuffer(NewPose(allocator, CheckedBoneCount(boneCount), "PoseBuffer")),
      localPoseBuffer(NewPose(allocator, boneCount, "LocalPoseBuffer")),
      mSize(boneCount) {}

AnimOutPhysIn::~AnimOutPhysIn() {
    mAllocator.Free(poseBuffer, sizeof(Mat) * size_t(mSize));
    mAllocator.Free(localPoseBuffer, sizeof(Mat) * size_t(mSize));
}

}  // namespace Vyk::Physics

namespace Vyk::Skater {

bool AnimOutPhysInAtts::AddAttrs(const MgAttributes& attributes) {
    bool all = true;
    for (const MgAttribute& a : attributes) all = Add(Zadivo::Attribute(Util::FastString<30>(a.mName), a.mVal)) && all;
    return all;
}

bool AnimOutPhysInAtts::AddAttrs(const Zadivo::Attributes& attributes) {
    bool all = true;
    for (const Zadivo::Attribute& a : attributes) all = Add(a) && all;
    return all;
}

}  // namespace Vyk::Skater
