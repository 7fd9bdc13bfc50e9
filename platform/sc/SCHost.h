#pragma once
// The host side of the system settings: what the console is set to (from the command line).
// Console code never needs this header.

#include <cstdint>
#include <string_view>

#include "platform/sc/SC.h"

namespace platform::sc {

struct Settings {
    uint8_t language = SC_LANG_ENGLISH;
    uint8_t aspectRatio = SC_ASPECT_RATIO_4x3;
    uint8_t progressive = 0;
    uint8_t euRgb60 = 0;
    uint8_t soundMode = SC_SOUND_STEREO;
};

void Configure(const Settings& settings);
Settings Current();

// Option parsers: each writes its field and returns true, or returns false for a bad value.
// The matching Expects text lists what is accepted, for the error message.
bool ParseLanguage(std::string_view text, Settings& out);     // a name (english...) or 0-9
bool ParseAspectRatio(std::string_view text, Settings& out);  // 4:3 or 16:9
bool ParseProgressive(std::string_view text, Settings& out);  // on or off
bool ParseEuRgb60(std::string_view text, Settings& out);      // on or off
bool ParseSoundMode(std::string_view text, Settings& out);    // mono, stereo or surround

inline constexpr const char* kLanguageExpects = "japanese, english, german, french, spanish, italian, dutch or 0 to 9";
inline constexpr const char* kAspectExpects = "4:3 or 16:9";
inline constexpr const char* kOnOffExpects = "on or off";
inline constexpr const char* kSoundExpects = "mono, stereo or surround";

}  // namespace platform::sc
