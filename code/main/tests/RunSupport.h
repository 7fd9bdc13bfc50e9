// What the run tests share: the executable started on the demo disc with a flash folder of the
// test's own, its log and dumped frames read back in order, and the few looks at a frame's pixels
// every screen test takes. The including test binary defines CORVALO_EXE and CORVALO_DEMO_DISC.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace corvalo::test {

using tools::tpl::Image;

// A pixel's colour.
struct Rgb {
    int r, g, b;
};
inline Rgb At(const Image& image, uint32_t x, uint32_t y) {
    const uint32_t p = image.rgba[size_t(y) * image.width + x];
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}
// The menus' colours: a chosen item's bar and a panel's inside.
inline bool Orange(const Rgb& c) { return c.r > 200 && c.g > 110 && c.g < 180 && c.b < 80; }
inline bool DarkBlue(const Rgb& c) { return c.r < 40 && c.g < 60 && c.b > 50 && c.b < 110; }

// A part of a frame.
inline Image Crop(const Image& f, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    Image out;
    out.width = width, out.height = height;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out.rgba.push_back(f.rgba[size_t(top + y) * f.width + left + x]);
    return out;
}

// How often `what` stands in `text`.
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A script's press of `button` on pad 0 at frame `frame`, let go 80 ms on.
inline std::string Press(int frame, const char* button) {
    return std::to_string(frame) + "f 0 press " + button + "\n+80ms 0 release " + button + "\n";
}

// A controller script's lines before its first timed line at frame `frame` or later (comments and
// the "+" lines that follow a kept line stay): the way a won ride takes into its spot.
inline std::string RideBefore(const std::string& ride, int frame) {
    std::istringstream in(ride);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && line[0] != '+' && std::atoi(line.c_str()) >= frame) break;
        out += line + "\n";
    }
    return out;
}

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A whole host file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The exit code of a finished command; -1 when it did not exit by itself.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The start of a command line: the executable on `disc` with the flash folder `nand`.
inline std::string CorvaloCommand(const std::filesystem::path& nand, const std::string& disc = CORVALO_DEMO_DISC) {
    return std::string(CORVALO_EXE) + " --disc " + disc + " --nand " + nand.string();
}

// A run of the executable that neither dumps its frames nor opens a window shows its pictures to
// nobody: it is given --no-pictures, which leaves its logs, traces, sounds and saves as they are
// (NoPicturesRunTest) and takes a fraction of the time. Other commands are returned as they are.
inline std::string WithoutPictures(const std::string& command) {
    const std::string exe = CORVALO_EXE;
    if (command.compare(0, exe.size(), exe) != 0 || command.find(" --dump-frames") != std::string::npos ||
        command.find(" --window") != std::string::npos || command.find(" --no-pictures") != std::string::npos)
        return command;
    return exe + " --no-pictures" + command.substr(exe.size());
}

// Runs a command line that sends its errors to `err`: a success when it exits with 0, else a
// failure with what it wrote there (callers choose ASSERT_TRUE or EXPECT_TRUE). The executable's
// runs go without pictures unless they dump frames (WithoutPictures).
inline ::testing::AssertionResult RunsClean(const std::string& command, const std::filesystem::path& err) {
    const int status = std::system(WithoutPictures(command).c_str());
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "did not exit by itself: " << command;
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(status) << ": " << ReadHostFile(err);
    return ::testing::AssertionSuccess();
}

// Every frame dumped to `folder`, in the order shown; `numbers`, when given, gets each file's
// frame number.
// A frame whose header and image data are byte for byte those of the file before it (the same
// picture shown again, with its own retrace and note) is that file's picture, not decoded again.
inline void ReadFrames(const std::filesystem::path& folder, std::vector<Image>& shown, std::vector<int>* numbers = nullptr) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // The header chunk and everything from the first image data chunk on.
    auto pixelsPart = [](const std::string& bytes) {
        const size_t idat = bytes.find("IDAT");
        if (bytes.size() < 33 || idat == std::string::npos || idat < 37) return std::string();
        return bytes.substr(8, 25) + bytes.substr(idat - 4);
    };
    std::string before;
    for (const std::filesystem::path& f : files) {
        const std::string part = pixelsPart(ReadHostFile(f));
        if (!part.empty() && part == before && !shown.empty()) {
            shown.push_back(shown.back());
        } else {
            Image image;
            std::string error;
            ASSERT_TRUE(tools::tpl::ReadPng(f.string(), image, error)) << error;
            shown.push_back(std::move(image));
        }
        before = part;
        if (numbers) numbers->push_back(std::atoi(f.stem().string().c_str() + std::string("frame_").size()));
    }
}

// The retrace a dumped frame's PNG names in its "Retrace" text; -1 without one. The number is the
// chunk's text alone: the chunk's CRC right after it may start with bytes that read as digits.
inline int64_t RetraceOf(const std::string& png) {
    const size_t key = png.find(std::string("tEXtRetrace\0", 12));
    if (key == std::string::npos || key < 4) return -1;
    const uint32_t length = uint32_t(uint8_t(png[key - 4])) << 24 | uint32_t(uint8_t(png[key - 3])) << 16 |
                            uint32_t(uint8_t(png[key - 2])) << 8 | uint32_t(uint8_t(png[key - 1]));
    if (length < 9 || key + 4 + length > png.size()) return -1;
    int64_t n = 0;
    for (size_t i = key + 12; i < key + 4 + length; ++i) {
        if (png[i] < '0' || png[i] > '9') return -1;
        n = n * 10 + (png[i] - '0');
    }
    return n;
}

// The retrace a dumped frame was drawn at, from its note ("drawn N"); 0 without one.
inline uint32_t DrawnAt(const std::filesystem::path& file) {
    const std::string bytes = ReadHostFile(file);
    const size_t note = bytes.find(std::string("Note\0", 5)), idat = bytes.find("IDAT");
    if (note == std::string::npos || (idat != std::string::npos && note > idat)) return 0;
    const size_t at = bytes.find("drawn ", note);
    if (at == std::string::npos || (idat != std::string::npos && at > idat)) return 0;
    return uint32_t(std::strtoul(bytes.c_str() + at + 6, nullptr, 10));
}

// A run drawn only from a late frame on (--pictures-from in `options`, for a test that looks only
// at the frames after it) shows what a drawn run shows there, unless a draw read a copy that was
// skipped before it (NoPicturesRunTest): its log says so.
inline void ExpectPicturesWhole(const std::string& options, const std::string& log) {
    if (options.find("--pictures-from") == std::string::npos) return;
    EXPECT_EQ(log.find("before the pictures began"), std::string::npos) << "a frame shows a copy that was not drawn:\n" << log;
}

// Runs the executable on the demo disc under `dir` with the flash folder `nand` and `options`;
// `script`, when not empty, is its controller script. `log` gets its log and `shown`, when given,
// every frame it showed, in order (dir/frames is emptied first). Fails the test unless it exits
// with 0.
inline void RunOnDemoDisc(const std::filesystem::path& dir, const std::filesystem::path& nand, const std::string& options,
                          const std::string& script, std::string& log, std::vector<Image>* shown) {
    std::filesystem::remove_all(dir / "frames");
    std::filesystem::create_directories(dir / "frames");
    std::string command = CorvaloCommand(nand) + " " + options + " --log " + (dir / "log.txt").string();
    if (!script.empty()) {
        std::ofstream(dir / "in.txt") << script;
        command += " --input " + (dir / "in.txt").string();
    }
    if (shown) command += " --dump-frames " + (dir / "frames").string();
    ASSERT_TRUE(RunsClean(command + " >/dev/null 2>" + (dir / "err.txt").string(), dir / "err.txt"));
    log = ReadHostFile(dir / "log.txt");
    ExpectPicturesWhole(options, log);
    if (shown) ReadFrames(dir / "frames", *shown);
}

// The same in a fresh `dir` (its own flash folder, dir/nand), for `frames` frames.
inline void RunFresh(const std::filesystem::path& dir, const std::string& options, const std::string& script, int frames,
                     std::string& log, std::vector<Image>& shown) {
    std::filesystem::remove_all(dir);
    RunOnDemoDisc(dir, dir / "nand", options + " --frames " + std::to_string(frames), script, log, &shown);
}

}  // namespace corvalo::test
