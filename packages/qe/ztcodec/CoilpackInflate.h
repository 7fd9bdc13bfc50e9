#pragma once
// Streaming Coilpack decoder: input and output may come in pieces of any size. Decoded bytes
// pass through a window of the stream's history (128 KiB, or 16 KiB for small-window streams),
// so output trails decoding by up to one window.

#include "ztcodec/ICodec.h"

namespace zt::core::codec {

class CoilpackInflate : public ICodec {
public:
    enum DecompressState : int32_t {
        GET_TYPE = 0,
        GET_LENGTH = 1,
        GET_CONTROL_BYTE = 2,
        TEST_CONTROL_BYTE = 3,
        GET_CONTROL_BYTES = 4,
        GET_SHORT_RUN_BYTES = 5,
        GET_LONG_RUN_BYTES = 6,
        GET_VERY_LONG_RUN_BYTES = 7,
        GET_SHORT_REF_BYTES = 8,
        GET_LONG_REF_BYTES = 9,
        GET_VERY_LONG_REF_BYTES = 10,
        COPY_LITERAL = 11,
        COPY_REFERENCE = 12,
        SETUPFLUSH = 13,
        FLUSHWINDOW = 14,
    };

    explicit CoilpackInflate(Qe::Allocator::ICoreAllocator* allocator);  // ready to decode
    ~CoilpackInflate() override;

    void Init(uint32_t level) override;   // starts a new stream; ignored while one is open
    void End() override;                  // frees the window
    // Decodes what the buffers allow: STREAM_OK when it needs more input or output room,
    // STREAM_END once every byte is out, STREAM_ERROR for a malformed stream (both sticky).
    int32_t Exec(uint32_t flags) override;

    int32_t GetWindowSize() const { return mWindowSize; }  // 0 until the header is read

private:
    Status Run();
    bool CheckCommand(int64_t count, uint32_t literals, uint32_t length, uint32_t offset) const;

    const uint8_t* mNextIn = nullptr;
    uint8_t* mNextOut = nullptr;
    DecompressState mState = GET_TYPE;
    DecompressState mNextState = GET_TYPE;
    int32_t mBytesNeeded = 0;
    int32_t mOriginalLength = 0;
    uint32_t mRunLength = 0;
    uint32_t mControl = 0;
    uint8_t* mRefPtr = nullptr;
    uint8_t* mRefWindowBase = nullptr;
    uint8_t* mRefWindowPtr = nullptr;
    int64_t mNumBytesDecompressed = 0;
    int32_t mWindowSize = 0;
    Status mStatus = STREAM_OK;
};

}  // namespace zt::core::codec
