#include "platform/gx/GpRaster.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <emmintrin.h>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpCore.h"
#include "platform/gx/GpDrawSetup.h"
#include "platform/gx/GpEfb.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpShadeRun.h"
#include "platform/gx/GpTextureSampling.h"
#include "platform/gx/GpVertexTransform.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace platform::gx {

using namespace raster;

namespace {

// n words set to v, sixteen bytes a store: a copy's clear of the frame buffer's rows, which the
// compiler's loop did a word at a time.
void FillWords(uint32_t* p, size_t n, uint32_t v) {
    const __m128i four = _mm_set1_epi32(int32_t(v));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), four);
    }
    for (; i < n; ++i) p[i] = v;
}

// Whether pixel x of a row lies inside an edge: e(x) >= 0, with the top-left rule for ties.
struct Edge {
    float a, b, c;
    float minusInvA;  // -1 / a, for ClipSpan's estimate
    bool inclusive;
    bool Covers(int x, float rowTerm) const {
        float val = a * (float(x) + 0.5f) + rowTerm + c;
        return !(val < 0 || (val == 0 && !inclusive));
    }
};

// Narrows [lo, hi] to the pixels of a row inside the edge. Along a row the edge function is
// monotonic, so the inside is an interval: its end is estimated, then settled by the exact test.
// Returns false when no pixel is left.
bool ClipSpan(const Edge& e, float py, int* lo, int* hi) {
    const float rowTerm = e.b * py;
    if (e.a == 0) return e.Covers(*lo, rowTerm);
    // Where the edge crosses the row, in pixel numbers: an estimate (by the reciprocal, not a
    // division) that the exact tests below settle either way.
    float cross = (rowTerm + e.c) * e.minusInvA - 0.5f;
    float limitLo = float(*lo - 1), limitHi = float(*hi + 1);
    int x = !(cross > limitLo) ? *lo - 1 : !(cross < limitHi) ? *hi + 1 : int(cross);
    if (e.a > 0) {  // inside to the right
        while (x > *lo && e.Covers(x - 1, rowTerm)) --x;
        while (x <= *hi && !e.Covers(x, rowTerm)) ++x;
        *lo = std::max(*lo, x);
    } else {        // inside to the left
        while (x < *hi && e.Covers(x + 1, rowTerm)) ++x;
        while (x >= *lo && !e.Covers(x, rowTerm)) --x;
        *hi = std::min(*hi, x);
    }
    return *lo <= *hi;
}

}  // namespace

struct GpRasteriser::Pipeline {
    DrawSetup d;
    DrawSetup alphaOnly;  // d.alphaOnly, where it has one
};

// Everything the rows of a triangle need, worked out at the draw: shading reads nothing else,
// so a later change of console memory or registers cannot reach a queued triangle.
struct GpRasteriser::Queued {
    Queued() {}  // not cleared: RasteriseScreen writes all that shading reads
    // What the hidden-colour walk reads first, side by side with the depth's plane (the set-up's
    // first): a record is over a kilobyte, and the walk reads little else of it.
    const DrawSetup* d;
    Edge edges[3];
    int minX, maxX, minY, maxY;
    TriangleSetup tri;
};

namespace {
// About what shading costs as much as waking a worker (pixels of triangles' rectangles, of a
// draw with one texture).
constexpr uint64_t kAreaAWorker = 16384;
constexpr int kBands = int((kEfbHeight + GpRasteriser::kBandRows - 1) / GpRasteriser::kBandRows);
}  // namespace

struct GpRasteriser::Batch {
    static constexpr size_t kTriangles = 128;
    std::vector<Queued> triangles;  // reserved for kTriangles once
    // Each triangle's first and last frame-buffer rows, side by side: a band finds the triangles
    // that cross it here without reading every record (over a kilobyte each).
    struct Rows {
        int lo, hi;
    } rows[kTriangles];
    std::vector<std::unique_ptr<Pipeline>> pipelines;  // reused from batch to batch
    size_t pipelinesUsed = 0;
    int bandLo = kBands, bandHi = -1;  // the bands its triangles cross
    int columnLo = int(kEfbWidth), columnHi = -1;  // the frame buffer's columns they may touch
    // Some triangle's colour may be lost under a later one's: a triangle of a draw whose alpha
    // compare passes every alpha (what it does to a pixel then follows from depths alone), before
    // one of a draw that passes every alpha and replaces pixels without reading them.
    bool mayHide = false;
    bool anyUntested = false;  // a triangle of a draw whose alpha compare passes every alpha
    // The same once the alphas of draws whose compare may fail are worked out (the walk can then
    // follow every draw: a triangle that replaces pixels after another); and whether the walk is
    // to, settled at the hand-over: where the triangles cover their rectangle many times over, as
    // the work it takes is not lost then.
    bool mayHideByAlphas = false, workOutAlphas = false;
    // The triangles' bounding rectangles added up, in pixels, each times its draw's pixel weight;
    // and without the weights.
    uint64_t work = 0, area = 0;
    // A copy's clear instead of triangles: the frame buffer's columns x0..x1 of rows y0..y1.
    struct Clear {
        bool on = false;
        uint32_t x0, y0, x1, y1, color, z;
    } clear;
    void Reset() {
        triangles.clear();
        clear.on = false;
        work = area = 0;
        pipelinesUsed = 0;
        bandLo = kBands, bandHi = -1;
        columnLo = int(kEfbWidth), columnHi = -1;
        mayHide = anyUntested = mayHideByAlphas = workOutAlphas = false;
    }
    // The triangles' rectangles cover the batch's at least four times (a quad's two triangles
    // each count its whole rectangle).
    bool Overlapping() const {
        if (bandHi < bandLo || columnHi < columnLo) return false;
        return area >= 4 * uint64_t(columnHi - columnLo + 1) * uint64_t((bandHi - bandLo + 1) * GpRasteriser::kBandRows);
    }
    // At the hand-over: whether the walk works out alphas, and if so the setups it does that with
    // for the draws whose compare may fail.
    void SettleAlphas() {
        workOutAlphas = mayHideByAlphas && Overlapping();
        mayHide = mayHide || workOutAlphas;
        for (size_t k = 0; k < pipelinesUsed && workOutAlphas; ++k) {
            Pipeline& p = *pipelines[k];
            if (p.d.alphaAlways) continue;
            p.alphaOnly = p.d;
            MarkLiveResults(p.alphaOnly.stages, p.alphaOnly.numStages, false);
            p.d.alphaOnly = &p.alphaOnly;
        }
    }
};

// A ring of batches between the processor, which fills them in turn, and the workers, which
// shade each band of each batch in order, every band at its own pace: a band's thread never waits
// for another band. Batch number k lies in slot k % kSlots; the processor fills batch `published`
// and may reuse a slot once every band is past the batch it held.
struct GpRasteriser::BandQueue {
    static constexpr uint64_t kSlots = 8;
    GpRasteriser* owner = nullptr;
    Batch slots[kSlots];
    std::atomic<uint64_t> published{0};  // batches handed to the workers
    struct Band {
        std::atomic<uint64_t> done{0};  // batches this band has shaded
        std::atomic<uint32_t> busy{0};  // a thread is shading it
        uint64_t written = 0;           // pixels, kept by the thread that holds the band
        uint64_t hidden = 0;            // colours not worked out, kept alike
    } bands[kBands];
    // The workers' standing job: started at the first hand-over, and kept through barriers (its
    // workers wait on `wake` for the next batch as they would in the pool) until another job of
    // the pool, a change of the thread count or the rasteriser's end ends it.
    bool running = false;
    uint32_t threads = 0;  // the thread count it was started at
    std::atomic<bool> closing{false};
    std::atomic<uint32_t> sleepers{0};        // workers waiting for a batch
    std::atomic<uint64_t> signals{0};         // counts the calls to look again
    std::atomic<uint32_t> relays{0};          // wake-ups of a hand-over the woken workers pass on
    std::atomic<bool> processorWaits{false};  // the processor waits for a band
    std::thread::id processor;
    std::mutex lock;
    std::condition_variable wake, progress;
    // Texture entries taken out of the cache while triangles that may read them were queued;
    // freed at the next barrier.
    std::vector<TextureMap::node_type> letGo;

    Batch& Filling() { return slots[published.load(std::memory_order_relaxed) % kSlots]; }
    uint64_t SlowestBand() const {
        uint64_t low = published.load();
        for (const Band& b : bands) low = std::min(low, b.done.load(std::memory_order_acquire));
        return low;
    }
    // Shades the band's pending batches, at most `most` of them, unless another thread holds it.
    // Returns whether it shaded any.
    bool TakeBand(int band, uint64_t most) {
        Band& b = bands[band];
        bool any = false;
        // A batch handed over after the holder's last look but before it let go is seen here.
        while (b.done.load(std::memory_order_acquire) < published.load()) {
            if (!most) {
                WakeWorkers();  // left for them
                break;
            }
            if (b.busy.exchange(1, std::memory_order_acquire)) break;
            for (uint64_t d = b.done.load(std::memory_order_relaxed); d < published.load(std::memory_order_acquire) && most;
                 ++d, --most) {
                b.written += ShadeBatchBand(slots[d % kSlots], band, &b.hidden);
                b.done.store(d + 1);
                if (processorWaits.load()) {
                    { std::lock_guard<std::mutex> lk(lock); }
                    progress.notify_one();
                }
            }
            b.busy.store(0);
            any = true;
        }
        return any;
    }
    // The bands a worker shades first: every n-th from its index, n the workers (the processor
    // only helps), so that a band stays on one thread and its rows of the frame buffer in that
    // thread's cache; taken by whoever looked first, a band went from thread to thread at almost
    // every batch. Other bands a worker takes one batch at a time, so that it soon comes back to
    // its own.
    bool ShadeOwn(int index) {
        const int workers = int(std::max(threads, 2u)) - 1;
        bool any = false;
        for (int band = index % workers; band < kBands; band += workers) any = TakeBand(band, ~uint64_t(0)) || any;
        return any;
    }
    // One look over every band, from `start` on.
    bool ShadeSome(int start, uint64_t most) {
        bool any = false;
        for (int k = 0; k < kBands; ++k) any = TakeBand((start + k) % kBands, most) || any;
        return any;
    }
    uint64_t ShadeBatchBand(const Batch& batch, int band, uint64_t* hidden) const {
        if (band < batch.bandLo || band > batch.bandHi) return 0;
        if (batch.clear.on) {
            const Batch::Clear& c = batch.clear;
            const uint32_t y1 = std::min(c.y1, uint32_t(band * kBandRows + kBandRows - 1));
            for (uint32_t y = std::max(c.y0, uint32_t(band * kBandRows)); y <= y1; ++y) {
                FillWords(owner->mColor.data() + size_t(y) * kEfbWidth + c.x0, c.x1 - c.x0 + 1, c.color);
                FillWords(owner->mDepth.data() + size_t(y) * kEfbWidth + c.x0, c.x1 - c.x0 + 1, c.z);
            }
            return 0;
        }
        if (batch.mayHide) return owner->ShadeBandHiding(batch, band, hidden);
        const int top = band * kBandRows, bottom = top + kBandRows - 1;
        uint64_t written = 0;
        const size_t count = batch.triangles.size();
        for (size_t i = 0; i < count; ++i)
            if (batch.rows[i].lo <= bottom && batch.rows[i].hi >= top) written += owner->ShadeRows(batch.triangles[i], band);
        return written;
    }
    // One batch of the band furthest behind that no other thread holds: the one that keeps the
    // oldest slot from the processor.
    bool ShadeLagging() {
        const uint64_t end = published.load();
        int lagging = -1;
        uint64_t least = end;
        for (int band = 0; band < kBands; ++band) {
            const uint64_t d = bands[band].done.load(std::memory_order_acquire);
            if (d < least && !bands[band].busy.load(std::memory_order_relaxed)) least = d, lagging = band;
        }
        return lagging >= 0 && TakeBand(lagging, 1);
    }
    // The processor, until `ready` holds: shading bands itself while any is free, else waiting.
    template <typename Ready>
    void WaitUntil(Ready ready) {
        while (!ready()) {
            if (ShadeLagging() || ShadeSome(0, 1)) continue;
            if (detail::SpinUntil(ready)) break;
            std::unique_lock<std::mutex> lk(lock);
            processorWaits.store(true);
            if (!ready()) progress.wait(lk);
            processorWaits.store(false);
            detail::WokeAfterSpin();
        }
    }
    // Tells sleeping workers to look again: at most `bands` of them, as a batch over fewer bands
    // than there are sleepers has no work for the rest (those awake look at every band anyway).
    // The caller wakes one; each woken worker wakes up to two more (PassWakeUp), so the processor
    // pays for one wake-up in the kernel however many workers sleep.
    void WakeWorkers(uint32_t bands = kBands) {
        signals.fetch_add(1);
        const uint32_t asleep = sleepers.load();
        if (asleep == 0) return;
        relays.store(std::min(bands, asleep) - 1);
        { std::lock_guard<std::mutex> lk(lock); }
        wake.notify_one();
    }
    // A worker just woken: passes its hand-over's wake-up on. Waking a worker that has already
    // found work, or none, costs only that wake-up; the sleepers all wait for the same thing.
    void PassWakeUp() {
        for (int k = 0; k < 2; ++k) {
            uint32_t left = relays.load();
            do {
                if (left == 0) return;
            } while (!relays.compare_exchange_weak(left, left - 1));
            wake.notify_one();
        }
    }
    // A worker of the standing job: shades what is queued, sleeps while nothing is, and leaves
    // once the job is closing and nothing is left that it could take. On the processor's own
    // thread (a job run inline, or the processor finishing it) it leaves as soon as nothing is left.
    static void Work(void* ctx, int index) {
        BandQueue& q = *static_cast<BandQueue*>(ctx);
        const bool own = std::this_thread::get_id() == q.processor;
        const int start = index * 17 % kBands;  // workers start their looks on different bands
        for (;;) {
            const uint64_t seen = q.signals.load();
            if (own) {
                if (q.ShadeSome(start, ~uint64_t(0))) continue;
            } else if (q.ShadeOwn(index) || q.ShadeSome(start, 1)) {
                continue;
            }
            if (own || q.closing.load()) return;
            if (detail::Workers::Instance().Help()) continue;
            if (detail::SpinUntil([&] { return q.signals.load() != seen || q.closing.load(); })) continue;
            std::unique_lock<std::mutex> lk(q.lock);
            q.sleepers.fetch_add(1);
            if (q.signals.load() == seen && !q.closing.load()) q.wake.wait(lk);
            q.sleepers.fetch_sub(1);
            lk.unlock();
            q.PassWakeUp();
            detail::WokeAfterSpin();
        }
    }
    // Wakes every idle worker for a job of the pool run beside the standing one.
    static void Poke(void* ctx, int) { static_cast<BandQueue*>(ctx)->WakeWorkers(); }
    // Ends the standing job: called by the workers' Finish, on the processor's thread.
    static void Stop(void* ctx, int) {
        BandQueue& q = *static_cast<BandQueue*>(ctx);
        q.closing.store(true);
        q.running = false;
        { std::lock_guard<std::mutex> lk(q.lock); }
        q.wake.notify_all();
    }
};

// A fresh pipeline for the draw in the filling batch, kept as long as the batch's triangles.
GpRasteriser::Pipeline* GpRasteriser::NewPipeline(Batch& b) {
    if (b.pipelinesUsed == b.pipelines.size()) b.pipelines.push_back(std::make_unique<Pipeline>());
    return b.pipelines[b.pipelinesUsed++].get();
}

GpRasteriser::GpRasteriser() : GpRasteriser(detail::EfbColorPlane(), detail::EfbDepthPlane()) {}

GpRasteriser::GpRasteriser(std::span<uint32_t> color, std::span<uint32_t> depth) : mColor(color), mDepth(depth) {}

namespace {

// A 64-bit hash of a byte range, four lanes of 8 bytes at a time; it only has to tell changed
// texels from unchanged ones.
uint64_t HashBytes(const uint8_t* p, size_t n, uint64_t seed) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h[4] = {seed ^ n, seed + kMul, ~seed, seed ^ 0xC2B2AE3D27D4EB4Full};
    auto mix = [](uint64_t v, uint64_t x) {
        v ^= x * 0x87C37B91114253D5ull;
        v = (v << 31 | v >> 33) * kMul;
        return v;
    };
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t x;
            std::memcpy(&x, p + i + 8 * k, 8);
            h[k] = mix(h[k], x);
        }
    for (; i < n; ++i) h[0] = mix(h[0], p[i]);
    uint64_t out = h[0] ^ (h[1] << 1 | h[1] >> 63) ^ (h[2] << 2 | h[2] >> 62) ^ (h[3] << 3 | h[3] >> 61);
    out ^= out >> 33;
    out *= 0xFF51AFD7ED558CCDull;
    return out ^ (out >> 33);
}

// Decoded textures above this size are let go at the next epoch, except those used in the last.
constexpr size_t kTextureCacheBytes = size_t(256) << 20;

// The channels' ranges of a decoded texture, for the texture environment's bounds on the alphas
// it gives.
void ChannelRanges(GpRasteriser::Texture& t) {
    // Bytewise least and greatest over four texels at a time, then over the four lanes.
    __m128i low = _mm_set1_epi8(-1), high = _mm_setzero_si128();
    for (const std::vector<uint32_t>& level : t.levels) {
        size_t i = 0;
        for (; i + 4 <= level.size(); i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(level.data() + i));
            low = _mm_min_epu8(low, v), high = _mm_max_epu8(high, v);
        }
        for (; i < level.size(); ++i) {
            const __m128i v = _mm_set1_epi32(int32_t(level[i]));
            low = _mm_min_epu8(low, v), high = _mm_max_epu8(high, v);
        }
    }
    // The shifts are immediates: a loop over them is not one once the sanitisers keep it a loop.
    low = _mm_min_epu8(low, _mm_srli_si128(low, 8)), high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 4)), high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
    const uint32_t lo = uint32_t(_mm_cvtsi128_si32(low)), hi = uint32_t(_mm_cvtsi128_si32(high));
    // Red in the high byte, alpha in the low one.
    for (int c = 0; c < 4; ++c) t.low[c] = uint8_t(lo >> (24 - 8 * c)), t.high[c] = uint8_t(hi >> (24 - 8 * c));
}

}  // namespace

GpRasteriser::TextureMap::iterator GpRasteriser::LetGo(TextureMap::iterator entry) {
    mTextureBytes -= entry->second.bytes;
    if (!mQueued) return mTextures.erase(entry);
    auto next = std::next(entry);
    mQueue->letGo.push_back(mTextures.extract(entry));
    return next;
}

void GpRasteriser::NewTextureEpoch() {
    ++mEpoch;
    if (mTextureBytes <= kTextureCacheBytes) return;
    for (auto it = mTextures.begin(); it != mTextures.end();) it = it->second.checked + 1 < mEpoch ? LetGo(it) : std::next(it);
}

void GpRasteriser::DropTexturesIn(uint64_t begin, uint64_t end) {
    for (auto it = mTextures.begin(); it != mTextures.end();)
        it = it->second.begin < end && begin < it->second.end ? LetGo(it) : std::next(it);
}

void GpRasteriser::OnCopySkipped(const GpState& state, uint32_t value) {
    if (bp::kCopyToXfb.Get(value)) return;  // shown frames are the dump's and window's, never texels
    uint64_t at = 0, length = 0;
    CopyDestination(state, value, &at, &length);
    if (length == 0) return;
    for (Skipped& k : mSkipped)
        if (k.begin == at && k.end == at + length) {
            k.reported = false;
            return;
        }
    mSkipped.push_back({at, at + length, false});
}

void GpRasteriser::NoteRead(uint64_t begin, uint64_t end) {
    for (Skipped& k : mSkipped) {
        if (k.reported || k.end <= begin || end <= k.begin) continue;
        k.reported = true;
        ++mSkippedRead;
        OSReport("GX: a draw reads texels at 0x%08llX that a copy skipped before the pictures began would have written\n",
                 static_cast<unsigned long long>(std::max(begin, k.begin)));
    }
}

void GpRasteriser::OnBp(uint8_t reg, uint32_t value, const GpState& state) {
    // Palette loads and invalidations are no barrier: the texture entries they make the next draws
    // replace are kept for the triangles queued before, which shade on while the processor goes on.
    // Nor are tokens: shading reads no console memory, so a CPU that reuses what the processor has
    // read once a token passed changes nothing queued, and it reads the frame buffer only through
    // a copy (itself a barrier) or EfbColor/EfbDepth, which finish first.
    switch (reg) {
    case bp::kCopyExecute: case bp::kDrawDone: Finish(); break;
    default: break;
    }
    switch (reg) {
    case bp::kTlutLoad: {
        uint32_t slot = bp::kTlutSlot.Get(value), count = bp::kTlutCount.Get(value);
        uint64_t src = uint64_t(state.bp[bp::kTlutSrc] & 0xFFFFFF) << 5;
        uint64_t bytes = uint64_t(count) * 2;
        if (src == 0 || src + bytes > platform::os::MemorySize()) {
            OnError("palette outside console memory", uint32_t(src));
            mTlut[slot].clear();
        } else {
            const uint8_t* p = platform::os::MemoryBase() + src;
            mTlut[slot].assign(p, p + bytes);
        }
        NewTextureEpoch();
        break;
    }
    case bp::kInvalidateTex: NewTextureEpoch(); break;
    case bp::kCopyExecute:
        if (!bp::kCopyToXfb.Get(value)) {
            // A texture copy overwrites texels: what was decoded from them goes at once.
            uint64_t dest = uint64_t(state.bp[bp::kCopyDstAddr]) << 5;
            // At most four bytes a texel, with the tiles' padding.
            DropTexturesIn(dest, dest + (uint64_t(bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH])) + 8) *
                                            (bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 8) * 4);
            if (!mSkipped.empty()) {
                // What this copy writes is no longer what a skipped one left (should it be skipped
                // too, OnCopySkipped takes the range back).
                uint64_t at = 0, length = 0;
                CopyDestination(state, value, &at, &length);
                const uint64_t end = at + length;
                std::vector<Skipped> kept;
                for (const Skipped& k : mSkipped) {
                    if (k.end <= at || end <= k.begin) {
                        kept.push_back(k);
                        continue;
                    }
                    if (k.begin < at) kept.push_back({k.begin, at, k.reported});
                    if (end < k.end) kept.push_back({end, k.end, k.reported});
                }
                mSkipped.swap(kept);
            }
        }
        NewTextureEpoch();
        break;
    default: break;
    }
}

const GpRasteriser::Texture& GpRasteriser::TextureOf(int map, const GpState& s) {
    uint32_t image0 = s.bp[bp::kTexImage0 + map], image3 = s.bp[bp::kTexImage3 + map];
    uint32_t tlut = s.bp[bp::kTexTlut + map], mode1 = s.bp[bp::kTexMode1 + map];
    auto key = std::make_tuple(image0, image3, tlut, mode1);
    auto found = mTextures.find(key);
    if (found != mTextures.end() && found->second.checked == mEpoch) {
        if (!mSkipped.empty()) NoteRead(found->second.begin, found->second.end);
        return found->second.texture;
    }
    uint32_t format = bp::kTexFmt.Get(image0);
    uint32_t w0 = bp::kTexWMinus1.Get(image0) + 1, h0 = bp::kTexHMinus1.Get(image0) + 1;
    uint64_t address = uint64_t(image3 & 0xFFFFFF) << 5;
    uint64_t memSize = platform::os::MemorySize();
    std::span<const uint8_t> palette;
    uint32_t palFmt = bp::kTexTlutFmt.Get(tlut);
    if (IsColorIndexed(format)) palette = mTlut[bp::kTexTlutSlot.Get(tlut)];
    int levels = 1;
    if (bp::kTexMipOn.Get(tlut)) levels = 1 + int(bp::kTexMaxLod.Get(mode1) + 15) / 16;
    // The bytes the levels take, as far as they lie in console memory.
    uint64_t total = 0;
    if (address != 0 && address < memSize) {
        uint32_t w = w0, h = h0;
        for (int l = 0; l < levels && l < 11; ++l) {
            uint32_t size = TextureSize(format, w, h);
            if (size == 0 || address + total + size > memSize) break;
            total += size;
            if (w == 1 && h == 1) break;
            w = std::max(1u, w / 2), h = std::max(1u, h / 2);
        }
    }
    if (!mSkipped.empty() && total) NoteRead(address, address + total);
    uint64_t hash = HashBytes(platform::os::MemoryBase() + (total ? address : 0), size_t(total),
                              HashBytes(palette.data(), palette.size(), 0));
    if (found != mTextures.end() && found->second.hash == hash) {
        CachedTexture& entry = found->second;
        entry.checked = mEpoch;
        if (!entry.texture.valid && address != 0 && address < memSize)
            OnError("texture outside console memory or of an unknown format", uint32_t(address));
        return entry.texture;
    }
    // New, or its bytes changed: decoded into a new entry, as triangles queued in an earlier
    // epoch may still read the old one.
    if (found != mTextures.end()) LetGo(found);
    CachedTexture& entry = mTextures[key];
    entry.hash = hash, entry.begin = address, entry.end = address + total, entry.checked = mEpoch;
    Texture& t = entry.texture;
    ++mTexturesDecoded;
    if (address == 0 || address >= memSize) return t;
    std::span<const uint8_t> data(platform::os::MemoryBase() + address, size_t(memSize - address));
    uint32_t w = w0, h = h0;
    size_t offset = 0;
    for (int l = 0; l < levels && l < 11; ++l) {
        uint32_t size = TextureSize(format, w, h);
        if (size == 0 || offset + size > data.size()) break;
        std::vector<uint32_t> px(size_t(w) * h);
        if (!DecodeTexture(format, data.subspan(offset, size), w, h, palette, palFmt, px)) break;
        entry.bytes += px.size() * 4;
        t.levels.push_back(std::move(px));
        t.widths.push_back(w);
        t.heights.push_back(h);
        offset += size;
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    mTextureBytes += entry.bytes;
    t.valid = !t.levels.empty();
    if (t.valid) ChannelRanges(t);
    if (!t.valid) OnError("texture outside console memory or of an unknown format", uint32_t(address));
    return t;
}

void GpRasteriser::OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                          const GpState& state) {
    uint32_t size = VertexSize(state, fmt);
    if (size == 0 || count == 0) return;
    // The set-up reads the BP registers, two XF registers and the textures, which are looked at
    // again only in a new texture epoch: a draw that finds all of them as the last set-up did, in
    // the same batch, shares it.
    if (mPipelineReady && (mSetupEpoch != mEpoch || state.bp != mSetupBp || state.Xf(xf::kNumColors) != mSetupXf[0] ||
                           state.Xf(xf::kNumTexGens) != mSetupXf[1]))
        mPipelineReady = false;
    ReadyQueue();
    int numColors = int(state.Xf(xf::kNumColors) & 3), numTexGens = int(state.Xf(xf::kNumTexGens) & 15);
    const GpVertexLayout layout = VertexLayout(state, fmt);
    if (!mTransform) mTransform = std::make_unique<TransformSetup>();
    const TransformSetup& transform = *mTransform = MakeTransformSetup(state, numColors, std::min(numTexGens, 8));
    // Grown only, so its vertices are not cleared before each draw writes them.
    std::vector<Vertex>& v = mVertices;
    const size_t n = std::min<size_t>(count, vertices.size() / size);
    if (v.size() < n) v.resize(n);
    for (size_t i = 0; i < n; ++i) TransformVertex(transform, state, DecodeVertex(layout, vertices.subspan(i * size, size)), v[i]);
    auto tri = [&](size_t a, size_t b, size_t c) { ClipAndDraw(v[a], v[b], v[c], state, true); };
    // Lines and points are drawn as thin quads of one pixel, facing the viewer (never culled).
    auto thinQuad = [&](const Vertex& a, const Vertex& b, float dx, float dy) {
        Vertex q[4] = {a, a, b, b};
        float offs[4][2] = {{-dx, -dy}, {dx, dy}, {dx, dy}, {-dx, -dy}};
        for (int k = 0; k < 4; ++k) q[k].clip[0] += offs[k][0] * q[k].clip[3], q[k].clip[1] += offs[k][1] * q[k].clip[3];
        ClipAndDraw(q[0], q[1], q[2], state, false);
        ClipAndDraw(q[0], q[2], q[3], state, false);
    };
    float sx = std::fabs(std::bit_cast<float>(state.Xf(xf::kViewport)));
    float sy = std::fabs(std::bit_cast<float>(state.Xf(xf::kViewport + 1)));
    float px = sx > 0 ? 0.5f / sx : 0, py = sy > 0 ? 0.5f / sy : 0;  // half a pixel in normalised units
    auto line = [&](const Vertex& a, const Vertex& b) {
        float ax = a.clip[0] / a.clip[3], ay = a.clip[1] / a.clip[3], bx = b.clip[0] / b.clip[3], by = b.clip[1] / b.clip[3];
        bool xMajor = std::fabs((bx - ax) * sx) >= std::fabs((by - ay) * sy);
        thinQuad(a, b, xMajor ? 0 : px, xMajor ? py : 0);
    };
    switch (primitive) {
    case GX_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
        break;
    case GX_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (size_t i = 0; i + 2 < n; ++i) i & 1 ? tri(i + 1, i, i + 2) : tri(i, i + 1, i + 2);
        break;
    case GX_TRIANGLEFAN:
        for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
    case GX_LINES:
        for (size_t i = 0; i + 1 < n; i += 2) line(v[i], v[i + 1]);
        break;
    case GX_LINESTRIP:
        for (size_t i = 0; i + 1 < n; ++i) line(v[i], v[i + 1]);
        break;
    case GX_POINTS:
        for (size_t i = 0; i < n; ++i) {
            Vertex a = v[i], b = v[i];
            a.clip[0] -= px * a.clip[3], b.clip[0] += px * b.clip[3];
            thinQuad(a, b, 0, py);
        }
        break;
    default: OnError("unknown primitive", primitive); break;
    }
}


GpRasteriser::~GpRasteriser() {
    Finish();
    EndWorkers();
}

void GpRasteriser::EndWorkers() {
    if (!mQueue || !mQueue->running) return;
    detail::Workers::Instance().Finish();
    mQueue->running = false;
}

const GpRasteriser::Pipeline& GpRasteriser::PipelineFor(const GpState& state) {
    if (mPipelineReady) return *mPipeline;
    mPipelineReady = true;
    mSetupEpoch = mEpoch;
    mSetupBp = state.bp;
    mSetupXf = {state.Xf(xf::kNumColors), state.Xf(xf::kNumTexGens)};
    mPipeline = NewPipeline(mQueue->Filling());
    DrawSetup& d = mPipeline->d;
    MakeSetup(state, d);
    auto setUpMap = [&](int map) {
        MapSetup& m = d.maps[map];
        if (m.tex) return;
        m.tex = &TextureOf(map, state);
        uint32_t mode0 = state.bp[bp::kTexMode0 + map], mode1 = state.bp[bp::kTexMode1 + map];
        m.wrapS = bp::kTexWrapS.Get(mode0), m.wrapT = bp::kTexWrapT.Get(mode0);
        m.magLinear = bp::kTexMag.Get(mode0);
        m.minFilter = bp::kTexMin.Get(mode0);
        m.mip = bp::kTexMipOn.Get(state.bp[bp::kTexTlut + map]);
        m.lodBias = float(int8_t(bp::kTexLodBias.Get(mode0))) / 32.0f;
        m.minLod = float(bp::kTexMinLod.Get(mode1)) / 16.0f, m.maxLod = float(bp::kTexMaxLod.Get(mode1)) / 16.0f;
    };
    const int texGens = std::min(d.numTexGens, 8);
    // Indirect lookups count only where something reads them: a stage's offsets move nothing
    // unless the stage looks up a texture (a later stage adds them only in a command of its
    // own), and a bump alpha only where selected. A draw whose every indirect command is such
    // takes the per-draw texel path; its lookups of the indirect maps would change no pixel.
    bool anyIndirect = false;
    for (int i = 0; i < d.numStages; ++i) {
        const uint32_t cmd = d.indCmd[i];
        if (cmd == 0) continue;
        const StageSetup& st = d.stages[i];
        bool looksUp = st.live && st.readsGroup[4] && st.map >= 0 && st.coord < texGens;
        if (looksUp) {
            setUpMap(st.map);
            looksUp = d.maps[st.map].tex->valid;
        }
        anyIndirect = anyIndirect || looksUp || bp::kIndAlpha.Get(cmd) != 0;
    }
    if (!anyIndirect) d.numInd = 0;
    for (int i = 0; i < d.numInd; ++i) setUpMap(d.indMap[i]);
    d.perPixelFetch = d.numInd > 0;
    d.rasColors = d.rasRead = 0;
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        // Colour channels are interpolated only as far as a stage reads them.
        if (st.chan == 0 || st.chan == 1) d.rasColors = std::max(d.rasColors, st.chan + 1);
        d.rasRead = d.rasColors;
        using Fetch = StageSetup::Fetch;
        st.fetch = st.map < 0 ? Fetch::kWhite : Fetch::kBlack;
        st.lodPerTriangle = false;
        if (st.map < 0) continue;
        MapSetup& m = d.maps[st.map];
        setUpMap(st.map);
        bool anyLinear = m.minFilter == GX_LINEAR || m.minFilter >= GX_LIN_MIP_NEAR;
        st.needLod = m.mip || anyLinear != m.magLinear;
        // A level of detail that cannot change the texels read is not worked out: one level,
        // filtered alike magnified and minified.
        if (st.needLod && m.tex->valid && !LodChangesChoice(m)) st.needLod = false;
        if (st.coord >= texGens || !m.tex->valid) continue;
        if (st.needLod) {
            st.lodPerTriangle = true;
            continue;
        }
        // No level of detail: Sample reads level 0, magnifying or minifying as the bias alone
        // decides, the same for every pixel.
        bool minLinear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
        st.level = ViewOf(m, 0);
        st.fetch = Fetch::kLevel;
        st.linear = m.lodBias <= 0.0f ? m.magLinear : minLinear;
    }
    d.rasColors = std::min(d.rasColors, d.numColors);
    // A compare that every alpha the stages can give passes is no compare, and a blend that
    // takes nothing of the pixel is none: such draws hide what is under them as others do.
    SettleByAlphaRange(d);
    return *mPipeline;
}

void GpRasteriser::RasteriseScreen(const Vertex* v[3], const float sx[3], const float sy[3], const float sz[3],
                                   const float invW[3], const Pipeline& pipeline) {
    const DrawSetup& d = pipeline.d;
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
    if (area == 0 || !std::isfinite(area)) return;

    // Plane equations of z, 1/w and every attribute divided by w. The record is made in its
    // place in the filling batch, not copied there (it is over a kilobyte), and given back if the
    // triangle covers nothing.
    std::vector<Queued>& queued = mQueue->Filling().triangles;
    Queued& q = queued.emplace_back();
    q.d = &d;
    TriangleSetup& tri = q.tri;
    float x0 = sx[0], y0 = sy[0];
    float e1x = sx[1] - x0, e1y = sy[1] - y0, e2x = sx[2] - x0, e2y = sy[2] - y0;
    auto plane = [&](float a0, float a1, float a2) {
        float d1 = a1 - a0, d2 = a2 - a0;
        float cx = (d1 * e2y - d2 * e1y) / area, cy = (d2 * e1x - d1 * e2x) / area;
        return Plane{a0 - cx * x0 - cy * y0, cx, cy};
    };
    tri.z = plane(sz[0], sz[1], sz[2]);
    tri.w = plane(invW[0], invW[1], invW[2]);
    for (int c = 0; c < d.rasColors; ++c)
        for (int k = 0; k < 4; ++k)
            tri.colors[c][k] = plane(v[0]->color[c][k] * invW[0], v[1]->color[c][k] * invW[1], v[2]->color[c][k] * invW[2]);
    tri.texGens = std::min(d.numTexGens, 8);
    for (int t = 0; t < tri.texGens; ++t)
        for (int k = 0; k < 3; ++k)
            tri.tex[t][k] = plane(v[0]->tex[t][k] * invW[0], v[1]->tex[t][k] * invW[1], v[2]->tex[t][k] * invW[2]);
    // Orthographic views and 2x4 texture matrices keep w and q the same over the triangle: their
    // divisions are done once here instead of per pixel.
    tri.constW = tri.w.cx == 0 && tri.w.cy == 0;
    tri.wConst = tri.constW ? 1.0f / tri.w.c0 : 0.0f;
    for (int t = 0; t < tri.texGens; ++t) {
        const Plane& q = tri.tex[t][2];
        tri.constQ[t] = q.cx == 0 && q.cy == 0 && q.c0 != 0;
        tri.iqConst[t] = tri.constQ[t] ? 1.0f / q.c0 : 0.0f;
    }
    tri.perPixelFetch = d.perPixelFetch;
    for (int i = 0; i < d.numStages && !tri.perPixelFetch; ++i) {
        const StageSetup& st = d.stages[i];
        tri.fetch[i] = {st.fetch, st.linear, st.level, st.level, 0};
        if (st.lodPerTriangle)
            tri.perPixelFetch = !tri.constQ[st.coord] || !SettleLod(d.maps[st.map], ConstantLod(tri, st.coord, d.maps[st.map]), &tri.fetch[i]);
    }

    // Pixel bounds: the triangle's box within the scissor and the frame buffer.
    int minX = FloorToInt(std::min({sx[0], sx[1], sx[2]}));
    int maxX = FloorToInt(std::max({sx[0], sx[1], sx[2]})) + 1;
    int minY = FloorToInt(std::min({sy[0], sy[1], sy[2]}));
    int maxY = FloorToInt(std::max({sy[0], sy[1], sy[2]})) + 1;
    minX = std::max({minX, d.scissor[0], 0, d.offsetX});
    minY = std::max({minY, d.scissor[1], 0, d.offsetY});
    maxX = std::min({maxX, d.scissor[2], int(kEfbWidth) - 1 + d.offsetX});
    maxY = std::min({maxY, d.scissor[3], int(kEfbHeight) - 1 + d.offsetY});
    if (minX > maxX || minY > maxY) return queued.pop_back();

    // Edge functions, oriented so that inside is positive, with the top-left rule for ties.
    float sign = area > 0 ? 1.0f : -1.0f;
    Edge* edges = q.edges;
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        float ex = sx[j] - sx[i], ey = sy[j] - sy[i];
        // e(x, y) = (x - xi) * ey' - (y - yi) * ex' with the orientation made positive inside.
        Edge& e = edges[i];
        e.a = -ey * sign;
        e.b = ex * sign;
        e.c = -(e.a * sx[i] + e.b * sy[i]);
        e.inclusive = e.a > 0 || (e.a == 0 && e.b < 0);
        e.minusInvA = e.a != 0 ? -1.0f / e.a : 0.0f;
        if (!std::isfinite(e.a) || !std::isfinite(e.b) || !std::isfinite(e.c)) return queued.pop_back();
    }

    q.minX = minX, q.maxX = maxX, q.minY = minY, q.maxY = maxY;
    QueueLast();
}

bool GpRasteriser::RowSpan(const Queued& q, int y, int* lo, int* hi, size_t* rowAt) const {
    const DrawSetup& d = *q.d;
    const size_t planeSize = std::min(mColor.size(), mDepth.size());
    *rowAt = size_t(y - d.offsetY) * kEfbWidth;
    if (*rowAt >= planeSize) return false;
    // A short plane given by the owner ends inside this row.
    const int rowEnd = std::min(q.maxX, d.offsetX + int(std::min<size_t>(kEfbWidth, planeSize - *rowAt)) - 1);
    const float py = float(y) + 0.5f;
    *lo = q.minX, *hi = rowEnd;
    return *lo <= *hi && ClipSpan(q.edges[0], py, lo, hi) && ClipSpan(q.edges[1], py, lo, hi) &&
           ClipSpan(q.edges[2], py, lo, hi);
}

uint64_t GpRasteriser::ShadeRows(const Queued& q, int band) const {
    const DrawSetup& d = *q.d;
    // The band's rows of the frame buffer, in screen rows.
    const int minY = std::max(q.minY, band * kBandRows + d.offsetY);
    const int maxY = std::min(q.maxY, band * kBandRows + kBandRows - 1 + d.offsetY);
    uint64_t written = 0;
    for (int y = minY; y <= maxY; ++y) {
        int lo, hi;
        size_t rowAt;
        if (!RowSpan(q, y, &lo, &hi, &rowAt)) continue;
        const float py = float(y) + 0.5f;
        for (int x = lo; x <= hi; x += kRun) {
            size_t at = rowAt + size_t(x - d.offsetX);
            int n = std::min(kRun, hi - x + 1);
            written += ShadeRun(d, q.tri, x, n, py, mColor.data() + at, mDepth.data() + at);
        }
    }
    return written;
}

namespace {

// What one band's pixels see of a batch, worked out from depths alone before any is shaded: for
// each pixel, the last triangle that surely replaces it. A band is shaded by one thread at a
// time, so each thread keeps one.
struct HiddenColours {
    static constexpr int kPixels = GpRasteriser::kBandRows * int(kEfbWidth);
    uint32_t depth[kPixels];  // the depth buffer as the triangles so far leave it, where known
    uint8_t known[kPixels];   // no triangle so far may or may not have written the depth
    // The last triangle so far that passes here and writes every bit of the pixel without
    // reading it (0: none; the first triangle hides nothing): whatever triangles before it did
    // to the colour is lost.
    uint8_t replacedBy[kPixels];
    struct Span {
        int16_t lo, hi;  // frame-buffer columns; hi < lo: none
    } spans[128][GpRasteriser::kBandRows];
    // The alphas worked out for a triangle's span of a row (AlphaRun's, from the span's first
    // column), where `alphaAt` is not -1: at that place of `alphas`.
    int32_t alphaAt[128][GpRasteriser::kBandRows];
    std::vector<uint8_t> alphas;
};

// The first of the pixels from..last at or after which "hidden" is no longer `hide` (last + 1
// when none), sixteen bytes at a time: a pixel is hidden where `replacedBy[p] > i`, and, with
// `alphas` (pixel lo's first), where it fails the alpha compare.
template <bool kAlphas>
int EndOfLike(const uint8_t* replacedBy, int from, int last, uint8_t i, bool hide, const uint8_t* alphas, int lo) {
    int end = from;
    auto hidden = [&](int p) { return replacedBy[p] > i || (kAlphas && !alphas[p - lo]); };
    if (i < 255) {
        const __m128i above = _mm_set1_epi8(char(i + 1));
        for (; end + 16 <= last + 1; end += 16) {
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(replacedBy + end));
            uint32_t later = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(r, above), r)));  // r > i
            if constexpr (kAlphas) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas + (end - lo)));
                later |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())));
            }
            const uint32_t other = hide ? ~later & 0xFFFF : later;
            if (other) return end + std::countr_zero(other);
        }
    }
    while (end <= last && hidden(end) == hide) ++end;
    return end;
}

}  // namespace

// The band's part of a batch in which some colours may be hidden: first every triangle's depths
// over the band, as the depth test will see them where that follows from depths alone, then the
// triangles in order. A pixel that a later triangle surely replaces keeps nothing of the colour
// an earlier one writes there or of what a blend makes of it; so where such a triangle's draw
// passes every alpha (its depth and count then follow from depths alone), only the depth test
// and write are done. Every pixel's colour and depth, and the count, come out as if each
// triangle were shaded.
uint64_t GpRasteriser::ShadeBandHiding(const Batch& batch, int band, uint64_t* hiddenCount) const {
    static_assert(Batch::kTriangles <= 128, "triangle numbers are kept in bytes");
    thread_local HiddenColours h;
    const int top = band * kBandRows;
    const size_t planeSize = std::min(mColor.size(), mDepth.size());
    const int lo = batch.columnLo, hi = batch.columnHi;
    for (int r = 0; r < kBandRows; ++r) {
        const size_t rowAt = size_t(top + r) * kEfbWidth;
        const int at = r * int(kEfbWidth);
        if (hi >= lo && rowAt + size_t(hi) < planeSize) {
            std::memcpy(h.depth + at + lo, mDepth.data() + rowAt + size_t(lo), size_t(hi - lo + 1) * sizeof(uint32_t));
        } else {
            for (int x = lo; x <= hi; ++x) h.depth[at + x] = rowAt + size_t(x) < planeSize ? mDepth[rowAt + size_t(x)] : 0;
        }
        std::fill(h.known + at + lo, h.known + at + hi + 1, uint8_t(1));
        std::fill(h.replacedBy + at + lo, h.replacedBy + at + hi + 1, uint8_t(0));
    }
    const size_t count = batch.triangles.size();
    auto crosses = [&](size_t i) { return batch.rows[i].lo <= top + kBandRows - 1 && batch.rows[i].hi >= top; };
    // Draws whose compare may fail have their alphas worked out where the batch asks: the walk
    // then follows them as it does the others, and their pixels that fail or are hidden are not
    // shaded.
    size_t alphasUsed = 0;
    for (size_t i = 0; i < count; ++i) {
        for (HiddenColours::Span& span : h.spans[i]) span = {0, -1};
        if (!crosses(i)) continue;
        const Queued& q = batch.triangles[i];
        const DrawSetup& d = *q.d;
        const DrawSetup* a = batch.workOutAlphas ? d.alphaOnly : nullptr;
        const uint8_t self = uint8_t(i);
        for (int r = 0; r < kBandRows; ++r) {
            h.alphaAt[i][r] = -1;
            const int y = top + r + d.offsetY;
            int x0, x1;
            size_t rowAt;
            if (y < q.minY || y > q.maxY || !RowSpan(q, y, &x0, &x1, &rowAt)) continue;
            h.spans[i][r] = {int16_t(x0 - d.offsetX), int16_t(x1 - d.offsetX)};
            const int at = r * int(kEfbWidth) + (x0 - d.offsetX), n = x1 - x0 + 1;
            const float py = float(y) + 0.5f;
            const uint8_t* alphas = nullptr;
            if (a) {
                if (h.alphas.size() < alphasUsed + size_t(n)) h.alphas.resize(alphasUsed + size_t(n) + 4096);
                uint8_t* row = h.alphas.data() + alphasUsed;
                for (int k = 0; k < n; k += kRun) AlphaRun(*a, q.tri, x0 + k, std::min(kRun, n - k), py, row + k);
                h.alphaAt[i][r] = int32_t(alphasUsed);
                alphasUsed += size_t(n);
                alphas = row;
            }
            FollowDepths(d, q.tri, x0, n, py, h.depth + at, h.known + at, h.replacedBy + at, self, alphas);
        }
    }
    // Counted here and added once: the bands' counts lie side by side, one band a thread.
    uint64_t written = 0, unshaded = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!crosses(i)) continue;  // its spans here are all empty
        const Queued& q = batch.triangles[i];
        const DrawSetup& d = *q.d;
        for (int r = 0; r < kBandRows; ++r) {
            const HiddenColours::Span span = h.spans[i][r];
            const int y = top + r + d.offsetY;
            const float py = float(y) + 0.5f;
            const size_t rowAt = size_t(top + r) * kEfbWidth;
            const int at = r * int(kEfbWidth);
            const uint8_t* alphas = h.alphaAt[i][r] >= 0 ? h.alphas.data() + h.alphaAt[i][r] : nullptr;
            const bool follows = d.alphaAlways || alphas;
            // Stretches of pixels alike hidden or not (a draw that may fail the alpha compare,
            // without its alphas, hides nothing: one stretch).
            for (int x = span.lo; x <= span.hi;) {
                const bool hide = follows && (i < h.replacedBy[at + x] || (alphas && !alphas[x - span.lo]));
                const int end = !follows ? span.hi + 1
                                : alphas ? EndOfLike<true>(h.replacedBy + at, x + 1, span.hi, uint8_t(i), hide, alphas, span.lo)
                                         : EndOfLike<false>(h.replacedBy + at, x + 1, span.hi, uint8_t(i), hide, nullptr, 0);
                uint32_t* color = mColor.data() + rowAt + size_t(x);
                uint32_t* depth = mDepth.data() + rowAt + size_t(x);
                const int sx = x + d.offsetX, n = end - x;
                if (hide) {
                    written += DepthRun(d, q.tri, sx, n, py, depth, alphas ? alphas + (x - span.lo) : nullptr);
                    unshaded += uint64_t(n);
                } else {
                    for (int k = 0; k < n; k += kRun)
                        written += ShadeRun(d, q.tri, sx + k, std::min(kRun, n - k), py, color + k, depth + k);
                }
                x = end;
            }
        }
    }
    *hiddenCount += unshaded;
    return written;
}

void GpRasteriser::ReadyQueue() {
    if (mQueued) return;
    mInline = detail::Workers::Instance().Threads() <= 1;
    if (mInline) EndWorkers();  // started at more threads before
    if (!mQueue) {
        mQueue = std::make_unique<BandQueue>();
        mQueue->owner = this;
        for (Batch& b : mQueue->slots) b.triangles.reserve(Batch::kTriangles);
    }
}

bool GpRasteriser::QueueClear(std::span<uint32_t> color, std::span<uint32_t> depth, uint32_t x, uint32_t y, uint32_t w,
                              uint32_t h, uint32_t rgba, uint32_t z) {
    const size_t plane = size_t(kEfbWidth) * kEfbHeight;
    if (color.data() != mColor.data() || depth.data() != mDepth.data() || mColor.size() < plane || mDepth.size() < plane)
        return false;
    if (w == 0 || h == 0 || x + w > kEfbWidth || y + h > kEfbHeight) return w == 0 || h == 0;
    ReadyQueue();
    Publish();  // triangles queued since the copy's barrier, if any, come first
    Batch& b = mQueue->Filling();
    b.clear = {true, x, y, x + w - 1, y + h - 1, rgba, z};
    b.bandLo = int(y) / kBandRows, b.bandHi = int(y + h - 1) / kBandRows;
    b.work = uint64_t(w) * h;
    mQueued = true;
    Publish();
    mPipelineReady = false;
    return true;
}

void GpRasteriser::QueueLast() {
    Batch& b = mQueue->Filling();
    const Queued& q = b.triangles.back();
    mQueued = true;
    b.rows[b.triangles.size() - 1] = {q.minY - q.d->offsetY, q.maxY - q.d->offsetY};
    b.bandLo = std::min(b.bandLo, (q.minY - q.d->offsetY) / kBandRows);
    b.bandHi = std::max(b.bandHi, (q.maxY - q.d->offsetY) / kBandRows);
    const uint64_t area = uint64_t(std::clamp(q.maxX - q.minX + 1, 0, int(kEfbWidth))) *
                          uint64_t(std::clamp(q.maxY - q.minY + 1, 0, int(kEfbHeight)));
    b.area += area;
    b.work += area * uint64_t(q.d->pixelWeight);
    b.columnLo = std::min(b.columnLo, q.minX - q.d->offsetX);
    b.columnHi = std::max(b.columnHi, q.maxX - q.d->offsetX);
    if (q.d->alphaAlways) {
        b.mayHide = b.mayHide || (b.anyUntested && q.d->replacesPixel);
        b.anyUntested = true;
    }
    b.mayHideByAlphas = b.mayHideByAlphas || (b.triangles.size() > 1 && q.d->replacesPixel);
    // A batch is handed over when full, or sooner once it holds a worker's share of pixels while
    // a worker sleeps: most of the ride's pixels come in a few large triangles before a copy, and
    // held until the copy's barrier they were shaded while the workers were still waking. Not a
    // batch in which colours may be hidden: the triangles after would hide more of them there.
    if (b.triangles.size() < Batch::kTriangles &&
        (mInline || b.mayHide || (b.mayHideByAlphas && b.Overlapping()) || b.work < kAreaAWorker ||
         mQueue->sleepers.load() == 0))
        return;
    Publish();
    // The draw goes on in the next batch, with its own copy of the setup.
    mPipelineReady = false;
}

// Sleeping workers a batch wakes: one for each kAreaAWorker pixels of its triangles' rectangles
// (a wake-up costs about what shading that many pixels of one texture does), at least one and no
// more than it has bands. The skater's shadow pass (1,800 triangles over 64 x 64 pixels) woke all
// seven workers at each of its batches for a few microseconds of shading each. A pixel counts
// once for each texture its draw looks up: the level's blur passes (quads of 130 x 130 pixels,
// several textures each) woke one worker by their area and were shaded on two threads.
uint32_t GpRasteriser::WorkersFor(const Batch& b) {
    const uint64_t bands = uint64_t(std::max(b.bandHi - b.bandLo + 1, 1));
    return uint32_t(std::clamp<uint64_t>(b.work / kAreaAWorker, 1, bands));
}

// Hands the filling batch to the workers and makes the next slot the filling one, once every band
// is past the batch it held.
void GpRasteriser::Publish() {
    BandQueue& q = *mQueue;
    if (q.Filling().triangles.empty() && !q.Filling().clear.on) return;
    q.Filling().SettleAlphas();
    const uint64_t next = q.published.fetch_add(1) + 1;
    if (mInline) {
        // One thread: the batch is shaded here and now, band by band.
        q.processor = std::this_thread::get_id();
        q.ShadeSome(0, ~uint64_t(0));
        q.Filling().Reset();
        return;
    }
    if (!q.running) {
        q.processor = std::this_thread::get_id();
        q.closing.store(false);
        q.running = true;
        const int threads = int(detail::Workers::Instance().Threads());
        q.threads = uint32_t(threads);
        detail::Workers::Instance().Start(std::max(threads, 2), BandQueue::Work, &q, BandQueue::Stop,
                                          BandQueue::Poke);
    }
    q.WakeWorkers(WorkersFor(q.slots[(next - 1) % BandQueue::kSlots]));
    if (next >= BandQueue::kSlots) q.WaitUntil([&] { return q.SlowestBand() > next - BandQueue::kSlots; });
    q.Filling().Reset();
}

void GpRasteriser::Finish() {
    if (!mQueued) return;
    BandQueue& q = *mQueue;
    Publish();
    q.WaitUntil([&] { return q.SlowestBand() == q.published.load(); });
    // Every band is done, so the workers have nothing to read until the next hand-over; they are
    // left waiting for it. Ending their job here and starting it again at the next batch made
    // every barrier two wake-ups of each worker.
    if (q.running && detail::Workers::Instance().Threads() != q.threads) EndWorkers();
    for (BandQueue::Band& b : q.bands) {
        mPixelsWritten += std::exchange(b.written, 0);
        mColoursHidden += std::exchange(b.hidden, 0);
    }
    q.letGo.clear();
    mQueued = false;
    mPipelineReady = false;
}

}  // namespace platform::gx
