#include "code/fe/globalcmdtranslators/TranslatorText.h"

#include "code/fe/FrontEndManager.h"

namespace Vyk::FE {

void LocalisedText(uint32_t hash, std::initializer_list<Qe::Localizer::FormatArg> args, char* out, uint32_t size) {
    if (!out || !size) return;
    char packed[128] = {};
    Qe::Localizer::LocalizerManager::FormatString(packed, sizeof packed, hash, args);
    uint16_t wide[251] = {};
    Qe::Localizer::LocalizerManager::PackedToUCS2(wide, 251, packed);
    wide[250] = 0;
    FrontEndManager::UCS2ToUTF8(wide, 250, out, size);
}

void LocalisedText(const char* label, std::initializer_list<Qe::Localizer::FormatArg> args, char* out, uint32_t size) {
    LocalisedText(Qe::Localizer::LocalizerManager::StringHash(label ? label : ""), args, out, size);
}

}  // namespace Vyk::FE
