#include "thread/SpinLock.h"

#include "thread/ThreadTypes.h"

namespace Qe::Thread {

void SpinLock::Lock() {
    while (!mAI.SetValueConditional(1, 0)) {
        while (mAI.GetValue() != 0) ThreadSleep(0);
    }
}

}  // namespace Qe::Thread
