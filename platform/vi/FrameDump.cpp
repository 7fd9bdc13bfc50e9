#include <png.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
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

void YCbCrPairToRgb(const uint8_t p[4], uint8_t rgb[6]) {
    int32_t cb = int32_t(p[1]) - 128, cr = int32_t(p[3]) - 128;
    int32_t red = 1596027 * cr, green = -391762 * cb - 812968 * cr, blue = 2017232 * cb;
    for (int i = 0; i < 2; ++i) {
        int32_t y = 1164383 * (int32_t(p[i * 2]) - 16);
        rgb[i * 3 + 0] = Channel(y + red, p, i, 0);
        rgb[i * 3 + 1] = Channel(y + green, p, i, 1);
        rgb[i * 3 + 2] = Channel(y + blue, p, i, 2);
    }
}

void FrameGammaTable(uint32_t gamma, uint8_t table[256]) {
    const double g = GammaOf(gamma);
    for (int i = 0; i < 256; ++i) table[i] = g == 1.0 ? uint8_t(i) : Clamp8(255.0 * std::pow(i / 255.0, 1.0 / g));
}

bool WriteFramePng(const std::string& path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                   uint32_t gamma, uint32_t retrace, const std::string& note) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    uint8_t table[256];
    double g = GammaOf(gamma);
    for (int i = 0; i < 256; ++i) table[i] = g == 1.0 ? uint8_t(i) : Clamp8(255.0 * std::pow(i / 255.0, 1.0 / g));
    png_init_io(png, file);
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
    std::vector<uint8_t> row(size_t(width) * 3 + 6);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = frame + size_t(y) * stride;
        for (uint32_t x = 0; x < width; x += 2) YCbCrPairToRgb(line + x * 2, row.data() + x * 3);
        if (g != 1.0)
            for (size_t i = 0; i < size_t(width) * 3; ++i) row[i] = table[row[i]];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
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
        Job job{std::move(path), {}, width, height, stride, gamma, retrace, note};
        size_t bytes = size_t(stride) * height;
        if (frame) {
            job.frame.assign(frame, frame + bytes);
        } else {  // black: Y 16, Cb and Cr 128
            job.frame.resize(bytes);
            for (size_t i = 0; i + 1 < bytes; i += 2) job.frame[i] = 16, job.frame[i + 1] = 128;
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

    struct Job {
        std::string path;
        std::vector<uint8_t> frame;
        uint32_t width, height, stride, gamma, retrace;
        std::string note;
    };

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
            bool ok = WriteFramePng(job.path, job.frame.data(), job.width, job.height, job.stride, job.gamma, job.retrace, job.note);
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
    std::condition_variable mWork, mRoom, mIdle;
    std::deque<Job> mQueue;
    uint32_t mThreads = 0, mBusy = 0, mFailures = 0;
    bool mClosed = false;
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
