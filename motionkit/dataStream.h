#pragma once
// Data streams: bytes between a formatter and a serial channel. The input stream copies
// straight out of what the channel hands out; the output stream fills chunks the channel grants.

#include <cstdint>

#include "motionkit/aptr.h"
#include "motionkit/serialIPC.h"

namespace RuRode {

class dataStream {
public:
    dataStream() = default;
    virtual ~dataStream() = default;  // the last holder of the channel destroys it
    dataStream(const dataStream&) = delete;
    dataStream& operator=(const dataStream&) = delete;

    virtual void flush() {}
    virtual void close() { mFlag = 0; }
    virtual bool reads() const = 0;

    void setIPC(const aptr<serialIPC>& channel) { mChannel = channel; }
    serialIPC* getIPC() const { return mChannel.get(); }
    bool failed() const { return mFailed; }  // a transfer stopped short

protected:
    aptr<serialIPC> mChannel;
    uint8_t mFlag = 0;
    bool mFailed = false;
};

class inputDataStream : public dataStream {
public:
    static constexpr uint32_t kGreedySize = 10240;

    ~inputDataStream() override;
    bool reads() const override { return true; }
    void close() override;

    bool readCopy(void* destination, uint32_t size);  // false when the data ended first
    void getData(uint32_t size);
    void commit();
    uint32_t available() const;  // bytes that can still be read

private:
    uint32_t mObtained = 0;
    const char* mCursor = nullptr;
    uint32_t mRemaining = 0;
    bool mGreedy = true;
};

class outputDataStream : public dataStream {
public:
    static constexpr uint32_t kChunkSize = 10240;

    ~outputDataStream() override;
    bool reads() const override { return false; }
    void flush() override;
    void close() override;

    bool writeCopy(const void* source, uint32_t size);  // false when the channel refused room

private:
    void _flush();

    char* mChunkStart = nullptr;
    uint32_t mChunkSize = 0;
    char* mCursor = nullptr;
    uint32_t mRemaining = 0;
};

}  // namespace RuRode
