#pragma once
// Serial channels that data streams move their bytes through, and the channel over a memory
// buffer. A memory channel for reading hands out the rest of the buffer in one piece; when
// nothing is left it sets the blocked bit, so a read past the end stops instead of going on.

#include <cstdint>

namespace RuRode {

class serialIPC {
public:
    enum : uint32_t {
        kStatusBlocked = 1u << 0,  // the channel moves no more data
        kStatusMemory = 1u << 1,
        kStatusDrained = 1u << 2,  // a peek found no data left
    };

    serialIPC(bool flag, int32_t setting, const char* name);
    virtual ~serialIPC();
    serialIPC(const serialIPC&) = delete;
    serialIPC& operator=(const serialIPC&) = delete;

    virtual void connect();
    virtual char* request(uint32_t& size);  // a place to write; size in: wanted, out: granted (0: refused)
    virtual void release(char* pointer);
    virtual void write(char* pointer, uint32_t size);
    virtual void read(const char*& pointer, uint32_t& size);  // consumes up to size bytes
    virtual void peek(const char*& pointer, uint32_t& size);  // hands out bytes without consuming
    virtual int32_t retryConnect();
    virtual int32_t retryDisconnect();
    virtual int32_t disconnect();
    virtual uint32_t bytesLeft() const;  // unconsumed bytes; the most there is when unknown

    uint32_t getStatus() const { return mStatus; }
    const char* getName() const { return mName; }

protected:
    bool mFlag;
    int32_t mSetting;
    char* mName = nullptr;
    uint32_t mStatus = 0;
};

class consoleMemorySerialIPC : public serialIPC {
public:
    consoleMemorySerialIPC(const void* buffer, uint32_t size, bool flag = false);  // for reading
    consoleMemorySerialIPC(void* buffer, uint32_t size, bool flag = false);        // for writing

    char* request(uint32_t& size) override;
    void write(char* pointer, uint32_t size) override;
    void read(const char*& pointer, uint32_t& size) override;
    void peek(const char*& pointer, uint32_t& size) override;
    uint32_t bytesLeft() const override { return mRemaining; }

    uint32_t getTransferred() const { return mTransferred; }

private:
    char* mCursor;
    uint32_t mRemaining;
    uint32_t mTransferred = 0;
    bool mWritable;
};

}  // namespace RuRode
