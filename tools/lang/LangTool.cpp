#include "tools/lang/LangTool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "Localizer/LocalizerManager.h"
#include "code/fe/LanguageManager.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::lang {

namespace {

using Qe::Localizer::LocalizerHistogram;
using Qe::Localizer::LocalizerManager;

constexpr uint32_t kLangHeaderBytes = 36;  // chunk id and size, then the category header

struct LangText {
    uint32_t hash;
    std::u16string text;
};

void LangPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t LangGet32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

bool ParseLangList(const std::string& list, std::vector<LangText>& out, std::string& error) {
    std::istringstream in(list);
    std::string line;
    std::set<uint32_t> seen;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        const std::string label = line.substr(0, space);
        std::string raw = space == std::string::npos ? "" : line.substr(space + 1);
        std::string text;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
                text += raw[++i] == 'n' ? '\n' : '\\';
            } else {
                text += raw[i];
            }
        }
        uint32_t hash = 0;
        if (label.size() == 10 && label[0] == '0' && label[1] == 'x' &&
            label.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
            hash = uint32_t(std::stoul(label.substr(2), nullptr, 16));
        else
            hash = LocalizerManager::StringHash(label.c_str());
        if (!seen.insert(hash).second) {
            error = "line " + std::to_string(number) + ": the label " + label + " is given twice";
            return false;
        }
        // U+FF80 and up: the localiser's UTF-8 reader folds them to their low byte.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (uint8_t(text[i]) == 0xEF && uint8_t(text[i + 1]) >= 0xBE) {
                error = "line " + std::to_string(number) + ": characters from U+FF80 up cannot be packed";
                return false;
            }
        std::vector<uint16_t> wide(text.size() + 1);
        if (!LocalizerManager::UTF8ToUCS2(wide.data(), int(wide.size()), text.c_str())) {
            error = "line " + std::to_string(number) + ": the text is not UTF-8";
            return false;
        }
        LangText t{hash, {}};
        for (const uint16_t* c = wide.data(); *c; ++c) {
            if (*c >= 0xD800 && *c < 0xE000) {
                error = "line " + std::to_string(number) + ": a character past the basic plane";
                return false;
            }
            t.text += char16_t(*c);
        }
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(), [](const LangText& a, const LangText& b) { return a.hash < b.hash; });
    return true;
}

// One-byte codes for as many characters as fit beside the escape bytes the rest need.
bool MakeHistogram(const std::set<uint16_t>& wide, LocalizerHistogram& h, std::string& error) {
    std::memset(&h, 0, sizeof h);
    const uint32_t k = uint32_t(wide.size());
    uint32_t pages = 0;
    while (k > 128 - pages && (k - (128 - pages) + 127) / 128 > pages) ++pages;
    if (pages > 22) {
        error = std::to_string(k) + " characters from 0x80 up; the histogram holds " + std::to_string(106 + 22 * 128);
        return false;
    }
    const uint32_t direct = std::min(k, 128 - pages);
    uint32_t g = 128, highest = 255;
    auto c = wide.begin();
    for (uint32_t i = 0; i < direct; ++i, ++c) h.mEntryTable[g++] = *c;
    for (uint32_t p = 0; p < pages; ++p) h.mEntryTable[128 + direct + p] = uint16_t(2 + p);
    for (uint32_t at = 256; c != wide.end(); ++c, ++at) h.mEntryTable[highest = at] = *c;
    h.mNumEntries = int32_t(highest + 1);
    return true;
}

}  // namespace

bool ReadSources(const std::string& folder, std::array<std::string, 3>& lists, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> parts;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) parts.push_back(e.path().filename().string());
    std::sort(parts.begin(), parts.end());
    for (int i = 0; i < 3; ++i) {
        const std::string list = kCategories[i];
        if (!ReadHostFile(folder + "/" + list + ".txt", lists[i])) {
            error = "cannot read " + folder + "/" + list + ".txt";
            return false;
        }
        for (const std::string& file : parts) {
            if (file.size() <= list.size() + 5 || file.compare(0, list.size() + 1, list + ".") != 0 ||
                file.compare(file.size() - 4, 4, ".txt") != 0)
                continue;
            std::string more;
            if (!ReadHostFile(folder + "/" + file, more)) {
                error = "cannot read " + folder + "/" + file;
                return false;
            }
            if (!lists[i].empty() && lists[i].back() != '\n') lists[i] += '\n';
            lists[i] += more;
        }
    }
    return true;
}

std::string FileName(const std::string& language, int file) {
    return "LANGUAGE_" + language + "_" + (file < 3 ? kCategories[file] : "HISTOGRAM") + ".BIN";
}

bool Build(const std::array<std::string, 3>& lists, Pack& out, std::string& error) {
    std::array<std::vector<LangText>, 3> texts;
    std::set<uint16_t> wide;
    for (int i = 0; i < 3; ++i) {
        if (!ParseLangList(lists[i], texts[i], error)) {
            error = std::string(kCategories[i]) + ": " + error;
            return false;
        }
        for (const LangText& t : texts[i])
            for (char16_t c : t.text)
                if (c >= 0x80) wide.insert(uint16_t(c));
    }
    static LocalizerHistogram histogram;
    if (!MakeHistogram(wide, histogram, error)) return false;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> strings, records;
        for (const LangText& t : texts[i]) {
            LangPut32(records, t.hash);
            LangPut32(records, uint32_t(strings.size()));
            std::vector<char> packed(t.text.size() * 2 + 1);
            std::u16string source = t.text;
            if (!LocalizerManager::PackString(&histogram, packed.data(), int(packed.size()),
                                              reinterpret_cast<const uint16_t*>(source.c_str()))) {
                error = std::string(kCategories[i]) + ": a text does not pack";
                return false;
            }
            strings.insert(strings.end(), packed.data(), packed.data() + std::strlen(packed.data()) + 1);
        }
        std::vector<uint8_t>& file = out.categories[i];
        file.clear();
        const uint32_t recordPos = kLangHeaderBytes - 8, stringPos = recordPos + uint32_t(records.size());
        LangPut32(file, Qe::Localizer::kStringCategoryChunkID);
        LangPut32(file, uint32_t(kLangHeaderBytes - 8 + records.size() + strings.size()));
        LangPut32(file, uint32_t(texts[i].size()));
        LangPut32(file, recordPos);
        LangPut32(file, stringPos);
        char name[16] = {};
        std::strncpy(name, kCategories[i], sizeof name - 1);
        file.insert(file.end(), name, name + 16);
        file.insert(file.end(), records.begin(), records.end());
        file.insert(file.end(), strings.begin(), strings.end());
    }
    out.histogram.clear();
    LangPut32(out.histogram, Qe::Localizer::kHistogramChunkID);
    LangPut32(out.histogram, uint32_t(4 + 2 * histogram.mNumEntries));
    LangPut32(out.histogram, uint32_t(histogram.mNumEntries));
    for (int32_t i = 0; i < histogram.mNumEntries; ++i) {
        out.histogram.push_back(uint8_t(histogram.mEntryTable[i]));
        out.histogram.push_back(uint8_t(histogram.mEntryTable[i] >> 8));
    }
    return true;
}

bool Dump(const Pack& pack, std::array<std::string, 3>& lists, std::string& error) {
    static LocalizerHistogram histogram;
    std::memset(&histogram, 0, sizeof histogram);
    const std::vector<uint8_t>& h = pack.histogram;
    if (h.size() < 12 || LangGet32(h, 0) != Qe::Localizer::kHistogramChunkID || LangGet32(h, 8) > Qe::Localizer::kMaxHistogramEntries ||
        h.size() < 12 + 2 * size_t(LangGet32(h, 8))) {
        error = "the histogram file is not sound";
        return false;
    }
    histogram.mNumEntries = int32_t(LangGet32(h, 8));
    for (int32_t i = 0; i < histogram.mNumEntries; ++i) histogram.mEntryTable[i] = uint16_t(h[12 + 2 * i] | h[13 + 2 * i] << 8);
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint8_t>& f = pack.categories[c];
        if (f.size() < kLangHeaderBytes || LangGet32(f, 0) != Qe::Localizer::kStringCategoryChunkID) {
            error = std::string(kCategories[c]) + ": not a string category";
            return false;
        }
        const uint64_t n = LangGet32(f, 8), recordPos = uint64_t(LangGet32(f, 12)) + 8, stringPos = uint64_t(LangGet32(f, 16)) + 8;
        if (recordPos + 8 * n > f.size() || stringPos > f.size()) {
            error = std::string(kCategories[c]) + ": its records lie outside the file";
            return false;
        }
        std::string& list = lists[c];
        list.clear();
        for (uint64_t r = 0; r < n; ++r) {
            const uint32_t hash = LangGet32(f, size_t(recordPos + 8 * r));
            const uint64_t at = stringPos + LangGet32(f, size_t(recordPos + 8 * r + 4));
            const auto end = at < f.size() ? std::find(f.begin() + long(at), f.end(), uint8_t(0)) : f.end();
            if (end == f.end()) {
                error = std::string(kCategories[c]) + ": a text runs past the file";
                return false;
            }
            const std::string packed(f.begin() + long(at), end);
            std::vector<uint16_t> wide(packed.size() + 1);
            if (!LocalizerManager::UnpackString(&histogram, wide.data(), int(wide.size()), packed.c_str())) {
                error = std::string(kCategories[c]) + ": a text has a code the histogram lacks";
                return false;
            }
            std::vector<char> utf8(wide.size() * 3 + 1);
            Vyk::FE::LanguageManager::UCS2ToUTF8(wide.data(), uint32_t(wide.size()), utf8.data(), uint32_t(utf8.size()));
            char label[16];
            std::snprintf(label, sizeof label, "0x%08X ", hash);
            list += label;
            for (const char* p = utf8.data(); *p; ++p) list += *p == '\n' ? "\\n" : *p == '\\' ? "\\\\" : std::string(1, *p);
            list += '\n';
        }
    }
    return true;
}


int RunLang(int argc, const char* const* argv) {
    const auto usage = [] {
        std::fputs("usage: corvalo-tool lang build SRC OUT LANGUAGE\n       corvalo-tool lang dump DIR LANGUAGE\n", stderr);
        return 2;
    };
    if (argc < 2) return usage();
    const std::string verb = argv[1];
    std::string error;
    if (verb == "build" && argc == 5) {
        std::array<std::string, 3> lists;
        if (!ReadSources(argv[2], lists, error)) return std::fprintf(stderr, "corvalo-tool lang: %s\n", error.c_str()), 1;
        Pack pack;
        if (!Build(lists, pack, error)) return std::fprintf(stderr, "corvalo-tool lang: %s: %s\n", argv[2], error.c_str()), 1;
        for (int i = 0; i < 4; ++i) {
            const std::string path = std::string(argv[3]) + "/" + FileName(argv[4], i);
            const std::vector<uint8_t>& bytes = i < 3 ? pack.categories[i] : pack.histogram;
            if (!WriteHostFile(path, bytes)) return std::fprintf(stderr, "corvalo-tool lang: cannot write %s\n", path.c_str()), 1;
        }
        return 0;
    }
    if (verb == "dump" && argc == 4) {
        Pack pack;
        for (int i = 0; i < 4; ++i) {
            const std::string path = std::string(argv[2]) + "/" + FileName(argv[3], i);
            std::string bytes;
            if (!ReadHostFile(path, bytes)) return std::fprintf(stderr, "corvalo-tool lang: cannot read %s\n", path.c_str()), 1;
            (i < 3 ? pack.categories[i] : pack.histogram).assign(bytes.begin(), bytes.end());
        }
        std::array<std::string, 3> lists;
        if (!Dump(pack, lists, error)) return std::fprintf(stderr, "corvalo-tool lang: %s: %s\n", argv[2], error.c_str()), 1;
        for (int i = 0; i < 3; ++i) std::printf("# %s\n%s", kCategories[i], lists[i].c_str());
        return 0;
    }
    return usage();
}

}  // namespace corvalo::tools::lang
