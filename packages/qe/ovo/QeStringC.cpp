#include "ovo/QeStringC.h"

#include <cstring>

#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/Stdc.h"

namespace stdc = zt::core::stdc;

namespace {

// Count 257 so that no handle ever takes the shared empty buffer to a private edit in place.
StringDataC s_EmptyInternalData[2] = {{257, 0, 0, 0}, {0, 0, 0, 0}};  // the second entry is the text ""

constexpr uint32_t kBufferOverhead = sizeof(StringDataC) + 1;  // header and terminator

int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

StringDataC* QeStringC::EmptyData() { return &s_EmptyInternalData[0]; }

bool QeStringC::IsFixed(const StringDataC* data) {
    auto* d = reinterpret_cast<const DebugDataC*>(data);
    return data == EmptyData() || (d >= sStringPoolData && d < sStringPoolData + SC_LAST);
}

// A buffer for n bytes takes (n + 12) rounded down to 4 bytes; what the rounding leaves above
// n is capacity too.
StringDataC* QeStringC::AllocBuffer(int capacity) {
    if (capacity <= 0) return EmptyData();
    if (uint32_t(capacity) > kMaxLength || !gpNonGCPoolManager) return nullptr;
    uint32_t bytes = (uint32_t(capacity) + 12u) & ~3u;
    if (bytes - kBufferOverhead > kMaxLength) bytes = kMaxLength + kBufferOverhead;
    auto* data = static_cast<StringDataC*>(gpNonGCPoolManager->Allocate(bytes));
    if (!data) return nullptr;
    data->m_uRefCount = 1;
    data->m_uSize = 0;
    data->m_uMaxSize = uint16_t(bytes - kBufferOverhead);
    data->m_uHash = 0;
    data->Text()[0] = 0;
    return data;
}

void QeStringC::ReleaseBuffer(StringDataC* data) {
    if (IsFixed(data)) {
        if (data != EmptyData() && data->m_uRefCount > 1) --data->m_uRefCount;
        return;
    }
    if (--data->m_uRefCount == 0) gpNonGCPoolManager->Deallocate(data, data->m_uMaxSize + kBufferOverhead);
}

// A full share count gets a private copy rather than a wrapped count.
void QeStringC::Share(StringDataC* data) {
    if (data == m_pData) return;
    if (data == EmptyData()) {
        ReleaseBuffer(m_pData);
        m_pData = data;
        return;
    }
    if (data->m_uRefCount == 0xFFFF) {
        QeStringC copy;
        if (copy.SetText(data->Text(), data->m_uSize)) {
            copy.m_pData->m_uHash = data->m_uHash;
            Share(copy.m_pData);
        }
        return;
    }
    ++data->m_uRefCount;  // counted before the old one goes: self-assignment through aliases is safe
    ReleaseBuffer(m_pData);
    m_pData = data;
}

QeStringC::QeStringC() : m_pData(EmptyData()) {}

QeStringC::QeStringC(const char* text) : m_pData(EmptyData()) {
    if (text && *text) SetText(text, int(stdc::StringLength(text)));
}

QeStringC::QeStringC(const QeStringC& other) : m_pData(EmptyData()) { Share(other.m_pData); }

QeStringC::QeStringC(int capacity) : m_pData(EmptyData()) {
    if (StringDataC* data = AllocBuffer(capacity)) m_pData = data;
}

QeStringC::QeStringC(char c, int count) : m_pData(EmptyData()) {
    if (count > 0 && ChangeBuffer(count, 0, 0, false, 0)) {
        std::memset(m_pData->Text(), c, size_t(count));
        m_pData->Text()[count] = 0;
        m_pData->m_uSize = uint16_t(count);
    }
}

QeStringC::~QeStringC() { ReleaseBuffer(m_pData); }

QeStringC& QeStringC::operator=(const QeStringC& other) {
    Share(other.m_pData);
    return *this;
}

QeStringC& QeStringC::operator=(const char* text) {
    if (!text || !*text) {
        Clear();
    } else {
        QeStringC fresh(text);
        Share(fresh.m_pData);
    }
    return *this;
}

void QeStringC::InitFromBuffer(DebugDataC* buffer) {
    ReleaseBuffer(m_pData);
    m_pData = buffer;
}

bool QeStringC::IsEmpty() const { return m_pData == EmptyData(); }

bool QeStringC::SetText(const char* text, int length) {
    if (length < 0 || uint32_t(length) > kMaxLength) return false;
    StringDataC* data = AllocBuffer(length);
    if (!data) return false;
    if (length) {
        std::memcpy(data->Text(), text, size_t(length));
        data->Text()[length] = 0;
        data->m_uSize = uint16_t(length);
    }
    ReleaseBuffer(m_pData);
    m_pData = data;
    return true;
}

bool QeStringC::ChangeBuffer(int capacity, int sourceOffset, int copyLength, bool putTerminator, int newLength) {
    if (capacity < 0 || uint32_t(capacity) > kMaxLength) return false;
    StringDataC* old = m_pData;
    const bool shared = old->m_uRefCount != 1 || IsFixed(old);
    if (shared || old->m_uMaxSize < capacity) {
        int grown = capacity + capacity / 8;
        if (uint32_t(grown) > kMaxLength) grown = int(kMaxLength);
        StringDataC* data = AllocBuffer(grown);
        if (!data) return false;
        if (data != EmptyData()) {
            if (copyLength > 0) std::memcpy(data->Text(), old->Text() + sourceOffset, size_t(copyLength));
            data->m_uSize = uint16_t(newLength);
            data->m_uHash = 0;
            if (putTerminator) data->Text()[newLength] = 0;
        }
        m_pData = data;
        ReleaseBuffer(old);
        return true;
    }
    if (sourceOffset && copyLength > 0) std::memmove(old->Text(), old->Text() + sourceOffset, size_t(copyLength));
    old->m_uSize = uint16_t(newLength);
    old->m_uHash = 0;
    if (putTerminator) old->Text()[newLength] = 0;
    return true;
}

bool QeStringC::operator==(const QeStringC& other) const {
    return GetLength() == other.GetLength() &&
           (m_pData == other.m_pData || std::memcmp(c_str(), other.c_str(), size_t(GetLength())) == 0);
}

bool QeStringC::operator==(const char* text) const { return stdc::StringCompare(c_str(), text ? text : "") == 0; }

bool QeStringC::EqualNoCase(const char* text) const {
    return stdc::StringNoCaseCompare(c_str(), text ? text : "") == 0;
}

bool QeStringC::EqualNoCase(const QeStringC& other) const {
    return GetLength() == other.GetLength() &&
           (m_pData == other.m_pData || stdc::StringNoCaseCompare(c_str(), other.c_str()) == 0);
}

bool QeStringC::EqualNoCaseHash(const QeStringC& other) const {
    return m_pData == other.m_pData ||
           (m_pData->m_uHash == other.m_pData->m_uHash && stdc::StringNoCaseCompare(c_str(), other.c_str()) == 0);
}

int QeStringC::CompareNoCase(const QeStringC& other) const {
    return m_pData == other.m_pData ? 0 : stdc::StringNoCaseCompare(c_str(), other.c_str());
}

// FNV-1a over the bytes as signed values, A-Z folded to lower case; 0 is kept for "not computed".
uint16_t QeStringC::CalculateHashValue(const char* text) {
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; p && *p; ++p) {
        int32_t c = int8_t(*p);
        if (c >= 'A' && c <= 'Z') c += 32;
        h = (h ^ uint32_t(c)) * 0x01000193u;
    }
    const auto result = uint16_t(h);
    return result ? result : uint16_t(0x4567);
}

uint16_t QeStringC::UpdateHashValue() {
    // The empty and constant buffers may be hashed too: the hash is the text's, whoever shares it.
    if (m_pData->m_uHash == 0) m_pData->m_uHash = CalculateHashValue(c_str());
    return m_pData->m_uHash;
}

void QeStringC::InvalidateHashValue() {
    if (m_pData != EmptyData()) m_pData->m_uHash = 0;
}

void QeStringC::Clear() {
    ReleaseBuffer(m_pData);
    m_pData = EmptyData();
}

bool QeStringC::Append(const QeStringC& other) {
    if (other.GetLength() == 0) return true;
    if (GetLength() == 0) {
        Share(other.m_pData);
        return true;
    }
    return Append(other.c_str(), other.GetLength());
}

bool QeStringC::Append(const char* text) {
    if (!text || !*text) return true;
    if (GetLength() == 0) return SetText(text, int(stdc::StringLength(text)));
    return Append(text, int(stdc::StringLength(text)));
}

bool QeStringC::Append(const char* text, int maxBytes) {
    if (!text || maxBytes <= 0) return true;
    int n = 0;
    while (n < maxBytes && text[n]) ++n;
    if (n == 0) return true;
    const int length = GetLength();
    if (uint32_t(length) + uint32_t(n) > kMaxLength) return false;
    // The text may live in this very buffer: keep it alive until it has been copied.
    const char* own = m_pData->Text();
    QeStringC keep;
    if (text >= own && text <= own + m_pData->m_uMaxSize) keep = *this;
    if (!ChangeBuffer(length + n, 0, length, false, length + n)) return false;
    std::memmove(m_pData->Text() + length, text, size_t(n));
    m_pData->Text()[length + n] = 0;
    return true;
}

int QeStringC::Delete(int start, int count) {
    if (count <= 0 || start + count <= 0) {
        Clear();
        return 0;
    }
    const int length = GetLength();
    const int end = Min(start + count, length);  // from the start as given
    if (start < 0) start = 0;
    if (start >= end) return length;
    if (start == 0) {
        ChangeBuffer(length - end, end, length - end, true, length - end);
    } else if (end == length) {
        ChangeBuffer(start, 0, start, true, start);
    } else {
        QeStringC keep(*this);
        if (ChangeBuffer(length - (end - start), 0, start, false, length - (end - start))) {
            std::memmove(m_pData->Text() + start, keep.c_str() + end, size_t(length - end));
            m_pData->Text()[length - (end - start)] = 0;
        }
    }
    if (GetLength() == 0) Clear();
    return GetLength();
}

void QeStringC::MakeLower() {
    const int length = GetLength();
    if (!length || !ChangeBuffer(length, 0, length, true, length)) return;
    char* t = m_pData->Text();
    for (int i = 0; i < length; ++i)
        if (t[i] >= 'A' && t[i] <= 'Z') t[i] = char(t[i] + 32);
}

void QeStringC::TrimRight(const char* set) {
    int length = GetLength();
    while (length > 0 && set && stdc::FindFirstCharInString(set, c_str()[length - 1]) && c_str()[length - 1])
        --length;
    if (length == GetLength()) return;
    if (length == 0) {
        Clear();
    } else {
        ChangeBuffer(length, 0, length, true, length);
    }
}

bool QeStringC::EndWithRemove(const char* suffix) {
    const int n = int(stdc::StringLength(suffix));
    const int length = GetLength();
    if (n == 0 || n > length || std::memcmp(c_str() + length - n, suffix, size_t(n)) != 0) return false;
    Delete(length - n, n);
    return true;
}

bool QeStringC::EndWithRemoveIgnoreCase(const char* suffix) {
    const int n = int(stdc::StringLength(suffix));
    const int length = GetLength();
    if (n == 0 || n > length || stdc::StringNoCaseCompare(c_str() + length - n, suffix) != 0) return false;
    Delete(length - n, n);
    return true;
}

bool QeStringC::Duplicate(const QeStringC& source) {
    if (source.GetLength() == 0) {
        Clear();
        return true;
    }
    QeStringC copy;
    if (!copy.SetText(source.c_str(), source.GetLength())) return false;
    copy.m_pData->m_uHash = source.m_pData->m_uHash;
    Share(copy.m_pData);
    return true;
}

bool QeStringC::ReserveSize(int n) {
    const int keep = Min(n, GetLength());
    return ChangeBuffer(n, 0, keep, true, keep);
}

bool QeStringC::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = vsFormat(format, args);
    va_end(args);
    return ok;
}

// The formatter answers -1 when the room ran out: double and retry, up to the length limit.
bool QeStringC::vsFormat(const char* format, va_list args) {
    int capacity = 4 * int(stdc::StringLength(format ? format : ""));
    if (capacity < 16) capacity = 16;
    for (;;) {
        if (!ChangeBuffer(capacity, 0, 0, true, 0)) return false;
        va_list copy;
        va_copy(copy, args);
        const int n = stdc::Vsnprintf(m_pData->Text(), size_t(m_pData->m_uMaxSize) + 1, format ? format : "", copy);
        va_end(copy);
        if (n >= 0) {
            m_pData->m_uSize = uint16_t(n);
            m_pData->m_uHash = 0;
            if (n == 0) Clear();
            return true;
        }
        if (uint32_t(capacity) >= kMaxLength) {
            Clear();
            return false;
        }
        capacity = uint32_t(capacity) * 2 > kMaxLength ? int(kMaxLength) : capacity * 2;
    }
}

QeStringC QeStringC::Left(int n) const {
    if (n <= 0) return QeStringC();
    if (n >= GetLength()) return *this;
    QeStringC out;
    out.SetText(c_str(), n);
    return out;
}

QeStringC QeStringC::Mid(int start) const {
    if (start <= 0) return *this;
    if (start >= GetLength()) return QeStringC();
    QeStringC out;
    out.SetText(c_str() + start, GetLength() - start);
    return out;
}

QeStringC QeStringC::Mid(int start, int count) const {
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count <= 0 || start >= GetLength()) return QeStringC();
    QeStringC out;
    out.SetText(c_str() + start, Min(count, GetLength() - start));
    return out;
}

QeStringC operator+(const char* text, const QeStringC& s) {
    QeStringC out(text);
    out.Append(s);
    return out;
}

int QeStringC::Find(const char* pattern, int start) const {
    if (start >= GetLength()) return -1;
    if (start < 0) start = 0;
    const char* hit = stdc::FindSubStringInString(c_str() + start, pattern ? pattern : "");
    return hit ? int(hit - c_str()) : -1;
}

int QeStringC::Find(char c, int start) const {
    if (start >= GetLength()) return -1;
    if (start < 0) start = 0;
    const char* hit = stdc::FindFirstCharInString(c_str() + start, c);
    return hit && *hit ? int(hit - c_str()) : -1;
}

int QeStringC::LastIndexOf(const char* pattern, int start) const {
    const int n = int(stdc::StringLength(pattern ? pattern : ""));
    for (int i = Min(start, GetLength() - n); i >= 0; --i)
        if (std::memcmp(c_str() + i, pattern, size_t(n)) == 0) return i;
    return -1;
}

// --- UTF-8 ------------------------------------------------------------------------------------

int QeStringC::UTF8_GetCharacterSize(const char* p) {
    const auto lead = uint8_t(*p);
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

int QeStringC::UTF8_GetCharacterSize(uint32_t codePoint) {
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint <= 0xFFFF) return 3;
    return 4;
}

// A continuation byte that is the terminator ends the character there: the result points at
// the terminator, never past it.
const char* QeStringC::UTF8_ReadCharacter(const char* p, uint32_t* codePoint) {
    static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    const int size = UTF8_GetCharacterSize(p);
    uint32_t c = uint8_t(*p) & kLeadMask[size];
    if (*p == 0) {
        *codePoint = 0;
        return p;
    }
    ++p;
    for (int i = 1; i < size; ++i, ++p) {
        if (*p == 0) break;
        c = (c << 6) | (uint8_t(*p) & 0x3F);
    }
    *codePoint = c;
    return p;
}

uint32_t QeStringC::UTF8_GetCharacter(const char* p) {
    uint32_t c;
    UTF8_ReadCharacter(p, &c);
    return c;
}

char* QeStringC::UTF8_SetCharacter(char* buffer, uint32_t c) {
    auto* b = reinterpret_cast<uint8_t*>(buffer);
    switch (UTF8_GetCharacterSize(c)) {
        case 1: *b++ = uint8_t(c); break;
        case 2:
            *b++ = uint8_t(0xC0 | (c >> 6));
            *b++ = uint8_t(0x80 | (c & 0x3F));
            break;
        case 3:
            *b++ = uint8_t(0xE0 | (c >> 12));
            *b++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *b++ = uint8_t(0x80 | (c & 0x3F));
            break;
        default:
            *b++ = uint8_t(0xF0 | ((c >> 18) & 0x07));
            *b++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
            *b++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *b++ = uint8_t(0x80 | (c & 0x3F));
            break;
    }
    return reinterpret_cast<char*>(b);
}

const char* QeStringC::UTF8_GetBuffer(const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (*p == 0) return nullptr;
        uint32_t c;
        p = UTF8_ReadCharacter(p, &c);
    }
    return p;
}

int QeStringC::UTF8_GetSize(const char* p) {
    int n = 0;
    while (*p) {
        uint32_t c;
        p = UTF8_ReadCharacter(p, &c);
        ++n;
    }
    return n;
}

QeStringC QeStringC::UTF8_Mid(int start) const {
    const char* p = UTF8_GetBuffer(start < 0 ? 0 : start);
    if (!p || !*p) return QeStringC();
    return Mid(int(p - c_str()));
}

QeStringC QeStringC::UTF8_Mid(int start, int count) const {
    if (start < 0) {
        count -= start;
        start = 0;
    }
    if (count <= 0) return QeStringC();
    const char* from = UTF8_GetBuffer(start);
    if (!from) return QeStringC();
    const char* to = UTF8_GetBuffer(from, count);
    if (!to) return Mid(int(from - c_str()));
    return Mid(int(from - c_str()), int(to - from));
}

bool QeStringC::UTF8_Append(const char* p, int n) {
    const char* end = p;
    for (int i = 0; i < n && *end; ++i) {
        uint32_t c;
        end = UTF8_ReadCharacter(end, &c);
    }
    return Append(p, int(end - p));
}

int QeStringC::UTF8_Find(const char* pattern, int start) const {
    const char* from = UTF8_GetBuffer(start < 0 ? 0 : start);
    if (!from) return -1;
    const char* hit = stdc::FindSubStringInString(from, pattern ? pattern : "");
    if (!hit) return -1;
    int characters = 0;
    for (const char* p = from; p < hit; ++characters) {
        uint32_t c;
        p = UTF8_ReadCharacter(p, &c);
    }
    return (start < 0 ? 0 : start) + characters;
}

namespace {

uint32_t FoldLatin1(uint32_t c, bool upper) {
    if (c < 0x80) {
        if (upper && c >= 'a' && c <= 'z') return c - 32;
        if (!upper && c >= 'A' && c <= 'Z') return c + 32;
        return c;
    }
    if (!upper && c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (upper && c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

}  // namespace

// Case pairs in this range have the same encoded size, so the text is rewritten in place.
void QeStringC::UTF8_FoldCase(bool upper) {
    const int length = GetLength();
    if (!length || !ChangeBuffer(length, 0, length, true, length)) return;
    for (char* p = m_pData->Text(); *p;) {
        uint32_t c;
        char* next = const_cast<char*>(UTF8_ReadCharacter(p, &c));
        const uint32_t folded = FoldLatin1(c, upper);
        if (folded != c && UTF8_GetCharacterSize(folded) == next - p) UTF8_SetCharacter(p, folded);
        p = next;
    }
}

bool QeStringC::UTF8_Initialize(uint32_t codePoint) {
    char buffer[4];
    const int n = int(UTF8_SetCharacter(buffer, codePoint) - buffer);
    return SetText(buffer, n);
}
