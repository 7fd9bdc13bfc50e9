// The skater's posture in the running game: while it rolls on the ground its hands hang by its
// sides, under their shoulders and below the top third of the box the presentation projects around it, on both demo rides.
// The frames' notes give the box ("skater"), the wrists ("hands lx ly rx ry") and the shoulders
// ("shoulders lx ly rx ry"); the skater trace gives each step's physics state.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"

namespace {

namespace fs = std::filesystem;

// The game's first step is at retrace 421 (the boot's game plays from 420, a step a frame).
constexpr int kFirstStepRetrace = 420;
constexpr int kRidingState = 100;

struct Noted {
    uint32_t drawn = 0;
    std::map<std::string, std::array<float, 4>> rows;  // "NAME a b c d" lines of the note
};

// The "Note" text chunk of each dumped frame, in order.
std::vector<Noted> ReadNotes(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Noted> notes;
    for (const fs::path& file : files) {
        const std::string bytes = corvalo::test::ReadHostFile(file);
        Noted n;
        for (size_t at = 8; at + 12 <= bytes.size();) {
            const auto byte = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
            const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
            const std::string type = bytes.substr(at + 4, 4);
            if (type == "IDAT" || at + 12 + length > bytes.size()) break;
            const std::string body = bytes.substr(at + 8, length);
            if (type == "tEXt" && body.rfind(std::string("Note\0", 5), 0) == 0) {
                std::istringstream lines(body.substr(5));
                for (std::string line; std::getline(lines, line);) {
                    std::istringstream fields(line);
                    std::string name;
                    std::array<float, 4> v{};
                    if (!(fields >> name)) continue;
                    if (name == "drawn") fields >> n.drawn;
                    else if (fields >> v[0] >> v[1] >> v[2] >> v[3]) n.rows[name] = v;
                }
            }
            at += 12 + length;
        }
        notes.push_back(std::move(n));
    }
    return notes;
}

// Each traced step's state, by step.
std::map<int, int> States(const std::string& trace) {
    std::map<int, int> states;
    for (const std::string& line : corvalo::test::Lines(trace)) {
        std::istringstream in(line);
        std::string w[6];
        for (std::string& word : w) in >> word;
        if (w[0] == "step") states[std::atoi(w[1].c_str())] = std::atoi(w[5].c_str());
    }
    return states;
}

TEST(CorvaloBody, RidingOnTheGroundTheHandsHangBelowTheTopThirdOfTheSkater) {
    for (const char* ride : {"push_ollie.txt", "grind_bail.txt"}) {
        SCOPED_TRACE(ride);
        const fs::path dir = corvalo::test::DiscPath() / (std::string("body-") + ride);
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        const std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --input " +
                                    std::string(CORVALO_RIDES) + "/" + ride + " --frames 900 --dump-frames " +
                                    (dir / "frames").string() + " --trace-skater " + (dir / "trace.txt").string() +
                                    " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        ASSERT_TRUE(corvalo::test::RunsClean(command, dir / "err.txt"));
        const std::map<int, int> states = States(corvalo::test::ReadHostFile(dir / "trace.txt"));
        ASSERT_FALSE(states.empty());
        uint32_t looked = 0, bad = 0;
        for (const Noted& n : ReadNotes(dir / "frames")) {
            if (!n.drawn || !n.rows.count("skater")) continue;
            // Steps around the frame's moment all on the ground: the pose between them rides too.
            const int step = int(n.drawn) - kFirstStepRetrace;
            bool riding = step >= 60;
            for (int s = step - 2; s <= step + 1 && riding; ++s) riding = states.count(s) && states.at(s) == kRidingState;
            if (!riding) continue;
            ASSERT_TRUE(n.rows.count("hands") && n.rows.count("shoulders")) << "the limbs noted at retrace " << n.drawn;
            const auto box = n.rows.at("skater"), hands = n.rows.at("hands"), shoulders = n.rows.at("shoulders");
            const float height = box[3] - box[1], third = box[1] + height / 3.0f;
            // Whatever the shot: the arms hang, the hands a tenth of the skater's height or more
            // under their shoulders (held straight out they are level with them).
            const bool low = hands[1] > third && hands[3] > third;
            const bool hang = hands[1] - shoulders[1] > height / 10.0f && hands[3] - shoulders[3] > height / 10.0f;
            if (!(low && hang) && bad++ == 0)
                ADD_FAILURE() << "retrace " << n.drawn << ": box top " << box[1] << " bottom " << box[3] << ", hands y "
                              << hands[1] << " " << hands[3] << ", shoulders y " << shoulders[1] << " " << shoulders[3];
            ++looked;
        }
        EXPECT_GT(looked, 60u) << "frames of the skater rolling on the ground";
        EXPECT_EQ(bad, 0u) << "of " << looked << " frames rolling, with the hands high or level with the shoulders";
    }
}

}  // namespace
