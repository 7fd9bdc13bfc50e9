#pragma once
// The event system's memory source: every allocation of the queues and the bus goes to one core
// allocator (the SystemMEM2 category's in the game).

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/EventSys.h"

namespace Events {

class cEventManager : public EventSys::IAllocator {
public:
    cEventManager();  // takes the SystemMEM2 category's allocator (makes the category allocator)
    explicit cEventManager(Qe::Allocator::ICoreAllocator* coreAllocator);

    void* Alloc(uint32_t size, const char* tag) override;
    void Free(void* block, uint32_t size, const char* tag) override;
    ~cEventManager() override = default;

    // Starts the event system with the game's budgets and the bus; false when that failed.
    bool InitEventSystem();

    Qe::Allocator::ICoreAllocator* mCoreAllocator;
};

}  // namespace Events

template <>
const char* dizov::SingletonHolder<Events::cEventManager>::sName;
