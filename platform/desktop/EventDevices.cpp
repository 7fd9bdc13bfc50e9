#include "platform/desktop/EventDevices.h"

#include <linux/input.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform::desktop {

namespace {

// The axes each kind reports: the board's four corners, the Remote's x, y, z.
constexpr uint16_t kBoardAxes[4] = {ABS_HAT0X, ABS_HAT0Y, ABS_HAT1X, ABS_HAT1Y};
constexpr uint16_t kAccelAxes[3] = {ABS_RX, ABS_RY, ABS_RZ};

int AxisIndex(const uint16_t* axes, int n, uint16_t code) {
    for (int i = 0; i < n; ++i)
        if (axes[i] == code) return i;
    return -1;
}

bool HasAbs(const unsigned long* bits, uint16_t code) {
    constexpr size_t kBits = sizeof(unsigned long) * 8;
    return bits[code / kBits] & (1ul << (code % kBits));
}

}  // namespace

EventDevices::~EventDevices() {
    for (Device& d : mDevices)
        if (d.fd >= 0) ::close(d.fd);
}

void EventDevices::Close(Device& d, Listener& listener) {
    if (d.fd >= 0) ::close(d.fd);
    d.fd = -1;
    if (d.kind == Kind::Board) listener.BoardPresent(false);
    if (d.kind == Kind::Accelerometer) {
        listener.AccelerometerGone(d.index);
        mFreeAccel.push_back(d.index);
    }
}

void EventDevices::Classify(Device& d, Listener& listener, uint16_t code) {
    if (AxisIndex(kBoardAxes, 4, code) >= 0) {
        d.kind = Kind::Board;
        listener.BoardPresent(true);
    } else if (AxisIndex(kAccelAxes, 3, code) >= 0) {
        d.kind = Kind::Accelerometer;
        if (!mFreeAccel.empty()) {
            std::sort(mFreeAccel.begin(), mFreeAccel.end());
            d.index = mFreeAccel.front();
            mFreeAccel.erase(mFreeAccel.begin());
        } else {
            d.index = mNextAccel++;
        }
    }
}

void EventDevices::Scan(Listener& listener) {
    // Gone: the node is no longer there.
    for (size_t i = mDevices.size(); i-- > 0;) {
        struct stat st {};
        if (::stat(mDevices[i].path.c_str(), &st) == 0) continue;
        Close(mDevices[i], listener);
        mDevices.erase(mDevices.begin() + std::ptrdiff_t(i));
    }
    std::error_code ec;
    std::vector<std::string> found;
    for (auto it = std::filesystem::directory_iterator(mFolder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("event", 0) == 0) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    for (const std::string& path : found) {
        if (std::any_of(mDevices.begin(), mDevices.end(), [&](const Device& d) { return d.path == path; })) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (mSaid.insert(path).second) listener.Problem("cannot open " + path + " (" + std::strerror(errno) + ")");
            continue;
        }
        mSaid.erase(path);
        Device d;
        d.path = path;
        d.fd = fd;
        // A device node says which axes it has; a node that cannot (a FIFO) is known by its records.
        unsigned long bits[(ABS_MAX + 1) / (sizeof(unsigned long) * 8) + 1] = {};
        if (::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof bits), bits) >= 0) {
            d.kind = Kind::Other;
            bool board = true, accel = true;
            for (uint16_t code : kBoardAxes) board = board && HasAbs(bits, code);
            for (uint16_t code : kAccelAxes) accel = accel && HasAbs(bits, code);
            if (board || accel) {
                d.kind = Kind::Unknown;
                Classify(d, listener, board ? kBoardAxes[0] : kAccelAxes[0]);
            }
            if (d.kind == Kind::Accelerometer) {
                input_absinfo info{};
                if (::ioctl(fd, EVIOCGABS(ABS_RX), &info) >= 0 && info.resolution > 0) d.countsPerG = float(info.resolution);
            }
            if (d.kind == Kind::Other) {
                // Not a controller of ours: let it go, and do not open it again.
                ::close(fd);
                d.fd = -1;
            }
        }
        mDevices.push_back(std::move(d));
    }
}

void EventDevices::Read(Listener& listener) {
    for (size_t i = mDevices.size(); i-- > 0;) {
        Device& d = mDevices[i];
        if (d.fd < 0) continue;
        uint8_t buffer[64 * sizeof(input_event)];
        for (;;) {
            const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                // Pulled (ENODEV): the channel it drove lets go. A FIFO's end without a writer
                // (0) is only a pause.
                if (n < 0) {
                    Close(d, listener);
                    mDevices.erase(mDevices.begin() + std::ptrdiff_t(i));
                }
                break;
            }
            d.partial.insert(d.partial.end(), buffer, buffer + n);
            size_t used = 0;
            for (; used + sizeof(input_event) <= d.partial.size(); used += sizeof(input_event)) {
                input_event e;
                std::memcpy(&e, d.partial.data() + used, sizeof e);
                if (e.type == EV_ABS && d.kind == Kind::Unknown) Classify(d, listener, e.code);
                if (e.type == EV_ABS && d.kind == Kind::Board) {
                    const int a = AxisIndex(kBoardAxes, 4, e.code);
                    if (a >= 0) d.axes[a] = e.value, d.changed = true;
                }
                if (e.type == EV_ABS && d.kind == Kind::Accelerometer) {
                    const int a = AxisIndex(kAccelAxes, 3, e.code);
                    if (a >= 0) d.axes[a] = e.value, d.changed = true;
                }
                if (e.type != EV_SYN || e.code != SYN_REPORT || !d.changed) continue;
                d.changed = false;
                if (d.kind == Kind::Board) {
                    float kg[4];
                    for (int k = 0; k < 4; ++k) kg[k] = float(d.axes[k]) / kBoardCountsPerKg;
                    listener.BoardWeights(kg);
                } else if (d.kind == Kind::Accelerometer) {
                    const float g[3] = {float(d.axes[0]) / d.countsPerG, float(d.axes[1]) / d.countsPerG,
                                        float(d.axes[2]) / d.countsPerG};
                    const uint64_t stamp = uint64_t(e.input_event_sec) * 1000000u + uint64_t(e.input_event_usec);
                    listener.Acceleration(d.index, stamp, g);
                }
            }
            d.partial.erase(d.partial.begin(), d.partial.begin() + std::ptrdiff_t(used));
        }
    }
}

}  // namespace platform::desktop
