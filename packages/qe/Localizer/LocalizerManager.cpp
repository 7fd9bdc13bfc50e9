#include "Localizer/LocalizerManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Qe::Localizer {

FormattingString LocalizerManager::mDefaultStringFormat, LocalizerManager::mNumberStringFormat,
    LocalizerManager::mNumberOrderStringFormat, LocalizerManager::mCurrencyStringFormat, LocalizerManager::mDateStringFormat,
    LocalizerManager::mTimeStringFormat, LocalizerManager::mClockStringFormat, LocalizerManager::mPercentStringFormat,
    LocalizerManager::mSortOrderStringFormat;
LanguageDetails LocalizerManager::mLanguageDetails;
LocalizerManager::ReplaceCallback LocalizerManager::mReplaceCallback = nullptr;
bool LocalizerManager::DisableWideStringHistogram = false;
long LocalizerManager::mDeprecatedLangDBID = -1;
uint16_t LocalizerManager::mSortOrderStringUCS2[512];
char LocalizerManager::mDateFormatBuffer[100];
char LocalizerManager::mClockFormatBuffer[30];
LanguagePack* LocalizerManager::mLangPacks = nullptr;
LanguagePackMap* LocalizerManager::mPriorityMap = nullptr;
long LocalizerManager::mTopLangPack = -1;
unsigned long LocalizerManager::mDefaultMaxCategories = 0;
long LocalizerManager::mCurrentLanguage = 0;
eLanguageType LocalizerManager::mLanguageType = eLANGUAGE_TYPE_NONE;
char LocalizerManager::mSortOrderStringPacked[512];
char LocalizerManager::mFormatPrefix[30];
uint32_t LocalizerManager::mFormatPrefixLength = 0;

namespace {

constexpr char kLocalizerTag[] = "Localizer";

Qe::Allocator::ICoreAllocator* LocalizerAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Localizer) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

void* LocalizerAlloc(size_t size) {
    void* block = LocalizerAllocator()->Alloc(size, kLocalizerTag, 0, 16, 0);
    if (block) std::memset(block, 0, size);
    return block;
}

void LocalizerFree(void* block) {
    if (block) LocalizerAllocator()->Free(block);
}

// The pack files are little-endian: each word is read from its bytes and stored back in the
// host's order, once, when the file is attached.
uint32_t LocLoadLE32(const void* at) {
    const auto* b = static_cast<const uint8_t*>(at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void LocSwapLE32(void* at) {
    const uint32_t v = LocLoadLE32(at);
    std::memcpy(at, &v, 4);
}
void LocSwapLE16(void* at) {
    const auto* b = static_cast<const uint8_t*>(at);
    const uint16_t v = uint16_t(b[0] | b[1] << 8);
    std::memcpy(at, &v, 2);
}

void LangPackDefault(LanguagePack& pack) { pack = LanguagePack{}; }

bool LangPackInitialize(LanguagePack& pack, unsigned long capacity) {
    pack.mCategories = static_cast<LanguageFileInfo*>(LocalizerAlloc(sizeof(LanguageFileInfo) * capacity));
    if (!pack.mCategories) return false;
    pack.mMaxCategories = uint32_t(capacity);
    pack.mCategoryCount = 0;
    pack.mWideCharHistogram = nullptr;
    return true;
}

void LangPackShutdown(LanguagePack& pack) {
    LocalizerFree(pack.mCategories);
    LangPackDefault(pack);
}

// The text at `offset` of a category's string table, when it lies inside the file and ends there.
const char* CategoryText(const LanguageFileInfo& info, uint32_t offset) {
    const char* table = info.mPackedStringTables;
    if (offset >= uint32_t(info.mPackedStringTablesEnd - table)) return nullptr;
    const char* text = table + offset;
    return std::memchr(text, 0, size_t(info.mPackedStringTablesEnd - text)) ? text : nullptr;
}

const char* SearchCategory(const LanguageFileInfo& info, uint32_t hash) {
    const uint32_t n = info.mNumberStringRecords;
    if (n == 0) return nullptr;
    const LanguageStringRecord* r = info.mRecordTables;
    uint32_t low = 0, high = n - 1;
    for (;;) {
        const uint32_t middle = (low + high) / 2;
        if (r[middle].mHash == hash) return CategoryText(info, r[middle].mOffset);
        if (high - low <= 2) {
            for (uint32_t i : {low, middle, high})
                if (r[i].mHash == hash) return CategoryText(info, r[i].mOffset);
            return nullptr;
        }
        if (middle == low) return nullptr;
        if (r[middle].mHash < hash) low = middle;
        else high = middle;
    }
}

// Entry `i` of a histogram; those past its count (and so perhaps past its file) are 0.
uint16_t HistogramEntry(const LocalizerHistogram* h, uint32_t i) {
    return h && i < uint32_t(h->mNumEntries) ? h->mEntryTable[i] : 0;
}

bool IsNumberSeparator(uint8_t c) { return c == '.' || c == ',' || c == ' ' || c == 0xA0; }

// A bounded writer: bytes past the room are dropped, the terminator always fits.
struct LocOut {
    char* dest;
    uint32_t size;
    uint32_t n = 0;
    bool full = false;  // once something is left out, nothing after it is written
    bool Put(char c) {
        if (full || n + 1 >= size) return full = true, false;
        dest[n++] = c;
        return true;
    }
    void Puts(const char* s, uint32_t length) {
        for (uint32_t i = 0; i < length && Put(s[i]); ++i) {}
    }
    uint32_t End() {
        if (size) dest[n] = '\0';
        return n;
    }
};

// The packed text `src` (at most `length` bytes) appended whole characters at a time: a two-byte
// code is kept only whole.
void PutPacked(LocOut& out, const char* src, const LocalizerHistogram* histogram, size_t length = size_t(-1)) {
    const auto* end = reinterpret_cast<const uint8_t*>(src) + (length == size_t(-1) ? std::strlen(src) : length);
    for (const auto* p = reinterpret_cast<const uint8_t*>(src); p < end && *p; ++p) {
        const uint8_t b = *p;
        const bool lead = b >= 0x80 && histogram && !LocalizerManager::DisableWideStringHistogram &&
                          HistogramEntry(histogram, b) >= 1 && HistogramEntry(histogram, b) <= 127;
        if (lead && p + 1 < end && p[1]) {
            if (out.full || out.n + 2 >= out.size) {
                out.full = true;
                return;
            }
            out.Put(char(b));
            out.Put(char(*++p));
            continue;
        }
        if (!out.Put(char(b))) return;
    }
}

}  // namespace

bool LocalizerManager::Initialize(unsigned long defaultMaxCategories) {
    if (mLangPacks) Shutdown();
    mLangPacks = static_cast<LanguagePack*>(LocalizerAlloc(sizeof(LanguagePack) * kMaxLangPacks));
    mPriorityMap = static_cast<LanguagePackMap*>(LocalizerAlloc(sizeof(LanguagePackMap) * kMaxLangPacks));
    if (!mLangPacks || !mPriorityMap) {
        Shutdown();
        return false;
    }
    for (uint32_t i = 0; i < kMaxLangPacks; ++i) {
        LangPackDefault(mLangPacks[i]);
        mPriorityMap[i] = LanguagePackMap{-1, nullptr};
    }
    mDefaultMaxCategories = defaultMaxCategories;
    mTopLangPack = -1;
    return true;
}

void LocalizerManager::Shutdown() {
    RemoveAllDatabases();
    LocalizerFree(mLangPacks);
    LocalizerFree(mPriorityMap);
    mLangPacks = nullptr;
    mPriorityMap = nullptr;
    mTopLangPack = -1;
    mDeprecatedLangDBID = -1;
}

long LocalizerManager::FindLangPackMapIndex(long dbID) {
    if (!mPriorityMap || dbID < 0) return -1;
    for (long i = 0; i <= mTopLangPack; ++i)
        if (mPriorityMap[i].mDbID == dbID) return i;
    return -1;
}

long LocalizerManager::AddDatabase(int type, long maxCategories) {
    if (!mLangPacks || !mPriorityMap || mTopLangPack + 1 >= long(kMaxLangPacks)) return -1;
    long id = 0;
    for (long i = 0; i <= mTopLangPack; ++i)
        if (mPriorityMap[i].mDbID >= id) id = mPriorityMap[i].mDbID + 1;
    LanguagePack* pack = nullptr;
    for (uint32_t i = 0; i < kMaxLangPacks && !pack; ++i)
        if (mLangPacks[i].mMaxCategories == 0) pack = &mLangPacks[i];
    const unsigned long capacity = maxCategories > 0 ? static_cast<unsigned long>(maxCategories) : mDefaultMaxCategories;
    if (!pack || capacity == 0 || !LangPackInitialize(*pack, capacity)) return -1;
    ++mTopLangPack;
    if (type == 0) {
        for (long i = mTopLangPack; i > 0; --i) mPriorityMap[i] = mPriorityMap[i - 1];
        mPriorityMap[0] = LanguagePackMap{id, pack};
    } else {
        mPriorityMap[mTopLangPack] = LanguagePackMap{id, pack};
    }
    return id;
}

bool LocalizerManager::AddCategory(void* image, uint32_t size, long dbID) {
    const long index = FindLangPackMapIndex(dbID);
    if (index < 0 || !image) return false;
    constexpr uint32_t kHeader = sizeof(LocalizerChunk) + sizeof(LanguageChunkHeader);
    if (size < kHeader) return false;
    auto* bytes = static_cast<uint8_t*>(image);
    if (LocLoadLE32(bytes) != kStringCategoryChunkID) return false;
    // Everything is checked before anything is swapped, so a refused file stays as it was read.
    const uint32_t count = LocLoadLE32(bytes + 8), recordPos = LocLoadLE32(bytes + 12), stringPos = LocLoadLE32(bytes + 16);
    // A file shorter than its chunk is a cut one: its texts cannot all be there.
    const uint64_t chunk = LocLoadLE32(bytes + 4);
    if (chunk + sizeof(LocalizerChunk) > size || chunk < sizeof(LanguageChunkHeader)) return false;
    const uint64_t body = chunk;
    if (recordPos > body || uint64_t(count) * sizeof(LanguageStringRecord) > body - recordPos || stringPos > body) return false;
    if ((uintptr_t(bytes) + 8 + recordPos) % alignof(LanguageStringRecord) != 0) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (stringPos + LocLoadLE32(bytes + 8 + recordPos + 8 * uint64_t(i) + 4) >= body) return false;
    LanguagePack& pack = *mPriorityMap[index].mLangPack;
    LanguageFileInfo* slot = nullptr;
    for (uint32_t i = 0; i < pack.mMaxCategories && !slot; ++i)
        if (pack.mCategories[i].mNumberStringRecords == 0 && !pack.mCategories[i].mRecordTables) slot = &pack.mCategories[i];
    if (!slot) return false;
    for (uint32_t at = 0; at < 20; at += 4) LocSwapLE32(bytes + at);
    auto* header = reinterpret_cast<LanguageChunkHeader*>(bytes + sizeof(LocalizerChunk));
    std::memcpy(slot->mStringCategory, header->mStringCategory, sizeof slot->mStringCategory);
    slot->mStringCategory[sizeof slot->mStringCategory - 1] = '\0';
    auto* records = reinterpret_cast<LanguageStringRecord*>(bytes + 8 + recordPos);
    for (uint32_t i = 0; i < count; ++i) {
        LocSwapLE32(&records[i].mHash);
        LocSwapLE32(&records[i].mOffset);
    }
    slot->mRecordTables = records;
    slot->mPackedStringTables = reinterpret_cast<const char*>(bytes + 8 + stringPos);
    slot->mPackedStringTablesEnd = reinterpret_cast<const char*>(bytes + 8 + body);
    slot->mNumberStringRecords = count;
    ++pack.mCategoryCount;
    if (index == 0) SetupLanguageFormats();
    return true;
}

bool LocalizerManager::SetHistogram(void* image, uint32_t size, long dbID) {
    const long index = FindLangPackMapIndex(dbID);
    if (index < 0 || !image || size < sizeof(LocalizerChunk) + 4) return false;
    auto* bytes = static_cast<uint8_t*>(image);
    if (LocLoadLE32(bytes) != kHistogramChunkID || uintptr_t(bytes) % alignof(LocalizerHistogram) != 0) return false;
    const uint32_t entries = LocLoadLE32(bytes + 8);
    // Only the counted entries need be in the file; those past the count read as 0.
    if (entries > kMaxHistogramEntries || size < sizeof(LocalizerChunk) + 4 + 2 * entries) return false;
    if (uint64_t(LocLoadLE32(bytes + 4)) + sizeof(LocalizerChunk) > size) return false;  // cut
    for (uint32_t at = 0; at < 12; at += 4) LocSwapLE32(bytes + at);
    auto* histogram = reinterpret_cast<LocalizerHistogram*>(bytes + sizeof(LocalizerChunk));
    for (uint32_t i = 0; i < entries; ++i) LocSwapLE16(&histogram->mEntryTable[i]);
    mPriorityMap[index].mLangPack->mWideCharHistogram = histogram;
    return true;
}

bool LocalizerManager::RemoveAllDatabases() {
    if (!mLangPacks || !mPriorityMap) return false;
    for (long i = 0; i <= mTopLangPack; ++i) {
        if (mPriorityMap[i].mLangPack) LangPackShutdown(*mPriorityMap[i].mLangPack);
        mPriorityMap[i] = LanguagePackMap{-1, nullptr};
    }
    mTopLangPack = -1;
    return true;
}

void LocalizerManager::SetCurrentLanguage(long language, eLanguageType type) {
    mCurrentLanguage = language;
    mLanguageType = type;
    SetupLanguageFormats();
}

void LocalizerManager::SetupLanguageFormats() {
    SetupNumberFormat();
    SetupNumberOrderFormat();
    SetupTimeFormat();
    SetupClockFormat();
    SetupCurrencyFormat();
    SetupDateFormat();
    SetupSortingOrder();
}

void LocalizerManager::RegisterFormatPrefix(const char* prefix) {
    char* end = StringCopy(mFormatPrefix, sizeof mFormatPrefix, prefix ? prefix : "");
    mFormatPrefixLength = uint32_t(end - mFormatPrefix);
}

uint32_t LocalizerManager::StringHash(const char* label) {
    uint32_t h = 0xFFFFFFFFu;
    for (const auto* p = reinterpret_cast<const uint8_t*>(label ? label : ""); *p; ++p) h = h * 33u + *p;
    return h;
}

const char* LocalizerManager::SearchForString(uint32_t hash) {
    if (!mPriorityMap) return nullptr;
    for (long i = 0; i <= mTopLangPack; ++i) {
        const LanguagePack* pack = mPriorityMap[i].mLangPack;
        if (!pack) continue;
        for (uint32_t c = 0; c < pack->mMaxCategories; ++c)
            if (const char* text = SearchCategory(pack->mCategories[c], hash)) return text;
    }
    return nullptr;
}

const char* LocalizerManager::GetPackedString(uint32_t hash, bool useDefault) {
    if (mReplaceCallback) hash = mReplaceCallback(hash);
    if (const char* text = SearchForString(hash)) return text;
    if (!useDefault) return nullptr;
    if (mDefaultStringFormat.mString[0]) return mDefaultStringFormat.mString;
    const char* fallback = SearchForString(mDefaultStringFormat.mStringHash);
    return fallback ? fallback : "";
}

const char* LocalizerManager::GetPackedString(const char* label, bool useDefault) {
    return GetPackedString(StringHash(label), useDefault);
}

void LocalizerManager::GetPackedString(char* dest, uint32_t size, uint32_t hash, bool useDefault) {
    const char* text = GetPackedString(hash, useDefault);
    CopyPackedString(dest, size, text ? text : "");
}

const LocalizerHistogram* LocalizerManager::FrontHistogram() {
    return mPriorityMap && mTopLangPack >= 0 && mPriorityMap[0].mLangPack ? mPriorityMap[0].mLangPack->mWideCharHistogram
                                                                           : nullptr;
}

uint32_t LocalizerManager::StringLength(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }

char* LocalizerManager::StringCopy(char* dest, uint32_t size, const char* src) {
    if (!dest || size == 0) return dest;
    LocOut out{dest, size};
    out.Puts(src ? src : "", StringLength(src));
    out.End();
    return dest + out.n;
}

char* LocalizerManager::CopyPackedString(char* dest, uint32_t size, const char* src) {
    if (!dest || size == 0) return dest;
    LocOut out{dest, size};
    PutPacked(out, src ? src : "", FrontHistogram());
    out.End();
    return dest + out.n;
}

void LocalizerManager::PackedToUCS2(uint16_t* dest, int maximum, const char* packed) {
    if (!dest || maximum <= 0 || !mLangPacks) return;
    if (const LocalizerHistogram* histogram = FrontHistogram()) UnpackString(histogram, dest, maximum, packed);
    else AsciiToUCS2(dest, maximum, packed);
}

void LocalizerManager::UCS2ToPacked(char* dest, int maximum, const uint16_t* text) {
    if (!dest || maximum <= 0) return;
    if (const LocalizerHistogram* histogram = FrontHistogram()) PackString(histogram, dest, maximum, text);
}

void LocalizerManager::AsciiToUCS2(uint16_t* dest, int maximum, const char* text) {
    if (!dest || maximum <= 0) return;
    int n = 0;
    for (const char* p = text ? text : ""; *p && n + 1 < maximum; ++p) dest[n++] = uint16_t(int16_t(int8_t(*p)));
    dest[n] = 0;
}

bool LocalizerManager::UTF8ToUCS2(uint16_t* dest, int maximum, const char* text) {
    if (!dest || maximum <= 0) return false;
    bool valid = true;
    int n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
    const auto continuation = [](uint8_t b) { return (b & 0xC0) == 0x80; };
    while (*p && n + 1 < maximum) {
        const uint8_t b = *p;
        if (b < 0x80) {
            dest[n++] = b;
            ++p;
        } else if ((b & 0xE0) == 0xC0 && continuation(p[1])) {
            dest[n++] = uint16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if ((b & 0xF0) == 0xE0 && continuation(p[1]) && continuation(p[2])) {
            uint16_t c = uint16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (c >= 0xFF80) c &= 0xFF;
            dest[n++] = c;
            p += 3;
        } else {
            dest[n++] = b;
            ++p;
            valid = false;
        }
    }
    dest[n] = 0;
    return valid;
}

bool LocalizerManager::UnpackString(const LocalizerHistogram* histogram, uint16_t* dest, int maximum, const char* src) {
    if (!dest || maximum <= 0) return false;
    bool ok = true;
    int n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(src ? src : "");
    // The terminator always fits: a text is cut one character short of `maximum`.
    while (*p && n + 1 < maximum) {
        const uint8_t b = *p++;
        uint16_t c = b;
        if (b >= 0x80 && histogram && !DisableWideStringHistogram) {
            const uint16_t e = HistogramEntry(histogram, b);
            if (e >= 0x80) {
                c = e;
            } else if (e != 0) {
                const uint8_t next = *p;
                const uint32_t at = uint32_t(e) * 128 + next - 128;
                if (next < 0x80 || HistogramEntry(histogram, at) == 0) {
                    c = '_';
                    ok = false;
                    if (next >= 0x80) ++p;
                } else {
                    c = HistogramEntry(histogram, at);
                    ++p;
                }
            }
        }
        dest[n++] = c;
    }
    dest[n] = 0;
    return ok;
}

bool LocalizerManager::PackString(const LocalizerHistogram* histogram, char* dest, int maximum, const uint16_t* src) {
    if (!dest || maximum <= 0) return false;
    bool ok = true;
    int n = 0;
    const int room = maximum - 1;  // the terminator's byte is kept free
    const int32_t entries = histogram ? (histogram->mNumEntries > int32_t(kMaxHistogramEntries) ? int32_t(kMaxHistogramEntries)
                                                                                                : histogram->mNumEntries)
                                      : 0;
    static const uint16_t kNoText[1] = {0};
    for (const uint16_t* s = src ? src : kNoText; *s && n < room; ++s) {
        uint32_t c = *s;
        if (c >= 0xFF80) c -= 0xFF00;
        if (c < 0x80) {
            dest[n++] = char(c);
            continue;
        }
        if (DisableWideStringHistogram || !histogram) {
            if (c < 0x100) dest[n++] = char(c);
            else ok = false;
            continue;
        }
        int32_t g = 128;
        while (g < entries && histogram->mEntryTable[g] != c) ++g;
        if (g >= entries) {
            ok = false;
            continue;
        }
        if (g < 256) {
            dest[n++] = char(g);
            continue;
        }
        int32_t lead = 128;
        while (lead < 256 && HistogramEntry(histogram, uint32_t(lead)) != uint16_t(g / 128)) ++lead;
        if (lead == 256) {
            ok = false;
            continue;
        }
        if (n + 2 > room) break;  // the last pair does not fit whole: dropped
        dest[n++] = char(lead);
        dest[n++] = char(g % 128 + 128);
    }
    dest[n] = '\0';
    return ok;
}

uint32_t LocalizerManager::WritePrefix(char* dest, uint32_t size, bool prefix) {
    if (!prefix || size == 0) return 0;
    return uint32_t(StringCopy(dest, size, mFormatPrefix) - dest);
}

uint32_t LocalizerManager::FormatString(char* dest, uint32_t size, uint32_t hash, std::initializer_list<FormatArg> args) {
    return FormatString(dest, size, hash, args.begin(), uint32_t(args.size()));
}

uint32_t LocalizerManager::FormatString(char* dest, uint32_t size, uint32_t hash, const FormatArg* args, uint32_t count) {
    return FormatStringExplicit(dest, size, GetPackedString(hash, true), args, count);
}

uint32_t LocalizerManager::FormatStringExplicit(char* dest, uint32_t size, const char* format, const FormatArg* args,
                                                uint32_t count) {
    if (!dest || size == 0) return 0;
    dest[0] = '\0';
    if (!format || count > kMaxFormatArguments) return 0;
    struct Placeholder {
        uint32_t start, length;
        int index;
        char type;
        int decimals;
        const FormatArg* arg;
    } found[kMaxFormatPlaceholders];
    uint32_t placeholders = 0;
    const uint32_t length = StringLength(format);
    for (uint32_t i = 0; i < length && placeholders < kMaxFormatPlaceholders; ++i) {
        if (format[i] != '{') continue;
        if (format[i + 1] == '{') continue;  // the first of two is a literal brace
        const char* close = std::strchr(format + i, '}');
        if (!close) break;
        const uint32_t span = uint32_t(close - (format + i)) + 1;
        // "{i:t}" or "{i:t.n}"; any other braced text is copied as it stands.
        const char* in = format + i + 1;
        const bool shaped = span >= 5 && in[0] >= '0' && in[0] <= '9' && in[1] == ':' && in[2] != '}' &&
                            (span == 5 || (span == 7 && in[3] == '.' && in[4] >= '0' && in[4] <= '9'));
        if (!shaped) continue;
        found[placeholders++] = Placeholder{i, span, in[0] - '0', in[2], span == 7 ? in[4] - '0' : -1, nullptr};
        i += span - 1;
    }
    // Arguments in order of index; an index no placeholder uses takes none.
    uint32_t next = 0;
    for (int index = 0; index <= 9; ++index) {
        const Placeholder* first = nullptr;
        for (uint32_t k = 0; k < placeholders && !first; ++k)
            if (found[k].index == index) first = &found[k];
        if (!first) continue;
        if (next >= count) return 0;
        const FormatArg& arg = args[next++];
        const char t = first->type;
        const FormatArg::Kind wanted = t == 'd' || t == 'h' ? FormatArg::kInt : t == 'f' || t == '$' ? FormatArg::kDouble
                                                                                                     : FormatArg::kText;
        if (arg.mKind != wanted) return 0;
        for (uint32_t k = 0; k < placeholders; ++k)
            if (found[k].index == index && found[k].type == t) found[k].arg = &arg;
    }
    LocOut out{dest, size};
    out.n = WritePrefix(dest, size, true);
    const LocalizerHistogram* histogram = FrontHistogram();
    uint32_t k = 0;
    for (uint32_t i = 0; i < length;) {
        if (k == placeholders || found[k].start != i) {
            // The literal run up to the next placeholder, whole characters at a time.
            const uint32_t stop = k < placeholders ? found[k].start : length;
            PutPacked(out, format + i, histogram, stop - i);
            i = stop;
            continue;
        }
        const Placeholder& p = found[k++];
        i += p.length;
        if (!p.arg) continue;
        char number[64];
        switch (p.type) {
        case 'd':
            FormatNumber(number, sizeof number, p.arg->mInt, false);
            out.Puts(number, StringLength(number));
            break;
        case 'f':
            FormatNumber(number, sizeof number, float(p.arg->mDouble), false, p.decimals < 0 ? 3 : unsigned(p.decimals));
            out.Puts(number, StringLength(number));
            break;
        case '$':
            FormatCurrency(number, sizeof number, float(p.arg->mDouble), false);
            out.Puts(number, StringLength(number));
            break;
        case 'h': PutPacked(out, GetPackedString(uint32_t(p.arg->mInt), true), histogram); break;
        case '~': PutPacked(out, GetPackedString(p.arg->mText, true), histogram); break;
        default: PutPacked(out, p.arg->mText, histogram); break;
        }
    }
    return out.End();
}

uint32_t LocalizerManager::FormatNumber(char* dest, uint32_t size, long value, bool prefix) {
    if (!dest || size == 0) return 0;
    char digits[64];
    int at = sizeof digits;
    digits[--at] = '\0';
    // The magnitude as unsigned so the most negative value has one too.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    const int group = mLanguageDetails.mNumberFormatting.mGroupLength;
    int inGroup = 0;
    do {
        if (group > 0 && inGroup == group) {
            digits[--at] = mLanguageDetails.mNumberFormatting.mGroupChar;
            inGroup = 0;
        }
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude);
    if (value < 0) digits[--at] = '-';
    LocOut out{dest, size};
    out.n = WritePrefix(dest, size, prefix);
    out.Puts(digits + at, StringLength(digits + at));
    return out.End();
}

uint32_t LocalizerManager::FormatNumber(char* dest, uint32_t size, float value, bool prefix, unsigned long decimals) {
    const auto& f = mLanguageDetails.mNumberFormatting;
    return FormatNumberInternal(dest, size, value, prefix, f.mGroupChar, f.mGroupLength, f.mDecimalChar, decimals);
}

uint32_t LocalizerManager::FormatNumberInternal(char* dest, uint32_t size, double x, bool prefix, char groupChar,
                                                int groupLength, char decimalChar, unsigned long decimals) {
    if (!dest || size == 0) return 0;
    if (!std::isfinite(x)) x = 0;
    const bool negative = x < 0;
    if (negative) x = -x;
    if (x > 1e18) x = 1e18;  // keeps the digits inside the working buffer
    if (decimals > 9) decimals = 9;
    double power = 1;
    int exponent = 0;
    while (x > power) power *= 10, ++exponent;
    if (x < power) power /= 10, --exponent;
    char digits[72];
    int n = 0;
    digits[n++] = '0';  // room for a carry out of the first digit
    const int first = n;
    for (int e = exponent; e >= 0; --e, power /= 10) {
        int digit = int(x / power);
        digit = digit < 0 ? 0 : digit > 9 ? 9 : digit;
        x -= digit * power;
        const int toCome = e + 1;
        if (groupLength > 0 && n > first && toCome % groupLength == 0) digits[n++] = groupChar;
        digits[n++] = char('0' + digit);
    }
    if (n == first) digits[n++] = '0';
    if (decimals) {
        digits[n++] = decimalChar;
        for (unsigned long d = 0; d < decimals; ++d) {
            x *= 10;
            int digit = int(x);
            digit = digit < 0 ? 0 : digit > 9 ? 9 : digit;
            x -= digit;
            digits[n++] = char('0' + digit);
        }
    }
    bool leading = false;
    if (10 * x >= 5) {
        int i = n - 1;
        for (; i >= first; --i) {
            if (digits[i] < '0' || digits[i] > '9') continue;  // decimal and group chars
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            ++digits[i];
            break;
        }
        if (i < first) {
            digits[0] = '1';
            leading = true;
        }
    }
    LocOut out{dest, size};
    out.n = WritePrefix(dest, size, prefix);
    if (negative) out.Put('-');
    // A carry into a new first digit also starts a new group when the groups are full.
    if (leading) {
        out.Put('1');
        int counted = 0;
        for (int i = first; i < n; ++i) {
            if (digits[i] == decimalChar && decimals) break;
            if (digits[i] >= '0' && digits[i] <= '9') ++counted;
        }
        if (groupLength > 0 && counted % groupLength == 0) out.Put(groupChar);
    }
    out.Puts(digits + first, uint32_t(n - first));
    return out.End();
}

uint32_t LocalizerManager::FormatCurrency(char* dest, uint32_t size, float amount, bool prefix) {
    if (!dest || size == 0) return 0;
    const auto& c = mLanguageDetails.mCurrencyFormatting;
    LocOut out{dest, size};
    out.n = WritePrefix(dest, size, prefix);
    if (amount < 0 && std::isfinite(amount)) out.Put('-'), amount = -amount;
    if (c.mDollarSymbolBefore) out.Puts(c.mDollarSymbol, StringLength(c.mDollarSymbol));
    char number[64];
    FormatNumberInternal(number, sizeof number, amount, false, c.mGroupChar, c.mGroupLength, c.mDecimalChar,
                         c.mDecimalWanted ? 2 : 0);
    out.Puts(number, StringLength(number));
    if (!c.mDollarSymbolBefore) out.Puts(c.mDollarSymbol, StringLength(c.mDollarSymbol));
    return out.End();
}

uint32_t LocalizerManager::FormatDate(char* dest, uint32_t size, long day, long month, long year, bool prefix) {
    if (!dest || size == 0) return 0;
    const auto& d = mLanguageDetails.mDateFormatting;
    char date[sizeof mDateFormatBuffer];
    std::memcpy(date, mDateFormatBuffer, sizeof date);
    date[sizeof date - 1] = '\0';
    const int length = int(StringLength(date));
    const auto field = [&](signed char index, signed char count, char separator, long value) {
        if (index < 0 || count <= 0 || index + count > length) return;
        if (separator && index + count < length) date[index + count] = separator;
        IntToString(date + index, value, count, true);
    };
    field(d.mDayIndex, d.mDaySize, d.mDaySeparator, day);
    field(d.mMonthIndex, d.mMonthSize, d.mMonthSeparator, month);
    field(d.mYearIndex, d.mYearSize, d.mYearSeparator, year);
    LocOut out{dest, size};
    out.n = WritePrefix(dest, size, prefix);
    out.Puts(date, uint32_t(length));
    return out.End();
}

uint32_t LocalizerManager::FormatTime(char* dest, uint32_t size, long hours, long minutes, long seconds, long fraction,
                                      bool prefix, long flags) {
    return BuildTimeFormatString(dest, size, mLanguageDetails.mTimeFormatting, hours, minutes, seconds, fraction, prefix,
                                 flags);
}

uint32_t LocalizerManager::BuildTimeFormatString(char* dest, uint32_t size, const TimeFormatInfo& info, long hours,
                                                 long minutes, long seconds, long fraction, bool prefix, long flags) {
    if (!dest || size == 0) return 0;
    char buffer[30];
    LocOut out{buffer, sizeof buffer};
    out.n = WritePrefix(buffer, sizeof buffer, prefix);
    if (info.always_show_sign || (flags & 2)) out.Put(flags & 1 ? '-' : '+');
    else if (flags & 1) out.Put('-');
    const auto number = [&](long value, int width) {
        if (value < 0) value = -value;
        char digits[24];
        int count = CountDigits(value);
        if (count < width) count = width;
        if (count > int(sizeof digits)) count = sizeof digits;
        IntToString(digits, value, count, true);
        out.Puts(digits, uint32_t(count));
    };
    bool shown = false;
    if (info.hour_digits_count > 0 && (hours != 0 || (flags & 4))) {
        number(hours, info.hour_digits_count);
        if (info.hour_min_sep_char) out.Put(info.hour_min_sep_char);
        shown = true;
    }
    if (info.min_digits_count > 0 && (minutes != 0 || shown)) {
        number(minutes, shown ? 2 : info.min_digits_count);
        if (info.min_sec_sep_char) out.Put(info.min_sec_sep_char);
        shown = true;
    }
    if (info.sec_digits_count > 0 && (seconds != 0 || fraction != 0 || shown)) {
        number(seconds, shown ? 2 : info.sec_digits_count);
        shown = true;
    }
    if (info.frac_digits_count > 0 && (hours == 0 || (flags & 4)) && (fraction != 0 || shown) && !(flags & 16)) {
        if (info.sec_frac_sep_char) out.Put(info.sec_frac_sep_char);
        char digits[16];
        const int count = info.frac_digits_count > 16 ? 16 : info.frac_digits_count;
        DecimalToString(digits, fraction < 0 ? -fraction : fraction, count);
        out.Puts(digits, uint32_t(count));
    }
    out.End();
    return uint32_t(StringCopy(dest, size, buffer) - dest);
}

int LocalizerManager::CountDigits(long value) {
    unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    int n = 0;
    for (; v; v /= 10) ++n;
    return n;
}

void LocalizerManager::IntToString(char* dest, long value, int length, bool zeroPad) {
    if (!dest || length <= 0) return;
    unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    for (int i = length - 1; i >= 0; --i) {
        const bool leadingZero = v == 0 && i < length - 1;
        dest[i] = leadingZero && !zeroPad ? ' ' : char('0' + v % 10);
        v /= 10;
    }
}

void LocalizerManager::DecimalToString(char* dest, long value, int digits) {
    if (!dest || digits <= 0) return;
    if (value < 0) value = -value;
    char all[24];
    int count = 0;
    if (value < 10) {
        all[count++] = '0';
        all[count++] = char('0' + value);
    } else {
        char reversed[24];
        int r = 0;
        for (long v = value; v; v /= 10) reversed[r++] = char('0' + v % 10);
        while (r) all[count++] = reversed[--r];
    }
    for (int i = 0; i < digits; ++i) dest[i] = i < count ? all[i] : '0';
    if (count > digits && all[digits] >= '5') {
        // The carry runs left; one out of the first digit keeps the field at its largest value.
        int i = digits - 1;
        while (i >= 0 && dest[i] == '9') dest[i--] = '0';
        if (i >= 0) ++dest[i];
        else
            for (int k = 0; k < digits; ++k) dest[k] = '9';
    }
}

const char* LocalizerManager::SlotText(const FormattingString& slot, const char* fallback) {
    if (mLanguageType == eLANGUAGE_TYPE_LABELS) return fallback;
    if (slot.mString[0]) return slot.mString;
    const char* text = slot.mStringHash ? SearchForString(slot.mStringHash) : nullptr;
    return text && text[0] ? text : fallback;
}

void LocalizerManager::SetupNumberFormat() {
    const char* text = SlotText(mNumberStringFormat, "XXX,XXX.XX");
    auto& f = mLanguageDetails.mNumberFormatting;
    f.mDecimalChar = f.mGroupChar = '-';
    f.mGroupLength = -1;
    bool groupSet = false;
    for (int i = 0; text[i] && i < 127; ++i) {
        if (!IsNumberSeparator(uint8_t(text[i]))) continue;
        if (f.mGroupLength < 0) f.mGroupLength = (signed char)(i);
        if (!groupSet) f.mGroupChar = text[i], groupSet = true;
        else f.mDecimalChar = text[i];
    }
}

void LocalizerManager::SetupNumberOrderFormat() {
    const char* text = SlotText(mNumberOrderStringFormat, "#X");
    auto& f = mLanguageDetails.mNumberOrderFormatting;
    std::memset(f.mNumberSymbol, 0, sizeof f.mNumberSymbol);
    if (text[0] == 'X') {
        StringCopy(f.mNumberSymbol, sizeof f.mNumberSymbol, text + 1);
        f.mSymbolBeforeNumber = 0;
    } else {
        const uint32_t length = StringLength(text);
        const uint32_t keep = length ? length - 1 : 0;
        for (uint32_t i = 0; i < keep && i + 1 < sizeof f.mNumberSymbol; ++i) f.mNumberSymbol[i] = text[i];
        f.mSymbolBeforeNumber = 1;
    }
}

void LocalizerManager::SetupTimeFormat() {
    const char* text = SlotText(mTimeStringFormat, "hh:mm:ss.ff");
    TimeFormatInfo& t = mLanguageDetails.mTimeFormatting;
    t.Default();
    char last = 0;  // the token before: 'h', 'm', 's', 'f', '-', or 0 after a separator
    for (int i = 0; text[i];) {
        const char c = text[i];
        if (c == 'h' || c == 'm' || c == 's' || c == 'f') {
            int run = 0;
            while (text[i] == c) ++run, ++i;
            const uint8_t count = uint8_t(run > 9 ? 9 : run);
            (c == 'h' ? t.hour_digits_count : c == 'm' ? t.min_digits_count : c == 's' ? t.sec_digits_count : t.frac_digits_count) =
                count;
            last = c;
            continue;
        }
        ++i;
        if (c == '+') {
            t.always_show_sign = 1;
            last = '-';
            continue;
        }
        if (c == '-') {
            last = '-';
            continue;
        }
        if (last == 'h') t.hour_min_sep_char = c;
        else if (last == 'm') t.min_sec_sep_char = c;
        else if (last == 's') t.sec_frac_sep_char = c;
        else if (last == '-') t.sign_hour_sep_char = c;
        last = 0;
    }
}

void LocalizerManager::SetupClockFormat() {
    const char* text = SlotText(mClockStringFormat, "hh:mm");
    auto& c = mLanguageDetails.mClockFormatting;
    c = {};
    c.mHourIndex = c.mMinuteIndex = -1;
    std::memset(mClockFormatBuffer, 0, sizeof mClockFormatBuffer);
    int n = 0;
    for (int i = 0; text[i] && n + 1 < int(sizeof mClockFormatBuffer); ++i) {
        const char ch = text[i];
        if ((ch == 'h' || ch == 'H') && c.mHourSize < 2) {
            if (c.mHourIndex < 0) c.mHourIndex = (signed char)(n);
            ++c.mHourSize;
            if (ch == 'H') c.m24HourFormat = 1;
            mClockFormatBuffer[n++] = '-';
            if (text[i + 1] != 'h' && text[i + 1] != 'H') c.mHourSeparator = text[i + 1];
        } else if (ch == 'm') {
            if (c.mMinuteIndex < 0) c.mMinuteIndex = (signed char)(n);
            ++c.mMinuteSize;
            mClockFormatBuffer[n++] = '-';
        } else if (ch == ':' || ch == '.' || ch == ',' || ch == 'h' || ch == '\'' || ch == '"') {
            mClockFormatBuffer[n++] = ch;
        }
    }
}

void LocalizerManager::SetupCurrencyFormat() {
    const char* text = SlotText(mCurrencyStringFormat, "$XXX,XXX.XX");
    auto& c = mLanguageDetails.mCurrencyFormatting;
    std::memset(c.mDollarSymbol, 0, sizeof c.mDollarSymbol);
    c.mGroupChar = '-';
    c.mGroupLength = 3;
    c.mDecimalChar = '-';
    c.mDecimalWanted = 0;
    c.mDollarSymbolBefore = 0;
    const char* firstX = std::strchr(text, 'X');
    const int symbolLength = firstX ? int(firstX - text) : int(StringLength(text));
    if (symbolLength > 0) {
        for (int i = 0; i < symbolLength && i + 1 < int(sizeof c.mDollarSymbol); ++i) c.mDollarSymbol[i] = text[i];
        c.mDollarSymbolBefore = 1;
    }
    if (!firstX) return;
    int xs = 0, groupAt = -1;
    for (int i = symbolLength; text[i]; ++i) {
        if (text[i] == 'X') {
            ++xs;
            continue;
        }
        if (groupAt < 0 && c.mGroupChar == '-' && xs >= 1 && xs <= 7 && IsNumberSeparator(uint8_t(text[i]))) {
            c.mGroupChar = text[i];
            c.mGroupLength = (signed char)(i - symbolLength);
            groupAt = i;
            continue;
        }
        if (!c.mDollarSymbolBefore && xs >= 6) {
            StringCopy(c.mDollarSymbol, sizeof c.mDollarSymbol, text + i);
            break;
        }
    }
}

void LocalizerManager::SetupDateFormat() {
    const char* text = SlotText(mDateStringFormat, "dd/MM/yyyy");
    auto& d = mLanguageDetails.mDateFormatting;
    d = {};
    d.mDayIndex = d.mMonthIndex = d.mYearIndex = -1;
    std::memset(mDateFormatBuffer, 0, sizeof mDateFormatBuffer);
    int n = 0;
    for (int i = 0; text[i] && n + 1 < int(sizeof mDateFormatBuffer); ++i) {
        const char ch = text[i];
        signed char *index = nullptr, *count = nullptr;
        char* separator = nullptr;
        if (ch == 'd') index = &d.mDayIndex, count = &d.mDaySize, separator = &d.mDaySeparator;
        else if (ch == 'M') index = &d.mMonthIndex, count = &d.mMonthSize, separator = &d.mMonthSeparator;
        else if (ch == 'y') index = &d.mYearIndex, count = &d.mYearSize, separator = &d.mYearSeparator;
        if (index) {
            if (*index < 0) *index = (signed char)(n);
            ++*count;
            if (text[i + 1] != ch) *separator = text[i + 1];
            mDateFormatBuffer[n++] = '0';
        } else if (ch == '/' || ch == '.' || ch == '-') {
            mDateFormatBuffer[n++] = ch;
        }
    }
}

void LocalizerManager::SetupSortingOrder() {
    const char* text =
        SlotText(mSortOrderStringFormat, "_-!@#$%^&*()0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    CopyPackedString(mSortOrderStringPacked, sizeof mSortOrderStringPacked, text);
    UnpackString(FrontHistogram(), mSortOrderStringUCS2, 512, mSortOrderStringPacked);
}

}  // namespace Qe::Localizer
