#include "code/fe/LanguageManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "ztfilesystem/FileSystem.h"

namespace Vyk::FE {

using Qe::Localizer::FormatArg;
using Qe::Localizer::LocalizerManager;

const char gEMPTY_STRING[] = " ";

#define CORVALO_LANGUAGE_ROW(NAME, ID, TYPE, BIG, FOLDER, FILE)                                                          \
    {NAME, ID, TYPE, BIG,                                                                                                 \
     {FOLDER "LANGUAGE_" FILE "_Global.BIN", FOLDER "LANGUAGE_" FILE "_FrontEnd.BIN", FOLDER "LANGUAGE_" FILE "_InGame.BIN", \
      FOLDER "LANGUAGE_" FILE "_HISTOGRAM.BIN"},                                                                          \
     {},                                                                                                                  \
     {}}
LanguageManager::LanguageInfo LanguageManager::mLanguageInfoTable[eLANGUAGE_MAX] = {
    CORVALO_LANGUAGE_ROW("ENGLISH", eLANGUAGE_ENGLISH, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\english.big", "english\\", "English"),
    CORVALO_LANGUAGE_ROW("FRENCH", eLANGUAGE_FRENCH, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\french.big", "french\\", "French"),
    CORVALO_LANGUAGE_ROW("GERMAN", eLANGUAGE_GERMAN, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\german.big", "german\\", "German"),
    CORVALO_LANGUAGE_ROW("ITALIAN", eLANGUAGE_ITALIAN, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\italian.big", "italian\\", "Italian"),
    CORVALO_LANGUAGE_ROW("SPANISH", eLANGUAGE_SPANISH, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\spanish.big", "spanish\\", "Spanish"),
    CORVALO_LANGUAGE_ROW("DUTCH", eLANGUAGE_DUTCH, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\dutch.big", "dutch\\", "Dutch"),
    CORVALO_LANGUAGE_ROW("JAPANESE", eLANGUAGE_JAPANESE, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE, "big\\japanese.big", "japanese\\", "Japanese"),
    CORVALO_LANGUAGE_ROW("Largest", eLANGUAGE_LARGEST, Qe::Localizer::eLANGUAGE_TYPE_LARGEST, "big\\english.big", "", "Largest"),
    CORVALO_LANGUAGE_ROW("Labels", eLANGUAGE_LABELS, Qe::Localizer::eLANGUAGE_TYPE_LABELS, "big\\english.big", "", "Labels"),
};
#undef CORVALO_LANGUAGE_ROW

long LanguageManager::mLocalizerDatabaseID = -1;
int LanguageManager::mUnitType = 1;  // the profile's default units until it sets its own
bool LanguageManager::mIsInitialized = false;
bool LanguageManager::mEUBuild = false;
int LanguageManager::mLoadedCategories = 0;

namespace {

Qe::Allocator::ICoreAllocator* LanguageFileAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Localizer) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

// "data\" and a table path with its separators converted; false when it does not fit.
bool LanguageDataPath(const char* folder, const char* file, char (&out)[dizov::kMaxLoadPathLength + 1]) {
    char joined[dizov::kMaxLoadPathLength + 2];
    const int n = std::snprintf(joined, sizeof joined, "%s%s", folder, file);
    return n > 0 && n < int(sizeof joined) && dizov::ConvertSlashes(joined, out);
}

LanguageManager::LanguageInfo* RowOf(long language) {
    for (LanguageManager::LanguageInfo& row : LanguageManager::mLanguageInfoTable)
        if (row.Language == language) return &row;
    return nullptr;
}

// A whole integer with an optional sign; false for anything else.
bool ParseWholeInt(const char* text, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == '\0';
}

bool ParseNumber(const char* text, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0';
}

}  // namespace

bool LanguageManager::IsLanguageOnDisc(eLanguages language) {
    const LanguageInfo* row = RowOf(language);
    char path[dizov::kMaxLoadPathLength + 1];
    return row && LanguageDataPath("data\\", row->LanguageBigFile, path) && zt::core::filesys::Exists(path);
}

LanguageManager::eLanguages LanguageManager::DetectConsoleLanguage(bool) {
    if (IsLanguageOnDisc(eLANGUAGE_JAPANESE)) return eLANGUAGE_JAPANESE;
    for (int row = eLANGUAGE_ENGLISH; row <= eLANGUAGE_JAPANESE; ++row)
        if (IsLanguageOnDisc(eLanguages(row))) return eLanguages(row);
    return eLANGUAGE_JAPANESE;
}

void LanguageManager::Initialize(bool euBuild) {
    CallTrace("LanguageManager::Initialize");
    mEUBuild = euBuild;
    const eLanguages language = DetectConsoleLanguage();
    LocalizerManager::Initialize(4);
    LanguageInfo& row = mLanguageInfoTable[language];
    for (int i = 0; i < kFilesPerLanguage; ++i) row.DataPtr[i] = nullptr, row.DataSize[i] = 0;
    LocalizerManager::StringCopy(LocalizerManager::mDefaultStringFormat.mString, sizeof LocalizerManager::mDefaultStringFormat.mString,
                                 gEMPTY_STRING);
    LocalizerManager::mDateStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_DATE_FORMAT");
    LocalizerManager::mTimeStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_TIME_FORMAT");
    LocalizerManager::mSortOrderStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_SORTING_FORMAT");
    LocalizerManager::mCurrencyStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_CURRENCY_FORMAT");
    LocalizerManager::mNumberStringFormat.mStringHash = LocalizerManager::StringHash("ID_COMMON_NUMBER_FORMAT");
    LocalizerManager::RegisterFormatPrefix("");
    LocalizerManager::SetCurrentLanguage(language, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE);
    mIsInitialized = true;
    OSReport("LanguageManager: language %s\n", row.Name);
}

void LanguageManager::Shutdown() {
    CallTrace("LanguageManager::Shutdown");
    UnloadLanguage();
    LocalizerManager::Shutdown();
    mIsInitialized = false;
}

void LanguageManager::SetLanguage(eLanguages language) {
    UnloadLanguage();
    if (const LanguageInfo* row = RowOf(language)) LocalizerManager::SetCurrentLanguage(row->Language, row->Type);
    LoadLanguage();
}

void LanguageManager::LoadLanguage() {
    CallTrace("LanguageManager::LoadLanguage");
    LanguageInfo* row = RowOf(LocalizerManager::GetCurrentLanguage());
    mLoadedCategories = 0;
    if (!row) return;
    mLocalizerDatabaseID = LocalizerManager::AddDatabase(0, -1);
    if (mLocalizerDatabaseID < 0) {
        OSReport("LanguageManager: no localiser database is free; %s stays unloaded\n", row->Name);
        return;
    }
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    for (int i = 0; i < kFilesPerLanguage; ++i) {
        char path[dizov::kMaxLoadPathLength + 1];
        uint32_t size = 0;
        void* data = loader && LanguageDataPath("data\\fe\\languages\\", row->LanguageFiles[i], path)
                         ? loader->SyncLoad(path, &size, 1, 16, LanguageFileAllocator())
                         : nullptr;
        if (!data) {
            OSReport("LanguageManager: %s cannot be read; left out\n", row->LanguageFiles[i]);
            continue;
        }
        row->DataPtr[i] = data;
        row->DataSize[i] = size;
        const bool added = i == kFilesPerLanguage - 1 ? LocalizerManager::SetHistogram(data, size, mLocalizerDatabaseID)
                                                      : LocalizerManager::AddCategory(data, size, mLocalizerDatabaseID);
        if (!added) OSReport("LanguageManager: %s is not a sound pack file; left out\n", row->LanguageFiles[i]);
        else if (i < kFilesPerLanguage - 1) ++mLoadedCategories;
    }
    LoadDLCLanguagePacks(int(row - mLanguageInfoTable));
    OSReport("LanguageManager: %s loaded with %d string categories\n", row->Name, mLoadedCategories);
}

void LanguageManager::UnloadLanguage() {
    LocalizerManager::RemoveAllDatabases();
    mLocalizerDatabaseID = -1;
    mLoadedCategories = 0;
    if (LanguageInfo* row = RowOf(LocalizerManager::GetCurrentLanguage()))
        for (int i = 0; i < kFilesPerLanguage; ++i) {
            if (row->DataPtr[i]) LanguageFileAllocator()->Free(row->DataPtr[i]);
            row->DataPtr[i] = nullptr;
            row->DataSize[i] = 0;
        }
}

const char* LanguageManager::GetLanguageName(eLanguages language) {
    const LanguageInfo* row = RowOf(language);
    return row ? row->Name : "";
}

// Looked up by the localiser's number as it stands: it need not be one of the enumeration's values.
const char* LanguageManager::GetCurrentLanguageName() {
    const LanguageInfo* row = RowOf(GetCurrentLanguage());
    return row ? row->Name : "";
}

int LanguageManager::GetLanguageIndex() {
    const LanguageInfo* row = RowOf(GetCurrentLanguage());
    return row ? int(row - mLanguageInfoTable) : eLANGUAGE_MAX;
}

void LanguageManager::FormatDistance(char* dest, uint32_t size, float metres, uint32_t labelHash, bool decimal, bool withUnit) {
    if (!dest || size == 0) return;
    dest[0] = '\0';
    if (mUnitType == 0) {
        if (withUnit) {
            const uint32_t label = labelHash ? labelHash
                                             : LocalizerManager::StringHash(decimal ? "CMN_METRIC_METER_FLOAT" : "CMN_METRIC_METERS");
            LocalizerManager::FormatString(dest, size, label, {double(metres)});
        } else {
            LocalizerManager::FormatNumber(dest, size, metres, false, decimal ? 1 : 0);
        }
    } else if (mUnitType == 1) {
        // Three feet a metre, truncated: the game's own factor.
        const double feet = double(metres) * 3.0;
        const long whole = feet > 2e9 ? 2000000000L : feet < -2e9 ? -2000000000L : long(feet);
        if (withUnit) {
            const uint32_t label = labelHash ? labelHash : LocalizerManager::StringHash("CMN_METRIC_FEET");
            LocalizerManager::FormatString(dest, size, label, {whole});
        } else {
            LocalizerManager::FormatNumber(dest, size, whole, false);
        }
    }
}

void LanguageManager::FormatStringWithArguments(char* dest, uint32_t size, const char* label, const char* arguments) {
    if (!dest || size == 0) return;
    dest[0] = '\0';
    if (!label) return;
    const uint32_t hash = LocalizerManager::StringHash(label[0] == '$' ? label + 1 : label);
    if (!LocalizerManager::DoesStringExist(hash)) {
        LocalizerManager::StringCopy(dest, size, label);
        return;
    }
    char work[kArgumentBufferSize];
    if (LocalizerManager::StringLength(arguments) >= sizeof work) return;  // formats nothing rather than a cut list
    LocalizerManager::StringCopy(work, sizeof work, arguments ? arguments : "");
    constexpr uint32_t kMax = LocalizerManager::kMaxFormatArguments;
    char texts[kMax + 1][64];
    FormatArg args[kMax + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t count = 0;
    for (char* piece = work; piece && *piece;) {
        char* comma = std::strchr(piece, ',');
        if (comma) *comma = '\0';
        if (*piece) {
            if (count == kMax + 1) return;  // more than ten: nothing
            char* text = texts[count];
            std::memset(text, 0, sizeof texts[count]);
            long whole = 0;
            double number = 0;
            if (piece[0] == 'q' && piece[1] == ':' && ParseWholeInt(piece + 2, whole)) {
                FormatDistance(text, sizeof texts[count], float(whole), 0, true, true);
                args[count] = FormatArg(static_cast<const char*>(text));
            } else if (piece[0] == 't' && piece[1] == ':' && ParseNumber(piece + 2, number)) {
                LocalizerManager::FormatString(text, sizeof texts[count], LocalizerManager::StringHash("CMN_METRIC_TIME_FLOAT"), {number});
                args[count] = FormatArg(static_cast<const char*>(text));
            } else if (piece[0] == 's' && piece[1] == ':' && ParseWholeInt(piece + 2, whole)) {
                LocalizerManager::FormatString(text, sizeof texts[count], LocalizerManager::StringHash("CMN_METRIC_DEGREES"), {whole});
                args[count] = FormatArg(static_cast<const char*>(text));
            } else if (piece[0] == 'd' && piece[1] == ':' && ParseWholeInt(piece + 2, whole)) {
                args[count] = FormatArg(whole);
            } else {
                LocalizerManager::StringCopy(text, sizeof texts[count], piece[0] == '$' ? piece + 1 : piece);
                args[count] = FormatArg(static_cast<const char*>(text));
            }
            ++count;
        }
        piece = comma ? comma + 1 : nullptr;
    }
    if (count > kMax) return;
    LocalizerManager::FormatString(dest, size, hash, args, count);
}

void LanguageManager::UCS2ToUTF8(const uint16_t* text, uint32_t count, char* dest, uint32_t size) {
    if (!dest || size == 0) return;
    uint32_t n = 0;
    for (uint32_t i = 0; text && i < count && text[i]; ++i) {
        const uint32_t c = text[i];
        char bytes[3];
        uint32_t length = 0;
        if (c < 0x80) {
            bytes[length++] = char(c);
        } else if (c < 0x800) {
            bytes[length++] = char(0xC0 | c >> 6);
            bytes[length++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[length++] = char(0xE0 | c >> 12);
            bytes[length++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[length++] = char(0x80 | (c & 0x3F));
        }
        if (n + length + 1 > size) break;
        for (uint32_t k = 0; k < length; ++k) dest[n++] = bytes[k];
    }
    dest[n] = '\0';
}

LanguageManager* GetLanguageManager() {
    static LanguageManager sManager;
    return &sManager;
}

}  // namespace Vyk::FE
