#pragma once
// Builds arena files: block 0 (record, sections, dictionary, sub-references, objects) followed by
// block 1, big-endian, with pointers between objects stored as object ids.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::arena {

class ArenaWriter {
public:
    // `base`: the address the record is written as having.
    explicit ArenaWriter(uint32_t arenaId, uint32_t base = 0x00400000u);

    // Adds a type to the types section (slots 0 to 3 are fixed); returns its type index.
    uint32_t AddType(uint32_t typeId);
    // Names another arena; returns its external-arenas slot (3 and up).
    uint32_t AddExternalArena(uint32_t arenaId);
    // Adds an object of block 0 at `align` (any power of two, 1 included); returns its
    // dictionary index (= its object id in this arena).
    uint32_t AddObject(uint32_t typeId, std::vector<uint8_t> bytes, uint32_t align = 4);
    // Lays these entries out first, in this order, within their blocks; the others follow in
    // dictionary order. Dictionary order is the default.
    void SetPlacementOrder(std::vector<uint32_t> entries) { mPlacement = std::move(entries); }
    // An object with payloads: one entry per non-empty payload block (1 to 3), then the object.
    // Block 1 payloads are stored in the file; blocks 2 and 3 are only sized.
    uint32_t AddObjectWithPayloads(uint32_t typeId, std::vector<uint8_t> bytes,
                                   const std::array<std::vector<uint8_t>, 3>& payloads);
    void AddUnusedEntry();                 // an entry with type id 0
    void ReserveEntries(uint32_t extra);   // dictionary capacity beyond the used entries
    // A pointer into the inside of an object: returns its id (0x00800000 | index).
    uint32_t AddSubreference(uint32_t containingId, uint32_t offset);
    void SetAtomTable(uint32_t objectId) { mAtomTable = objectId; }

    // Writes a big-endian word into an object's bytes (an id, an offset, a value).
    void PutU32(uint32_t index, uint32_t offset, uint32_t value);
    static uint32_t ExternalId(uint32_t slot, uint32_t index) { return slot << 22 | index; }

    struct Layout {
        uint32_t manifest, types, externalArenas, subreferences, atoms, dict, subDict, subRecords;
        uint32_t block0Size, block1Size;
        std::vector<uint32_t> objectOffsets;  // in block 0 per entry (block k offset for payloads)
    };
    std::vector<uint8_t> Write(Layout* layout = nullptr) const;

private:
    struct Entry {
        uint32_t typeId;
        uint32_t typeIndex;
        uint32_t block;
        uint32_t align;
        std::vector<uint8_t> bytes;  // block 2/3 payloads: only the size counts
    };
    uint32_t TypeIndexOf(uint32_t typeId);

    uint32_t mId, mBase;
    std::vector<uint32_t> mTypes;      // slots 4 and up
    std::vector<uint32_t> mExternals;  // slots 3 and up
    std::vector<Entry> mEntries;
    std::vector<std::pair<uint32_t, uint32_t>> mSubrefs;
    uint32_t mExtraEntries = 0;
    uint32_t mAtomTable = 0;
    std::vector<uint32_t> mPlacement;
};

// An arena-local atom table object's bytes (offsets from the object), for `ids` ids, with room
// for `spareNameBytes` more of names.
std::vector<uint8_t> BuildAtomTable(uint16_t ids, const std::vector<std::string>& names, uint32_t spareNameBytes = 0);

// Prints the header, sections, dictionary and types of an arena file; false (with a reason
// in `out`) when the file does not hold an arena.
bool DumpArena(const uint8_t* data, size_t size, std::string& out);
int RunArena(int argc, const char* const* argv);

}  // namespace corvalo::tools::arena
