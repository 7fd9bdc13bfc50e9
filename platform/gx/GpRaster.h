#pragma once
// The software rasteriser: a back end that turns decoded primitives into pixels of the embedded
// frame buffer, following the register file the way the processor's fixed pipeline does:
// transform and lighting per vertex, clipping, culling and setup per triangle, then per pixel
// texturing, the texture environment, alpha compare, depth and blending.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "platform/gx/GpDecoder.h"

namespace platform::gx {

namespace raster {
struct TransformSetup;
}

class GpRasteriser final : public IGpBackend {
public:
    // Draws into the processor's own frame buffer.
    GpRasteriser();
    // Draws into the given colour (0xRRGGBBAA) and depth planes of kEfbWidth x kEfbHeight.
    GpRasteriser(std::span<uint32_t> color, std::span<uint32_t> depth);
    ~GpRasteriser() override;

    void OnCp(uint8_t, uint32_t, const GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const GpState&) override {}
    void OnBp(uint8_t reg, uint32_t value, const GpState& state) override;
    void OnCallList(uint32_t) override {}
    void OnInvalidateVtxCache() override {}
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const GpState& state) override;
    void OnError(const char*, uint32_t value) override { mLastError = value; ++mErrors; }
    // Takes a copy's clear of its own planes into its queue: each band clears its rows after the
    // triangles queued before and before those queued after.
    bool QueueClear(std::span<uint32_t> color, std::span<uint32_t> depth, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                    uint32_t rgba, uint32_t z) override;
    // Waits until every triangle handed over so far is in the frame buffer. Owners that feed
    // OnDraw themselves call it before they read the planes; the processor's barriers (copies,
    // draw-done) and EfbColor/EfbDepth call it.
    void Finish() override;
    // Remembers where the skipped copy would have written: a draw that later reads texels from
    // there reads what the memory held before, not what a drawn run would show, and is reported
    // once for each such copy ("GX: a draw reads texels ... skipped before the pictures began").
    void OnCopySkipped(const GpState& state, uint32_t value) override;
    // Draws that read texels of a skipped copy no drawn copy has written since.
    uint32_t SkippedCopiesRead() const { return mSkippedRead; }

    // Pixels that passed every test and reached the frame buffer since construction.
    uint64_t PixelsWritten() const { return mPixelsWritten; }
    // Pixels of triangles whose colour was not worked out, as a later triangle of the same batch
    // replaced it before anything read it (only their depth was tested and written).
    uint64_t ColoursHidden() const { return mColoursHidden; }
    uint32_t Errors() const { return mErrors; }
    // Textures decoded since construction (a kept texture is not decoded again).
    uint64_t TexturesDecoded() const { return mTexturesDecoded; }

    // A texture map decoded to RGBA8, all of its levels.
    struct Texture {
        bool valid = false;
        std::vector<std::vector<uint32_t>> levels;
        std::vector<uint32_t> widths, heights;
        // Each channel's (red, green, blue, alpha) least and greatest value over every level;
        // 0-255 until worked out.
        uint8_t low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    };

    // Screen-space vertex after transform and lighting: clip position, two colours (0-255) and
    // eight texture coordinates (s, t, q).
    struct Vertex {
        float clip[4];
        float color[2][4];
        float tex[8][3];
    };

    // Rows of the frame buffer a band holds. Bands are fixed, whatever the thread count: each is
    // shaded by one thread at a time, its triangles in draw order.
    static constexpr int kBandRows = 4;

private:
    // The draw's state decoded once: stages, maps, tests and blending.
    struct Pipeline;
    struct Queued;     // a triangle set up at the draw, waiting for its bands
    struct Batch;      // triangles handed to the workers together
    struct BandQueue;  // the batches between the processor and the workers

    // Decoded textures, found by their registers and kept while their texels and palette are
    // unchanged: an entry is trusted within the epoch it was last checked in, and checked
    // against a hash of its bytes at its first use after an invalidation, a palette load or a
    // copy (each starts a new epoch). An entry dropped or replaced while triangles are queued is
    // kept aside until the next Finish: they may still read it.
    struct CachedTexture {
        Texture texture;
        uint64_t hash = 0;
        uint64_t begin = 0, end = 0;  // console memory the levels were decoded from
        uint32_t checked = 0;         // epoch of the last check
        size_t bytes = 0;             // decoded size
    };
    using TextureMap = std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, CachedTexture>;
    const Texture& TextureOf(int map, const GpState& state);
    void NewTextureEpoch();
    void DropTexturesIn(uint64_t begin, uint64_t end);
    // Takes the entry out of the cache; while triangles are queued its node is kept (at the same
    // address, so their set-ups' texture pointers hold) until the next Finish.
    TextureMap::iterator LetGo(TextureMap::iterator entry);
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool cull);
    void ClipAndDraw(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool cull);
    void RasteriseScreen(const Vertex* v[3], const float sx[3], const float sy[3], const float sz[3],
                         const float invW[3], const Pipeline& pipeline);
    const Pipeline& PipelineFor(const GpState& state);  // built at the draw's first triangle
    uint64_t ShadeRows(const Queued& q, int band) const;
    uint64_t ShadeBandHiding(const Batch& batch, int band, uint64_t* hidden) const;
    // The pixels lo..hi of screen row y inside the triangle and the planes, and the frame
    // buffer's index of the row; false when there are none.
    bool RowSpan(const Queued& q, int y, int* lo, int* hi, size_t* rowAt) const;
    void QueueLast();  // the triangle RasteriseScreen made last in the filling batch
    void ReadyQueue();  // the queue made, and the thread count taken while nothing is queued
    void Publish();
    void EndWorkers();  // ends the workers' standing job when it runs
    static uint32_t WorkersFor(const Batch& b);
    Pipeline* NewPipeline(Batch& b);

    std::span<uint32_t> mColor, mDepth;
    TextureMap mTextures;
    uint32_t mEpoch = 1;
    size_t mTextureBytes = 0;
    std::vector<uint8_t> mTlut[8];   // palettes loaded into the texture memory's lookup slots
    Pipeline* mPipeline = nullptr;
    bool mPipelineReady = false;
    std::array<uint32_t, 256> mSetupBp{};  // the registers the ready pipeline was set up from
    std::array<uint32_t, 2> mSetupXf{};
    uint32_t mSetupEpoch = 0;
    std::vector<Vertex> mVertices;  // the draw's transformed vertices, kept for the next draw's room
    // The draw's transform set-up: kept here rather than on the stack that shading runs on
    // when it runs inline.
    std::unique_ptr<raster::TransformSetup> mTransform;
    // Triangles fill one batch while the workers shade those before it; with one thread each
    // batch is shaded on the processor's thread once full.
    std::unique_ptr<BandQueue> mQueue;
    bool mQueued = false;  // triangles queued since the last Finish
    bool mInline = false;  // one thread, chosen while nothing is queued
    uint64_t mPixelsWritten = 0, mColoursHidden = 0;
    uint64_t mTexturesDecoded = 0;
    // Console memory skipped copies would have written, not written by a copy since.
    struct Skipped {
        uint64_t begin, end;
        bool reported;
    };
    std::vector<Skipped> mSkipped;
    uint32_t mSkippedRead = 0;
    void NoteRead(uint64_t begin, uint64_t end);
    uint32_t mErrors = 0, mLastError = 0;
};

}  // namespace platform::gx
