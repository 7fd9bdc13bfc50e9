#pragma once
// The dynamic mixer's graph, built from a mix map file (".mxb") read in place: big-endian words,
// pointers kept into the buffer, and two kinds of fields written back into it (the expanded
// scale-reference counts of mix and event controls, and event times of 0 raised to one frame;
// the snapshot mixer also rewrites master base levels). Every object lives in a pool sized by a
// sizing pass before the build; nothing is allocated after it. A map that does not check out
// whole (offsets, counts, ids) is refused before anything is built.

#include <cstdint>

#include "Kestrin/DMixIO.h"
#include "ztcore/Endian.h"

namespace zt {
class IResourceAllocator;
}

namespace Kestrin {

using MixWord = be<int32_t>;

// How far the Doppler shift moves toward its target each update.
extern float DOPPLER_SMOOTHING_FACTOR;

class IDynamicMixer;
class HovMixMap;
class HovMixMaster;

// Every mixer allocation goes to one allocator, 16-byte aligned and named.
class MixerMemBase {
public:
    static zt::IResourceAllocator* pAllocator;
    static void* MixAlloc(uint32_t bytes, const char* name);  // zeroed; null when refused
    static void MixFree(void* block);
};

template <typename S, typename U> struct stProcPair {
    S* pShared;
    U* pUnique;
};

struct stCurveDataProc {
    uint32_t nINPUTID;      // the instanced input id
    int32_t* pInputParam;   // the resolved input
    int32_t dBOutput;       // hundredths of dB
    int32_t Q15Output;
};

struct stMixCtlSharedData {
    const MixWord* pstMixCtlParms;
    uint32_t MIXCTLOBJID;
    int32_t nOffset;  // hundredths of dB
    int32_t nRatio;   // Q15
};
struct stMixCtlUniqueData {
    stCurveDataProc* pstCurveData;
    int32_t** ppScaleRatios;
    int32_t CmpdBOut;
};

struct stMixChSharedData {
    const MixWord* pMapParams;
    uint32_t MIXCHINID;
    int32_t NumInputs;
};
struct stMixChUniqueData {
    int32_t** pInputs;
    int32_t Output;
};

struct st3DMixCtlUniqueData;
struct stMasterMixChSharedData {
    MixWord* pMapParams;
    uint32_t MIXCHINID;
    int32_t NumInputs;  // bits 0-15 plain inputs, bits 16+ 3D inputs
    const MixWord* pPRESETS;
};
struct stMasterMixChUniqueData {
    uint32_t outputID;
    int32_t** pInputs;
    int32_t Output;
    st3DMixCtlUniqueData** p3DData;
    int32_t* pOutputs;  // the 16-word output block
};

struct st3DMixCtlSharedData {
    const MixWord* pMapParams;
    const MixWord* pCurStateParams;
    int32_t CurCamState;
    int32_t PrevCamState;
};
struct st3DMixCtlUniqueData {
    uint32_t nINPUTID;
    int32_t* pInputs;  // the sound controller's input block
    int32_t azimuth;
    int32_t dBRolloff;
    int32_t q15Rolloff;
    int32_t DopplerCents;
};

enum eDMIXENVELOPS : int32_t { DMENV_AR = 0, DMENV_ASR, DMENV_ATR, DMENV_ADSR, DMENV_LFO };
enum eEnvelopeStage : int32_t {
    eEnvelopeStage_Off = 0,
    eEnvelopeStage_Attack,
    eEnvelopeStage_Decay,
    eEnvelopeStage_Sustain,
    eEnvelopeStage_Release,
};

struct stEvtMixCtlSharedData {
    MixWord* pMapParms;
    int32_t nOffset;
    int32_t nRatio;
};
struct stEvtMixCtlUniqueData {
    eEnvelopeStage eCurrentStage;
    float msStageElapsed;
    int32_t qStart;
    float msStart;
    uint32_t nTriggerID;  // the instanced trigger id, resolved into pTriggerPtr when connected
    int32_t* pTriggerPtr;
    int32_t** ppScaleRatios;
    int32_t output;   // hundredths of dB
    int32_t qoutput;  // Q15 envelope level
    void ClearAll();
};

using MixCtlProc = stProcPair<stMixCtlSharedData, stMixCtlUniqueData>;
using SubMixChProc = stProcPair<stMixChSharedData, stMixChUniqueData>;
using MasterMixChProc = stProcPair<stMasterMixChSharedData, stMasterMixChUniqueData>;
using Mix3DCtlProc = stProcPair<st3DMixCtlSharedData, st3DMixCtlUniqueData>;
using EvtMixCtlProc = stProcPair<stEvtMixCtlSharedData, stEvtMixCtlUniqueData>;

struct stMixStateParams {
    MixCtlProc* pMixCtlProcs;
    SubMixChProc* pSubMixChProcs;
    MasterMixChProc* pMasterMixChProcs;
    Mix3DCtlProc* p3DMixCtlProc;
    EvtMixCtlProc* pEvtMixCtlProc;
};

// A fixed run of records handed out front to back.
template <typename T> struct MixPool {
    T* data = nullptr;
    uint32_t size = 0;
    uint32_t used = 0;
    T* Next() { return used < size ? &data[used++] : nullptr; }
    T* Next(uint32_t count) {
        if (count > size - used) return nullptr;
        T* p = &data[used];
        used += count;
        return p;
    }
};

// One instance of one state of the map.
class HovMixMapState {
public:
    virtual ~HovMixMapState() = default;
    virtual void Initialize(HovMixMap* map, int32_t state, int32_t copies, int32_t instance);

    HovMixMap* m_pHovMixMap = nullptr;
    stMixStateParams m_MixStateParams{};
    const MixWord* m_pMMStateHdr = nullptr;
    const MixWord* m_pMixCtlHdr = nullptr;
    const MixWord* m_p3DMixCtlHdr = nullptr;
    const MixWord* m_pEvtMixCtlHdr = nullptr;
    const MixWord* m_pMixChHdr = nullptr;  // master channels
    const MixWord* m_pSubChHdr = nullptr;
    const MixWord* m_pPresetData = nullptr;
    int32_t* m_pChOutArrays = nullptr;  // this instance's output blocks, 16 words each
    int32_t m_StateIndex = 0;
    int32_t m_ThisStateRefCnt = 0;
    int32_t m_ObjectIndex = 0;
    int32_t m_NumStateCopies = 0;
    int32_t m_MixCtlsAdded = 0;
    int32_t m_3DMixCtlsAdded = 0;
    int32_t m_EvtMixCtlsAdded = 0;
    int32_t m_SubMixChannelsAdded = 0;
    int32_t m_MasterChannelsAdded = 0;
    HovMixMapState* m_pFirstInstance = nullptr;
};

class HovMixMap {
public:
    static constexpr int32_t kMaxStates = 25;
    static constexpr int32_t kMaxInstances = 32;  // five bits of instance number
    static constexpr int32_t kShapeGroups = 16;

    HovMixMap(HovMixMaster* master, int32_t numStates);
    virtual ~HovMixMap();
    // Checks the whole file, sizes the pools and builds every state instance. False (and nothing
    // left allocated) for a map that does not check out or memory that cannot be had.
    virtual bool InitMixMap(int32_t* data, uint32_t bytes, IDynamicMixer* owner);
    virtual void ProcessMixMap(float seconds, int32_t camState);

    // The reason the last InitMixMap refused the map ("" when it did not).
    const char* GetFailure() const { return m_Failure; }

    // Objects by id (kinds 0, 1, 4, 5): null when the state, instance or position does not exist.
    MixCtlProc* GetMixCtlProc(uint32_t id);
    SubMixChProc* GetSubMixChProc(uint32_t id);
    MasterMixChProc* GetMasterMixChProc(uint32_t id);
    Mix3DCtlProc* Get3DMixCtlProc(uint32_t id);
    EvtMixCtlProc* GetEvtMixCtlProc(uint32_t id);
    HovMixMapState* GetState(int32_t state, int32_t instance);
    DMixIO* FindDMixIO(uint32_t id);  // among the assigned blocks, by the block mask

    struct BuildCounts {
        uint32_t states, mixCtls, curveProcs, ctl3D, evtCtls, subChannels, masterChannels, dmixio, outputBlocks;
    };
    BuildCounts GetBuildCounts() const;

    int32_t m_StateRefCount[kMaxStates] = {};
    IDynamicMixer* mpMixerInterface = nullptr;
    HovMixMaster* m_pHovMixMaster = nullptr;
    MixWord* m_pMMHdr = nullptr;
    uint32_t m_MapBytes = 0;
    int32_t mNumStates = 0;
    int32_t m_MapType = 0;
    int32_t m_PrevCamState = 0;
    int32_t m_CurCamState = 0;
    float m_msDeltaTime = 0.0f;
    DMixIO** m_pDMixIOObj = nullptr;
    uint32_t m_nAssignedDMixIOBlocks = 0;

    static int32_t DUMMYINPUT;  // what ids that name nothing read

private:
    friend class MixMapBuilder;
    void FreeAll();
    HovMixMapState* StateOf(uint32_t id);       // the state instance an id names, or null
    int32_t* GetObjectPtr(uint32_t id);         // kinds 2 and 3: the input slot, assigning a block
    int32_t* GetQ15Ptr(uint32_t id);            // as a Q15-kind value
    int32_t* GetdBPtr(uint32_t id);             // as a level in hundredths of dB
    DMixIO* AssignDMixIO(uint32_t id);          // the block of an id, assigned when new
    void SETSFXID(uint32_t id, int32_t* outputs);

    void UpdateCurves();
    void UpdateMixCtls();
    void Update3DMixCtls();
    void UpdateEvtMixCtls();
    void UpdateSubChannels();
    void UpdateMasterChannels();
    void MixMasterChannels();

    // State table: the first instance of each state, null for absent states.
    HovMixMapState* m_pStates[kMaxStates] = {};
    MixPool<HovMixMapState> m_StatePool;
    MixPool<stCurveDataProc> m_CurvePool;
    uint32_t m_CurveGroupStart[kShapeGroups] = {};
    uint32_t m_CurveGroupSize[kShapeGroups] = {};
    uint32_t m_CurveGroupUsed[kShapeGroups] = {};
    MixPool<int32_t*> m_ScalePool;
    MixPool<stMixCtlSharedData> m_MixCtlShared;
    MixPool<stMixCtlUniqueData> m_MixCtlUnique;
    MixPool<MixCtlProc> m_MixCtlProcs;
    MixPool<stMixChSharedData> m_SubShared;
    MixPool<stMixChUniqueData> m_SubUnique;
    MixPool<SubMixChProc> m_SubProcs;
    MixPool<int32_t*> m_SubInputs;
    MixPool<stMasterMixChSharedData> m_MasterShared;
    MixPool<stMasterMixChUniqueData> m_MasterUnique;
    MixPool<MasterMixChProc> m_MasterProcs;
    MixPool<int32_t*> m_MasterInputs;
    MixPool<st3DMixCtlUniqueData*> m_Master3DInputs;
    MixPool<int32_t> m_OutputBlocks;  // 16 words per block
    MixPool<st3DMixCtlSharedData> m_3DShared;
    MixPool<st3DMixCtlUniqueData> m_3DUnique;
    MixPool<Mix3DCtlProc> m_3DProcs;
    MixPool<stEvtMixCtlSharedData> m_EvtShared;
    MixPool<stEvtMixCtlUniqueData> m_EvtUnique;
    MixPool<EvtMixCtlProc> m_EvtProcs;
    MixPool<DMixIO*> m_DMixIOPtrs;
    MixPool<DMixIO> m_DMixIOObjects;
    MixPool<int32_t> m_InputBlocks;  // 16 words per block
    char m_Failure[96] = {};
};

class HovMixMaster {
public:
    static HovMixMaster* pInstance;

    explicit HovMixMaster(int32_t numStates);
    virtual ~HovMixMaster();

    void CreateMainMainMap(int32_t* data, int32_t* activeMasks);
    void AssignSFXCallbacks(IDynamicMixer* owner);
    bool InitMixMap(uint32_t bytes);
    void ProcessMixMap(float seconds, int32_t camState);
    void DestroyMainMainMap();

    HovMixMap* m_pMainMixMap = nullptr;
    int32_t* m_pMainMixMapData = nullptr;
    int32_t mNumStates = 0;
    int32_t m_StateRefCount[HovMixMap::kMaxStates] = {};
    uint8_t m_bMapReady = 0;
    int32_t* m_pSBActiveMasks = nullptr;
    int32_t m_LoadMapID = 0;
    HovMixMaster* m_pMixMaster = nullptr;
    IDynamicMixer* m_pOwner = nullptr;
};

}  // namespace Kestrin
