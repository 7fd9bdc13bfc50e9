#pragma once
// The arena read callbacks of the render resources and states. Every fix-up first checks the
// loaded object against its entry's size (formats, level chains, buffer sizes, element counts,
// registered programs, the type of every entry a pointer names) and refuses it, changing
// nothing, when it does not hold; the destruct callbacks of the bindable types unbind them from
// the device. Both calls run in the game boot phase, before any arena that holds these types.

#include "renderengine_base/Resources.h"

namespace renderengine {

// All types but the mesh helper, whose callbacks MeshHelper::RegisterArenaReadCallbacks sets.
void RegisterArenaReadCallbacks();

}  // namespace renderengine
