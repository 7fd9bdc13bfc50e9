#include "Zadivo/TreeNodes.h"

#include <cstdint>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Zadivo {

namespace {

using Name36 = Util::FastString<36>;
using Name30 = Util::FastString<30>;

Qe::Allocator::ICoreAllocator* AnimAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim)
                      : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

// Blocks start at a 16-byte boundary, so the payload's place follows from the header's address.
template <typename T>
const T* PayloadOf(const DataHeaderSt* h) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(h) + sizeof(DataHeaderSt) + 15u) & ~uintptr_t(15u);
    return reinterpret_cast<const T*>(at);
}

const Util::StoredFastString<36>* Names36(const void* base, uint32_t offset) {
    return reinterpret_cast<const Util::StoredFastString<36>*>(static_cast<const uint8_t*>(base) + offset);
}

// One recursive build. Chunk tables were checked when the block was indexed, so names are read
// in place. The chunks on the current path are kept to refuse a cycle; their number is bounded
// by the database's animations, since no chunk appears twice on a path.
class TreeBuilder {
public:
    enum class Result { Built, Missing, Failed };

    TreeBuilder(const DataBase& db, AnimPool& pool, const ConstructionMap* map) : mDb(db), mPool(pool), mMap(map) {}

    Result Build(const Name36& name, Animation*& out) {
        out = nullptr;
        DataHeaderSt* chunk = mDb.GetClipByName(name);
        if (!chunk) return Result::Missing;
        for (uint32_t i = 0; i < mDepth; ++i)
            if (mPath[i] == chunk) return Result::Failed;
        if (mDepth == kMaxDepth) return Result::Failed;
        mPath[mDepth++] = chunk;
        const Result r = BuildChunk(chunk, out);
        --mDepth;
        return r;
    }

private:
    static constexpr uint32_t kMaxDepth = 64;

    Result BuildChunk(DataHeaderSt* chunk, Animation*& out) {
        switch (uint32_t(chunk->mType)) {
            case kChunkClip: {
                if (!mPool.CanPush<Clip>()) return Result::Failed;
                Clip* clip = mPool.Push<Clip>();
                clip->Init(chunk, 1.0f, 0.0f);
                out = clip;
                return Result::Built;
            }
            case kChunkPhaseBlend: {
                const PhaseBlendData* d = PayloadOf<PhaseBlendData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n < 2 || n > PhaseBlend::kMaxChildren || !mPool.CanPush<PhaseBlend>()) return Result::Failed;
                PhaseBlend* node = mPool.Push<PhaseBlend>(d->mBlendAttributeName.Get());
                const auto* names = Names36(d, 36);
                for (uint32_t i = 0; i < n; ++i) {
                    Animation* child = nullptr;
                    if (Build(names[i].Get(), child) != Result::Built) return Result::Failed;
                    node->AddChild(child);
                }
                out = node;
                return Result::Built;
            }
            case kChunkBlendSpace: {
                const BlendSpaceData* d = PayloadOf<BlendSpaceData>(chunk);
                if (!mPool.CanPush<BlendSpace>()) return Result::Failed;
                BlendSpace* node = mPool.Push<BlendSpace>();
                if (!node->Init(chunk)) return Result::Failed;
                const auto* names = Names36(d, d->mAnimationNamesOffset);
                for (uint32_t i = 0; i < node->GetNbClips(); ++i) {
                    Animation* child = nullptr;
                    // A missing clip is kept as null; anything else that fails, fails the tree.
                    if (Build(names[i].Get(), child) == Result::Failed) return Result::Failed;
                    node->SetClip(i, child);
                }
                out = node;
                return Result::Built;
            }
            case kChunkSwitch: {
                const SwitchNodeData* d = PayloadOf<SwitchNodeData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n == 0) return Result::Failed;
                uint32_t pick = 0;
                const Name30* value = mMap ? mMap->Find(d->mSwitchKey.Get()) : nullptr;
                if (value) {
                    const auto* values =
                        reinterpret_cast<const Util::StoredFastString<30>*>(reinterpret_cast<const uint8_t*>(d) + d->mAttrValuesOffset);
                    for (uint32_t i = 0; i < n; ++i)
                        if (values[i].Get() == *value) {
                            pick = i;
                            break;
                        }
                }
                return Build(Names36(d, d->mChildrenOffset)[pick].Get(), out);
            }
            case kChunkSequence: {
                const SequenceNodeData* d = PayloadOf<SequenceNodeData>(chunk);
                const uint32_t n = d->mNbChildren;
                if (n > kMaxSequenceChildren || !mPool.CanPush<SequenceNode>()) return Result::Failed;
                SequenceNode* node = mPool.Push<SequenceNode>();
                node->SetLooping(uint32_t(d->mIsLooping) != 0);
                const auto* names = Names36(d, 4);
                for (uint32_t i = 0; i < n; ++i) {
                    Animation* child = nullptr;
                    // A sequence plays each child in turn, so a missing one cannot be skipped.
                    if (Build(names[i].Get(), child) != Result::Built) return Result::Failed;
                    node->SequenceChild(child);
                }
                out = node;
                return Result::Built;
            }
            default: return Result::Missing;
        }
    }

    const DataBase& mDb;
    AnimPool& mPool;
    const ConstructionMap* mMap;
    const DataHeaderSt* mPath[kMaxDepth] = {};
    uint32_t mDepth = 0;
};

}  // namespace

Animation* DataBase::GetAnimTree(AnimPool& pool, const Util::FastString<36>& name, const ConstructionMap* map) const {
    const uint32_t before = pool.GetNbElements();
    TreeBuilder builder(*this, pool, map);
    Animation* root = nullptr;
    if (builder.Build(name, root) == TreeBuilder::Result::Built) return root;
    while (pool.GetNbElements() > before) pool.Pop();  // a failed build leaves nothing behind
    return nullptr;
}

bool ConstructionMap::Set(const Name30& key, const Name30& value) {
    for (uint32_t i = 0; i < mSize; ++i)
        if (mKeys[i] == key) {
            mValues[i] = value;
            return true;
        }
    if (mSize == kCapacity) return false;
    mKeys[mSize] = key;
    mValues[mSize++] = value;
    return true;
}

const Name30* ConstructionMap::Find(const Name30& key) const {
    for (uint32_t i = 0; i < mSize; ++i)
        if (mKeys[i] == key) return &mValues[i];
    return nullptr;
}

void Clip::Init(DataHeaderSt* header, float speed, float time) {
    mClipHeader = header;
    const AnimationData* d = PayloadOf<AnimationData>(header);
    mNbFrames = d->mNbFrames;
    mLoopingAnim = ((uint32_t(d->mBitField) >> 28) & 1) ? 1 : 0;
    mFps = d->mFPS;
    mBaseSpeed = d->mBaseSpeed;
    mNumLoops = 0;
    mOldTime = time;
    SetSpeed(speed);
    SetTime(time);
    mLength = FrameToTime(mNbFrames - 1.0f);
}

void Clip::SetSpeed(float s) {
    const float scale = (mBaseSpeed * mSpeed) / (mBaseSpeed * s);
    mTime *= scale, mOldTime *= scale;
    mSpeed = s;
    mLength = FrameToTime(mNbFrames - 1.0f);
}

bool PhaseBlend::AddChild(Animation* child) {
    if (mNbChildren == kMaxChildren) return false;
    mChildren[mNbChildren++] = {0.0f, child};
    if (mNbChildren == 1) mChild1 = child;
    if (mNbChildren == 2) mChild2 = child;
    return true;
}

void PhaseBlend::SetTime(float t) {
    const float length = GetLength();
    const float phase = length > 0.0f ? t / length : 0.0f;
    if (mChild1) mChild1->SetTime(phase * mChild1->GetLength());
    if (mChild2) mChild2->SetTime(phase * mChild2->GetLength());
    mTime = t;
}

void PhaseBlend::SetSpeed(float s) {
    const float length = GetLength();
    const float phase = GetTime() / (length > 0.0f ? length : 1.0f);
    for (uint32_t i = 0; i < mNbChildren; ++i) mChildren[i]._Animation->SetSpeed(s);
    const float l1 = mChild1 ? mChild1->GetLength() : 0.0f, l2 = mChild2 ? mChild2->GetLength() : 0.0f;
    mLength = mBlendCoef * l2 + (1.0f - mBlendCoef) * l1;
    SetTime(phase * GetLength());
}

BlendSpace::~BlendSpace() {
    if (mClips) AnimAllocator()->Free(mClips);
}

bool BlendSpace::Init(DataHeaderSt* header) {
    mHeader = header;
    mBSD = PayloadOf<BlendSpaceData>(header);
    const uint32_t n = mBSD->mNbAnimations;
    if (n) {
        mClips = static_cast<Animation**>(AnimAllocator()->Alloc(sizeof(Animation*) * n, "BlendSpace::mClips", 0, 16));
        if (!mClips) return false;
        for (uint32_t i = 0; i < n; ++i) mClips[i] = nullptr;
    }
    mNbClips = n;
    return true;
}

void BlendSpace::SetClip(uint32_t i, Animation* clip) {
    if (i < mNbClips) mClips[i] = clip;
}

void BlendSpace::SetSpeed(float s) {
    for (uint32_t i = 0; i < mNbClips; ++i)
        if (mClips[i]) mClips[i]->SetSpeed(s);
}

bool SequenceNode::SequenceChild(Animation* child) {
    if (mNbChildren == kMaxSequenceChildren) return false;
    mChildren[mNbChildren++] = child;
    return true;
}

void SequenceNode::SetSpeed(float s) {
    mSpeed = s;
    for (uint32_t i = 0; i < mNbChildren; ++i)
        if (mChildren[i]) mChildren[i]->SetSpeed(s);
}

}  // namespace Zadivo
