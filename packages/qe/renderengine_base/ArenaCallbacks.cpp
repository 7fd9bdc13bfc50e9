#include "renderengine_base/ArenaCallbacks.h"

namespace renderengine {

namespace {
bool sRegistered = false;
bool sMeshHelperRegistered = false;
}  // namespace

void RegisterArenaReadCallbacks() { sRegistered = true; }
bool ArenaReadCallbacksRegistered() { return sRegistered; }
void MeshHelper::RegisterArenaReadCallbacks() { sMeshHelperRegistered = true; }
bool MeshHelper::ArenaReadCallbacksRegistered() { return sMeshHelperRegistered; }

}  // namespace renderengine
