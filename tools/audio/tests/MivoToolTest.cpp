// The sound-event writers: interface files with the ids the disc fixes and the project's checksum
// for the rest, the module-bank assembler over the demo disc's front-end bank (laid out so that
// the runtime's check accepts it), the dumps, and sources they refuse with the line that is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/MivoAssembler.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace {

namespace audio = corvalo::tools::audio;

std::string Source(const char* name) {
    return corvalo::test::ReadHostFile(corvalo::test::SourcePath((std::string("tools/disc/audio/") + name).c_str()));
}

audio::Assembled Bank(const std::string& text) {
    return audio::BuildMivoBank(text, [](const std::string& path, std::vector<uint8_t>* out) {
        return audio::LoadBankSample("", path, out);
    });
}

TEST(CsiWriter, EntriesKeepTheIdsTheSourceFixesAndTakeTheChecksumOtherwise) {
    // The front end's interface source as the build generates it with the game's bindings.
    const audio::Assembled fe =
        audio::BuildCsi(corvalo::test::ReadHostFile((std::string(CORVALO_INTERFACE_SOURCES) + "/CORVALO_FE.csi.txt").c_str()));
    ASSERT_EQ(fe.error, "");
    const std::string dump = audio::DumpCsi(fe.image);
    for (const char* line : {"system crc 0x31ef, 1 functions, 3 classes, 8 globals", "function stop_loop_hall_of_meat 0x2ED3",
                             "class Start_up_Play_ctl_Fe 0x747E", "global master_sfx_volume_Fe 0x233D value=32767"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    const audio::Assembled own = audio::BuildCsi("system S\nclass Wheels\nglobal Volume value=-5\n");
    ASSERT_EQ(own.error, "");
    char line[64];
    std::snprintf(line, sizeof line, "class Wheels 0x%04X", unsigned(Dulk::Checksum("Wheels")));
    EXPECT_NE(audio::DumpCsi(own.image).find(line), std::string::npos) << audio::DumpCsi(own.image);
    EXPECT_LT(Dulk::Checksum("Wheels"), 0x8000) << "15 bits";
    EXPECT_NE(audio::DumpCsi(own.image).find("value=-5"), std::string::npos);
}

TEST(MivoWriter, TheFrontEndBankIsLaidOutAsTheRuntimeChecksIt) {
    const audio::Assembled fe = audio::BuildMivoBank(Source("fe.abk.txt"), [](const std::string& path, std::vector<uint8_t>* out) {
        return audio::LoadBankSample("", path, out);
    });
    ASSERT_EQ(fe.error, "");
    EXPECT_EQ(Rod9::CheckModuleBank(fe.image.data(), uint32_t(fe.image.size())), Rod9::MivoCheck::kOk);
    const std::string dump = audio::DumpMivoBank(fe.image);
    for (const char* line : {"check: ok", "samples 1, modules 1", "module 1: max 1", "1 players", "counter", "rangetrig", "stategen",
                             "player", "destroy", "interface class Start_up_Play_ctl_Fe 0x31EF 0x747E"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    EXPECT_GT(fe.image.size(), 12800u) << "the chime's 0.2 s of 16-bit samples is in the bank";
}

TEST(MivoWriter, ABadSourceNamesItsLine) {
    const std::string head = "interface class C 0x10 0x20\nmodule M class=C max=1\n  released classdestructor\n";
    const std::string tail = "  done destroy\n  route released -> done.triggered\nend\n";
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {head + "  x frobnicate\n" + tail, "line 4: unknown operation frobnicate"},
        {head + "  n counter low=0 high=3\n  route n -> nosuch.value\n" + tail, "line 5: unknown component in route"},
        {"entry sample=s priority=1\n", "line 1: entry outside a group"},
        {"sample s nofile.smp\n", "line 1: cannot read sample nofile.smp"},
        {"table t entry=1 min=0 max=1 values=1,128\n", "line 1: table value 128 does not fit a 1-byte entry"},
        {"table t entry=2 min=0 max=1 values=-32769\n", "line 1: table value -32769 does not fit a 2-byte entry"},
        {head + "  p player group=nog\n" + tail, "no table or group nog"},
    };
    for (const Case& c : cases) {
        const audio::Assembled a = Bank(c.text);
        EXPECT_NE(a.error.find(c.error), std::string::npos) << c.text << "\ngave: " << a.error;
        EXPECT_TRUE(a.image.empty()) << c.text;
    }
    EXPECT_EQ(Bank("table t entry=1 min=0 max=1 values=-128,127\n").error, "") << "a byte holds -128 to 127";
}

TEST(MivoWriter, TheDumpOfACutBankNamesTheRefusal) {
    const audio::Assembled a = Bank("interface class C 0x10 0x20\nmodule M class=C max=1\n  released classdestructor\n"
                                    "  done destroy\n  route released -> done.triggered\nend\n");
    ASSERT_EQ(a.error, "");
    std::vector<uint8_t> cut(a.image.begin(), a.image.begin() + 100);
    EXPECT_NE(audio::DumpMivoBank(cut).find("check: header, sizes or tables outside the image"), std::string::npos)
        << audio::DumpMivoBank(cut);
}

// A synthesised bank sample read back: its header, then the 16-bit big-endian PCM of its chunks.
struct BankSample {
    zt::audio::core::SampleHeader header{};
    std::vector<double> pcm;
};
bool ReadBankSample(const std::vector<uint8_t>& bytes, BankSample* out) {
    if (!zt::audio::core::SndPlayer1::UnpackHeader(bytes.data(), uint32_t(bytes.size()), &out->header)) return false;
    for (size_t at = out->header.size; at + 8 <= bytes.size();) {
        const size_t size = size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (bytes[at] != 'D' || size < 8 || at + size > bytes.size()) return false;
        for (size_t i = at + 8; i + 1 < at + size; i += 2) out->pcm.push_back(double(int16_t(bytes[i] << 8 | bytes[i + 1])) / 32768.0);
        at += size;
    }
    return int32_t(out->pcm.size()) == out->header.numSamples;
}

// The largest bend (second difference) where the sample runs on after its end: into its own
// start for a loop, into silence for a one-shot; and the largest anywhere inside it.
struct Bends {
    double seam = 0.0, inside = 0.0;
};
Bends BendsOf(const BankSample& s) {
    const std::vector<double>& x = s.pcm;
    const size_t n = x.size();
    auto at = [&](int64_t i) {
        if (i >= 0 && i < int64_t(n)) return x[size_t(i)];
        return s.header.loop ? x[size_t((i + int64_t(n)) % int64_t(n))] : 0.0;
    };
    Bends b;
    for (int64_t i = 1; i + 1 < int64_t(n); ++i) b.inside = std::max(b.inside, std::fabs(at(i + 1) - 2 * at(i) + at(i - 1)));
    for (int64_t i : {int64_t(-1), int64_t(0), int64_t(n) - 1, int64_t(n)}) b.seam = std::max(b.seam, std::fabs(at(i + 1) - 2 * at(i) + at(i - 1)));
    return b;
}

TEST(MivoSampleLoader, ASineLoopHoldsWholePeriodsAndAShapedOneShotFadesAtBothEnds) {
    struct Case {
        const char* name;
        bool loop;
        int32_t samples;
        const char* note;  // what the rounding report says, or "" for none
        bool smooth;       // no bend at the seam beyond the ones inside
    };
    const Case cases[] = {
        {"synth:sine:11000:0.6:0.5:loop", true, 19200, "", true},
        {"synth:sine:110:2.0:0.1:loop", true, 64000, "", true},
        // Less than one period: one whole period of 32 samples.
        {"synth:sine:1000:0.0004:0.5:loop", true, 32, "holds 1 whole period(s): 32 samples", true},
        // 220.5 periods: 221, and the tone tuned to fit them in whole samples.
        {"synth:sine:441:0.5:0.5:loop", true, 16036, "holds 221 whole period(s): 16036 samples (0.501125 s) at 441.0077 Hz", true},
        {"synth:sine:880:0.2:0.5:10:20", false, 6400, "", true},
        // Hard-gated: the end steps into silence.
        {"synth:sine:880:0.2:0.5", false, 6400, "", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string note;
        ASSERT_TRUE(audio::LoadBankSample("", c.name, &bytes, &note)) << c.name;
        BankSample s;
        ASSERT_TRUE(ReadBankSample(bytes, &s)) << c.name;
        EXPECT_EQ(s.header.loop, c.loop) << c.name;
        if (c.loop) {
            EXPECT_EQ(s.header.loopStart, 0) << c.name;
        }
        EXPECT_EQ(s.header.numSamples, c.samples) << c.name;
        if (*c.note) EXPECT_NE(note.find(c.note), std::string::npos) << c.name << ": " << note;
        else EXPECT_EQ(note, "") << c.name;
        const Bends b = BendsOf(s);
        if (c.smooth) EXPECT_LE(b.seam, 1.01 * b.inside + 1e-4) << c.name;
        else EXPECT_GT(b.seam, 2.0 * b.inside) << c.name;
    }
    // The shaped one-shot starts and ends at nothing, and is whole in its middle.
    std::vector<uint8_t> bytes;
    BankSample s;
    ASSERT_TRUE(audio::LoadBankSample("", "synth:sine:880:0.2:0.5:10:20", &bytes));
    ASSERT_TRUE(ReadBankSample(bytes, &s));
    EXPECT_EQ(s.pcm.front(), 0.0);
    EXPECT_LT(std::fabs(s.pcm.back()), 1e-3);
    double middle = 0.0;
    for (size_t i = 1000; i < 5000; ++i) middle = std::max(middle, std::fabs(s.pcm[i]));
    EXPECT_NEAR(middle, 0.5, 0.01);
}

TEST(MivoSampleLoader, SineNamesItCannotMakeAreRefused) {
    for (const char* name : {"synth:sine:880:0.2:0.5:150:60", "synth:sine:880:0.2:0.5:loop:5", "synth:sine:880:0.2:0.5:5", "synth:sine:880:0.2:0.5:-1:5",
                             "synth:sine:16000:1:0.5", "synth:sine:0:1:0.5:loop", "synth:sine:440:0:0.5:loop", "synth:sine:440:1:1.5",
                             "synth:sine:440:1:0.5:repeat"}) {
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(audio::LoadBankSample("", name, &bytes)) << name;
    }
}

// The share of a sample's energy between `lo` and `hi` Hz (whole-length DFT bins, both sides).
double ShareBetween(const std::vector<double>& x, double lo, double hi) {
    double total = 0.0, inside = 0.0;
    for (double v : x) total += v * v;
    const double bin = 32000.0 / double(x.size());
    for (double hz = std::ceil(lo / bin) * bin; hz <= hi; hz += bin) inside += 2.0 * corvalo::test::Goertzel(x, 0, x.size(), 32000, hz);
    return total > 0.0 ? inside / (total * double(x.size())) : 0.0;
}

// Where a sample crosses zero upwards within `from`..`to`: its mean frequency there.
double CrossingRate(const std::vector<double>& x, size_t from, size_t to) {
    int ups = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            if (!ups++) first = i;
            last = i;
        }
    return ups > 1 ? 32000.0 * double(ups - 1) / double(last - first) : 0.0;
}

TEST(MivoSampleLoader, AnImpactToneSinksThroughItsBandAndFadesToNothing) {
    struct Case {
        const char* name;
        double from, to, seconds, amplitude;
    };
    const Case cases[] = {
        {"synth:thud:85:45:0.5:1", 85, 45, 0.5, 1.0},
        {"synth:thud:120:60:0.3:0.4", 120, 60, 0.3, 0.4},
        // A tone may rise as well.
        {"synth:thud:200:400:0.2:0.7", 200, 400, 0.2, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(audio::LoadBankSample("", c.name, &bytes));
        BankSample s;
        ASSERT_TRUE(ReadBankSample(bytes, &s));
        EXPECT_FALSE(s.header.loop);
        EXPECT_EQ(s.header.numSamples, int32_t(c.seconds * 32000));
        const std::vector<double>& x = s.pcm;
        // Neither end steps: it starts at nothing, rises within its first 4 ms and ends at nothing.
        EXPECT_EQ(x.front(), 0.0);
        EXPECT_LT(std::fabs(x.back()), 1e-3);
        const Bends b = BendsOf(s);
        EXPECT_LE(b.seam, 1.01 * b.inside + 1e-4);
        double early = 0.0, held = 0.0;
        for (size_t i = 0; i < 64; ++i) early = std::max(early, std::fabs(x[i]));
        for (size_t i = 128; i < size_t(0.4 * double(x.size())); ++i) held = std::max(held, std::fabs(x[i]));
        EXPECT_LT(early, 0.5 * c.amplitude) << "the first 2 ms rise";
        EXPECT_NEAR(held, c.amplitude, 0.01) << "full until 40% of its length";
        // Its pitch goes from one end of the band to the other.
        const size_t tenth = x.size() / 10;
        EXPECT_NEAR(CrossingRate(x, 0, 2 * tenth), c.from + 0.1 * (c.to - c.from), 0.08 * c.from);
        EXPECT_NEAR(CrossingRate(x, 7 * tenth, 9 * tenth), c.from + 0.8 * (c.to - c.from), 0.08 * c.from);
        EXPECT_GE(ShareBetween(x, std::min(c.from, c.to), std::max(c.from, c.to)), 0.9);
    }
}

// What the body's thud gains from a tone over a band of noise of the same band and length: the
// energy it puts between its two frequencies for the same peak.
TEST(MivoSampleLoader, AnImpactToneCarriesMoreOfItsBandPerPeakThanNoise) {
    const auto perPeak = [](const char* name) {
        std::vector<uint8_t> bytes;
        BankSample s;
        EXPECT_TRUE(audio::LoadBankSample("", name, &bytes)) << name;
        EXPECT_TRUE(ReadBankSample(bytes, &s)) << name;
        double peak = 0.0, energy = 0.0;
        for (double v : s.pcm) peak = std::max(peak, std::fabs(v)), energy += v * v;
        const double inBand = energy * ShareBetween(s.pcm, 40, 90);
        std::printf("%s: peak %.3f, %.0f%% of its energy in 40-90 Hz\n", name, peak, 100.0 * ShareBetween(s.pcm, 40, 90));
        return peak > 0.0 ? inBand / (peak * peak) : 0.0;
    };
    const double tone = perPeak("synth:thud:85:45:0.5:1"), noise = perPeak("synth:band:40:90:0.5:1");
    EXPECT_GE(10.0 * std::log10(tone / noise), 6.0);
}

TEST(MivoSampleLoader, ImpactToneNamesItCannotMakeAreRefused) {
    for (const char* name : {"synth:thud:85:45:0.5", "synth:thud:85:45:0.5:1:loop", "synth:thud:85:45:0.5:1.5", "synth:thud:0:45:0.5:1",
                             "synth:thud:85:-45:0.5:1", "synth:thud:85:16000:0.5:1", "synth:thud:85:45:0:1", "synth:thud:85:45:61:1",
                             "synth:thud:nan:45:0.5:1", "synth:thud:85:45:nan:1", "synth:thud:85:45:0.5:nan", "synth:thud:85:45:0.5:-0.1",
                             "synth:thud:85hz:45:0.5:1"}) {
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(audio::LoadBankSample("", name, &bytes)) << name;
    }
}

}  // namespace
