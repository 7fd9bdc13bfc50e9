#pragma once
// The message part of the code generator: reads the message table (`messagedefs`), checks it
// against the catalogue's fixed shape, and writes the message classes, their definitions, the
// lookup tables and the event catalogue.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/codegen/Table.h"

namespace corvalo::codegen {

// How a declared field type appears in generated code and whether scripts can post it.
struct DeclaredType {
    const char* tag;        // its name in the table
    const char* cppType;    // its spelling in the generated code
    const char* include;    // the header that defines it, or null
    const char* forward;    // the forward declaration a pointer target needs, or null
    bool record;            // constructors take it by constant reference
    bool postable;
};

const DeclaredType* FindDeclaredType(std::string_view tag);

struct FieldRow {
    std::string name;
    const DeclaredType* type = nullptr;
};

struct MessageRow {
    int line = 0;
    std::string name;
    uint32_t id = 0;
    int queue = 0;
    int scriptArgs = -1;  // -1: scripts cannot post it
    std::vector<FieldRow> fields;
};

struct EventRow {
    int line = 0;
    std::string name;
    uint32_t id = 0;
};

struct MessageCatalogue {
    std::vector<MessageRow> messages;  // in table order
    std::vector<EventRow> events;
};

inline constexpr int kNumQueues = 8;
inline constexpr int kMessagesPerQueue[kNumQueues] = {1, 38, 51, 3, 83, 6, 1, 1};
inline constexpr int kPostableMessages = 144;
inline constexpr int kMaxFields = 8;

using NameHash = uint32_t (*)(std::string_view name);
uint32_t MessageNameHash(std::string_view name);  // the ids of the running game

// Reads the rows into `catalogue` and reports every fault found; true when there was none.
bool ReadMessageCatalogue(const Table& table, MessageCatalogue& catalogue, Diagnostics& diagnostics,
                          NameHash hash = &MessageNameHash);

// The files "Messages.h", "Messages.cpp", "Events.h", "Events.cpp" and the script bindings
// ("LuaBindings.h", "LuaBindings.cpp") of a checked catalogue.
std::vector<GeneratedFile> GenerateMessageCatalogue(const MessageCatalogue& catalogue);

// Positions 0 to n-1 of an implicit binary search tree filled with the sorted keys: the node at i
// has its children at 2i+1 and 2i+2.
std::vector<uint32_t> ImplicitTreeOrder(std::vector<uint32_t> keys);

// "messages TABLE FOLDER": exit code 0, or 1 with the faults on stderr.
int RunMessages(int argc, const char* const* argv);

}  // namespace corvalo::codegen
