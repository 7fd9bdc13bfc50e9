#include "ztbigfile/Big.h"

#include <cstring>

#include "ztfilesystem/FileSystem.h"

namespace zt::core {

namespace {

uint64_t ReadBE(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

// The offset width of a named header's width character; 0 when it is not one.
uint32_t NamedWidth(uint8_t c) {
    if (c >= '1' && c <= '8') return uint32_t(c - '0');
    return c == 'F' ? 4 : 0;
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

constexpr uint32_t kNamedFixed = 16;
constexpr uint32_t kCompactFixed = 6;

}  // namespace

const char* Big::CheckText(eCheck result) {
    switch (result) {
    case eCheck::kOk: return "no error";
    case eCheck::kUnknownKind: return "not an archive (bad signature or width character)";
    case eCheck::kHeaderTooSmall: return "the header is smaller than its fixed fields";
    case eCheck::kHeaderPastImage: return "the header runs past the end of the file";
    case eCheck::kEntryPastHeader: return "an entry runs past the end of the header";
    case eCheck::kCountTooLarge: return "the entry count does not fit in the header";
    case eCheck::kEntryPastArchive: return "an entry lies past the end of the archive";
    case eCheck::kCountTooSmall: return "the header holds more entries than its entry count";
    }
    return "unknown error";
}

BigfileType Big::GetHeaderType(const void* image, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(image);
    if (!p || size < 2) return BFTYPE_UNKNOWN;
    if (p[0] == 0xC0 && p[1] == 0xFB) return BFTYPE_24;
    if (size < 4) return BFTYPE_UNKNOWN;
    if (p[0] == 'B' && p[1] == 'I' && p[2] == 'G') return NamedWidth(p[3]) ? BFTYPE_N : BFTYPE_UNKNOWN;
    if (std::memcmp(p, "Viv4", 4) == 0) return BFTYPE_HASH16;
    return BFTYPE_UNKNOWN;
}

uint32_t Big::GetHeaderSize(const void* image, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(image);
    switch (GetHeaderType(image, size)) {
    case BFTYPE_N:
    case BFTYPE_HASH16: return size >= 16 ? uint32_t(ReadBE(p + 12, 4)) : 0;
    case BFTYPE_24: return size >= 4 ? uint32_t(ReadBE(p + 2, 2)) + 4 : 0;
    default: return 0;
    }
}

void Big::SetFile(const void* data, const void* header, uint32_t size) {
    mBigFileData = data;
    mBigFileHeader = header ? header : data;
    mSize = data ? size : 0;
}

uint32_t Big::GetCount() const {
    const uint8_t* p = Data();
    switch (GetHeaderType(mBigFileHeader, mSize)) {
    case BFTYPE_N:
    case BFTYPE_HASH16: return mSize >= 12 ? uint32_t(ReadBE(p + 8, 4)) : 0;
    case BFTYPE_24: return mSize >= 6 ? uint32_t(ReadBE(p + 4, 2)) : 0;
    default: return 0;
    }
}

bool Big::GetLayout(Layout& layout) const {
    const uint8_t* p = Data();
    BigfileType type = GetHeaderType(mBigFileData, mSize);
    if (type == BFTYPE_N) layout = {kNamedFixed, 0, NamedWidth(p[3]), NamedWidth(p[3]) < 4 ? NamedWidth(p[3]) : 4};
    else if (type == BFTYPE_24) layout = {kCompactFixed, 0, 3, 3};
    else return false;
    uint32_t headerSize = GetHeaderSize(mBigFileData, mSize);
    uint32_t end = headerSize < mSize ? headerSize : mSize;
    if (end < layout.first) end = layout.first;  // no entries
    layout.end = end;
    uint32_t version;
    uint32_t suffix = GetDebugInfo(&version);
    if (suffix && layout.end - suffix >= layout.first) layout.end -= suffix;
    return true;
}

bool Big::ReadEntry(const Layout& layout, uint32_t at, uint64_t& offset, uint64_t& size, const char*& name,
                    uint32_t& next) const {
    const uint8_t* p = Data();
    uint32_t fields = layout.offsetWidth + layout.sizeWidth;
    if (at >= layout.end || layout.end - at <= fields) return false;
    const uint8_t* text = p + at + fields;
    const void* zero = std::memchr(text, 0, layout.end - at - fields);
    if (!zero) return false;
    offset = ReadBE(p + at, layout.offsetWidth);
    size = ReadBE(p + at + layout.offsetWidth, layout.sizeWidth);
    name = reinterpret_cast<const char*>(text);
    next = uint32_t(static_cast<const uint8_t*>(zero) - p) + 1;
    return true;
}

Big::eCheck Big::Check(uint64_t archiveSize) const {
    const uint8_t* p = Data();
    BigfileType type = GetHeaderType(mBigFileData, mSize);
    if (type == BFTYPE_UNKNOWN) return eCheck::kUnknownKind;
    uint32_t fixed = type == BFTYPE_24 ? kCompactFixed : kNamedFixed;
    if (mSize < fixed) return eCheck::kHeaderPastImage;
    uint32_t headerSize = GetHeaderSize(mBigFileData, mSize);
    if (headerSize < fixed) return eCheck::kHeaderTooSmall;
    if (headerSize > mSize) return eCheck::kHeaderPastImage;
    auto inArchive = [archiveSize](uint64_t offset, uint64_t size) {
        return offset <= archiveSize && size <= archiveSize - offset;
    };
    uint64_t count = GetCount();
    if (type == BFTYPE_HASH16) {
        if (kNamedFixed + count * kHashedEntrySize > headerSize) return eCheck::kCountTooLarge;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = p + kNamedFixed + i * kHashedEntrySize;
            if (!inArchive(ReadBE(e, 4), ReadBE(e + 4, 4))) return eCheck::kEntryPastArchive;
        }
        return eCheck::kOk;
    }
    Layout layout;
    GetLayout(layout);
    uint64_t walked = 0;
    uint32_t at = layout.first;
    while (at < layout.end && walked < count) {
        uint64_t offset, size;
        const char* name;
        uint32_t next;
        if (!ReadEntry(layout, at, offset, size, name, next)) break;
        if (!inArchive(offset, size)) return eCheck::kEntryPastArchive;
        ++walked;
        at = next;
    }
    // After the counted entries only zero padding may follow.
    bool padding = true;
    for (uint32_t i = at; i < layout.end && padding; ++i) padding = p[i] == 0;
    if (walked < count) return padding ? eCheck::kCountTooLarge : eCheck::kEntryPastHeader;
    return padding ? eCheck::kOk : eCheck::kCountTooSmall;
}

const char* Big::LocateEntry(const char* name, uint32_t index, uint64_t* offset, uint64_t* size,
                             const uint8_t** entryCursor, int32_t* indexCursor) const {
    auto result = [&](uint64_t o, uint64_t s, const uint8_t* entry, int32_t i, const char* n) {
        if (offset) *offset = o;
        if (size) *size = s;
        if (entryCursor) *entryCursor = entry;
        if (indexCursor) *indexCursor = i;
        return n;
    };
    Layout layout;
    if (!GetLayout(layout)) return result(0, 0, nullptr, 0, nullptr);
    const uint8_t* p = Data();
    uint32_t at = layout.first;
    uint32_t i = 0;
    const uint32_t count = GetCount();
    if (!name && entryCursor && indexCursor && *entryCursor && *indexCursor >= 1 && uint32_t(*indexCursor) <= index &&
        *entryCursor >= p + layout.first && *entryCursor < p + layout.end) {
        at = uint32_t(*entryCursor - p);
        i = uint32_t(*indexCursor);
    }
    while (at < layout.end && i < count) {
        uint64_t o, s;
        const char* n;
        uint32_t next;
        if (!ReadEntry(layout, at, o, s, n, next)) break;
        bool match = name ? filesys::StringNoCaseCompare(n, name) == 0 : i == index;
        if (match) return result(o, s, p + at, int32_t(i), n);
        at = next;
        ++i;
    }
    return result(0, 0, nullptr, 0, nullptr);
}

bool Big::GetHashedEntry(uint32_t index, uint64_t* offset, uint64_t* storedSize, uint64_t* unpackedSize,
                         uint32_t* hash) const {
    if (GetHeaderType(mBigFileHeader, mSize) != BFTYPE_HASH16) return false;
    uint32_t headerSize = GetHeaderSize(mBigFileData, mSize);
    uint32_t end = headerSize < mSize ? headerSize : mSize;
    uint64_t at = kNamedFixed + uint64_t(index) * kHashedEntrySize;
    if (index >= GetCount() || at + kHashedEntrySize > end) return false;
    const uint8_t* e = Data() + at;
    if (offset) *offset = ReadBE(e, 4);
    if (storedSize) *storedSize = ReadBE(e + 4, 4);
    if (unpackedSize) *unpackedSize = ReadBE(e + 8, 4);
    if (hash) *hash = uint32_t(ReadBE(e + 12, 4));
    return true;
}

bool Big::FindFileByHash(uint32_t hash, uint64_t* offset, uint64_t* size, uint64_t* storedSize, int32_t* index) const {
    uint32_t i = index && *index > 0 ? uint32_t(*index) : 0;
    uint64_t o, stored, unpacked;
    uint32_t h;
    for (; GetHashedEntry(i, &o, &stored, &unpacked, &h); ++i) {
        if (h != hash) continue;
        if (offset) *offset = o;
        if (size) *size = unpacked ? unpacked : stored;
        if (storedSize) *storedSize = stored;
        if (index) *index = int32_t(i);
        return true;
    }
    if (offset) *offset = 0;
    if (size) *size = 0;
    if (storedSize) *storedSize = 0;
    if (index) *index = -1;
    return false;
}

const char* Big::GetName(uint32_t index, char* text, size_t textSize) const {
    if (!text || textSize == 0) return nullptr;
    text[0] = '\0';
    const char* name = LocateEntry(nullptr, index, nullptr, nullptr, nullptr, nullptr);
    if (!name || std::strlen(name) >= textSize) return nullptr;
    std::strcpy(text, name);
    return text;
}

uint32_t Big::GetDebugInfo(uint32_t* version) const {
    if (version) *version = 0;
    BigfileType type = GetHeaderType(mBigFileData, mSize);
    if (type != BFTYPE_N && type != BFTYPE_24) return 0;
    uint32_t headerSize = GetHeaderSize(mBigFileData, mSize);
    uint32_t fixed = type == BFTYPE_24 ? kCompactFixed : kNamedFixed;
    // Only a suffix inside the entry area counts: the fixed fields are never a tag.
    if (headerSize > mSize || headerSize < fixed + kVersionSuffixSize) return 0;
    const uint8_t* s = Data() + headerSize - kVersionSuffixSize;
    if (!IsLetter(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2]) || !IsDigit(s[3])) return 0;
    if (version) *version = uint32_t(100 * (s[1] - '0') + 10 * (s[2] - '0') + (s[3] - '0'));
    return kVersionSuffixSize;
}

}  // namespace zt::core
