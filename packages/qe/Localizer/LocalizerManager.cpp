#include "Localizer/LocalizerManager.h"

#include "ztcore/StringHash.h"

namespace Qe::Localizer {

namespace {

void CopyCut(char* out, uint32_t size, const char* text) {
    if (size == 0) return;
    uint32_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) out[i] = text[i];
    out[i] = '\0';
}

}  // namespace

LocalizerManager* LocalizerManager::Get() {
    static LocalizerManager sManager;
    return &sManager;
}

uint32_t LocalizerManager::StringHash(const char* label) { return stringhash32(label); }

void LocalizerManager::GetPackedString(char* buffer, uint32_t size, uint32_t hash, bool) const {
    for (uint32_t i = 0; i < mNumStrings; ++i)
        if (mStrings[i].mHash == hash) return CopyCut(buffer, size, mStrings[i].mText);
    CopyCut(buffer, size, "");
}

void LocalizerManager::FormatString(char* buffer, uint32_t size, uint32_t hash, const char* argument) const {
    if (size == 0) return;
    char text[kMaxText];
    GetPackedString(text, kMaxText, hash, true);
    if (!argument) argument = "";
    uint32_t out = 0;
    for (const char* c = text; *c && out + 1 < size; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            for (const char* a = argument; *a && out + 1 < size; ++a) buffer[out++] = *a;
            ++c;
        } else {
            buffer[out++] = *c;
        }
    }
    buffer[out] = '\0';
}

bool LocalizerManager::SetString(const char* label, const char* text) {
    const uint32_t hash = StringHash(label);
    uint32_t i = 0;
    while (i < mNumStrings && mStrings[i].mHash != hash) ++i;
    if (i == mNumStrings) {
        if (mNumStrings == kMaxStrings) return false;
        ++mNumStrings;
    }
    mStrings[i].mHash = hash;
    CopyCut(mStrings[i].mText, kMaxText, text);
    return true;
}

void LocalizerManager::Clear() { mNumStrings = 0; }

}  // namespace Qe::Localizer
