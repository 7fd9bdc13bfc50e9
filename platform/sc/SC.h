#pragma once
// The console's system settings, as the game reads them.

#include <cstdint>

inline constexpr uint8_t SC_LANG_JAPANESE = 0;
inline constexpr uint8_t SC_LANG_ENGLISH = 1;
inline constexpr uint8_t SC_LANG_GERMAN = 2;
inline constexpr uint8_t SC_LANG_FRENCH = 3;
inline constexpr uint8_t SC_LANG_SPANISH = 4;
inline constexpr uint8_t SC_LANG_ITALIAN = 5;
inline constexpr uint8_t SC_LANG_DUTCH = 6;

inline constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
inline constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;

inline constexpr uint8_t SC_SOUND_MONO = 0;
inline constexpr uint8_t SC_SOUND_STEREO = 1;
inline constexpr uint8_t SC_SOUND_SURROUND = 2;

uint8_t SCGetLanguage();         // an SC_LANG_ value; languages past Dutch are numbers up to 9
uint8_t SCGetAspectRatio();      // an SC_ASPECT_RATIO_ value
uint8_t SCGetProgressiveMode();  // 1 when progressive scan is on
uint8_t SCGetEuRgb60Mode();      // 1 when the 60 Hz mode of European sets is on
uint8_t SCGetSoundMode();        // an SC_SOUND_ value
