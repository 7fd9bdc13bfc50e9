#pragma once
// What the UI runtime takes from its host: the callback table `gOvoFuncs` and the capacities of
// `gOvoInitParms`. The runtime touches no memory of the machine by itself; every pool block comes
// from the four memory slots below, which hand out console memory.

#include <cstdint>

template <typename T> class OvoSharedPtr;
class OvoFile;
class OvoValue;
class OvoCIH;
struct OvoSavedInputRecord;
struct OvoAllocateStringParameters;
struct OvoRenderInfo;
struct OvoCXForm;
struct OvoSysClock;
struct OvoEffectData;
namespace OvoMath {
struct Mat44_t;
}

// The host's callbacks, all 54 in slot order. Every slot may be empty: the runtime checks each
// before calling and takes the neutral answer (nothing done, null, 0). Host handles the runtime
// keeps in 32-bit image slots (textures, rendering units, custom-control z-ids) are `uint32_t`.
struct OvoUserFunctions {
    void* (*pfnMemAlloc)(uint32_t size) = nullptr;      // 0: ordinary runtime memory; may give null
    void* (*pfnMemAllocPerm)(uint32_t size) = nullptr;  // 1: long-lived pool blocks; may give null
    void (*pfnMemFree)(void* memory) = nullptr;
    void (*pfnMemFreeSize)(void* memory, uint32_t size) = nullptr;
    void (*pfnAssertFail)(const char* expression, const char* file, unsigned line) = nullptr;
    void (*pfnSetBackgroundColour)(uint32_t colour) = nullptr;  // 0xAARRGGBB
    void (*pfnDebugPrint)(const char* format, ...) = nullptr;
    void (*pfnDebugAddSavedInput)(const OvoSavedInputRecord* record, int bytes) = nullptr;
    void (*pfnDebugSetScreenGrabPending)(const char* text) = nullptr;
    // 9: starts reading a movie; the host completes it later with OvoCompleteAnimationAsyncLoad.
    void (*pfnLoadAnimation)(const char* name, const OvoSharedPtr<OvoFile>& file) = nullptr;
    void (*pfnFreeAnimation)(void* userData) = nullptr;
    void (*pfnFreeConstantTable)(void* constFile) = nullptr;
    void (*pfnLoadAnimationCompleted)(const char* movie, const char* level) = nullptr;
    void (*pfnCommand)(const char* command, const char* argument) = nullptr;
    OvoValue* (*pfnLoadVariables)(const char* url) = nullptr;
    OvoValue* (*pfnLoadVariablesNULL)() = nullptr;
    // 16: scripts assigning a member of the name extern hand the host its name and text.
    void (*pfnSetExternVariable)(const char* name, const char* value) = nullptr;
    OvoValue* (*pfnGetExternVariable)(const char* name) = nullptr;
    void (*pfnSendVariables)(const char* url, const char* method, const char* target, const char* data,
                             int flags) = nullptr;
    void* (*pfnAllocateString)(const OvoAllocateStringParameters* parameters) = nullptr;
    void (*pfnDeallocateString)(void* text, unsigned flags) = nullptr;
    void (*pfnDrawString)(void* text, const OvoRenderInfo& info) = nullptr;
    // 22: textures are host handles kept in a 32-bit image slot (a bitmap's zID).
    uint32_t (*pfnLoadTexture)(void* userData, int32_t textureId) = nullptr;
    void (*pfnFreeTexture)(uint32_t texture) = nullptr;
    void (*pfnBindTexture)(void* userData, int32_t textureId, uint32_t texture) = nullptr;
    uint32_t (*pfnLoadRenderingUnit)(void* userData, int32_t shapeId) = nullptr;  // kept in pRenderUnit
    void (*pfnFreeRenderingUnit)(uint32_t unit) = nullptr;
    void (*pfnSetVertexMatrix)(const OvoMath::Mat44_t& matrix) = nullptr;
    void (*pfnSetColourTransform)(const OvoCXForm& transform) = nullptr;
    void (*pfnDrawRenderingUnit)(uint32_t unit, const OvoRenderInfo& info) = nullptr;
    void (*pfnCustomControlRender)(const char* name, const char* second, void* userData, const char* parameters,
                                   const OvoRenderInfo& info) = nullptr;
    int (*pfnCustomControlUpdate)(void* userData) = nullptr;
    uint32_t (*pfnCreateCustomControlZid)(void* controlData) = nullptr;  // 32
    void (*pfnDestroyCustomControlZid)(uint32_t zid) = nullptr;
    void (*pfnCustomControlRenderWithZid)(uint32_t zid, const OvoRenderInfo& info) = nullptr;
    void (*pfnOnUnload)(OvoCIH* clip) = nullptr;
    int (*pfnPointHitTest)(float x, float y, void* clipData) = nullptr;
    void (*pfnGetRealTimeClock)(OvoSysClock* clock, bool local) = nullptr;
    uint32_t (*pfnGetBytesTotal)(const char* fileName, int unused) = nullptr;
    uint32_t (*pfnGetBytesLoaded)(const char* fileName, int unused) = nullptr;
    void (*pfnUninitializedVarAccess)(const char* name) = nullptr;  // 40
    float (*pfnGetStageHeight)() = nullptr;
    float (*pfnGetStageWidth)() = nullptr;
    void (*pfnCustomSavedInputHandler)(const void* data, int bytes) = nullptr;
    void (*pfnPlaySavedInputsDone)(int done, int error) = nullptr;
    // reason 0: a movie was kept as a zombie; 1: it could not be kept (no room) and is cleared.
    void (*pfnHandleZombieState)(int reason, int unused, const char* instanceName, const char* fileName) = nullptr;
    void (*pfnSyncOpenFile)() = nullptr;  // 46 to 49: never called
    void (*pfnSyncWriteToFile)() = nullptr;
    void (*pfnSyncCloseFile)() = nullptr;
    void (*pfnGetCurrentTime)() = nullptr;
    void* (*pfnCreateEffect)(const OvoEffectData& effect, OvoCIH* clip) = nullptr;  // 50
    void (*pfnDestroyEffect)(void* effect) = nullptr;
    void (*pfnPushEffect)(const OvoRenderInfo& info) = nullptr;
    void (*pfnPopEffect)(const OvoRenderInfo& info) = nullptr;
};
static_assert(sizeof(OvoUserFunctions) == 54 * sizeof(void (*)()), "the host table has 54 slots");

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
// What update initialisation puts in an empty pfnMemFreeSize: pfnMemFree, the size ignored.
void OvoMemFreeIgnoringSize(void* memory, uint32_t size);
