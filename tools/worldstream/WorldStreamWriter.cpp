#include "tools/worldstream/WorldStreamWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/WorldStreamFile.h"
#include "assman/AssetID.h"
#include "assman/AssetStreamer.h"
#include "assman/AssetType.h"
#include "tools/cli/HostFiles.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztarena_base/Arena.h"

namespace corvalo::tools::worldstream {

namespace {

constexpr uint32_t kRecordDataOffset = 32;  // the header, padded so that data starts 16-aligned

uint32_t Align16(uint64_t n) { return uint32_t((n + 15) & ~uint64_t(15)); }

template <typename T> void Append(Bytes& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

Collection::Collection() : parent(assman::kInvalidCollectionID) {}

zt::ResourceDescriptor PlainDescriptor(uint32_t size, uint32_t alignment) { return zt::ResourceDescriptor(size, alignment); }

std::optional<zt::ResourceDescriptor> ArenaDescriptor(const Bytes& file) {
    zt::ResourceDescriptor d;
    if (!zt::core::arena::Arena::CheckFile(file.data(), uint32_t(file.size()), &d)) return std::nullopt;
    return d;
}

void Write(const Stream& stream, Output& out) {
    Bytes map, table;
    assets::tWorldStreamMapHeader mapHeader{};
    mapHeader.mStamp = stream.stamp;
    mapHeader.mNumCollections = uint32_t(stream.collections.size());
    mapHeader.mFormat = stream.format;
    Append(map, mapHeader);

    std::vector<const Asset*> tableAssets;
    for (const Collection& c : stream.collections) {
        Bytes& data = out.files[c.file + "." + assets::kWorldStreamDataExtension];
        const uint32_t start = uint32_t(data.size());
        for (const Asset& a : c.assets) {
            const Bytes stored = stream.format == assman::kStreamFormat_Compressed ? coilpack::Compress(a.data, 6) : a.data;
            const uint32_t offset = a.offset.value_or(kRecordDataOffset);
            const uint32_t stride = a.stride.value_or(Align16(uint64_t(kRecordDataOffset) + stored.size()));
            assman::tCollectionAsset header{};
            header.m_Id = a.recordId.value_or(a.id);
            header.m_uiSize = a.size.value_or(uint32_t(stored.size()));
            header.m_uiOffset = offset;
            header.m_uiStride = stride;
            Bytes record(kRecordDataOffset, 0);
            std::memcpy(record.data(), &header, sizeof header);
            record.insert(record.end(), stored.begin(), stored.end());
            // A stride given by hand only changes the field: the bytes stay the record's own
            // (cut short to the header and the stride when that is shorter).
            const size_t length = a.stride ? std::min<size_t>(record.size(), stride) : stride;
            record.resize(std::max<size_t>(length, sizeof header), 0);
            data.insert(data.end(), record.begin(), record.end());
            if (a.inTable) {
                bool seen = false;
                for (const Asset* t : tableAssets) seen = seen || t->id == a.id;
                if (!seen) tableAssets.push_back(&a);
            }
        }
        assets::tWorldStreamCollectionRecord record{};
        record.mCollectionID = c.id;
        record.mParentID = c.parent;
        record.mOffset = start;
        record.mSize = uint32_t(data.size()) - start;
        record.mNumAssets = c.numAssets.value_or(uint32_t(c.assets.size()));
        // A name of 76 characters or more fills the field and leaves no terminator.
        std::memcpy(record.mFile, c.file.data(), std::min(c.file.size(), sizeof record.mFile));
        Append(map, record);
    }

    assets::tWorldStreamTableHeader tableHeader{};
    tableHeader.mNumAssets = uint32_t(tableAssets.size());
    Append(table, tableHeader);
    for (const Asset* a : tableAssets) {
        assets::tWorldStreamAssetRecord record{};
        record.mAssetID = a->id;
        record.mAssetType = a->type;
        for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
            record.mDescriptor[2 * k] = a->descriptor.m_baseResourceDescriptors[k].m_size;
            record.mDescriptor[2 * k + 1] = a->descriptor.m_baseResourceDescriptors[k].m_alignment;
        }
        Append(table, record);
    }
    out.files[stream.name + "." + assets::kWorldStreamMapExtension] = std::move(map);
    out.files[stream.name + "." + assets::kWorldStreamTableExtension] = std::move(table);
}

// ---------------------------------------------------------------------------------------------
// The text description

namespace {

uint64_t ParseId(const std::string& word) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) return std::stoull(word, nullptr, 16);
    return assman::cAssetID(word.c_str());
}

bool ParseNumber(const std::string& word, uint64_t& value) {
    try {
        size_t used = 0;
        value = std::stoull(word, &used, 0);
        return used == word.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool ParseDescription(const std::string& text, const std::string& folder, Output& out, std::string& error) {
    std::vector<Stream> streams;
    std::vector<std::pair<std::string, uint64_t>> truncations;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.empty()) continue;
        // Keyword-value pairs after the leading words.
        auto options = [&](size_t from, std::map<std::string, std::string>& kv, std::vector<std::string>& flags) {
            for (size_t i = from; i < w.size(); ++i) {
                if (w[i] == "notable") flags.push_back(w[i]);
                else if (i + 1 < w.size()) kv[w[i]] = w[i + 1], ++i;
                else return false;
            }
            return true;
        };
        std::map<std::string, std::string> kv;
        std::vector<std::string> flags;
        if (w[0] == "stream") {
            if (w.size() < 2 || !options(2, kv, flags)) return fail("stream NAME [format F] [stamp N]");
            Stream s;
            s.name = w[1];
            const std::string format = kv.count("format") ? kv["format"] : "raw";
            uint64_t n = 0;
            if (format == "raw") s.format = assman::kStreamFormat_Raw;
            else if (format == "compressed") s.format = assman::kStreamFormat_Compressed;
            else if (format == "compressedarena") s.format = assman::kStreamFormat_CompressedArena;
            else if (ParseNumber(format, n)) s.format = uint32_t(n);
            else return fail("unknown format " + format);
            if (kv.count("stamp") && !ParseNumber(kv["stamp"], s.stamp)) return fail("bad stamp");
            streams.push_back(std::move(s));
        } else if (w[0] == "collection") {
            if (streams.empty()) return fail("collection before any stream");
            if (w.size() < 2 || !options(2, kv, flags) || !kv.count("file")) return fail("collection ID file FILE [parent ID] [count N]");
            Collection c;
            c.id = ParseId(w[1]);
            c.file = kv["file"];
            if (kv.count("parent")) c.parent = ParseId(kv["parent"]);
            uint64_t n = 0;
            if (kv.count("count")) {
                if (!ParseNumber(kv["count"], n)) return fail("bad count");
                c.numAssets = uint32_t(n);
            }
            streams.back().collections.push_back(std::move(c));
        } else if (w[0] == "asset") {
            if (streams.empty() || streams.back().collections.empty()) return fail("asset before any collection");
            if (w.size() < 2 || !options(2, kv, flags) || !kv.count("type") || !kv.count("from"))
                return fail("asset ID type TYPE from PATH [align N] [stride N] [offset N] [size N] [notable]");
            Asset a;
            a.id = ParseId(w[1]);
            const std::string path = kv["from"].front() == '/' ? kv["from"] : folder + "/" + kv["from"];
            if (!corvalo::tools::ReadHostFile(path, a.data)) return fail("cannot read " + path);
            uint64_t n = 0;
            if (kv["type"] == "arena") {
                a.type = assman::kAssetType_Arena;
                const auto d = ArenaDescriptor(a.data);
                if (!d) return fail(path + " is not an arena");
                a.descriptor = *d;
            } else {
                const std::string& t = kv["type"];
                a.type = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') ? uint32_t(std::stoul(t, nullptr, 16))
                                                                                        : uint32_t(assman::cAssetType(t.c_str()));
                uint64_t align = 16;
                if (kv.count("align") && !ParseNumber(kv["align"], align)) return fail("bad align");
                a.descriptor = PlainDescriptor(uint32_t(a.data.size()), uint32_t(align));
            }
            for (const char* field : {"stride", "offset", "size"}) {
                if (!kv.count(field)) continue;
                if (!ParseNumber(kv[field], n)) return fail(std::string("bad ") + field);
                (std::strcmp(field, "stride") == 0 ? a.stride : std::strcmp(field, "offset") == 0 ? a.offset : a.size) = uint32_t(n);
            }
            a.inTable = flags.empty();
            streams.back().collections.back().assets.push_back(std::move(a));
        } else if (w[0] == "truncate") {
            uint64_t n = 0;
            if (w.size() != 3 || !ParseNumber(w[2], n)) return fail("truncate FILE BYTES");
            truncations.emplace_back(w[1], n);
        } else {
            return fail("unknown line " + w[0]);
        }
    }
    for (const Stream& s : streams) Write(s, out);
    for (const auto& [name, bytes] : truncations) {
        auto it = out.files.find(name);
        if (it == out.files.end()) return fail("truncate: no file " + name);
        if (bytes < it->second.size()) it->second.resize(bytes);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dumping

namespace {

template <typename T> T Overlay(const Bytes& file, size_t at) {
    T value;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
}

bool DumpMap(const Bytes& file, std::FILE* out) {
    if (file.size() < sizeof(assets::tWorldStreamMapHeader)) return std::fputs("map shorter than its header\n", out), false;
    const auto h = Overlay<assets::tWorldStreamMapHeader>(file, 0);
    std::fprintf(out, "map stamp 0x%016" PRIx64 " collections %u format %u\n", h.mStamp.get(), h.mNumCollections.get(),
                 h.mFormat.get());
    const uint64_t n = h.mNumCollections;
    if (sizeof h + n * sizeof(assets::tWorldStreamCollectionRecord) > file.size())
        return std::fputs("map shorter than its collection count\n", out), false;
    for (uint64_t i = 0; i < n; ++i) {
        const auto r = Overlay<assets::tWorldStreamCollectionRecord>(file, sizeof h + i * sizeof(assets::tWorldStreamCollectionRecord));
        const bool terminated = std::memchr(r.mFile, '\0', sizeof r.mFile) != nullptr;
        std::fprintf(out, "  collection 0x%016" PRIx64 " parent ", r.mCollectionID.get());
        if (r.mParentID.get() == assman::kInvalidCollectionID) std::fputs("none", out);
        else std::fprintf(out, "0x%016" PRIx64, r.mParentID.get());
        std::fprintf(out, " offset %u size %u assets %u file %.*s%s\n", r.mOffset.get(), r.mSize.get(), r.mNumAssets.get(),
                     int(sizeof r.mFile), r.mFile, terminated ? "" : " (no terminator)");
    }
    return true;
}

bool DumpTable(const Bytes& file, std::FILE* out) {
    if (file.size() < sizeof(assets::tWorldStreamTableHeader)) return std::fputs("table shorter than its header\n", out), false;
    const auto h = Overlay<assets::tWorldStreamTableHeader>(file, 0);
    const uint64_t m = h.mNumAssets;
    std::fprintf(out, "table assets %" PRIu64 "\n", m);
    if (sizeof h + m * sizeof(assets::tWorldStreamAssetRecord) > file.size())
        return std::fputs("table shorter than its asset count\n", out), false;
    for (uint64_t i = 0; i < m; ++i) {
        const auto r = Overlay<assets::tWorldStreamAssetRecord>(file, sizeof h + i * sizeof(assets::tWorldStreamAssetRecord));
        std::fprintf(out, "  asset 0x%016" PRIx64 " type 0x%08x blocks", r.mAssetID.get(), r.mAssetType.get());
        for (int k = 0; k < zt::kNumResourceBlocks; ++k)
            std::fprintf(out, " {%u, %u}", r.mDescriptor[2 * k].get(), r.mDescriptor[2 * k + 1].get());
        std::fputc('\n', out);
    }
    return true;
}

bool DumpData(const Bytes& file, std::FILE* out) {
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < sizeof(assman::tCollectionAsset))
            return std::fprintf(out, "  %zu bytes left over at %zu\n", file.size() - at, at), false;
        const auto h = Overlay<assman::tCollectionAsset>(file, at);
        std::fprintf(out, "  record at %zu id 0x%016" PRIx64 " size %u offset %u stride %u\n", at, h.m_Id.get(),
                     h.m_uiSize.get(), h.m_uiOffset.get(), h.m_uiStride.get());
        if (h.m_uiStride < sizeof h || uint64_t(h.m_uiOffset) + h.m_uiSize > h.m_uiStride)
            return std::fputs("  the record does not hold together\n", out), false;
        if (h.m_uiStride > file.size() - at) return std::fputs("  the file ends inside the record\n", out), false;
        at += h.m_uiStride;
    }
    return true;
}

}  // namespace

bool Dump(const std::string& name, const Bytes& file, std::FILE* out) {
    if (EndsWith(name, ".wsm")) return DumpMap(file, out);
    if (EndsWith(name, ".wst")) return DumpTable(file, out);
    if (EndsWith(name, ".wsf")) return DumpData(file, out);
    std::fprintf(out, "%s: not a world stream file (.wsm, .wst or .wsf)\n", name.c_str());
    return false;
}

int RunWorldStream(int argc, const char* const* argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "build" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) return std::fprintf(stderr, "worldstream: cannot read %s\n", argv[2]), 1;
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string folder = argv[2];
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
        Output out;
        std::string error;
        if (!ParseDescription(text, folder, out, error))
            return std::fprintf(stderr, "worldstream: %s: %s\n", argv[2], error.c_str()), 1;
        for (const auto& [name, bytes] : out.files) {
            const std::string path = std::string(argv[3]) + "/" + name;
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!file) return std::fprintf(stderr, "worldstream: cannot write %s\n", path.c_str()), 1;
        }
        return 0;
    }
    if (verb == "dump" && argc == 3) {
        Bytes file;
        if (!corvalo::tools::ReadHostFile(argv[2], file)) return std::fprintf(stderr, "worldstream: cannot read %s\n", argv[2]), 1;
        return Dump(argv[2], file, stdout) ? 0 : 1;
    }
    std::fputs("usage: corvalo-tool worldstream build DESC.txt OUTDIR\n"
               "       corvalo-tool worldstream dump FILE.wsm|FILE.wst|FILE.wsf\n",
               stderr);
    return 2;
}

}  // namespace corvalo::tools::worldstream
