#include "assman/AssetWait.h"

#include "scaffold/AppMan.h"
#include "thread/ThreadTypes.h"

namespace assman {

void PollWaitPass() {
    if (AppMan* app = AppMan::sTheAppMan)
        if (AppMan::ExceptionCallback callback = app->GetExceptionCallback()) callback();
    Qe::Thread::ThreadSleep(1);
}

}  // namespace assman
