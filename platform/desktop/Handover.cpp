#include "platform/desktop/Handover.h"

#include <cstring>

namespace platform::desktop {

void FrameMailbox::Put(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
                       uint32_t retrace) {
    // The spare buffer is the writer's alone: only the swap below is shared.
    MailboxFrame& f = mSpare;
    f.width = width;
    f.height = height;
    f.stride = stride;
    f.gamma = gamma;
    f.retrace = retrace;
    if (frame) {
        f.ycbcr.resize(size_t(stride) * height);
        std::memcpy(f.ycbcr.data(), frame, f.ycbcr.size());
    } else {
        f.ycbcr.clear();
    }
    std::lock_guard<std::mutex> lk(mLock);
    std::swap(mSpare, mReady);
    if (mFresh) mSkipped.fetch_add(1, std::memory_order_relaxed);
    mFresh = true;
}

bool FrameMailbox::Take(MailboxFrame* out) {
    std::lock_guard<std::mutex> lk(mLock);
    if (!mFresh) return false;
    std::swap(*out, mReady);
    mFresh = false;
    return true;
}

void AudioRing::Write(const int16_t* samples, uint32_t frames) {
    uint64_t w = mWrite.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
        uint64_t r = mRead.load(std::memory_order_acquire);
        // Full: the oldest frame goes, unless the reader took it meanwhile.
        while (w - r >= kCapacity) {
            if (mRead.compare_exchange_weak(r, r + 1, std::memory_order_acq_rel)) {
                mDropped.fetch_add(1, std::memory_order_relaxed);
                ++r;
            }
        }
        const uint32_t packed = uint32_t(uint16_t(samples[2 * i])) | uint32_t(uint16_t(samples[2 * i + 1])) << 16;
        mFrames[w % kCapacity].store(packed, std::memory_order_relaxed);
        mWrite.store(++w, std::memory_order_release);
    }
}

uint32_t AudioRing::Read(int16_t* out, uint32_t frames) {
    uint32_t got = 0;
    if (!mPrimed) {
        const uint64_t have = mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire);
        if (have < kPrimeFrames) {
            std::memset(out, 0, size_t(frames) * 4);
            mSilence.fetch_add(frames, std::memory_order_relaxed);
            return 0;
        }
        mPrimed = true;
    }
    while (got < frames) {
        uint64_t r = mRead.load(std::memory_order_acquire);
        const uint64_t w = mWrite.load(std::memory_order_acquire);
        if (r == w) break;
        const uint32_t packed = mFrames[r % kCapacity].load(std::memory_order_relaxed);
        // The writer may have dropped this frame and written over it: take it only if it is still ours.
        if (!mRead.compare_exchange_strong(r, r + 1, std::memory_order_acq_rel)) continue;
        out[2 * got] = int16_t(uint16_t(packed));
        out[2 * got + 1] = int16_t(uint16_t(packed >> 16));
        ++got;
    }
    if (got < frames) {
        std::memset(out + 2 * got, 0, size_t(frames - got) * 4);
        mSilence.fetch_add(frames - got, std::memory_order_relaxed);
        mUnderruns.fetch_add(1, std::memory_order_relaxed);
        mPrimed = false;
    }
    return got;
}

}  // namespace platform::desktop
