#include "ovo/OvoHost.h"

#include <cstring>

OvoUserFunctions gOvoFuncs;
OvoInitParmsT gOvoInitParms;

namespace {
int sSwfVersion = 0;  // guarded by the runtime lock
}

int OvoGetSwfVersion() { return sSwfVersion; }
void OvoSetSwfVersion(int version) { sSwfVersion = version; }

void* OvoHostAlloc(uint32_t size) { return gOvoFuncs.pfnMemAlloc ? gOvoFuncs.pfnMemAlloc(size) : nullptr; }

void* OvoHostAllocPerm(uint32_t size) {
    return gOvoFuncs.pfnMemAllocPerm ? gOvoFuncs.pfnMemAllocPerm(size) : nullptr;
}

void OvoHostFree(void* memory, uint32_t size) {
    if (!memory) return;
    if (gOvoFuncs.pfnMemFreeSize) {
        gOvoFuncs.pfnMemFreeSize(memory, size);
    } else if (gOvoFuncs.pfnMemFree) {
        gOvoFuncs.pfnMemFree(memory);
    }
}

void OvoMemFreeIgnoringSize(void* memory, uint32_t) {
    if (memory && gOvoFuncs.pfnMemFree) gOvoFuncs.pfnMemFree(memory);
}

OvoInitParmsT OvoGameInitParms() {
    OvoInitParmsT p;
    p.iMaxNewMovieClipsPerFrame = 512;
    p.iCallStackDepth = 80;
    p.iStringPoolSize = 512;
    p.iRegArraySize = 256;
    p.iZombieVectorSize = 0;
    p.bPrintZombieDump = 1;
    return p;
}

bool OvoMovieNameOfRequest(const char* request, char* out, unsigned size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!request) return true;
    size_t n = std::strlen(request);
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (n >= 4 && request[n - 4] == '.' && lower(request[n - 3]) == 's' && lower(request[n - 2]) == 'w' &&
        lower(request[n - 1]) == 'f') {
        n -= 4;
    }
    bool whole = n < size;
    if (!whole) n = size - 1;
    std::memcpy(out, request, n);
    out[n] = 0;
    return whole;
}
