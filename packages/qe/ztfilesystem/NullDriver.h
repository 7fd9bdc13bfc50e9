#pragma once
// The driver of "null:": it has no files. Its device's thread is the one that walks the search
// path for unprefixed names and runs the operations of virtual devices.

#include "ztfilesystem/FileSystem.h"

namespace zt::core::filesys {

class NullFileDriver : public DeviceDriver {
public:
    void* Open(const char*, uint32_t, Handle**) override { return nullptr; }
    void Close(void*) override {}
    uint32_t Read(void*, void*, uint32_t, DeviceDriver*, void*) override { return 0; }
    uint64_t Seek(void*, uint64_t, int32_t, DeviceDriver*, void*) override { return 0; }
    uint64_t GetSize(void*) override { return 0; }
};

extern NullFileDriver NullFileDriverInst;

}  // namespace zt::core::filesys
