#include "tools/mkdisc/SpeakerSounds.h"

#include <array>
#include <cmath>
#include <sstream>

#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMSpeaker.h"

namespace corvalo::tools::mkdisc {
namespace {

constexpr const char* kEventNames[kHBMSoundEvents] = {"open", "focus", "select", "close"};
static_assert(HBM_SOUND_OPEN == 0 && HBM_SOUND_FOCUS == 1 && HBM_SOUND_SELECT == 2 && HBM_SOUND_CLOSE == 3);
constexpr double kPi = 3.14159265358979323846;
constexpr double kFadeMs = 3;

bool Number(const std::string& word, double lo, double hi, double& out) {
    std::istringstream in(word);
    double v = 0;
    char extra = 0;
    if (!(in >> v) || in >> extra || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(uint8_t(v >> 8)), out.push_back(uint8_t(v)); }
void Put32(std::vector<uint8_t>& out, uint32_t v) { Put16(out, uint16_t(v >> 16)), Put16(out, uint16_t(v)); }

int16_t Sample(double v) { return int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767)); }

}  // namespace

bool BuildSpeakerArchive(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::array<std::vector<int16_t>, kHBMSoundEvents> sounds;
    std::array<bool, kHBMSoundEvents> given{};
    double rate = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (w[0] == "rate") {
            if (w.size() != 2 || rate != 0 || !Number(w[1], kHBMSpeakerMinRate, kHBMSpeakerMaxRate, rate) ||
                rate != std::floor(rate)) {
                error = where + "one rate, a whole number of Hz from " + std::to_string(kHBMSpeakerMinRate) + " to " +
                        std::to_string(kHBMSpeakerMaxRate);
                return false;
            }
            continue;
        }
        int event = -1;
        for (int e = 0; e < kHBMSoundEvents; ++e)
            if (w[0] == kEventNames[e]) event = e;
        if (event < 0) {
            error = where + "unknown event '" + w[0] + "' (open, focus, select, close)";
            return false;
        }
        if (rate == 0) {
            error = where + "the rate comes before the sounds";
            return false;
        }
        if (given[size_t(event)]) {
            error = where + "a second sound for " + w[0];
            return false;
        }
        const double maxMs = 1000.0 * kHBMSpeakerMaxSeconds;
        double hz = 0, ms = 0, level = 0;
        std::vector<int16_t>& s = sounds[size_t(event)];
        if (w.size() == 5 && w[1] == "tone" && Number(w[2], 20, rate / 2, hz) && Number(w[3], 1, maxMs, ms) &&
            Number(w[4], 0, 1, level)) {
            const size_t n = size_t(std::lround(ms * rate / 1000));
            const double fade = kFadeMs * rate / 1000;
            for (size_t i = 0; i < n; ++i) {
                const double edge = std::fmin(1.0, std::fmin(double(i) / fade, double(n - i) / fade));
                s.push_back(Sample(level * edge * std::sin(2 * kPi * hz * double(i) / rate)));
            }
        } else if (w.size() == 4 && w[1] == "click" && Number(w[2], 1, maxMs, ms) && Number(w[3], 0, 1, level)) {
            const size_t n = size_t(std::lround(ms * rate / 1000));
            const double halfPeriod = rate / 6000.0;  // of the 3 kHz square
            for (size_t i = 0; i < n; ++i) {
                const double sign = (size_t(double(i) / halfPeriod) % 2) == 0 ? 1 : -1;
                s.push_back(Sample(level * sign * std::exp(-5.0 * double(i) / double(n))));
            }
        } else {
            error = where + "expected 'EVENT tone HZ MS LEVEL' or 'EVENT click MS LEVEL' (HZ up to half the rate, MS 1 to " +
                    std::to_string(int(maxMs)) + ", LEVEL 0 to 1)";
            return false;
        }
        if (s.empty()) s.push_back(0);
        given[size_t(event)] = true;
    }
    uint16_t count = 0;
    for (bool g : given) count = uint16_t(count + (g ? 1 : 0));
    if (count == 0) {
        error = "no sound";
        return false;
    }
    Put32(out, kHBMSpeakerMagic);
    Put16(out, kHBMSpeakerVersion);
    Put16(out, count);
    Put32(out, uint32_t(rate));
    uint32_t offset = uint32_t(sizeof(HBMSpeakerHeader) + count * sizeof(HBMSpeakerEntry));
    for (int e = 0; e < kHBMSoundEvents; ++e) {
        if (!given[size_t(e)]) continue;
        Put16(out, uint16_t(e));
        Put16(out, 0);
        Put32(out, offset);
        Put32(out, uint32_t(sounds[size_t(e)].size()));
        offset += uint32_t(2 * sounds[size_t(e)].size());
    }
    for (const std::vector<int16_t>& s : sounds)
        for (int16_t v : s) Put16(out, uint16_t(v));
    return true;
}

}  // namespace corvalo::tools::mkdisc
