#include "motionkit/stlAllocator.h"

#include "motionkit/consoleExceptionUtil.h"

namespace RuRode {

void stlAllocatorExhausted() { RURODE_FATAL("Kit heap exhausted or not installed"); }

}  // namespace RuRode
