#include "vykgenerated/eventsys/Registry.h"

#include "eventsys/EventData.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/Events.h"

namespace Postrel::Registry {

namespace {

const char* MessageName(uint32_t kind) {
    const MessageDef* definition = LookupMessage(EventSys::Hash32(kind));
    return definition ? definition->Name : nullptr;
}

}  // namespace

void Post(Message& message, EventSys::Hash32 port, int32_t queue, bool enqueue) {
    if (enqueue) Message::Enqueue(message, port, queue);
    else Message::Send(message, port);
}

void InstallCatalogue() {
    SetMessageNameLookup(&MessageName);
    EventSys::Data::SetEventRegistry(&EventSys::Registry::LookupResolverView);
}

}  // namespace Postrel::Registry
