#pragma once
// The vault file writer and reader of the tools: a readable schema (types, classes, fields) and
// readable collection sources become a vault image and its dependency files; `Dump` turns a vault
// back into source text. The formats are described in tools/vault/README.md.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vault/VaultSchema.h"

namespace corvalo::tools::vault {

struct SourceValue {
    std::string mField;
    std::vector<std::string> mItems;  // one item, or the elements of an array
    bool mIsArray = false;
};

struct SourceCollection {
    std::string mClass;
    std::string mName;
    std::string mParent;
    std::vector<SourceValue> mValues;
};

// False with a message naming the line when the text is not well formed.
bool ParseSources(const std::string& text, std::vector<SourceCollection>& out, std::string& error);

// A handler chunk is named in the sources as `lua "FILE.lua"`, relative to the sources' folder.
// LoadLuaFiles reads every such file into its item (LuaItem's form); names that leave the folder
// (absolute, or with "..") are refused. A chunk that does not define its function is a bare body,
// wrapped by the writer as `function h_<KEY>(act, msg, vars) ... end` with the collection's key.
bool LoadLuaFiles(std::vector<SourceCollection>& sources, const std::string& folder, std::string& error);
std::string LuaItem(const std::string& fileName, const std::string& chunk);
inline constexpr char kLuaBlobTypeName[] = "ChallengeRuntime::tLuaBlob";

struct VaultFiles {
    std::vector<uint8_t> mVault;
    std::vector<std::string> mDependencyNames;  // entries 1.., as named in "DepN"
    std::vector<std::vector<uint8_t>> mDependencies;
};

struct WriteOptions {
    std::string mVaultName = "skater.vlt";  // its stem names the dependency files
    bool mClassesAfterCollections = false;  // record order: collections before their classes
    bool mTwoDatabases = false;             // a second database record after the first
    bool mUnloadedDependency = false;       // a third dependency entry with id 0
    std::string mDependencyStem;            // names the dependency files; the vault's stem when empty
    uint64_t mVersion = 1;
};

bool WriteVault(const Schema& schema, const std::vector<SourceCollection>& sources, const WriteOptions& options,
                VaultFiles& out, std::string& error);

// Faulty copies of a written vault, for tests of the loader's checks.
enum class BrokenTwin {
    kTruncatedChunk,       // the last chunk runs past the end of the file
    kChunkSizeBelow8,      // a chunk claims 4 bytes
    kFixupOutsideBlock,    // a fix-up target past the end of its block
    kFixupIntoPointers,    // a fix-up that would rewrite the fix-up list
    kMissingPointers,      // no "PtrN" chunk
    kLongDependencyName,   // a dependency name that makes the path longer than 256 bytes
};
inline constexpr BrokenTwin kBrokenTwins[] = {BrokenTwin::kTruncatedChunk,    BrokenTwin::kChunkSizeBelow8,
                                              BrokenTwin::kFixupOutsideBlock, BrokenTwin::kFixupIntoPointers,
                                              BrokenTwin::kMissingPointers,   BrokenTwin::kLongDependencyName};
const char* BrokenTwinName(BrokenTwin twin);
bool WriteBrokenTwin(const Schema& schema, const std::vector<SourceCollection>& sources, WriteOptions options,
                     BrokenTwin twin, VaultFiles& out, std::string& error);

// A handler chunk of a dumped vault: its file name (the collection's `ChunkName`, else the
// collection's name with ".lua") and its bytes, which the dump's `lua "NAME"` reads back.
struct DumpedChunk {
    std::string mName;
    std::string mCollection;
    std::vector<uint8_t> mBytes;
};

// The collections of a vault as source text (classes and fields by name where the vault's name
// chunk knows them); false with a message when the files are not a vault this writer reads.
bool DumpVault(const VaultFiles& files, std::string& text, std::string& error,
               std::vector<DumpedChunk>* chunks = nullptr);

// The subcommand: `vault build SCHEMA SOURCES... -o OUT.vlt [--twins]` and
// `vault dump FILE.vlt [-o OUT.txt]` (with -o the chunks are written beside OUT.txt).
int Run(int argc, const char* const* argv);

}  // namespace corvalo::tools::vault
