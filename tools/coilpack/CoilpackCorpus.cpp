#include "tools/coilpack/CoilpackCorpus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace corvalo::tools::coilpack {

namespace {

// A fixed generator so that the corpus is the same on every run and host.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : mState(seed) {}
    uint32_t Next() {
        mState = mState * 1664525u + 1013904223u;
        return mState >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t mState;
};

std::vector<uint8_t> Text(size_t n, uint32_t seed) {
    static constexpr std::array<const char*, 40> kWords = {
        "the", "skater", "rolls", "into", "a", "kickflip", "over", "rail", "and", "lands", "on",
        "board", "ramp", "grind", "score", "combo", "level", "park", "ollie", "manual", "of", "with",
        "trick", "speed", "air", "to", "quarter", "pipe", "bowl", "street", "camera", "slow", "fast",
        "balance", "wheel", "deck", "truck", "bearing", "line", "challenge"};
    Lcg rng(seed);
    std::string s;
    while (s.size() < n) {
        s += kWords[rng.Below(uint32_t(kWords.size()))];
        uint32_t r = rng.Below(16);
        s += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    }
    s.resize(n);
    return {s.begin(), s.end()};
}

// Records like a table of entities: ids counting up, small enums, names, padding.
std::vector<uint8_t> Records(size_t n, uint32_t seed) {
    Lcg rng(seed);
    std::vector<uint8_t> out;
    for (uint32_t id = 0x1000; out.size() < n; ++id) {
        uint8_t rec[32] = {};
        rec[0] = uint8_t(id >> 24), rec[1] = uint8_t(id >> 16), rec[2] = uint8_t(id >> 8), rec[3] = uint8_t(id);
        rec[4] = uint8_t(rng.Below(4));
        rec[5] = uint8_t(rng.Below(3) * 16);
        std::snprintf(reinterpret_cast<char*>(rec + 8), 16, "obj_%05u", unsigned(rng.Below(300)));
        uint32_t v = rng.Next();
        std::memcpy(rec + 24, &v, 4);
        out.insert(out.end(), rec, rec + sizeof rec);
    }
    out.resize(n);
    return out;
}

// Vertex-like floats: smooth values with noise in the low bits.
std::vector<uint8_t> Floats(size_t n, uint32_t seed) {
    Lcg rng(seed);
    std::vector<uint8_t> out(n);
    float x = 0;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        x += float(rng.Below(100)) * 0.01f - 0.5f;
        std::memcpy(&out[i], &x, 4);
    }
    return out;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    Lcg rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = uint8_t(rng.Next() >> 16);  // the generator's top bits: the low ones repeat soon
    return out;
}

// Few symbols and repeats at many distances: exercises every copy form and long chains.
std::vector<uint8_t> Patterns(size_t n, uint32_t seed) {
    Lcg rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        uint32_t kind = rng.Below(4);
        if (out.size() > 8 && kind < 2) {
            size_t back = 1 + rng.Below(uint32_t(std::min<size_t>(out.size(), kind ? 140000 : 2000)));
            size_t len = 3 + rng.Below(kind ? 1200 : 20);
            size_t from = out.size() - back;
            for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        } else if (kind == 2) {
            out.insert(out.end(), 1 + rng.Below(300), uint8_t(rng.Below(3)));
        } else {
            for (uint32_t i = 1 + rng.Below(40); i; --i) out.push_back(uint8_t('a' + rng.Below(4)));
        }
    }
    out.resize(n);
    return out;
}

}  // namespace

std::vector<CorpusSample> Corpus(size_t scale) {
    std::vector<CorpusSample> corpus;
    auto add = [&](std::string name, std::vector<uint8_t> bytes) { corpus.push_back({std::move(name), std::move(bytes)}); };
    add("empty", {});
    add("one byte", {0x42});
    add("abc", {'a', 'b', 'c'});
    add("seven", {'c', 'o', 'i', 'l', 'c', 'o', 'i'});
    add("16 zeros", std::vector<uint8_t>(16));
    add("text 100", Text(100, 1));
    const size_t part = std::max<size_t>(scale / 6, 1);
    add("text", Text(part + 9, 2));
    add("records", Records(part, 3));
    add("floats", Floats(part / 2, 4));
    add("noise", Noise(part / 4, 5));
    add("patterns", Patterns(part + 140000, 6));  // longer than the large window
    add("zeros", std::vector<uint8_t>(part + 1, 0));
    return corpus;
}

}  // namespace corvalo::tools::coilpack
