#include "tools/subtitle/SubtitleTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Localizer/LocalizerManager.h"
#include "tools/cli/BuildDump.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::subtitle {

namespace {

constexpr uint16_t kSubtitleEnd = 0xFFFF;

struct SubtitleCutscene {
    uint32_t hash;
    std::vector<std::pair<uint16_t, uint32_t>> frames;
};

void SubPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t SubGet32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | in[at + 3];
}

uint32_t SubHashOf(const std::string& word) {
    if (word.size() == 10 && word.compare(0, 2, "0x") == 0 && word.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
        return uint32_t(std::stoul(word.substr(2), nullptr, 16));
    return Qe::Localizer::LocalizerManager::StringHash(word.c_str());
}

}  // namespace

bool Build(const std::string& list, std::vector<uint8_t>& out, std::string& error) {
    std::vector<SubtitleCutscene> cutscenes;
    std::istringstream in(list);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first, second, extra;
        if (!(words >> first)) continue;
        words >> second;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (words >> extra || second.empty()) {
            error = where + "expected two words";
            return false;
        }
        if (first == "cutscene") {
            std::string name = second;
            // The game looks names up with their first letter in upper case.
            if (!name.empty() && name.compare(0, 2, "0x") != 0 && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 32);
            const uint32_t hash = SubHashOf(name);
            for (const SubtitleCutscene& c : cutscenes)
                if (c.hash == hash) return error = where + "the cutscene " + second + " is given twice", false;
            cutscenes.push_back({hash, {}});
            continue;
        }
        if (cutscenes.empty()) return error = where + "a key frame before any cutscene", false;
        char* end = nullptr;
        const double seconds = std::strtod(first.c_str(), &end);
        const double tenths = seconds * 10;
        if (!end || *end || !(seconds >= 0) || tenths >= kSubtitleEnd || std::fabs(tenths - std::round(tenths)) > 1e-6)
            return error = where + "the time " + first + " is not in tenths of a second below 6553.5", false;
        auto& frames = cutscenes.back().frames;
        const uint16_t at = uint16_t(std::lround(tenths));
        if (!frames.empty() && at < frames.back().first) return error = where + "the key frames go back in time", false;
        frames.emplace_back(at, SubHashOf(second));
    }
    std::sort(cutscenes.begin(), cutscenes.end(), [](const SubtitleCutscene& a, const SubtitleCutscene& b) { return a.hash < b.hash; });
    out.clear();
    out.insert(out.end(), {'S', 'U', 'B', 'T', 0, 0, 0, 1});
    SubPut32(out, uint32_t(cutscenes.size()));
    SubPut32(out, 0);
    uint32_t position = 0;
    for (const SubtitleCutscene& c : cutscenes) {
        SubPut32(out, c.hash);
        SubPut32(out, position);
        position += uint32_t(8 * (c.frames.size() + 1));
    }
    for (const SubtitleCutscene& c : cutscenes) {
        for (const auto& [time, label] : c.frames) {
            out.push_back(uint8_t(time >> 8)), out.push_back(uint8_t(time));
            out.push_back(0), out.push_back(0);
            SubPut32(out, label);
        }
        out.insert(out.end(), {0xFF, 0xFF, 0, 0});
        SubPut32(out, Qe::Localizer::LocalizerManager::StringHash("NULL"));
    }
    return true;
}

bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error) {
    if (file.size() < 16) return error = "shorter than its header", false;
    const uint64_t n = SubGet32(file, 8), lists = 16 + 8 * n;
    if (lists > file.size()) return error = "its entry table runs past the file", false;
    out.clear();
    for (uint64_t i = 0; i < n; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "cutscene 0x%08X\n", SubGet32(file, size_t(16 + 8 * i)));
        out += text;
        for (uint64_t at = lists + SubGet32(file, size_t(20 + 8 * i));; at += 8) {
            if (at + 8 > file.size()) return error = "a key-frame list runs past the file", false;
            const uint16_t time = uint16_t(file[at] << 8 | file[at + 1]);
            if (time == kSubtitleEnd) break;
            const uint32_t label = SubGet32(file, size_t(at + 4));
            std::snprintf(text, sizeof text, "  %u.%u 0x%08X\n", time / 10u, time % 10u, label);
            out += text;
        }
    }
    return true;
}

int RunSubtitle(int argc, const char* const* argv) {
    return RunBuildDump({"subtitle", "usage: corvalo-tool subtitle build SRC OUT\n       corvalo-tool subtitle dump FILE\n", Build, Dump}, argc, argv);
}

}  // namespace corvalo::tools::subtitle
