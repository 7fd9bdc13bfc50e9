#pragma once
// The disc driver: reads of any size, file position and destination turned into transfers the
// drive accepts (32-byte-aligned destinations, whole 32-byte units, 32-byte-aligned offsets),
// with misaligned pieces going through a bounce buffer. Its one read in progress is global, so
// reads must only run on the disc device's thread.

#include <cstdint>

#include "ztfilesystem/FileSystem.h"

namespace zt::core::filesys {

class WiiDvdFileDeviceDriver : public DeviceDriver {
public:
    ~WiiDvdFileDeviceDriver() override;
    bool Init() override;
    void* Open(const char* path, uint32_t mode, Handle** parent) override;
    void Close(void* file) override;
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile) override;
    uint64_t Seek(void* file, uint64_t position, int32_t origin, DeviceDriver* parentDriver, void* parentFile) override;
    uint64_t GetSize(void* file) override;
    void* FindBegin(const char* pattern, FindData* data) override;
    bool FindNext(void* find, FindData* data) override;
    bool FindEnd(void* find) override;
};

extern WiiDvdFileDeviceDriver gDeviceDriverImpl;

// Case-sensitive pattern match over bytes: '?' is any one character, '*' any run.
bool WildMatch(const char* pattern, const char* text);

}  // namespace zt::core::filesys
