#pragma once
// The render engine's arena read callbacks. The render resources (textures, palettes, buffers,
// states, programs, mesh helpers) are not built yet: registering leaves their types with the
// registry's default callbacks, so arenas holding them load unchanged and nothing reads them.

namespace renderengine {

void RegisterArenaReadCallbacks();
bool ArenaReadCallbacksRegistered();

class MeshHelper {
public:
    static void RegisterArenaReadCallbacks();
    static bool ArenaReadCallbacksRegistered();
};

}  // namespace renderengine
