#pragma once
// Loads arena files the way the game's asset layer does: blocks sized from the stored
// descriptor, taken from a heap of console memory, the file copied into blocks 0 and 1, then the
// loader's own checks and the fix-up loop. The dump command and the fuzz target use it.
#include <cstddef>
#include <cstdint>

#include "ztarena_base/Arena.h"

namespace corvalo::tools::arena {

// Console memory for loaded blocks and for the write side's storage: one heap over a block of
// MEM2 taken for good on first use. Brings the platform and the arena library up when they are not.
zt::IResourceAllocator* ConsoleStorage();

class ArenaFileLoader {
public:
    ArenaFileLoader() = default;
    ~ArenaFileLoader() { Unload(); }
    ArenaFileLoader(const ArenaFileLoader&) = delete;
    ArenaFileLoader& operator=(const ArenaFileLoader&) = delete;

    // Copies a file into fresh blocks; null when placed, else why not (the file's header or
    // sizes refused, or no console memory for its blocks).
    const char* Place(const uint8_t* data, size_t size);
    // The loader's checks of the placed image, without changing it (see Arena::CheckImage).
    const char* Check(bool typesMustBeRegistered) const;
    // The fix-up loop over the placed image; null when the arena is loaded, else why not.
    const char* Fixup();
    // Releases a loaded arena and frees the blocks.
    void Unload();

    zt::core::arena::Arena* arena() const { return mArena; }
    const zt::Resource& resource() const { return mResource; }

private:
    zt::core::arena::Arena* mArena = nullptr;
    zt::Resource mResource;
    bool mLoaded = false;
};

}  // namespace corvalo::tools::arena
