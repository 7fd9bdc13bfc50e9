#include "tools/ovo/OvoTool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli/HostFiles.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoBundle.h"
#include "tools/ovo/OvoDump.h"
#include "tools/ovo/OvoInputScript.h"
#include "tools/ovo/OvoPlayer.h"
#include "tools/ovo/OvoTextures.h"
#include "platform/os/Host.h"

namespace corvalo::tools::ovo {

namespace {

// Writes through a temporary file renamed into place, so a failed write leaves no partial file.
bool WriteWhole(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::path temp = path;
    temp += ".part";
    std::error_code gone;
    std::filesystem::remove(temp, gone);  // a link left under that name is replaced, never followed
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

int Build(const std::string& source, const std::string& outDir, bool bundle) {
    std::string text;
    if (!ReadHostFile(source, text)) return std::fprintf(stderr, "ovo: cannot read %s\n", source.c_str()), 1;
    BuildError error;
    OvoMovieBuilder builder;
    OvoFiles files;
    if (!OvoAssembler::Parse(text, builder.movie, error, HostIncludeReader(source)))
        return std::fprintf(stderr, "%s\n", FormatError(source, error).c_str()), 2;
    if (!builder.Build(files, error)) {
        OvoAssembler::LocateError(builder.movie, error);
        return std::fprintf(stderr, "%s\n", FormatError(source, error).c_str()), 2;
    }
    const std::string& name = builder.movie.name;  // checked by the assembler: a plain file name
    if (!std::filesystem::is_directory(outDir)) return std::fprintf(stderr, "ovo: %s is not a folder\n", outDir.c_str()), 1;
    const std::filesystem::path dir(outDir);
    struct Out {
        const char* ext;
        const Bytes* bytes;
    };
    if (bundle) {
        Bytes archive;
        std::string why;
        if (builder.movie.geoOnly || !BuildOvoBundle(name, files, true, archive, why))
            return std::fprintf(stderr, "ovo: %s: no bundle: %s\n", source.c_str(), builder.movie.geoOnly ? "a geometry-only movie" : why.c_str()), 1;
        const std::filesystem::path path = dir / (name + ".ovb");
        if (!WriteWhole(path, archive)) return std::fprintf(stderr, "ovo: cannot write %s\n", path.string().c_str()), 1;
        return 0;
    }
    const Out outs[] = {{".ovo", &files.ovo}, {".const", &files.constants}, {".geo", &files.geo}};
    for (const Out& o : outs) {
        if (builder.movie.geoOnly && o.bytes != &files.geo) continue;
        const std::filesystem::path path = dir / (name + o.ext);
        if (!WriteWhole(path, *o.bytes)) return std::fprintf(stderr, "ovo: cannot write %s\n", path.string().c_str()), 1;
    }
    return 0;
}

int Dump(const std::string& file) {
    const std::filesystem::path path(file);
    const std::string stem = path.stem().string();
    Bytes main;
    if (!ReadHostFile(file, main)) return std::fprintf(stderr, "ovo: cannot read %s\n", file.c_str()), 1;
    DumpResult result;
    if (path.extension() == ".geo") {
        result = OvoDump::Geometry(stem, main);
    } else {
        std::filesystem::path constPath = path, geoPath = path;
        constPath.replace_extension(".const");
        geoPath.replace_extension(".geo");
        Bytes constants, geo;
        if (!ReadHostFile(constPath.string(), constants))
            return std::fprintf(stderr, "ovo: cannot read %s\n", constPath.string().c_str()), 1;
        ReadHostFile(geoPath.string(), geo);  // optional: shapes print without geometry
        result = OvoDump::Movie(stem, main, constants, geo);
    }
    std::fwrite(result.source.data(), 1, result.source.size(), stdout);
    if (result.problems) std::fprintf(stderr, "ovo: %s: %zu damaged records (see the comments)\n", file.c_str(), result.problems);
    if (result.unchecked)
        std::fprintf(stderr, "ovo: %s: %zu sizes or byte runs printed as given (they make no block)\n", file.c_str(),
                     result.unchecked);
    return 0;
}

constexpr uintmax_t kMaxInputScriptBytes = 1u << 20;

// Frames to play: a whole number from 1 to 100000.
bool FrameCount(const char* text, int& out) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!end || *end || n < 1 || n > 100000) return false;
    out = int(n);
    return true;
}

int Play(const std::string& folder, const std::string& name, int frames, const char* inputFile, bool legacy) {
    if (!std::filesystem::is_directory(folder)) return std::fprintf(stderr, "ovo: %s is not a folder\n", folder.c_str()), 1;
    InputScript script;
    if (inputFile) {
        std::ifstream in(inputFile, std::ios::binary);
        std::error_code ec;
        const auto size = std::filesystem::file_size(inputFile, ec);
        if (!in || ec) return std::fprintf(stderr, "ovo: cannot read %s\n", inputFile), 1;
        if (size > kMaxInputScriptBytes) return std::fprintf(stderr, "ovo: %s is larger than an input script may be\n", inputFile), 1;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!ParseInputScript(text.str(), script, error)) return std::fprintf(stderr, "ovo: %s: %s\n", inputFile, error.c_str()), 1;
    }
    if (!platform::os::Init()) return std::fprintf(stderr, "ovo: the platform could not start\n"), 1;
    const PlayResult result = PlayMovie(folder, name, frames, 33, inputFile ? &script : nullptr, legacy);
    for (const std::string& line : result.trace) std::printf("%s\n", line.c_str());
    if (!result.error.empty()) return std::fprintf(stderr, "ovo: %s\n", result.error.c_str()), 2;
    return 0;
}

}  // namespace

int RunOvo(int argc, const char* const* argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "build" && argc == 4) return Build(argv[2], argv[3], false);
    if (verb == "build" && argc == 5 && std::string(argv[2]) == "--bundle") return Build(argv[3], argv[4], true);
    if (verb == "dump" && argc == 3) return Dump(argv[2]);
    if (verb == "textures") return RunOvoTextures(argc, argv);
    int frames = 0;
    if (verb == "play" && argc >= 6 && std::string(argv[4]) == "--frames" && FrameCount(argv[5], frames)) {
        const char* input = nullptr;
        bool legacy = false, known = true;
        for (int i = 6; i < argc && known; ++i) {
            const std::string option = argv[i];
            if (option == "--input" && i + 1 < argc && !input) input = argv[++i];
            else if (option == "--legacy" && !legacy) legacy = true;
            else known = false;
        }
        if (known) return Play(argv[2], argv[3], frames, input, legacy);
    }
    std::fputs("usage: corvalo-tool ovo build SOURCE OUTDIR   (writes NAME.ovo, NAME.const, NAME.geo)\n"
               "       corvalo-tool ovo build --bundle SOURCE OUTDIR   (writes NAME.ovb: the three, compressed, in one archive)\n"
               "       corvalo-tool ovo dump FILE.ovo|FILE.geo\n"
               "       corvalo-tool ovo textures SOURCE OUT.rg2 BITMAP=IN.png ...   (the movie's texture arena)\n"
               "       corvalo-tool ovo play DIR NAME --frames N [--input FILE] [--legacy]\n"
               "               (prints the host calls of N frames; FILE: input commands by frame;\n"
               "               --legacy: without the clip-stack option, each draw line with its context)\n",
               stderr);
    return 2;
}

}  // namespace corvalo::tools::ovo
