#pragma once
// The language manager: chooses the game's language by the archives on the disc, loads its four
// pack files into the localiser, names the localiser's format labels and switches languages. It
// also formats distances in the profile's units and fills labels from a compact argument text.
// Everything is static.

#include <cstdint>

#include "Localizer/LocalizerManager.h"

namespace Vyk::FE {

extern const char gEMPTY_STRING[];

class LanguageManager {
public:
    enum eLanguages {
        eLANGUAGE_ENGLISH = 0,
        eLANGUAGE_FRENCH = 1,
        eLANGUAGE_GERMAN = 2,
        eLANGUAGE_ITALIAN = 3,
        eLANGUAGE_SPANISH = 4,
        eLANGUAGE_DUTCH = 5,
        eLANGUAGE_JAPANESE = 6,
        eLANGUAGE_TOTAL = 7,
        eLANGUAGE_LARGEST = 7,
        eLANGUAGE_LABELS = 8,
        eLANGUAGE_MAX = 9,
    };
    static constexpr int kFilesPerLanguage = 4;  // Global, FrontEnd, InGame, the histogram

    struct LanguageInfo {
        const char* Name;
        eLanguages Language;
        Qe::Localizer::eLanguageType Type;
        const char* LanguageBigFile;
        const char* LanguageFiles[kFilesPerLanguage];
        void* DataPtr[kFilesPerLanguage];
        uint32_t DataSize[kFilesPerLanguage];
    };
    static LanguageInfo mLanguageInfoTable[eLANGUAGE_MAX];

    static void Initialize(bool euBuild);
    static void Shutdown();
    static bool IsInitialized() { return mIsInitialized; }
    static bool IsEUBuild() { return mEUBuild; }
    static void SetLanguage(eLanguages language);
    static void LoadLanguage();
    static void UnloadLanguage();
    static void LoadDLCLanguagePacks(int) {}  // downloadable packs are not supported
    static eLanguages DetectConsoleLanguage(bool unused = false);
    // Whether the language's archive is on the disc (its row's LanguageBigFile under "data\").
    static bool IsLanguageOnDisc(eLanguages language);
    static const char* GetLanguageName(eLanguages language);
    static const char* GetCurrentLanguageName();
    static long GetCurrentLanguage() { return Qe::Localizer::LocalizerManager::GetCurrentLanguage(); }
    static int GetLanguage() { return int(GetCurrentLanguage()); }
    static int GetLanguageIndex();
    // The number of string categories the loaded language added (0 to 3).
    static int GetLoadedCategoryCount() { return mLoadedCategories; }

    // Metres in the current units into `size` bytes: metric as the label's text (the given hash,
    // or CMN_METRIC_METER_FLOAT / CMN_METRIC_METERS) with the metres, imperial as metres x 3
    // truncated with CMN_METRIC_FEET; without the unit the bare number.
    static void FormatDistance(char* dest, uint32_t size, float metres, uint32_t labelHash, bool decimal, bool withUnit);
    // The label (a leading "$" ignored) filled from "q:N", "t:N", "s:N", "d:N" or text pieces
    // separated by ","; the label's own text when no pack holds it; empty with more than ten
    // arguments or an argument text longer than the working buffer.
    static void FormatStringWithArguments(char* dest, uint32_t size, const char* label, const char* arguments);
    static constexpr uint32_t kArgumentBufferSize = 120;
    // UCS-2 (at most `count` characters) as UTF-8 into `size` bytes; a character is never cut.
    static void UCS2ToUTF8(const uint16_t* text, uint32_t count, char* dest, uint32_t size);

    static long mLocalizerDatabaseID;
    static int mUnitType;  // 0 metric, 1 imperial; the profile's units
    static bool mIsInitialized;

private:
    static bool mEUBuild;
    static int mLoadedCategories;
};

// Kept for the movie player, which reads the language through it; the manager is static.
LanguageManager* GetLanguageManager();

}  // namespace Vyk::FE
