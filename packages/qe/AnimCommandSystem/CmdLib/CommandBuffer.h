#pragma once
// The recorded modes' records: 8-byte command words, the dependency graph over them, the usage
// limits, and the field layouts of the three word formats.

#include <cstdint>

namespace AnimCmdSys {

enum CMDFORMATID : uint32_t { BasicCmd = 0, DataCmd = 1, FetchCmd = 2, InvalidCmd = 3 };

enum CommandType : uint32_t {
    kCmdBlend = 0,
    kCmdChannelBlend = 1,
    kCmdNBlend = 2,
    kCmdMirror = 3,
    kCmdPose = 4,
    kCmdPoseWithMatMult = 5,
    kCmdSQTtoLocal = 6,
    kCmdLocaltoGlobal = 7,
    kCmdAddSQT = 8,
    kCmdReplace = 9,
    kCmdUniformScale = 10,
    kCmdExtract = 11,
    kCmdSet = 12,
    kCmdFetchPose = 13,
    kCmdFetch = 14,
    kCmdUnused = 15,
};

// Two words; value = (word >> shift) & mask for each field.
struct Command {
    uint32_t w0 = 0, w1 = 0;

    static constexpr uint32_t Get(uint32_t word, uint32_t shift, uint32_t width) {
        return (word >> shift) & ((width == 32 ? 0u : (1u << width)) - 1u);
    }
    static constexpr uint32_t Put(uint32_t value, uint32_t shift, uint32_t width) {
        return (value & ((width == 32 ? 0u : (1u << width)) - 1u)) << shift;
    }
    uint32_t Type() const { return w0 >> 27; }
    CMDFORMATID Format() const;
    uint32_t GetOutput() const;
    bool OutputIsRegistered() const;
    bool MakesMatrix() const;  // the output is a matrix pose

    // Basic
    uint32_t Output() const { return Get(w0, 15, 12); }
    uint32_t InputCoef() const { return Get(w0, 2, 13); }
    bool Input1Fixed() const { return Get(w0, 1, 1); }
    bool Input2Fixed() const { return Get(w0, 0, 1); }
    uint32_t Input1() const { return Get(w1, 20, 12); }
    uint32_t Input2() const { return Get(w1, 8, 12); }
    uint32_t StartId() const { return Get(w1, 0, 8); }
    // Data
    uint32_t DataId() const { return Get(w0, 15, 12); }
    uint32_t DataType() const { return Get(w0, 13, 2); }
    uint32_t UseCallback() const { return Get(w0, 9, 4); }
    uint32_t NumUnits() const { return Get(w0, 1, 8); }
    bool FixedDataId() const { return Get(w0, 0, 1); }
    uint32_t DataPtr() const { return w1; }
    // Fetch
    uint32_t DeltaTime() const { return Get(w0, 16, 11); }
    uint32_t Guid() const { return Get(w0, 0, 16); }
    uint32_t PrevTime() const { return Get(w1, 14, 18); }
    uint32_t FetchOutput() const { return Get(w1, 2, 12); }
    bool BensBit() const { return Get(w1, 1, 1); }
    bool Loops() const { return Get(w1, 0, 1); }
    float GetPrevTime() const { return float(PrevTime()) / 1456.35f; }
    float GetCurrTime() const {
        return Loops() ? float(DeltaTime()) / 1023.5f : float(DeltaTime()) / 1023.5f + GetPrevTime();
    }

    static Command Basic(uint32_t type, uint32_t output, uint32_t coef, bool fixed1, bool fixed2, uint32_t in1,
                         uint32_t in2, uint32_t start);
    static Command Data(uint32_t type, uint32_t dataId, uint32_t dataType, uint32_t callback, uint32_t units,
                        bool fixed, uint32_t dataPtr);
    // False when a time does not fit its field (negative, past 180 s, a difference of 2 s or more).
    static bool Fetch(uint32_t type, uint32_t guid, float prevTime, float currTime, uint32_t output, bool blend,
                      Command& out);
};
static_assert(sizeof(Command) == 8);

constexpr uint16_t kNoNode = 0xFFFF;

struct CommandNode {
    uint16_t cid = 0;          // its command
    int16_t pid = -1;          // the consumer of its result, -1 none
    int8_t dependents = 0;     // inputs not yet executed; -1 once executed
    uint8_t mNumJobDependents = 0;
    uint16_t mJobs[7] = {};    // job handles; engines run inline, so they stay 0
};

namespace cmdSys {

struct CommandBuffer {
    Command* mCmdList = nullptr;
    uint32_t mMax_Num = 0, mNum = 0;
};

struct CommandGraph {
    CommandNode* mCmdNodeList = nullptr;
    uint32_t mMaxNodes = 0, mNumNodes = 0;
};

struct CommandSystem {
    CommandBuffer mCmdBuff;
    CommandGraph mCmdGraph;
    uint16_t* mOutputTable = nullptr;  // output id per loaded command
    uint32_t mMaxCmdsPerCharacter = 0;
};

}  // namespace cmdSys

struct UsageMonitor {
    uint16_t MaxFetches = 0, MaxSetReplaceSQTCmds = 0, MaxOtherSQTNodes = 0, MaxSetMatrixCmds = 0,
             MaxOtherMatrixCommands = 0;
    uint16_t NumFetches = 0, NumSetReplaceSQTCmds = 0, NumOtherSQTNodes = 0, NumSetMatrixCmds = 0,
             NumOtherMatrixCommands = 0;
    void Clear() { NumFetches = NumSetReplaceSQTCmds = NumOtherSQTNodes = NumSetMatrixCmds = NumOtherMatrixCommands = 0; }
};

}  // namespace AnimCmdSys
