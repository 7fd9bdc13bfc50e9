#pragma once
// Controllers the kernel presents as event devices (a folder of event* nodes, /dev/input unless
// told otherwise): a Balance Board, four weight axes, and a Remote's accelerometer, three axes.
// Each is known by its axes: asked of the kernel where the node answers, else from the axes its
// first records carry (a FIFO of input_event records stands in for a device in the tests).
// Polled on the desktop host's thread; nothing blocks.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform::desktop {

class EventDevices {
public:
    struct Listener {
        virtual ~Listener() = default;
        // A board came or went; its four weights in kg (front right, rear right, front left,
        // rear left) at each of its reports.
        virtual void BoardPresent(bool present) = 0;
        virtual void BoardWeights(const float kg[4]) = 0;
        // An accelerometer's sample in the Remote's axes and g, stamped in microseconds; `index`
        // counts the accelerometers in the order they were found.
        virtual void Acceleration(int index, uint64_t stampUs, const float g[3]) = 0;
        virtual void AccelerometerGone(int index) = 0;
        // Each problem once: "cannot open PATH (reason)".
        virtual void Problem(const std::string& text) = 0;
    };

    // A board's axis counts are 10 g each; an accelerometer's this many to 1 g where the kernel
    // gives no resolution.
    static constexpr float kBoardCountsPerKg = 100;
    static constexpr float kAccelCountsPerG = 100;

    explicit EventDevices(std::string folder) : mFolder(std::move(folder)) {}
    ~EventDevices();
    EventDevices(const EventDevices&) = delete;
    EventDevices& operator=(const EventDevices&) = delete;

    // Looks for nodes come and gone (callers do this now and then), then reads what every open
    // one has.
    void Scan(Listener& listener);
    void Read(Listener& listener);

private:
    enum class Kind : uint8_t { Unknown, Board, Accelerometer, Other };
    struct Device {
        std::string path;
        int fd = -1;
        Kind kind = Kind::Unknown;
        int index = -1;       // accelerometers
        float countsPerG = kAccelCountsPerG;
        int32_t axes[4] = {0, 0, 0, 0};
        bool changed = false;  // axes moved since the last report
        std::vector<uint8_t> partial;  // a record read in part
    };
    void Classify(Device& d, Listener& listener, uint16_t code);
    void Close(Device& d, Listener& listener);

    std::string mFolder;
    std::vector<Device> mDevices;
    std::set<std::string> mSaid;  // paths whose opening failed, said once
    int mNextAccel = 0;
    std::vector<int> mFreeAccel;
};

}  // namespace platform::desktop
