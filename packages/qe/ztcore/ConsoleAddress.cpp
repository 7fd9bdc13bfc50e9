#include "ztcore/ConsoleAddress.h"

#include "platform/os/Host.h"
#include "ztcore/Assert.h"

namespace zt::core {

bool IsInConsoleMemory(const void* p, uint32_t size) {
    auto base = reinterpret_cast<uintptr_t>(platform::os::MemoryBase());
    auto addr = reinterpret_cast<uintptr_t>(p);
    uint64_t limit = platform::os::MemorySize();
    return base && addr >= base && uint64_t(addr - base) + size <= limit;
}

uint32_t ToConsoleAddress(const void* p) {
    if (!p) return 0;
    if (!IsInConsoleMemory(p)) {
        ZT_ASSERT_MSG(false, "pointer outside console memory");
        return 0;
    }
    return uint32_t(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(platform::os::MemoryBase()));
}

void* FromConsoleAddress(uint32_t address) {
    if (address == 0) return nullptr;
    if (address >= platform::os::MemorySize()) {
        ZT_ASSERT_MSG(false, "console address outside console memory");
        return nullptr;
    }
    return platform::os::MemoryBase() + address;
}

}  // namespace zt::core
