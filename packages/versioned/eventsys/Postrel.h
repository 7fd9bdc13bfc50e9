#pragma once
// The message bus: typed messages are sent to named ports and every handler registered for that
// message on that port is called. `Send` calls the handlers at once on the caller's thread;
// `Enqueue` writes a postman event and a byte copy of the message into an event queue, and the
// postman sends the copy when the queue's owner flushes it. The bus takes no lock.

#include <cstdint>
#include <cstring>
#include <map>

#include "eventsys/EventSys.h"
#include "eventsys/Hash32.h"
#include "eventsys/VecHashMap.h"
#include "platform/os/OSReport.h"

struct _h_HHANDLER__;
using HHANDLER = _h_HHANDLER__*;  // names one registration; null is no handler

namespace Postrel {

// The header of every message. Messages are plain data, copied byte for byte (`mSize` bytes).
// A message class derives from it, defines `static constexpr EventSys::Hash32 kKind` (the hash of
// its class name) and passes kKind and sizeof(*this) to the constructor.
class Message {
public:
    Message(EventSys::Hash32 kind, uint32_t size) : mKind(kind), mSize(size) {}

    static void Send(Message& message, EventSys::Hash32 port);
    // The postman, or null when the queue could not take both it and the copy.
    static class EPostman* Enqueue(Message& message, EventSys::Hash32 port, int32_t queue);

    EventSys::Hash32 mKind;
    EventSys::Hash32 mPort;
    uint32_t mSize = 0;
    uint32_t mID = 0;
};
static_assert(sizeof(Message) == 16);

// The deferred message: exactly 16 queue bytes (vtable pointer, size, offset of the copy), the
// copy following it in the queue.
class EPostman final : public EventSys::Event {
public:
    EPostman() = default;
    ~EPostman() override;
    const EventSys::Event* Print() const override;
    const char* GetEventName() const override;

    Message* GetMessage() const {
        return mMessage ? reinterpret_cast<Message*>(const_cast<uint8_t*>(
                              reinterpret_cast<const uint8_t*>(this) + mMessage))
                        : nullptr;
    }

    uint32_t mMessage = 0;  // offset of the copy from this postman, 0 when none
};
static_assert(sizeof(EPostman) == 16, "a postman must take 16 queue bytes");

// Names a message id for diagnostics; the message catalogue installs the real lookup.
using MessageNameLookup = const char* (*)(uint32_t kind);
void SetMessageNameLookup(MessageNameLookup lookup);

class Handler {
public:
    using CallFnType = void (*)(const Message& message, const Handler& record);

    uint32_t Buffer[8] = {};  // the callable (see Create)
    CallFnType CallFn = nullptr;
    EventSys::Hash32 mKind;
    HHANDLER mKey = nullptr;
    uint32_t mID = 0;
    bool mNoFilter = false;

    template <typename Msg>
    static HHANDLER Create(void (*function)(const Msg&), EventSys::Hash32 port, uint32_t id) {
        Handler record;
        std::memcpy(record.Buffer, &function, sizeof function);
        record.CallFn = &StaticHandler<Msg>::Call;
        return Finish(record, Msg::kKind, port, id);
    }

    template <typename Msg, typename Obj, typename Class>
    static HHANDLER Create(Obj* object, void (Class::*member)(const Msg&), EventSys::Hash32 port,
                           uint32_t id) {
        static_assert(sizeof member <= kMemberBytes, "member pointer does not fit the buffer");
        Handler record;
        std::memcpy(record.Buffer, &member, sizeof member);
        std::memcpy(reinterpret_cast<uint8_t*>(record.Buffer) + kMemberBytes, &object,
                    sizeof object);
        record.CallFn = &MemberHandler<Msg, Obj, Class>::Call;
        return Finish(record, Msg::kKind, port, id);
    }

    static void Destroy(HHANDLER handle);
    static void SetIDFilter(HHANDLER handle, bool filter);

    // Calls the handler when its kind and id filter accept the message.
    void Call(const Message& message) const;

    template <typename Msg>
    struct StaticHandler {
        static void Call(const Message& message, const Handler& record) {
            void (*function)(const Msg&);
            std::memcpy(&function, record.Buffer, sizeof function);
            function(static_cast<const Msg&>(message));
        }
    };

    template <typename Msg, typename Obj, typename Class>
    struct MemberHandler {
        static void Call(const Message& message, const Handler& record) {
            void (Class::*member)(const Msg&);
            Obj* object;
            std::memcpy(&member, record.Buffer, sizeof member);
            std::memcpy(&object, reinterpret_cast<const uint8_t*>(record.Buffer) + kMemberBytes,
                        sizeof object);
            (object->*member)(static_cast<const Msg&>(message));
        }
    };

    static uint32_t mKeyNext;

private:
    // A member pointer takes the first 16 bytes of the buffer on this host, the object the next 8.
    static constexpr size_t kMemberBytes = 16;

    static HHANDLER Finish(Handler& record, EventSys::Hash32 kind, EventSys::Hash32 port,
                           uint32_t id);
    static HHANDLER _AddToPort(const Handler& record, EventSys::Hash32 port);
};

// The handlers of one (port, message) pair in registration order.
class PortMessage {
public:
    PortMessage();
    ~PortMessage();
    PortMessage(const PortMessage&) = delete;
    PortMessage& operator=(const PortMessage&) = delete;

    bool Append(const Handler& record);  // false when memory ran out
    Handler* FindHandler(HHANDLER key);
    bool RemoveHandler(HHANDLER key);  // the first handler with that key
    uint32_t Count() const { return mCount; }
    const Handler& At(uint32_t i) const { return mHandlers[i]; }

private:
    Handler* mHandlers = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

struct PortKey {
    uint64_t key = 0;
    PortMessage* pm = nullptr;
};

// std containers of the bus draw from the event system's allocator.
template <typename T>
struct StlAllocator {
    using value_type = T;
    StlAllocator() = default;
    template <typename U>
    StlAllocator(const StlAllocator<U>&) {}
    T* allocate(size_t n);
    void deallocate(T* p, size_t n) {
        EventSys::GetAllocator()->Free(p, uint32_t(n * sizeof(T)), "EventSequencer::stl");
    }
    template <typename U>
    bool operator==(const StlAllocator<U>&) const {
        return true;
    }
};

class System {
public:
    struct TablePolicy {
        static void* Alloc(uint32_t bytes);
        static void Free(void* block, uint32_t bytes);
    };
    using PortTable = EventSys::Internal::vechashmap64<PortMessage, TablePolicy, 64>;
    using KeyMap = std::map<uint32_t, PortKey, std::less<uint32_t>,
                            StlAllocator<std::pair<const uint32_t, PortKey>>>;

    static constexpr uint32_t kInitialTableSize = 499;

    System() : mPortMessageMap(kInitialTableSize) {}

    // Bit i of the port becomes bit 2i of the key, bit i of the message bit 2i + 1.
    static constexpr uint64_t CreateKey(EventSys::Hash32 port, EventSys::Hash32 kind) {
        uint64_t key = 0;
        for (int i = 0; i < 32; ++i) {
            key |= uint64_t((port.Value >> i) & 1u) << (2 * i);
            key |= uint64_t((kind.Value >> i) & 1u) << (2 * i + 1);
        }
        return key;
    }

    PortTable mPortMessageMap;
    KeyMap mPortKeyMap;
};

extern System* mObj;  // the one bus, made by Init
bool Init();          // false when memory ran out; called by EventSys::Init

// Owns one registration and destroys it on release.
class SmartHandle {
public:
    SmartHandle() = default;
    explicit SmartHandle(HHANDLER handle) : mHandle(handle) {}
    ~SmartHandle() { Release(); }
    SmartHandle(const SmartHandle&) = delete;
    SmartHandle& operator=(const SmartHandle&) = delete;

    void Set(HHANDLER handle);
    void Release();
    HHANDLER Get() const { return mHandle; }

    HHANDLER mHandle = nullptr;
};

}  // namespace Postrel

namespace EventSys::BTree {

// Finds `key` in a table of n keys laid out as an implicit binary search tree (the children of
// entry i are 2i + 1 and 2i + 2). Returns its index, or n or more when absent.
template <typename Key, typename Index>
Index Search(Index n, Key* table, Key key) {
    Index i = 0;
    while (i < n) {
        if (table[i] == key) break;
        i = table[i] < key ? 2 * i + 2 : 2 * i + 1;
    }
    return i;
}

}  // namespace EventSys::BTree

template <typename T>
T* Postrel::StlAllocator<T>::allocate(size_t n) {
    void* p = EventSys::GetAllocator()->Alloc(uint32_t(n * sizeof(T)), "EventSequencer::stl");
    // The bus cannot run without its map, and there are no exceptions to report it with.
    if (!p) OSPanic(__FILE__, __LINE__, "Postrel: out of event system memory\n");
    return static_cast<T*>(p);
}
