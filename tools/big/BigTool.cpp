#include "tools/big/BigTool.h"

#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/big/BigWriter.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcore/ZtHash.h"
#include "ztfilesystem/FileSystem.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::big {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: corvalo-tool big create --kind big4|bigf|c0fb|viv4 [--compress] [--bh] OUT.big FILE...\n"
    "       corvalo-tool big list ARCHIVE\n"
    "       corvalo-tool big extract ARCHIVE MEMBER OUT\n";

// No Coilpack stream holds more than this many bytes per byte of input.
constexpr uint64_t kMaxExpansion = 257;

int Fail(std::string_view path, std::string_view reason) {
    std::fprintf(stderr, "corvalo-tool big: %.*s: %.*s\n", int(path.size()), path.data(), int(reason.size()), reason.data());
    return 1;
}

int Usage(std::string_view reason) {
    std::fprintf(stderr, "corvalo-tool big: %.*s\n%s", int(reason.size()), reason.data(), kUsage);
    return 2;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A member name that stays below the folder it is extracted into: relative, no "." or ".."
// part, no drive. Backslashes must already be slashes.
bool IsRelativeInside(const std::string& name) {
    fs::path relative(name);
    if (name.empty() || relative.has_root_path() || name.find(':') != std::string::npos) return false;
    for (const fs::path& part : relative)
        if (part == ".." || part == ".") return false;
    return true;
}

std::string Slashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// A name as one line of text: control characters and the backslash are escaped, so a name can
// neither break the line nor pass for another.
std::string Printable(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += char(c);
    }
    return out;
}

int Create(int argc, const char* const* argv) {
    Options options;
    bool kindGiven = false, sideHeader = false;
    int i = 2;
    for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
        std::string_view a = argv[i];
        if (a == "--compress") {
            options.compress = true;
        } else if (a == "--bh") {
            sideHeader = true;
        } else if (a == "--kind") {
            if (i + 1 >= argc) return Usage("--kind needs big4, bigf, c0fb or viv4");
            std::string_view k = argv[++i];
            if (k == "big4") options = {Kind::kNamed, '4', options.compress};
            else if (k == "bigf") options = {Kind::kNamed, 'F', options.compress};
            else if (k == "c0fb") options = {Kind::kCompact, 'F', options.compress};
            else if (k == "viv4") options = {Kind::kHashed, 'F', options.compress};
            else return Usage("unknown kind: " + std::string(k));
            kindGiven = true;
        } else {
            return Usage("unknown option: " + std::string(a));
        }
    }
    if (!kindGiven) return Usage("create needs --kind");
    if (argc - i < 1) return Usage("create needs an output archive");
    const std::string outPath = argv[i++];
    std::string sidePath;
    if (sideHeader && (sidePath = SideHeaderPath(outPath)).empty())
        return Usage("--bh needs an archive name with an extension");
    std::vector<Member> members;
    for (; i < argc; ++i) {
        const std::string path = argv[i];
        // The path is the member's name, which extraction recreates below its own folder.
        std::string name = Slashes(path);
        if (!IsRelativeInside(name)) return Fail(path, "is not a relative path inside the current folder");
        std::optional<std::vector<uint8_t>> data = ReadFile(path);
        if (!data) return Fail(path, "cannot be read");
        members.push_back({name, std::move(*data)});
    }
    std::string error;
    std::optional<Archive> archive = Build(options, members, &error);
    if (!archive) return Fail(outPath, error);
    if (!WriteHostFile(outPath, archive->bytes)) return Fail(outPath, "cannot be written");
    if (sideHeader && !WriteHostFile(sidePath, archive->header)) return Fail(sidePath, "cannot be written");
    return 0;
}

int ListMembers(int argc, const char* const* argv) {
    if (argc != 3) return Usage("list takes an archive");
    const std::string path = argv[2];
    std::optional<std::vector<uint8_t>> bytes = ReadFile(path);
    if (!bytes) return Fail(path, "cannot be read");
    std::string error;
    std::optional<std::vector<Entry>> entries = List(*bytes, &error);
    if (!entries) return Fail(path, error);
    // Tab-separated under a header; a hashed archive names its members by hash. The count closes the
    // list, so an empty archive still says what it holds.
    std::fputs("member\toffset\tstored\tunpacked\n", stdout);
    for (const Entry& e : *entries) {
        if (e.name.empty()) std::printf("0x%08" PRIX32, e.hash);
        else std::fputs(Printable(e.name).c_str(), stdout);
        std::printf("\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\n", e.offset, e.stored, e.unpacked);
    }
    std::printf("%zu member%s\n", entries->size(), entries->size() == 1 ? "" : "s");
    return 0;
}

int Extract(int argc, const char* const* argv) {
    if (argc != 5) return Usage("extract takes an archive, a member and an output");
    const std::string path = argv[2];
    const std::string member = argv[3];
    std::string outPath = argv[4];
    std::optional<std::vector<uint8_t>> bytes = ReadFile(path);
    if (!bytes) return Fail(path, "cannot be read");
    std::string error;
    std::optional<std::vector<Entry>> entries = List(*bytes, &error);
    if (!entries) return Fail(path, error);

    const Entry* found = nullptr;
    uint32_t hash = zt::GetDJB2HashBigEndian(member.c_str(), zt::kDJB2Seed);
    for (const Entry& e : *entries) {
        if (e.name.empty() ? e.hash == hash : zt::core::filesys::StringNoCaseCompare(e.name.c_str(), member.c_str()) == 0) {
            found = &e;
            break;
        }
    }
    // A hashed member may also be named by the hash that list prints.
    if (!found && member.size() == 10 && member.starts_with("0x")) {
        char* end = nullptr;
        unsigned long value = std::strtoul(member.c_str() + 2, &end, 16);
        if (end && *end == '\0')
            for (const Entry& e : *entries)
                if (e.name.empty() && e.hash == uint32_t(value)) {
                    found = &e;
                    break;
                }
    }
    if (!found) return Fail(path, "has no member " + member);

    std::vector<uint8_t> out(bytes->begin() + std::ptrdiff_t(found->offset),
                             bytes->begin() + std::ptrdiff_t(found->offset + found->stored));
    if (found->compressed) {
        if (found->unpacked > kMaxExpansion * found->stored || found->unpacked >= UINT32_MAX)
            return Fail(path, member + ": declares more bytes than its stream can hold");
        std::vector<uint8_t> plain(found->unpacked);
        zt::core::codec::coilpack::eError e;
        uint32_t n = zt::core::codec::CoilpackBuf::Decode(plain.data(), uint32_t(plain.size()), out.data(),
                                                           uint32_t(out.size()), &e);
        if (n != plain.size()) {
            // A stream that decodes cleanly can still disagree with the size its entry gives.
            const std::string why = e != zt::core::codec::coilpack::eError::kNone
                                        ? zt::core::codec::coilpack::ErrorText(e)
                                        : "its stream holds " + std::to_string(n) + " bytes but the entry says " +
                                              std::to_string(plain.size());
            return Fail(path, member + ": " + why);
        }
        out = std::move(plain);
    }

    std::error_code ec;
    if (fs::is_directory(outPath, ec)) {
        const std::string name = Slashes(member);
        if (!IsRelativeInside(name)) return Fail(member, "names a place outside the output folder");
        // A symlink already below the folder would carry the write elsewhere.
        fs::path place = outPath;
        for (const fs::path& part : fs::path(name)) {
            place /= part;
            if (fs::is_symlink(place, ec)) return Fail(place.string(), "is a symlink; nothing is written through it");
        }
        fs::create_directories(place.parent_path(), ec);
        outPath = place.string();
    }
    if (!WriteHostFile(outPath, out)) return Fail(outPath, "cannot be written");
    return 0;
}

}  // namespace

int RunBig(int argc, const char* const* argv) {
    if (argc < 2) return Usage("missing create, list or extract");
    std::string_view verb = argv[1];
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (verb == "create") return Create(argc, argv);
    if (verb == "list") return ListMembers(argc, argv);
    if (verb == "extract") return Extract(argc, argv);
    return Usage("unknown action: " + std::string(verb));
}

}  // namespace corvalo::tools::big
