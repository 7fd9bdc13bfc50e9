#pragma once
// What the UI runtime takes from its host: the callback table `gOvoFuncs` and the capacities of
// `gOvoInitParms`. The runtime touches no memory of the machine by itself; every pool block comes
// from the four memory slots below, which hand out console memory.

#include <cstdint>

template <typename T> class OvoSharedPtr;
class OvoFile;

// The host's callbacks, in slot order. So far the memory, report and file slots; the slots of
// drawing, text and input join with their parts of the runtime. Every slot may be empty: the
// runtime checks each before calling and takes the neutral answer.
struct OvoUserFunctions {
    void* (*pfnMemAlloc)(uint32_t size) = nullptr;      // ordinary runtime memory; may give null
    void* (*pfnMemAllocPerm)(uint32_t size) = nullptr;  // long-lived pool blocks; may give null
    void (*pfnMemFree)(void* memory) = nullptr;
    void (*pfnMemFreeSize)(void* memory, uint32_t size) = nullptr;
    void (*pfnAssertFail)(const char* expression, const char* file, unsigned line) = nullptr;
    void (*pfnSetBackgroundColour)(uint32_t colour) = nullptr;
    void (*pfnDebugPrint)(const char* format, ...) = nullptr;
    // Starts reading a movie; the host completes it later with OvoCompleteAnimationAsyncLoad.
    void (*pfnLoadAnimation)(const char* name, const OvoSharedPtr<OvoFile>& file) = nullptr;
    void (*pfnFreeAnimation)(void* userData) = nullptr;
    void (*pfnFreeConstantTable)(void* constFile) = nullptr;
    void (*pfnLoadAnimationCompleted)(const char* movie, const char* level) = nullptr;
    // Textures are host handles kept in a 32-bit image slot (a bitmap's zID).
    uint32_t (*pfnLoadTexture)(void* userData, int32_t textureId) = nullptr;
    void (*pfnFreeTexture)(uint32_t texture) = nullptr;
    void (*pfnBindTexture)(void* userData, int32_t textureId, uint32_t texture) = nullptr;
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

// The parameters the game passes: the defaults with its own movie-clip, call-depth, string-pool,
// register and zombie settings.
OvoInitParmsT OvoGameInitParms();

// The movie a load request names: the request without a trailing ".swf" in any letter case.
// Writes at most size - 1 bytes and the terminator; false when the name was cut.
bool OvoMovieNameOfRequest(const char* request, char* out, unsigned size);

// The script version of the running movies; the movie loader sets it when a movie arrives.
int OvoGetSwfVersion();
void OvoSetSwfVersion(int version);

// The host's memory through the table: null when the slot is empty or the host has none left.
void* OvoHostAlloc(uint32_t size);
void* OvoHostAllocPerm(uint32_t size);
void OvoHostFree(void* memory, uint32_t size);  // pfnMemFreeSize, else pfnMemFree
