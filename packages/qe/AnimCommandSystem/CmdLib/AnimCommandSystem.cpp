#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "ztmath/Scalar.h"

namespace AnimCmdSys {

using AnimCore::Anim_Tools;

void ACSParams::SetSQTMatrixMaximums(uint32_t fetch, uint32_t setSqt, uint32_t totalSqt, uint32_t setMatrix,
                                     uint32_t totalMatrix) {
    MaxFetchCommandsPerAnimEntity = fetch;
    MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity = setSqt;
    MaxTotalSQTCommandsPerAnimEntity = totalSqt;
    MaxSetNonRegisteredMatrixCommandsPerAnimEntity = setMatrix;
    MaxTotalMatrixCommandsPerAnimEntity = totalMatrix;
}

void ACSParams::SetSQTMatrixAverages(float fetch, float setSqt, float totalSqt, float setMatrix, float totalMatrix) {
    AverageFetchCommandsPerAnimEntity = fetch;
    AverageSetReplaceNonRegisteredSQTCommandsPerAnimEntity = setSqt;
    AverageTotalSQTCommandsPerAnimEntity = totalSqt;
    AverageSetNonRegisteredMatrixCommandsPerAnimEntity = setMatrix;
    AverageTotalMatrixCommandsPerAnimEntity = totalMatrix;
}

void ACSParams::SetSQTMatrixDefaultAverages() {
    SetSQTMatrixAverages(0.5f * float(MaxFetchCommandsPerAnimEntity),
                         0.5f * float(MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity),
                         0.5f * float(MaxTotalSQTCommandsPerAnimEntity),
                         0.5f * float(MaxSetNonRegisteredMatrixCommandsPerAnimEntity),
                         0.5f * float(MaxTotalMatrixCommandsPerAnimEntity));
}

Skeleton::Skeleton(const int32_t* parentsAndPartners, uint32_t nbBones, uint32_t trajNode,
                   xvectoralloc::XVectorAllocator* allocator) {
    mImpl.mNbBones = nbBones;
    mImpl.mTrajNode = trajNode;
    mImpl.mpvectorallocator = allocator;
    if (nbBones == 0 || !allocator || !parentsAndPartners) return;
    const uint64_t bytes = uint64_t(nbBones) * 2 * sizeof(int32_t);
    if (bytes > 0x7FFFFFFF) return;
    mImpl.mParents = static_cast<int32_t*>(allocator->PrivateAlloc(uint32_t(bytes), allocator->mAllocFlag, "AnimSkeleton"));
    if (mImpl.mParents) std::memcpy(mImpl.mParents, parentsAndPartners, size_t(bytes));
}

Skeleton::~Skeleton() {
    if (mImpl.mpvectorallocator) mImpl.mpvectorallocator->PrivateFree(mImpl.mParents);
}

class AnimCommandSystemImpl {
public:
    AnimCommandSystemImpl(const Skeleton* skel, uint32_t numChars, IFetchFrame* fetch,
                          xvectoralloc::XVectorAllocator* allocator, const ACSParams& params);
    ~AnimCommandSystemImpl();

    template <typename T> T* Take(uint64_t count, const char* name) {
        if (!mValid) return nullptr;
        const uint64_t bytes = count * sizeof(T);
        if (bytes == 0) return nullptr;
        if (bytes > 0x7FFFFFFF || mNumBlocks == kMaxBlocks) return mValid = false, nullptr;
        void* p = mpvectorallocator->PrivateAlloc(uint32_t(bytes), mpvectorallocator->mAllocFlag, name);
        if (!p) return mValid = false, nullptr;
        mBlocks[mNumBlocks++] = p;
        return static_cast<T*>(p);
    }

    // Checks common to every command: inside a set and a batch, in the immediate mode.
    uint32_t Gate() const {
        uint32_t err = 0;
        if (mInCommandSet <= 0 || mInCommands <= 0) err |= kErrNoCommands;
        if (mMode != IMMEDIATE || !mValid) err |= kErrCommandBuffer;
        return err;
    }
    // The gate of a command that combines the two poses on top of the stack.
    uint32_t TwoOperandGate() const {
        return Gate() | (mDataBuff.mSqtBuffList.mNum < 2 ? kErrNoCommands : 0u);
    }
    bool Fail(uint32_t err) {
        mErrorCode |= err;
        return mErrorCode != 0;
    }

    template <typename T>
    static T* At(const BufferTypeList& s, uint32_t entry, const PoseList<T>& dyn, const PoseList<T>& fixed) {
        return (s.mBufferType[entry] == FIXED ? fixed : dyn).mBuffers[s.mBufferId[entry]];
    }
    SQTExt* SqtAt(uint32_t entry) const {
        return At(mDataBuff.mSqtBuffList, entry, mDataBuff.mSqtArray, mDataBuff.mFixedSQTs);
    }
    Matrix* MatAt(uint32_t entry) const {
        return At(mDataBuff.mMatrixBuffList, entry, mDataBuff.mGlobalMatrices, mDataBuff.mFixedMatrices);
    }

    static bool Push(BufferTypeList& s, DataBufferTypes type, uint32_t id) {
        if (s.mNum >= s.mMax_Num) return false;
        s.mBufferType[s.mNum] = type;
        s.mBufferId[s.mNum] = id;
        if (++s.mNum > s.mCurrMax) s.mCurrMax = s.mNum;
        return true;
    }
    // Removes one entry; a dynamic one gives its buffer back (they are taken in stack order).
    template <typename List> static void Remove(BufferTypeList& s, uint32_t entry, List& dyn) {
        if (s.mBufferType[entry] == DYNAMIC && dyn.mNum > 0) --dyn.mNum;
        for (uint32_t i = entry + 1; i < s.mNum; ++i) s.mBufferType[i - 1] = s.mBufferType[i], s.mBufferId[i - 1] = s.mBufferId[i];
        --s.mNum;
    }
    void RemoveSqt(uint32_t entry) { Remove(mDataBuff.mSqtBuffList, entry, mDataBuff.mSqtArray); }
    void RemoveMat(uint32_t entry) { Remove(mDataBuff.mMatrixBuffList, entry, mDataBuff.mGlobalMatrices); }

    // A new dynamic buffer pushed on its stack, or null with the list's error bit and nothing changed.
    template <typename T> T* NextBuffer(PoseList<T>& l, BufferTypeList& stack, uint32_t err) {
        if (l.mNum >= l.mMax_Num || !Push(stack, DYNAMIC, l.mNum)) {
            Fail(err);
            return nullptr;
        }
        if (++l.mNum > l.mCurrMax) l.mCurrMax = l.mNum;
        return l.mBuffers[l.mNum - 1];
    }
    SQTExt* GetNextDataLoc() { return NextBuffer(mDataBuff.mSqtArray, mDataBuff.mSqtBuffList, kErrNoSQTBuffer); }
    Matrix* GetNextMLoc() { return NextBuffer(mDataBuff.mGlobalMatrices, mDataBuff.mMatrixBuffList, kErrNoMatrixBuffer); }

    // Blend, ChannelBlend and AddSQT: where the result goes, then the stack clean-up.
    template <typename Op> void TwoOperand(Op op) {
        BufferTypeList& s = mDataBuff.mSqtBuffList;
        const uint32_t b = s.mNum - 2, t = s.mNum - 1;
        const SQTExt* below = SqtAt(b);
        const SQTExt* top = SqtAt(t);
        if (s.mBufferType[b] == FIXED && s.mBufferType[t] == FIXED) {
            SQTExt* out = GetNextDataLoc();
            if (!out) return;
            op(below, top, out);
            RemoveSqt(b);
            RemoveSqt(b);
        } else if (s.mBufferType[b] == FIXED) {
            op(below, top, SqtAt(t));
            RemoveSqt(b);
        } else {
            op(below, top, SqtAt(b));
            RemoveSqt(t);
        }
    }

    static bool InWeightRange(float w) { return w >= -0.0001f && w <= 1.0001f; }

    Data mDataBuff;
    int32_t* mParents = nullptr;
    uint32_t mNbBones = 0, mTrajNode = 0;
    uint32_t mNumBonesInt = 0;
    IFetchFrame* mFetchSysHandle = nullptr;
    xvectoralloc::XVectorAllocator* mpvectorallocator = nullptr;
    SQTExt* mNBlendSQTPtrs[5] = {};
    int32_t mInCommandSet = 0, mInCommands = 0, mInitiatedCommands = 0;
    ACSMode mMode = IMMEDIATE;
    ACSFetchMode mFetchMode = FETCHBLEND;
    uint32_t mErrorCode = 0;
    Matrix* workBuffer = nullptr;
    bool mValid = true;

    static constexpr uint32_t kMaxBlocks = 16;
    void* mBlocks[kMaxBlocks] = {};
    uint32_t mNumBlocks = 0;
};

AnimCommandSystemImpl::AnimCommandSystemImpl(const Skeleton* skel, uint32_t numChars, IFetchFrame* fetch,
                                             xvectoralloc::XVectorAllocator* allocator, const ACSParams& params)
    : mFetchSysHandle(fetch), mpvectorallocator(allocator), mMode(params.mode),
      mFetchMode(params.fetchmode == ALL_FETCHES ? FETCHBLEND : params.fetchmode) {
    if (!allocator || !skel || !skel->IsValid() || skel->NbBones() == 0 || numChars == 0) {
        mValid = false;
        return;
    }
    mNbBones = skel->NbBones();
    mTrajNode = skel->TrajNode();
    mNumBonesInt = 4 * ((mNbBones + 3) / 4) + 4;
    mParents = Take<int32_t>(uint64_t(mNbBones) * 2, "AnimCmdSkeleton");
    if (mParents) std::memcpy(mParents, skel->Parents(), size_t(mNbBones) * 2 * sizeof(int32_t));

    uint32_t totalSqt = params.MaxTotalSQTCommandsPerAnimEntity < 2 ? 2 : params.MaxTotalSQTCommandsPerAnimEntity;
    if (totalSqt > 2) totalSqt = uint32_t((double(totalSqt) + 1.0) * 0.5);
    const uint32_t dynSqt = totalSqt * numChars;
    const uint32_t dynMat = (params.MaxTotalMatrixCommandsPerAnimEntity + 1) / 2 * numChars;
    const uint32_t regSqt = params.MaxRegisteredSQTBuffers;
    const uint32_t regMat = params.MaxRegisteredMatrixBuffers;
    const bool storage = mMode != CMDBUFFERNOEVAL;

    Data& d = mDataBuff;
    d.mNumBones = mNumBonesInt;
    d.mNumExtBones = mNbBones;
    d.mNumChars = numChars;
    d.mpvectorallocator = allocator;

    auto makeList = [&](auto& l, uint32_t count, bool withStorage, const char* name) {
        using T = std::remove_pointer_t<std::remove_pointer_t<decltype(l.mBuffers)>>;
        l.mMax_Num = count;
        if (count == 0) return;
        l.mBuffers = Take<T*>(count, name);
        T* pool = withStorage ? Take<T>(uint64_t(count) * mNumBonesInt, name) : nullptr;
        if (!l.mBuffers) return;
        for (uint32_t i = 0; i < count; ++i) l.mBuffers[i] = pool ? pool + uint64_t(i) * mNumBonesInt : nullptr;
    };
    auto makeStack = [&](BufferTypeList& s, uint32_t count, const char* name) {
        s.mMax_Num = count;
        s.mBufferType = Take<DataBufferTypes>(count, name);
        s.mBufferId = Take<uint32_t>(count, name);
    };

    makeList(d.mSqtArray, dynSqt, storage, "AnimCmdSQTs");
    makeList(d.mGlobalMatrices, dynMat, storage, "AnimCmdMatrices");
    d.mNBlendList.mMax_Num = params.MaxNBlendCommandsPerAnimEntity * numChars;
    if (d.mNBlendList.mMax_Num) {
        d.mNBlendList.mCoefs = Take<float>(uint64_t(d.mNBlendList.mMax_Num) * 5, "AnimCmdNBlend");
        d.mNBlendList.mIds = Take<uint32_t>(uint64_t(d.mNBlendList.mMax_Num) * 5, "AnimCmdNBlend");
    }
    makeList(d.mFixedSQTs, regSqt, true, "AnimCmdFixedSQTs");
    makeList(d.mFixedMatrices, regMat, true, "AnimCmdFixedMatrices");
    if (mMode == IMMEDIATE) {
        makeStack(d.mSqtBuffList, dynSqt + regSqt / 2 + 1, "AnimCmdSQTStack");
        makeStack(d.mMatrixBuffList, dynMat + regSqt / 2 + 1, "AnimCmdMatrixStack");
        workBuffer = Take<Matrix>(mNumBonesInt, "AnimCmdWork");
    }
    if (!mValid) return;
    // Registered buffers read before registration hold the identity pose, never stale memory.
    for (uint32_t i = 0; i < regSqt; ++i)
        for (uint32_t b = 0; b < mNumBonesInt; ++b)
            d.mFixedSQTs.mBuffers[i][b] = SQTExt{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}

AnimCommandSystemImpl::~AnimCommandSystemImpl() {
    for (uint32_t i = mNumBlocks; i-- > 0;) mpvectorallocator->PrivateFree(mBlocks[i]);
}

AnimCommandSystem::AnimCommandSystem(const Skeleton* skel, uint32_t numChars, IFetchFrame* fetch, IJobScheduler*,
                                     xvectoralloc::XVectorAllocator* allocator, ACSParams params)
    : pImpl(new (std::nothrow) AnimCommandSystemImpl(skel, numChars, fetch, allocator, params)) {}

AnimCommandSystem::~AnimCommandSystem() { delete pImpl; }

bool AnimCommandSystem::IsValid() const { return pImpl && pImpl->mValid; }
const Data& AnimCommandSystem::GetData() const { return pImpl->mDataBuff; }
uint32_t AnimCommandSystem::GetPaddedBoneCount() const { return pImpl->mNumBonesInt; }

uint32_t AnimCommandSystem::RegisterFixedSQT(const SQTExt* pose) {
    if (!IsValid() || !pose) return kInvalidId;
    SQTList& l = pImpl->mDataBuff.mFixedSQTs;
    if (l.mNum >= l.mMax_Num) return kInvalidId;
    std::memcpy(l.mBuffers[l.mNum], pose, size_t(pImpl->mNbBones) * sizeof(SQTExt));
    if (++l.mNum > l.mCurrMax) l.mCurrMax = l.mNum;
    return l.mNum - 1;
}

void AnimCommandSystem::BeginCommandSet() { ++pImpl->mInCommandSet; }

void AnimCommandSystem::BeginCommands() {
    ++pImpl->mInCommands;
    pImpl->mErrorCode = 0;
}

uint32_t AnimCommandSystem::EndCommands() {
    Data& d = pImpl->mDataBuff;
    if (pImpl->mMode == IMMEDIATE) {
        d.mSqtBuffList.mNum = d.mSqtBuffList.mCurrMax = 0;
        d.mMatrixBuffList.mNum = d.mMatrixBuffList.mCurrMax = 0;
    }
    --pImpl->mInCommands;
    return pImpl->mErrorCode;
}

void AnimCommandSystem::EndCommandSet() {
    --pImpl->mInCommandSet;
    pImpl->mInitiatedCommands = pImpl->mInitiatedCommands < 0 ? 1 : pImpl->mInitiatedCommands + 1;
}

void AnimCommandSystem::Sync() {
    Data& d = pImpl->mDataBuff;
    d.mSqtArray.mNum = d.mSqtArray.mCurrMax = 0;
    d.mGlobalMatrices.mNum = d.mGlobalMatrices.mCurrMax = 0;
    d.mNBlendList.mNum = 0;
    d.mSqtBuffList.mNum = d.mSqtBuffList.mCurrMax = 0;
    d.mMatrixBuffList.mNum = d.mMatrixBuffList.mCurrMax = 0;
    --pImpl->mInitiatedCommands;
}

void AnimCommandSystem::FetchPose(uint32_t poseId) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (s.mFetchSysHandle ? 0u : kErrBadArgument))) return;
    SQTExt* out = s.GetNextDataLoc();
    if (out) s.mFetchSysHandle->GetSQTsForPose(poseId, out);
}

void AnimCommandSystem::Fetch(uint32_t clipId, float prevTime, float currTime, uint32_t loops, ACSFetchMode mode) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.Gate() | (s.mFetchSysHandle ? 0u : kErrBadArgument);
    if (currTime < prevTime && zt::math::fpu::detail::TruncToInt32(currTime + 0.5f) >= 2) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    if (mode == ALL_FETCHES) mode = s.mFetchMode;
    SQTExt* out = s.GetNextDataLoc();
    if (out) s.mFetchSysHandle->GetSQTs(clipId, prevTime, currTime, loops, mode == FETCHBLEND, out);
}

void AnimCommandSystem::SetSQT(const SQTExt* pose) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (pose ? 0u : kErrBadArgument))) return;
    SQTExt* out = s.GetNextDataLoc();
    if (out) std::memcpy(out, pose, size_t(s.mNbBones) * sizeof(SQTExt));
}

void AnimCommandSystem::SetSQTById(uint32_t registeredId) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (registeredId < s.mDataBuff.mFixedSQTs.mMax_Num ? 0u : kErrBadArgument))) return;
    if (!AnimCommandSystemImpl::Push(s.mDataBuff.mSqtBuffList, FIXED, registeredId)) s.Fail(kErrNoSQTBuffer);
}

void AnimCommandSystem::SetMatrix(const Matrix* pose) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (pose ? 0u : kErrBadArgument))) return;
    Matrix* out = s.GetNextMLoc();
    if (out) std::memcpy(static_cast<void*>(out), pose, size_t(s.mNbBones) * sizeof(Matrix));
}

void AnimCommandSystem::Blend(float w) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (!AnimCommandSystemImpl::InWeightRange(w)) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    const uint32_t n = s.mNbBones;
    s.TwoOperand([&](const SQTExt* b, const SQTExt* t, SQTExt* out) { Anim_Tools::Blend(n, b, t, w, out); });
}

void AnimCommandSystem::ChannelBlend(float w, bool weightFromBelow) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (!AnimCommandSystemImpl::InWeightRange(w)) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    const uint32_t n = s.mNbBones;
    s.TwoOperand([&](const SQTExt* b, const SQTExt* t, SQTExt* out) {
        Anim_Tools::ChannelBlend(n, b, t, w, weightFromBelow, out);
    });
}

void AnimCommandSystem::AddSQT(bool weightFromBelow, bool topIsBase) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (s.Fail(err)) return;
    const uint32_t n = s.mNbBones;
    s.TwoOperand([&](const SQTExt* b, const SQTExt* t, SQTExt* out) {
        // The additive operand is the first argument of the operation, the base the second.
        if (topIsBase) Anim_Tools::AddSQT(n, b, t, out, weightFromBelow);
        else Anim_Tools::AddSQT(n, t, b, out, !weightFromBelow);
    });
}

void AnimCommandSystem::NBlend(const float* coefs, uint32_t count) {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    uint32_t err = s.Gate();
    if (!coefs || count == 0 || count > 4) {
        err |= kErrBadArgument;
    } else {
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            if (!AnimCommandSystemImpl::InWeightRange(coefs[i])) err |= kErrBadArgument;
            sum += coefs[i];
        }
        if (!(sum >= 0.9999f && sum <= 1.0001f)) err |= kErrBadArgument;
        if (st.mNum < count) err |= kErrNoCommands;
    }
    if (s.Fail(err)) return;
    const uint32_t first = st.mNum - count;
    uint32_t resultEntry = kInvalidId;
    for (uint32_t i = 0; i < count; ++i) {
        s.mNBlendSQTPtrs[i] = s.SqtAt(first + i);
        if (resultEntry == kInvalidId && st.mBufferType[first + i] == DYNAMIC) resultEntry = first + i;
    }
    if (resultEntry == kInvalidId) {
        SQTExt* out = s.GetNextDataLoc();
        if (!out) return;
        Anim_Tools::NBlend(s.mNbBones, s.mNBlendSQTPtrs, coefs, count, out);
        for (uint32_t i = 0; i < count; ++i) s.RemoveSqt(first);
        return;
    }
    Anim_Tools::NBlend(s.mNbBones, s.mNBlendSQTPtrs, coefs, count, s.SqtAt(resultEntry));
    while (st.mNum > resultEntry + 1) s.RemoveSqt(st.mNum - 1);
    while (resultEntry > first) s.RemoveSqt(--resultEntry);
}

void AnimCommandSystem::Mirror(TrajectoryUse mode) {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    const uint32_t top = st.mNum - 1;
    const SQTExt* in = s.SqtAt(top);
    SQTExt* out = st.mBufferType[top] == FIXED ? s.GetNextDataLoc() : s.SqtAt(top);
    if (out) Anim_Tools::Mirror(s.mNbBones, s.mParents, in, out, mode);
}

void AnimCommandSystem::SQTtoLocal() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    Matrix* out = s.GetNextMLoc();
    if (!out) return;
    Anim_Tools::SQTtoLocal(s.mNbBones, out, s.SqtAt(st.mNum - 1));
    s.RemoveSqt(st.mNum - 1);
}

void AnimCommandSystem::Pose() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    Matrix* out = s.GetNextMLoc();
    if (!out) return;
    Anim_Tools::Pose(s.mNbBones, s.mParents, s.mTrajNode, out, s.SqtAt(st.mNum - 1));
    s.RemoveSqt(st.mNum - 1);
}

void AnimCommandSystem::LocaltoGlobal() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& mt = s.mDataBuff.mMatrixBuffList;
    if (s.Fail(s.Gate() | (mt.mNum < 1 ? kErrNoCommands : 0u))) return;
    const uint32_t top = mt.mNum - 1;
    const Matrix* in = s.MatAt(top);
    Matrix* out = mt.mBufferType[top] == FIXED ? s.GetNextMLoc() : s.MatAt(top);
    if (out) Anim_Tools::LocaltoGlobal(s.mNbBones, s.mParents, s.mTrajNode, in, out);
}

void AnimCommandSystem::PoseWithMatMult() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    BufferTypeList& mt = s.mDataBuff.mMatrixBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 || mt.mNum < 1 ? kErrNoCommands : 0u))) return;
    const uint32_t top = mt.mNum - 1;
    const Matrix* m = s.MatAt(top);
    Matrix* out = mt.mBufferType[top] == FIXED ? s.GetNextMLoc() : s.MatAt(top);
    if (!out) return;
    Anim_Tools::PoseWithMatMult(s.mNbBones, s.mParents, s.mTrajNode, out, s.SqtAt(st.mNum - 1), m, s.workBuffer);
    s.RemoveSqt(st.mNum - 1);
}

void AnimCommandSystem::ExtractSQT(SQTExt* out) {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (out ? 0u : kErrBadArgument) | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    std::memcpy(out, s.SqtAt(st.mNum - 1), size_t(s.mNbBones) * sizeof(SQTExt));
}

void AnimCommandSystem::ExtractMatrix(Matrix* out) {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& mt = s.mDataBuff.mMatrixBuffList;
    if (s.Fail(s.Gate() | (out ? 0u : kErrBadArgument) | (mt.mNum < 1 ? kErrNoCommands : 0u))) return;
    std::memcpy(static_cast<void*>(out), s.MatAt(mt.mNum - 1), size_t(s.mNbBones) * sizeof(Matrix));
}

}  // namespace AnimCmdSys
