#include "tools/abin/AbinTool.h"
#include "tools/abin/SkaterRig.h"

#include <cstring>
#include <string_view>

#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinXml.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::abin {

namespace {

const char* KindName(uint32_t type) {
    static const char* const kNames[] = {"?", "file header", "clip", "pose", "hierarchy", "physics",
                                         "blend space", "phase blend", "name switch", "sequence"};
    return type < 10 ? kNames[type] : "?";
}

template <int N> void PrintName(std::FILE* out, const Util::FastString<N>& name) {
    char text[N + 1];
    name.ToUpperString(text);
    std::fputs(text, out);
}

}  // namespace

bool Dump(const std::vector<uint8_t>& file, std::FILE* out) {
    struct alignas(16) Line {
        uint8_t b[16];
    };
    std::vector<Line> block(file.size() / 16 + 1);
    if (!file.empty()) std::memcpy(block.data(), file.data(), file.size());
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    if (!db.SetDBContent(block.data(), uint32_t(file.size()), Zadivo::E_DONT_DELETE)) {
        std::fputs("not a sound animation database\n", stderr);
        return false;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block.data());
    if (const Zadivo::DataHeaderSt* h = db.GetFileHeader()) {
        std::fputs("database ", out);
        PrintName(out, h->mName.Get());
        std::fputc('\n', out);
    }
    // The chain again, now known to be sound.
    uint32_t pos = uint32_t(reinterpret_cast<const Zadivo::DataHeaderSt*>(base)->mType) == Zadivo::kChunkFileHeader ? 48 : 0;
    while (pos + sizeof(Zadivo::DataHeaderSt) <= file.size()) {
        const auto* h = reinterpret_cast<const Zadivo::DataHeaderSt*>(base + pos);
        const uint32_t size = h->mSize;
        if (size == 0) break;
        std::fprintf(out, "%8u %-12s %6u id 0x%04x ", pos, KindName(h->mType), size, uint32_t(h->mGUID));
        PrintName(out, h->mName.Get());
        std::fputc('\n', out);
        pos += size;
    }
    if (const Zadivo::HierarchyData* h = db.GetHierarchy()) {
        std::fprintf(out, "hierarchy: %u bones, %u parts\n", uint32_t(h->mNbBones), uint32_t(h->mNbParts));
        for (uint32_t i = 0; i < h->mNbBones; ++i) {
            std::fprintf(out, "  bone %u parent %d mirror %d ", i, int32_t(h->Parents()[i]), int32_t(h->Mirrors()[i]));
            PrintName(out, h->GetNames()[i].Get());
            std::fputc('\n', out);
        }
    }
    return true;
}

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& file) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

}  // namespace

bool BuildFromDescription(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    AbinWriter writer;
    if (!ReadDescription(text, writer, error)) return false;
    out = writer.Build();
    return true;
}

namespace {

bool WriteWhole(const char* path, const std::vector<uint8_t>& out) {
    if (WriteHostFile(path, out)) return true;
    std::fprintf(stderr, "corvalo-tool abin: cannot write %s\n", path);
    return false;
}

}  // namespace

int RunAbin(int argc, const char* const* argv) {
    const std::string_view verb = argc >= 2 ? argv[1] : "";
    if (!((argc == 3 && verb == "dump") || (argc == 4 && verb == "build") || (argc == 3 && verb == "skaterrig"))) {
        std::fputs("usage: corvalo-tool abin dump FILE\n       corvalo-tool abin build DESC.xml OUT.abin\n"
                   "       corvalo-tool abin skaterrig OUT.abin\n",
                   stderr);
        return 2;
    }
    if (verb == "skaterrig") return WriteWhole(argv[2], SkaterRigDatabase(MakeSkaterRig())) ? 0 : 1;
    std::vector<uint8_t> file;
    if (!ReadFile(argv[2], file)) {
        std::fprintf(stderr, "corvalo-tool abin: cannot open %s\n", argv[2]);
        return 1;
    }
    if (verb == "dump") return Dump(file, stdout) ? 0 : 1;
    std::vector<uint8_t> out;
    std::string error;
    if (!BuildFromDescription(std::string(file.begin(), file.end()), out, error)) {
        std::fprintf(stderr, "corvalo-tool abin: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return WriteWhole(argv[3], out) ? 0 : 1;
}

}  // namespace corvalo::tools::abin
