#pragma once
// The speech library's records as they lie in loaded blocks, the area walks over them, and the
// library's shared state. Only the library's sources include this.

#include <cstdint>

#include "speechsystem/SpeechLibrary.h"
#include "ztcore/Endian.h"

namespace spch {

using zt::core::be;

constexpr uint32_t Pad4(uint32_t n) { return (n + 3u) & ~3u; }

// --- event databases -------------------------------------------------------------------------

struct VoxData {
    uint8_t majorRev, minorRev, release, prerelease;
    be<int32_t> dulkOffset;
    uint8_t projectID, datID, bolloRev, dulkResolved;
    be<uint16_t> saveIncrement, generateID, numEvents;
    uint8_t numGlobalMatchParms, pad1;
    be<uint16_t> eventFilterLength, eventFilterPriority;
    // then u16 event offsets (4-byte units), padded to 4, then the global match parameters
};
static_assert(sizeof(VoxData) == 24);

enum : uint8_t {
    kEventFlag_LengthFilter = 1 << 0,
    kEventFlag_PriorityFilter = 1 << 1,
    kEventFlag_KeepTillExpires = 1 << 2,
    kEventFlag_ExactMatch = 1 << 3,
    kEventFlag_FollowGroup = 1 << 4,
    kEventFlag_Interrupt = 1 << 5,
};

struct VoxEvent {
    be<uint16_t> ID, expiryTime, priority;
    uint8_t numSentences, numRules, numRowContexts;
    int8_t frequency;
    uint8_t flags;
    int8_t numParms;
};
static_assert(sizeof(VoxEvent) == 12);

struct VoxSentence {
    uint8_t expWeight, frequency, bitField, numMatchParms, numContexts, pad0, pad1, pad2;
    uint32_t NumPhrases() const { return bitField >> 2; }
};
static_assert(sizeof(VoxSentence) == 8);

struct VoxPhrase {
    be<uint16_t> bankID;
    uint8_t bankIDIndex, bankType;
    int8_t numFilters;
    uint8_t pad[3];
};
static_assert(sizeof(VoxPhrase) == 8);

struct VoxFilter {
    be<uint32_t> values;
    uint8_t source, constantRule, slot, pad;
};
static_assert(sizeof(VoxFilter) == 8);

struct DulkEntry {  // one entry of a database's sound-interface table
    be<uint32_t> nameOffset;
    be<int16_t> systemCrc, interfaceCrc;
    uint8_t handle[8];
    uint8_t client[16];
};
static_assert(sizeof(DulkEntry) == 32);

// Where the areas of an event record lie, as offsets from the record.
struct EventAreas {
    uint32_t sentences = 12, rules = 0, ruleBits = 0, ruleBytes = 0, contexts = 0, exact = 0, follow = 0, end = 0;
};
EventAreas AreasOf(const VoxEvent* e);
// The same for a sentence record.
struct SentenceAreas {
    uint32_t phrases = 8, contexts = 0, slots = 0, end = 0;
};
SentenceAreas AreasOf(const VoxSentence* s);

inline uint8_t* Bytes(const void* p) { return static_cast<uint8_t*>(const_cast<void*>(p)); }
inline uint16_t U16At(const void* p) { return uint16_t(Bytes(p)[0] << 8 | Bytes(p)[1]); }
inline uint32_t U32At(const void* p) {
    const uint8_t* b = Bytes(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline void SetU32At(void* p, uint32_t v) {
    uint8_t* b = Bytes(p);
    b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
}

uint8_t* GlobalMatchParms(VoxData* db);
VoxEvent* EventAt(VoxData* db, uint32_t j);  // j < numEvents
VoxSentence* SentenceAt(VoxEvent* e, uint32_t s);
VoxPhrase* PhraseAt(VoxSentence* s, uint32_t p);
inline VoxFilter* FilterAt(VoxPhrase* p, uint32_t i) { return reinterpret_cast<VoxFilter*>(Bytes(p) + 8 + 8 * i); }
// The event's follow group: its count and IDs (0 without the flag).
uint32_t FollowGroup(VoxEvent* e, const uint8_t** ids);

// --- banks -------------------------------------------------------------------------------------

struct VOXBANKHDR {
    be<uint16_t> type;
    uint8_t parmFlags, numSamples;
    be<uint32_t> subID;
    uint8_t sampleRepeat, blockSize;
    be<uint16_t> bankBlocks, numSubBanks, pad;
    bool IsCycle() const { return (parmFlags & 0x80) != 0; }
    uint32_t NumParms() const { return parmFlags & 0x7F; }
    bool IsArray() const { return numSubBanks != 0xFFFF; }
    uint32_t BlockBytes() const { return (uint32_t(blockSize) + 1u) * 256u; }
};
static_assert(sizeof(VOXBANKHDR) == 16);

uint32_t BankHeaderSize(const VOXBANKHDR* h);  // the bytes its areas take
uint8_t* BANKHDR_GetValidParmMask(VOXBANKHDR* h);
uint8_t* BANKHDR_GetCycleBitsAddr(VOXBANKHDR* h);   // the cycle count, then the bits; null for a plain bank
uint8_t* BANKHDR_GetSampleRepeatAddr(VOXBANKHDR* h);  // write index, then the ring; null without one
uint8_t* BANKHDR_GetArrayBankBitsAddr(VOXBANKHDR* h);
uint8_t* iSPCH_GetSampleParmAddr(VOXBANKHDR* h, uint32_t s);  // null when s >= N
bool iSPCH_GetSampleSizeData(VOXBANKHDR* h, uint32_t s, uint32_t* offset, uint32_t* size);
bool TestBit(const uint8_t* bits, uint32_t i);
void SetBit(uint8_t* bits, uint32_t i, bool on);

struct VoxBankInfo {
    int32_t bankHandle;
    VOXBANKHDR* voxHdr;
};
static_assert(sizeof(VoxBankInfo) == SPCH_GetBankPtrMemSize(1));

int32_t iSPCH_FindBank(uint32_t bankID, int32_t* handle);
int32_t iSPCH_FindSubBank(uint32_t bankID, uint32_t subID, int32_t* handle);
int32_t iSPCH_FindBankIndexFromHandle(int32_t handle);
bool iSPCH_TestSubBankBounds(int32_t index, uint32_t k);
VOXBANKHDR* BankAt(int32_t index);  // null outside the table

// --- parameter blocks ------------------------------------------------------------------------

// A posted event's parameters: the evt then the count given (words[1..count]). Indexes from
// data past the count read 0.
struct ParmBlock {
    int32_t count;
    uint32_t words[1];  // words[0] is the evt
};
ParmBlock* NewParmBlock(EventSpec evt, int32_t count);
ParmBlock* CopyParmBlock(const ParmBlock* block);
void FreeParmBlock(ParmBlock* block);
inline uint32_t Parm(const ParmBlock* b, uint32_t i) { return b && i >= 1 && int32_t(i) <= b->count ? b->words[i] : 0u; }

// --- state ---------------------------------------------------------------------------------------

struct EventDatInfo {
    VoxData* eventDat;
    uint32_t size;
    uint32_t channel;
};

struct PhraseChoice {
    int32_t bankHandle;
    uint32_t subBankIndex;
    int16_t bankIndex;
    uint16_t sampleIndex;
};

struct EventChoice {
    VoxEvent* event;
    VoxSentence* sentence;
    uint8_t sentenceNum, validChoice, numPhrases, pad1;
    ParmBlock* memParms;
    PhraseChoice phrases[kSPCH_MaxPhrases];
    void* callbackData;
};

void* iSPCH_MemAlloc(uint32_t size);
void iSPCH_MemFree(void* memory);
extern uint32_t gGameNum;
extern int32_t gDataRate;
extern int32_t gClearCycle;
extern EventDatInfo gEventDats[kSPCH_NumChannels];
extern SPCH_Callbacks gCallbacks;
extern EventChoice gEventChoice[kSPCH_NumChannels];
extern int32_t gFilterSetting[kSPCH_NumChannels];

EventDatInfo* iSPCH_FindEventDatInfo(EventSpec evt);
VoxEvent* iSPCH_FindEvent(EventSpec evt);
int32_t iSPCH_FindEventChannel(EventSpec evt);  // -1 when not bound
void iSPCH_ClearChoice(int32_t channel);
void iSPCH_InitEventQueue();
void iSPCH_InitInGame();
int32_t iSPCH_RepeatCount(int32_t channel, uint16_t eventID);  // times in a row the channel played it
int32_t iSPCH_AddEvent(ParmBlock* block, void* callbackData);
void iSPCH_InitDulk(VoxData* db, uint32_t size);

// Choice (SpchChoice.cpp).
void iSPCH_InitRandom(uint32_t seed);
void iSPCH_Daskoseedrandom(uint32_t seed);
uint32_t iSPCH_Daskorandom();
uint32_t iSPCH_Rand(uint32_t n, int32_t key);
int32_t iSPCH_ChooseSentence(ParmBlock* block, void* callbackData);
void iSPCH_RuleSet(EventChoice* choice);
void iSPCH_ConstantRuleSet(EventChoice* choice);
inline int32_t iSPCH_ConvertTime(uint32_t bytes) {
    return gDataRate > 0 ? int32_t(uint64_t(bytes) * 100u / uint32_t(gDataRate)) : 0;
}

}  // namespace spch
