#include "ovo/OvoHost.h"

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
