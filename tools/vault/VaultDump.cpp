// Reading written vaults back (the dump), their broken twins and the `vault` subcommand.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/LoadData.h"
#include "tools/cli/HostFiles.h"
#include "tools/vault/VaultFile.h"

namespace corvalo::tools::vault {

namespace {

uint64_t Get(const std::vector<uint8_t>& b, uint64_t at, uint32_t bytes, bool& ok) {
    if (at + bytes > b.size()) {
        ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
    return v;
}

void Put32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

struct Chunk {
    uint32_t mAt = 0, mSize = 0;
};

// The chunks of a vault by tag (the later of two wins); false when the walk leaves the file.
bool Chunks(const std::vector<uint8_t>& v, std::map<std::string, Chunk>& out) {
    bool ok = true;
    for (uint64_t at = 0; at < v.size();) {
        const auto size = uint32_t(Get(v, at + 4, 4, ok));
        if (!ok || size < 8 || at + size > v.size()) return false;
        out[std::string(v.begin() + long(at), v.begin() + long(at) + 4)] = {uint32_t(at), size};
        at += size;
    }
    return true;
}

struct Place {
    uint32_t mBlock = 0;
    uint32_t mOffset = 0;
};

class Reader {
public:
    explicit Reader(const VaultFiles& files) : mFiles(files) {}
    bool Read(std::string& text, std::string& error);

private:
    const std::vector<uint8_t>& Block(uint32_t i) const {
        static const std::vector<uint8_t> kNone;
        if (i == 0) return mFiles.mVault;
        return i - 1 < mFiles.mDependencies.size() ? mFiles.mDependencies[i - 1] : kNone;
    }
    bool Target(Place slot, Place& to) const {
        auto it = mPointers.find({slot.mBlock, slot.mOffset});
        if (it == mPointers.end() || it->second.first < 0) return false;
        to = {uint32_t(it->second.first), it->second.second};
        return true;
    }
    std::string Name(uint64_t key) const {
        auto it = mNames.find(key);
        if (it != mNames.end()) return it->second;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%016" PRIx64, key);
        return hex;
    }
    std::string Value(const std::string& type, uint32_t size, Place at, bool& ok);
    bool Typed(const std::string& type, uint32_t size, Place at, std::string& out);
    std::string TextAt(Place at) const {
        std::string s;
        Place text;
        if (!Target(at, text)) return s;
        const std::vector<uint8_t>& t = Block(text.mBlock);
        for (uint64_t i = text.mOffset; i < t.size() && t[i]; ++i) s += char(t[i]);
        return s;
    }

public:
    std::vector<DumpedChunk> mChunks;

private:
    std::string mCollection;  // the collection being dumped, and the file name of its chunk
    std::string mChunkName;
    uint32_t mSources = 0;  // objective sources dumped for the collection so far
    const VaultFiles& mFiles;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, uint32_t>> mPointers;
    std::map<uint64_t, std::string> mNames;
    std::map<uint64_t, std::pair<std::string, uint32_t>> mTypes;  // by key: name, size
};

// The game's own record types in the source forms the writer reads (`unlock 1 "NAME"`, `sprite
// "LOCATION" TEMPLATE`, ...). False when a record holds anything those forms cannot say (bytes the
// writer leaves zero, a text that is missing or would not quote), so it is dumped as bytes.
bool Reader::Typed(const std::string& type, uint32_t size, Place at, std::string& out) {
    const std::vector<uint8_t>& b = Block(at.mBlock);
    if (uint64_t(at.mOffset) + size > b.size()) return false;
    const uint8_t* r = b.data() + at.mOffset;
    auto be32 = [&](uint32_t o) { return uint32_t(r[o]) << 24 | uint32_t(r[o + 1]) << 16 | uint32_t(r[o + 2]) << 8 | r[o + 3]; };
    auto be64 = [&](uint32_t o) { return uint64_t(be32(o)) << 32 | be32(o + 4); };
    // Only the given byte ranges may be set; the rest is what the writer zero-fills.
    auto onlyAt = [&](std::initializer_list<std::pair<uint32_t, uint32_t>> used) {
        for (uint32_t i = 0; i < size; ++i) {
            bool inUse = false;
            for (const auto& [from, to] : used) inUse = inUse || (i >= from && i < to);
            if (!inUse && r[i]) return false;
        }
        return true;
    };
    // A text the record points at, quoted; false when there is none or it cannot be read back
    // (the forms read a text to its closing quote; an unlock's name is one word).
    auto text = [&](uint32_t o, std::string& quoted, bool blanks = true) {
        Place t;
        if (!Target({at.mBlock, at.mOffset + o}, t)) return false;
        const std::string s = TextAt({at.mBlock, at.mOffset + o});
        if (s.find_first_of("\n\"\\") != std::string::npos || (!blanks && s.find(' ') != std::string::npos)) return false;
        quoted = "\"" + s + "\"";
        return true;
    };
    std::string a, c;
    char number[48];
    if (type == "Vyk::Challenge::tVisualEditorData" && size == 32) {
        std::snprintf(number, sizeof number, " %u", be32(24));
        if (r[0] == 1 && onlyAt({{0, 1}, {16, 28}})) {
            out = "visual trigger " + std::to_string(be64(16)) + number;
            return true;
        }
        if (r[0] != 0 || !onlyAt({{4, 8}, {24, 28}}) || !text(4, a)) return false;
        out = "visual location " + a + number;
        return true;
    }
    if ((type == "Vyk::Challenge::tCompiledLua" && size == 12) || (type == "Vyk::Challenge::tObjectiveDefinition" && size == 20)) {
        const bool objective = size == 20;
        if (!onlyAt({{0, 4}, {12, 20}})) return false;
        Place source;
        if (!Target(at, source)) return false;
        DumpedChunk dumped{mCollection + ".source" + std::to_string(mSources++) + ".lua", mCollection, {}};
        const std::string code = TextAt(at);
        dumped.mBytes.assign(code.begin(), code.end());
        out = objective ? "objective " : "source ";
        if (objective) {
            if (!text(12, a) || !text(16, c)) return false;
            out += a + " " + c + " ";
        }
        out += "lua \"" + dumped.mName + "\"";
        mChunks.push_back(std::move(dumped));
        return true;
    }
    if (type == "Vyk::Challenge::tHighlightDefinition" && size == 20) {
        if (!onlyAt({{0, 8}, {12, 16}}) || !text(4, a) || !text(12, c)) return false;
        std::snprintf(number, sizeof number, "%.9g", double(std::bit_cast<float>(be32(0))));
        out = std::string("highlight ") + number + " " + a + " " + c;
        return true;
    }
    if ((type == "BE::tOwnTheLotRequirements" || type == "BE::tHallOfMeatRequirements") && size == 16) {
        if (!text(8, a) || !text(12, c)) return false;
        out = "requirement " + std::to_string(int32_t(be32(0))) + " " + std::to_string(int32_t(be32(4))) + " " + a + " " + c;
        return true;
    }
    if (type == "Vyk::BE::tGenericUnlockItem" && size == 48) {
        if (!onlyAt({{0, 12}, {16, 32}}) || !text(4, a, false)) return false;
        out = "unlock " + std::to_string(be32(0)) + " " + a;
        // The label: a text pointed at, or nothing (no pointer, the word left zero).
        Place label;
        if (Target({at.mBlock, at.mOffset + 8}, label)) {
            if (!text(8, c, false)) return false;
            out += " label " + c;
        } else if (be32(8)) {
            return false;
        }
        if (be64(16) || be64(24)) out += " ref " + Name(be64(16)) + " " + Name(be64(24));
        return true;
    }
    if (type == "Vyk::SpriteData" && size == 16) {
        if (!onlyAt({{0, 4}, {8, 16}}) || !text(0, a)) return false;
        out = "sprite " + a + " " + Name(be64(8));
        return true;
    }
    if (type == "Vyk::SpriteTemplateRefSpec" && size == 8) {
        out = "ref " + Name(be64(0));
        return true;
    }
    if (type == "Vyk::Challenge::tCompetitorInfo" && size == 8) {
        if (!onlyAt({{0, 8}}) || !text(0, a)) return false;
        out = "competitor " + a + " " + std::to_string(be32(4));
        return true;
    }
    return false;
}

std::string Reader::Value(const std::string& type, uint32_t size, Place at, bool& ok) {
    const std::vector<uint8_t>& b = Block(at.mBlock);
    char out[64];
    if (type == "Qe::Reflection::Text") {
        std::string s = "\"";
        for (char c : TextAt(at)) {
            if (c == '"' || c == '\\') s += '\\';
            s += c;
        }
        return s + "\"";
    }
    // A handler chunk: named by its function, its text shown line by line as comments.
    if (type == kLuaBlobTypeName && size == 8) {
        const uint64_t length = Get(b, at.mOffset, 4, ok);
        Place chunk;
        if (!Target({at.mBlock, at.mOffset + 4}, chunk)) return "lua \"\"  # no chunk";
        const std::vector<uint8_t>& c = Block(chunk.mBlock);
        DumpedChunk dumped{mChunkName.empty() ? mCollection + ".lua" : mChunkName, mCollection, {}};
        std::string s = "lua \"" + dumped.mName + "\"  # " + std::to_string(length) + " bytes:\n  #| ";
        for (uint64_t i = chunk.mOffset; i < c.size() && i < chunk.mOffset + length; ++i) {
            dumped.mBytes.push_back(c[i]);
            if (c[i] == '\n') s += "\n  #| ";
            else s += char(c[i]);
        }
        mChunks.push_back(std::move(dumped));
        return s;
    }
    if (std::string typed; Typed(type, size, at, typed)) return typed;
    if (type.rfind("Attrib::Gen::ClassRefSpec_", 0) == 0 && size == 16) return "ref " + Name(Get(b, at.mOffset, 8, ok));
    if (type == "Attrib::RefSpec") {
        return "ref " + Name(Get(b, at.mOffset, 8, ok)) + " " + Name(Get(b, at.mOffset + 8, 8, ok));
    }
    const uint64_t v = Get(b, at.mOffset, std::min<uint32_t>(size, 8), ok);
    if (type == "Qe::Reflection::Float" && size == 4) {
        std::snprintf(out, sizeof out, "%.9g", double(std::bit_cast<float>(uint32_t(v))));
    } else if (type == "Qe::Reflection::Double" && size == 8) {
        std::snprintf(out, sizeof out, "%.17g", std::bit_cast<double>(v));
    } else if (type == "Qe::Reflection::Bool" && size == 1) {
        return v ? "true" : "false";
    } else if (type.rfind("Qe::Reflection::Int", 0) == 0 && size >= 1 && size <= 8) {
        const int64_t s = size == 8 ? int64_t(v) : int64_t(v << (64 - 8 * size)) >> (64 - 8 * size);
        std::snprintf(out, sizeof out, "%" PRId64, s);
    } else if (type.rfind("Qe::Reflection::", 0) == 0 && size >= 1 && size <= 8) {
        std::snprintf(out, sizeof out, "%" PRIu64, v);
    } else {
        std::string s = "bytes";
        for (uint32_t i = 0; i < size; ++i) {
            std::snprintf(out, sizeof out, " %02x", unsigned(Get(b, at.mOffset + i, 1, ok)));
            s += out;
        }
        return s;
    }
    return out;
}

bool Reader::Read(std::string& text, std::string& error) {
    const std::vector<uint8_t>& v = mFiles.mVault;
    std::map<std::string, Chunk> chunks;
    if (!Chunks(v, chunks) || !chunks.count("ExpN") || !chunks.count("PtrN")) {
        error = "not a vault: its chunks do not walk to the end, or \"ExpN\" or \"PtrN\" is missing";
        return false;
    }
    bool ok = true;
    if (chunks.count("Name")) {
        const Chunk c = chunks["Name"];
        std::string name;
        for (uint32_t i = c.mAt + 8; i < c.mAt + c.mSize; ++i) {
            if (v[i]) {
                name += char(v[i]);
            } else if (!name.empty()) {
                mNames[Attrib::StringToKey(name.c_str())] = name;
                name.clear();
            }
        }
    }
    // Pointers, with block 0's targets counted from the image start.
    const Chunk ptr = chunks["PtrN"];
    int64_t base = -1;
    for (uint64_t at = ptr.mAt + 8; at + 16 <= uint64_t(ptr.mAt) + ptr.mSize; at += 16) {
        const auto type = uint16_t(Get(v, at + 4, 2, ok));
        const auto index = uint16_t(Get(v, at + 6, 2, ok));
        if (type == 0 || type > 4) break;
        if (type == 2) base = index;
        else if (base >= 0) {
            mPointers[{uint32_t(base), uint32_t(Get(v, at, 4, ok))}] = {type == 3 ? int32_t(index) : -1,
                                                                       uint32_t(Get(v, at + 12, 4, ok))};
        }
    }
    const Chunk exp = chunks["ExpN"];
    const auto m = uint32_t(Get(v, exp.mAt + 8, 8, ok));
    std::map<uint64_t, std::vector<std::pair<uint64_t, std::string>>> classFields;  // class: (key, type)
    struct Field {
        std::string mType;
        uint16_t mOffset;
        uint8_t mFlags;
    };
    std::map<uint64_t, std::map<uint64_t, Field>> classes;
    for (uint32_t i = 0; i < m && ok; ++i) {
        const uint64_t e = exp.mAt + 16 + 24ull * i;
        const uint64_t type = Get(v, e + 8, 8, ok);
        const auto r = uint32_t(Get(v, e + 20, 4, ok));
        if (type == Attrib::StringToTypeID("Attrib::DatabaseLoadData")) {
            const auto n = uint32_t(Get(v, r + 8, 4, ok));
            Place names;
            if (!Target({0, r + 12}, names)) continue;
            const std::vector<uint8_t>& b = Block(names.mBlock);
            uint64_t at = names.mOffset;
            for (uint32_t t = 0; t < n && ok; ++t) {
                std::string name;
                while (at < b.size() && b[at]) name += char(b[at++]);
                ++at;
                mTypes[Attrib::StringToTypeID(name.c_str())] = {name, uint32_t(Get(v, r + 16 + 4 * t, 4, ok))};
            }
        } else if (type == Attrib::StringToTypeID("Attrib::ClassLoadData")) {
            const uint64_t key = Get(v, r, 8, ok);
            const auto n = uint32_t(Get(v, r + 12, 4, ok));
            auto& fields = classes[key];
            Place defs;
            if (n && Target({0, r + 16}, defs)) {
                const std::vector<uint8_t>& b = Block(defs.mBlock);
                for (uint32_t d = 0; d < n && ok; ++d) {
                    const uint64_t at = defs.mOffset + 24ull * d;
                    fields[Get(b, at, 8, ok)] = {mTypes[Get(b, at + 8, 8, ok)].first, uint16_t(Get(b, at + 16, 2, ok)),
                                                 uint8_t(Get(b, at + 22, 1, ok))};
                }
            }
        } else if (type == Attrib::StringToTypeID("Attrib::CollectionLoadData")) {
            const uint64_t classKey = Get(v, r + 8, 8, ok);
            const uint64_t parent = Get(v, r + 16, 8, ok);
            mCollection = Name(Get(v, r, 8, ok));
            text += "collection " + Name(classKey) + " " + mCollection;
            if (parent) text += " parent " + Name(parent);
            text += "\n";
            const auto entries = uint32_t(Get(v, r + 32, 4, ok));
            const auto typesLen = uint32_t(Get(v, r + 38, 2, ok));
            // A handler's chunk is written as the file its `ChunkName` gives, wherever that field stands.
            mChunkName.clear();
            mSources = 0;
            for (uint32_t k = 0; k < entries && ok; ++k) {
                const uint64_t at = r + 48 + 8ull * typesLen + 16ull * k;
                const auto ti = uint32_t(Get(v, at + 12, 2, ok));
                Place slot;  // the entry's word points at the text's own pointer slot
                if (Get(v, at, 8, ok) == Attrib::StringToKey("ChunkName") &&
                    mTypes[Get(v, r + 48 + 8ull * ti, 8, ok)].first == "Qe::Reflection::Text" &&
                    Target({0, uint32_t(at + 8)}, slot))
                    mChunkName = TextAt(slot);
            }
            auto value = [&](const std::string& typeName, uint32_t size, Place at, bool isArray) {
                if (!isArray) return Value(typeName, size, at, ok);
                const std::vector<uint8_t>& b = Block(at.mBlock);
                const auto count = uint32_t(Get(b, at.mOffset + 2, 2, ok));
                const auto elem = uint32_t(Get(b, at.mOffset + 4, 2, ok));
                std::string s = "[";
                for (uint32_t k = 0; k < count && ok; ++k) {
                    s += (k ? ", " : "") + Value(typeName, size, {at.mBlock, at.mOffset + 8 + k * elem}, ok);
                }
                return s + "]";
            };
            // The writer lays values out in source order, the layout where its first field is set,
            // and lists the entries in source order too: the dump keeps the entries' order and puts
            // the layout's fields where the layout lies among the entries' values, so that the
            // build writes every value back where it was. Layout fields still zero are left out
            // (the layout starts zeroed), but one stays when all are, so that the layout is made.
            struct Line {
                uint64_t mOrder;  // where its text lies, for a laid-out text; 0 for the others
                std::string mText;
            };
            std::vector<std::string> lines;
            std::vector<uint64_t> targets;  // per line, the value's offset in the value block or UINT64_MAX
            for (uint32_t k = 0; k < entries && ok; ++k) {
                const uint64_t at = r + 48 + 8ull * typesLen + 16ull * k;
                const uint64_t key = Get(v, at, 8, ok);
                const auto ti = uint32_t(Get(v, at + 12, 2, ok));
                const auto flags = uint8_t(Get(v, at + 14, 1, ok));
                const auto& [typeName, size] = mTypes[Get(v, r + 48 + 8ull * ti, 8, ok)];
                Place where{0, uint32_t(at + 8)};
                if (!(flags & Attrib::Node::kFlag_ByValue) && !Target(where, where)) continue;
                lines.push_back("  " + Name(key) + " = " + value(typeName, size, where, (flags & Attrib::Node::kFlag_Array) != 0) + "\n");
                targets.push_back(flags & Attrib::Node::kFlag_ByValue ? UINT64_MAX : (uint64_t(where.mBlock) << 32 | where.mOffset));
            }
            Place layout;
            if (Target({0, r + 40}, layout)) {
                const std::vector<uint8_t>& lb = Block(layout.mBlock);
                std::vector<Line> fields;
                std::string firstZero;
                for (const auto& [key, f] : classes[classKey]) {
                    if (!(f.mFlags & (Attrib::Definition::kInLayout | Attrib::Definition::kNotInTable))) continue;
                    const uint32_t size = mTypes[Attrib::StringToTypeID(f.mType.c_str())].second;
                    const bool isArray = (f.mFlags & Attrib::Definition::kArray) != 0;
                    const Place at{layout.mBlock, layout.mOffset + f.mOffset};
                    bool zero = true;
                    // A pointer slot reads 0 in the file until its fix-up fills it.
                    for (uint32_t i = 0; i < (isArray ? 8u : size); ++i) {
                        Place pointed;
                        zero = zero && Get(lb, at.mOffset + i, 1, ok) == 0 &&
                               (i % 4 != 0 || !Target({at.mBlock, at.mOffset + i}, pointed));
                    }
                    const bool plain = f.mType.rfind("Qe::Reflection::", 0) == 0 && f.mType != "Qe::Reflection::Text";
                    if (zero) {
                        if (firstZero.empty() && plain && !isArray) firstZero = "  " + Name(key) + " = 0\n";
                        continue;
                    }
                    Place target;
                    const uint64_t order = f.mType == "Qe::Reflection::Text" && Target(at, target)
                                               ? (uint64_t(target.mBlock) << 32 | target.mOffset)
                                               : 0;
                    fields.push_back({order, "  " + Name(key) + " = " + value(f.mType, size, at, isArray) + "\n"});
                }
                if (fields.empty() && !firstZero.empty()) fields.push_back({0, firstZero});
                std::stable_sort(fields.begin(), fields.end(), [](const Line& a, const Line& b) { return a.mOrder < b.mOrder; });
                std::string group;
                for (const Line& l : fields) group += l.mText;
                const uint64_t layoutOrder = uint64_t(layout.mBlock) << 32 | layout.mOffset;
                size_t before = 0;
                while (before < lines.size() && (targets[before] == UINT64_MAX || targets[before] < layoutOrder)) ++before;
                lines.insert(lines.begin() + std::ptrdiff_t(before), group);
            }
            for (const std::string& l : lines) text += l;
            text += "end\n";
        }
    }
    if (!ok) error = "a record runs past the end of its block";
    return ok;
}

}  // namespace

bool DumpVault(const VaultFiles& files, std::string& text, std::string& error, std::vector<DumpedChunk>* chunks) {
    text.clear();
    Reader reader(files);
    if (!reader.Read(text, error)) return false;
    if (chunks) *chunks = std::move(reader.mChunks);
    return true;
}

const char* BrokenTwinName(BrokenTwin twin) {
    switch (twin) {
    case BrokenTwin::kTruncatedChunk: return "truncated";
    case BrokenTwin::kChunkSizeBelow8: return "shortchunk";
    case BrokenTwin::kFixupOutsideBlock: return "fixupoutside";
    case BrokenTwin::kFixupIntoPointers: return "fixupintoptrn";
    case BrokenTwin::kMissingPointers: return "noptrn";
    case BrokenTwin::kLongDependencyName: return "longname";
    }
    return "";
}

bool WriteBrokenTwin(const Schema& schema, const std::vector<SourceCollection>& sources, WriteOptions options,
                     BrokenTwin twin, VaultFiles& out, std::string& error) {
    if (twin == BrokenTwin::kLongDependencyName) options.mDependencyStem = std::string(300, 'n');
    if (!WriteVault(schema, sources, options, out, error)) return false;
    std::vector<uint8_t>& v = out.mVault;
    std::map<std::string, Chunk> chunks;
    Chunks(v, chunks);
    const Chunk ptr = chunks["PtrN"];
    // The first record after a base of the given block.
    auto firstAfterBase = [&](uint16_t block) -> uint64_t {
        bool ok = true;
        for (uint64_t at = ptr.mAt + 8; at + 32 <= uint64_t(ptr.mAt) + ptr.mSize; at += 16) {
            if (Get(v, at + 4, 2, ok) == 2 && Get(v, at + 6, 2, ok) == block) return at + 16;
        }
        return 0;
    };
    switch (twin) {
    case BrokenTwin::kTruncatedChunk: v.resize(v.size() - 8); break;
    case BrokenTwin::kChunkSizeBelow8: Put32(v, chunks["Name"].mAt + 4, 4); break;
    case BrokenTwin::kFixupOutsideBlock:
        if (const uint64_t at = firstAfterBase(0)) Put32(v, at, uint32_t(v.size()));
        break;
    case BrokenTwin::kFixupIntoPointers:
        if (const uint64_t at = firstAfterBase(0)) Put32(v, at, uint32_t(at + 16));
        break;
    case BrokenTwin::kMissingPointers: v[ptr.mAt + 3] = 'X'; break;
    case BrokenTwin::kLongDependencyName: break;
    }
    return true;
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool WriteAll(const std::string& outPath, const VaultFiles& files, std::string& error) {
    if (!WriteHostFile(outPath, files.mVault)) {
        error = "cannot write " + outPath;
        return false;
    }
    for (size_t i = 0; i < files.mDependencies.size(); ++i) {
        const std::string dep = FolderOf(outPath) + files.mDependencyNames[i];
        if (files.mDependencyNames[i].size() < 200 && !WriteHostFile(dep, files.mDependencies[i])) {
            error = "cannot write " + dep;
            return false;
        }
    }
    return true;
}

int Usage() {
    std::fputs("usage: corvalo-tool vault build SCHEMA SOURCES... -o OUT.vlt [--twins]\n"
               "       corvalo-tool vault dump FILE.vlt [-o OUT.txt]\n",
               stderr);
    return 2;
}

int Build(int argc, const char* const* argv) {
    std::string outPath, error;
    std::vector<std::string> inputs;
    bool twins = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) outPath = argv[++i];
        else if (!std::strcmp(argv[i], "--twins")) twins = true;
        else inputs.emplace_back(argv[i]);
    }
    if (outPath.empty() || inputs.size() < 2) return Usage();
    std::vector<uint8_t> bytes;
    Schema schema;
    if (!corvalo::tools::ReadHostFile(inputs[0], bytes) || !ParseSchema(std::string(bytes.begin(), bytes.end()), schema, error)) {
        std::fprintf(stderr, "corvalo-tool vault: %s: %s\n", inputs[0].c_str(), error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    std::vector<SourceCollection> sources;
    for (size_t i = 1; i < inputs.size(); ++i) {
        std::vector<SourceCollection> more;
        if (!corvalo::tools::ReadHostFile(inputs[i], bytes) || !ParseSources(std::string(bytes.begin(), bytes.end()), more, error)) {
            std::fprintf(stderr, "corvalo-tool vault: %s: %s\n", inputs[i].c_str(), error.empty() ? "cannot read" : error.c_str());
            return 1;
        }
        const size_t cut = inputs[i].rfind('/');
        if (!LoadLuaFiles(more, cut == std::string::npos ? "." : inputs[i].substr(0, cut), error)) {
            std::fprintf(stderr, "corvalo-tool vault: %s: %s\n", inputs[i].c_str(), error.c_str());
            return 1;
        }
        sources.insert(sources.end(), more.begin(), more.end());
    }
    WriteOptions options;
    const size_t slash = outPath.rfind('/');
    options.mVaultName = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
    VaultFiles files;
    if (!WriteVault(schema, sources, options, files, error) || !WriteAll(outPath, files, error)) {
        std::fprintf(stderr, "corvalo-tool vault: %s\n", error.c_str());
        return 1;
    }
    if (twins) {
        const std::string stem = outPath.substr(0, outPath.rfind('.'));
        for (BrokenTwin twin : kBrokenTwins) {
            VaultFiles broken;
            if (!WriteBrokenTwin(schema, sources, options, twin, broken, error) ||
                !WriteHostFile(stem + "." + BrokenTwinName(twin) + ".vlt", broken.mVault)) {
                std::fprintf(stderr, "corvalo-tool vault: cannot write the %s twin\n", BrokenTwinName(twin));
                return 1;
            }
        }
    }
    return 0;
}

// A chunk's file name, from the vault's own bytes: a plain name in the dump's folder.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The dump's text as OUT.txt and each chunk beside it, so that `vault build` reads them back.
bool WriteDump(const std::string& outPath, const std::string& text, const std::vector<DumpedChunk>& chunks,
               std::string& error) {
    std::map<std::string, const DumpedChunk*> byName;
    for (const DumpedChunk& c : chunks) {
        if (!PlainFileName(c.mName) || c.mName.find("..") != std::string::npos) {
            error = "collection " + c.mCollection + ": the chunk name \"" + c.mName + "\" is not a plain file name";
            return false;
        }
        auto [it, fresh] = byName.emplace(c.mName, &c);
        if (!fresh && it->second->mBytes != c.mBytes) {
            error = "collection " + c.mCollection + ": the chunk " + c.mName + " differs from collection " +
                    it->second->mCollection + "'s of that name";
            return false;
        }
    }
    for (const auto& [name, c] : byName) {
        if (!WriteHostFile(FolderOf(outPath) + name, c->mBytes)) {
            error = "cannot write " + FolderOf(outPath) + name;
            return false;
        }
    }
    if (!WriteHostFile(outPath, std::vector<uint8_t>(text.begin(), text.end()))) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

int Dump(const char* path, const char* outPath) {
    VaultFiles files;
    if (!corvalo::tools::ReadHostFile(path, files.mVault)) {
        std::fprintf(stderr, "corvalo-tool vault: cannot read %s\n", path);
        return 1;
    }
    // The dependency files beside the vault, as its "DepN" names them.
    std::map<std::string, Chunk> chunks;
    if (Chunks(files.mVault, chunks) && chunks.count("DepN")) {
        const Chunk d = chunks["DepN"];
        bool ok = true;
        const auto n = uint32_t(Get(files.mVault, d.mAt + 8, 8, ok));
        for (uint32_t i = 1; i < n && ok; ++i) {
            const uint64_t at = d.mAt + 16 + 12ull * n + Get(files.mVault, d.mAt + 16 + 8ull * n + 4ull * i, 4, ok);
            std::string name;
            for (uint64_t k = at; k < uint64_t(d.mAt) + d.mSize && files.mVault[k]; ++k) name += char(files.mVault[k]);
            // The vault's own bytes name the file: a plain name in its folder, never a path.
            if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
                std::fprintf(stderr, "corvalo-tool vault: %s: dependency \"%s\" is not a plain file name\n", path,
                             name.c_str());
                return 1;
            }
            files.mDependencyNames.push_back(name);
            files.mDependencies.emplace_back();
            corvalo::tools::ReadHostFile(FolderOf(path) + name, files.mDependencies.back());
        }
    }
    std::string text, error;
    std::vector<DumpedChunk> handlers;
    if (!DumpVault(files, text, error, &handlers)) {
        std::fprintf(stderr, "corvalo-tool vault: %s: %s\n", path, error.c_str());
        return 1;
    }
    if (!outPath) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (!WriteDump(outPath, text, handlers, error)) {
        std::fprintf(stderr, "corvalo-tool vault: %s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int Run(int argc, const char* const* argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "build")) return Build(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "dump")) return Dump(argv[2], nullptr);
    if (argc == 5 && !std::strcmp(argv[1], "dump") && !std::strcmp(argv[3], "-o")) return Dump(argv[2], argv[4]);
    return Usage();
}

}  // namespace corvalo::tools::vault
