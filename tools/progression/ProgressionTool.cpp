#include "tools/progression/ProgressionTool.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "code/wii/challenge/ProgressionTables.h"

namespace corvalo::tools::progression {

namespace {

using Vyk::Challenge::cImportedChallengeWrapper;
using Vyk::Challenge::ImportedPBUData;

constexpr std::string_view kActionLetters = "ucorahsfm";
constexpr std::string_view kUnlockLetters = "cfglmopsx";

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool Unquote(const std::string& value, std::string& out) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
    out.clear();
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c == '\\') {
            if (i + 2 >= value.size()) return false;
            const char e = value[++i];
            if (e == 'x') {
                if (i + 2 >= value.size()) return false;
                c = char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else if (e == '"' || e == '\\') {
                c = e;
            } else {
                return false;
            }
        } else if (c == '"') {
            return false;
        }
        out += c;
    }
    return true;
}

bool Number(const std::string& value, int64_t lo, int64_t hi, int64_t& out) {
    if (value.empty()) return false;
    char* end = nullptr;
    const bool negative = value[0] == '-';
    const uint64_t magnitude = std::strtoull(value.c_str() + (negative ? 1 : 0), &end, 0);
    if (*end != '\0' || end == value.c_str() + (negative ? 1 : 0)) return false;
    if (!negative && magnitude > uint64_t(INT64_MAX)) {
        if (hi != INT64_MAX) return false;
        out = int64_t(magnitude);  // a 64-bit key in hex
        return true;
    }
    out = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return out >= lo && out <= hi;
}

template <size_t N> bool PutText(char (&slot)[N], const std::string& text, const char* field, std::string& error) {
    if (text.size() >= N) {
        error = std::string(field) + " \"" + text + "\" is " + std::to_string(text.size()) + " characters; its slot holds " +
                std::to_string(N - 1) + " and the terminator";
        return false;
    }
    std::memset(slot, 0, N);
    std::memcpy(slot, text.data(), text.size());
    return true;
}

void CheckAction(const std::string& action, int line, std::vector<std::string>& warnings) {
    const std::string where = "line " + std::to_string(line) + ": ";
    if (kActionLetters.find(action[0]) == std::string_view::npos) {
        warnings.push_back(where + "action \"" + action + "\" starts with a letter the game ignores");
        return;
    }
    if (action[0] != 'u') return;
    for (size_t i = 0; (i = action.find("u=", i)) != std::string::npos; i += 2) {
        if (i + 3 < action.size() && action[i + 3] == ':' && kUnlockLetters.find(action[i + 2]) == std::string_view::npos)
            warnings.push_back(where + "unlock item category '" + std::string(1, action[i + 2]) + "' is one the game ignores");
    }
}

void CheckOnOpen(const std::string& text, int line, std::vector<std::string>& warnings) {
    std::stringstream in(text);
    std::string token;
    while (std::getline(in, token, ';')) {
        const bool known = token.rfind("c=", 0) == 0 || token.rfind("m=", 0) == 0 || token.rfind("p=", 0) == 0 ||
                           token.rfind("f=", 0) == 0 || token.rfind("o=", 0) == 0 || token.rfind("s=101:", 0) == 0;
        if (!known) warnings.push_back("line " + std::to_string(line) + ": on-open token \"" + token + "\" is one the game ignores");
    }
}

}  // namespace

bool Build(const std::string& source, std::vector<uint8_t>& out, std::vector<std::string>& warnings, std::string& error) {
    std::istringstream in(source);
    std::string raw;
    int line = 0;
    bool haveTable = false, inRecord = false;
    TableKind kind = TableKind::Career;
    std::vector<cImportedChallengeWrapper> challenges;
    std::vector<ImportedPBUData> unlocks;
    uint32_t actions = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line;
        const size_t first = raw.find_first_not_of(" \t\r");
        if (first == std::string::npos || raw[first] == '#') continue;
        const std::string text = raw.substr(first, raw.find_last_not_of(" \t\r") - first + 1);
        if (!haveTable) {
            if (text == "table career") kind = TableKind::Career;
            else if (text == "table tutorial") kind = TableKind::Tutorial;
            else if (text == "table unlock") kind = TableKind::Unlock;
            else return fail("a source starts with \"table career\", \"table tutorial\" or \"table unlock\"");
            haveTable = true;
            continue;
        }
        if (!inRecord) {
            if (text != "record") return fail("expected \"record\", found \"" + text + "\"");
            inRecord = true;
            actions = 0;
            if (kind == TableKind::Unlock) {
                unlocks.emplace_back();
                std::memset(&unlocks.back(), 0, sizeof(ImportedPBUData));
            } else {
                const uint32_t capacity =
                    kind == TableKind::Career ? Vyk::Challenge::kMaxCareerRecords : Vyk::Challenge::kMaxTutorialRecords;
                if (challenges.size() >= capacity)
                    return fail("the table holds at most " + std::to_string(capacity) + " records");
                challenges.emplace_back();
                std::memset(&challenges.back(), 0, sizeof(cImportedChallengeWrapper));
            }
            continue;
        }
        if (text == "end") {
            inRecord = false;
            continue;
        }
        const size_t eq = text.find('=');
        if (eq == std::string::npos) return fail("expected FIELD = VALUE, found \"" + text + "\"");
        const std::string field = text.substr(0, text.find_last_not_of(" \t", eq - 1) + 1);
        const std::string value = text.substr(text.find_first_not_of(" \t", eq + 1) == std::string::npos ? text.size()
                                                                                                        : text.find_first_not_of(" \t", eq + 1));
        std::string s;
        int64_t n = 0;
        auto textValue = [&]() { return Unquote(value, s); };
        if (kind == TableKind::Unlock) {
            ImportedPBUData& r = unlocks.back();
            if (field == "package") {
                if (!textValue()) return fail("a text needs quotes: " + value);
                if (!PutText(r.mUnlockName, s, "package", error)) return fail(error);
            } else if (field == "points_type") {
                if (!Number(value, INT32_MIN, INT32_MAX, n)) return fail("not a 32-bit number: " + value);
                if (n != 0 && n != 1) warnings.push_back("line " + std::to_string(line) + ": points type " + value + " is one the game ignores");
                r.mPointsType = int32_t(n);
            } else if (field == "points") {
                if (!Number(value, 0, UINT32_MAX, n)) return fail("not an unsigned 32-bit number: " + value);
                r.mPointsValue = uint32_t(n);
            } else {
                return fail("an unlock record has no field " + field);
            }
            continue;
        }
        cImportedChallengeWrapper& r = challenges.back();
        if (field == "name" || field == "chapter" || field == "onopen" || field == "action") {
            if (!textValue()) return fail("a text needs quotes: " + value);
            bool ok = true;
            if (field == "name") ok = PutText(r.mName, s, "name", error);
            else if (field == "chapter") ok = PutText(r.mChapter, s, "chapter", error);
            else if (field == "onopen") {
                ok = PutText(r.mOnOpenAction, s, "onopen", error);
                if (ok && !s.empty()) CheckOnOpen(s, line, warnings);
            } else {
                if (actions >= Vyk::Challenge::kNumActionSlots) return fail("a record holds at most four actions");
                if (s.empty()) return fail("an empty action would end the list; leave it out");
                ok = PutText(r.mActions[actions++], s, "action", error);
                if (ok) CheckAction(s, line, warnings);
            }
            if (!ok) return fail(error);
            continue;
        }
        if (field == "key") {
            if (!Number(value, INT64_MIN, INT64_MAX, n)) return fail("not a 64-bit number: " + value);
            r.mKey = uint64_t(n);
            continue;
        }
        be<int32_t>* target = field == "rank"              ? &r.mRank
                              : field == "required_hero"   ? &r.mRequiredHeroPoints
                              : field == "reward_hero"     ? &r.mRewardHeroPoints
                              : field == "reward_antihero" ? &r.mRewardAntiHeroPoints
                              : field == "type"            ? &r.mType
                                                           : nullptr;
        if (!target) return fail("a challenge record has no field " + field);
        if (!Number(value, INT32_MIN, INT32_MAX, n)) return fail("not a 32-bit number: " + value);
        *target = int32_t(n);
    }
    if (!haveTable) {
        error = "an empty source names no table";
        return false;
    }
    if (inRecord) return fail("the last record has no \"end\"");
    const size_t count = kind == TableKind::Unlock ? unlocks.size() : challenges.size();
    const size_t recordSize = kind == TableKind::Unlock ? sizeof(ImportedPBUData) : sizeof(cImportedChallengeWrapper);
    out.assign(Vyk::Challenge::kTableHeadBytes + count * recordSize, 0);
    Put32(out, 0, uint32_t(count));
    const uint8_t* records = kind == TableKind::Unlock ? reinterpret_cast<const uint8_t*>(unlocks.data())
                                                       : reinterpret_cast<const uint8_t*>(challenges.data());
    if (count) std::memcpy(out.data() + Vyk::Challenge::kTableHeadBytes, records, count * recordSize);
    return true;
}

TableKind GuessKind(const std::string& path, size_t size) {
    const std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    if (name.find("unlock") != std::string::npos) return TableKind::Unlock;
    if (name.find("tutorial") != std::string::npos) return TableKind::Tutorial;
    return size >= 8 && (size - 8) % sizeof(cImportedChallengeWrapper) != 0 && (size - 8) % sizeof(ImportedPBUData) == 0
               ? TableKind::Unlock
               : TableKind::Career;
}

bool Dump(const std::vector<uint8_t>& bytes, TableKind kind, std::string& out, std::string& error) {
    const size_t recordSize = kind == TableKind::Unlock ? sizeof(ImportedPBUData) : sizeof(cImportedChallengeWrapper);
    if (bytes.size() < Vyk::Challenge::kTableHeadBytes) {
        error = "shorter than a table's head";
        return false;
    }
    const uint32_t count = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    if (Vyk::Challenge::kTableHeadBytes + uint64_t(count) * recordSize != bytes.size()) {
        error = "a count of " + std::to_string(count) + " records does not match the file's " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    std::ostringstream s;
    s << "table " << (kind == TableKind::Career ? "career" : kind == TableKind::Tutorial ? "tutorial" : "unlock") << "\n";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes.data() + Vyk::Challenge::kTableHeadBytes + size_t(i) * recordSize;
        s << "record\n";
        if (kind == TableKind::Unlock) {
            ImportedPBUData r;
            std::memcpy(&r, at, sizeof r);
            s << "  package = " << Quote(Vyk::Challenge::SlotText(r.mUnlockName)) << "\n";
            s << "  points_type = " << int32_t(r.mPointsType) << "\n";
            s << "  points = " << uint32_t(r.mPointsValue) << "\n";
        } else {
            cImportedChallengeWrapper r;
            std::memcpy(&r, at, sizeof r);
            s << "  name = " << Quote(Vyk::Challenge::SlotText(r.mName)) << "\n";
            s << "  chapter = " << Quote(Vyk::Challenge::SlotText(r.mChapter)) << "\n";
            s << "  onopen = " << Quote(Vyk::Challenge::SlotText(r.mOnOpenAction)) << "\n";
            for (const auto& slot : r.mActions) {
                if (slot[0] == '\0') break;
                s << "  action = " << Quote(Vyk::Challenge::SlotText(slot)) << "\n";
            }
            s << "  rank = " << int32_t(r.mRank) << "\n";
            s << "  required_hero = " << int32_t(r.mRequiredHeroPoints) << "\n";
            s << "  reward_hero = " << int32_t(r.mRewardHeroPoints) << "\n";
            s << "  reward_antihero = " << int32_t(r.mRewardAntiHeroPoints) << "\n";
            s << "  type = " << int32_t(r.mType) << "\n";
            char key[24];
            std::snprintf(key, sizeof key, "0x%016" PRIX64, uint64_t(r.mKey));
            s << "  key = " << key << "\n";
        }
        s << "end\n";
    }
    out = s.str();
    return true;
}

int RunProgression(int argc, const char* const* argv) {
    auto usage = [] {
        std::fputs("usage: corvalo-tool progression build SRC OUT\n"
                   "       corvalo-tool progression dump FILE [--table career|tutorial|unlock]\n",
                   stderr);
        return 2;
    };
    if (argc < 3) return usage();
    const std::string verb = argv[1];
    auto readFile = [](const char* path, std::string& data) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream s;
        s << in.rdbuf();
        data = s.str();
        return true;
    };
    std::string data, error;
    if (verb == "build" && argc == 4) {
        if (!readFile(argv[2], data)) {
            std::fprintf(stderr, "corvalo-tool progression: cannot read %s\n", argv[2]);
            return 1;
        }
        std::vector<uint8_t> bytes;
        std::vector<std::string> warnings;
        const bool ok = Build(data, bytes, warnings, error);
        for (const std::string& w : warnings) std::fprintf(stderr, "corvalo-tool progression: %s: warning: %s\n", argv[2], w.c_str());
        if (!ok) {
            std::fprintf(stderr, "corvalo-tool progression: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "corvalo-tool progression: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (verb == "dump" && (argc == 3 || argc == 5)) {
        if (!readFile(argv[2], data)) {
            std::fprintf(stderr, "corvalo-tool progression: cannot read %s\n", argv[2]);
            return 1;
        }
        TableKind kind = GuessKind(argv[2], data.size());
        if (argc == 5) {
            if (std::strcmp(argv[3], "--table") != 0) return usage();
            const std::string k = argv[4];
            if (k == "career") kind = TableKind::Career;
            else if (k == "tutorial") kind = TableKind::Tutorial;
            else if (k == "unlock") kind = TableKind::Unlock;
            else return usage();
        }
        std::string text;
        if (!Dump(std::vector<uint8_t>(data.begin(), data.end()), kind, text, error)) {
            std::fprintf(stderr, "corvalo-tool progression: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    return usage();
}

}  // namespace corvalo::tools::progression
