// Controllers the kernel presents as event devices, stood in for by FIFOs of input_event records
// in a folder of the test's own: a board takes channel 3 with its own weights and gives it back
// when its node goes, an accelerometer's stream swings channel 0's Remote report by report, and a
// node that cannot be opened is said once.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/EventDevices.h"
#include "platform/desktop/LiveInput.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WBC.h"
#include "platform/pad/WPAD.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::desktop;

void ToPad(int channel, platform::pad::ScriptOp op, uint32_t value, const std::vector<float>& numbers, void*) {
    platform::pad::QueueLiveEvent(channel, op, value, numbers);
}

// A FIFO in place of a device node, held open for writing.
struct FakeDevice {
    fs::path path;
    int fd = -1;
    explicit FakeDevice(fs::path p) : path(std::move(p)) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(fd, 0);
    }
    ~FakeDevice() {
        if (fd >= 0) ::close(fd);
    }
    void Write(uint64_t us, uint16_t type, uint16_t code, int32_t value) {
        input_event e{};
        e.input_event_sec = time_t(us / 1000000);
        e.input_event_usec = suseconds_t(us % 1000000);
        e.type = type, e.code = code, e.value = value;
        ASSERT_EQ(::write(fd, &e, sizeof e), ssize_t(sizeof e));
    }
    void Report(uint64_t us, const std::vector<std::pair<uint16_t, int32_t>>& axes) {
        for (auto [code, value] : axes) Write(us, EV_ABS, code, value);
        Write(us, EV_SYN, SYN_REPORT, 0);
    }
};

class EventDeviceSource : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("corvalo-event-devices-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        platform::pad::Reset();
        platform::pad::UseLiveSource();
        KPADInit();
        gestures = FlickGestures();
        live = std::make_unique<LiveInput>(DefaultControls(gestures), gestures, ToPad, nullptr);
        live->Start();
        listener = std::make_unique<LiveDeviceListener>(
            *live, [](const char* line, void* self) { static_cast<EventDeviceSource*>(self)->said.push_back(line); },
            [](const char* text, void* self) { static_cast<EventDeviceSource*>(self)->said.push_back(text); }, this);
        devices = std::make_unique<EventDevices>(dir.string());
        Reports(2);
    }
    void TearDown() override {
        devices.reset();
        platform::pad::Reset();
        fs::remove_all(dir);
    }
    static void Reports(int n) { platform::os::AdvanceClock(n * platform::pad::kSamplePeriod); }
    void Poll() {
        devices->Scan(*listener);
        devices->Read(*listener);
    }
    static uint32_t Probe(int32_t chan) {
        uint32_t type = WPAD_DEV_NOT_FOUND;
        return WPADProbe(chan, &type) == WPAD_ERR_NONE ? type : WPAD_DEV_NOT_FOUND;
    }

    fs::path dir;
    GestureTable gestures;
    std::unique_ptr<LiveInput> live;
    std::unique_ptr<LiveDeviceListener> listener;
    std::unique_ptr<EventDevices> devices;
    std::vector<std::string> said;
};

TEST_F(EventDeviceSource, ABoardTakesChannelThreeWithItsWeightsUntilItsNodeGoes) {
    live->PadAdded(3);  // a fourth Remote, which waits behind the board
    auto board = std::make_unique<FakeDevice>(dir / "event4");
    Poll();
    Reports(2);
    EXPECT_EQ(Probe(3), WPAD_DEV_FREESTYLE) << "a node is known by its axes: none yet";
    board->Report(1000, {{ABS_HAT0X, 0}, {ABS_HAT0Y, 0}, {ABS_HAT1X, 0}, {ABS_HAT1Y, 0}});
    Poll();
    Reports(3);
    ASSERT_EQ(Probe(3), WPAD_DEV_BALANCE_CHECKER);
    EXPECT_EQ(said, std::vector<std::string>{"desktop board added"});
    ASSERT_EQ(WBCSetupCalibration(), 0);
    Reports(2);
    struct Case {
        std::vector<std::pair<uint16_t, int32_t>> axes;  // counts of 10 g
        double kg[4];
    };
    const Case cases[] = {
        {{{ABS_HAT0X, 2700}, {ABS_HAT0Y, 2700}, {ABS_HAT1X, 900}, {ABS_HAT1Y, 900}}, {27, 27, 9, 9}},
        {{{ABS_HAT1Y, 1850}}, {27, 27, 9, 18.5}},  // one axis moved, the others kept
        {{{ABS_HAT0X, -500}, {ABS_HAT0Y, 45000}}, {0, 300, 9, 18.5}},  // within what a board measures
    };
    for (const Case& c : cases) {
        board->Report(2000, c.axes);
        Poll();
        Reports(1);
        WPADBLStatus status{};
        WPADRead(3, &status);
        double w[4];
        WBCRead(&status, w, 4);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.kg[i], 1e-9) << "sensor " << i;
    }
    // A key stands in for no real board: it neither pulls this one nor steps on it.
    live->Key(SDL_SCANCODE_B, true);
    live->Key(SDL_SCANCODE_B, false);
    Reports(2);
    EXPECT_EQ(Probe(3), WPAD_DEV_BALANCE_CHECKER);

    fs::remove(board->path);  // the node goes as the kernel takes it away
    Poll();
    Reports(3);
    EXPECT_EQ(Probe(3), WPAD_DEV_FREESTYLE) << "the waiting Remote has channel 3 back";
    EXPECT_EQ(said.back(), "desktop board removed");
}

TEST_F(EventDeviceSource, AnAccelerometersStreamSwingsChannelZeroReportByReport) {
    FakeDevice accel(dir / "event2");
    KPADStatus s[KPAD_MAX_READ_BUFS];
    KPADRead(0, s, KPAD_MAX_READ_BUFS);
    // The ollie's flick at 1000 Hz in counts of 1/100 g, fed as it comes: 5 ms of samples, then
    // a report.
    std::vector<float> z;
    for (int report = 0; report < 60; ++report) {
        for (int i = 1; i <= 5; ++i) {
            const uint64_t us = 1000000 + uint64_t(report * 5 + i) * 1000;
            const double u = (double(us) / 1e6 - 1.05) / 0.15;
            const double g = u < 0 || u > 1 ? 1 : 1 + 3.2 * std::sin(2 * 3.14159265358979 * u);
            accel.Report(us, {{ABS_RX, 0}, {ABS_RY, 0}, {ABS_RZ, int32_t(std::lround(g * 100))}});
        }
        Poll();
        Reports(1);
        const int32_t n = KPADRead(0, s, KPAD_MAX_READ_BUFS);
        ASSERT_EQ(n, 1) << "report " << report;
        z.push_back(s[0].acc.z);
    }
    float high = -10, low = 10;
    for (float v : z) high = std::max(high, v), low = std::min(low, v);
    EXPECT_NEAR(high, 3.4f, 0.02f) << "the flick's top, as a Remote clamps it";
    EXPECT_NEAR(low, -2.2f, 0.05f) << "its trough";
    EXPECT_NEAR(z.front(), 1.0f, 0.02f);
    EXPECT_NEAR(z.back(), 1.0f, 0.02f) << "back at rest";
}

TEST_F(EventDeviceSource, ANodeThatCannotBeOpenedIsSaidOnce) {
    fs::create_symlink(dir / "nowhere", dir / "event7");
    Poll();
    Poll();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "cannot open " + (dir / "event7").string() + " (No such file or directory)");
    fs::path other = dir / "mouse0";  // not an event node: never looked at
    fs::create_symlink(dir / "nowhere", other);
    Poll();
    EXPECT_EQ(said.size(), 1u);
}

}  // namespace
