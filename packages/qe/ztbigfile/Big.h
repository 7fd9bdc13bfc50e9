#pragma once
// The archive header view: reads a header image in memory. Three kinds exist, told apart by their
// first bytes: named ("BIG" and a width character), compact (0xC0FB, 3-byte fields) and hashed
// ("Viv4", 16-byte entries holding a DJB2 hash of the name). All numbers are big-endian.
//
// Every walk is bounded by the image size given to SetFile, so an image that was never checked
// cannot make a lookup read outside it; Check says whether an image is sound for an archive.

#include <cstddef>
#include <cstdint>

namespace zt::core {

enum BigfileType : int32_t { BFTYPE_N = 0, BFTYPE_24 = 1, BFTYPE_HASH16 = 2, BFTYPE_UNKNOWN = 3 };

class Big {
public:
    static constexpr uint32_t kHashedEntrySize = 16;
    static constexpr uint32_t kVersionSuffixSize = 8;

    enum class eCheck : uint8_t {
        kOk,
        kUnknownKind,       // bad signature or width character
        kHeaderTooSmall,    // the header size field is below the fixed fields
        kHeaderPastImage,   // the header size field is beyond the bytes there are
        kEntryPastHeader,   // an entry's fields or name run past the end of the entries
        kCountTooLarge,     // more entries counted than the header holds
        kEntryPastArchive,  // an entry's bytes lie beyond the end of the archive
        kCountTooSmall,     // entries follow the counted ones (only zero padding may)
    };
    static const char* CheckText(eCheck result);  // one line, no full stop

    // The kind from the first `size` bytes; BFTYPE_UNKNOWN when they are too few.
    static BigfileType GetHeaderType(const void* image, uint32_t size);
    // The header size the image declares; 0 for an unknown kind or too few bytes.
    static uint32_t GetHeaderSize(const void* image, uint32_t size);

    // `header` null: the data image is the header. `size` is the bytes readable at both.
    void SetFile(const void* data, const void* header, uint32_t size);
    eCheck Check(uint64_t archiveSize) const;

    uint32_t GetCount() const;
    BigfileType GetType() const { return GetHeaderType(mBigFileHeader, mSize); }

    // By name (case of ASCII letters ignored) or, with a null name, by index. The cursor (entry
    // address and index of an earlier result) lets an index walk start there; it is updated with
    // the result. -> the entry's name in the image, or null with offset and size 0.
    const char* LocateEntry(const char* name, uint32_t index, uint64_t* offset, uint64_t* size,
                            const uint8_t** entryCursor, int32_t* indexCursor) const;
    // Linear scan of hashed entries from *index (0 when null or negative). Size is the unpacked
    // size when non-zero, else the stored size. Not found: false, sizes 0, *index -1.
    bool FindFileByHash(uint32_t hash, uint64_t* offset, uint64_t* size, uint64_t* storedSize, int32_t* index) const;
    // Hashed entry by position: false past the end.
    bool GetHashedEntry(uint32_t index, uint64_t* offset, uint64_t* storedSize, uint64_t* unpackedSize,
                        uint32_t* hash) const;
    // Copies entry `index`'s name; null (and an empty text) when there is none or it does not fit.
    const char* GetName(uint32_t index, char* text, size_t textSize) const;
    // -> the bytes the version suffix takes (8 or 0), the version through `version`.
    uint32_t GetDebugInfo(uint32_t* version) const;

    const void* mBigFileData = nullptr;
    const void* mBigFileHeader = nullptr;
    uint32_t mSize = 0;

private:
    struct Layout {
        uint32_t first;        // first entry
        uint32_t end;          // end of the entries
        uint32_t offsetWidth;  // bytes
        uint32_t sizeWidth;
    };
    bool GetLayout(Layout& layout) const;  // named and compact only
    // The entry at `at`; false when its fields or terminated name do not fit before `end`.
    bool ReadEntry(const Layout& layout, uint32_t at, uint64_t& offset, uint64_t& size, const char*& name,
                   uint32_t& next) const;
    const uint8_t* Data() const { return static_cast<const uint8_t*>(mBigFileData); }
};

}  // namespace zt::core
