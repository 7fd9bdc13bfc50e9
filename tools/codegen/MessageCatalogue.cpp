#include "tools/codegen/MessageCatalogue.h"

#include "tools/codegen/LuaBindings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "ztcore/StringHash.h"

namespace corvalo::codegen {

namespace {

constexpr const char* kFwdInput = "namespace Vyk::Input { class InputVYK; }";
constexpr const char* kFwdCallback = "namespace assman { class cAssetRequestCallback; }";
constexpr const char* kFwdTricks = "namespace Vyk::Physics { struct TricksDataContainer; }";

// clang-format off
constexpr DeclaredType kDeclaredTypes[] = {
    // tag                        C++ type                                        header                               forward       record postable
    {"int",                       "int32_t",                                      nullptr,                             nullptr,      false, true},
    {"msgnum",                    "int32_t",                                      nullptr,                             nullptr,      false, false},
    {"uint",                      "uint32_t",                                     nullptr,                             nullptr,      false, true},
    {"namehash",                  "uint32_t",                                     nullptr,                             nullptr,      false, false},
    {"float",                     "float",                                        nullptr,                             nullptr,      false, true},
    {"bool",                      "bool",                                         nullptr,                             nullptr,      false, true},
    {"attribkey",                 "uint64_t",                                     nullptr,                             nullptr,      false, true},
    {"objectid",                  "uint64_t",                                     nullptr,                             nullptr,      false, true},
    {"text",                      "const char*",                                  nullptr,                             nullptr,      false, true},
    {"textbuf",                   "char*",                                        nullptr,                             nullptr,      false, false},
    {"assetid",                   "assman::cAssetID",                             "assman/AssetID.h",                  nullptr,      false, false},
    {"collectionid",              "assman::cAssetID",                             "assman/AssetID.h",                  nullptr,      false, false},
    {"inputptr",                  "const Vyk::Input::InputVYK*",                  nullptr,                             kFwdInput,    false, false},
    {"callbackptr",               "assman::cAssetRequestCallback*",               nullptr,                             kFwdCallback, false, false},
    {"tricksptr",                 "const Vyk::Physics::TricksDataContainer*",     nullptr,                             kFwdTricks,   false, true},
    {"position",                  "zt::math::fpu::Vector3Template<float>",        "ztmath/Vector.h",                   nullptr,      true,  true},
    {"Matrix44Affine",            "zt::math::vpu::Matrix44Affine",                "ztmath/Vpu.h",                      nullptr,      true,  false},
    {"Matrix44AffineTemplate",    "zt::math::fpu::Matrix44AffineTemplate<float>", "ztmath/Matrix.h",                   nullptr,      true,  false},
    {"Matrix44Template",          "zt::math::fpu::Matrix44Template<float>",       "ztmath/Matrix.h",                   nullptr,      true,  false},
    {"FastString36",              "Util::FastString<36>",                         "ztcore/FastString.h",               nullptr,      true,  false},
    {"Match",                     "Recognizer::Pattern::Match",                   "code/input/RecognizerPattern.h",    nullptr,      true,  false},
    {"FEStringList",              "Vyk::FE::FEStringList",                        "vykfecore/FEStringList.h",          nullptr,      true,  false},
    {"tReplayFrameList",          "Vyk::Challenge::tReplayFrameList",             "challenge/ReplayFrameList.h",       nullptr,      true,  false},
    {"NISPlaybackOverrides_t",    "Vyk::NISPlaybackOverrides_t",                  "code/sim/NISPlaybackOverrides.h",   nullptr,      true,  false},
    {"eVykCharacters",            "Vyk::Audio::eVykCharacters",                   "speechsystem/VykCharacters.h",      nullptr,      false, false},
    {"FootForward",               "Vyk::Skater::FootForward",                     "skater/FootForward.h",              nullptr,      false, false},
    {"eVisualTransitionType",     "Vyk::eVisualTransitionType",                   "code/sim/VisualTransition.h",       nullptr,      false, false},
    {"eVisualTransitionDirection","Vyk::eVisualTransitionDirection",              "code/sim/VisualTransition.h",       nullptr,      false, false},
    {"eRecipeType",               "Vyk::eRecipeType",                             "code/be/cac/RenderCharacterTypes.h",nullptr,      false, false},
    {"eCommand",                  "Vyk::eCommand",                                "code/be/cac/RenderCharacterTypes.h",nullptr,      false, false},
    {"eLayerID",                  "WorldPainter::eLayerID",                       "vykworldpainter/LayerID.h",         nullptr,      false, false},
    {"eInputEvent",               "Vyk::Input::eInputEvent",                      "code/input/InputEvent.h",           nullptr,      false, false},
};
// clang-format on

bool IsIdentifier(std::string_view s) {
    if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
}

// A whole cell as a number in [low, high]; false when it is anything else.
bool ParseNumber(const std::string& cell, int low, int high, int& value) {
    if (cell.empty() || cell.size() > 3) return false;
    int v = 0;
    for (char c : cell) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", v);
    return text;
}

void ReadMessageRow(const Table& table, const TableRow& row, MessageRow& message, Diagnostics& diagnostics) {
    message.line = row.line;
    if (row.cells.size() < 4) {
        diagnostics.Error(table, row.line, "a message row needs a name, a home queue and a script count");
        return;
    }
    message.name = row.cells[1];
    if (!IsIdentifier(message.name) || message.name.rfind("cMsg", 0) != 0)
        diagnostics.Error(table, row.line, "message name " + message.name + " is not a name beginning with cMsg");
    if (!ParseNumber(row.cells[2], 0, kNumQueues - 1, message.queue))
        diagnostics.Error(table, row.line, "home queue " + row.cells[2] + " of " + message.name + " is not 0 to 7");
    if (row.cells[3] != "-" && !ParseNumber(row.cells[3], 0, kMaxFields, message.scriptArgs))
        diagnostics.Error(table, row.line, "script count " + row.cells[3] + " of " + message.name + " is not - or 0 to 8");

    std::set<std::string> names;
    for (size_t i = 4; i < row.cells.size(); ++i) {
        const std::string& cell = row.cells[i];
        size_t colon = cell.find(':');
        FieldRow field;
        field.name = cell.substr(0, colon);
        if (colon == std::string::npos || !IsIdentifier(field.name) || field.name[0] != 'f') {
            diagnostics.Error(table, row.line, "field " + cell + " of " + message.name + " is not fNAME:TYPE");
            continue;
        }
        std::string tag = cell.substr(colon + 1);
        field.type = FindDeclaredType(tag);
        if (!field.type) diagnostics.Error(table, row.line, "unknown declared type " + tag + " of " + message.name + "::" + field.name);
        if (!names.insert(field.name).second)
            diagnostics.Error(table, row.line, "field " + field.name + " appears twice in " + message.name);
        message.fields.push_back(field);
    }
    if (message.fields.size() > size_t(kMaxFields))
        diagnostics.Error(table, row.line, message.name + " has " + std::to_string(message.fields.size()) +
                                               " fields; a message holds at most 8");

    bool allPostable = std::all_of(message.fields.begin(), message.fields.end(),
                                   [](const FieldRow& f) { return !f.type || f.type->postable; });
    if (message.scriptArgs >= 0 && !allPostable)
        diagnostics.Error(table, row.line, message.name + " has a field scripts cannot post; its script count must be -");
    else if (message.scriptArgs >= 0 && size_t(message.scriptArgs) != message.fields.size())
        diagnostics.Error(table, row.line, "script count " + row.cells[3] + " of " + message.name + " differs from its " +
                                               std::to_string(message.fields.size()) + " fields");
    else if (message.scriptArgs < 0 && allPostable && row.cells[3] == "-")
        diagnostics.Error(table, row.line, "scripts can post every field of " + message.name + "; give its script count");
}

// Reports ids of 0 and ids shared by two rows.
template <typename Row>
void CheckIds(const Table& table, const std::vector<Row>& rows, const char* kind, Diagnostics& diagnostics) {
    std::map<uint32_t, const Row*> seen;
    for (const Row& row : rows) {
        if (row.id == 0) {
            diagnostics.Error(table, row.line, std::string(kind) + " " + row.name + " has the id 0");
            continue;
        }
        auto [it, fresh] = seen.emplace(row.id, &row);
        if (!fresh)
            diagnostics.Error(table, row.line, std::string(kind) + " " + row.name + " has the id " + Hex(row.id) + " of " +
                                                   it->second->name + " (line " + std::to_string(it->second->line) + ")");
    }
}

}  // namespace

const DeclaredType* FindDeclaredType(std::string_view tag) {
    for (const DeclaredType& t : kDeclaredTypes)
        if (tag == t.tag) return &t;
    return nullptr;
}

uint32_t MessageNameHash(std::string_view name) {
    return stringhash32(name.data(), uint32_t(name.size()));
}

bool ReadMessageCatalogue(const Table& table, MessageCatalogue& catalogue, Diagnostics& diagnostics, NameHash hash) {
    catalogue = {};
    const size_t errorsBefore = diagnostics.Errors().size();
    std::map<std::string, int> names;  // name -> first line
    auto checkName = [&](const std::string& name, int line) {
        auto [it, fresh] = names.emplace(name, line);
        if (!fresh) diagnostics.Error(table, line, "duplicate name " + name + " (first on line " + std::to_string(it->second) + ")");
    };
    for (const TableRow& row : table.rows) {
        const std::string& kind = row.cells[0];
        if (kind == "message") {
            MessageRow message;
            ReadMessageRow(table, row, message, diagnostics);
            message.id = hash(message.name);
            if (!message.name.empty()) checkName(message.name, row.line);
            catalogue.messages.push_back(std::move(message));
        } else if (kind == "event") {
            if (row.cells.size() != 2 || !IsIdentifier(row.cells[1])) {
                diagnostics.Error(table, row.line, "an event row holds the event's class name and nothing else");
                continue;
            }
            EventRow event{row.line, row.cells[1], hash(row.cells[1])};
            checkName(event.name, row.line);
            catalogue.events.push_back(std::move(event));
        } else {
            diagnostics.Error(table, row.line, "unknown row kind " + kind + " (message or event)");
        }
    }
    CheckIds(table, catalogue.messages, "message", diagnostics);
    CheckIds(table, catalogue.events, "event", diagnostics);

    int perQueue[kNumQueues] = {};
    int postable = 0;
    for (const MessageRow& m : catalogue.messages) {
        ++perQueue[m.queue];
        if (m.scriptArgs >= 0) ++postable;
    }
    for (int q = 0; q < kNumQueues; ++q) {
        if (perQueue[q] != kMessagesPerQueue[q])
            diagnostics.Error(table.path + ": queue " + std::to_string(q) + " is the home of " + std::to_string(perQueue[q]) +
                              " messages; the catalogue needs " + std::to_string(kMessagesPerQueue[q]));
    }
    if (postable != kPostableMessages)
        diagnostics.Error(table.path + ": scripts can post " + std::to_string(postable) + " messages; the catalogue needs " +
                          std::to_string(kPostableMessages));
    return diagnostics.Errors().size() == errorsBefore;
}

std::vector<uint32_t> ImplicitTreeOrder(std::vector<uint32_t> keys) {
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> tree(keys.size());
    size_t next = 0;
    // In-order walk of the complete tree over positions 0..n-1, handing out the keys in order.
    auto fill = [&](auto&& self, size_t at) -> void {
        if (at >= tree.size()) return;
        self(self, 2 * at + 1);
        tree[at] = keys[next++];
        self(self, 2 * at + 2);
    };
    fill(fill, 0);
    return tree;
}

namespace {

constexpr const char* kBanner =
    "// Generated by corvalo-codegen from packages/vyk/vykgenerated/eventsys/messagedefs.\n"
    "// Change the table, not this file.\n";

std::string ParameterList(const MessageRow& m) {
    std::string out;
    for (const FieldRow& f : m.fields) {
        if (!out.empty()) out += ", ";
        out += f.type->record ? std::string("const ") + f.type->cppType + "& " + f.name
                              : std::string(f.type->cppType) + " " + f.name;
    }
    return out;
}

void WriteClass(std::ostringstream& h, const MessageRow& m) {
    const std::string& n = m.name;
    h << "\n// Home queue " << m.queue << (m.scriptArgs >= 0 ? "; script arguments: " + std::to_string(m.scriptArgs) : "; scripts cannot post it") << ".\n";
    h << "class " << n << " : public Postrel::Message {\npublic:\n";
    h << "    static constexpr EventSys::Hash32 kKind{" << Hex(m.id) << "};\n";
    h << "    static constexpr int32_t kHomeQueue = " << m.queue << ";\n\n";
    if (m.fields.empty()) {
        h << "    " << n << "() : Postrel::Message(kKind, sizeof(" << n << ")) {}\n\n";
    } else {
        h << "    " << (m.fields.size() == 1 ? "explicit " : "") << n << "(" << ParameterList(m) << ")\n";
        h << "        : Postrel::Message(kKind, sizeof(" << n << "))";
        for (const FieldRow& f : m.fields) h << ", " << f.name << "(" << f.name << ")";
        h << " {}\n\n";
    }
    h << "    struct StaticData : Postrel::StaticData {";
    if (m.fields.empty()) {
        h << "};\n";
    } else {
        h << "\n";
        for (const FieldRow& f : m.fields) h << "        " << f.type->cppType << " " << f.name << ";\n";
        h << "    };\n";
    }
    if (!m.fields.empty()) h << "    static const Postrel::FieldDef PublicFields[" << m.fields.size() << "];\n";
    h << "    static const Postrel::MessageDef MessageDefinition;\n";
    h << "    static void Deliver(const Postrel::StaticData* data, bool enqueue);\n";
    if (!m.fields.empty()) {
        h << "\n";
        for (const FieldRow& f : m.fields) h << "    " << f.type->cppType << " " << f.name << ";\n";
    }
    h << "};\n";
}

void WriteDefinitions(std::ostringstream& c, const MessageRow& m) {
    const std::string& n = m.name;
    c << "\nstatic_assert(std::is_trivially_copyable_v<" << n << ">, \"queues copy messages byte for byte\");\n";
    c << "static_assert(" << n << "::kKind == EventSys::Hash32(\"" << n << "\"));\n";
    if (!m.fields.empty()) {
        c << "const Postrel::FieldDef " << n << "::PublicFields[" << m.fields.size() << "] = {\n";
        for (const FieldRow& f : m.fields)
            c << "    {" << Hex(MessageNameHash(f.type->tag)) << ", " << Hex(MessageNameHash(f.name)) << ", 0, sizeof(" << n
              << "::" << f.name << ")},  // " << f.name << ": " << f.type->tag << "\n";
        c << "};\n";
    }
    c << "const Postrel::MessageDef " << n << "::MessageDefinition = {" << n << "::kKind.Value, \"" << n << "\", 3, &" << n
      << "::Deliver, " << m.fields.size() << ", " << (m.fields.empty() ? "nullptr" : n + "::PublicFields") << ", sizeof("
      << n << "::StaticData)};\n";
    c << "void " << n << "::Deliver(const Postrel::StaticData* data, bool enqueue) {\n";
    c << "    if (!data) return;\n";
    if (m.fields.empty()) {
        c << "    " << n << " message;\n";
    } else {
        c << "    const auto& d = static_cast<const StaticData&>(*data);\n";
        c << "    " << n << " message(";
        for (size_t i = 0; i < m.fields.size(); ++i) c << (i ? ", " : "") << "d." << m.fields[i].name;
        c << ");\n";
    }
    c << "    Postrel::Registry::Post(message, data->fMessagePort, kHomeQueue, enqueue);\n}\n";
}

template <typename Row>
std::vector<const Row*> TreeOrder(const std::vector<Row>& rows) {
    std::vector<uint32_t> ids;
    for (const Row& r : rows) ids.push_back(r.id);
    std::vector<const Row*> out;
    for (uint32_t id : ImplicitTreeOrder(ids))
        out.push_back(&*std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; }));
    return out;
}

GeneratedFile MessagesHeader(const MessageCatalogue& catalogue, const std::vector<const MessageRow*>& byName) {
    std::set<std::string> includes, forwards;
    for (const MessageRow& m : catalogue.messages) {
        for (const FieldRow& f : m.fields) {
            if (f.type->include) includes.insert(f.type->include);
            if (f.type->forward) forwards.insert(f.type->forward);
        }
    }
    std::ostringstream h;
    h << "#pragma once\n" << kBanner;
    h << "// The message classes: the 16-byte header, then the public fields at their natural alignment.\n\n";
    h << "#include <cstdint>\n\n#include \"eventsys/Postrel.h\"\n#include \"vykgenerated/eventsys/Registry.h\"\n";
    for (const std::string& i : includes) h << "#include \"" << i << "\"\n";
    h << "\n";
    for (const std::string& f : forwards) h << f << "\n";
    h << "\nnamespace Postrel::Registry {\n";
    h << "inline constexpr uint32_t kNumMessages = " << catalogue.messages.size() << ";\n";
    h << "extern const uint32_t gMessageKeyOrderTable[kNumMessages];\n";
    h << "extern const MessageDef* const gMessageDefs[kNumMessages];  // position for position with the keys\n";
    h << "extern const MessageInfo gMessageCatalogue[kNumMessages];   // in name order\n";
    h << "}  // namespace Postrel::Registry\n";
    for (const MessageRow* m : byName) WriteClass(h, *m);
    return {"Messages.h", h.str()};
}

GeneratedFile MessagesSource(const std::vector<const MessageRow*>& byName, const std::vector<const MessageRow*>& tree) {
    std::ostringstream c;
    c << "#include \"vykgenerated/eventsys/Messages.h\"\n" << kBanner << "\n";
    c << "#include <type_traits>\n\n#include \"eventsys/Postrel.h\"\n";
    for (const MessageRow* m : byName) WriteDefinitions(c, *m);
    c << "\nnamespace Postrel::Registry {\n\n";
    c << "const uint32_t gMessageKeyOrderTable[kNumMessages] = {\n";
    for (const MessageRow* m : tree) c << "    " << Hex(m->id) << ",  // " << m->name << "\n";
    c << "};\n\nconst MessageDef* const gMessageDefs[kNumMessages] = {\n";
    for (const MessageRow* m : tree) c << "    &" << m->name << "::MessageDefinition,\n";
    c << "};\n\nconst MessageInfo gMessageCatalogue[kNumMessages] = {\n";
    for (const MessageRow* m : byName)
        c << "    {&" << m->name << "::MessageDefinition, " << m->name << "::kHomeQueue, sizeof(" << m->name << ")},\n";
    c << "};\n\n";
    c << "const MessageDef* LookupMessage(EventSys::Hash32 kind) {\n";
    c << "    uint32_t at = EventSys::BTree::Search<const uint32_t, uint32_t>(kNumMessages, gMessageKeyOrderTable, kind.Value);\n";
    c << "    return at < kNumMessages ? gMessageDefs[at] : nullptr;\n}\n\n";
    c << "}  // namespace Postrel::Registry\n";
    return {"Messages.cpp", c.str()};
}

// An event's class lives in a hand-written header named after it without its leading 'c'.
std::string EventHeader(const std::string& name) {
    return "vykgenerated/eventsys/" + (name.size() > 1 && name[0] == 'c' ? name.substr(1) : name) + ".h";
}

GeneratedFile EventsHeader(const MessageCatalogue& catalogue) {
    std::ostringstream h;
    h << "#pragma once\n" << kBanner;
    h << "// The event catalogue: the deferred events of the event system, found by id.\n\n";
    h << "#include <cstdint>\n\n#include \"eventsys/EventData.h\"\n#include \"vykgenerated/eventsys/Registry.h\"\n";
    std::set<std::string> headers;
    for (const EventRow& e : catalogue.events) headers.insert(EventHeader(e.name));
    for (const std::string& i : headers) h << "#include \"" << i << "\"\n";
    h << "\nnamespace EventSys::Registry {\n";
    h << "inline constexpr uint32_t kNumEvents = " << catalogue.events.size() << ";\n";
    h << "extern const uint32_t gEventKeyOrderTable[kNumEvents];\n";
    h << "extern const EventDef* const gEventDefs[kNumEvents];\n";
    h << "// What the event-list resolver reads of each definition, position for position.\n";
    h << "extern const Data::EventDefinition gEventResolverViews[kNumEvents];\n";
    h << "const Data::EventDefinition* LookupResolverView(uint32_t id);  // null when unknown\n";
    h << "}  // namespace EventSys::Registry\n";
    return {"Events.h", h.str()};
}

GeneratedFile EventsSource(const MessageCatalogue& catalogue) {
    std::vector<const EventRow*> tree = TreeOrder(catalogue.events);
    std::ostringstream c;
    c << "#include \"vykgenerated/eventsys/Events.h\"\n" << kBanner << "\n#include \"eventsys/Postrel.h\"\n\n";
    // Events carry no static fields, so every definition is its id and name.
    for (const EventRow& e : catalogue.events) {
        c << "static_assert(" << e.name << "::kID == EventSys::Hash32(\"" << e.name << "\"));\n";
        c << "const EventSys::EventDef " << e.name << "::EventDefinition = {" << Hex(e.id) << ", \"" << e.name
          << "\", 0, nullptr, 0, nullptr, 0};\n";
    }
    c << "\nnamespace EventSys::Registry {\n\n";
    c << "const uint32_t gEventKeyOrderTable[kNumEvents] = {\n";
    for (const EventRow* e : tree) c << "    " << Hex(e->id) << ",  // " << e->name << "\n";
    c << "};\n\nconst EventDef* const gEventDefs[kNumEvents] = {\n";
    for (const EventRow* e : tree) c << "    &" << e->name << "::EventDefinition,\n";
    c << "};\n\nconst Data::EventDefinition gEventResolverViews[kNumEvents] = {\n";
    for (const EventRow* e : tree) c << "    {0, 0, nullptr},  // " << e->name << "\n";
    c << "};\n\n";
    c << "const EventDef* LookupEvent(EventSys::Hash32 id) {\n";
    c << "    uint32_t at = EventSys::BTree::Search<const uint32_t, uint32_t>(kNumEvents, gEventKeyOrderTable, id.Value);\n";
    c << "    return at < kNumEvents ? gEventDefs[at] : nullptr;\n}\n\n";
    c << "const Data::EventDefinition* LookupResolverView(uint32_t id) {\n";
    c << "    uint32_t at = EventSys::BTree::Search<const uint32_t, uint32_t>(kNumEvents, gEventKeyOrderTable, id);\n";
    c << "    return at < kNumEvents ? &gEventResolverViews[at] : nullptr;\n}\n\n";
    c << "}  // namespace EventSys::Registry\n";
    return {"Events.cpp", c.str()};
}

}  // namespace

std::vector<GeneratedFile> GenerateMessageCatalogue(const MessageCatalogue& catalogue) {
    std::vector<const MessageRow*> byName;
    for (const MessageRow& m : catalogue.messages) byName.push_back(&m);
    std::sort(byName.begin(), byName.end(), [](const MessageRow* a, const MessageRow* b) { return a->name < b->name; });
    std::vector<const MessageRow*> tree = TreeOrder(catalogue.messages);
    std::vector<GeneratedFile> files = {MessagesHeader(catalogue, byName), MessagesSource(byName, tree),
                                        EventsHeader(catalogue), EventsSource(catalogue)};
    for (GeneratedFile& f : GenerateLuaBindings(catalogue)) files.push_back(std::move(f));
    return files;
}

int RunMessages(int argc, const char* const* argv) {
    return RunTableGenerator(argc, argv, "usage: corvalo-codegen messages TABLE OUTPUT-FOLDER\n",
                             [&](const Table& table, std::vector<GeneratedFile>& files) {
                                 MessageCatalogue catalogue;
                                 Diagnostics diagnostics;
                                 if (!ReadMessageCatalogue(table, catalogue, diagnostics)) {
                                     for (const std::string& e : diagnostics.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
                                     std::fprintf(stderr, "%s: the message catalogue was not generated\n", argv[1]);
                                     return false;
                                 }
                                 files = GenerateMessageCatalogue(catalogue);
                                 return true;
                             });
}

}  // namespace corvalo::codegen
