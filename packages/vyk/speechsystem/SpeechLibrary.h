#pragma once
// The speech library: free functions over file-level state that turn game speech events into
// sample requests. Event databases (one per voice project) and bank headers are loaded blocks,
// big-endian, read and written in place: they must stay writable and resident while bound. Every
// block is checked whole when it is bound or added (offsets, counts and areas in 64-bit sums), so
// the walks of posting and choosing stay inside it. Single-threaded (the game thread).
//
// The implementation is packages/vyk/spch/.

#include <cstdint>

// The event a post names, as one 32-bit word: event ID in the high half, then the database and
// the project (the byte order of the console's struct of u16, u8, u8).
using EventSpec = uint32_t;

inline constexpr EventSpec SPCH_MakeEventSpec(uint32_t projectID, uint32_t datID, uint32_t eventID) {
    return (eventID & 0xFFFFu) << 16 | (datID & 0xFFu) << 8 | (projectID & 0xFFu);
}
inline constexpr uint16_t SPCH_SpecEventID(EventSpec evt) { return uint16_t(evt >> 16); }
inline constexpr uint8_t SPCH_SpecDatID(EventSpec evt) { return uint8_t(evt >> 8); }
inline constexpr uint8_t SPCH_SpecProjectID(EventSpec evt) { return uint8_t(evt); }

enum CompressionType : int32_t {
    COMPRESSIONTYPE_LINEAR = 0,
    COMPRESSIONTYPE_NEAR = 1,
    COMPRESSIONTYPE_MID = 2,
    COMPRESSIONTYPE_FAR = 3,
};

// What the host receives for each phrase of a played sentence.
struct SPCHType_SampleRequestData {
    int32_t bankNum;       // the bank's handle
    int32_t sampleOffset;  // bytes into the bank's audio
    int32_t numBytes;
    EventSpec eventSpec;
    int32_t channel;
    int32_t subID;
    int32_t datID;
    int32_t interruptFlag;
    void* callbackData;
};

using SPCH_RequestFn = int32_t (*)(SPCHType_SampleRequestData* request);
using SPCH_TestRuleFn = int32_t (*)(EventSpec evt, int32_t ruleID, uint32_t value, int32_t datID);
using SPCH_SetRuleFn = void (*)(EventSpec evt, int32_t ruleID, uint32_t value, int32_t datID);
using SPCH_EventRuleFn = int32_t (*)(EventSpec evt, const uint32_t* parms);
using SPCH_ReparmFn = int32_t (*)(int32_t attempt, uint32_t* parms);

struct SPCH_Callbacks {
    SPCH_RequestFn request;
    SPCH_TestRuleFn testRule;
    SPCH_SetRuleFn setRule;
    SPCH_EventRuleFn eventRule;
    SPCH_ReparmFn reparm;
};
inline constexpr int32_t kSPCH_EventRule_Delete = 0;

struct SPCHType_ExtVecs {
    void (*spchAbortMessage)(const char* text);
    void (*spchPrint)(const char* text);
    uint32_t (*spchGetTick)();
};

using SPCH_MemAllocFn = void* (*)(uint32_t size);
using SPCH_MemFreeFn = void (*)(void* memory);

inline constexpr uint32_t kSPCH_InitializedMarker = 24681012;
inline constexpr int32_t kSPCH_NumChannels = 8;
inline constexpr int32_t kSPCH_QueueSlots = 16;
inline constexpr int32_t kSPCH_MaxPhrases = 12;

// Set up and host hooks.
void SPCH_SetMemCallbacks(SPCH_MemAllocFn alloc, SPCH_MemFreeFn free);
int32_t SPCH_Init(SPCH_RequestFn request, uint32_t gameNum, int32_t dataRate);
void SPCH_Deinit();
bool SPCH_IsInitialized();
SPCHType_ExtVecs* SPCH_GetExtVecs();
SPCH_Callbacks* SPCH_GetCallbacks();
uint32_t SPCHEXT_gettick();
int32_t SPCH_GetSampleDataRate(int32_t rate, int32_t bitsPerSample, CompressionType compression);
// An entry is a handle and a header pointer: 8 bytes on the console, 16 on a 64-bit host.
inline constexpr uint32_t SPCH_GetBankPtrMemSize(uint32_t n) { return uint32_t(2 * sizeof(void*)) * n; }

// The bank table (memory of the host: SPCH_GetBankPtrMemSize bytes). A header is checked whole
// against its size; a refused one gives -1 and nothing is written.
void SPCH_InitBankMem(int32_t numBanks, void* memory);
int32_t SPCH_AddBank(void* header, uint32_t size);
void SPCH_FreeBank(int32_t handle);
int32_t SPCH_GetBankCount();

// Event databases; a block is checked whole against its size before anything is written.
int32_t SPCH_AddEventDB(void* database, uint32_t size, int32_t channel);
int32_t SPCH_RemoveEventDB(void* database, int32_t channel);
void SPCH_ClearMatchParmSettings(int32_t channel);
void SPCH_GetEventDatInfo(const void* database, uint8_t* projectID, uint8_t* datID);

// Posting: `count` 32-bit parameters follow. Null until SPCH_Init: callers check.
using SPCH_AddEventFn = int32_t (*)(EventSpec evt, int32_t count, ...);
using SPCH_AddSmartEventFn = int32_t (*)(void* callbackData, EventSpec evt, int32_t count, ...);
extern SPCH_AddEventFn gSPCH_AddEvent;
extern SPCH_AddSmartEventFn gSPCH_AddSmartEvent;
int32_t SPCH_AddEventV(EventSpec evt, int32_t count, ...);
int32_t SPCH_AddSmartEventV(void* callbackData, EventSpec evt, int32_t count, ...);

// Every post as it arrives (before the chance and the queue decide), for the run's log and the
// callers' tests: the evt, the parameters given and their count, and whether it was queued.
using SPCH_PostObserverFn = void (*)(EventSpec evt, const uint32_t* parms, int32_t count, int32_t queued);
void SPCH_SetPostObserver(SPCH_PostObserverFn observer);

// Playback.
int32_t SPCH_Play(int32_t channel);
int32_t SPCH_Choose(int32_t channel);
void SPCH_PlayLastEvent(int32_t channel);
void SPCH_ClearEventQueue();
void SPCH_SetPreLoadTicks(int32_t ticks);
int32_t SPCH_NumPending(int32_t channel);  // waiting events of a channel (0 past the channels)
