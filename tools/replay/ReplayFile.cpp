#include "tools/replay/ReplayFile.h"

#include <cstring>
#include <map>
#include <string_view>

#include "dataman/DataMan.h"
#include "dataman/FrameHeader.h"
#include "dataman/ReplayFormat.h"
#include "dataman/Serialization.h"
#include "scaffold/Crc.h"
#include "ztcore/QeEndian.h"

namespace corvalo::tools::replay {

namespace {

using namespace DataSystem::Serialization;

constexpr size_t kMaxBlocks = 4096;  // far beyond any replay slot

uint32_t BlockCrc(const std::vector<uint8_t>& bytes) {
    return bytes.empty() ? 0 : Vyk::GetCRC(bytes.data(), uint32_t(bytes.size()));
}

template <typename T> T Take(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

void PrintHeader(std::FILE* out, uint32_t slot, const DataSystem::FrameHeader& h) {
    std::fprintf(out, "  slot %u: frame %u, %u subframes, %u bytes in buffer %u at %u, prev %u, next %u, pins 0x%X\n", slot,
                 h.GetFrameNumber(), h.GetNumSubframes(), h.GetDataStoredSize(), h.GetDataBufferID(), h.GetDataLocation(),
                 h.GetPrevFrameIndex(), h.GetNextFrameIndex(), h.GetPinSignature());
}

// Prints the subframes of a frame's bytes; false when one runs past the frame.
bool PrintSubframes(std::FILE* out, const uint8_t* bytes, uint32_t size, uint32_t count) {
    return DataSystem::WalkSubframes(bytes, size, count, [out](DataSystem::Subframe word, const uint8_t*) {
        std::fprintf(out, "    provider %u: %u bytes%s\n", word.GetProviderID(), word.GetSize(), word.IsCompressed() ? " compressed" : "");
    });
}

bool Broken(std::FILE* out, const char* what) {
    std::fprintf(out, "broken: %s\n", what);
    return false;
}

}  // namespace

std::vector<Block> WriteBlocks(DataSystem::DataMan& store, uint32_t first, uint32_t last, uint32_t blockSize) {
    std::vector<Block> blocks;
    Serializer writer(&store, first, last);
    std::vector<uint8_t> room(blockSize);
    while (blocks.size() < kMaxBlocks) {
        const int32_t n = writer.Serialize(room.data(), int32_t(room.size()));
        if (n <= 0) break;
        Block b;
        b.bytes.assign(room.begin(), room.begin() + n);
        b.crc = BlockCrc(b.bytes);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::vector<uint8_t> PackFile(const std::vector<Block>& blocks) {
    std::vector<uint8_t> file;
    auto put = [&file](uint32_t v) {
        uint8_t b[4];
        Qe::Endian::big_put(b, v, 4);
        file.insert(file.end(), b, b + 4);
    };
    for (const Block& b : blocks) {
        put(b.crc);
        put(uint32_t(b.bytes.size()));
        file.insert(file.end(), b.bytes.begin(), b.bytes.end());
    }
    put(0);
    put(0);
    return file;
}

bool UnpackFile(std::span<const uint8_t> file, std::vector<Block>& blocks, std::string& error) {
    blocks.clear();
    size_t at = 0;
    while (blocks.size() <= kMaxBlocks) {
        if (file.size() - at < 8) {
            error = "the file ends without its end mark";
            return false;
        }
        const uint32_t crc = Qe::Endian::big_get(file.data() + at, 4);
        const uint32_t length = Qe::Endian::big_get(file.data() + at + 4, 4);
        at += 8;
        if (length == 0) return true;
        if (length > kBlockSize) {
            error = "a block is longer than " + std::to_string(kBlockSize) + " bytes";
            return false;
        }
        if (file.size() - at < length) {
            error = "a block is cut short";
            return false;
        }
        Block b;
        b.bytes.assign(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + length));
        b.crc = crc;
        if (BlockCrc(b.bytes) != crc) {
            error = "block " + std::to_string(blocks.size()) + " fails its checksum";
            return false;
        }
        at += length;
        blocks.push_back(std::move(b));
    }
    error = "too many blocks";
    return false;
}

std::string ReadBlocks(DataSystem::DataMan& store, const std::vector<Block>& blocks) {
    Deserializer reader(&store);
    for (const Block& b : blocks) reader.Deserialize(b.bytes.data(), int32_t(b.bytes.size()));
    if (reader.HasFailed()) return reader.GetError();
    if (!reader.IsFinished()) return "the replay ends before its last frame";
    return "";
}

bool Dump(const std::vector<Block>& blocks, std::FILE* out) {
    if (blocks.empty() || blocks[0].bytes.size() < sizeof(StreamHeader)) return Broken(out, "no version and range");
    const auto head = Take<StreamHeader>(blocks[0].bytes.data());
    std::fprintf(out, "replay version %u, frames %u to %u, %zu blocks\n", uint32_t(head.version), uint32_t(head.StartFrameNumber),
                 uint32_t(head.EndFrameNumber), blocks.size());
    if (head.version != DataSystem::kDataSystemVersionNumber) return Broken(out, "unknown version");
    size_t blockIndex = 0;
    size_t at = sizeof(StreamHeader);
    auto left = [&]() { return blocks[blockIndex].bytes.size() - at; };
    auto bytes = [&]() { return blocks[blockIndex].bytes.data() + at; };
    auto nextBlock = [&]() {
        ++blockIndex;
        at = 0;
        return blockIndex < blocks.size();
    };
    if (left() < sizeof(SerializedStateRecord)) {
        std::fputs("no frames\n", out);
        return true;
    }
    const auto state = Take<SerializedStateRecord>(bytes());
    at += sizeof(state);
    const uint32_t slots = state.mMaxFramesTracked;
    std::fprintf(out, "state: %u headers, %u pinned bytes, head %u, tail %u, newest %u\n", slots,
                 uint32_t(state.mTotalPinnedDataSize), uint32_t(state.mHeadFrameIndex), uint32_t(state.mTailFrameIndex),
                 uint32_t(state.mLastValidFrameIndex));
    if (slots > 0x10000) return Broken(out, "more headers than slot numbers");
    std::vector<DataSystem::FrameHeader> headers(slots);
    uint32_t loaded = 0;
    while (loaded < slots) {
        if (left() < sizeof(FrameHeader_Header)) {
            if (!nextBlock()) return Broken(out, "the headers end early");
            continue;
        }
        const auto chunk = Take<FrameHeader_Header>(bytes());
        at += sizeof(chunk);
        if (chunk.num_headers == -1) {
            if (!nextBlock()) return Broken(out, "the headers end early");
            continue;
        }
        const int32_t n = chunk.num_headers;
        if (n <= 0 || uint32_t(n) > slots - loaded || chunk.compressed_size != n * 20 || size_t(chunk.compressed_size) > left())
            return Broken(out, "a chunk of headers does not fit");
        std::memcpy(&headers[loaded], bytes(), size_t(chunk.compressed_size));
        at += size_t(chunk.compressed_size);
        loaded += uint32_t(n);
    }
    std::map<uint32_t, uint32_t> slotOfFrame;
    std::fputs("headers:\n", out);
    for (uint32_t s = 0; s < slots; ++s) {
        if (!headers[s].IsAlive()) continue;
        PrintHeader(out, s, headers[s]);
        slotOfFrame[headers[s].GetFrameNumber()] = s;
    }
    std::fputs("records:\n", out);
    size_t records = 0;
    for (;;) {
        if (left() < sizeof(DataBuffer_Header)) {
            if (!nextBlock()) break;
            continue;
        }
        const auto record = Take<DataBuffer_Header>(bytes());
        at += sizeof(record);
        if (record.IsTerminator()) {
            if (!nextBlock()) break;
            continue;
        }
        if (record.compressed_size < 0 || size_t(record.compressed_size) > left() || record.compressed_size != record.mDataSize)
            return Broken(out, "a frame record does not fit its block");
        std::fprintf(out, "  frame %d: %d bytes in buffer %d at %d\n", int32_t(record.mFrameNumber), int32_t(record.mDataSize),
                     int32_t(record.mDataBufferID), int32_t(record.mDataLocation));
        const auto found = slotOfFrame.find(uint32_t(record.mFrameNumber));
        if (record.mDataSize > 0 && found != slotOfFrame.end() &&
            !PrintSubframes(out, bytes(), uint32_t(record.mDataSize), headers[found->second].GetNumSubframes()))
            return Broken(out, "a subframe runs past its frame");
        at += size_t(record.compressed_size);
        ++records;
    }
    std::fprintf(out, "%zu records\n", records);
    return true;
}

int RunReplay(int argc, const char* const* argv) {
    if (argc != 3 || std::string_view(argv[1]) != "dump") {
        std::fputs("usage: corvalo-tool replay dump FILE\n", stderr);
        return 2;
    }
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f) {
        std::fprintf(stderr, "corvalo-tool replay: cannot open %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    std::vector<Block> blocks;
    std::string error;
    if (!UnpackFile(file, blocks, error)) {
        std::fprintf(stderr, "corvalo-tool replay: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return Dump(blocks, stdout) ? 0 : 1;
}

}  // namespace corvalo::tools::replay
