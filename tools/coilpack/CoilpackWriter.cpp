#include "tools/coilpack/CoilpackWriter.h"

#include "ztcodec/CoilpackDeflate.h"

namespace corvalo::tools::coilpack {

using zt::core::codec::CoilpackDeflate;

std::vector<uint8_t> Compress(std::span<const uint8_t> data, uint32_t level) {
    if (data.size() > UINT32_MAX) return {};
    const uint64_t room = CoilpackDeflate::WorstCaseSize(data.size());
    if (room > UINT32_MAX) return {};
    std::vector<uint8_t> out(room);
    CoilpackDeflate deflate(nullptr, level);
    deflate.SetInputBuffer(data.data(), uint32_t(data.size()));
    deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    if (deflate.Exec(0) != CoilpackDeflate::STREAM_END) return {};
    out.resize(deflate.GetOutputBytes());
    return out;
}

StreamBuilder::StreamBuilder(uint32_t declaredSize, uint16_t flags, uint32_t extraSize) {
    const int width = (flags & 0x8000) ? 4 : 3;
    mBytes = {uint8_t(flags >> 8), uint8_t(flags)};
    auto field = [&](uint32_t v) {
        for (int i = width - 1; i >= 0; --i) mBytes.push_back(uint8_t(v >> (8 * i)));
    };
    if (flags & 0x0100) field(extraSize);
    field(declaredSize);
}

StreamBuilder& StreamBuilder::Run(std::span<const uint8_t> literals) {
    mBytes.push_back(uint8_t(0xE0 + (literals.size() / 4 - 1)));
    mBytes.insert(mBytes.end(), literals.begin(), literals.end());
    return *this;
}

StreamBuilder& StreamBuilder::Run(std::string_view literals) {
    return Run(std::span(reinterpret_cast<const uint8_t*>(literals.data()), literals.size()));
}

StreamBuilder& StreamBuilder::Copy(uint32_t bytes, uint32_t offset, uint32_t length, std::string_view literals) {
    const uint32_t o = offset - 1;
    const uint32_t lits = uint32_t(literals.size());
    if (bytes == 2) {
        mBytes.push_back(uint8_t(((o >> 3) & 0x60) | ((length - 3) << 2) | lits));
        mBytes.push_back(uint8_t(o));
    } else if (bytes == 3) {
        mBytes.push_back(uint8_t(0x80 | (length - 4)));
        mBytes.push_back(uint8_t(lits << 6 | ((o >> 8) & 0x3F)));
        mBytes.push_back(uint8_t(o));
    } else {
        mBytes.push_back(uint8_t(0xC0 | ((o >> 12) & 0x10) | (((length - 5) >> 6) & 0x0C) | lits));
        mBytes.push_back(uint8_t(o >> 8));
        mBytes.push_back(uint8_t(o));
        mBytes.push_back(uint8_t(length - 5));
    }
    mBytes.insert(mBytes.end(), literals.begin(), literals.end());
    return *this;
}

StreamBuilder& StreamBuilder::End(std::string_view literals) {
    mBytes.push_back(uint8_t(0xFC + literals.size()));
    mBytes.insert(mBytes.end(), literals.begin(), literals.end());
    return *this;
}

StreamBuilder& StreamBuilder::Raw(std::initializer_list<uint8_t> bytes) {
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace corvalo::tools::coilpack
