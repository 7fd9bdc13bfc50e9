#pragma once
// The language manager: which language pack the game shows. Packs come with the front end; until
// then it keeps the region flag and whether a language is loaded.

#include <cstdint>

namespace Vyk::FE {

class LanguageManager {
public:
    void Initialize(bool euBuild);
    void LoadLanguage();
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }
    bool IsEUBuild() const { return mEUBuild; }
    // The front end's language: 0 English, 1 French, 2 German, 3 Italian, 4 Spanish, 5 Dutch.
    // Packs come with the front end; until then it is what the caller sets.
    int GetLanguage() const { return mLanguage; }
    void SetLanguage(int language) { mLanguage = language; }

    // The label's localised text with `arguments` in place of its "%s", in the packed form, cut
    // to `size` - 1 bytes; a null label gives "".
    void FormatStringWithArguments(char* out, unsigned size, const char* label, const char* arguments) const;
    // A distance in metres in the current units: "12m", or "39ft" for imperial; `precision`
    // decimals (0-3); without `withUnit` the bare number.
    void FormatDistance(char* out, uint32_t size, float metres, int precision, bool withUnit, bool longUnit) const;
    // UCS-2 text (at most `count` characters) as UTF-8 into `size` bytes.
    static void UCS2ToUTF8(const uint16_t* text, uint32_t count, char* out, uint32_t size);

    int mUnitType = 1;  // the units distances are shown in, shared with the profile: 0 metric, 1 imperial

private:
    bool mInitialized = false;
    bool mEUBuild = false;
    int mLanguage = 0;
};

// The one language manager; it lives as long as the program.
LanguageManager* GetLanguageManager();

}  // namespace Vyk::FE
