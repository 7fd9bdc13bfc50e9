#pragma once
// The two hand-overs from the console's side to the desktop host's thread: the frame mailbox
// (the retrace puts, the window takes the newest) and the audio ring (the audio interface
// writes, the device callback reads). Neither ever makes the console wait.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::desktop {

struct MailboxFrame {
    std::vector<uint8_t> ycbcr;  // 4:2:2, `stride` bytes a line; empty for a black frame
    uint32_t width = 0, height = 0, stride = 0, gamma = 9, retrace = 0;
};

// Latest wins: three buffers, so the writer copies into its own and only swaps under the lock,
// and a reader that is slow skips the frames written meanwhile.
class FrameMailbox {
public:
    void Put(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma, uint32_t retrace);
    // The newest frame into `out` (its buffer swapped in); false when none came since the last take.
    bool Take(MailboxFrame* out);
    uint32_t Skipped() const { return mSkipped.load(std::memory_order_relaxed); }

private:
    MailboxFrame mSpare, mReady;
    bool mFresh = false;
    std::mutex mLock;  // held only for a swap
    std::atomic<uint32_t> mSkipped{0};
};

// Single writer, single reader, stereo 16-bit frames. The writer never waits: when the reader
// falls behind (the virtual clock runs faster than the speakers) the oldest frames are dropped;
// when the writer does, the reader plays silence. Both are counted.
class AudioRing {
public:
    static constexpr uint32_t kCapacity = 8192;  // frames: a quarter of a second at 32 kHz
    // After running short the reader waits for this much before it plays again, so that the
    // writer's jitter (it writes a block every 3 ms) does not cut the sound into slivers.
    static constexpr uint32_t kPrimeFrames = 1024;

    void Write(const int16_t* samples, uint32_t frames);
    // Fills `frames` stereo frames; those not there are silence. Returns the frames read.
    uint32_t Read(int16_t* out, uint32_t frames);

    uint64_t Dropped() const { return mDropped.load(std::memory_order_relaxed); }
    uint64_t Silence() const { return mSilence.load(std::memory_order_relaxed); }
    uint64_t Underruns() const { return mUnderruns.load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<uint32_t>, kCapacity> mFrames{};
    std::atomic<uint64_t> mWrite{0}, mRead{0};
    std::atomic<uint64_t> mDropped{0}, mSilence{0}, mUnderruns{0};
    bool mPrimed = false;  // the reader's
};

}  // namespace platform::desktop
