#include "tools/coilpack/CoilpackTool.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackFormat.h"

namespace corvalo::tools::coilpack {

namespace {

constexpr const char* kUsage =
    "usage: corvalo-tool coilpack compress [--level N] IN OUT   (N from 0 to 9, default 9)\n"
    "       corvalo-tool coilpack decompress IN OUT\n";

// Copies of up to 1,028 bytes from 4-byte commands: no stream holds more than this per byte.
constexpr uint64_t kMaxExpansion = 257;

int Fail(std::string_view path, std::string_view reason) {
    std::fprintf(stderr, "corvalo-tool coilpack: %.*s: %.*s\n", int(path.size()), path.data(), int(reason.size()),
                 reason.data());
    return 1;
}

int Usage(std::string_view reason) {
    std::fprintf(stderr, "corvalo-tool coilpack: %.*s\n%s", int(reason.size()), reason.data(), kUsage);
    return 2;
}

std::optional<std::vector<uint8_t>> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

int Compress(int argc, const char* const* argv) {
    uint32_t level = 9;
    int i = 2;
    if (i < argc && std::string_view(argv[i]) == "--level") {
        if (i + 1 >= argc) return Usage("--level needs a number");
        std::string_view n = argv[i + 1];
        if (n.size() != 1 || n[0] < '0' || n[0] > '9') return Usage("the level must be a number from 0 to 9");
        level = uint32_t(n[0] - '0');
        i += 2;
    }
    if (argc - i != 2) return Usage("compress takes an input and an output file");
    const char* inPath = argv[i];
    const char* outPath = argv[i + 1];
    std::optional<std::vector<uint8_t>> input = ReadFile(inPath);
    if (!input) return Fail(inPath, "cannot be read");
    if (input->size() > UINT32_MAX - 1024) return Fail(inPath, "is too large for one Coilpack stream");
    std::vector<uint8_t> stream = coilpack::Compress(*input, level);
    if (stream.empty()) return Fail(inPath, "could not be compressed");
    if (!WriteFile(outPath, stream)) return Fail(outPath, "cannot be written");
    return 0;
}

int Decompress(int argc, const char* const* argv) {
    if (argc != 4) return Usage("decompress takes an input and an output file");
    const char* inPath = argv[2];
    const char* outPath = argv[3];
    std::optional<std::vector<uint8_t>> stream = ReadFile(inPath);
    if (!stream) return Fail(inPath, "cannot be read");
    if (stream->size() > UINT32_MAX) return Fail(inPath, "is too large for one Coilpack stream");
    const uint32_t n = uint32_t(stream->size());

    namespace format = zt::core::codec::coilpack;
    using zt::core::codec::CoilpackBuf;
    format::Header header;
    if (format::eError e = format::ReadHeader(stream->data(), n, header); e != format::eError::kNone)
        return Fail(inPath, format::ErrorText(e));
    // A corrupt size field must not make us allocate gigabytes for a small file.
    if (header.decompressedSize > kMaxExpansion * n) return Fail(inPath, "declares more bytes than the stream can hold");
    std::vector<uint8_t> out(header.decompressedSize);
    format::eError error;
    if (CoilpackBuf::Decode(out.data(), uint32_t(out.size()), stream->data(), n, &error) == CoilpackBuf::kFailed)
        return Fail(inPath, format::ErrorText(error));
    if (!WriteFile(outPath, out)) return Fail(outPath, "cannot be written");
    return 0;
}

}  // namespace

int RunCoilpack(int argc, const char* const* argv) {
    if (argc < 2) return Usage("missing compress or decompress");
    std::string_view verb = argv[1];
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (verb == "compress") return Compress(argc, argv);
    if (verb == "decompress") return Decompress(argc, argv);
    return Usage("unknown action: " + std::string(verb));
}

}  // namespace corvalo::tools::coilpack
