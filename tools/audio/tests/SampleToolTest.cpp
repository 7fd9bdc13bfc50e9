#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/cli/Subcommands.h"
#include "tools/audio/SampleWriter.h"
#include "tools/layer3/Layer3Encoder.h"
#include "tools/cli/HostFiles.h"
#include "zt/audio/core/SeekTableParser.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace corvalo::tools::audio {
namespace {

// A 16-bit stereo WAV of `frames` frames.
std::vector<uint8_t> Wav(uint32_t frames) {
    auto le = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    le(w, 36 + frames * 4, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(w, 16, 4), le(w, 1, 2), le(w, 2, 2), le(w, 32000, 4), le(w, 128000, 4), le(w, 4, 2), le(w, 16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    le(w, frames * 4, 4);
    for (uint32_t k = 0; k < frames; ++k) le(w, uint16_t(int16_t(k * 7)), 2), le(w, uint16_t(int16_t(-int32_t(k))), 2);
    return w;
}

int Tool(std::vector<std::string> args) {
    std::vector<const char*> argv = {"corvalo-tool", "sample"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // Through the dispatcher, as the command line reaches it.
    return corvalo::tools::RunTool(int(argv.size()), argv.data());
}

TEST(SampleTool, WritesEachPlayTypeAndChecksTheFile) {
    const std::string in = ::testing::TempDir() + "sample_tool_in.wav";
    const std::string out = ::testing::TempDir() + "sample_tool_out.snd";
    const std::vector<uint8_t> wav = Wav(5000);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));
    struct Case {
        std::vector<std::string> options;
        uint8_t playType;
        bool loop;
        uint8_t codec = kCodecP6B0;
    } cases[] = {
        {{"--format", "0"}, 0, false},
        {{"--format", "1", "--loop", "1200"}, 0, true},
        {{"--play-type", "stream", "--loop", "100"}, 1, true},
        {{"--play-type", "headtail", "--head", "3000"}, 2, false},
        {{"--codec", "xas1", "--format", "0"}, 0, false, kCodecXas1},
        {{"--codec", "xas1", "--format", "1", "--loop", "1280"}, 0, true, kCodecXas1},
        {{"--codec", "ql31"}, 0, false, kCodecQl31},
        {{"--codec", "l32p", "--play-type", "stream", "--format", "0"}, 1, false, kCodecL32P},
        {{"--codec", "L32S", "--chunk", "1152"}, 0, false, kCodecL32S},
        {{"--codec", "gcadpcm"}, 0, false, kCodecGcAdpcm},
        {{"--codec", "gcadpcm", "--loop", "1400"}, 0, true, kCodecGcAdpcm},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"write", "--codec", "p6b0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {in, out});
        SCOPED_TRACE(args[4]);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(Tool(args), 0);
        ::testing::internal::GetCapturedStdout();
        std::vector<uint8_t> file;
        ASSERT_TRUE(ReadHostFile(out, file));
        zt::audio::core::SampleHeader h{};
        ASSERT_TRUE(zt::audio::core::SndPlayer1::UnpackHeader(file.data(), uint32_t(file.size()), &h));
        EXPECT_EQ(h.playType, c.playType);
        EXPECT_EQ(h.loop, c.loop);
        EXPECT_EQ(h.numSamples, 5000);
        EXPECT_EQ(h.numChannels, 2);
        EXPECT_EQ(h.codec, c.codec);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Tool({"info", out}), 0);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("5000 samples"), std::string::npos);
    }

    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadHostFile(out, file));
    file[0] = 0x10;  // format 1, codec 0: no decoder
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Tool({"info", out}), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("codec without a decoder"), std::string::npos);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Tool({"write", "--codec", "p6l0", in, out}), 2) << "no sample-file codec id";
    EXPECT_EQ(Tool({"write", "--codec", "p6b0", "--loop", "9000", in, out}), 1) << "loop past the end";
    EXPECT_EQ(Tool({"write", "--codec", "ql31", "--loop", "100", in, out}), 1) << "no layer-3 loops";
    EXPECT_EQ(Tool({"write", "--codec", "gcadpcm", "--play-type", "stream", in, out}), 2) << "memory only";
    EXPECT_EQ(Tool({"write", "--codec", "xas1", "--seek", out + ".sek", in, out}), 2) << "seek tables: layer 3 only";
    ::testing::internal::GetCapturedStderr();

    // A layer-3 sample's seek table: its rows reach the sample's end and no further.
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Tool({"write", "--codec", "l32p", "--seek", out + ".sek", in, out}), 0);
    ::testing::internal::GetCapturedStdout();
    std::vector<uint8_t> table;
    ASSERT_TRUE(ReadHostFile(out + ".sek", table));
    zt::audio::core::SeekTableParser parser;
    EXPECT_TRUE(parser.Parse(table.data(), uint32_t(table.size()), 4999));
    EXPECT_EQ(parser.mLatency, 1105);
    EXPECT_EQ(parser.mStreamSkip + parser.mDecoderSkip + parser.mPlayerSkip, 4999);
    EXPECT_FALSE(parser.Parse(table.data(), uint32_t(table.size()), 5000));
    std::remove((out + ".sek").c_str());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// The synthesised fixtures of the sample players: one to four channels and the hardware codec,
// each a sample the player accepts with the channel count and codec asked for.
TEST(SampleTool, SynthMakesSamplesOfEachChannelCountAndTheHardwareCodec) {
    const std::string out = ::testing::TempDir() + "sample_tool_synth.snd";
    struct Case {
        std::vector<std::string> options;
        uint8_t channels, codec;
    } cases[] = {
        {{}, 1, kCodecP6B0},
        {{"--channels", "2"}, 2, kCodecP6B0},
        {{"--channels", "3", "--codec", "xas1"}, 3, kCodecXas1},
        {{"--channels", "4"}, 4, kCodecP6B0},
        {{"--codec", "gcadpcm"}, 1, kCodecGcAdpcm},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"synth", "--sine", "440", "--seconds", "0.25"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(out);
        ASSERT_EQ(Tool(args), 0) << c.options.size();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(corvalo::tools::ReadHostFile(out, bytes));
        zt::audio::core::FileInfo info{};
        zt::audio::core::SndPlayer1::GetFileInfo(bytes.data(), &info);
        EXPECT_EQ(info.numChannels, c.channels);
        EXPECT_EQ(uint8_t(info.codec), c.codec);
        EXPECT_EQ(info.numSamples, 8000);
        EXPECT_EQ(zt::audio::core::ValidateSampleFile(bytes.data(), uint32_t(bytes.size())), zt::audio::core::SampleFileCheck::kOk)
            << int(c.channels) << " " << int(c.codec);
    }
    EXPECT_EQ(Tool({"synth", "--sine", "440", "--channels", "0", out}), 2);
    EXPECT_EQ(Tool({"synth", "--sine", "440", "--channels", "1.5", out}), 2);
}

TEST(SampleTool, EveryPcmLayoutRoundTripsThroughItsDecoderScale) {
    const std::vector<float> values = {0.5f, -0.25f, 0.0f, -1.0f};
    struct Case {
        const char* name;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"p6b0", {0x40, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x80, 0x00}},
        {"p8s0", {0x40, 0xE0, 0x00, 0x80}},
        {"p8u0", {0xC0, 0x60, 0x80, 0x00}},
        {"p2l0", {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0, 0, 0, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        PcmLayout layout;
        ASSERT_TRUE(ParsePcmLayout(c.name, &layout));
        EXPECT_EQ(EncodePcm(layout, values), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvalo::tools::audio

namespace corvalo::tools::audio {
namespace {

// Layer-3 frames repacked by `sample write` and decoded by `sample decode`: each codec's WAV is
// the frames' own decode ("QL31" from 1105 samples on), and what is no layer 3 is refused.
TEST(SampleTool, RepacksLayer3FramesAndDecodesThemToWav) {
    const std::string dir = ::testing::TempDir();
    layer3::EncoderConfig config;
    config.sampleRate = 22050;
    config.channels = 2;
    config.kbps = 64;
    layer3::Layer3Encoder encoder(config);
    ASSERT_TRUE(encoder.Valid());
    std::vector<float> in(2 * 22050);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(0.4 * std::sin(2 * M_PI * (i % 2 ? 440 : 660) * double(i / 2) / 22050));
    const std::vector<uint8_t> frames = encoder.EncodeFrames(in);
    const std::string mp3 = dir + "repack.mp3", snd = dir + "repack.snd", wav = dir + "repack.wav";
    ASSERT_TRUE(WriteHostFile(mp3, frames));

    auto decodeTo = [&](const std::string& from, SampleSource* out) {
        ::testing::internal::CaptureStdout();
        const int rc = Tool({"decode", from, wav});
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("dBFS"), std::string::npos) << said;
        std::vector<uint8_t> bytes;
        std::string reason;
        return rc == 0 && ReadHostFile(wav, bytes) && ReadWav(bytes, out, &reason);
    };
    SampleSource whole;
    ASSERT_TRUE(decodeTo(mp3, &whole));
    EXPECT_EQ(whole.sampleRate, 22050u);
    ASSERT_EQ(whole.channels, 2);
    for (const char* codec : {"ql31", "l32p", "l32s"}) {
        SCOPED_TRACE(codec);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(Tool({"write", "--codec", codec, "--play-type", "stream", "--chunk", "1500", mp3, snd}), 0);
        ::testing::internal::GetCapturedStdout();
        SampleSource got;
        ASSERT_TRUE(decodeTo(snd, &got));
        const size_t lag = std::string(codec) == "ql31" ? 2 * 1105 : 0;
        ASSERT_EQ(got.interleaved.size() + lag, whole.interleaved.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.interleaved.size(); ++i) differ += got.interleaved[i] != whole.interleaved[i + lag];
        EXPECT_EQ(differ, 0u);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Tool({"write", "--codec", "p6b0", mp3, snd}), 2) << "frames repack into layer-3 codecs only";
    EXPECT_EQ(Tool({"write", "--codec", "l32p", "--loop", "10", mp3, snd}), 2) << "no loops";
    const std::vector<uint8_t> junk(300, 0x21);
    ASSERT_TRUE(WriteHostFile(snd, junk));
    EXPECT_EQ(Tool({"write", "--codec", "l32p", snd, snd + "2"}), 1) << "no frames";
    EXPECT_EQ(Tool({"decode", snd, wav}), 1) << "neither a sample file nor frames";
    EXPECT_EQ(Tool({"decode", dir + "no-such-file", wav}), 1);
    ::testing::internal::GetCapturedStderr();
    for (const std::string& f : {mp3, snd, wav}) std::remove(f.c_str());
}

}  // namespace
}  // namespace corvalo::tools::audio
