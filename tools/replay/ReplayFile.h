#pragma once
// Replay files as the save data keeps them: each block of the frame store's stream after an
// 8-byte head {checksum, length}, ending at a block of length 0. The writer builds fixtures, the
// reader feeds a store, the dumper shows what a file holds.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace DataSystem {
class DataMan;
}

namespace corvalo::tools::replay {

inline constexpr uint32_t kBlockSize = 0x40000;

struct Block {
    uint32_t crc = 0;
    std::vector<uint8_t> bytes;
};

// Serialises frames first..last of the store in blocks of `blockSize`.
std::vector<Block> WriteBlocks(DataSystem::DataMan& store, uint32_t first, uint32_t last, uint32_t blockSize = kBlockSize);
std::vector<uint8_t> PackFile(const std::vector<Block>& blocks);  // with the heads and the end mark
// The blocks of a file; false with `error` set at a bad checksum, a block over kBlockSize or a cut.
bool UnpackFile(std::span<const uint8_t> file, std::vector<Block>& blocks, std::string& error);
// Hands every block to a reader of the store; "" when the whole replay was read, else why not.
std::string ReadBlocks(DataSystem::DataMan& store, const std::vector<Block>& blocks);

// Prints the stream's range, the tracker's state, every live header and each frame's subframes;
// false (with what is wrong printed last) when the stream does not parse.
bool Dump(const std::vector<Block>& blocks, std::FILE* out);

// corvalo-tool replay dump FILE
int RunReplay(int argc, const char* const* argv);

}  // namespace corvalo::tools::replay
