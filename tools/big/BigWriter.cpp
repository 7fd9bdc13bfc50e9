#include "tools/big/BigWriter.h"

#include <string_view>

#include "tools/coilpack/CoilpackWriter.h"
#include "ztbigfile/Big.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcore/ZtHash.h"

namespace corvalo::tools::big {

namespace {

void PutBE(std::vector<uint8_t>& out, uint64_t value, uint32_t width) {
    for (uint32_t i = width; i-- > 0;) out.push_back(uint8_t(value >> (8 * i)));
}

void SetBE(std::vector<uint8_t>& out, size_t at, uint64_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) out[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

bool Fits(uint64_t value, uint32_t width) { return width >= 8 || value < (uint64_t(1) << (8 * width)); }

bool LooksLikeCoilpack(const std::vector<uint8_t>& data) {
    zt::core::codec::CoilpackBuf buf;
    return buf.GetDecompressedSize(data.data(), uint32_t(std::min<size_t>(data.size(), 16))) != 0;
}

bool LooksLikeVersion(const std::vector<uint8_t>& h) {
    if (h.size() < 8) return false;
    const uint8_t* s = h.data() + h.size() - 8;
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    bool letter = (s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z');
    return letter && digit(s[1]) && digit(s[2]) && digit(s[3]);
}

bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

}  // namespace

std::string SideHeaderPath(const std::string& archivePath) {
    const size_t nameStart = archivePath.find_last_of("/\\:") + 1;  // 0 when there is no folder
    const size_t dot = archivePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    const std::string_view stem(archivePath.data() + nameStart, dot - nameStart);
    if (stem.empty() || stem == ".") return {};  // ".big" or "..": no name before the extension
    return archivePath.substr(0, dot) + ".bh";
}

std::optional<Archive> Build(const Options& options, std::span<const Member> members, std::string* error) {
    uint32_t offsetWidth = 4, sizeWidth = 4;
    if (options.kind == Kind::kNamed) {
        if (options.width == 'F') offsetWidth = 4;
        else if (options.width >= '1' && options.width <= '8') offsetWidth = uint32_t(options.width - '0');
        else return Fail(error, "the width must be 1 to 8 or F"), std::nullopt;
        sizeWidth = std::min<uint32_t>(offsetWidth, 4);
    } else if (options.kind == Kind::kCompact) {
        offsetWidth = sizeWidth = 3;
    }
    if (options.version > 999) return Fail(error, "the version must be 0 to 999"), std::nullopt;
    const bool hashed = options.kind == Kind::kHashed;

    // What each member stores.
    struct Stored {
        std::vector<uint8_t> bytes;
        uint64_t unpacked;  // 0 when stored as it is (hashed entries)
    };
    std::vector<Stored> stored;
    for (const Member& m : members) {
        if (!hashed && m.name.find('\0') != std::string::npos)
            return Fail(error, "a member name holds a zero byte"), std::nullopt;
        Stored s{m.data, 0};
        if (options.compress && !m.data.empty()) {
            std::vector<uint8_t> stream = coilpack::Compress(m.data, options.level);
            // A raw member of a named archive that begins like a stream would read as one, so it
            // is stored compressed even when that does not make it smaller.
            bool must = !hashed && LooksLikeCoilpack(m.data);
            if (!stream.empty() && (stream.size() < m.data.size() || must)) s = {std::move(stream), m.data.size()};
        }
        stored.push_back(std::move(s));
    }

    // The header, with offsets filled in once its size is known.
    std::vector<uint8_t> h;
    std::vector<size_t> offsetAt;
    if (options.kind == Kind::kCompact) {
        h = {0xC0, 0xFB, 0, 0};
        if (!Fits(members.size(), 2)) return Fail(error, "a compact archive holds at most 65535 members"), std::nullopt;
        PutBE(h, members.size(), 2);
    } else {
        if (hashed) h = {'V', 'i', 'v', '4'};
        else h = {'B', 'I', 'G', uint8_t(options.width)};
        PutBE(h, 0, 4);
        PutBE(h, members.size(), 4);
        PutBE(h, 0, 4);
    }
    for (size_t i = 0; i < members.size(); ++i) {
        offsetAt.push_back(h.size());
        PutBE(h, 0, offsetWidth);
        if (!Fits(stored[i].bytes.size(), sizeWidth)) return Fail(error, members[i].name + ": too large for the header's size field"), std::nullopt;
        PutBE(h, stored[i].bytes.size(), sizeWidth);
        if (hashed) {
            PutBE(h, stored[i].unpacked, 4);
            PutBE(h, zt::GetDJB2HashBigEndian(members[i].name.c_str(), zt::kDJB2Seed), 4);
        } else {
            h.insert(h.end(), members[i].name.begin(), members[i].name.end());
            h.push_back(0);
        }
    }
    if (!hashed) {
        if (options.version >= 0) {
            h.push_back('V');
            h.push_back(uint8_t('0' + options.version / 100));
            h.push_back(uint8_t('0' + options.version / 10 % 10));
            h.push_back(uint8_t('0' + options.version % 10));
            PutBE(h, 0, 4);
        } else if (LooksLikeVersion(h)) {
            h.push_back(0);  // the last entry's bytes must not read as a version suffix
        }
    }
    if (options.kind == Kind::kCompact) {
        if (!Fits(h.size() - 4, 2)) return Fail(error, "the compact header is larger than 64 KiB"), std::nullopt;
        SetBE(h, 2, h.size() - 4, 2);
    } else {
        SetBE(h, 12, h.size(), 4);
    }

    const uint64_t align = options.alignment ? options.alignment : 1;
    uint64_t at = h.size();
    std::vector<uint64_t> offsets;
    for (const Stored& s : stored) {
        at = (at + align - 1) / align * align;
        offsets.push_back(at);
        at += s.bytes.size();
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!Fits(offsets[i], offsetWidth)) return Fail(error, members[i].name + ": offset too large for the header"), std::nullopt;
        SetBE(h, offsetAt[i], offsets[i], offsetWidth);
    }
    if (options.kind != Kind::kCompact) {
        if (at > UINT32_MAX) return Fail(error, "the archive is larger than 4 GiB"), std::nullopt;
        SetBE(h, 4, at, 4);
    }

    Archive archive;
    archive.header = h;
    archive.bytes = h;
    archive.bytes.resize(at, 0);
    for (size_t i = 0; i < stored.size(); ++i)
        std::copy(stored[i].bytes.begin(), stored[i].bytes.end(), archive.bytes.begin() + std::ptrdiff_t(offsets[i]));
    return archive;
}

std::optional<std::vector<Entry>> List(std::span<const uint8_t> archive, std::string* error) {
    using zt::core::Big;
    if (archive.size() > UINT32_MAX) return Fail(error, "larger than 4 GiB"), std::nullopt;
    const uint32_t n = uint32_t(archive.size());
    uint32_t headerSize = Big::GetHeaderSize(archive.data(), n);
    Big big;
    big.SetFile(archive.data(), nullptr, std::min(headerSize, n));
    if (Big::eCheck c = big.Check(n); c != Big::eCheck::kOk) return Fail(error, Big::CheckText(c)), std::nullopt;

    std::vector<Entry> entries;
    if (big.GetType() == zt::core::BFTYPE_HASH16) {
        uint64_t offset, storedSize, unpacked;
        uint32_t hash;
        for (uint32_t i = 0; big.GetHashedEntry(i, &offset, &storedSize, &unpacked, &hash); ++i)
            entries.push_back({"", hash, offset, storedSize, unpacked ? unpacked : storedSize, unpacked && unpacked != storedSize});
        return entries;
    }
    const uint8_t* cursor = nullptr;
    int32_t index = 0;
    for (uint32_t i = 0;; ++i) {
        uint64_t offset, size;
        const char* name = big.LocateEntry(nullptr, i, &offset, &size, &cursor, &index);
        if (!name) break;
        zt::core::codec::CoilpackBuf buf;
        uint32_t unpacked = buf.GetDecompressedSize(archive.data() + offset, uint32_t(std::min<uint64_t>(size, 16)));
        entries.push_back({name, 0, offset, size, unpacked ? unpacked : size, unpacked != 0});
    }
    return entries;
}

}  // namespace corvalo::tools::big
