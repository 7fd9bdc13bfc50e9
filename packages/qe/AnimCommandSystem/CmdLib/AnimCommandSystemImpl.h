#pragma once
// The pose command system's state, shared by the immediate mode (AnimCommandSystem.cpp) and the
// recorded modes (RecordedMode.cpp). Not for users of the command system.

#include <cstring>
#include <new>
#include <type_traits>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"

namespace AnimCmdSys {

using AnimCore::Anim_Tools;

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

    // Checks common to every command: inside a set and a batch, on a system that was made.
    uint32_t Gate() const {
        uint32_t err = 0;
        if (mInCommandSet <= 0 || mInCommands <= 0) err |= kErrNoCommands;
        if (!mValid) err |= kErrCommandBuffer;
        return err;
    }
    bool Recording() const { return mMode != IMMEDIATE; }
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
        if (s.mNodeId) s.mNodeId[s.mNum] = kNoNode;
        if (++s.mNum > s.mCurrMax) s.mCurrMax = s.mNum;
        return true;
    }
    // Removes one entry; a dynamic one gives its buffer back (they are taken in stack order).
    template <typename List> static void Remove(BufferTypeList& s, uint32_t entry, List& dyn) {
        if (s.mBufferType[entry] == DYNAMIC && dyn.mNum > 0) --dyn.mNum;
        for (uint32_t i = entry + 1; i < s.mNum; ++i)
            s.mBufferType[i - 1] = s.mBufferType[i], s.mBufferId[i - 1] = s.mBufferId[i];
        if (s.mNodeId)
            for (uint32_t i = entry + 1; i < s.mNum; ++i) s.mNodeId[i - 1] = s.mNodeId[i];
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
    // The recorded modes' form: the new buffer's index (the pools of CMDBUFFERNOEVAL have no storage).
    template <typename T> bool NextId(PoseList<T>& l, BufferTypeList& stack, uint32_t err, uint32_t& id) {
        if (l.mNum >= l.mMax_Num || !Push(stack, DYNAMIC, l.mNum)) {
            Fail(err);
            return false;
        }
        id = l.mNum;
        if (++l.mNum > l.mCurrMax) l.mCurrMax = l.mNum;
        return true;
    }
    bool NewSqtId(uint32_t& id) { return NextId(mDataBuff.mSqtArray, mDataBuff.mSqtBuffList, kErrNoSQTBuffer, id); }
    bool NewMatId(uint32_t& id) { return NextId(mDataBuff.mGlobalMatrices, mDataBuff.mMatrixBuffList, kErrNoMatrixBuffer, id); }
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

    // ---- Recorded modes (RecordedMode.cpp)
    struct Ref {
        DataBufferTypes type;
        uint32_t id;
        uint16_t node;
        bool Fixed() const { return type == FIXED; }
    };
    static Ref RefAt(const BufferTypeList& s, uint32_t entry) { return {s.mBufferType[entry], s.mBufferId[entry], s.mNodeId[entry]}; }
    void MakeRecorder(const ACSParams& params, uint32_t numChars);
    // The recorded-mode checks of a command: room for its word and its usage counter.
    bool RecordGate(uint16_t* counter, uint16_t limit);
    void Append(const Command& c, const Ref* inputs, uint32_t nbInputs, BufferTypeList* result);
    static constexpr uint8_t kCallerMatrix = AnimCommandSystem::kCallerMatrix;
    static constexpr uint8_t kCallerWritable = AnimCommandSystem::kCallerWritable;
    uint32_t AddCallerBuffer(const void* p, uint8_t kind);  // kInvalidId when the table is full
    void RecordTwoOperand(uint32_t type, uint32_t coef, uint32_t start, bool swapInputs);
    void RecordNBlend(const float* coefs, uint32_t count);
    void RecordFetch(bool isPose, uint32_t id, float prevTime, float currTime, bool blend);
    void RecordSet(const void* pose, bool matrix);
    void RecordSetById(uint32_t id);
    void RecordMirror(TrajectoryUse mode);
    void RecordToMatrix(uint32_t type);  // Pose, SQTtoLocal
    void RecordLocaltoGlobal();
    void RecordPoseWithMatMult();
    void RecordExtract(void* out, bool matrix);
    void BeginRecordedBatch();
    void EndRecordedBatch();
    void EndRecordedSet();
    void ClearRecording();
    void Evaluate();
    void Execute(const Command& c);
    SQTExt* Sqt(uint32_t id, bool fixed) const { return (fixed ? mDataBuff.mFixedSQTs : mDataBuff.mSqtArray).mBuffers[id]; }
    Matrix* Mat(uint32_t id, bool fixed) const {
        return (fixed ? mDataBuff.mFixedMatrices : mDataBuff.mGlobalMatrices).mBuffers[id];
    }
    uint32_t WriteImage(uint8_t* out) const;
    bool LoadImage(const uint8_t* image, uint32_t bytes, const AnimCommandSystem::CallerBuffer* buffers, uint32_t count);

    cmdSys::CommandSystem mCommandSys;
    UsageMonitor mUsage;
    uint16_t* mRootList = nullptr;
    uint32_t mNumRoots = 0, mMaxRoots = 0;
    const void** mCallerBuffers = nullptr;  // what data commands' mDataPtr indexes
    uint8_t* mCallerKinds = nullptr;
    uint32_t mNumCallerBuffers = 0, mMaxCallerBuffers = 0;  // emptied by Sync
    void* mpBufferMemStore = nullptr;
    uint32_t* mpBufferMemSize = nullptr;
    uint32_t mMaxCmdInfoSize = 0;
    int16_t mBeginCommandsNodeId = -1;
    uint8_t* mExtractRecords = nullptr;     // the fetch engine's records
    CommandNode* mLoadNodes = nullptr;      // a loaded image's graph, built before it is accepted
    struct BatchStart {
        uint32_t cmds, nodes, sqt, sqtMax, mat, matMax, nblend, callers;
        UsageMonitor usage;
    } mBatchStart{};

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

    static constexpr uint32_t kMaxBlocks = 40;
    void* mBlocks[kMaxBlocks] = {};
    uint32_t mNumBlocks = 0;
};

}  // namespace AnimCmdSys
