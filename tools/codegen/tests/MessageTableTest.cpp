#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/codegen/MessageCatalogue.h"

namespace {

using namespace corvalo::codegen;

std::string RealTable() {
    std::ifstream in(CORVALO_MESSAGEDEFS);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The real table with the first occurrence of `from` replaced by `to`.
std::string Edited(const std::string& from, const std::string& to) {
    std::string text = RealTable();
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool HasError(const Diagnostics& d, const std::string& part) {
    return std::any_of(d.Errors().begin(), d.Errors().end(),
                       [&](const std::string& e) { return e.find(part) != std::string::npos; });
}

std::string AllErrors(const Diagnostics& d) {
    std::string all;
    for (const std::string& e : d.Errors()) all += e + "\n";
    return all;
}

TEST(MessageTable, TheCatalogueTableHasNoFault) {
    MessageCatalogue catalogue;
    Diagnostics d;
    EXPECT_TRUE(ReadMessageCatalogue(ParseTable(RealTable(), "messagedefs"), catalogue, d)) << AllErrors(d);
    EXPECT_EQ(catalogue.messages.size(), 184u);
    ASSERT_EQ(catalogue.events.size(), 1u);
    EXPECT_EQ(catalogue.events[0].id, 0x4C7711C7u);
}

// Names the hash of one name as the hash of another, or as 0: collisions the real names lack.
std::string gHashFrom, gHashTo;
uint32_t EditedHash(std::string_view name) {
    if (name == gHashFrom) return gHashTo.empty() ? 0 : MessageNameHash(gHashTo);
    return MessageNameHash(name);
}

TEST(MessageTable, EveryFaultOfTheTableIsReported) {
    struct Case {
        const char* what;
        std::string table;
        const char* hashFrom;
        const char* hashTo;
        const char* error;
    };
    const std::string rumble = "message cMsgRumble                           1  4  fLowFrequency:float fHighFrequency:float fDecayRate:float fPlayerId:int";
    const Case cases[] = {
        {"duplicate name", Edited("message cMsgSpawnPlayer ", rumble + "\nmessage cMsgSpawnPlayer "), "", "", "duplicate name cMsgRumble"},
        {"duplicate event name", Edited("event cEventChangeState", "event cEventChangeState\nevent cEventChangeState"), "", "", "duplicate name cEventChangeState"},
        {"id 0", RealTable(), "cMsgTeleport", "", "message cMsgTeleport has the id 0"},
        {"duplicate id", RealTable(), "cMsgTeleport", "cMsgRumble", "has the id"},
        {"queue counts", Edited("cMsgRumble                           1 ", "cMsgRumble                           2 "), "", "", "queue 1 is the home of 37 messages; the catalogue needs 38"},
        {"nine fields", Edited("fStartSimGameTick:int", "fStartSimGameTick:int fExtra:int"), "", "", "cMsgSequenceComplete has 9 fields"},
        {"unknown type", Edited("fIsQuitting:bool", "fIsQuitting:boolean"), "", "", "unknown declared type boolean"},
        {"postable count", Edited("1  4  fLowFrequency:float fHighFrequency:float fDecayRate:float fPlayerId:int",
                                  "1  -  fLowFrequency:float fHighFrequency:float fDecayRate:float fPlayerId:msgnum"), "", "", "scripts can post 143 messages"},
        {"script count", Edited("1  4  fLowFrequency:float", "1  3  fLowFrequency:float"), "", "", "differs from its 4 fields"},
        {"unpostable field", Edited("fDecayRate:float fPlayerId:int", "fDecayRate:float fPlayerId:msgnum"), "", "", "its script count must be -"},
        {"postable fields without a count", Edited("message cMsgSpawnPlayer                      1  0", "message cMsgSpawnPlayer                      1  -"), "", "", "give its script count"},
        {"queue 8", Edited("cMsgRumble                           1 ", "cMsgRumble                           8 "), "", "", "is not 0 to 7"},
        {"field name", Edited("fIsQuitting:bool", "IsQuitting:bool"), "", "", "is not fNAME:TYPE"},
        {"class name", Edited("message cMsgRumble ", "message Rumble "), "", "", "not a name beginning with cMsg"},
        {"repeated field", Edited("fIsQuitting:bool", "fIsQuitting:bool fIsQuitting:bool"), "", "", "appears twice"},
        {"row kind", Edited("event cEventChangeState", "evnt cEventChangeState"), "", "", "unknown row kind evnt"},
        {"short row", Edited("message cMsgSpawnPlayer                      1  0", "message cMsgSpawnPlayer 1"), "", "", "needs a name"},
    };
    for (const Case& c : cases) {
        gHashFrom = c.hashFrom;
        gHashTo = c.hashTo;
        MessageCatalogue catalogue;
        Diagnostics d;
        EXPECT_FALSE(ReadMessageCatalogue(ParseTable(c.table, "messagedefs"), catalogue, d, &EditedHash)) << c.what;
        EXPECT_TRUE(HasError(d, c.error)) << c.what << ":\n" << AllErrors(d);
    }
    gHashFrom.clear();
}

TEST(MessageTable, ErrorsNameTheLineOfTheRow) {
    Table table = ParseTable(Edited("fIsQuitting:bool", "fIsQuitting:boolean"), "messagedefs");
    int line = 0;
    for (const TableRow& row : table.rows)
        if (row.cells.size() > 1 && row.cells[1] == "cMsgAbandonChallenge") line = row.line;
    MessageCatalogue catalogue;
    Diagnostics d;
    ReadMessageCatalogue(table, catalogue, d);
    EXPECT_TRUE(HasError(d, "messagedefs:" + std::to_string(line) + ": unknown declared type")) << AllErrors(d);
}

TEST(MessageTable, CommentsAndBlankLinesGiveNoRows) {
    Table t = ParseTable("# heading\n\n  message cMsgA 1 0   # trailing\n\tevent cEventB\r\n", "x");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].line, 3);
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"message", "cMsgA", "1", "0"}));
    EXPECT_EQ(t.rows[1].line, 4);
    EXPECT_EQ(t.rows[1].cells, (std::vector<std::string>{"event", "cEventB"}));
}

TEST(MessageTable, ImplicitTreeWalksInOrderForEverySize) {
    for (uint32_t n = 1; n <= 64; ++n) {
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < n; ++i) keys.push_back(0xF0000000u - i * 0x01234567u);  // unsorted, unsigned-large
        std::vector<uint32_t> tree = ImplicitTreeOrder(keys);
        std::vector<uint32_t> walked;
        auto walk = [&](auto&& self, size_t at) -> void {
            if (at >= tree.size()) return;
            self(self, 2 * at + 1);
            walked.push_back(tree[at]);
            self(self, 2 * at + 2);
        };
        walk(walk, 0);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(walked, keys) << n;
    }
}

TEST(MessageTable, TheGeneratorRefusesABadTableAndWritesNothing) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("codegen_test_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::path bad = folder / "messagedefs";
    std::ofstream(bad) << Edited("fIsQuitting:bool", "fIsQuitting:boolean");
    std::string badPath = bad.string(), out = (folder / "out").string();
    const char* argv[] = {"messages", badPath.c_str(), out.c_str()};
    testing::internal::CaptureStderr();
    int code = RunMessages(3, argv);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("unknown declared type boolean"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(out));

    std::string goodPath = CORVALO_MESSAGEDEFS;
    const char* good[] = {"messages", goodPath.c_str(), out.c_str()};
    EXPECT_EQ(RunMessages(3, good), 0);
    for (const char* name : {"Messages.h", "Messages.cpp", "Events.h", "Events.cpp"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out) / name)) << name;
    std::filesystem::remove_all(folder);
}

}  // namespace
