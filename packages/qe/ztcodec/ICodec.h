#pragma once
// The interface of the streaming codecs: the caller hands input and output buffers, runs Exec and
// reads back how far each buffer moved.

#include <cstdint>

namespace Qe::Allocator { class ICoreAllocator; }
namespace Qe::Jobs { class Job; }

namespace zt::core::codec {

class ICodec {
public:
    enum Status : int32_t { STREAM_OK = 0, STREAM_END = 1, STREAM_ERROR = 2 };
    static constexpr uint32_t kFlushFinish = 2;  // the flush code of a call that ends the data

    ICodec(Qe::Allocator::ICoreAllocator* allocator, uint32_t level);  // null: the default allocator
    virtual ~ICodec();                                        // clears the buffers
    virtual void Init(uint32_t level) = 0;
    virtual void End() = 0;
    virtual int32_t Exec(uint32_t flags) = 0;                 // -> Status
    virtual void SetJob(Qe::Jobs::Job* job, uint32_t flags);  // runs nothing as a job by default

    void SetInputBuffer(const void* buffer, uint32_t size);
    void SetOutputBuffer(void* buffer, uint32_t size);
    void ClearValues();  // zeroes the counts and forgets both buffers

    const uint8_t* GetInputBuffer() const { return mInputBuffer; }    // next input byte
    uint32_t GetInputBytesAvailable() const { return mInputBytesAvailable; }
    uint8_t* GetOutputBuffer() const { return mOutputBuffer; }        // next output byte
    uint32_t GetOutputBytesAvailable() const { return mOutputBytesAvailable; }
    uint64_t GetOutputBytes() const { return mOutputBytes; }          // produced since the last reset
    bool IsReady() const { return mReady; }                           // between Init and End

    ICodec(const ICodec&) = delete;
    ICodec& operator=(const ICodec&) = delete;

protected:
    Qe::Allocator::ICoreAllocator* mAllocator;
    bool mReady = false;
    uint32_t mLevel;
    uint32_t mInputBytesAvailable = 0;
    uint32_t mOutputBytesAvailable = 0;
    uint64_t mOutputBytes = 0;
    const uint8_t* mInputBuffer = nullptr;
    uint8_t* mOutputBuffer = nullptr;
};

}  // namespace zt::core::codec
