#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/cli/HostFiles.h"
#include "tools/cli/Subcommands.h"
#include "tools/movieaudio/MovieAudioWriter.h"

namespace corvalo::tools::movieaudio {
namespace {

std::vector<uint8_t> Wav(uint32_t frames, uint16_t channels) {
    auto le = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    le(w, 36 + frames * 2 * channels, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(w, 16, 4), le(w, 1, 2), le(w, channels, 2), le(w, 22050, 4), le(w, 22050 * 2 * channels, 4);
    le(w, 2 * channels, 2), le(w, 16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    le(w, frames * 2 * channels, 4);
    for (uint32_t k = 0; k < frames * channels; ++k) le(w, uint16_t(int16_t(k * 13)), 2);
    return w;
}

int Tool(std::vector<std::string> args) {
    std::vector<const char*> argv = {"corvalo-tool", "movieaudio"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // Through the dispatcher, as the command line reaches it.
    return corvalo::tools::RunTool(int(argv.size()), argv.data());
}

TEST(MovieAudioTool, WritesAndDescribesATrack) {
    const std::string in = ::testing::TempDir() + "movieaudio_in.wav";
    const std::string out = ::testing::TempDir() + "movieaudio_out.vp6";
    const std::vector<uint8_t> wav = Wav(5000, 2);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
    ASSERT_EQ(Tool({"write", "--codec", "qexa", "--chunk", "1000", "--raw", "2", in, out}), 0);
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadHostFile(out, file));
    MovieAudioInfo info;
    std::string reason;
    ASSERT_TRUE(ReadMovieAudioInfo(file, &info, &reason)) << reason;
    EXPECT_EQ(info.codec, 10u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.sampleRate, 22050u);
    EXPECT_EQ(info.totalFrames, 5000u);
    EXPECT_EQ(info.audioChunks, 5u) << "chunks of 1008 (whole packets)";
    EXPECT_EQ(info.chunkSamples, 5000u);
    EXPECT_EQ(Tool({"info", out}), 0);

    EXPECT_EQ(Tool({"write", "--codec", "mp3", in, out}), 2);
    EXPECT_EQ(Tool({"write", in}), 2);
    EXPECT_EQ(Tool({"info", in}), 1) << "a WAV file is no movie track";
    EXPECT_EQ(Tool({"info", ::testing::TempDir() + "missing.vp6"}), 1);
    file.resize(file.size() - 3);
    EXPECT_FALSE(ReadMovieAudioInfo(file, &info, &reason));
}

}  // namespace
}  // namespace corvalo::tools::movieaudio
