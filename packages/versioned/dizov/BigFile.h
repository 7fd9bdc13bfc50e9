#pragma once
// One mounted archive. Create makes the single archive driver, registers it with the file-system
// manager as a virtual device and appends "big:" to the search path, so that names the disc does
// not have are looked for in the mounted archives.

#include <cstdint>

#include "ztbigfile/BigHandler.h"

namespace Qe::Allocator { class ICoreAllocator; }

namespace dizov {

class BigFile {
public:
    // The file-system manager must exist. The handler lives for the rest of the run. False when
    // memory is short or the device cannot be registered; a second call changes nothing.
    static bool Create(Qe::Allocator::ICoreAllocator* allocator);

    BigFile() = default;
    BigFile(const char* path, uint32_t flag) { Mount(path, flag); }
    ~BigFile() { UnMount(); }
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;

    // flag non-zero: read the header from the ".bh" side file when there is one. Unmounts first.
    bool Mount(const char* path, uint32_t flag);
    void UnMount();
    bool IsMounted() const { return mHandle != nullptr; }

    zt::core::BigHandler::BigFileStruct* mHandle = nullptr;

    static zt::core::BigHandler* msHandler;
    static zt::core::filesys::Device* msDevice;
    static Qe::Allocator::ICoreAllocator* msAllocator;
};

}  // namespace dizov
