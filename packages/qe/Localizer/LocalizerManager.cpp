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
