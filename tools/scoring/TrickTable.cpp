#include "tools/scoring/TrickTable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/cli/HostFiles.h"
#include "vykscore/ScorableID.h"

namespace corvalo::tools::scoring {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTrickTypeNames[] = {"None",  "Air",      "Flip",       "FingerFlip", "Grab",
                                           "Grind", "Handplant", "NoComply",  "Manual",     "Slide",
                                           "HippyJump", "Revert", "Boneless", "Footplant"};
constexpr const char* kDifficultyNames[] = {"Basic", "Medium", "Hard", "None"};

template <size_t N> int32_t IndexOf(const char* const (&names)[N], const std::string& word) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return int32_t(i);
    return -1;
}

int32_t ScorableOf(const std::string& name) {
    for (int32_t id = 0; id < Vyk::Score::eScorableID_NUM; ++id)
        if (name == Vyk::Score::gScorableInfo[id].mName) return id;
    return -1;
}

std::string Float(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

}  // namespace

bool ParseTrickTable(const std::string& text, std::vector<TrickRow>& rows, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> seen;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (w.size() != 8) {
            error = where + "a trick has 8 columns";
            return false;
        }
        TrickRow row;
        row.mName = w[0];
        row.mScorableID = ScorableOf(w[0]);
        row.mTrickType = IndexOf(kTrickTypeNames, w[2]);
        row.mDifficulty = IndexOf(kDifficultyNames, w[3]);
        row.mFakieVariantID = w[6] == "-" ? -1 : ScorableOf(w[6]);
        char* end = nullptr;
        row.mBaseScore = int32_t(std::strtol(w[1].c_str(), &end, 10));
        bool ok = *end == 0;
        row.mMinTrickTime = std::strtof(w[4].c_str(), &end);
        ok = ok && *end == 0;
        row.mSubstituteGroup = uint32_t(std::strtoul(w[5].c_str(), &end, 10));
        ok = ok && *end == 0;
        row.mGesture = int32_t(std::strtol(w[7].c_str(), &end, 10));
        ok = ok && *end == 0;
        if (row.mScorableID < 0 || row.mTrickType < 0 || row.mDifficulty < 0 || (w[6] != "-" && row.mFakieVariantID < 0) ||
            !ok) {
            error = where + "unknown name, type, difficulty, variant or number in \"" + line + "\"";
            return false;
        }
        if (!seen.insert(row.mName).second) {
            error = where + "the trick " + row.mName + " is listed twice";
            return false;
        }
        row.mBookIndex = uint32_t(rows.size() + 1);
        rows.push_back(row);
    }
    return true;
}

std::string TrickSources(const std::vector<TrickRow>& rows) {
    std::string out;
    for (const TrickRow& r : rows) {
        out += "collection scoring_trick " + r.mName + "\n";
        out += "  TrickNameHal = \"TRICK_NAME_" + r.mName + "\"\n";
        out += "  TrickDescriptionHal = \"TRICK_DESC_" + r.mName + "\"\n";
        out += "  TrickType = " + std::to_string(r.mTrickType) + "\n";
        out += "  Difficulty = " + std::to_string(r.mDifficulty) + "\n";
        out += "  SubstituteTrickGroup = " + std::to_string(r.mSubstituteGroup) + "\n";
        out += "  TrickBookSortingIndex = " + std::to_string(r.mBookIndex) + "\n";
        out += "  ScorableID = " + std::to_string(r.mScorableID) + "\n";
        out += "  MinTrickTime = " + Float(r.mMinTrickTime) + "\n";
        out += "  FakieVariantID = " + std::to_string(r.mFakieVariantID) + "\n";
        out += "  TrickGesture = " + std::to_string(r.mGesture) + "\n";
        out += "  BaseScore = " + std::to_string(r.mBaseScore) + "\n";
        if (r.mTutorialType >= 0) out += "  TrickTutorialType = " + std::to_string(r.mTutorialType) + "\n";
        out += "end\n";
    }
    return out;
}

std::vector<TrickRow> FixtureTricks() {
    const char* table = R"(# name        base type   difficulty min group fakie      gesture
kickflip        300  Flip      Basic   0.1  1  n_kickflip 2
heelflip        300  Flip      Basic   0.1  1  n_heelflip 3
ollie           100  Air       Basic   0.0  1  nollie     1
nollie          100  Air       Medium  0.0  2  -          1
bs_50_50        200  Grind     Basic   0.2  3  -          4
fs_5_o          400  Grind     Hard    0.2  3  -          4
mutegrab        200  Grab      Basic   0.25 4  -          5
nosemanual      200  Manual    Medium  0.25 5  -          0
fsgrab          200  Grab      Basic   0.25 4  -          5
fs_invert       500  Handplant Hard    0.5  6  -          6
)";
    std::vector<TrickRow> rows;
    std::string error;
    ParseTrickTable(table, rows, error);
    rows[8].mTrickType = 20;    // fsgrab: a type outside the 14
    rows[9].mScorableID = 300;  // fs_invert: an id outside the table
    rows[3].mTutorialType = 1;  // nollie has a tutorial, the others none
    return rows;
}

bool LoadTrickTables(const std::string& scoringFolder, std::vector<vault::SourceCollection>& out, std::string& error) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(scoringFolder, ec))
        if (e.is_regular_file() && e.path().extension() == ".table") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::vector<uint8_t> bytes;
        std::vector<TrickRow> rows;
        std::vector<vault::SourceCollection> more;
        if (!ReadHostFile(f.string(), bytes)) {
            error = f.string() + ": cannot read";
            return false;
        }
        if (!ParseTrickTable(std::string(bytes.begin(), bytes.end()), rows, error) ||
            !vault::ParseSources(TrickSources(rows), more, error)) {
            error = f.string() + ": " + error;
            return false;
        }
        out.insert(out.end(), more.begin(), more.end());
    }
    return true;
}

}  // namespace corvalo::tools::scoring
