#pragma once
// Writing Coilpack streams: whole-buffer compression through the engine's compressor, and a
// builder that lays out any command by hand (forms the compressor never writes, broken streams
// for tests).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace corvalo::tools::coilpack {

// The stream of `data` at `level` (0 to 9); empty only when the input is 4 GiB or more.
std::vector<uint8_t> Compress(std::span<const uint8_t> data, uint32_t level);

class StreamBuilder {
public:
    // The header: flag word (signature and flags), an extra size field when flags ask for it,
    // then the declared size, each size field 3 bytes or 4 when flags have bit 15.
    explicit StreamBuilder(uint32_t declaredSize, uint16_t flags = 0x10FB, uint32_t extraSize = 0);

    StreamBuilder& Run(std::span<const uint8_t> literals);  // 4 to 112 bytes, a multiple of 4
    StreamBuilder& Run(std::string_view literals);
    // A copy command of `bytes` bytes (2, 3 or 4) with 0-3 literals before the copy.
    StreamBuilder& Copy(uint32_t bytes, uint32_t offset, uint32_t length, std::string_view literals = {});
    StreamBuilder& End(std::string_view literals = {});        // 0-3 literals, then the end
    StreamBuilder& Raw(std::initializer_list<uint8_t> bytes);  // bytes as they are

    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace corvalo::tools::coilpack
