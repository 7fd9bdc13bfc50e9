#include <png.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/OS.h"
#include "platform/vi/FrameWriters.h"
#include "platform/vi/VIHost.h"

namespace platform::vi {

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

double GammaOf(uint32_t index) {
    if (index <= 18) return (index + 1) / 10.0;
    if (index == 19) return 2.0;
    if (index == 20) return 2.5;
    return 3.0;
}

// The reference conversion in doubles; the integer form below gives its bytes for every input
// and asks it only about values exactly half-way between two results.
uint8_t ReferenceChannel(const uint8_t p[4], int i, int channel) {
    double cb = p[1] - 128.0, cr = p[3] - 128.0, y = 1.164383 * (p[i * 2] - 16.0);
    switch (channel) {
    case 0: return Clamp8(y + 1.596027 * cr);
    case 1: return Clamp8(y - 0.391762 * cb - 0.812968 * cr);
    default: return Clamp8(y + 2.017232 * cb);
    }
}

// A channel in millionths: rounded half away from zero, then clamped; every negative value
// becomes 0.
inline uint8_t Channel(int32_t millionths, const uint8_t p[4], int i, int channel) {
    if (millionths < 0) return 0;
    uint32_t m = uint32_t(millionths) + 500000, q = m / 1000000;
    if (m == q * 1000000) return ReferenceChannel(p, i, channel);
    return uint8_t(std::min(q, 255u));
}

}  // namespace

namespace {

// Red depends only on Y and Cr and blue only on Y and Cb: their bytes for every pair, made once
// with Channel; green, which takes all three, is worked out each time.
struct ChannelTables {
    uint8_t red[256][256];   // [Y][Cr]
    uint8_t blue[256][256];  // [Y][Cb]
};

const ChannelTables& Tables() {
    static const ChannelTables* const tables = [] {
        auto* t = new ChannelTables;
        for (int y = 0; y < 256; ++y)
            for (int c = 0; c < 256; ++c) {
                const int32_t luma = 1164383 * (y - 16);
                const uint8_t withCr[4] = {uint8_t(y), 128, uint8_t(y), uint8_t(c)};
                const uint8_t withCb[4] = {uint8_t(y), uint8_t(c), uint8_t(y), 128};
                t->red[y][c] = Channel(luma + 1596027 * (c - 128), withCr, 0, 0);
                t->blue[y][c] = Channel(luma + 2017232 * (c - 128), withCb, 0, 2);
            }
        return t;
    }();
    return *tables;
}

inline void PairToRgb(const ChannelTables& tables, const uint8_t p[4], uint8_t rgb[6]) {
    int32_t cb = int32_t(p[1]) - 128, cr = int32_t(p[3]) - 128;
    int32_t green = -391762 * cb - 812968 * cr;
    for (int i = 0; i < 2; ++i) {
        const uint8_t y = p[i * 2];
        rgb[i * 3 + 0] = tables.red[y][p[3]];
        rgb[i * 3 + 1] = Channel(1164383 * (int32_t(y) - 16) + green, p, i, 1);
        rgb[i * 3 + 2] = tables.blue[y][p[1]];
    }
}

}  // namespace

void YCbCrPairToRgb(const uint8_t p[4], uint8_t rgb[6]) { PairToRgb(Tables(), p, rgb); }

void FrameGammaTable(uint32_t gamma, uint8_t table[256]) {
    const double g = GammaOf(gamma);
    for (int i = 0; i < 256; ++i) table[i] = g == 1.0 ? uint8_t(i) : Clamp8(255.0 * std::pow(i / 255.0, 1.0 / g));
}

namespace {

// A PNG being made in memory: libpng's writes go to `bytes`.
struct PngBytes {
    std::vector<uint8_t> bytes;
    static void Write(png_structp png, png_bytep data, png_size_t size) {
        auto* self = static_cast<PngBytes*>(png_get_io_ptr(png));
        self->bytes.insert(self->bytes.end(), data, data + size);
    }
    static void Flush(png_structp) {}
};

// The frame as a PNG in `out`. The signature, header and texts come first, and everything after
// them (the compressed rows and the end) depends only on the pixels, size and gamma: `body`, when
// given, is that part of an earlier PNG of the same frame and is taken as it is; else it is
// encoded, and `madeBody`, when given, gets a copy. Returns false on libpng's error.
bool EncodeFramePng(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
                    uint32_t retrace, const std::string& note, const std::vector<uint8_t>* body, std::vector<uint8_t>& out,
                    std::vector<uint8_t>* madeBody) {
    PngBytes sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, &PngBytes::Write, &PngBytes::Flush);
    // Measured on the game's frames: no filter and level 3 write one in a fifth of the defaults'
    // time, at about twice their (small) size; the pixels are the same.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The retrace that first showed the frame, so a run's frames can be found by time.
    char text[16];
    std::snprintf(text, sizeof text, "%u", retrace);
    png_text chunks[2]{};
    int texts = 0;
    if (retrace) chunks[texts].key = const_cast<char*>("Retrace"), chunks[texts++].text = text;
    if (!note.empty()) chunks[texts].key = const_cast<char*>("Note"), chunks[texts++].text = const_cast<char*>(note.c_str());
    for (int i = 0; i < texts; ++i) chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    if (texts) png_set_text(png, info, chunks, texts);
    png_write_info(png, info);
    const size_t head = sink.bytes.size();
    if (body) {
        // The same rows compress to the same bytes: no need to convert and compress them again.
        png_destroy_write_struct(&png, &info);
        out = std::move(sink.bytes);
        out.insert(out.end(), body->begin(), body->end());
        return true;
    }
    const bool corrected = GammaOf(gamma) != 1.0;
    uint8_t table[256];
    if (corrected) FrameGammaTable(gamma, table);
    std::vector<uint8_t> row(size_t(width) * 3 + 6);
    const ChannelTables& tables = Tables();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = frame + size_t(y) * stride;
        for (uint32_t x = 0; x < width; x += 2) PairToRgb(tables, line + x * 2, row.data() + x * 3);
        if (corrected)
            for (size_t i = 0; i < size_t(width) * 3; ++i) row[i] = table[row[i]];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (madeBody) madeBody->assign(sink.bytes.begin() + ptrdiff_t(head), sink.bytes.end());
    out = std::move(sink.bytes);
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && wrote;
}

}  // namespace

bool WriteFramePng(const std::string& path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                   uint32_t gamma, uint32_t retrace, const std::string& note) {
    std::vector<uint8_t> bytes;
    return EncodeFramePng(frame, width, height, stride, gamma, retrace, note, nullptr, bytes, nullptr) &&
           WriteBytes(path, bytes);
}

namespace {

// Host threads that encode dumped frames, so that the retrace only copies the frame. They take
// no console lock; the retrace waits for room in a host wait when all are behind, so no frame is
// ever dropped and the queue stays bounded.
class Writers {
public:
    static Writers& Instance() {
        static Writers* const writers = new Writers;  // never destroyed: the retrace may run at exit
        return *writers;
    }

    void Push(std::string path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
              uint32_t retrace, const std::string& note) {
        Job job{std::move(path), {}, {}, false, width, height, stride, gamma, retrace, note};
        size_t bytes = size_t(stride) * height;
        {
            // A frame shown again as it was (a still screen, a game frame drawn once for two
            // retraces) shares the bytes and the compressed rows of the first one.
            std::lock_guard<std::mutex> lk(mLastLock);
            const bool same = mLast.frame && mLast.width == width && mLast.height == height && mLast.stride == stride &&
                              mLast.gamma == gamma && mLast.frame->size() == bytes &&
                              (frame ? std::equal(frame, frame + bytes, mLast.frame->begin()) : mLast.black);
            if (same) {
                job.frame = mLast.frame, job.body = mLast.body, job.again = true;
            } else {
                auto copy = std::make_shared<std::vector<uint8_t>>();
                if (frame) {
                    copy->assign(frame, frame + bytes);
                } else {  // black: Y 16, Cb and Cr 128
                    copy->resize(bytes);
                    for (size_t i = 0; i + 1 < bytes; i += 2) (*copy)[i] = 16, (*copy)[i + 1] = 128;
                }
                job.frame = copy, job.body = std::make_shared<Body>();
                mLast = {copy, job.body, width, height, stride, gamma, frame == nullptr};
            }
        }
        std::unique_lock<std::mutex> lk(mLock);
        if (mClosed) return;  // the process is ending: nothing new is started
        if (mThreads == 0) std::atexit([] { Instance().Close(); });
        while (mThreads < kThreads && mThreads < mBusy + mQueue.size() + 1) {
            ++mThreads;
            std::thread([this] { Loop(); }).detach();
        }
        mRoom.wait(lk, [&] { return mQueue.size() < kMaxQueued; });
        mQueue.push_back(std::move(job));
        mWork.notify_one();
    }

    void Finish() {
        std::unique_lock<std::mutex> lk(mLock);
        mIdle.wait(lk, [&] { return mQueue.empty() && mBusy == 0; });
    }

    uint32_t Failures() {
        std::lock_guard<std::mutex> lk(mLock);
        return mFailures;
    }

private:
    static constexpr uint32_t kThreads = 4;
    static constexpr size_t kMaxQueued = 8;

    // The compressed rows of a frame, filled by the job that encodes it first; `done` once it has
    // tried (`ok`: it has them).
    struct Body {
        bool done = false, ok = false;
        std::vector<uint8_t> bytes;
    };

    struct Job {
        std::string path;
        std::shared_ptr<const std::vector<uint8_t>> frame;
        std::shared_ptr<Body> body;
        bool again;  // the same frame as an earlier job's, whose body this one takes
        uint32_t width, height, stride, gamma, retrace;
        std::string note;
    };

    // The frame pushed last, for the next one to compare with.
    struct Last {
        std::shared_ptr<const std::vector<uint8_t>> frame;
        std::shared_ptr<Body> body;
        uint32_t width, height, stride, gamma;
        bool black;
    };

    // Encodes a job's frame, taking the body an earlier job made of the same frame: that job was
    // taken from the queue first, so it is being encoded or done.
    bool Encode(const Job& job, std::vector<uint8_t>& png) {
        const uint8_t* frame = job.frame->data();
        if (job.again) {
            {
                std::unique_lock<std::mutex> lk(mLock);
                mEncoded.wait(lk, [&] { return job.body->done; });
            }
            // Should the first one have failed, this one is encoded whole.
            return EncodeFramePng(frame, job.width, job.height, job.stride, job.gamma, job.retrace, job.note,
                                  job.body->ok ? &job.body->bytes : nullptr, png, nullptr);
        }
        std::vector<uint8_t> body;
        const bool ok = EncodeFramePng(frame, job.width, job.height, job.stride, job.gamma, job.retrace, job.note, nullptr,
                                       png, &body);
        {
            std::lock_guard<std::mutex> lk(mLock);
            job.body->bytes = std::move(body);
            job.body->ok = ok;
            job.body->done = true;
        }
        mEncoded.notify_all();
        return ok;
    }

    void Close() {
        Finish();
        std::lock_guard<std::mutex> lk(mLock);
        mClosed = true;
    }

    void Loop() {
        std::unique_lock<std::mutex> lk(mLock);
        for (;;) {
            mWork.wait(lk, [&] { return !mQueue.empty(); });
            Job job = std::move(mQueue.front());
            mQueue.pop_front();
            ++mBusy;
            mRoom.notify_one();
            lk.unlock();
            std::vector<uint8_t> png;
            bool ok = Encode(job, png) && WriteBytes(job.path, png);
            lk.lock();
            --mBusy;
            if (!ok && mFailures++ == 0) {
                // Once: a folder that went away fails every frame after it the same way.
                std::string path = job.path;
                lk.unlock();
                OSReport("VI: cannot write %s (later failures are not reported)\n", path.c_str());
                lk.lock();
            }
            if (mQueue.empty() && mBusy == 0) mIdle.notify_all();
        }
    }

    std::mutex mLock;
    std::condition_variable mWork, mRoom, mIdle, mEncoded;
    std::deque<Job> mQueue;
    uint32_t mThreads = 0, mBusy = 0, mFailures = 0;
    bool mClosed = false;
    std::mutex mLastLock;
    Last mLast;
};

}  // namespace

void FinishFrameDump() { Writers::Instance().Finish(); }
uint32_t FrameDumpFailures() { return Writers::Instance().Failures(); }

namespace detail {

void QueueFrame(std::string path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
                uint32_t retrace, const std::string& note) {
    Writers::Instance().Push(std::move(path), frame, width, height, stride, gamma, retrace, note);
}

}  // namespace detail

}  // namespace platform::vi
