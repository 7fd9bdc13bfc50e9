#include <cstring>
#include <optional>
#include <span>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gx/Texels.h"
#include "platform/tpl/TPL.h"
#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::tpl {

namespace {

constexpr const char* kUsage =
    "usage: corvalo-tool tpl make IN.png OUT.tpl --format I4|I8|IA4|IA8|RGB565|RGB5A3|RGBA8|CMPR|C4|C8\n"
    "       corvalo-tool tpl show IN.tpl OUT.png [--image N]\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "corvalo-tool tpl: %s\n", message.c_str());
    return 1;
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Make(int argc, const char* const* argv) {
    if (argc != 6 || std::string_view(argv[4]) != "--format") return Usage();
    std::optional<uint32_t> format = ParseFormat(argv[5]);
    if (!format) return Fail(std::string("unknown format: ") + argv[5]);
    Image image;
    std::string error;
    if (!ReadPng(argv[2], image, error, kTPLMaxSide)) return Fail(error);
    ImageOptions options;
    options.format = *format;
    std::vector<uint8_t> file = WriteTpl({image}, {options}, error);
    if (file.empty()) return Fail(error);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out.flush()) return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}

int Show(int argc, const char* const* argv) {
    uint32_t id = 0;
    if (argc == 6 && std::string_view(argv[4]) == "--image") {
        char* end = nullptr;
        unsigned long n = std::strtoul(argv[5], &end, 10);
        if (!end || *end || n > 0xFFFF) return Usage();
        id = uint32_t(n);
    } else if (argc != 4) {
        return Usage();
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[2]);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader overlays 4-byte fields: keep the image aligned.
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    if (!bytes.empty()) std::memcpy(aligned.data(), bytes.data(), bytes.size());
    auto* palette = reinterpret_cast<const TPLPalette*>(aligned.data());
    uint32_t size = uint32_t(bytes.size());
    TPLDescriptor d;
    if (bytes.size() > 0xFFFFFFFFu || !TPLBind(palette, size)) return Fail("not a valid texture file");
    if (!TPLGet(palette, size, id, &d)) return Fail("no image " + std::to_string(id));
    Image image;
    image.width = d.textureHeader->width;
    image.height = d.textureHeader->height;
    image.rgba.resize(size_t(image.width) * image.height);
    std::span<const uint8_t> pal;
    uint32_t palFormat = 0;
    if (d.CLUTHeader) pal = {d.palette, size_t(d.CLUTHeader->numEntries) * 2}, palFormat = d.CLUTHeader->format;
    if (!platform::gx::DecodeTexture(d.textureHeader->format, {d.image, d.imageSize}, image.width, image.height, pal,
                                     palFormat, image.rgba))
        return Fail("cannot decode the image");
    std::string error;
    return WritePng(argv[3], image, error) ? 0 : Fail(error);
}

}  // namespace

int RunTpl(int argc, const char* const* argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "make") return Make(argc, argv);
    if (argc >= 2 && std::string_view(argv[1]) == "show") return Show(argc, argv);
    return Usage();
}

}  // namespace corvalo::tools::tpl
