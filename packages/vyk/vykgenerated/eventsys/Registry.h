#pragma once
// The records that describe messages and events as data, and the two lookups by id. The message
// classes, their definitions and the id tables are generated from `messagedefs` into the build
// folder (vykgenerated/eventsys/Messages.h and Events.h).

#include <cstdint>

#include "eventsys/Hash32.h"

namespace Postrel {

class Message;

// The head of every message's static-data form: what to post and where. The class's fields
// follow it, each at its natural alignment.
struct StaticData {
    EventSys::Hash32 fMessageKind;  // not read when delivering
    EventSys::Hash32 fMessagePort;
};
static_assert(sizeof(StaticData) == 8);

struct FieldDef {
    uint32_t Type;        // the declared type's id; equal for fields of one declared type
    uint32_t Name;        // lookup2 of the field name, its 'f' included
    uint16_t Properties;  // 0 for message fields; 2 marks a tag reference in event fields
    uint16_t Size;        // width in bytes on this host (8 for pointers)
};
static_assert(sizeof(FieldDef) == 12);

// Builds the message from static data, then sends it (false) or queues it on its home queue (true).
using ConstructFn = void (*)(const StaticData* data, bool enqueue);

struct MessageDef {
    uint32_t Kind;
    const char* Name;
    uint32_t Properties;  // 3 for every message
    ConstructFn Construct;
    uint32_t PublicFieldCount;
    const FieldDef* PublicFields;  // null when there are none
    uint32_t StaticDataSize;
};

namespace Registry {

// What this host adds to each definition, for tools and tests: where the class lives and how big
// its messages are here.
struct MessageInfo {
    const MessageDef* Definition;
    int32_t HomeQueue;
    uint32_t Size;  // mSize of its messages
};

const MessageDef* LookupMessage(EventSys::Hash32 kind);  // null for an id not in the catalogue

// Sends the message to the port now, or copies it into the queue for its owner's flush.
void Post(Message& message, EventSys::Hash32 port, int32_t queue, bool enqueue);

// Hands both lookups to the event system: the bus names queued messages with the message
// catalogue, and the event-list resolver reads the event catalogue.
void InstallCatalogue();

}  // namespace Registry

}  // namespace Postrel

namespace EventSys {

struct EventDef {
    uint32_t ID;
    const char* Name;
    uint32_t Properties;  // bit 4: some static fields hold tag references
    void (*Construct)(const void* staticData, bool enqueue);
    uint32_t StaticFieldsCount;
    const Postrel::FieldDef* StaticFields;
    uint32_t StaticDataSize;
};

namespace Registry {
const EventDef* LookupEvent(EventSys::Hash32 id);  // null for an id not in the catalogue
}

}  // namespace EventSys
