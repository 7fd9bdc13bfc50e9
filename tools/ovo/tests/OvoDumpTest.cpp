#include <gtest/gtest.h>

#include "tools/cli/HostFiles.h"
#include "tools/ovo/OvoDump.h"
#include "tools/ovo/tests/OvoTestBytes.h"

namespace corvalo::tools::ovo {
namespace {

using test::MustBuild;
using test::Word;

std::string Fixture() {
    std::string text;
    EXPECT_TRUE(ReadHostFile(std::string(CORVALO_OVO_FIXTURES) + "/everything.ovs", text));
    return text;
}

std::string InAction(const std::string& code) { return "movie m\nframe\n  action\n" + code + "  end\nend\n"; }

void ExpectSameFiles(const OvoFiles& a, const OvoFiles& b) {
    EXPECT_EQ(a.ovo, b.ovo);
    EXPECT_EQ(a.constants, b.constants);
    EXPECT_EQ(a.geo, b.geo);
}

TEST(OvoDump, FixtureDumpsToSourceThatBuildsTheSameBytes) {
    const OvoFiles first = MustBuild(Fixture());
    const DumpResult dump = OvoDump::Movie("everything", first.ovo, first.constants, first.geo);
    EXPECT_EQ(dump.problems, 0u) << dump.source;
    EXPECT_EQ(dump.unchecked, 0u);
    ExpectSameFiles(MustBuild(dump.source), first);
    // The dump of the dump is the dump: nothing drifts.
    EXPECT_EQ(OvoDump::Movie("everything", first.ovo, first.constants, first.geo).source, dump.source);
}

TEST(OvoDump, BranchesPrintAsLabelsOfTheirOwnBlock) {
    const OvoFiles files = MustBuild(R"(movie jumps
frame
  action
  top:
    Pop
    BranchAlways +8
    DefineFunction "f"
      BranchIfTrue inner
      Pop
    inner:
      BranchAlways top2
    top2:
    end
    Try
      BranchIfFalse tail
    tail:
    end
    BranchIfTrue top
    BranchAlways -3
  end
end
)");
    const DumpResult dump = OvoDump::Movie("jumps", files.ovo, files.constants, {});
    const char* want = R"(  action
  L1:
    Pop
    BranchAlways +8
    DefineFunction "f"
      BranchIfTrue L2
      Pop
    L2:
      BranchAlways L3
    L3:
    end
    Try
      BranchIfFalse L4
    L4:
    end
    BranchIfTrue L1
    BranchAlways -3
  end
)";
    EXPECT_NE(dump.source.find(want), std::string::npos) << dump.source;
    ExpectSameFiles(MustBuild(dump.source), files);
}

TEST(OvoDump, SizesThatMakeNoBlockPrintAsGiven) {
    const OvoFiles files = MustBuild(InAction("    DefineFunction \"f\" size 1000\n    Push1\n    With distance 2\n    PushDWord 7\n"));
    const DumpResult dump = OvoDump::Movie("m", files.ovo, files.constants, {});
    EXPECT_EQ(dump.problems, 0u);
    EXPECT_EQ(dump.unchecked, 2u);
    EXPECT_NE(dump.source.find("    DefineFunction \"f\" size 1000\n    Push1\n    With distance 2\n    PushDWord 7\n"),
              std::string::npos)
        << dump.source;
    ExpectSameFiles(MustBuild(dump.source), files);
}

TEST(OvoDump, GeometryDumpsToSourceThatBuildsTheSameBytes) {
    const OvoFiles first = MustBuild(R"(geo shapes geotag "\x00ab\xFF"
geometry 4
  solid 0.25 0.5 0.75 1
    vertex 0 0
    vertex 10 0
    vertex 10 10
    vertex 0 0
    vertex 10 10
    vertex 0 10
  end
  wrapped 1 1 1 0.5 texture 7 matrix 0.5 0 0 0.5 -1.25 3
    vertex 0 0 16 0 16 16
    vertex 0 0 16 16 0 16
  end
end
)");
    const DumpResult dump = OvoDump::Geometry("shapes", first.geo);
    EXPECT_EQ(dump.problems, 0u);
    EXPECT_EQ(first.geo[0], 0);
    EXPECT_EQ(first.geo[3], 0xFF);
    EXPECT_NE(dump.source.find("wrapped 1 1 1 0.5 texture 7 matrix 0.5 0 0 0.5 -1.25 3\n"), std::string::npos) << dump.source;
    ExpectSameFiles(MustBuild(dump.source), first);
}

TEST(OvoDump, FloatsAndStringsKeepEveryBit) {
    const std::string source = "movie bits\nframe\n  action\n"
                               "    Push 0.1 -0.0 float 0x7FC00001 float 0xFF800000 1e-45 \"tab\\tquote\\\" \\xC3\\xA9\\x01\"\n"
                               "    PushFloat 0x7F800000\n  end\nend\n";
    const OvoFiles first = MustBuild(source);
    const DumpResult dump = OvoDump::Movie("bits", first.ovo, first.constants, {});
    ExpectSameFiles(MustBuild(dump.source), first);
}

TEST(OvoDump, DamageIsReportedAndTheDumpGoesOn) {
    OvoFiles files = MustBuild(Fixture());
    const uint32_t root = Word(files.constants, 20);
    const uint32_t table = Word(files.ovo, root + 32);
    // Character 3's record moved past the end; an unknown opcode in the root's first stream.
    files.ovo[table + 12] = 0x7F;
    const uint32_t control = Word(files.ovo, Word(files.ovo, Word(files.ovo, root + 20) + 4) + 8);
    ASSERT_EQ(Word(files.ovo, control), 8u) << "the init action";
    files.ovo[Word(files.ovo, control + 8)] = 0x02;
    const DumpResult dump = OvoDump::Movie("everything", files.ovo, files.constants, files.geo);
    EXPECT_EQ(dump.problems, 1u) << dump.source;
    EXPECT_NE(dump.source.find("# damage: character 3: its record at 0x7F"), std::string::npos) << dump.source;
    EXPECT_NE(dump.source.find("    .byte 0x02\n"), std::string::npos);
    EXPECT_NE(dump.source.find("text c7\n"), std::string::npos) << "later characters still print";
    EXPECT_NE(dump.source.find("geometry 3\n"), std::string::npos) << "character 3's geometry has no shape left";
}

// Byte flips, cuts and offset edits of every fixture file: each dump ends, reads nothing outside
// its files (the sanitizer build checks that) and prints a source.
TEST(OvoDump, DamagedFixturesDumpWithoutFault) {
    const OvoFiles good = MustBuild(Fixture());
    size_t dumps = 0, damaged = 0;
    auto dump = [&](const OvoFiles& f) {
        const DumpResult r = OvoDump::Movie("everything", f.ovo, f.constants, f.geo);
        EXPECT_FALSE(r.source.empty());
        ++dumps;
        damaged += r.problems ? 1 : 0;
    };
    Bytes OvoFiles::*const parts[] = {&OvoFiles::ovo, &OvoFiles::constants, &OvoFiles::geo};
    for (Bytes OvoFiles::*part : parts) {
        const size_t size = (good.*part).size();
        for (size_t cut = 0; cut < size; cut += 7) {
            OvoFiles f = good;
            (f.*part).resize(cut);
            dump(f);
        }
        for (size_t at = 0; at < size; at += 3) {
            OvoFiles f = good;
            (f.*part)[at] ^= uint8_t(0x80 >> (at % 8));
            dump(f);
        }
        for (size_t at = 0; at + 4 <= size; at += 4) {
            const uint32_t v = Word(good.*part, at);
            if (v == 0 || v >= size) continue;  // only words that look like offsets
            for (uint32_t edit : {v + 1, v + 2, uint32_t(size) - 1, uint32_t(size), 0xFFFFFFF0u, uint32_t(at)}) {
                OvoFiles f = good;
                for (int i = 0; i < 4; ++i) (f.*part)[at + size_t(i)] = uint8_t(edit >> (24 - 8 * i));
                dump(f);
            }
        }
    }
    EXPECT_GT(damaged, dumps / 4) << "most damage is noticed";
    const DumpResult alone = OvoDump::Geometry("g", Bytes{'O', 'G', 'E', 'O', 0x7F, 0, 0, 0});
    EXPECT_EQ(alone.problems, 1u);
}

}  // namespace
}  // namespace corvalo::tools::ovo
