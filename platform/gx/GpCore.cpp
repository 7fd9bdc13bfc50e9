#include "platform/gx/GpCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpEfb.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace platform::gx::detail {

namespace {

// Unflushed bytes beyond this go to the processor anyway, as the write-gather pipe would.
constexpr uint32_t kAutoFlushBytes = 4096;
// The writer keeps this gap so that a full ring never looks empty.
constexpr uint32_t kRingGap = 32;

class Core final : public IGpBackend, public IGpByteSource {
public:
    Core() : mDecoder(mState, *this) {
        OSInitThreadQueue(&mGpQueue);
        OSInitThreadQueue(&mRoomQueue);
        OSInitThreadQueue(&mDrawDoneQueue);
    }

    // The processor thread.
    static void* Main(void* self) {
        auto* core = static_cast<Core*>(self);
        for (;;) {
            core->WaitForCommand();
            core->GoBesideIfNothingOwed();
            core->mDecoder.Step(*core, false);
            core->mDone.store(core->mRead.load());
        }
        return nullptr;
    }

    // Past the fence nothing the processor does can be seen before a later fence (a token, a
    // draw-done marker, an armed breakpoint, the room a waiting writer needs), so the clock's
    // steps need not wait for it: it draws on beside the game's next steps. What it carries out
    // before the fence the steps wait for, as for any running thread, so every token and
    // interrupt still comes at the same console time on any host.
    void GoBesideIfNothingOwed() {
        if (mBeside.load(std::memory_order_relaxed) || mDone.load() < mFence.load()) return;
        // Marked under the kernel's lock, which MoveFence's call-back also takes: a fence moved
        // at the same time either keeps the processor from going beside or calls it back.
        platform::os::WorkBesideSteps(
            [](void* c) {
                auto* core = static_cast<Core*>(c);
                if (core->mDone.load() < core->mFence.load()) return false;
                core->mBeside.store(true);
                return true;
            },
            this);
    }
    // CPU side (or an interrupt on the CPU's behalf): the steps wait for the processor up to
    // `end`, a position in the stream.
    void MoveFence(uint64_t end) {
        if (end <= mFence.load()) return;
        mFence.store(end);
        if (!mStarted) return;
        platform::os::CallBackToSteps(&mThread);
        mBeside.store(false);
    }
    // Drawing turns on or off at a point of the stream, so that what is drawn does not depend on
    // how far the processor had got beside the steps: a command that ends past the point (whose
    // bytes were not all there, or that lay behind a held breakpoint) draws as switched.
    bool Drawing() {
        for (uint32_t n = mSwitchesTaken.load(); n != mSwitchesMade.load(std::memory_order_acquire); n = ++mSwitchesTaken) {
            const Switch& w = mSwitches[n % kSwitches];
            if (mRead.load() <= w.at) break;
            mDrawing.store(w.on, std::memory_order_relaxed);
        }
        return mDrawing.load(std::memory_order_relaxed);
    }

    void Start() {
        if (mStarted) return;
        mStarted = true;
        OSCreateThread(&mThread, Main, this, nullptr, 64 * 1024, 8, OS_THREAD_ATTR_DETACH);
        OSResumeThread(&mThread);
    }

    // Blocks until a command is there and no breakpoint holds the processor where it stands.
    void WaitForCommand() {
        bool enabled = OSDisableInterrupts();
        for (;;) {
            bool data = mFlushed.load() > mRead.load();
            uint8_t* here = mBase + mRead.load() % mSize;
            const bool held = data && mBreakArmed && mBreakAddress == here;
            if (held) {
                if (!mBreakFired) {
                    mBreakFired = true;
                    platform::os::RaiseInterrupt(DeliverBreak, this);
                }
            } else if (data) {
                break;
            }
            mHeld.store(held);
            mWaiting.store(true);
            OSSleepThread(&mGpQueue);
            mWaiting.store(false);
            mBeside.store(false);  // a wait ends working beside
            mHeld.store(false);
        }
        OSRestoreInterrupts(enabled);
    }

    bool Read(uint8_t* dst, uint32_t n) override {
        while (n > 0) {
            uint64_t read = mRead.load();
            uint64_t avail = mFlushed.load() - read;
            if (avail == 0) {
                bool enabled = OSDisableInterrupts();
                while (mFlushed.load() == mRead.load()) {
                    mWaiting.store(true);
                    OSSleepThread(&mGpQueue);
                    mWaiting.store(false);
                    mBeside.store(false);
                }
                OSRestoreInterrupts(enabled);
                continue;
            }
            uint32_t at = uint32_t(read % mSize);
            uint32_t chunk = uint32_t(std::min<uint64_t>({n, avail, mSize - at}));
            std::memcpy(dst, mBase + at, chunk);
            mRead.store(read + chunk);
            dst += chunk;
            n -= chunk;
            if (mWriterWaiting.load()) {
                bool enabled = OSDisableInterrupts();
                OSWakeupThread(&mRoomQueue);
                OSRestoreInterrupts(enabled);
            }
        }
        return true;
    }

    // CPU side.
    void Init(uint8_t* base, uint32_t size) {
        if (mBase) Drain();
        bool enabled = OSDisableInterrupts();
        mBase = base;
        mSize = size;
        mWritten = mSyncWritten = 0;
        mRead.store(0);
        mDone.store(0);
        mFence.store(0);
        // The stream starts again: a switch not reached yet takes the new one's start.
        for (uint32_t n = mSwitchesTaken.load(); n != mSwitchesMade.load(); ++n) mSwitches[n % kSwitches].at = 0;
        mFlushed.store(0);
        mBreakArmed = false;
        OSRestoreInterrupts(enabled);
        Start();
    }

    // Waits until the processor has read everything written so far.
    void Drain() {
        DisableBreak();
        Flush();
        bool enabled = OSDisableInterrupts();
        MoveFence(mWritten);
        mWriterWaiting.store(true);
        while (mRead.load() != mFlushed.load()) OSSleepThread(&mRoomQueue);
        mWriterWaiting.store(false);
        OSRestoreInterrupts(enabled);
    }

    void Write(const uint8_t* bytes, uint32_t n) {
        while (n > 0) {
            uint64_t used = mWritten - mRead.load();
            uint64_t room = mSize - kRingGap - used;
            if (room == 0) {
                Flush();
                bool enabled = OSDisableInterrupts();
                MoveFence(mWritten);  // the room comes as the processor reads: at a step's time
                mWriterWaiting.store(true);
                while (mSize - kRingGap - (mWritten - mRead.load()) == 0) OSSleepThread(&mRoomQueue);
                mWriterWaiting.store(false);
                OSRestoreInterrupts(enabled);
                continue;
            }
            uint32_t at = uint32_t(mWritten % mSize);
            uint32_t chunk = uint32_t(std::min<uint64_t>({n, room, mSize - at}));
            std::memcpy(mBase + at, bytes, chunk);
            mWritten += chunk;
            bytes += chunk;
            n -= chunk;
        }
        if (mWritten - mFlushed.load() >= kAutoFlushBytes) Flush();
    }

    void Flush() {
        if (mFlushed.load() == mWritten) return;
        bool enabled = OSDisableInterrupts();
        mFlushed.store(mWritten);
        MoveFence(mSyncWritten);
        OSWakeupThread(&mGpQueue);
        OSRestoreInterrupts(enabled);
    }
    void NoteSync() {
        mSyncWritten = mWritten;
        // A sync whose own last byte filled the gather buffer was flushed before it was noted: the
        // fence moves now, not at a later flush that may come after the CPU's next wait.
        if (mFlushed.load() != mWritten) return;
        bool enabled = OSDisableInterrupts();
        MoveFence(mSyncWritten);
        OSRestoreInterrupts(enabled);
    }

    // Where the processor stops within what is flushed, waiting for nothing but the CPU: an armed
    // breakpoint it has not passed, else the flushed end.
    uint64_t StopLocked() const {
        const uint64_t flushed = mFlushed.load();
        if (!mBreakArmed || !mBase || !mSize) return flushed;
        return std::min(flushed, StreamPosition(mBreakAddress));
    }
    // The stream position of an address in the ring at or after the processor's read position.
    uint64_t StreamPosition(const uint8_t* address) const {
        const uint64_t read = mRead.load();
        uint64_t at = read - read % mSize + uint64_t(address - mBase);
        if (at < read) at += mSize;
        return at;
    }

    // The drawing switch, taken by the processor where it would stand once every thread waited:
    // held at a breakpoint, or at the flushed end.
    void SwitchDrawing(bool on) {
        bool enabled = OSDisableInterrupts();
        const uint32_t n = mSwitchesMade.load();
        // A full ring (switches faster than the processor reaches them) keeps the newest.
        const uint32_t slot = n - mSwitchesTaken < kSwitches ? n : n - 1;
        mSwitches[slot % kSwitches] = {StopLocked(), on};
        mSwitchesMade.store(slot + 1, std::memory_order_release);
        OSRestoreInterrupts(enabled);
    }

    // A reader of the frame buffer from outside: the processor carries out what is flushed first
    // (unless a breakpoint holds it), then the back end finishes what it queued.
    void DrainForReader() {
        if (!mBase) return;
        bool enabled = OSDisableInterrupts();
        MoveFence(mFlushed.load());
        OSRestoreInterrupts(enabled);
        while (!mHeld.load() && !(mWaiting.load() && mRead.load() == mFlushed.load())) OSYieldThread();
        if (IGpBackend* b = mBackend.load()) b->Finish();
    }

    void EnableBreak(uint8_t* address) {
        bool enabled = OSDisableInterrupts();
        mBreakArmed = true;
        mBreakAddress = address;
        mBreakFired = false;
        // The processor stops there and says so: the steps wait for it to come that far. The
        // address lies at or after where it reads (within one turn of the ring).
        if (mBase && mSize) MoveFence(StreamPosition(address) + 1);
        OSWakeupThread(&mGpQueue);
        OSRestoreInterrupts(enabled);
    }

    void DisableBreak() {
        bool enabled = OSDisableInterrupts();
        mBreakArmed = false;
        OSWakeupThread(&mGpQueue);
        OSRestoreInterrupts(enabled);
    }

    void WaitDrawDone(uint32_t count) {
        Flush();
        bool enabled = OSDisableInterrupts();
        while (int32_t(mDrawDoneDelivered - count) < 0) OSSleepThread(&mDrawDoneQueue);
        OSRestoreInterrupts(enabled);
    }

    // Interrupt handlers: they run on the interrupt thread holding the interrupt lock.
    static void DeliverBreak(void* self) {
        auto* core = static_cast<Core*>(self);
        if (core->mBreakCallback) core->mBreakCallback();
    }
    static void DeliverToken(void* token) {
        Core& core = Instance();
        if (core.mTokenCallback) core.mTokenCallback(uint16_t(reinterpret_cast<uintptr_t>(token)));
    }
    static void DeliverDrawDone(void* self) {
        auto* core = static_cast<Core*>(self);
        ++core->mDrawDoneDelivered;
        OSWakeupThread(&core->mDrawDoneQueue);
        if (core->mDrawDoneCallback) core->mDrawDoneCallback();
    }

    static Core& Instance();

    // The processor passes a token while the CPU thread runs on beside it, so a poll that read the
    // register as the processor wrote it would find a token passed or not as the host ran the two.
    // Another thread sees a token once it is handed over (on the processor thread at once), so
    // the first poll that finds it passed is the same on any host.
    void SetToken(uint16_t value) {
        mToken.store(value);
        std::lock_guard<std::mutex> lk(mTokenLock);
        const uint64_t stamp = platform::os::HandOverStamp();
        // Only the newest value of a stamp can ever be seen.
        if (!mTokensMade.empty() && mTokensMade.back().stamp == stamp) mTokensMade.back().value = value;
        else mTokensMade.push_back({value, stamp});
        TakeHandedOverLocked();
    }
    uint16_t SeenToken() {
        if (OSGetCurrentThread() == &mThread) return mToken.load();
        std::lock_guard<std::mutex> lk(mTokenLock);
        TakeHandedOverLocked();
        return mTokenSeen;
    }
    void TakeHandedOverLocked() {
        while (!mTokensMade.empty() && platform::os::IsHandedOver(mTokensMade.front().stamp)) {
            mTokenSeen = mTokensMade.front().value;
            mTokensMade.pop_front();
        }
    }

    // Processor side: the decoder's results.
    void OnCp(uint8_t reg, uint32_t value, const GpState& state) override {
        if (IGpBackend* b = mBackend.load()) b->OnCp(reg, value, state);
    }
    void OnXf(uint16_t addr, std::span<const uint32_t> values, const GpState& state) override {
        if (IGpBackend* b = mBackend.load()) b->OnXf(addr, values, state);
    }
    void OnBp(uint8_t reg, uint32_t value, const GpState& state) override {
        if (IGpBackend* b = mBackend.load()) b->OnBp(reg, value, state);
        switch (reg) {
        case bp::kToken: SetToken(uint16_t(value)); break;
        case bp::kTokenInt:
            SetToken(uint16_t(value));
            platform::os::RaiseInterrupt(DeliverToken, reinterpret_cast<void*>(uintptr_t(value & 0xFFFF)));
            break;
        case bp::kDrawDone: platform::os::RaiseInterrupt(DeliverDrawDone, this); break;
        case bp::kCopyExecute: {
            // A copy onto the ring would overwrite the commands the processor is reading.
            uint64_t at = 0, length = 0;
            CopyDestination(state, value, &at, &length);
            const uint64_t ring = uint64_t(mBase - platform::os::MemoryBase());
            if (mBase && length && at < ring + mSize && ring < at + length) {
                OnError("copy destination overlaps the command FIFO", uint32_t(at));
            } else if (!Drawing()) {
                if (IGpBackend* b = mBackend.load()) b->OnCopySkipped(state, value);
            } else if (!ExecuteCopy(state, value, mEfb, mBackend.load())) {
                OnError("copy destination outside console memory", state.bp[bp::kCopyDstAddr] << 5);
            }
            break;
        }
        default: break;
        }
    }
    void OnCallList(uint32_t size) override {
        if (IGpBackend* b = mBackend.load()) b->OnCallList(size);
    }
    void OnInvalidateVtxCache() override {
        if (IGpBackend* b = mBackend.load()) b->OnInvalidateVtxCache();
    }
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const GpState& state) override {
        if (!Drawing()) return;
        if (IGpBackend* b = mBackend.load()) b->OnDraw(primitive, fmt, count, vertices, state);
    }
    void OnError(const char* what, uint32_t value) override {
        if (IGpBackend* b = mBackend.load()) b->OnError(what, value);
        else OSReport("GX: %s 0x%X\n", what, value);
    }

    GpState mState;                     // processor thread
    GpDecoder mDecoder;                 // processor thread
    Efb mEfb;                           // processor thread
    std::atomic<IGpBackend*> mBackend{nullptr};
    std::atomic<bool> mDrawing{true};   // processor thread, from the switches below
    struct Switch {
        uint64_t at;                    // the commands that end past here draw as `on` says
        bool on;
    };
    static constexpr uint32_t kSwitches = 8;
    Switch mSwitches[kSwitches]{};      // written under the interrupt lock, then counted made
    std::atomic<uint32_t> mSwitchesMade{0};
    std::atomic<uint32_t> mSwitchesTaken{0};  // by the processor

    uint8_t* mBase = nullptr;           // interrupt lock; changed only while the processor is idle
    uint32_t mSize = 0;
    uint64_t mWritten = 0;              // CPU thread: bytes written, flushed or not
    std::atomic<uint64_t> mFlushed{0};  // written under the interrupt lock
    std::atomic<uint64_t> mRead{0};     // processor thread
    std::atomic<uint64_t> mDone{0};     // processor thread: the end of the last command carried out
    std::atomic<uint64_t> mFence{0};    // interrupt lock: the stream the steps wait for the processor to carry out
    uint64_t mSyncWritten = 0;          // CPU thread: the end of the last token or draw-done marker
    std::atomic<bool> mBeside{false};   // the processor works beside the steps
    std::atomic<bool> mHeld{false};     // the processor waits at a breakpoint
    std::atomic<bool> mWaiting{false};  // the processor sleeps (for commands, bytes or a breakpoint)
    std::atomic<bool> mWriterWaiting{false};
    std::atomic<uint16_t> mToken{0};    // as the processor last wrote it
    struct MadeToken {
        uint16_t value;
        uint64_t stamp;
    };
    std::mutex mTokenLock;
    std::deque<MadeToken> mTokensMade;  // mTokenLock: written, not handed over yet, oldest first
    uint16_t mTokenSeen = 0;            // mTokenLock: the newest handed over
    uint32_t mDrawDoneSent = 0;         // CPU thread
    uint32_t mDrawDoneDelivered = 0;    // interrupt lock

    bool mBreakArmed = false;           // interrupt lock, as are the three below
    uint8_t* mBreakAddress = nullptr;
    bool mBreakFired = false;
    GXBreakPtCallback mBreakCallback = nullptr;
    GXDrawSyncCallback mTokenCallback = nullptr;
    GXDrawDoneCallback mDrawDoneCallback = nullptr;

    OSThreadQueue mGpQueue;             // the processor waits here for commands or a released breakpoint
    OSThreadQueue mRoomQueue;           // the writer waits here for room
    OSThreadQueue mDrawDoneQueue;
    OSThread mThread;
    bool mStarted = false;
};

// Never destroyed: the processor thread is detached and may still be running its loop while the
// process's statics are torn down at exit.
Core& Core::Instance() {
    static Core* const core = new Core;
    return *core;
}

template <typename T>
T Swap(T& slot, T value) {
    bool enabled = OSDisableInterrupts();
    T old = slot;
    slot = value;
    OSRestoreInterrupts(enabled);
    return old;
}

}  // namespace

void FifoInit(uint8_t* base, uint32_t size) { Core::Instance().Init(base, size); }
void FifoWrite(const uint8_t* bytes, uint32_t n) { Core::Instance().Write(bytes, n); }
void FifoFlush() { Core::Instance().Flush(); }
bool FifoReady() { return Core::Instance().mBase != nullptr; }

uint8_t* FifoReadPtr() {
    Core& c = Core::Instance();
    return c.mBase + c.mRead.load() % c.mSize;
}

uint8_t* FifoWritePtr() {
    Core& c = Core::Instance();
    return c.mBase + c.mFlushed.load() % c.mSize;
}

void EnableBreakPoint(uint8_t* address) { Core::Instance().EnableBreak(address); }
void DisableBreakPoint() { Core::Instance().DisableBreak(); }
GXBreakPtCallback SetBreakPointCallback(GXBreakPtCallback cb) { return Swap(Core::Instance().mBreakCallback, cb); }
GXDrawSyncCallback SetDrawSyncCallback(GXDrawSyncCallback cb) { return Swap(Core::Instance().mTokenCallback, cb); }
GXDrawDoneCallback SetDrawDoneCallback(GXDrawDoneCallback cb) { return Swap(Core::Instance().mDrawDoneCallback, cb); }
uint16_t TokenRegister() { return Core::Instance().SeenToken(); }
uint16_t TokenWritten() { return Core::Instance().mToken.load(); }
uint32_t DrawDoneSent() { return Core::Instance().mDrawDoneSent; }
void NoteDrawDoneSent() { ++Core::Instance().mDrawDoneSent; }
void NoteSyncWritten() { Core::Instance().NoteSync(); }
void WaitDrawDone(uint32_t count) { Core::Instance().WaitDrawDone(count); }
std::span<uint32_t> EfbColorPlane() { return Core::Instance().mEfb.color; }
std::span<uint32_t> EfbDepthPlane() { return Core::Instance().mEfb.depth; }

}  // namespace platform::gx::detail

namespace platform::gx {

void SetBackend(IGpBackend* backend) { detail::Core::Instance().mBackend.store(backend); }
void SetDrawing(bool on) { detail::Core::Instance().SwitchDrawing(on); }
// Whoever reads the frame buffer from outside sees every triangle flushed so far.
std::span<uint32_t> EfbColor() {
    detail::Core::Instance().DrainForReader();
    return detail::Core::Instance().mEfb.color;
}
std::span<uint32_t> EfbDepth() {
    detail::Core::Instance().DrainForReader();
    return detail::Core::Instance().mEfb.depth;
}

}  // namespace platform::gx
