#include "tools/audio/EmsWriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "AttribSys/runtime/Key.h"
#include "tools/audio/MivoAssembler.h"

namespace corvalo::tools::audio {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(out, u);
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
float GetF(const uint8_t* p) {
    const uint32_t u = Get32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

bool Floats(const std::string& text, float* out, int n) {
    std::stringstream in(text);
    std::string part;
    int i = 0;
    while (std::getline(in, part, ',')) {
        if (i == n) return false;
        char* end = nullptr;
        out[i++] = std::strtof(part.c_str(), &end);
        if (part.empty() || *end) return false;
    }
    return i == n;
}

bool Number(const std::string& text, uint64_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtoull(text.c_str(), &end, 0);
    return !*end;
}

}  // namespace

bool BuildEms(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t> records;
    std::stringstream lines(text);
    std::string line;
    int32_t count = 0, number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (kind != "sphere" && kind != "ellipsoid") return fail("unknown volume \"" + kind + "\"");
        const bool sphere = kind == "sphere";
        uint64_t id = 0, states = 0, key = 0;
        float pos[3] = {}, size[3] = {}, forward[3] = {0, 0, 1}, inner = 0.0f;
        bool havePos = false, haveSize = false, haveKey = false;
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos) return fail("\"" + word + "\" is not NAME=VALUE");
            const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
            bool ok = true;
            if (k == "id") ok = Number(v, &id) && id <= 0xFFFFFFFFu;
            else if (k == "states") ok = Number(v, &states) && states <= 0xFFFFFFFFu;
            else if (k == "pos") ok = havePos = Floats(v, pos, 3);
            else if (k == "radius" && sphere) ok = haveSize = Floats(v, size, 1), size[1] = size[2] = size[0];
            else if (k == "size" && !sphere) ok = haveSize = Floats(v, size, 3);
            else if (k == "forward" && !sphere) ok = Floats(v, forward, 3);
            else if (k == "inner") ok = Floats(v, &inner, 1);
            else if (k == "key") {
                haveKey = true;
                if (v.empty()) ok = false;
                else if (std::isdigit(static_cast<unsigned char>(v[0]))) ok = Number(v, &key);
                else key = Attrib::StringToKey(v.c_str());
            } else {
                return fail("unknown setting \"" + k + "\" for a " + kind);
            }
            if (!ok) return fail("bad value in \"" + word + "\"");
        }
        if (!havePos || !haveSize || !haveKey) return fail("a volume needs pos, its size and key");
        Put32(records, uint32_t(id));
        Put32(records, uint32_t(states));
        for (float f : pos) PutF(records, f);
        for (float f : size) PutF(records, f);
        PutF(records, inner);
        for (float f : forward) PutF(records, f);
        Put32(records, uint32_t(key >> 32));
        Put32(records, uint32_t(key));
        ++count;
    }
    out->clear();
    Put32(*out, uint32_t(count));
    out->insert(out->end(), records.begin(), records.end());
    return true;
}

std::string DumpEms(const std::vector<uint8_t>& file) {
    if (file.size() < 4) return "truncated: no count\n";
    const int32_t count = int32_t(Get32(file.data()));
    std::string out = "volumes " + std::to_string(count) + "\n";
    if (count < 0 || uint64_t(count) * 56 > file.size() - 4) return out + "the count does not fit the file's " + std::to_string(file.size()) + " bytes\n";
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = file.data() + 4 + 56 * size_t(i);
        char line[320];
        const float s0 = GetF(r + 20), s1 = GetF(r + 24), s2 = GetF(r + 28);
        const uint64_t key = uint64_t(Get32(r + 48)) << 32 | Get32(r + 52);
        if (s0 == s1 && s1 == s2)
            std::snprintf(line, sizeof line, "sphere id=%u states=0x%X pos=%g,%g,%g radius=%g inner=%g key=0x%016llX\n", Get32(r), Get32(r + 4),
                          GetF(r + 8), GetF(r + 12), GetF(r + 16), s0, GetF(r + 32), static_cast<unsigned long long>(key));
        else
            std::snprintf(line, sizeof line, "ellipsoid id=%u states=0x%X pos=%g,%g,%g size=%g,%g,%g forward=%g,%g,%g inner=%g key=0x%016llX\n",
                          Get32(r), Get32(r + 4), GetF(r + 8), GetF(r + 12), GetF(r + 16), s0, s1, s2, GetF(r + 36), GetF(r + 40),
                          GetF(r + 44), GetF(r + 32), static_cast<unsigned long long>(key));
        out += line;
    }
    return out;
}

int RunEms(int argc, const char* const* argv) {
    return RunBuildDump("ems", "usage: corvalo-tool ems build IN.txt OUT.ems | ems dump FILE.ems\n", argc, argv,
                        [](const std::string& text, const std::string&) {
                            Assembled a;
                            BuildEms(text, &a.image, &a.error);
                            return a;
                        },
                        DumpEms);
}

}  // namespace corvalo::tools::audio
