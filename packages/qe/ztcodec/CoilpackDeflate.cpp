#include "ztcodec/CoilpackDeflate.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "TwMalloc/ICoreAllocator.h"
#include "jobs/Job.h"
#include "ztcodec/CoilpackFormat.h"

namespace zt::core::codec {

const QMapEntry gQMapTable[10] = {
    {0, 0},     {3, 1023},  {3, 16383}, {1, 1023},  {1, 2047},
    {1, 4095},  {0, 16383}, {0, 32767}, {0, 65535}, {0, 131071},
};

namespace {

constexpr uint32_t kHashHeads = 16384;

inline uint32_t HashAt(const uint8_t* b) { return (b[0] * 1089u + b[1] * 33u + b[2]) & 0x3FFF; }

// Writes commands while they fit; once one does not, writes nothing more.
class Writer {
public:
    Writer(uint8_t* out, uint32_t room) : mOut(out), mEnd(out + room) {}

    bool Room(size_t n) {
        if (mFailed || size_t(mEnd - mOut) < n) mFailed = true;
        return !mFailed;
    }
    void Byte(uint32_t b) { *mOut++ = uint8_t(b); }
    void Bytes(const uint8_t* p, size_t n) {
        if (n) std::memcpy(mOut, p, n);
        mOut += n;
    }
    // Literal runs of 4 to 112 bytes while more than 3 bytes are pending; returns what is left.
    const uint8_t* Runs(const uint8_t* from, const uint8_t* to) {
        while (to - from > 3) {
            const size_t k = std::min<size_t>(size_t(to - from) & ~size_t(3), coilpack::kMaxLiteralRun);
            if (!Room(1 + k)) return to;
            Byte(0xE0 + (k / 4 - 1));
            Bytes(from, k);
            from += k;
        }
        return from;
    }
    uint8_t* Position() const { return mOut; }
    bool Failed() const { return mFailed; }

private:
    uint8_t* mOut;
    uint8_t* mEnd;
    bool mFailed = false;
};

}  // namespace

CoilpackDeflate::CoilpackDeflate(Qe::Allocator::ICoreAllocator* allocator, uint32_t level) : ICodec(allocator, level) {
    Init(level);
}

CoilpackDeflate::~CoilpackDeflate() { End(); }

void CoilpackDeflate::Init(uint32_t level) {
    mInputBytesAvailable = 0;
    mOutputBytesAvailable = 0;
    mOutputBytes = 0;
    mLevel = std::min<uint32_t>(level, 9);
    mReady = true;
}

void CoilpackDeflate::End() {
    ReleaseJob();
    if (mWindowBuf) mAllocator->Free(mWindowBuf, mWindowBufBytes);
    mWindowBuf = nullptr;
    mWindowBufBytes = 0;
    mReady = false;
}

// The job keeps only the codec's address, which it then no longer finds: a later run does nothing.
void CoilpackDeflate::ReleaseJob() {
    if (mJob) std::fill(std::begin(mJob->mParams), std::end(mJob->mParams), 0u);
    mJob = nullptr;
}

uint64_t CoilpackDeflate::WorstCaseSize(uint64_t n) {
    // Header, every byte a literal, one run command per 112 bytes, the end command.
    return 6 + n + (n + coilpack::kMaxLiteralRun - 1) / coilpack::kMaxLiteralRun + 1;
}

uint32_t* CoilpackDeflate::PrepareWorkBuffer() {
    const uint32_t bytes = (gQMapTable[mLevel].mMask + 1 + kHashHeads) * 4;
    if (mWindowBuf && mWindowBufBytes >= bytes) return mWindowBuf;
    if (mWindowBuf) mAllocator->Free(mWindowBuf, mWindowBufBytes);
    mWindowBuf = static_cast<uint32_t*>(
        mAllocator->Alloc(bytes, "zt::core::codec::CoilpackDeflate::Hash & link temp buffer", Qe::Allocator::MEM_TEMP, 16));
    mWindowBufBytes = mWindowBuf ? bytes : 0;
    return mWindowBuf;
}

int32_t CoilpackDeflate::Exec(uint32_t) {
    if (!mReady) return STREAM_ERROR;
    uint32_t* work = PrepareWorkBuffer();
    if (!work) {
        mOutputBytes = 0;
        return STREAM_ERROR;
    }
    return Compress(work);
}

void CoilpackDeflate::SetJob(Qe::Jobs::Job* job, uint32_t) {
    static const Qe::Jobs::EntryPoint sCoilpackJobEntryPoint = [] {
        Qe::Jobs::EntryPoint e(&CoilpackDeflate::CoilpackJob);
        e.SetName("Coilpack");
        return e;
    }();
    if (job != mJob) ReleaseJob();
    if (!job) return;
    // The work buffer is had now, on the caller's thread, for the level set so far; the job
    // checks it again when it runs, since Init may have raised the level in between.
    if (mReady) PrepareWorkBuffer();
    mJob = job;
    // Host pointers are 64-bit: the codec's travels as two of the job's four 32-bit words.
    const auto codec = reinterpret_cast<uintptr_t>(this);
    job->mEntryPoint = sCoilpackJobEntryPoint;
    job->mParams[0] = uint32_t(codec);
    job->mParams[1] = uint32_t(uint64_t(codec) >> 32);
    job->mParams[2] = 0;
    job->mParams[3] = 0;
}

void CoilpackDeflate::CoilpackJob(uint32_t codecLow, uint32_t codecHigh, uint32_t, uint32_t) {
    auto* codec = reinterpret_cast<CoilpackDeflate*>(uintptr_t(uint64_t(codecHigh) << 32 | codecLow));
    if (codec) codec->Exec(0);  // the job's owner sees an output count of 0 when nothing was produced
}

int32_t CoilpackDeflate::Compress(uint32_t* work) {
    const uint8_t* const src = mInputBuffer;
    const uint32_t n = mInputBytesAvailable;
    const QMapEntry map = gQMapTable[mLevel];
    const uint32_t mask = map.mMask;
    uint32_t* const heads = work;
    uint32_t* const links = work + kHashHeads;
    std::memset(heads, 0, kHashHeads * sizeof(uint32_t));  // position 0 doubles as "none"

    Writer w(mOutputBuffer, mOutputBytesAvailable);
    if (n < (1u << 24)) {
        if (w.Room(5)) {
            w.Byte(0x10), w.Byte(0xFB);
            w.Byte(n >> 16), w.Byte(n >> 8), w.Byte(n);
        }
    } else if (w.Room(6)) {
        w.Byte(0x90), w.Byte(0xFB);
        w.Byte(n >> 24), w.Byte(n >> 16), w.Byte(n >> 8), w.Byte(n);
    }

    auto insert = [&](uint32_t q) {
        uint32_t& head = heads[HashAt(src + q)];
        links[q & mask] = head;
        head = q;
    };

    const uint8_t* pending = src;  // first input byte not yet written
    uint32_t p = 0;
    while (!w.Failed() && n >= 4 && p <= n - 4) {
        uint32_t maxLen = std::min(n - p - 4, coilpack::kMaxCopyLength);
        if (map.mMode == 3) maxLen = std::min(maxLen, 67u);
        const uint32_t minPos = p > mask ? p - mask : 1;

        uint32_t bestLen = 2, bestCost = 2, bestOffset = 0;
        for (uint32_t c = heads[HashAt(src + p)]; c >= minPos; c = links[c & mask]) {
            if (src[c + bestLen] != src[p + bestLen]) continue;
            uint32_t len = 0;
            while (len < maxLen && src[c + len] == src[p + len]) ++len;
            const uint32_t offset = p - c - 1;
            const uint32_t cost = (offset < 1024 && len <= 10) ? 2 : (offset < 16384 && len <= 67) ? 3 : 4;
            if (int32_t(len - cost) > int32_t(bestLen - bestCost)) {
                bestLen = len, bestCost = cost, bestOffset = offset;
                if (bestLen >= coilpack::kMaxCopyLength) break;
            }
        }

        if (bestLen > bestCost && n - p >= 8) {
            pending = w.Runs(pending, src + p);
            const uint32_t lits = uint32_t(src + p - pending);
            if (!w.Room(bestCost + lits)) break;
            const uint32_t o = bestOffset;
            if (bestCost == 2) {
                w.Byte(((o >> 3) & 0x60) | ((bestLen - 3) << 2) | lits);
                w.Byte(o);
            } else if (bestCost == 3) {
                w.Byte(0x80 | (bestLen - 4));
                w.Byte(lits << 6 | (o >> 8));
                w.Byte(o);
            } else {
                w.Byte(0xC0 | ((o >> 12) & 0x10) | (((bestLen - 5) >> 6) & 0x0C) | lits);
                w.Byte(o >> 8);
                w.Byte(o);
                w.Byte(bestLen - 5);
            }
            w.Bytes(pending, lits);
            if (map.mMode == 0) {
                for (uint32_t q = p; q < p + bestLen; ++q) insert(q);
            } else {
                insert(p);
                if (map.mMode == 3) links[p & mask] = 0;
            }
            p += bestLen;
            pending = src + p;
        } else {
            insert(p);
            ++p;
        }
    }

    pending = w.Runs(pending, src + n);
    const uint32_t last = uint32_t(src + n - pending);
    if (w.Room(1 + last)) {
        w.Byte(0xFC + last);
        w.Bytes(pending, last);
    }
    if (w.Failed()) {
        mOutputBytes = 0;
        return STREAM_ERROR;
    }

    const uint32_t size = uint32_t(w.Position() - mOutputBuffer);
    mOutputBytes = size;
    mOutputBytesAvailable = size;  // the produced size, not the room left
    mOutputBuffer += size;
    mInputBuffer += n;
    mInputBytesAvailable = 0;
    return STREAM_END;
}

}  // namespace zt::core::codec
