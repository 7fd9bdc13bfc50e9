#pragma once
// The UI runtime's text: a one-pointer handle to a counted, copy-on-write UTF-8 buffer with a
// cached 16-bit case-folded hash. Buffers come from the non-collected pool. Lengths, capacities
// and share counts are 16-bit: an edit that would pass 65535 bytes is refused (the string keeps
// its old text and the call answers false), and a buffer whose share count is full is copied
// instead of shared.

#include <cstdarg>
#include <cstdint>

struct StringDataC {
    uint16_t m_uRefCount;  // handles sharing this buffer
    uint16_t m_uSize;      // bytes of text
    uint16_t m_uMaxSize;   // capacity, the terminator not counted
    uint16_t m_uHash;      // 0: not computed
    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(StringDataC) == 8);

// A buffer in static storage (the constant vocabulary): never freed, never edited in place.
struct DebugDataC : StringDataC {
    char m_strText[256];
};

class QeStringC {
public:
    static constexpr uint32_t kMaxLength = 65535;

    QeStringC();
    QeStringC(const char* text);  // NOLINT: texts convert as they do everywhere in the runtime
    QeStringC(const QeStringC& other);
    explicit QeStringC(int capacity);  // empty, with a private buffer when capacity > 0
    QeStringC(char c, int count);
    ~QeStringC();
    QeStringC& operator=(const QeStringC& other);
    QeStringC& operator=(const char* text);

    void InitFromBuffer(DebugDataC* buffer);  // points at a static buffer

    const char* c_str() const { return m_pData->Text(); }
    const char* ConstRawPtr() const { return c_str(); }
    const char* GetBuffer() const { return c_str(); }
    char* GetInternalBuffer() { return m_pData->Text(); }
    operator const char*() const { return c_str(); }  // NOLINT
    int GetLength() const { return m_pData->m_uSize; }
    int Size() const { return m_pData->m_uSize; }
    int GetCapacity() const { return m_pData->m_uMaxSize; }
    int GetShareCount() const { return m_pData->m_uRefCount; }
    const StringDataC* GetData() const { return m_pData; }
    int8_t operator[](int i) const { return int8_t(c_str()[i]); }
    bool IsEmpty() const;
    void SetInternalSize(int n) { m_pData->m_uSize = uint16_t(n); }

    bool operator==(const QeStringC& other) const;
    bool operator!=(const QeStringC& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool Equal(const char* text) const { return *this == text; }
    bool Equal(const QeStringC& other) const { return *this == other; }
    bool EqualNoCase(const char* text) const;
    bool EqualNoCase(const QeStringC& other) const;
    bool EqualNoCaseHash(const QeStringC& other) const;  // both hashes computed by the caller
    int CompareNoCase(const QeStringC& other) const;

    static uint16_t CalculateHashValue(const char* text);
    uint16_t UpdateHashValue();
    uint16_t GetHashValue() const { return m_pData->m_uHash; }
    void InvalidateHashValue();

    // Edits: each makes the buffer private first. False: refused, the text unchanged.
    void Clear();
    bool Append(const QeStringC& other);
    bool Append(const char* text);
    bool Append(const char* text, int maxBytes);  // stops at a zero byte
    QeStringC& operator+=(const QeStringC& other) { Append(other); return *this; }
    QeStringC& operator+=(const char* text) { Append(text); return *this; }
    int Delete(int start, int count);  // the new length
    void MakeLower();
    void TrimRight(const char* set);
    bool EndWithRemove(const char* suffix);
    bool EndWithRemoveIgnoreCase(const char* suffix);
    bool Duplicate(const QeStringC& source);  // private copy keeping the source's hash
    bool ReserveSize(int n);
    bool IsEnoughSize(int n) const { return n < m_pData->m_uMaxSize; }
    bool Format(const char* format, ...);
    bool vsFormat(const char* format, va_list args);

    QeStringC Left(int n) const;
    QeStringC Mid(int start) const;
    QeStringC Mid(int start, int count) const;
    friend QeStringC operator+(const char* text, const QeStringC& s);

    int Find(const char* pattern, int start = 0) const;
    int Find(char c, int start = 0) const;
    int LastIndexOf(const char* pattern, int start) const;

    // UTF-8, read with bounds: a character is never read past the terminator.
    static int UTF8_GetCharacterSize(const char* p);
    static int UTF8_GetCharacterSize(uint32_t codePoint);
    static const char* UTF8_ReadCharacter(const char* p, uint32_t* codePoint);
    static uint32_t UTF8_GetCharacter(const char* p);
    static char* UTF8_SetCharacter(char* buffer, uint32_t codePoint);
    static const char* UTF8_GetBuffer(const char* p, int n);  // after n characters; null if shorter
    static int UTF8_GetSize(const char* p);
    const char* UTF8_GetBuffer(int n) const { return UTF8_GetBuffer(c_str(), n); }
    int UTF8_Size() const { return UTF8_GetSize(c_str()); }
    QeStringC UTF8_Mid(int start) const;
    QeStringC UTF8_Mid(int start, int count) const;
    bool UTF8_Append(const char* p, int n);
    int UTF8_Find(const char* pattern, int start) const;
    void UTF8_MakeLower() { UTF8_FoldCase(false); }
    void UTF8_MakeUpper() { UTF8_FoldCase(true); }
    bool UTF8_Initialize(uint32_t codePoint);
    bool UTF8_SetOneCharacter(uint32_t codePoint) { return UTF8_Initialize(codePoint); }

    static StringDataC* EmptyData();

private:
    // Makes the buffer private with room for capacity bytes, keeping copyLength bytes from
    // sourceOffset, then sets the length to newLength. False (nothing changed) when the capacity
    // passes the limit or the pool is out.
    bool ChangeBuffer(int capacity, int sourceOffset, int copyLength, bool putTerminator, int newLength);
    bool SetText(const char* text, int length);
    void Share(StringDataC* data);
    static StringDataC* AllocBuffer(int capacity);
    static void ReleaseBuffer(StringDataC* data);
    static bool IsFixed(const StringDataC* data);  // the empty buffer or a constant
    void UTF8_FoldCase(bool upper);

    StringDataC* m_pData;
};
