#pragma once
// What the UI runtime takes from its host: the callback table `gOvoFuncs` and the capacities of
// `gOvoInitParms`. The runtime touches no memory of the machine by itself; every pool block comes
// from the four memory slots below, which hand out console memory.

#include <cstdint>

// The host's callbacks. Only the memory slots exist so far; the slots of files, textures,
// drawing and text join with the movie files and their loader, which also fill an empty
// `pfnMemFreeSize` in `OvoUpdateInitialize`.
struct OvoUserFunctions {
    void* (*pfnMemAlloc)(uint32_t size) = nullptr;      // ordinary runtime memory; may give null
    void* (*pfnMemAllocPerm)(uint32_t size) = nullptr;  // long-lived pool blocks; may give null
    void (*pfnMemFree)(void* memory) = nullptr;
    void (*pfnMemFreeSize)(void* memory, uint32_t size) = nullptr;
    // Scripts assigning a member of the name extern hand the host its name and text.
    void (*pfnSetExternVariable)(const char* name, const char* value) = nullptr;
};

extern OvoUserFunctions gOvoFuncs;  // guarded by the runtime lock once the runtime runs

struct OvoInitParmsT {
    int iButtonSetSize = 512;
    int iInputSetSize = 512;
    int iListenerSetSize = 64;
    int iActionPoolSize = 256;
    int iMaxIntervalFunctions = 64;
    int iMaxButtonInstances = 256;
    int iMaxNewMovieClipsPerFrame = 384;
    int iMaxQueuedInputs = 64;
    int iStackSize = 384;
    int iCallStackDepth = 32;
    int iDeferedVectorSize = 256;
    int iStringPoolSize = 1024;
    int iRegArraySize = 128;
    int iLookupArraySize = 128;
    int iZombieVectorSize = 8;  // 0: no zombie vector
    uint8_t bDefaultMouseWheelFlag = 0;
    uint8_t bPrintZombieDump = 0;
    uint8_t bCustomControlUseZid = 0;
    uint8_t bOvoDebuggerEnabled = 0;
    uint8_t bUseNewClassInitOrder = 0;
    uint8_t bSkipTraceBytecodes = 0;
};

extern OvoInitParmsT gOvoInitParms;

// The script version of the running movies; the movie loader sets it when a movie arrives.
int OvoGetSwfVersion();
void OvoSetSwfVersion(int version);

// The host's memory through the table: null when the slot is empty or the host has none left.
void* OvoHostAlloc(uint32_t size);
void* OvoHostAllocPerm(uint32_t size);
void OvoHostFree(void* memory, uint32_t size);  // pfnMemFreeSize, else pfnMemFree
