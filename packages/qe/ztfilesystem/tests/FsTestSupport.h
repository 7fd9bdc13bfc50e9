#pragma once
// One file-system manager for the whole test binary (device threads live as long as it does),
// over a disc folder of fixtures, and a scripted driver under "test:" whose reads can be held.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/OSSync.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace fstest {

// Byte i of the big fixture file.
inline uint8_t PatternByte(uint64_t i) { return uint8_t(i * 7 + (i >> 8)); }
inline constexpr uint32_t kBigFileSize = 150000;
inline constexpr uint32_t kLongFileSize = 1311720;  // "dvd:/long/long.bin", same pattern

zt::core::filesys::Manager& Fs();  // created on first call, with the boot's options

// Files under "test:" are named by their medium location ("test:/1000"); every file is 1 MiB.
// A read of the location given to Hold() stops on its first step until Release().
class ScriptedDriver : public zt::core::filesys::DeviceDriver {
public:
    struct File {
        uint64_t location;
        uint64_t position;
        uint64_t size;
    };
    struct ReadLog {
        uint64_t location;  // of the step's first byte
        uint32_t size;
    };

    void* Open(const char* path, uint32_t mode, zt::core::filesys::Handle** parent) override;
    void Close(void* file) override;
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver*, void*) override;
    uint64_t Seek(void* file, uint64_t position, int32_t, DeviceDriver*, void*) override;
    uint32_t Write(void* file, const void* source, uint32_t size, DeviceDriver*, void*) override;
    uint64_t GetSize(void* file) override { return static_cast<File*>(file)->size; }
    uint64_t QueryLocation(void* file) override { return static_cast<File*>(file)->location; }
    uint32_t GetMaxReadSize() override { return maxReadSize; }

    void Hold(uint64_t location);
    void WaitUntilHeld();  // the held read has started
    void Release();

    std::vector<std::string> TakeOpens();
    std::vector<ReadLog> TakeReads();

    uint32_t maxReadSize = 0xFFFFFFFFu;
    std::atomic<uint32_t> lastMode{0};
    std::vector<std::string> existing;  // paths Open accepts besides "test:/<number>"

private:
    std::mutex mLock;
    std::vector<std::string> mOpens;
    std::vector<ReadLog> mReads;
    bool mHoldArmed = false;
    uint64_t mHoldLocation = 0;
    OSSemaphore mEntered{}, mGate{};
    bool mSemaphoresReady = false;
};

ScriptedDriver& Scripted();  // registered under "test:" on first call
zt::core::filesys::Handle* OpenScripted(uint64_t location);

}  // namespace fstest
