#pragma once
// The localiser: every user-facing text, found by the 32-bit hash of its label in the language
// packs the language manager loads. Texts stay packed as in their file (one or two bytes a
// character through the language's histogram) until a caller unpacks them to UCS-2. It also
// formats numbers, money, dates and times in the current language's conventions and fills format
// texts from a typed argument list. All of it is static and runs on the main thread.
//
// Every operation that writes takes its destination's size (bytes for packed text, characters for
// UCS-2) and never writes past it; a cut text is still terminated and never ends in half of a
// two-byte code.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Qe::Localizer {

enum eLanguageType {
    eLANGUAGE_TYPE_NONE = -1,
    eLANGUAGE_TYPE_LANGUAGE = 0,
    eLANGUAGE_TYPE_LARGEST = 1,
    eLANGUAGE_TYPE_LABELS = 2,
};

inline constexpr uint32_t kStringCategoryChunkID = 0x00039000;
inline constexpr uint32_t kHistogramChunkID = 0x00039001;
inline constexpr uint32_t kMaxHistogramEntries = 3072;
inline constexpr uint32_t kMaxLangPacks = 100;
inline constexpr uint32_t kMaxFormatPlaceholders = 20;

// The pack files' layouts (little-endian on disc, swapped in place on load).
struct LocalizerChunk {
    uint32_t ID;
    uint32_t Size;
};
struct LanguageChunkHeader {
    uint32_t mNumStringRecords;
    uint32_t mStringRecordTablePos;  // from the end of LocalizerChunk
    uint32_t mStringTablePos;        // from the end of LocalizerChunk
    char mStringCategory[16];
};
struct LocalizerHistogram {
    int32_t mNumEntries;
    uint16_t mEntryTable[kMaxHistogramEntries];
};

// One record as it lies in a loaded pack after AddCategory (in the host's byte order). The file
// keeps 8 bytes a record, too few for a host pointer, so the record keeps the text's offset, and
// a lookup turns it into the text inside the string table after checking it against the file.
struct LanguageStringRecord {
    uint32_t mHash;
    uint32_t mOffset;
};

struct LanguageFileInfo {
    char mStringCategory[16];
    uint32_t mNumberStringRecords;      // 0: a free slot
    const char* mPackedStringTables;    // inside the loaded image
    const char* mPackedStringTablesEnd; // one past the image's last byte
    const LanguageStringRecord* mRecordTables;
};

struct LanguagePack {
    uint32_t mCategoryCount;
    uint32_t mMaxCategories;
    LanguageFileInfo* mCategories;
    const LocalizerHistogram* mWideCharHistogram;
};

struct LanguagePackMap {
    long mDbID;  // -1 when free
    LanguagePack* mLangPack;
};

struct FormattingString {
    uint32_t mStringHash;
    char mString[256];
    uint32_t mOptional1Hash;
    char mOptional1[32];
    uint32_t mOptional2Hash;
    char mOptional2[32];
};

struct TimeFormatInfo {
    uint8_t hour_digits_count, min_digits_count, sec_digits_count, frac_digits_count, always_show_sign;
    char hour_min_sep_char, min_sec_sep_char, sec_frac_sep_char, sign_hour_sep_char;
    void Default() { *this = TimeFormatInfo{}; }
};

struct LanguageDetails {
    struct {
        char mDecimalChar, mGroupChar;
        signed char mGroupLength;
    } mNumberFormatting;
    struct {
        char mNumberSymbol[10];
        uint8_t mSymbolBeforeNumber;
    } mNumberOrderFormatting;
    TimeFormatInfo mTimeFormatting;
    struct {
        signed char mHourIndex, mHourSize;
        char mHourSeparator;
        signed char mMinuteIndex, mMinuteSize;
        uint8_t m24HourFormat;
    } mClockFormatting;
    struct {
        signed char mMonthIndex, mMonthSize;
        char mMonthSeparator;
        signed char mDayIndex, mDaySize;
        char mDaySeparator;
        signed char mYearIndex, mYearSize;
        char mYearSeparator;
    } mDateFormatting;
    struct {
        char mDollarSymbol[10];
        char mGroupChar;
        signed char mGroupLength;
        char mDecimalChar;
        uint8_t mDecimalWanted, mDollarSymbolBefore;
    } mCurrencyFormatting;
    uint8_t mLocalizePercentage;
};

// One argument of a format text, with its type: placeholders "d" and "h" take an int, "f" and
// "$" a double, every other type a text.
struct FormatArg {
    enum Kind { kInt, kDouble, kText } mKind;
    long mInt = 0;
    double mDouble = 0;
    const char* mText = nullptr;
    FormatArg(int v) : mKind(kInt), mInt(v) {}
    FormatArg(unsigned v) : mKind(kInt), mInt(long(v)) {}
    FormatArg(long v) : mKind(kInt), mInt(v) {}
    FormatArg(float v) : mKind(kDouble), mDouble(v) {}
    FormatArg(double v) : mKind(kDouble), mDouble(v) {}
    FormatArg(const char* v) : mKind(kText), mText(v ? v : "") {}
};

class LocalizerManager {
public:
    using ReplaceCallback = uint32_t (*)(uint32_t hash);

    // Set-up.
    static bool Initialize(unsigned long defaultMaxCategories);
    static void Shutdown();
    static bool IsInitialized() { return mLangPacks != nullptr; }
    // A new database id, or -1 when full or not initialised. Type 0 goes to the front of the
    // priority map, any other type to its end.
    static long AddDatabase(int type, long maxCategories);
    // A string category from a loaded pack file of `size` bytes, used in place (its header and
    // records are swapped). False for an unknown id, a wrong chunk, no free slot, or a file whose
    // counts and offsets do not fit inside it.
    static bool AddCategory(void* image, uint32_t size, long dbID);
    static bool SetHistogram(void* image, uint32_t size, long dbID);
    static bool RemoveAllDatabases();
    static void SetCurrentLanguage(long language, eLanguageType type);
    static long GetCurrentLanguage() { return mCurrentLanguage; }
    static eLanguageType GetLanguageType() { return mLanguageType; }
    static void SetupLanguageFormats();
    static void RegisterFormatPrefix(const char* prefix);
    static long FindLangPackMapIndex(long dbID);

    // Lookup.
    static uint32_t StringHash(const char* label);
    static const char* SearchForString(uint32_t hash);
    // The packed text, or with `useDefault` the default text for a missing label; else null.
    static const char* GetPackedString(uint32_t hash, bool useDefault);
    static const char* GetPackedString(const char* label, bool useDefault);
    // The text copied into `dest` (cut to fit, terminated); an empty text when there is none.
    static void GetPackedString(char* dest, uint32_t size, uint32_t hash, bool useDefault);
    static bool DoesStringExist(uint32_t hash) { return SearchForString(hash) != nullptr; }
    static const LocalizerHistogram* FrontHistogram();

    // Byte operations.
    static uint32_t StringLength(const char* text);
    // Copies to the terminator or until `size` - 1 bytes, terminated; returns the end of the copy.
    static char* StringCopy(char* dest, uint32_t size, const char* src);
    // Like StringCopy for packed text: a cut never keeps the first byte of a two-byte code alone.
    static char* CopyPackedString(char* dest, uint32_t size, const char* src);

    // Conversions; `maximum` is the destination's size, the terminator included.
    static void PackedToUCS2(uint16_t* dest, int maximum, const char* packed);
    static void UCS2ToPacked(char* dest, int maximum, const uint16_t* text);
    static void AsciiToUCS2(uint16_t* dest, int maximum, const char* text);
    static bool UTF8ToUCS2(uint16_t* dest, int maximum, const char* text);
    // True when no code was missing from the histogram ("_" stands for one that was).
    static bool UnpackString(const LocalizerHistogram* histogram, uint16_t* dest, int maximum, const char* src);
    // True when every character was in the histogram (missing ones are dropped, as is a last
    // two-byte code that does not fit).
    static bool PackString(const LocalizerHistogram* histogram, char* dest, int maximum, const uint16_t* src);

    // Formatting: each writes at most `size` - 1 bytes and a terminator into `dest` and returns
    // the length written, the prefix (when asked) included.
    static uint32_t FormatString(char* dest, uint32_t size, uint32_t hash, std::initializer_list<FormatArg> args = {});
    static uint32_t FormatString(char* dest, uint32_t size, uint32_t hash, const FormatArg* args, uint32_t count);
    // The placeholders "{i:t}" or "{i:t.n}" filled from `args`, read in order of their index;
    // too few arguments, one of the wrong type, or more than `kMaxFormatArguments` format nothing.
    static uint32_t FormatStringExplicit(char* dest, uint32_t size, const char* format, const FormatArg* args, uint32_t count);
    static constexpr uint32_t kMaxFormatArguments = 10;
    static uint32_t FormatNumber(char* dest, uint32_t size, long value, bool prefix);
    static uint32_t FormatNumber(char* dest, uint32_t size, float value, bool prefix, unsigned long decimals);
    static uint32_t FormatNumberInternal(char* dest, uint32_t size, double value, bool prefix, char groupChar, int groupLength,
                                         char decimalChar, unsigned long decimals);
    static uint32_t FormatCurrency(char* dest, uint32_t size, float amount, bool prefix);
    static uint32_t FormatDate(char* dest, uint32_t size, long day, long month, long year, bool prefix);
    // Flags: bit 0 negative, bit 1 show the sign, bit 2 show hours (and the fraction with them),
    // bit 4 no fraction.
    static uint32_t FormatTime(char* dest, uint32_t size, long hours, long minutes, long seconds, long fraction, bool prefix,
                               long flags);
    static uint32_t BuildTimeFormatString(char* dest, uint32_t size, const TimeFormatInfo& info, long hours, long minutes,
                                          long seconds, long fraction, bool prefix, long flags);

    // Digits.
    static int CountDigits(long value);
    // Exactly `length` characters, right-aligned, no terminator.
    static void IntToString(char* dest, long value, int length, bool zeroPad);
    // `digits` characters of `value`'s leading digits, rounded on the first one left out; no terminator.
    static void DecimalToString(char* dest, long value, int digits);

    // The format slots; a non-empty mString is used as it stands, else mStringHash is looked up.
    static FormattingString mDefaultStringFormat, mNumberStringFormat, mNumberOrderStringFormat, mCurrencyStringFormat,
        mDateStringFormat, mTimeStringFormat, mClockStringFormat, mPercentStringFormat, mSortOrderStringFormat;
    static LanguageDetails mLanguageDetails;
    static ReplaceCallback mReplaceCallback;
    static bool DisableWideStringHistogram;
    static long mDeprecatedLangDBID;
    static uint16_t mSortOrderStringUCS2[512];
    static char mDateFormatBuffer[100];
    static char mClockFormatBuffer[30];

private:
    static void SetupNumberFormat();
    static void SetupNumberOrderFormat();
    static void SetupTimeFormat();
    static void SetupClockFormat();
    static void SetupCurrencyFormat();
    static void SetupDateFormat();
    static void SetupSortingOrder();
    static const char* SlotText(const FormattingString& slot, const char* fallback);
    static uint32_t WritePrefix(char* dest, uint32_t size, bool prefix);

    static LanguagePack* mLangPacks;
    static LanguagePackMap* mPriorityMap;
    static long mTopLangPack;
    static unsigned long mDefaultMaxCategories;
    static long mCurrentLanguage;
    static eLanguageType mLanguageType;
    static char mSortOrderStringPacked[512];
    static char mFormatPrefix[30];
    static uint32_t mFormatPrefixLength;
};

}  // namespace Qe::Localizer
