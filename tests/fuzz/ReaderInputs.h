#pragma once
// What the vault and replay targets share with their seeds: the vault targets' input form (the
// vault image and its dependency files in one byte string), the schemas their seeds are written
// with, and a frame store that records and restores two providers.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "dataman/DataMan.h"

namespace Attrib { class Vault; }

namespace corvalo::fuzz {

// Parts as {be32 length, bytes} one after another; the first part is the vault image.
std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts);
// The parts of an input; a length past the end ends the list (what is left is dropped).
std::vector<std::span<const uint8_t>> SplitParts(std::span<const uint8_t> input);

// The attribute runtime vaults load into (categories, type handlers, policies, collector), once.
void AttribRuntime();
// Loads the vault of an input's parts from copies in attribute memory, as the loader reads files:
// the initialised vault, or null when it is refused (everything given back then).
Attrib::Vault* LoadVaultParts(const std::vector<std::span<const uint8_t>>& parts);
// One vault input as the vault targets run it: loads its parts, calls `visit` while the vault is
// up, unloads it. What went wrong on the way (the vault still held after unloading, attribute
// memory not given back), or null.
const char* RunVaultInput(std::span<const uint8_t> input, const std::function<void()>& visit);

// The schema of the vault seeds, and the field names the target reads back.
extern const char* const kVaultSchema;
extern const char* const kVaultFieldNames[6];
extern const char* const kVaultTextFields[2];
inline constexpr const char* kVaultRefField = "board";

// The schema of the Lua-attribute seeds: a field of each type scripts read (plain, in arrays, laid
// out off their alignment, through a reference), and the field names the target reads back.
extern const char* const kLuaAttribSchema;
extern const char* const kLuaAttribFields[28];

// A store with two providers of different record sizes, and restoreables that check only that
// what they are handed lies in readable memory.
class ReplayStore {
public:
    ReplayStore();
    ~ReplayStore();
    DataSystem::DataMan& store() { return *mStore; }
    void Steps(uint32_t n);
    void Restore(uint32_t frame, float fraction);

private:
    struct Parts;
    std::unique_ptr<DataSystem::DataMan> mStore;
    std::unique_ptr<Parts> mParts;
};

}  // namespace corvalo::fuzz
