#include "tools/vault/VaultFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/LoadData.h"
#include "tools/cli/HostFiles.h"
#include "tools/vault/RecordBuilder.h"

namespace corvalo::tools::vault {

using namespace text;

bool ParseSources(const std::string& text, std::vector<SourceCollection>& out, std::string& error) {
    out.clear();
    bool inside = false;
    const bool ok = ForLines(text, error, [&](const std::vector<std::string>& w, std::string&) {
        if (w[0] == "collection") {
            if (inside || (w.size() != 3 && w.size() != 5) || (w.size() == 5 && w[3] != "parent")) return false;
            out.push_back({w[1], w[2], w.size() == 5 ? w[4] : "", {}});
            inside = true;
            return true;
        }
        if (w[0] == "end") {
            if (!inside) return false;
            inside = false;
            return true;
        }
        if (!inside || w.size() < 3 || w[1] != "=") return false;
        SourceValue v;
        v.mField = w[0];
        if (w[2] == "[") {
            v.mIsArray = true;
            std::string item;
            size_t i = 3;
            for (; i < w.size() && w[i] != "]"; ++i) {
                if (w[i] == ",") {
                    if (item.empty()) return false;
                    v.mItems.push_back(item);
                    item.clear();
                } else {
                    item += item.empty() ? w[i] : " " + w[i];
                }
            }
            if (i + 1 != w.size()) return false;
            if (!item.empty()) v.mItems.push_back(item);
        } else {
            std::string item = w[2];
            for (size_t i = 3; i < w.size(); ++i) item += " " + w[i];
            v.mItems.push_back(item);
        }
        out.back().mValues.push_back(v);
        return true;
    });
    if (ok && inside) {
        error = "collection " + out.back().mName + " has no end";
        return false;
    }
    return ok;
}

std::string LuaItem(const std::string& fileName, const std::string& chunk) {
    return "lua \"" + fileName + std::string(1, '\0') + chunk;
}

namespace {
// The `lua "FILE"` at `at` of the item, read in; the part before it stays.
bool LoadLuaFileAt(std::string& item, size_t at, const std::string& folder, const std::string& collection,
                   std::string& error) {
    const std::string name = item.substr(at + 5);
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) {
        error = "collection " + collection + ": the chunk " + name + " is outside the sources' folder";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!corvalo::tools::ReadHostFile(folder + "/" + name, bytes)) {
        error = "collection " + collection + ": cannot read " + name;
        return false;
    }
    item = item.substr(0, at) + LuaItem(name, std::string(bytes.begin(), bytes.end()));
    return true;
}
}  // namespace

bool LoadLuaFiles(std::vector<SourceCollection>& sources, const std::string& folder, std::string& error) {
    for (SourceCollection& s : sources) {
        for (SourceValue& v : s.mValues) {
            for (std::string& item : v.mItems) {
                if (item.find('\0') != std::string::npos) continue;
                if (item.rfind("lua \"", 0) == 0) {
                    if (!LoadLuaFileAt(item, 0, folder, s.mName, error)) return false;
                    continue;
                }
                // An objective's script from a file: `source lua "F"`, `objective "T" "A" lua "F"`.
                const size_t at = item.find(" lua \"");
                if ((item.rfind("source ", 0) == 0 || item.rfind("objective ", 0) == 0) && at != std::string::npos &&
                    !LoadLuaFileAt(item, at + 1, folder, s.mName, error))
                    return false;
            }
        }
    }
    return true;
}

namespace {

// ---- Writing ----

const char* const kTextTypeName = "Qe::Reflection::Text";
const char* const kRefSpecTypeName = "Attrib::RefSpec";
const char* const kFixedRefPrefix = "Attrib::Gen::ClassRefSpec_";

struct Blob {
    std::vector<uint8_t> mBytes;
    uint32_t Put(const std::vector<uint8_t>& bytes, uint32_t align) {
        while (mBytes.size() % align) mBytes.push_back(0);
        const auto at = uint32_t(mBytes.size());
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return at;
    }
    void Set(uint32_t at, const std::vector<uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), mBytes.begin() + at); }
};

struct Fixup {
    uint32_t mBlock;
    uint32_t mOffset;
    int32_t mTarget;  // block, or -1 to store 0
    uint32_t mTargetOffset;
};

// Dependency 1 holds the database's and classes' data, dependency 2 the collections' values.
constexpr uint32_t kClassBlock = 1;
constexpr uint32_t kValueBlock = 2;

class Writer {
public:
    Writer(const Schema& schema, const WriteOptions& options) : mSchema(schema), mOptions(options) {}
    bool Write(const std::vector<SourceCollection>& sources, VaultFiles& out, std::string& error);

private:
    bool Value(const SchemaType& type, const std::string& item, Blob& block, uint32_t block_index, uint32_t at,
               std::string& error);
    std::vector<uint8_t> Scalar(const SchemaType& type, const std::string& item, bool& ok);
    void Pointer(uint32_t block, uint32_t at, int32_t target, uint32_t targetOffset) {
        mFixups.push_back({block, at, target, targetOffset});
    }
    uint32_t Export(uint64_t type, const std::vector<uint8_t>& record) {
        const uint32_t at = mRecords.Put(record, 16);
        mExports.push_back({mExportId++, type, uint32_t(record.size()), at});
        return at;
    }

    struct ExportRow {
        uint64_t mId, mType;
        uint32_t mBytes, mOffset;  // offset in the records for now
    };

    const Schema& mSchema;
    const WriteOptions& mOptions;
    Blob mRecords;  // block 0's records (offsets relative to their chunk body until placed)
    Blob mBlocks[3];
    std::vector<Fixup> mFixups;
    std::vector<ExportRow> mExports;
    std::vector<std::string> mNames;  // for the dumper's name chunk
    uint64_t mExportId = 1;
    uint64_t mCollectionKey = 0;  // of the collection being written
};

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Writer::Scalar(const SchemaType& type, const std::string& item, bool& ok) {
    ok = true;
    const std::string& n = type.mName;
    std::vector<uint8_t> bytes;
    if (n == "Qe::Reflection::Float" || n == "Qe::Reflection::Double") {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        ok = !item.empty() && *end == 0;
        bytes = type.mSize == 8 ? BE64(std::bit_cast<uint64_t>(v)) : BEFloat(float(v));
    } else if (n == "Qe::Reflection::Bool" && (item == "true" || item == "false")) {
        bytes = {uint8_t(item == "true")};
    } else if (item.rfind("floats ", 0) == 0) {
        // Any type made of 32-bit floats (graphs, vectors): big-endian, exactly its size.
        std::istringstream in(item.substr(7));
        std::string word;
        while (in >> word) {
            char* end = nullptr;
            const float v = std::strtof(word.c_str(), &end);
            if (*end != 0) ok = false;
            const std::vector<uint8_t> b = BEFloat(v);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
    } else if (item.rfind("words ", 0) == 0) {
        // Any type made of 32-bit words: a whole number (decimal or 0x hex) is a signed or
        // unsigned integer, anything else a float; big-endian, exactly its size.
        std::istringstream in(item.substr(6));
        std::string word;
        while (in >> word) {
            char* end = nullptr;
            const long long v = std::strtoll(word.c_str(), &end, 0);
            uint32_t bits = uint32_t(v);
            if (*end != 0) {
                bits = std::bit_cast<uint32_t>(std::strtof(word.c_str(), &end));
                if (*end != 0) ok = false;
            } else if (v < INT32_MIN || v > UINT32_MAX) {
                ok = false;
            }
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(bits >> shift));
        }
    } else if (item.rfind("bytes", 0) == 0) {
        std::istringstream in(item.substr(5));
        std::string hex;
        while (in >> hex) {
            uint64_t v = 0;
            if (hex.size() != 2 || !ToNumber("0x" + hex, v)) ok = false;
            bytes.push_back(uint8_t(v));
        }
    } else {
        char* end = nullptr;
        const long long v = std::strtoll(item.c_str(), &end, 0);
        // A number fills a type of at most 8 bytes; a wider one (a record) is written another way.
        ok = !item.empty() && *end == 0 && type.mSize <= 8;
        const uint64_t u = uint64_t(v);
        if (ok)
            for (uint32_t i = 0; i < type.mSize; ++i) bytes.push_back(uint8_t(u >> (8 * (type.mSize - 1 - i))));
    }
    if (bytes.size() != type.mSize) ok = false;
    return bytes;
}

// Writes one value of `type` at `at` in `block` (already sized), with its fix-ups.
bool Writer::Value(const SchemaType& type, const std::string& item, Blob& block, uint32_t blockIndex, uint32_t at,
                   std::string& error) {
    // Raw bytes stay possible for a chunk record, so that tests can write broken ones.
    if (type.mName == kLuaBlobTypeName && item.rfind("bytes", 0) != 0) {
        const size_t nul = item.find('\0');
        if (item.rfind("lua \"", 0) != 0 || nul == std::string::npos) {
            error = "a handler chunk is lua \"FILE.lua\", read from the sources' folder: " + item.substr(0, nul);
            return false;
        }
        std::string chunk = item.substr(nul + 1);
        char function[32];
        std::snprintf(function, sizeof function, "h_%016llX", static_cast<unsigned long long>(mCollectionKey));
        if (chunk.find(std::string("function ") + function) == std::string::npos)
            chunk = std::string("function ") + function + "(act, msg, vars)\n" + chunk + "\nend\n";
        const uint32_t chunkAt = mBlocks[kValueBlock].Put(std::vector<uint8_t>(chunk.begin(), chunk.end()), 1);
        block.Set(at, BE32(uint32_t(chunk.size())));
        Pointer(blockIndex, at + 4, kValueBlock, chunkAt);
        return true;
    }
    // A challenge marker: `visual location "NAME" INDICATOR` or `visual trigger VOLUMEID INDICATOR`
    // (a quoted word reaches here as its opening quote and its text).
    if (type.mName == "Vyk::Challenge::tVisualEditorData" && item.rfind("visual ", 0) == 0) {
        const std::string rest = item.substr(7);
        const size_t kindEnd = rest.find(' ');
        const size_t last = rest.rfind(' ');
        uint64_t indicator = 0, id = 0;
        const std::string kind = rest.substr(0, kindEnd);
        const std::string what = kindEnd == std::string::npos || last <= kindEnd ? "" : rest.substr(kindEnd + 1, last - kindEnd - 1);
        if ((kind != "location" && kind != "trigger") || what.empty() || !ToNumber(rest.substr(last + 1), indicator)) {
            error = "a marker is visual location \"NAME\" N or visual trigger ID N: " + item;
            return false;
        }
        std::vector<uint8_t> bytes(32, 0);
        const std::vector<uint8_t> word = BE32(uint32_t(indicator));
        std::copy(word.begin(), word.end(), bytes.begin() + 24);
        if (kind == "trigger") {
            if (!ToNumber(what, id)) {
                error = "not a volume id: " + what;
                return false;
            }
            bytes[0] = 1;
            const std::vector<uint8_t> idBytes = BE64(id);
            std::copy(idBytes.begin(), idBytes.end(), bytes.begin() + 16);
            block.Set(at, bytes);
            return true;
        }
        if (what[0] != '"') {
            error = "a marker's location needs quotes: " + what;
            return false;
        }
        std::vector<uint8_t> text(what.begin() + 1, what.end());
        text.push_back(0);
        block.Set(at, bytes);
        Pointer(blockIndex, at + 4, kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        return true;
    }
    // Objective scripts: `source lua "FILE.lua"` or `source inline "TEXT"` (a tCompiledLua), and
    // `objective "TITLE" "ARGS" lua "FILE.lua"` or `... inline "TEXT"` (a tObjectiveDefinition).
    // The source comes last, so it may hold quotes and blanks.
    if ((type.mName == "Vyk::Challenge::tCompiledLua" && item.rfind("source ", 0) == 0) ||
        (type.mName == "Vyk::Challenge::tObjectiveDefinition" && item.rfind("objective ", 0) == 0)) {
        std::string rest = item.substr(item[0] == 's' ? 7 : 10);
        std::vector<std::string> texts;  // title and arguments of a definition
        for (int i = 0; type.mSize == 20 && i < 2; ++i) {
            // The title ends at the next quoted word, the arguments at the source.
            const size_t source = std::min(rest.find(" lua \""), rest.find(" inline \""));
            const size_t next = i == 0 ? std::min(rest.find(" \"", 1), source) : source;
            if (rest.empty() || rest[0] != '"' || next == std::string::npos) {
                error = "an objective is objective \"TITLE\" \"ARGS\" lua \"FILE\" (or inline \"TEXT\"): " + item;
                return false;
            }
            texts.push_back(rest.substr(1, next - 1));
            rest = rest.substr(next + 1);
        }
        std::string source;
        if (rest.rfind("lua \"", 0) == 0 && rest.find('\0') != std::string::npos) {
            source = rest.substr(rest.find('\0') + 1);
        } else if (rest.rfind("inline \"", 0) == 0) {
            source = rest.substr(8);
        } else {
            error = "an objective's source is lua \"FILE.lua\" or inline \"TEXT\": " + item;
            return false;
        }
        std::vector<uint8_t> bytes(type.mSize, 0);
        block.Set(at, bytes);
        std::vector<uint8_t> text(source.begin(), source.end());
        text.push_back(0);
        Pointer(blockIndex, at, kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        for (size_t i = 0; i < texts.size(); ++i) {
            std::vector<uint8_t> t(texts[i].begin(), texts[i].end());
            t.push_back(0);
            Pointer(blockIndex, at + 12 + uint32_t(4 * i), kValueBlock, mBlocks[kValueBlock].Put(t, 1));
        }
        return true;
    }
    // A replay highlight: `highlight SECONDS "SCENE" "SCENE_KILLED"`.
    if (type.mName == "Vyk::Challenge::tHighlightDefinition" && item.rfind("highlight ", 0) == 0) {
        const std::string rest = item.substr(10);
        const size_t first = rest.find(" \"");
        const size_t second = first == std::string::npos ? first : rest.find(" \"", first + 2);
        const std::string number = rest.substr(0, first);
        char* end = nullptr;
        const float seconds = std::strtof(number.c_str(), &end);
        if (second == std::string::npos || *end != 0) {
            error = "a highlight is highlight SECONDS \"SCENE\" \"KILLED\": " + item;
            return false;
        }
        std::vector<uint8_t> bytes(20, 0);
        const std::vector<uint8_t> word = BEFloat(seconds);
        std::copy(word.begin(), word.end(), bytes.begin());
        block.Set(at, bytes);
        const std::string names[2] = {rest.substr(first + 2, second - first - 2), rest.substr(second + 2)};
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> t(names[i].begin(), names[i].end());
            t.push_back(0);
            Pointer(blockIndex, at + 4 + uint32_t(8 * i), kValueBlock, mBlocks[kValueBlock].Put(t, 1));
        }
        return true;
    }
    // A level requirement (own-the-lot or hall of meat): `requirement STAT THRESHOLD "LABEL" "ARGS"`,
    // the statistic's index, the count that meets it, and the title's label and its arguments.
    if ((type.mName == "BE::tOwnTheLotRequirements" || type.mName == "BE::tHallOfMeatRequirements") && type.mSize == 16 &&
        item.rfind("requirement ", 0) == 0) {
        const std::string rest = item.substr(12);
        const size_t first = rest.find(" \"");
        const size_t second = first == std::string::npos ? first : rest.find(" \"", first + 2);
        std::istringstream numbers(rest.substr(0, first));
        int64_t stat = 0, threshold = 0;
        std::string extra;
        if (second == std::string::npos || !(numbers >> stat >> threshold) || (numbers >> extra) || stat < -1 ||
            stat > 0x7FFFFFFF || threshold < -0x80000000LL || threshold > 0x7FFFFFFF) {
            error = "a requirement is requirement STAT THRESHOLD \"LABEL\" \"ARGS\": " + item;
            return false;
        }
        std::vector<uint8_t> bytes(16, 0);
        const std::vector<uint8_t> s = BE32(uint32_t(int32_t(stat))), t = BE32(uint32_t(int32_t(threshold)));
        std::copy(s.begin(), s.end(), bytes.begin());
        std::copy(t.begin(), t.end(), bytes.begin() + 4);
        block.Set(at, bytes);
        const std::string texts[2] = {rest.substr(first + 2, second - first - 2), rest.substr(second + 2)};
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> text(texts[i].begin(), texts[i].end());
            text.push_back(0);
            Pointer(blockIndex, at + 8 + uint32_t(4 * i), kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        }
        return true;
    }
    // A package's item: `unlock CATEGORY "NAME"`, then `label "LABEL"` for the text label the
    // unlock screen names it by and `ref CLASS COLLECTION` for a movable object's collection
    // (either may be left out; the label's arguments stay empty, the item is no sponsor).
    if (type.mName == "Vyk::BE::tGenericUnlockItem" && item.rfind("unlock ", 0) == 0) {
        std::istringstream in(item.substr(7));
        std::string category, name, token, label, cls, coll;
        uint64_t value = 0;
        in >> category >> name;
        bool hasRef = false, bad = false;
        if (in >> token && token == "label") {
            bad = !(in >> label) || label.size() < 2 || label.front() != '"';
            if (!(in >> token)) token.clear();
        }
        if (!bad && !token.empty()) {
            hasRef = true;
            bad = token != "ref" || !(in >> cls >> coll) || bool(in >> token);
        }
        if (bad || !ToNumber(category, value) || name.size() < 2 || name[0] != '"') {
            error = "an unlock item is unlock CATEGORY \"NAME\" [label \"LABEL\"] [ref CLASS COLLECTION]: " + item;
            return false;
        }
        std::vector<uint8_t> bytes(48, 0);
        const std::vector<uint8_t> word = BE32(uint32_t(value));
        std::copy(word.begin(), word.end(), bytes.begin());
        if (hasRef) {
            const std::vector<uint8_t> reference = RefSpecBytes(Attrib::StringToKey(cls.c_str()), Attrib::StringToKey(coll.c_str()));
            std::copy(reference.begin(), reference.end(), bytes.begin() + 16);
            mNames.push_back(cls);
            mNames.push_back(coll);
        }
        std::vector<uint8_t> text(name.begin() + 1, name.end());
        text.push_back(0);
        block.Set(at, bytes);
        Pointer(blockIndex, at + 4, kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        if (!label.empty()) {
            std::vector<uint8_t> labelText(label.begin() + 1, label.end());
            labelText.push_back(0);
            Pointer(blockIndex, at + 8, kValueBlock, mBlocks[kValueBlock].Put(labelText, 1));
        }
        return true;
    }
    // A placed sprite: `sprite "LOCATION" TEMPLATE`, the template a presentation_spritetemplates
    // collection by name.
    if (type.mName == "Vyk::SpriteData" && item.rfind("sprite ", 0) == 0) {
        const std::string rest = item.substr(7);
        const size_t last = rest.rfind(' ');
        if (rest.empty() || rest[0] != '"' || last == std::string::npos || last < 1 || last + 1 >= rest.size()) {
            error = "a sprite is sprite \"LOCATION\" TEMPLATE: " + item;
            return false;
        }
        const std::string templateName = rest.substr(last + 1);
        std::vector<uint8_t> bytes(16, 0);
        const std::vector<uint8_t> key = BE64(Attrib::StringToKey(templateName.c_str()));
        std::copy(key.begin(), key.end(), bytes.begin() + 8);
        std::vector<uint8_t> text(rest.begin() + 1, rest.begin() + std::ptrdiff_t(last));
        text.push_back(0);
        block.Set(at, bytes);
        Pointer(blockIndex, at, kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        mNames.push_back(templateName);
        return true;
    }
    // A sprite template by name: `ref TEMPLATE` (its collection key).
    if (type.mName == "Vyk::SpriteTemplateRefSpec" && item.rfind("ref ", 0) == 0) {
        const std::string name = item.substr(4);
        block.Set(at, BE64(Attrib::StringToKey(name.c_str())));
        mNames.push_back(name);
        return true;
    }
    // A racer: `competitor "PROFILE" CATEGORY`.
    if (type.mName == "Vyk::Challenge::tCompetitorInfo" && item.rfind("competitor ", 0) == 0) {
        const std::string rest = item.substr(11);
        const size_t last = rest.rfind(' ');
        uint64_t category = 0;
        if (rest.empty() || rest[0] != '"' || last == std::string::npos || last < 1 ||
            !ToNumber(rest.substr(last + 1), category)) {
            error = "a competitor is competitor \"PROFILE\" N: " + item;
            return false;
        }
        std::vector<uint8_t> bytes(8, 0);
        const std::vector<uint8_t> word = BE32(uint32_t(category));
        std::copy(word.begin(), word.end(), bytes.begin() + 4);
        std::vector<uint8_t> text(rest.begin() + 1, rest.begin() + std::ptrdiff_t(last));
        text.push_back(0);
        block.Set(at, bytes);
        Pointer(blockIndex, at, kValueBlock, mBlocks[kValueBlock].Put(text, 1));
        return true;
    }
    if (type.mName == kTextTypeName) {
        if (item.empty() || item[0] != '"') {
            error = "a text needs quotes: " + item;
            return false;
        }
        std::vector<uint8_t> text(item.begin() + 1, item.end());
        text.push_back(0);
        const uint32_t textAt = mBlocks[kValueBlock].Put(text, 1);
        Pointer(blockIndex, at, kValueBlock, textAt);
        return true;
    }
    // A reference to a collection of one fixed class: its key, then the cache word and padding.
    if (type.mName.rfind(kFixedRefPrefix, 0) == 0 && type.mSize == 16) {
        std::istringstream in(item);
        std::string word, coll;
        if (!(in >> word >> coll) || word != "ref") {
            error = "a fixed-class reference is \"ref COLLECTION\": " + item;
            return false;
        }
        std::vector<uint8_t> bytes = BE64(Attrib::StringToKey(coll.c_str()));
        bytes.resize(16, 0);
        block.Set(at, bytes);
        mNames.push_back(coll);
        return true;
    }
    if (type.mName == kRefSpecTypeName) {
        std::istringstream in(item);
        std::string word, cls, coll;
        if (!(in >> word >> cls >> coll) || word != "ref") {
            error = "a reference is \"ref CLASS COLLECTION\": " + item;
            return false;
        }
        block.Set(at, RefSpecBytes(Attrib::StringToKey(cls.c_str()), Attrib::StringToKey(coll.c_str())));
        mNames.push_back(cls);
        mNames.push_back(coll);
        return true;
    }
    bool ok = false;
    const std::vector<uint8_t> bytes = Scalar(type, item, ok);
    if (!ok) {
        error = "not a value of " + type.mName + ": " + item;
        return false;
    }
    block.Set(at, bytes);
    return true;
}

bool Writer::Write(const std::vector<SourceCollection>& sources, VaultFiles& out, std::string& error) {
    // Types: the database record and its names.
    std::vector<uint8_t> names;
    for (const SchemaType& t : mSchema.mTypes) names.insert(names.end(), t.mName.c_str(), t.mName.c_str() + t.mName.size() + 1);
    const uint32_t namesAt = mBlocks[kClassBlock].Put(names, 4);
    uint32_t maxLayout = 0;
    for (const SchemaClass& c : mSchema.mClasses) maxLayout = std::max(maxLayout, c.mLayoutSize);
    std::vector<uint8_t> db = Cat({BE32(uint32_t(mSchema.mClasses.size())), BE32(maxLayout),
                                   BE32(uint32_t(mSchema.mTypes.size())), BE32(0)});
    for (const SchemaType& t : mSchema.mTypes) db = Cat({db, BE32(t.mSize)});
    const int databases = mOptions.mTwoDatabases ? 2 : 1;
    for (int i = 0; i < databases; ++i) {
        const uint32_t at = Export(Attrib::StringToTypeID("Attrib::DatabaseLoadData"), db);
        Pointer(0, at + 12, kClassBlock, namesAt);
    }

    auto writeClasses = [&] {
        for (const SchemaClass& c : mSchema.mClasses) {
            std::vector<const SchemaField*> fields;
            for (const SchemaField& f : c.mFields) fields.push_back(&f);
            std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->mKey < b->mKey; });
            std::vector<uint8_t> defs;
            std::vector<uint64_t> layoutKeys;
            for (const SchemaField* f : fields) {
                const SchemaType* type = mSchema.FindType(f->mType);
                uint8_t flags = 0;
                if (f->mCapacity) flags |= Attrib::Definition::kArray;
                if (f->mLaidOut) flags |= f->mHidden ? Attrib::Definition::kNotInTable : Attrib::Definition::kInLayout;
                if (f->mLaidOut && !f->mHidden) layoutKeys.push_back(f->mKey);
                defs = Cat({defs, BE64(f->mKey), BE64(Attrib::StringToTypeID(f->mType.c_str())), BE16(f->mOffset),
                            BE16(uint16_t(type->mSize)), BE16(f->mCapacity ? f->mCapacity : 1),
                            {flags, f->mAlignment}});
                if (!f->mName.empty()) mNames.push_back(f->mName);
            }
            const TableChoice table = ChooseTable(layoutKeys);
            const uint32_t defsAt = mBlocks[kClassBlock].Put(defs, 8);
            const std::vector<uint8_t> record =
                Cat({BE64(c.mKey), BE32(c.mReserve), BE32(uint32_t(fields.size())), BE32(0), BE32(0), BE32(0),
                     BE32(c.mLayoutSize), BE16(uint16_t(table.mKeyShift)), BE16(uint16_t(table.mSize)), BE32(0)});
            const uint32_t at = Export(Attrib::StringToTypeID("Attrib::ClassLoadData"), record);
            Pointer(0, at + 16, fields.empty() ? -1 : int32_t(kClassBlock), defsAt);
            Pointer(0, at + 24, -1, 0);  // no static data
            mNames.push_back(c.mName);
        }
    };
    if (!mOptions.mClassesAfterCollections) writeClasses();

    for (const SourceCollection& s : sources) {
        const SchemaClass* c = mSchema.FindClass(s.mClass);
        if (!c) {
            error = "collection " + s.mName + ": unknown class " + s.mClass;
            return false;
        }
        mNames.push_back(s.mName);
        mCollectionKey = FieldKeyOf(s.mName);
        Blob& values = mBlocks[kValueBlock];
        int32_t layoutAt = -1;
        std::vector<uint64_t> typeKeys, keys;
        std::vector<std::vector<uint8_t>> entries;
        std::vector<int32_t> entryTargets;  // value offset in block 2 per entry, or -1
        for (const SourceValue& v : s.mValues) {
            const SchemaField* f = nullptr;
            for (const SchemaField& cand : c->mFields) {
                if (cand.mKey == FieldKeyOf(v.mField) || (!cand.mName.empty() && cand.mName == v.mField)) f = &cand;
            }
            if (!f) {
                error = "collection " + s.mName + ": class " + c->mName + " has no field " + v.mField;
                return false;
            }
            const SchemaType& type = *mSchema.FindType(f->mType);
            if (v.mIsArray != (f->mCapacity != 0) || v.mItems.size() > std::max<size_t>(f->mCapacity, 1)) {
                error = "collection " + s.mName + ": " + v.mField + (f->mCapacity ? " holds at most " + std::to_string(f->mCapacity) + " values in brackets" : " is a single value");
                return false;
            }
            // Arrays: head, then the elements (8-aligned so that references stay aligned).
            const uint32_t bytes = f->mCapacity ? 8 + f->mCapacity * type.mSize : type.mSize;
            uint32_t at = 0;
            if (f->mLaidOut) {
                if (layoutAt < 0) layoutAt = int32_t(values.Put(std::vector<uint8_t>(c->mLayoutSize, 0), 8));
                at = uint32_t(layoutAt) + f->mOffset;
            } else if (!f->mCapacity && type.mSize <= 4 && type.mName != kTextTypeName) {
                at = UINT32_MAX;  // in the node's own word
            } else {
                at = values.Put(std::vector<uint8_t>(bytes, 0), 8);
            }
            std::vector<uint8_t> word(4, 0);
            if (at == UINT32_MAX) {
                Blob scratch;
                scratch.mBytes.resize(4);
                if (!Value(type, v.mItems[0], scratch, 0, 0, error)) return false;
                word = scratch.mBytes;
            } else if (f->mCapacity) {
                values.Set(at, ArrayBytes(uint16_t(type.mSize), uint16_t(v.mItems.size()), f->mCapacity, {}));
                for (size_t i = 0; i < v.mItems.size(); ++i) {
                    if (!Value(type, v.mItems[i], values, kValueBlock, at + 8 + uint32_t(i) * type.mSize, error)) return false;
                }
            } else if (!Value(type, v.mItems[0], values, kValueBlock, at, error)) {
                return false;
            }
            if (f->mLaidOut) continue;  // read through the class's layout table
            const uint64_t typeKey = Attrib::StringToTypeID(type.mName.c_str());
            auto ti = std::find(typeKeys.begin(), typeKeys.end(), typeKey);
            if (ti == typeKeys.end()) ti = typeKeys.insert(typeKeys.end(), typeKey);
            uint8_t flags = at == UINT32_MAX ? Attrib::Node::kFlag_ByValue : 0;
            if (f->mCapacity) flags |= Attrib::Node::kFlag_Array;
            entries.push_back(Cat({BE64(f->mKey), word, BE16(uint16_t(ti - typeKeys.begin())), {flags, 0}}));
            entryTargets.push_back(at == UINT32_MAX ? -1 : int32_t(at));
            keys.push_back(f->mKey);
        }
        const TableChoice table = ChooseTable(keys);
        std::vector<uint8_t> record =
            Cat({BE64(mCollectionKey), BE64(c->mKey), BE64(s.mParent.empty() ? 0 : FieldKeyOf(s.mParent)), BE32(table.mSize),
                 BE32(table.mKeyShift), BE32(uint32_t(entries.size())), BE16(uint16_t(typeKeys.size())),
                 BE16(uint16_t(typeKeys.size())), BE32(0), BE32(0)});
        for (uint64_t t : typeKeys) record = Cat({record, BE64(t)});
        const uint32_t entriesAt = uint32_t(record.size());
        for (const auto& e : entries) record = Cat({record, e});
        const uint32_t at = Export(Attrib::StringToTypeID("Attrib::CollectionLoadData"), record);
        Pointer(0, at + 40, layoutAt < 0 ? -1 : int32_t(kValueBlock), layoutAt < 0 ? 0 : uint32_t(layoutAt));
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entryTargets[i] >= 0) Pointer(0, at + entriesAt + uint32_t(i) * 16 + 8, kValueBlock, uint32_t(entryTargets[i]));
        }
    }
    if (mOptions.mClassesAfterCollections) writeClasses();

    // Dependency names and ids; entry 0 is the vault itself.
    const std::string stem = mOptions.mDependencyStem.empty()
                                 ? mOptions.mVaultName.substr(0, mOptions.mVaultName.rfind('.'))
                                 : mOptions.mDependencyStem;
    std::vector<std::string> depNames = {mOptions.mVaultName, stem + "_1.dat", stem + "_2.dat"};
    if (mOptions.mUnloadedDependency) depNames.push_back(stem + "_unloaded.dat");
    const auto n = uint32_t(depNames.size());
    std::vector<uint8_t> dep = Cat({BE32(0), BE32(0), BE64(n)});
    std::vector<uint8_t> depOffsets, depText;
    for (uint32_t i = 0; i < n; ++i) {
        const bool unloaded = mOptions.mUnloadedDependency && i == 3;
        dep = Cat({dep, BE64(unloaded ? 0 : Attrib::StringToAssetID(depNames[i].c_str()))});
        depOffsets = Cat({depOffsets, BE32(uint32_t(depText.size()))});
        depText.insert(depText.end(), depNames[i].c_str(), depNames[i].c_str() + depNames[i].size() + 1);
    }
    dep = Cat({dep, depOffsets, depText});

    auto chunk = [](const char* tag, std::vector<uint8_t> body) {
        std::vector<uint8_t> c(tag, tag + 4);
        const std::vector<uint8_t> b = std::move(body);
        const uint32_t size = (uint32_t(8 + b.size()) + 15) & ~15u;
        c = Cat({c, BE32(size), b});
        c.resize(size, 0);
        return c;
    };
    std::vector<uint8_t> vers = chunk("Vers", BE64(mOptions.mVersion));
    std::vector<uint8_t> depChunk = chunk("DepN", std::vector<uint8_t>(dep.begin() + 8, dep.end()));
    std::vector<uint8_t> nameText;
    std::sort(mNames.begin(), mNames.end());
    mNames.erase(std::unique(mNames.begin(), mNames.end()), mNames.end());
    for (const auto& name : mNames) nameText.insert(nameText.end(), name.c_str(), name.c_str() + name.size() + 1);
    std::vector<uint8_t> nameChunk = chunk("Name", nameText);
    const uint32_t expSize = (uint32_t(16 + 24 * mExports.size()) + 15) & ~15u;
    const uint32_t recordsAt = uint32_t(vers.size() + depChunk.size() + expSize + nameChunk.size()) + 8;
    std::vector<uint8_t> exp = BE64(mExports.size());
    for (const ExportRow& e : mExports) {
        exp = Cat({exp, BE64(e.mId), BE64(e.mType), BE32(e.mBytes), BE32(e.mOffset + recordsAt)});
    }
    std::vector<uint8_t> expChunk = chunk("ExpN", exp);
    std::vector<uint8_t> datChunk = chunk("DatN", mRecords.mBytes);

    // Fix-ups by base block: block 0's offsets count from the image start.
    for (Fixup& f : mFixups) {
        if (f.mBlock == 0) f.mOffset += recordsAt;
    }
    std::stable_sort(mFixups.begin(), mFixups.end(), [](const Fixup& a, const Fixup& b) { return a.mBlock < b.mBlock; });
    std::vector<uint8_t> ptr;
    int64_t base = -1;
    for (const Fixup& f : mFixups) {
        if (f.mBlock != base) {
            ptr = Cat({ptr, BE32(0), BE16(2), BE16(uint16_t(f.mBlock)), BE64(0)});
            base = f.mBlock;
        }
        if (f.mTarget < 0) ptr = Cat({ptr, BE32(f.mOffset), BE16(1), BE16(0), BE64(0)});
        else ptr = Cat({ptr, BE32(f.mOffset), BE16(3), BE16(uint16_t(f.mTarget)), BE64(f.mTargetOffset)});
    }
    ptr = Cat({ptr, std::vector<uint8_t>(16, 0)});
    std::vector<uint8_t> ptrChunk = chunk("PtrN", ptr);

    out = VaultFiles();
    out.mVault = Cat({vers, depChunk, expChunk, nameChunk, datChunk, ptrChunk});
    for (uint32_t i = 1; i < n; ++i) {
        out.mDependencyNames.push_back(depNames[i]);
        out.mDependencies.push_back(i < 3 ? mBlocks[i].mBytes : std::vector<uint8_t>{});
        if (out.mDependencies.back().empty()) out.mDependencies.back().resize(8, 0);
    }
    return true;
}

}  // namespace

bool WriteVault(const Schema& schema, const std::vector<SourceCollection>& sources, const WriteOptions& options,
                VaultFiles& out, std::string& error) {
    Writer writer(schema, options);
    return writer.Write(sources, out, error);
}

}  // namespace corvalo::tools::vault
