#pragma once
// A virtual X display for the window's tests: an Xvfb of its own on a display number it picks
// itself, ended with the object. Tests skip (saying why) where Xvfb is not installed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace corvalo::test {

inline bool ToolOnPath(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of `width` x `height` at 24 bits, true colour (a shot of its root
    // window then holds the pixels as drawn, with no colour map between).
    explicit VirtualDisplay(int width = 1280, int height = 1024) {
        if (!ToolOnPath("Xvfb")) {
            mMissing = "Xvfb is not installed (scripts/setup installs it)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        mPid = fork();
        if (mPid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-cc", "4", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) mDisplay = ":" + number;
    }
    ~VirtualDisplay() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Why the display is missing: empty when it runs. Xvfb installed but not starting is a failure.
    const std::string& Missing() const { return mMissing; }
    bool Running() const { return !mDisplay.empty(); }
    const std::string& Name() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
    std::string mMissing;
};

// In a test body: skips where Xvfb is missing, fails where it would not start.
#define CORVALO_NEED_DISPLAY(display)                                              \
    do {                                                                           \
        if (!(display).Missing().empty()) GTEST_SKIP() << (display).Missing();     \
        ASSERT_TRUE((display).Running()) << "Xvfb is installed but did not start"; \
    } while (0)

}  // namespace corvalo::test
