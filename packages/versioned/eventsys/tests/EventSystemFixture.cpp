#include "EventSystemFixture.h"

#include <cstdlib>

namespace eventsys_test {

namespace {

class HeapAllocator final : public EventSys::IAllocator {
public:
    void* Alloc(uint32_t size, const char*) override { return std::aligned_alloc(16, (size + 15u) & ~15u); }
    void Free(void* block, uint32_t, const char*) override { std::free(block); }
};

std::string gReports;

}  // namespace

void EnsureEventSystem() {
    static bool started = [] {
        static HeapAllocator allocator;
        EventSys::InitParameters parameters;
        parameters.allocator = &allocator;
        parameters.allow_messages = true;
        const uint32_t budgets[] = {0x5000, 0x6000, 0x6000, 0x5000, 0x10000, 0x5000, 0x5000, 0x5000};
        for (int i = 0; i < EventSys::kNumQueues; ++i) parameters.event_pool_sizes[i] = budgets[i];
        return EventSys::Init(&parameters);
    }();
    (void)started;
}

CapturedReports::CapturedReports() {
    gReports.clear();
    EventSys::SetPrintSink([](const char* text) { gReports += text; });
}
CapturedReports::~CapturedReports() { EventSys::SetPrintSink(nullptr); }
const std::string& CapturedReports::Text() const { return gReports; }
void CapturedReports::Clear() { gReports.clear(); }

}  // namespace eventsys_test
