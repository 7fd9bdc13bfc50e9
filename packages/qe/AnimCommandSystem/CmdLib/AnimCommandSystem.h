#pragma once
// The pose command system: a character's pose described as a short program of commands (fetch,
// blend, add, mirror, convert, extract) run against pose buffers it owns. The immediate mode runs
// each command as it is issued; the recorded modes turn each into a command word and a graph node
// and evaluate the set at EndCommandSet (CMDBUFFER) or only keep it, to be copied out as a memory
// image and loaded back (CMDBUFFERNOEVAL). All memory is taken at construction; issuing commands
// allocates nothing. Failures are error bits gathered per batch: after the first failing command
// the rest of the batch does nothing, and a failed recorded batch is removed whole.

#include <cstdint>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "AnimCommandSystem/CmdLib/CommandBuffer.h"
#include "dizov/XVectorAllocator.h"

namespace AnimCmdSys {

enum ACSMode : uint32_t { IMMEDIATE = 0, CMDBUFFER = 1, CMDBUFFERNOEVAL = 2 };
enum ACSFetchMode : uint32_t { FETCHFRAME = 0, FETCHBLEND = 1, ALL_FETCHES = 2 };
enum ACSJobCategory : uint32_t { JOB_CATEGORY_0 = 0, JOB_CATEGORY_1 = 1, JOB_CATEGORY_2 = 2, ALL_CATEGORIES = 3 };
enum DataTypes : uint32_t { SQTID = 0, MATRIXID = 1, FLOAT = 2, ALLDATATYPES = 3 };
enum DataBufferTypes : uint8_t { DYNAMIC = 0, FIXED = 1 };

enum : uint32_t {
    kErrNoCommands = 0x02,     // outside a set or batch, or too few operands
    kErrBadArgument = 0x04,
    kErrNoSQTBuffer = 0x10,
    kErrNoMatrixBuffer = 0x20,
    kErrNoNBlendSlot = 0x40,
    kErrCommandBuffer = 0x80,
};
constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

struct ACSParams {
    uint32_t MaxTotalSQTCommandsPerAnimEntity = 15;
    uint32_t MaxFetchCommandsPerAnimEntity = 8;
    uint32_t MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity = 2;
    uint32_t MaxSetNonRegisteredMatrixCommandsPerAnimEntity = 0;
    uint32_t MaxTotalMatrixCommandsPerAnimEntity = 1;
    float AverageTotalSQTCommandsPerAnimEntity = 7.5f;
    float AverageFetchCommandsPerAnimEntity = 4.0f;
    float AverageSetReplaceNonRegisteredSQTCommandsPerAnimEntity = 1.0f;
    float AverageSetNonRegisteredMatrixCommandsPerAnimEntity = 0.0f;
    float AverageTotalMatrixCommandsPerAnimEntity = 0.5f;
    uint32_t MaxNBlendCommandsPerAnimEntity = 0;
    uint32_t MaxRegisteredSQTBuffers = 0;
    uint32_t MaxRegisteredMatrixBuffers = 0;
    ACSMode mode = IMMEDIATE;
    ACSFetchMode fetchmode = FETCHBLEND;
    ACSJobCategory category = JOB_CATEGORY_2;

    void SetSQTMatrixMaximums(uint32_t fetch, uint32_t setSqt, uint32_t totalSqt, uint32_t setMatrix,
                              uint32_t totalMatrix);
    void SetSQTMatrixAverages(float fetch, float setSqt, float totalSqt, float setMatrix, float totalMatrix);
    void SetSQTMatrixDefaultAverages();
};

struct SkelImpl {
    int32_t* mParents = nullptr;  // n parents (-1 for a root), then n mirror partners
    uint32_t mNbBones = 0;
    uint32_t mTrajNode = 0;
    xvectoralloc::XVectorAllocator* mpvectorallocator = nullptr;
};

// Copies 2 x bone-count indices from the caller.
class Skeleton {
public:
    Skeleton(const int32_t* parentsAndPartners, uint32_t nbBones, uint32_t trajNode,
             xvectoralloc::XVectorAllocator* allocator);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    bool IsValid() const { return mImpl.mNbBones == 0 || mImpl.mParents != nullptr; }
    const int32_t* Parents() const { return mImpl.mParents; }
    uint32_t NbBones() const { return mImpl.mNbBones; }
    uint32_t TrajNode() const { return mImpl.mTrajNode; }

private:
    SkelImpl mImpl;
};

// The clip and stored-pose sampler (the fetch system). Buffers hold the skeleton's bone count.
class IFetchFrame {
public:
    virtual ~IFetchFrame() = default;
    virtual void InitFetchSysForACS(uint32_t& maxExtracts, uint32_t& recordSize, uint32_t& maxBytesPerJob,
                                    uint32_t& parts, void*& jobCode, bool wantJobCode) = 0;
    virtual uint32_t FillExtractBuffers(bool isPose, uint32_t id, float prevTime, float currTime, uint32_t loops,
                                        bool blend, SQTExt* buffer, void* records, SQTExt* extraOut) = 0;
    virtual void ExecuteBatchedFetch(void* records, uint32_t count) = 0;
    virtual void GetSQTsForPose(uint32_t poseId, SQTExt* buffer) = 0;
    virtual void GetSQTs(uint32_t clipId, float prevTime, float currTime, uint32_t loops, bool blend,
                         SQTExt* buffer) = 0;
};

// Jobs of the recorded modes; the immediate mode uses none.
class IJobScheduler {
public:
    virtual ~IJobScheduler() = default;
};

// A pool of pose buffers of one record type: buffer pointers, in use, capacity, high-water mark.
template <typename T> struct PoseList {
    T** mBuffers = nullptr;
    uint32_t mNum = 0, mMax_Num = 0, mCurrMax = 0;
};
using SQTList = PoseList<SQTExt>;
using MatrixList = PoseList<Matrix>;
struct NBlendList {
    float* mCoefs = nullptr;  // five words per slot
    uint32_t* mIds = nullptr;
    uint32_t mNum = 0, mMax_Num = 0;
};
struct BufferTypeList {
    DataBufferTypes* mBufferType = nullptr;
    uint32_t* mBufferId = nullptr;
    uint16_t* mNodeId = nullptr;  // recorded modes: the graph node that made the entry
    uint32_t mNum = 0, mMax_Num = 0, mCurrMax = 0;
};

struct Data {
    SQTList mSqtArray;
    MatrixList mGlobalMatrices;
    NBlendList mNBlendList;
    uint32_t mNumBones = 0;     // padded
    uint32_t mNumExtBones = 0;  // real
    uint32_t mNumChars = 0;
    SQTList mFixedSQTs;
    MatrixList mFixedMatrices;
    BufferTypeList mSqtBuffList;
    BufferTypeList mMatrixBuffList;
    xvectoralloc::XVectorAllocator* mpvectorallocator = nullptr;
};

class AnimCommandSystemImpl;

class AnimCommandSystem {
public:
    AnimCommandSystem(const Skeleton* skel, uint32_t numChars, IFetchFrame* fetch, IJobScheduler* jobs,
                      xvectoralloc::XVectorAllocator* allocator, ACSParams params);
    ~AnimCommandSystem();
    AnimCommandSystem(const AnimCommandSystem&) = delete;
    AnimCommandSystem& operator=(const AnimCommandSystem&) = delete;

    // False when the allocator could not give the pose memory; then every command fails.
    bool IsValid() const;

    // Copies the real bone count of records; kInvalidId when full or given null.
    uint32_t RegisterFixedSQT(const SQTExt* pose);

    void BeginCommandSet();
    void BeginCommands();
    uint32_t EndCommands();
    void EndCommandSet();
    void Sync();

    void FetchPose(uint32_t poseId);
    void Fetch(uint32_t clipId, float prevTime, float currTime, uint32_t loops, ACSFetchMode mode = ALL_FETCHES);
    void SetSQT(const SQTExt* pose);
    void SetSQTById(uint32_t registeredId);
    void SetMatrix(const Matrix* pose);
    void Blend(float w);
    void ChannelBlend(float w, bool weightFromBelow);
    void NBlend(const float* coefs, uint32_t count);
    void AddSQT(bool weightFromBelow, bool topIsBase);
    void Mirror(TrajectoryUse mode);
    void SQTtoLocal();
    void Pose();
    void LocaltoGlobal();
    void PoseWithMatMult();
    void ExtractSQT(SQTExt* out);
    void ExtractMatrix(Matrix* out);

    // Recorded modes. The next EndCommandSet writes the set's memory image (big-endian) to `store`,
    // which holds GetMaxCmdInfoSize() bytes, and its length to `size`; then the store is forgotten.
    void SetCmdBufferStore(void* store, uint32_t* size);
    uint32_t GetMaxCmdInfoSize() const;
    // The caller's poses a set's data words name by index (the image holds indices, not
    // addresses): a set reads its buffer, an extract writes its destination.
    enum : uint8_t { kCallerMatrix = 1, kCallerWritable = 2 };  // else an SQT pose, read only
    struct CallerBuffer {
        const void* pointer = nullptr;
        uint8_t kind = 0;
    };
    // The recorded set's caller buffers, in the order its words index them (until Sync).
    uint32_t GetNumCallerBuffers() const;
    CallerBuffer GetCallerBuffer(uint32_t i) const;  // a null pointer past them
    // Checks an image whole against itself, the pools and `buffers` (counts, ids, NBlend slots,
    // each data word's buffer there and of its kind, graph children, usage limits) and loads it
    // in place of the current set, its data words naming `buffers`; a refused image changes
    // nothing. So an image loads into another system with that system's own buffers.
    bool LoadCmdBufferInfo(const void* image, uint32_t bytes, const CallerBuffer* buffers, uint32_t count);

    // Inspection for tests and tools.
    const Data& GetData() const;
    uint32_t GetPaddedBoneCount() const;
    const cmdSys::CommandSystem& GetCommandSystem() const;
    const UsageMonitor& GetUsage() const;
    uint32_t GetNumRoots() const;

private:
    AnimCommandSystemImpl* pImpl;
};

}  // namespace AnimCmdSys
