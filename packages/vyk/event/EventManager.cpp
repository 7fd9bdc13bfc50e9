#include "event/EventManager.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/EventQueues.h"
#include "vykgenerated/eventsys/Registry.h"

template <>
const char* dizov::SingletonHolder<Events::cEventManager>::sName = "Vyk::TheEventManager";

namespace Events {

cEventManager::cEventManager()
    : mCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_SystemMEM2)) {}

cEventManager::cEventManager(Qe::Allocator::ICoreAllocator* coreAllocator) : mCoreAllocator(coreAllocator) {}

void* cEventManager::Alloc(uint32_t size, const char* tag) {
    return mCoreAllocator->Alloc(size, tag, Qe::Allocator::MEM_PERM);
}

void cEventManager::Free(void* block, uint32_t size, const char*) { mCoreAllocator->Free(block, size); }

bool cEventManager::InitEventSystem() {
    EventSys::InitParameters parameters;
    parameters.allocator = this;
    parameters.allow_messages = true;
    for (int i = 0; i < Vyk::Events::Queues::eEQCount; ++i)
        parameters.event_pool_sizes[i] = Vyk::Events::Queues::kEventQueueBudgets[i];
    if (!EventSys::Init(&parameters)) return false;
    Postrel::Registry::InstallCatalogue();  // queued messages and event lists find their definitions
    return true;
}

}  // namespace Events
