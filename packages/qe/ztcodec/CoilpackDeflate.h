#pragma once
// The Coilpack compressor: one Exec compresses the whole input buffer into the output buffer.
// Levels 0 (literals only) to 9 (widest window, every position chained) trade speed for size.

#include <cstdint>

#include "ztcodec/ICodec.h"

namespace zt::core::codec {

struct QMapEntry {
    uint32_t mMode;  // 0: chain every position of a match; 1: chain its first only; 3: also cut
                     // that chain and keep copies to 67 bytes
    uint32_t mMask;  // the window is mask + 1 bytes
};
extern const QMapEntry gQMapTable[10];  // indexed by the level

class CoilpackDeflate : public ICodec {
public:
    CoilpackDeflate(Qe::Allocator::ICoreAllocator* allocator, uint32_t level);  // ready; levels above 9 act as 9
    ~CoilpackDeflate() override;

    void Init(uint32_t level) override;
    void End() override;  // frees the work buffer and lets go of the job
    // -> STREAM_END with the whole stream written, or STREAM_ERROR (buffers untouched, no
    // output counted) when the output buffer is too small or the work buffer cannot be had.
    int32_t Exec(uint32_t flags) override;
    // Fills the job's entry point ("Coilpack") and parameters so that running the job
    // compresses the buffers and level in force when it runs, as Exec would. The codec holds on
    // to the job until End, another SetJob or SetJob(null): the job must outlive that.
    void SetJob(Qe::Jobs::Job* job, uint32_t flags) override;

    // The output room that always suffices for n input bytes.
    static uint64_t WorstCaseSize(uint64_t n);

private:
    static void CoilpackJob(uint32_t codecLow, uint32_t codecHigh, uint32_t bufferLow, uint32_t bufferHigh);
    uint32_t* PrepareWorkBuffer();  // sized for the current level
    void ReleaseJob();
    int32_t Compress(uint32_t* work);

    uint32_t mWindowSize = 0;           // kept at 0
    uint32_t* mWindowBuf = nullptr;     // hash heads, then chain links
    uint32_t mWindowBufBytes = 0;       // size of mWindowBuf
    Qe::Jobs::Job* mJob = nullptr;      // the job set to run this codec, until released
};

}  // namespace zt::core::codec
