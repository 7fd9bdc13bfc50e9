// The sound-event writers: interface files with the ids the disc fixes and the project's checksum
// for the rest, the module-bank assembler over the demo disc's front-end bank (laid out so that
// the runtime's check accepts it), the dumps, and sources they refuse with the line that is wrong.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/MivoAssembler.h"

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

}  // namespace
