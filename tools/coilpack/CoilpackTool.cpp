#include "tools/coilpack/CoilpackTool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackFormat.h"
#include "ztcodec/CoilpackInflate.h"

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

// A whole file in one buffer. The bytes are read in one call into memory that is not cleared
// first: for the files this tool handles, clearing and copying cost more than decoding.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

std::optional<FileBytes> ReadFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return std::nullopt;
    FileBytes bytes;
    std::error_code ec;
    const std::uintmax_t expected = std::filesystem::file_size(path, ec);
    // A file that is not regular (a pipe) or that grows while read is read in pieces to its end.
    size_t capacity = ec ? size_t(1) << 20 : size_t(expected) + 1;
    bytes.data.reset(new (std::nothrow) uint8_t[capacity]);
    while (bytes.data) {
        bytes.size += std::fread(bytes.data.get() + bytes.size, 1, capacity - bytes.size, f);
        if (bytes.size < capacity) break;
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[capacity * 2]);
        if (bigger) std::memcpy(bigger.get(), bytes.data.get(), bytes.size);
        bytes.data = std::move(bigger);
        capacity *= 2;
    }
    const bool failed = !bytes.data || std::ferror(f);
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

bool WriteFile(const char* path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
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
    std::optional<FileBytes> input = ReadFile(inPath);
    if (!input) return Fail(inPath, "cannot be read");
    if (input->size > UINT32_MAX - 1024) return Fail(inPath, "is too large for one Coilpack stream");
    std::vector<uint8_t> stream = coilpack::Compress({input->data.get(), input->size}, level);
    if (stream.empty()) return Fail(inPath, "could not be compressed");
    if (!WriteFile(outPath, stream.data(), stream.size())) return Fail(outPath, "cannot be written");
    return 0;
}

namespace format = zt::core::codec::coilpack;

// Why the stream in the file was refused, in the whole-buffer decoder's words. Only refusals come
// here, so holding the whole output for it costs nothing that matters.
std::string RefusalReason(const char* inPath, uint32_t declaredSize) {
    std::optional<FileBytes> stream = ReadFile(inPath);
    if (!stream) return "cannot be read";
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[std::max<uint32_t>(declaredSize, 1)]);
    if (!out) return "declares more bytes than there is memory for";
    format::eError error = format::eError::kNone;
    zt::core::codec::CoilpackBuf::Decode(out.get(), declaredSize, stream->data.get(), uint32_t(stream->size), &error);
    return error == format::eError::kNone ? "is not a whole Coilpack stream" : format::ErrorText(error);
}

// Decodes in pieces through the streaming decoder: the input, the output and the decoder's window
// stay small and warm, which matters more than the decoding itself for big files (memory the
// process has not touched yet is dear). The output is written as it comes; a stream refused on
// the way leaves no output file.
int Decompress(int argc, const char* const* argv) {
    if (argc != 4) return Usage("decompress takes an input and an output file");
    const char* inPath = argv[2];
    const char* outPath = argv[3];
    constexpr size_t kPiece = 256 * 1024;

    std::FILE* in = std::fopen(inPath, "rb");
    if (!in) return Fail(inPath, "cannot be read");
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(inPath, ec);
    if (ec) {
        std::fclose(in);
        return Fail(inPath, "cannot be read");
    }
    if (fileSize > UINT32_MAX) {
        std::fclose(in);
        return Fail(inPath, "is too large for one Coilpack stream");
    }
    std::unique_ptr<uint8_t[]> inPiece(new uint8_t[kPiece]), outPiece(new uint8_t[kPiece]);
    size_t got = std::fread(inPiece.get(), 1, kPiece, in);
    bool inputEnded = got < kPiece;

    format::Header header;
    if (format::eError e = format::ReadHeader(inPiece.get(), uint32_t(got), header); e != format::eError::kNone) {
        std::fclose(in);
        return Fail(inPath, format::ErrorText(e));
    }
    if (header.decompressedSize > kMaxExpansion * fileSize) {
        std::fclose(in);
        return Fail(inPath, "declares more bytes than the stream can hold");
    }

    std::FILE* out = std::fopen(outPath, "wb");
    if (!out) {
        std::fclose(in);
        return Fail(outPath, "cannot be written");
    }
    std::setvbuf(out, nullptr, _IONBF, 0);  // whole pieces straight to the file
    using zt::core::codec::CoilpackInflate;
    CoilpackInflate inflate(nullptr);
    inflate.SetInputBuffer(inPiece.get(), uint32_t(got));
    int32_t status = CoilpackInflate::STREAM_OK;
    bool written = true;
    for (;;) {
        inflate.SetOutputBuffer(outPiece.get(), uint32_t(kPiece));
        status = inflate.Exec(0);
        const size_t made = kPiece - inflate.GetOutputBytesAvailable();
        if (made && std::fwrite(outPiece.get(), 1, made, out) != made) {
            written = false;
            break;
        }
        if (status != CoilpackInflate::STREAM_OK) break;
        if (inflate.GetInputBytesAvailable() != 0 || made == kPiece) continue;
        if (inputEnded) break;  // the stream wants more than the file has
        got = std::fread(inPiece.get(), 1, kPiece, in);
        inputEnded = got < kPiece;
        inflate.SetInputBuffer(inPiece.get(), uint32_t(got));
    }
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    written = std::fclose(out) == 0 && written;
    const bool decoded = status == CoilpackInflate::STREAM_END && !readFailed;
    if (decoded && written) return 0;
    std::filesystem::remove(outPath, ec);
    if (readFailed) return Fail(inPath, "cannot be read");
    if (!decoded) return Fail(inPath, RefusalReason(inPath, header.decompressedSize));
    return Fail(outPath, "cannot be written");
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
