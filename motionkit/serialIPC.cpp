#include "motionkit/serialIPC.h"

#include <cstring>

#include "motionkit/heapmm.h"

namespace RuRode {

serialIPC::serialIPC(bool flag, int32_t setting, const char* name) : mFlag(flag), mSetting(setting) {
    if (name && name[0]) {
        size_t n = std::strlen(name);
        mName = kitNewArray<char>(uint32_t(n + 1));
        if (mName) std::memcpy(mName, name, n + 1);
    }
}

serialIPC::~serialIPC() { kitDeleteArray(mName); }

void serialIPC::connect() {}
char* serialIPC::request(uint32_t& size) {
    size = 0;
    return nullptr;
}
void serialIPC::release(char*) {}
void serialIPC::write(char*, uint32_t) {}
void serialIPC::read(const char*& pointer, uint32_t& size) {
    pointer = nullptr;
    size = 0;
}
void serialIPC::peek(const char*& pointer, uint32_t& size) {
    pointer = nullptr;
    size = 0;
}
int32_t serialIPC::retryConnect() { return 0; }
int32_t serialIPC::retryDisconnect() { return 0; }
int32_t serialIPC::disconnect() { return 1; }
uint32_t serialIPC::bytesLeft() const { return UINT32_MAX; }

consoleMemorySerialIPC::consoleMemorySerialIPC(const void* buffer, uint32_t size, bool flag)
    : serialIPC(flag, 0, nullptr),
      mCursor(static_cast<char*>(const_cast<void*>(buffer))),  // never written: mWritable is false
      mRemaining(buffer ? size : 0),
      mWritable(false) {
    mStatus |= kStatusMemory;
}

consoleMemorySerialIPC::consoleMemorySerialIPC(void* buffer, uint32_t size, bool flag)
    : serialIPC(flag, 0, nullptr), mCursor(static_cast<char*>(buffer)), mRemaining(buffer ? size : 0), mWritable(true) {
    mStatus |= kStatusMemory;
}

char* consoleMemorySerialIPC::request(uint32_t& size) {
    // A bounded buffer grants what is left and refuses once it is full.
    if (!mWritable || mRemaining == 0) {
        mStatus |= kStatusBlocked;
        size = 0;
        return nullptr;
    }
    if (size > mRemaining) size = mRemaining;
    return mCursor;
}

void consoleMemorySerialIPC::write(char* pointer, uint32_t size) {
    if (size > mRemaining) size = mRemaining;
    mCursor += size;
    mRemaining -= size;
    mTransferred += size;
    release(pointer);
}

void consoleMemorySerialIPC::peek(const char*& pointer, uint32_t& size) {
    pointer = mCursor;
    size = mRemaining;
    if (mRemaining == 0) mStatus |= kStatusDrained | kStatusBlocked;
}

void consoleMemorySerialIPC::read(const char*& pointer, uint32_t& size) {
    pointer = mCursor;
    if (size > mRemaining) size = mRemaining;
    mCursor += size;
    mRemaining -= size;
    mTransferred += size;
}

}  // namespace RuRode
