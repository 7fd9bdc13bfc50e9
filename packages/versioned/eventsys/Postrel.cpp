#include "eventsys/Postrel.h"

#include <new>

namespace Postrel {

System* mObj = nullptr;
uint32_t Handler::mKeyNext = 1;

namespace {

MessageNameLookup gNameLookup = nullptr;
constexpr const char* kPortMessageTag = "Postrel::PortMessage";
constexpr uint32_t kInitialHandlers = 8;

HHANDLER HandleOf(uint32_t n) { return reinterpret_cast<HHANDLER>(uintptr_t(n)); }
uint32_t NumberOf(HHANDLER h) { return uint32_t(reinterpret_cast<uintptr_t>(h)); }

}  // namespace

void* System::TablePolicy::Alloc(uint32_t bytes) {
    return EventSys::GetAllocator()->Alloc(bytes, "Postrel::System::TablePolicy");
}
void System::TablePolicy::Free(void* block, uint32_t bytes) {
    EventSys::GetAllocator()->Free(block, bytes, "Postrel::System::TablePolicy");
}

bool Init() {
    if (mObj) return true;
    void* memory = EventSys::GetAllocator()->Alloc(sizeof(System), "Postrel::System");
    if (!memory) return false;
    mObj = new (memory) System();
    return mObj->mPortMessageMap.TableSize() == System::kInitialTableSize;
}

void SetMessageNameLookup(MessageNameLookup lookup) { gNameLookup = lookup; }

// ---- PortMessage

PortMessage::PortMessage() {
    mHandlers = static_cast<Handler*>(
        EventSys::GetAllocator()->Alloc(kInitialHandlers * sizeof(Handler), kPortMessageTag));
    if (mHandlers) mCapacity = kInitialHandlers;
}

PortMessage::~PortMessage() {
    if (mHandlers) EventSys::GetAllocator()->Free(mHandlers, mCapacity * sizeof(Handler), kPortMessageTag);
}

bool PortMessage::Append(const Handler& record) {
    if (mCount == mCapacity) {
        uint32_t capacity = mCapacity ? mCapacity * 2 : kInitialHandlers;
        auto* grown = static_cast<Handler*>(
            EventSys::GetAllocator()->Alloc(capacity * sizeof(Handler), kPortMessageTag));
        if (!grown) return false;
        if (mCount) std::memcpy(static_cast<void*>(grown), mHandlers, mCount * sizeof(Handler));
        if (mHandlers) EventSys::GetAllocator()->Free(mHandlers, mCapacity * sizeof(Handler), kPortMessageTag);
        mHandlers = grown;
        mCapacity = capacity;
    }
    mHandlers[mCount++] = record;
    return true;
}

Handler* PortMessage::FindHandler(HHANDLER key) {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mHandlers[i].mKey == key) return &mHandlers[i];
    }
    return nullptr;
}

bool PortMessage::RemoveHandler(HHANDLER key) {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mHandlers[i].mKey != key) continue;
        for (uint32_t j = i + 1; j < mCount; ++j) mHandlers[j - 1] = mHandlers[j];
        --mCount;
        return true;
    }
    return false;
}

// ---- Handler

HHANDLER Handler::Finish(Handler& record, EventSys::Hash32 kind, EventSys::Hash32 port, uint32_t id) {
    record.mKind = kind;
    record.mKey = HandleOf(mKeyNext++);
    record.mID = id;
    record.mNoFilter = false;
    return _AddToPort(record, port);
}

HHANDLER Handler::_AddToPort(const Handler& record, EventSys::Hash32 port) {
    if (!record.mKey || !mObj) return nullptr;
    uint64_t key = System::CreateKey(port, record.mKind);
    PortMessage* pm = mObj->mPortMessageMap.Find(key);
    bool created = false;
    if (!pm) {
        void* memory = EventSys::GetAllocator()->Alloc(sizeof(PortMessage), kPortMessageTag);
        if (!memory) return nullptr;
        pm = new (memory) PortMessage();
        if (!mObj->mPortMessageMap.Add(key, pm)) {
            pm->~PortMessage();
            EventSys::GetAllocator()->Free(pm, sizeof(PortMessage), kPortMessageTag);
            return nullptr;
        }
        created = true;
    }
    if (!pm->Append(record)) {
        if (created) {
            mObj->mPortMessageMap.Remove(key);
            pm->~PortMessage();
            EventSys::GetAllocator()->Free(pm, sizeof(PortMessage), kPortMessageTag);
        }
        return nullptr;
    }
    mObj->mPortKeyMap[NumberOf(record.mKey)] = PortKey{key, pm};
    return record.mKey;
}

void Handler::Destroy(HHANDLER handle) {
    if (!handle || !mObj) return;
    auto it = mObj->mPortKeyMap.find(NumberOf(handle));
    if (it == mObj->mPortKeyMap.end()) return;
    PortMessage* pm = it->second.pm;
    pm->RemoveHandler(handle);
    if (pm->Count() == 0) {
        mObj->mPortMessageMap.Remove(it->second.key);
        pm->~PortMessage();
        EventSys::GetAllocator()->Free(pm, sizeof(PortMessage), kPortMessageTag);
    }
    mObj->mPortKeyMap.erase(it);
}

void Handler::SetIDFilter(HHANDLER handle, bool filter) {
    if (!handle || !mObj) return;
    auto it = mObj->mPortKeyMap.find(NumberOf(handle));
    if (it == mObj->mPortKeyMap.end()) return;
    if (Handler* record = it->second.pm->FindHandler(handle)) record->mNoFilter = !filter;
}

void Handler::Call(const Message& message) const {
    if (mKind != message.mKind) return;
    if (!mNoFilter && mID != message.mID) return;
    CallFn(message, *this);
}

// ---- Message

void Message::Send(Message& message, EventSys::Hash32 port) {
    message.mPort = port;
    if (!mObj) return;
    uint64_t key = System::CreateKey(port, message.mKind);
    PortMessage* pm = mObj->mPortMessageMap.Find(key);
    // Walk by position and read the end again after each call: handlers may add or remove
    // handlers of this pair. When the pair's last handler went, its record is gone: stop.
    for (uint32_t i = 0; pm && i < pm->Count(); ++i) {
        Handler record = pm->At(i);  // the array may move while the handler runs
        record.Call(message);
        pm = mObj->mPortMessageMap.Find(key);
    }
}

EPostman* Message::Enqueue(Message& message, EventSys::Hash32 port, int32_t queue) {
    message.mPort = port;
    if (queue < 0 || queue >= EventSys::kNumQueues || !EventSys::Internal::Queues[queue]) return nullptr;
    if (message.mSize < sizeof(Message)) return nullptr;
    EventSys::Internal::Queue* q = EventSys::Internal::Queues[queue];
    uint32_t needed = uint32_t(sizeof(EPostman)) + EventSys::Internal::RoundUp16(message.mSize);
    if (!q->Fits(needed)) {
        q->ReportOverflow();
        return nullptr;
    }
    void* block = EventSys::Event::Allocate(sizeof(EPostman), queue);
    if (!block) return nullptr;
    auto* postman = new (block) EPostman();
    void* copy = q->EmbedField(postman, &message, message.mSize);
    postman->mMessage = uint32_t(static_cast<uint8_t*>(copy) - static_cast<uint8_t*>(block));
    return postman;
}

// ---- EPostman

EPostman::~EPostman() {
    if (Message* copy = GetMessage()) Message::Send(*copy, copy->mPort);
}

const EventSys::Event* EPostman::Print() const {
    const Message* copy = GetMessage();
    EventSys::EventSysUserNulPrint("  %s port 0x%08X (%u bytes)\n", GetEventName(),
                                   copy ? copy->mPort.Value : 0u, fEventSize);
    return reinterpret_cast<const EventSys::Event*>(reinterpret_cast<const uint8_t*>(this) + fEventSize);
}

const char* EPostman::GetEventName() const {
    const Message* copy = GetMessage();
    if (copy && gNameLookup) {
        if (const char* name = gNameLookup(copy->mKind.Value)) return name;
    }
    return "Postrel::EPostman";
}

// ---- SmartHandle

void SmartHandle::Set(HHANDLER handle) {
    if (handle == mHandle) return;
    Release();
    mHandle = handle;
}

void SmartHandle::Release() {
    if (mHandle) Handler::Destroy(mHandle);
    mHandle = nullptr;
}

}  // namespace Postrel
