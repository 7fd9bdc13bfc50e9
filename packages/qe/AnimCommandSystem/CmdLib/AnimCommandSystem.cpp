#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"

#include "AnimCommandSystem/CmdLib/AnimCommandSystemImpl.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "ztmath/Scalar.h"

namespace AnimCmdSys {

namespace {
// A weight as the 13-bit coefficient of a command word; clamped first, so a weight a hair below
// 0 that the range check lets through codes as 0 rather than wrapping to a full blend.
uint32_t CoefOf(float w) {
    const float c = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
    return uint32_t(std::floor(8191.0f * c));
}
}  // namespace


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
        if (mMode != IMMEDIATE) s.mNodeId = Take<uint16_t>(count, name);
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
    // The recorded modes keep the same operand stacks while recording, so buffer locations follow
    // the same rules in every mode.
    makeStack(d.mSqtBuffList, dynSqt + regSqt / 2 + 1, "AnimCmdSQTStack");
    makeStack(d.mMatrixBuffList, dynMat + regSqt / 2 + 1, "AnimCmdMatrixStack");
    if (mMode != CMDBUFFERNOEVAL) workBuffer = Take<Matrix>(mNumBonesInt, "AnimCmdWork");
    if (mMode != IMMEDIATE) MakeRecorder(params, numChars);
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
const cmdSys::CommandSystem& AnimCommandSystem::GetCommandSystem() const { return pImpl->mCommandSys; }
const UsageMonitor& AnimCommandSystem::GetUsage() const { return pImpl->mUsage; }
uint32_t AnimCommandSystem::GetNumRoots() const { return pImpl->mNumRoots; }
uint32_t AnimCommandSystem::GetMaxCmdInfoSize() const { return pImpl->mMaxCmdInfoSize; }

void AnimCommandSystem::SetCmdBufferStore(void* store, uint32_t* size) {
    pImpl->mpBufferMemStore = store;
    pImpl->mpBufferMemSize = size;
}

bool AnimCommandSystem::LoadCmdBufferInfo(const void* image, uint32_t bytes, const CallerBuffer* buffers, uint32_t count) {
    return IsValid() && pImpl->Recording() && image && (buffers || count == 0) &&
           pImpl->LoadImage(static_cast<const uint8_t*>(image), bytes, buffers, count);
}
uint32_t AnimCommandSystem::GetNumCallerBuffers() const { return IsValid() ? pImpl->mNumCallerBuffers : 0; }
AnimCommandSystem::CallerBuffer AnimCommandSystem::GetCallerBuffer(uint32_t i) const {
    if (!IsValid() || i >= pImpl->mNumCallerBuffers) return {};
    return {pImpl->mCallerBuffers[i], pImpl->mCallerKinds[i]};
}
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
    if (pImpl->Recording()) pImpl->BeginRecordedBatch();
}

uint32_t AnimCommandSystem::EndCommands() {
    Data& d = pImpl->mDataBuff;
    if (pImpl->Recording()) pImpl->EndRecordedBatch();
    d.mSqtBuffList.mNum = d.mSqtBuffList.mCurrMax = 0;
    d.mMatrixBuffList.mNum = d.mMatrixBuffList.mCurrMax = 0;
    --pImpl->mInCommands;
    return pImpl->mErrorCode;
}

void AnimCommandSystem::EndCommandSet() {
    if (pImpl->Recording()) pImpl->EndRecordedSet();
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
    if (pImpl->Recording()) pImpl->ClearRecording();
    --pImpl->mInitiatedCommands;
}

void AnimCommandSystem::FetchPose(uint32_t poseId) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (s.mFetchSysHandle ? 0u : kErrBadArgument))) return;
    if (s.Recording()) return s.RecordFetch(true, poseId, 0.0f, 0.0f, false);
    SQTExt* out = s.GetNextDataLoc();
    if (out) s.mFetchSysHandle->GetSQTsForPose(poseId, out);
}

void AnimCommandSystem::Fetch(uint32_t clipId, float prevTime, float currTime, uint32_t loops, ACSFetchMode mode) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.Gate() | (s.mFetchSysHandle ? 0u : kErrBadArgument);
    if (currTime < prevTime && zt::math::fpu::detail::TruncToInt32(currTime + 0.5f) >= 2) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    if (mode == ALL_FETCHES) mode = s.mFetchMode;
    if (s.Recording()) return s.RecordFetch(false, clipId, prevTime, currTime, mode == FETCHBLEND);
    SQTExt* out = s.GetNextDataLoc();
    if (out) s.mFetchSysHandle->GetSQTs(clipId, prevTime, currTime, loops, mode == FETCHBLEND, out);
}

void AnimCommandSystem::SetSQT(const SQTExt* pose) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (pose ? 0u : kErrBadArgument))) return;
    if (s.Recording()) return s.RecordSet(pose, false);
    SQTExt* out = s.GetNextDataLoc();
    if (out) std::memcpy(out, pose, size_t(s.mNbBones) * sizeof(SQTExt));
}

void AnimCommandSystem::SetSQTById(uint32_t registeredId) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (registeredId < s.mDataBuff.mFixedSQTs.mMax_Num ? 0u : kErrBadArgument))) return;
    if (s.Recording()) return s.RecordSetById(registeredId);
    if (!AnimCommandSystemImpl::Push(s.mDataBuff.mSqtBuffList, FIXED, registeredId)) s.Fail(kErrNoSQTBuffer);
}

void AnimCommandSystem::SetMatrix(const Matrix* pose) {
    AnimCommandSystemImpl& s = *pImpl;
    if (s.Fail(s.Gate() | (pose ? 0u : kErrBadArgument))) return;
    if (s.Recording()) return s.RecordSet(pose, true);
    Matrix* out = s.GetNextMLoc();
    if (out) std::memcpy(static_cast<void*>(out), pose, size_t(s.mNbBones) * sizeof(Matrix));
}

void AnimCommandSystem::Blend(float w) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (!AnimCommandSystemImpl::InWeightRange(w)) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    if (s.Recording()) return s.RecordTwoOperand(kCmdBlend, CoefOf(w), 0, false);
    const uint32_t n = s.mNbBones;
    s.TwoOperand([&](const SQTExt* b, const SQTExt* t, SQTExt* out) { Anim_Tools::Blend(n, b, t, w, out); });
}

void AnimCommandSystem::ChannelBlend(float w, bool weightFromBelow) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (!AnimCommandSystemImpl::InWeightRange(w)) err |= kErrBadArgument;
    if (s.Fail(err)) return;
    if (s.Recording()) return s.RecordTwoOperand(kCmdChannelBlend, CoefOf(w), weightFromBelow ? 1 : 0, false);
    const uint32_t n = s.mNbBones;
    s.TwoOperand([&](const SQTExt* b, const SQTExt* t, SQTExt* out) {
        Anim_Tools::ChannelBlend(n, b, t, w, weightFromBelow, out);
    });
}

void AnimCommandSystem::AddSQT(bool weightFromBelow, bool topIsBase) {
    AnimCommandSystemImpl& s = *pImpl;
    uint32_t err = s.TwoOperandGate();
    if (s.Fail(err)) return;
    // The additive operand is A, the base B; with topIsBase A is below.
    if (s.Recording()) return s.RecordTwoOperand(kCmdAddSQT, 0, (topIsBase ? weightFromBelow : !weightFromBelow) ? 1 : 0, !topIsBase);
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
    if (s.Recording()) return s.RecordNBlend(coefs, count);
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
    if (s.Recording()) return s.RecordMirror(mode);
    const uint32_t top = st.mNum - 1;
    const SQTExt* in = s.SqtAt(top);
    SQTExt* out = st.mBufferType[top] == FIXED ? s.GetNextDataLoc() : s.SqtAt(top);
    if (out) Anim_Tools::Mirror(s.mNbBones, s.mParents, in, out, mode);
}

void AnimCommandSystem::SQTtoLocal() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    if (s.Recording()) return s.RecordToMatrix(kCmdSQTtoLocal);
    Matrix* out = s.GetNextMLoc();
    if (!out) return;
    Anim_Tools::SQTtoLocal(s.mNbBones, out, s.SqtAt(st.mNum - 1));
    s.RemoveSqt(st.mNum - 1);
}

void AnimCommandSystem::Pose() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& st = s.mDataBuff.mSqtBuffList;
    if (s.Fail(s.Gate() | (st.mNum < 1 ? kErrNoCommands : 0u))) return;
    if (s.Recording()) return s.RecordToMatrix(kCmdPose);
    Matrix* out = s.GetNextMLoc();
    if (!out) return;
    Anim_Tools::Pose(s.mNbBones, s.mParents, s.mTrajNode, out, s.SqtAt(st.mNum - 1));
    s.RemoveSqt(st.mNum - 1);
}

void AnimCommandSystem::LocaltoGlobal() {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& mt = s.mDataBuff.mMatrixBuffList;
    if (s.Fail(s.Gate() | (mt.mNum < 1 ? kErrNoCommands : 0u))) return;
    if (s.Recording()) return s.RecordLocaltoGlobal();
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
    if (s.Recording()) return s.RecordPoseWithMatMult();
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
    if (s.Recording()) return s.RecordExtract(out, false);
    std::memcpy(out, s.SqtAt(st.mNum - 1), size_t(s.mNbBones) * sizeof(SQTExt));
}

void AnimCommandSystem::ExtractMatrix(Matrix* out) {
    AnimCommandSystemImpl& s = *pImpl;
    BufferTypeList& mt = s.mDataBuff.mMatrixBuffList;
    if (s.Fail(s.Gate() | (out ? 0u : kErrBadArgument) | (mt.mNum < 1 ? kErrNoCommands : 0u))) return;
    if (s.Recording()) return s.RecordExtract(out, true);
    std::memcpy(static_cast<void*>(out), s.MatAt(mt.mNum - 1), size_t(s.mNbBones) * sizeof(Matrix));
}

}  // namespace AnimCmdSys
