#pragma once
// The localised text step the translators share: a label's text formatted with its arguments
// into 128 packed bytes, unpacked to at most 250 characters and written as UTF-8.

#include <cstdint>
#include <initializer_list>

#include "Localizer/LocalizerManager.h"

namespace Vyk::FE {

inline constexpr uint32_t kTranslatorTextBytes = 4 * 250 + 1;  // 250 characters of UTF-8

void LocalisedText(uint32_t hash, std::initializer_list<Qe::Localizer::FormatArg> args, char* out, uint32_t size);
void LocalisedText(const char* label, std::initializer_list<Qe::Localizer::FormatArg> args, char* out, uint32_t size);

}  // namespace Vyk::FE
