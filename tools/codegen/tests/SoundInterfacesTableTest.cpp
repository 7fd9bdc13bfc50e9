// The sound-interface table: the game's real one reads whole, and a fault in a row fails the
// build with that row's line.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/codegen/SoundInterfaces.h"

namespace {

using namespace corvalo::codegen;

std::string AllErrors(const Diagnostics& d) {
    std::string all;
    for (const std::string& e : d.Errors()) all += e + "\n";
    return all;
}

TEST(SoundInterfacesTable, TheGamesTableHoldsBothProjectsInResolutionOrder) {
    std::ifstream in(CORVALO_SOUND_INTERFACES);
    const Table table = ParseTable(std::string(std::istreambuf_iterator<char>(in), {}), "SoundInterfaces.table");
    Diagnostics d;
    const std::vector<InterfaceProject> projects = ReadSoundInterfaces(table, d);
    ASSERT_FALSE(d.Failed()) << AllErrors(d);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].name, "InGameSFX");
    EXPECT_EQ(projects[0].systemCrc, 0x1043);
    EXPECT_EQ(projects[1].name, "CORVALO_FE");
    EXPECT_EQ(projects[1].systemCrc, 0x31EF);
    int classes = 0, globals = 0, settable = 0;
    for (const InterfaceProject& p : projects)
        for (const InterfaceEntry& e : p.entries) {
            classes += e.kind == InterfaceEntry::kClass || e.kind == InterfaceEntry::kHandleOnly;
            globals += e.kind == InterfaceEntry::kGlobal;
            settable += e.settable;
        }
    EXPECT_EQ(classes, 47);
    EXPECT_EQ(globals, 48);
    EXPECT_EQ(settable, 37) << "33 in-game and 4 front-end setters";
    EXPECT_EQ(projects[1].entries[0].kind, InterfaceEntry::kFunction);
    EXPECT_EQ(projects[1].entries[0].interface, "stop_loop_hall_of_meat");
    EXPECT_EQ(projects[1].entries[0].crc, 0x2ED3);
    const std::vector<GeneratedFile> files = GenerateSoundInterfaces(projects);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[3].name, "audiocore/csi/CORVALO_FE.csi.txt");
    EXPECT_NE(files[3].text.find("system CORVALO_FE 0x31EF\nfunction stop_loop_hall_of_meat 0x2ED3\nclass fe_single 0x3EB1\n"),
              std::string::npos)
        << files[3].text;
    EXPECT_NE(files[3].text.find("global master_sfx_volume_Fe 0x233D value=32767\n"), std::string::npos);
}

TEST(SoundInterfacesTable, AFaultyRowNamesItsLine) {
    const struct {
        const char* row;
        const char* error;
    } cases[] = {
        {"class C c 0x10 Volume:0..", "a member is NAME:LOW..HIGH"},
        {"class C c 0x10 Volume:9..1", "a member is NAME:LOW..HIGH"},
        {"class C c 0x10 Delete:0..1", "cannot be a field of its own"},
        {"class C c 0x10 Volume:0..1 volume:0..2", "cannot be a field of its own"},
        {"class C c 0x8000", "CRC (0 to 32767)"},
        {"global G g 0x10 0..1 value=x", "a start value is value=V"},
        {"global G g 0x10 sometimes", "LOW..HIGH|unset"},
        {"handle H h 0x10 Volume:0..1", "has no members"},
        {"widget W w 0x10", "unknown row 'widget'"},
        {"class P p 0x11", "P twice"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("project P 0x1\nclass P p 0x10\n") + c.row + "\n";
        Diagnostics d;
        ReadSoundInterfaces(ParseTable(text, "t.table"), d);
        EXPECT_NE(AllErrors(d).find(c.error), std::string::npos) << c.row << "\n" << AllErrors(d);
        EXPECT_NE(AllErrors(d).find("t.table:3:"), std::string::npos) << c.row << "\n" << AllErrors(d);
    }
    Diagnostics d;
    ReadSoundInterfaces(ParseTable("project P 0x1\nglobal G g 0x10 unset\nclass C c 0x11\n", "t.table"), d);
    EXPECT_NE(AllErrors(d).find("C is out of order"), std::string::npos) << AllErrors(d);
    Diagnostics before;
    ReadSoundInterfaces(ParseTable("class C c 0x11\n", "t.table"), before);
    EXPECT_NE(AllErrors(before).find("before the first project"), std::string::npos);
}

}  // namespace
