#include <atomic>

#include "platform/sc/SC.h"
#include "platform/sc/SCHost.h"

namespace platform::sc {

namespace {

// Each setting is read by any thread at any time and written only at start-up.
std::atomic<uint8_t> gLanguage{SC_LANG_ENGLISH};
std::atomic<uint8_t> gAspectRatio{SC_ASPECT_RATIO_4x3};
std::atomic<uint8_t> gProgressive{0};
std::atomic<uint8_t> gEuRgb60{0};
std::atomic<uint8_t> gSoundMode{SC_SOUND_STEREO};

struct Word {
    std::string_view text;
    uint8_t value;
};

template <size_t N>
bool Pick(const Word (&table)[N], std::string_view text, uint8_t& out) {
    for (const Word& w : table)
        if (w.text == text) {
            out = w.value;
            return true;
        }
    return false;
}

constexpr Word kLanguages[] = {
    {"japanese", SC_LANG_JAPANESE}, {"english", SC_LANG_ENGLISH}, {"german", SC_LANG_GERMAN},
    {"french", SC_LANG_FRENCH},     {"spanish", SC_LANG_SPANISH}, {"italian", SC_LANG_ITALIAN},
    {"dutch", SC_LANG_DUTCH},       {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5},
    {"6", 6}, {"7", 7}, {"8", 8}, {"9", 9},
};
constexpr Word kAspects[] = {{"4:3", SC_ASPECT_RATIO_4x3}, {"16:9", SC_ASPECT_RATIO_16x9}};
constexpr Word kOnOff[] = {{"off", 0}, {"on", 1}};
constexpr Word kSounds[] = {{"mono", SC_SOUND_MONO}, {"stereo", SC_SOUND_STEREO}, {"surround", SC_SOUND_SURROUND}};

}  // namespace

void Configure(const Settings& s) {
    gLanguage = s.language;
    gAspectRatio = s.aspectRatio;
    gProgressive = s.progressive;
    gEuRgb60 = s.euRgb60;
    gSoundMode = s.soundMode;
}

Settings Current() { return {gLanguage, gAspectRatio, gProgressive, gEuRgb60, gSoundMode}; }

bool ParseLanguage(std::string_view text, Settings& out) { return Pick(kLanguages, text, out.language); }
bool ParseAspectRatio(std::string_view text, Settings& out) { return Pick(kAspects, text, out.aspectRatio); }
bool ParseProgressive(std::string_view text, Settings& out) { return Pick(kOnOff, text, out.progressive); }
bool ParseEuRgb60(std::string_view text, Settings& out) { return Pick(kOnOff, text, out.euRgb60); }
bool ParseSoundMode(std::string_view text, Settings& out) { return Pick(kSounds, text, out.soundMode); }

}  // namespace platform::sc

uint8_t SCGetLanguage() { return platform::sc::gLanguage; }
uint8_t SCGetAspectRatio() { return platform::sc::gAspectRatio; }
uint8_t SCGetProgressiveMode() { return platform::sc::gProgressive; }
uint8_t SCGetEuRgb60Mode() { return platform::sc::gEuRgb60; }
uint8_t SCGetSoundMode() { return platform::sc::gSoundMode; }
