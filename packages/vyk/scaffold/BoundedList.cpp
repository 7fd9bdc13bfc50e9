#include "scaffold/BoundedList.h"

#include "platform/os/OSReport.h"

namespace Vyk {

void ReportBoundedListFull(const char* owner, uint32_t capacity) {
    OSReport("%s: full at %u; further entries are left out\n", owner ? owner : "list", capacity);
}

}  // namespace Vyk
