// The recorded modes: commands become words and graph nodes; EndCommandSet walks the graph and
// carries each word out; a set can be copied out as a memory image and loaded back.

#include <cmath>
#include <cstring>

#include "AnimCommandSystem/CmdLib/AnimCommandSystemImpl.h"

namespace AnimCmdSys {

// ---- Command words

CMDFORMATID Command::Format() const {
    const uint32_t t = Type();
    if (t == kCmdExtract || t == kCmdSet || t == kCmdUnused) return DataCmd;
    if (t == kCmdFetchPose || t == kCmdFetch) return FetchCmd;
    return t < 16 ? BasicCmd : InvalidCmd;
}

uint32_t Command::GetOutput() const { return Format() == FetchCmd ? FetchOutput() : Output(); }

bool Command::OutputIsRegistered() const {
    const uint32_t t = Type();
    return (t == kCmdSet || t == kCmdExtract || t > kCmdFetch) && (w0 & 1);
}

bool Command::MakesMatrix() const {
    const uint32_t t = Type();
    if (t >= kCmdPose && t <= kCmdLocaltoGlobal) return true;
    return (t == kCmdSet || t == kCmdExtract) && DataType() != SQTID;
}

Command Command::Basic(uint32_t type, uint32_t output, uint32_t coef, bool fixed1, bool fixed2, uint32_t in1,
                       uint32_t in2, uint32_t start) {
    Command c;
    c.w0 = Put(type, 27, 5) | Put(output, 15, 12) | Put(coef, 2, 13) | Put(fixed1, 1, 1) | Put(fixed2, 0, 1);
    c.w1 = Put(in1, 20, 12) | Put(in2, 8, 12) | Put(start, 0, 8);
    return c;
}

Command Command::Data(uint32_t type, uint32_t dataId, uint32_t dataType, uint32_t callback, uint32_t units, bool fixed,
                      uint32_t dataPtr) {
    Command c;
    c.w0 = Put(type, 27, 5) | Put(dataId, 15, 12) | Put(dataType, 13, 2) | Put(callback, 9, 4) | Put(units, 1, 8) |
           Put(fixed, 0, 1);
    c.w1 = dataPtr;
    return c;
}

bool Command::Fetch(uint32_t type, uint32_t guid, float prevTime, float currTime, uint32_t output, bool blend,
                    Command& out) {
    constexpr float kSameTime = 0.00068665f;
    if (!(prevTime >= 0.0f) || !(currTime >= 0.0f)) return false;
    const float prevField = std::floor(1456.35f * prevTime);
    if (prevField > 262143.0f) return false;
    const float p = prevField / 1456.35f;
    const bool loops = currTime < p - kSameTime;
    float d = currTime - p;
    if (std::fabs(d) <= kSameTime) d = 0.0f;
    const float delta = std::floor(1023.5f * (loops ? currTime : d));
    if (delta > 2047.0f) return false;
    out.w0 = Put(type, 27, 5) | Put(uint32_t(delta), 16, 11) | Put(guid, 0, 16);
    out.w1 = Put(uint32_t(prevField), 14, 18) | Put(output, 2, 12) | Put(blend, 1, 1) | Put(loops, 0, 1);
    return true;
}

// ---- Construction

void AnimCommandSystemImpl::MakeRecorder(const ACSParams& p, uint32_t n) {
    const uint32_t perChar = p.MaxTotalMatrixCommandsPerAnimEntity + p.MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity +
                             p.MaxNBlendCommandsPerAnimEntity + p.MaxTotalSQTCommandsPerAnimEntity;
    const uint32_t cap = perChar * n < kNoNode ? perChar * n : kNoNode - 1u;
    cmdSys::CommandSystem& cs = mCommandSys;
    cs.mMaxCmdsPerCharacter = perChar;
    cs.mCmdBuff.mMax_Num = cs.mCmdGraph.mMaxNodes = cap;
    cs.mCmdBuff.mCmdList = Take<Command>(cap, "AnimCmdWords");
    cs.mCmdGraph.mCmdNodeList = Take<CommandNode>(cap, "AnimCmdGraph");
    cs.mOutputTable = Take<uint16_t>(cap, "AnimCmdOutputs");
    mLoadNodes = Take<CommandNode>(cap, "AnimCmdLoadGraph");
    // Every node may be a root (extracts have no consumer), so the list holds them all.
    mMaxRoots = cap;
    mRootList = Take<uint16_t>(cap, "AnimCmdRoots");
    mMaxCallerBuffers = cap;
    mCallerBuffers = Take<const void*>(cap, "AnimCmdCallerBuffers");
    mCallerKinds = Take<uint8_t>(cap, "AnimCmdCallerBuffers");

    auto limit = [](double v) { return uint16_t(v <= 0.0 ? 0.0 : v >= 65535.0 ? 65535.0 : v); };
    mUsage.MaxFetches = limit(double(n) * p.MaxFetchCommandsPerAnimEntity);
    mUsage.MaxSetReplaceSQTCmds = limit(2.0 * n * p.MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity);
    mUsage.MaxOtherSQTNodes =
        limit(double(n) * ((double(p.MaxTotalSQTCommandsPerAnimEntity) - double(p.MaxFetchCommandsPerAnimEntity)) -
                           double(p.AverageSetReplaceNonRegisteredSQTCommandsPerAnimEntity)));
    mUsage.MaxSetMatrixCmds = limit(double(n) * p.MaxSetNonRegisteredMatrixCommandsPerAnimEntity);
    mUsage.MaxOtherMatrixCommands = limit(double(n) * (double(p.MaxTotalMatrixCommandsPerAnimEntity) -
                                                       double(p.MaxSetNonRegisteredMatrixCommandsPerAnimEntity)));

    // The fetch engine's records: one fetch's worth, since each fetch word is extracted at once.
    if (mMode == CMDBUFFER && mFetchSysHandle) {
        uint32_t maxExtracts = 0, recordSize = 0, perJob = 0, parts = 0;
        void* jobCode = nullptr;
        mFetchSysHandle->InitFetchSysForACS(maxExtracts, recordSize, perJob, parts, jobCode, false);
        mExtractRecords = Take<uint8_t>(uint64_t(parts ? parts : 1u) * (recordSize ? recordSize : 1u), "AnimCmdExtracts");
    }
    mMaxCmdInfoSize = 12 + 8 * cap + 2 * mMaxRoots + 40 * mDataBuff.mNBlendList.mMax_Num;
}

// ---- Recording

bool AnimCommandSystemImpl::RecordGate(uint16_t* counter, uint16_t limitValue) {
    const cmdSys::CommandSystem& cs = mCommandSys;
    if (cs.mCmdBuff.mNum >= cs.mCmdBuff.mMax_Num || cs.mCmdGraph.mNumNodes >= cs.mCmdGraph.mMaxNodes) {
        Fail(kErrCommandBuffer);
        return false;
    }
    if (counter && ++*counter > limitValue) {
        Fail(kErrCommandBuffer);
        return false;
    }
    return true;
}

void AnimCommandSystemImpl::Append(const Command& c, const Ref* inputs, uint32_t nbInputs, BufferTypeList* result) {
    cmdSys::CommandSystem& cs = mCommandSys;
    const uint32_t k = cs.mCmdGraph.mNumNodes;
    CommandNode node;
    node.cid = uint16_t(cs.mCmdBuff.mNum);
    // Registered operands are ready before the set starts: only computed ones are waited for.
    for (uint32_t i = 0; i < nbInputs; ++i)
        if (!inputs[i].Fixed() && inputs[i].node != kNoNode) {
            cs.mCmdGraph.mCmdNodeList[inputs[i].node].pid = int16_t(k);
            ++node.dependents;
        }
    cs.mCmdBuff.mCmdList[cs.mCmdBuff.mNum] = c;
    cs.mOutputTable[cs.mCmdBuff.mNum] = uint16_t(c.GetOutput());
    ++cs.mCmdBuff.mNum;
    cs.mCmdGraph.mCmdNodeList[k] = node;
    ++cs.mCmdGraph.mNumNodes;
    if (result && result->mNum) result->mNodeId[result->mNum - 1] = uint16_t(k);
}

uint32_t AnimCommandSystemImpl::AddCallerBuffer(const void* p, uint8_t kind) {
    if (mNumCallerBuffers >= mMaxCallerBuffers) return kInvalidId;
    mCallerBuffers[mNumCallerBuffers] = p;
    mCallerKinds[mNumCallerBuffers] = kind;
    return mNumCallerBuffers++;
}

void AnimCommandSystemImpl::RecordFetch(bool isPose, uint32_t id, float prevTime, float currTime, bool blend) {
    if (!RecordGate(&mUsage.NumFetches, mUsage.MaxFetches)) return;
    Command c;
    const bool fits = id <= 0xFFFF && Command::Fetch(isPose ? kCmdFetchPose : kCmdFetch, id, prevTime, currTime, 0, blend, c);
    if (Fail(fits ? 0u : kErrBadArgument)) return;
    uint32_t out;
    if (!NewSqtId(out)) return;
    c.w1 |= Command::Put(out, 2, 12);
    Append(c, nullptr, 0, &mDataBuff.mSqtBuffList);
}

void AnimCommandSystemImpl::RecordSet(const void* pose, bool matrix) {
    if (!RecordGate(matrix ? &mUsage.NumSetMatrixCmds : &mUsage.NumSetReplaceSQTCmds,
                    matrix ? mUsage.MaxSetMatrixCmds : mUsage.MaxSetReplaceSQTCmds))
        return;
    const uint32_t ptr = AddCallerBuffer(pose, matrix ? kCallerMatrix : 0);
    if (ptr == kInvalidId) {
        Fail(kErrCommandBuffer);
        return;
    }
    uint32_t out;
    if (!(matrix ? NewMatId(out) : NewSqtId(out))) return;
    Append(Command::Data(kCmdSet, out, matrix ? MATRIXID : SQTID, 0, 0, false, ptr), nullptr, 0,
           matrix ? &mDataBuff.mMatrixBuffList : &mDataBuff.mSqtBuffList);
}

void AnimCommandSystemImpl::RecordSetById(uint32_t id) {
    if (!RecordGate(nullptr, 0)) return;
    if (!Push(mDataBuff.mSqtBuffList, FIXED, id)) {
        Fail(kErrNoSQTBuffer);
        return;
    }
    Append(Command::Data(kCmdSet, id, SQTID, 0, 0, true, 0), nullptr, 0, &mDataBuff.mSqtBuffList);
}

void AnimCommandSystemImpl::RecordTwoOperand(uint32_t type, uint32_t coef, uint32_t start, bool swapInputs) {
    if (!RecordGate(&mUsage.NumOtherSQTNodes, mUsage.MaxOtherSQTNodes)) return;
    BufferTypeList& s = mDataBuff.mSqtBuffList;
    const uint32_t b = s.mNum - 2, t = s.mNum - 1;
    const Ref ins[2] = {RefAt(s, b), RefAt(s, t)};
    uint32_t out;
    if (ins[0].Fixed() && ins[1].Fixed()) {
        if (!NewSqtId(out)) return;
        RemoveSqt(b);
        RemoveSqt(b);
    } else if (ins[0].Fixed()) {
        out = ins[1].id;
        RemoveSqt(b);
    } else {
        out = ins[0].id;
        RemoveSqt(t);
    }
    const Ref& in1 = ins[swapInputs ? 1 : 0];
    const Ref& in2 = ins[swapInputs ? 0 : 1];
    Append(Command::Basic(type, out, coef, in1.Fixed(), in2.Fixed(), in1.id, in2.id, start), ins, 2, &s);
}

void AnimCommandSystemImpl::RecordNBlend(const float* coefs, uint32_t count) {
    if (!RecordGate(&mUsage.NumOtherSQTNodes, mUsage.MaxOtherSQTNodes)) return;
    NBlendList& nb = mDataBuff.mNBlendList;
    if (nb.mNum >= nb.mMax_Num) {
        Fail(kErrNoNBlendSlot);
        return;
    }
    BufferTypeList& st = mDataBuff.mSqtBuffList;
    const uint32_t first = st.mNum - count;
    Ref ins[4];
    uint32_t resultEntry = kInvalidId;
    for (uint32_t i = 0; i < count; ++i) {
        ins[i] = RefAt(st, first + i);
        if (resultEntry == kInvalidId && !ins[i].Fixed()) resultEntry = first + i;
    }
    // The result goes where the immediate mode puts it: the first computed operand, else a new buffer.
    uint32_t out;
    if (resultEntry == kInvalidId) {
        if (!NewSqtId(out)) return;
        for (uint32_t i = 0; i < count; ++i) RemoveSqt(first);
    } else {
        out = st.mBufferId[resultEntry];
        while (st.mNum > resultEntry + 1) RemoveSqt(st.mNum - 1);
        while (resultEntry > first) RemoveSqt(--resultEntry);
    }
    const uint32_t slot = nb.mNum++;
    for (uint32_t i = 0; i < 5; ++i) {
        nb.mIds[5 * slot + i] = i < count ? ins[i].id | (ins[i].Fixed() ? 0x80000000u : 0u) : 0u;
        nb.mCoefs[5 * slot + i] = i < count ? coefs[i] : 0.0f;
    }
    Append(Command::Basic(kCmdNBlend, out, 0, false, false, slot, count, 0), ins, count, &st);
}

void AnimCommandSystemImpl::RecordMirror(TrajectoryUse mode) {
    if (!RecordGate(&mUsage.NumOtherSQTNodes, mUsage.MaxOtherSQTNodes)) return;
    BufferTypeList& st = mDataBuff.mSqtBuffList;
    const Ref in = RefAt(st, st.mNum - 1);
    uint32_t out = in.id;
    if (in.Fixed() && !NewSqtId(out)) return;
    Append(Command::Basic(kCmdMirror, out, 0, in.Fixed(), false, in.id, mode, 0), &in, 1, &st);
}

void AnimCommandSystemImpl::RecordToMatrix(uint32_t type) {
    if (!RecordGate(&mUsage.NumOtherMatrixCommands, mUsage.MaxOtherMatrixCommands)) return;
    BufferTypeList& st = mDataBuff.mSqtBuffList;
    const Ref in = RefAt(st, st.mNum - 1);
    uint32_t out;
    if (!NewMatId(out)) return;
    RemoveSqt(st.mNum - 1);
    Append(Command::Basic(type, out, 0, in.Fixed(), false, in.id, 0, 0), &in, 1, &mDataBuff.mMatrixBuffList);
}

void AnimCommandSystemImpl::RecordLocaltoGlobal() {
    if (!RecordGate(&mUsage.NumOtherMatrixCommands, mUsage.MaxOtherMatrixCommands)) return;
    BufferTypeList& mt = mDataBuff.mMatrixBuffList;
    const Ref in = RefAt(mt, mt.mNum - 1);
    uint32_t out = in.id;
    if (in.Fixed() && !NewMatId(out)) return;
    Append(Command::Basic(kCmdLocaltoGlobal, out, 0, in.Fixed(), false, in.id, 0, 0), &in, 1, &mt);
}

void AnimCommandSystemImpl::RecordPoseWithMatMult() {
    if (!RecordGate(&mUsage.NumOtherMatrixCommands, mUsage.MaxOtherMatrixCommands)) return;
    BufferTypeList& st = mDataBuff.mSqtBuffList;
    BufferTypeList& mt = mDataBuff.mMatrixBuffList;
    const Ref ins[2] = {RefAt(st, st.mNum - 1), RefAt(mt, mt.mNum - 1)};
    uint32_t out = ins[1].id;
    if (ins[1].Fixed() && !NewMatId(out)) return;
    RemoveSqt(st.mNum - 1);
    Append(Command::Basic(kCmdPoseWithMatMult, out, 0, ins[0].Fixed(), ins[1].Fixed(), ins[0].id, ins[1].id, 0), ins, 2,
           &mt);
}

// An extract copies its operand when its turn comes: nodes run in recording order, so that is
// the operand's value at the moment of the extract. The operand stays on its stack.
void AnimCommandSystemImpl::RecordExtract(void* out, bool matrix) {
    if (!RecordGate(nullptr, 0)) return;
    const BufferTypeList& s = matrix ? mDataBuff.mMatrixBuffList : mDataBuff.mSqtBuffList;
    const Ref in = RefAt(s, s.mNum - 1);
    const uint32_t ptr = AddCallerBuffer(out, uint8_t((matrix ? kCallerMatrix : 0) | kCallerWritable));
    if (ptr == kInvalidId) {
        Fail(kErrCommandBuffer);
        return;
    }
    Append(Command::Data(kCmdExtract, in.id, matrix ? MATRIXID : SQTID, 0, 0, in.Fixed(), ptr), nullptr, 0, nullptr);
}

void AnimCommandSystemImpl::BeginRecordedBatch() {
    const cmdSys::CommandSystem& cs = mCommandSys;
    mBeginCommandsNodeId = int16_t(int32_t(cs.mCmdGraph.mNumNodes) - 1);
    const Data& d = mDataBuff;
    mBatchStart = {cs.mCmdBuff.mNum, cs.mCmdGraph.mNumNodes, d.mSqtArray.mNum, d.mSqtArray.mCurrMax,
                   d.mGlobalMatrices.mNum, d.mGlobalMatrices.mCurrMax, d.mNBlendList.mNum, mNumCallerBuffers, mUsage};
}

void AnimCommandSystemImpl::EndRecordedBatch() {
    cmdSys::CommandSystem& cs = mCommandSys;
    Data& d = mDataBuff;
    if (mErrorCode != 0) {
        // The failed batch goes whole: words, nodes, buffers, slots, caller buffers and counts.
        const BatchStart& b = mBatchStart;
        cs.mCmdBuff.mNum = b.cmds, cs.mCmdGraph.mNumNodes = b.nodes;
        d.mSqtArray.mNum = b.sqt, d.mSqtArray.mCurrMax = b.sqtMax;
        d.mGlobalMatrices.mNum = b.mat, d.mGlobalMatrices.mCurrMax = b.matMax;
        d.mNBlendList.mNum = b.nblend;
        mNumCallerBuffers = b.callers;
        mUsage = b.usage;
        return;
    }
    // Buffers written in this batch stay taken until the set is evaluated.
    d.mSqtArray.mNum = d.mSqtArray.mCurrMax;
    d.mGlobalMatrices.mNum = d.mGlobalMatrices.mCurrMax;
}

void AnimCommandSystemImpl::EndRecordedSet() {
    cmdSys::CommandGraph& g = mCommandSys.mCmdGraph;
    mNumRoots = 0;
    for (uint32_t k = 0; k < g.mNumNodes && mNumRoots < mMaxRoots; ++k)
        if (g.mCmdNodeList[k].pid < 0) mRootList[mNumRoots++] = g.mCmdNodeList[k].cid;
    if (mpBufferMemStore) {
        const uint32_t bytes = WriteImage(static_cast<uint8_t*>(mpBufferMemStore));
        if (mpBufferMemSize) *mpBufferMemSize = bytes;
        mpBufferMemStore = nullptr;
    }
    if (mMode == CMDBUFFER && mValid) Evaluate();
    mUsage.Clear();
}

void AnimCommandSystemImpl::ClearRecording() {
    mCommandSys.mCmdBuff.mNum = 0;
    mCommandSys.mCmdGraph.mNumNodes = 0;
    mNumRoots = 0;
    mNumCallerBuffers = 0;  // the buffers were the set's; a later image brings its own
    mUsage.Clear();
}

// ---- Evaluation

void AnimCommandSystemImpl::Evaluate() {
    cmdSys::CommandGraph& g = mCommandSys.mCmdGraph;
    const Command* words = mCommandSys.mCmdBuff.mCmdList;
    bool again = true;
    while (again) {
        again = false;
        for (uint32_t k = 0; k < g.mNumNodes; ++k) {
            CommandNode& node = g.mCmdNodeList[k];
            if (node.dependents != 0) continue;
            Execute(words[node.cid]);
            node.dependents = -1;
            if (node.pid >= 0) {
                --g.mCmdNodeList[node.pid].dependents;
                again = true;
            }
        }
    }
}

void AnimCommandSystemImpl::Execute(const Command& c) {
    const uint32_t n = mNbBones;
    switch (c.Type()) {
        case kCmdBlend:
            Anim_Tools::Blend(n, Sqt(c.Input1(), c.Input1Fixed()), Sqt(c.Input2(), c.Input2Fixed()),
                              float(c.InputCoef()) / 8191.0f, Sqt(c.Output(), false));
            break;
        case kCmdChannelBlend:
            Anim_Tools::ChannelBlend(n, Sqt(c.Input1(), c.Input1Fixed()), Sqt(c.Input2(), c.Input2Fixed()),
                                     float(c.InputCoef()) / 8191.0f, c.StartId() != 0, Sqt(c.Output(), false));
            break;
        case kCmdAddSQT:
            Anim_Tools::AddSQT(n, Sqt(c.Input1(), c.Input1Fixed()), Sqt(c.Input2(), c.Input2Fixed()),
                               Sqt(c.Output(), false), c.StartId() != 0);
            break;
        case kCmdNBlend: {
            const uint32_t slot = c.Input1(), count = c.Input2();
            const uint32_t* ids = mDataBuff.mNBlendList.mIds + 5 * slot;
            for (uint32_t i = 0; i < count; ++i) mNBlendSQTPtrs[i] = Sqt(ids[i] & 0x7FFFFFFFu, (ids[i] >> 31) != 0);
            Anim_Tools::NBlend(n, mNBlendSQTPtrs, mDataBuff.mNBlendList.mCoefs + 5 * slot, count, Sqt(c.Output(), false));
            break;
        }
        case kCmdMirror:
            Anim_Tools::Mirror(n, mParents, Sqt(c.Input1(), c.Input1Fixed()), Sqt(c.Output(), false),
                               TrajectoryUse(c.Input2()));
            break;
        case kCmdReplace: {
            const uint32_t start = c.StartId() < n ? c.StartId() : n;
            uint32_t count = uint32_t(160.0f * float(c.InputCoef()) / 8191.0f + 1.0f);
            if (count > n - start) count = n - start;
            Anim_Tools::ReplaceSQT(n, Sqt(c.Input1(), false), Sqt(c.Input2(), c.Input2Fixed()), c.Input1Fixed(), start,
                                   start, count, Sqt(c.Output(), false));
            break;
        }
        case kCmdUniformScale:
            Anim_Tools::UniformScaleSQT(n, mParents, mTrajNode, Sqt(c.Input1(), c.Input1Fixed()),
                                        float(c.InputCoef()) / 819.1f, c.Input2() != 0, c.StartId(), Sqt(c.Output(), false));
            break;
        case kCmdPose:
            Anim_Tools::Pose(n, mParents, mTrajNode, Mat(c.Output(), false), Sqt(c.Input1(), c.Input1Fixed()));
            break;
        case kCmdPoseWithMatMult:
            Anim_Tools::PoseWithMatMult(n, mParents, mTrajNode, Mat(c.Output(), false), Sqt(c.Input1(), c.Input1Fixed()),
                                        Mat(c.Input2(), c.Input2Fixed()), workBuffer);
            break;
        case kCmdSQTtoLocal:
            Anim_Tools::SQTtoLocal(n, Mat(c.Output(), false), Sqt(c.Input1(), c.Input1Fixed()));
            break;
        case kCmdLocaltoGlobal:
            Anim_Tools::LocaltoGlobal(n, mParents, mTrajNode, Mat(c.Input1(), c.Input1Fixed()), Mat(c.Output(), false));
            break;
        case kCmdSet: {
            if (c.FixedDataId()) break;  // a registered buffer is read where it is
            const uint32_t units = c.NumUnits() && c.NumUnits() < n ? c.NumUnits() : n;
            const void* src = mCallerBuffers[c.DataPtr()];
            if (c.DataType() != SQTID) std::memcpy(static_cast<void*>(Mat(c.DataId(), false)), src, units * sizeof(Matrix));
            else std::memcpy(Sqt(c.DataId(), false), src, units * sizeof(SQTExt));
            break;
        }
        case kCmdExtract: {
            void* dst = const_cast<void*>(mCallerBuffers[c.DataPtr()]);
            if (c.DataType() != SQTID) std::memcpy(dst, Mat(c.DataId(), c.FixedDataId()), n * sizeof(Matrix));
            else std::memcpy(dst, Sqt(c.DataId(), c.FixedDataId()), n * sizeof(SQTExt));
            break;
        }
        case kCmdFetchPose:
        case kCmdFetch: {
            if (!mFetchSysHandle || !mExtractRecords) break;
            const bool pose = c.Type() == kCmdFetchPose;
            const uint32_t count =
                mFetchSysHandle->FillExtractBuffers(pose, c.Guid(), c.GetPrevTime(), c.GetCurrTime(), c.Loops(), c.BensBit(),
                                                    Sqt(c.FetchOutput(), false), mExtractRecords, nullptr);
            mFetchSysHandle->ExecuteBatchedFetch(mExtractRecords, count);
            break;
        }
        default:
            break;
    }
}

// ---- Memory image: big-endian throughout

namespace {
void Put32(uint8_t*& p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    p += 4;
}
void Put16(uint8_t*& p, uint16_t v) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    p += 2;
}
uint32_t Get32(const uint8_t*& p) {
    const uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    p += 4;
    return v;
}
uint16_t Get16(const uint8_t*& p) {
    const uint16_t v = uint16_t((p[0] << 8) | p[1]);
    p += 2;
    return v;
}
}  // namespace

uint32_t AnimCommandSystemImpl::WriteImage(uint8_t* out) const {
    uint8_t* p = out;
    const cmdSys::CommandBuffer& b = mCommandSys.mCmdBuff;
    Put32(p, b.mNum);
    for (uint32_t i = 0; i < b.mNum; ++i) Put32(p, b.mCmdList[i].w0), Put32(p, b.mCmdList[i].w1);
    Put32(p, mNumRoots);
    for (uint32_t i = 0; i < mNumRoots; ++i) Put16(p, mRootList[i]);
    const NBlendList& nb = mDataBuff.mNBlendList;
    Put32(p, nb.mNum);
    for (uint32_t s = 0; s < nb.mNum; ++s) {
        for (uint32_t i = 0; i < 5; ++i) Put32(p, nb.mIds[5 * s + i]);
        for (uint32_t i = 0; i < 5; ++i) {
            uint32_t v;
            std::memcpy(&v, &nb.mCoefs[5 * s + i], 4);
            Put32(p, v);
        }
    }
    return uint32_t(p - out);
}

bool AnimCommandSystemImpl::LoadImage(const uint8_t* image, uint32_t bytes, const AnimCommandSystem::CallerBuffer* buffers,
                                      uint32_t count) {
    const cmdSys::CommandSystem& cs = mCommandSys;
    const Data& d = mDataBuff;
    const uint8_t* p = image;
    const uint8_t* end = image + bytes;
    auto room = [&](uint64_t n) { return uint64_t(end - p) >= n; };
    if (!room(4)) return false;
    const uint32_t nbWords = Get32(p);
    if (nbWords > cs.mCmdBuff.mMax_Num || !room(8ull * nbWords + 4)) return false;
    const uint8_t* words = p;
    p += 8ull * nbWords;
    const uint32_t nbRoots = Get32(p);
    if (nbRoots > mMaxRoots || !room(2ull * nbRoots + 4)) return false;
    const uint8_t* roots = p;
    p += 2ull * nbRoots;
    const uint32_t nbSlots = Get32(p);
    if (nbSlots > d.mNBlendList.mMax_Num || !room(40ull * nbSlots)) return false;
    const uint8_t* slots = p;
    if (count > mMaxCallerBuffers) return false;
    // The buffer a data word names: there, not null, and of the kind the word moves.
    auto callerIs = [&](uint32_t index, uint8_t kind, uint8_t mask) {
        return index < count && buffers[index].pointer && (buffers[index].kind & mask) == kind;
    };

    // Every id against the pools, every word's inputs against an earlier word that wrote them,
    // each result consumed at most once, and the usage limits as during recording.
    const uint32_t nSqt = d.mSqtArray.mMax_Num, nMat = d.mGlobalMatrices.mMax_Num;
    const uint32_t rSqt = d.mFixedSQTs.mMax_Num, rMat = d.mFixedMatrices.mMax_Num;
    constexpr uint32_t kMaxPool = 4096;  // 12-bit ids
    uint16_t lastSqt[kMaxPool], lastMat[kMaxPool];
    if (nSqt > kMaxPool || nMat > kMaxPool) return false;
    std::memset(lastSqt, 0xFF, sizeof(uint16_t) * nSqt);
    std::memset(lastMat, 0xFF, sizeof(uint16_t) * nMat);
    CommandNode* nodes = mLoadNodes;
    if (!nodes && nbWords) return false;
    UsageMonitor usage = mUsage;
    usage.Clear();
    uint32_t nbNodes = 0, maxSqt = 0, maxMat = 0;
    const uint8_t* w = words;
    auto slotId = [&](uint32_t slot, uint32_t i) {
        const uint8_t* q = slots + 40 * slot + 4 * i;
        return Get32(q);
    };
    for (uint32_t i = 0; i < nbWords; ++i) {
        Command c;
        c.w0 = Get32(w), c.w1 = Get32(w);
        if (c.w0 & 0x80000000u) continue;  // types 16 and above are skipped
        const uint32_t t = c.Type();
        struct In {
            uint32_t id;
            bool fixed, matrix;
        } ins[4];
        uint32_t nbIns = 0;
        bool outMatrix = c.MakesMatrix(), hasOut = true;
        uint32_t out = c.GetOutput();
        uint16_t* counter = nullptr;
        uint16_t limitValue = 0;
        switch (t) {
            case kCmdBlend:
            case kCmdChannelBlend:
            case kCmdAddSQT:
            case kCmdReplace:
                ins[nbIns++] = {c.Input1(), t != kCmdReplace && c.Input1Fixed(), false};
                ins[nbIns++] = {c.Input2(), c.Input2Fixed(), false};
                counter = &usage.NumOtherSQTNodes, limitValue = usage.MaxOtherSQTNodes;
                if (t == kCmdReplace && c.StartId() >= mNbBones) return false;
                break;
            case kCmdNBlend: {
                const uint32_t slot = c.Input1(), count = c.Input2();
                if (slot >= nbSlots || count == 0 || count > 4) return false;
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t id = slotId(slot, k);
                    ins[nbIns++] = {id & 0x7FFFFFFFu, (id >> 31) != 0, false};
                }
                counter = &usage.NumOtherSQTNodes, limitValue = usage.MaxOtherSQTNodes;
                break;
            }
            case kCmdMirror:
            case kCmdUniformScale:
                ins[nbIns++] = {c.Input1(), c.Input1Fixed(), false};
                if (t == kCmdMirror && c.Input2() > UseTrajectoryWithoutAdjtoChildren) return false;
                if (t == kCmdUniformScale && c.StartId() >= mNbBones) return false;
                counter = &usage.NumOtherSQTNodes, limitValue = usage.MaxOtherSQTNodes;
                break;
            case kCmdPose:
            case kCmdSQTtoLocal:
                ins[nbIns++] = {c.Input1(), c.Input1Fixed(), false};
                counter = &usage.NumOtherMatrixCommands, limitValue = usage.MaxOtherMatrixCommands;
                break;
            case kCmdLocaltoGlobal:
                ins[nbIns++] = {c.Input1(), c.Input1Fixed(), true};
                counter = &usage.NumOtherMatrixCommands, limitValue = usage.MaxOtherMatrixCommands;
                break;
            case kCmdPoseWithMatMult:
                ins[nbIns++] = {c.Input1(), c.Input1Fixed(), false};
                ins[nbIns++] = {c.Input2(), c.Input2Fixed(), true};
                counter = &usage.NumOtherMatrixCommands, limitValue = usage.MaxOtherMatrixCommands;
                break;
            case kCmdSet:
                if (c.FixedDataId()) {
                    if (c.DataType() != SQTID || c.DataId() >= rSqt) return false;
                    hasOut = false;
                    break;
                }
                // The buffer must hold the kind of pose the word copies.
                if (!callerIs(c.DataPtr(), outMatrix ? kCallerMatrix : 0, kCallerMatrix)) return false;
                counter = outMatrix ? &usage.NumSetMatrixCmds : &usage.NumSetReplaceSQTCmds;
                limitValue = outMatrix ? usage.MaxSetMatrixCmds : usage.MaxSetReplaceSQTCmds;
                break;
            case kCmdExtract:
                // Only a destination given to an extract, of the same kind, is written.
                if (!callerIs(c.DataPtr(), uint8_t((outMatrix ? kCallerMatrix : 0) | kCallerWritable), kCallerMatrix | kCallerWritable))
                    return false;
                ins[nbIns++] = {c.DataId(), c.FixedDataId(), outMatrix};
                hasOut = false;
                break;
            case kCmdFetchPose:
            case kCmdFetch:
                counter = &usage.NumFetches, limitValue = usage.MaxFetches;
                break;
            default:
                hasOut = false;  // type 15: nothing to do
                break;
        }
        if (counter && ++*counter > limitValue) return false;
        if (hasOut && out >= (outMatrix ? nMat : nSqt)) return false;
        CommandNode node;
        node.cid = uint16_t(i);
        for (uint32_t k = 0; k < nbIns; ++k) {
            const In& in = ins[k];
            if (in.id >= (in.fixed ? (in.matrix ? rMat : rSqt) : (in.matrix ? nMat : nSqt))) return false;
            if (in.fixed) continue;
            const uint16_t writer = (in.matrix ? lastMat : lastSqt)[in.id];
            if (writer == kNoNode) return false;  // read before any word wrote it
            if (t == kCmdExtract) continue;      // extracts run in order and consume nothing
            if (nodes[writer].pid >= 0) return false;  // a result has one consumer
            nodes[writer].pid = int16_t(nbNodes);
            ++node.dependents;
        }
        nodes[nbNodes] = node;
        if (hasOut) {
            (outMatrix ? lastMat : lastSqt)[out] = uint16_t(nbNodes);
            uint32_t& high = outMatrix ? maxMat : maxSqt;
            if (out + 1 > high) high = out + 1;
        }
        ++nbNodes;
    }
    for (uint32_t r = 0; r < nbRoots; ++r) {
        const uint8_t* q = roots + 2 * r;
        if (Get16(q) >= nbWords) return false;
    }

    // Accepted: the image replaces the set (the graph was rebuilt in place above).
    cmdSys::CommandSystem& m = mCommandSys;
    w = words;
    for (uint32_t i = 0; i < nbWords; ++i) {
        m.mCmdBuff.mCmdList[i].w0 = Get32(w);
        m.mCmdBuff.mCmdList[i].w1 = Get32(w);
        m.mOutputTable[i] = uint16_t(m.mCmdBuff.mCmdList[i].GetOutput());
    }
    m.mCmdBuff.mNum = nbWords;
    if (nbNodes) std::memcpy(m.mCmdGraph.mCmdNodeList, mLoadNodes, nbNodes * sizeof(CommandNode));
    m.mCmdGraph.mNumNodes = nbNodes;
    const uint8_t* q = roots;
    for (uint32_t r = 0; r < nbRoots; ++r) mRootList[r] = Get16(q);
    mNumRoots = nbRoots;
    Data& dd = mDataBuff;
    q = slots;
    for (uint32_t s = 0; s < nbSlots; ++s) {
        for (uint32_t i = 0; i < 5; ++i) dd.mNBlendList.mIds[5 * s + i] = Get32(q);
        for (uint32_t i = 0; i < 5; ++i) {
            const uint32_t v = Get32(q);
            std::memcpy(&dd.mNBlendList.mCoefs[5 * s + i], &v, 4);
        }
    }
    dd.mNBlendList.mNum = nbSlots;
    dd.mSqtArray.mNum = dd.mSqtArray.mCurrMax = maxSqt;
    dd.mGlobalMatrices.mNum = dd.mGlobalMatrices.mCurrMax = maxMat;
    dd.mSqtBuffList.mNum = dd.mSqtBuffList.mCurrMax = 0;
    dd.mMatrixBuffList.mNum = dd.mMatrixBuffList.mCurrMax = 0;
    mUsage = usage;
    for (uint32_t i = 0; i < count; ++i) mCallerBuffers[i] = buffers[i].pointer, mCallerKinds[i] = buffers[i].kind;
    mNumCallerBuffers = count;
    return true;
}

}  // namespace AnimCmdSys
