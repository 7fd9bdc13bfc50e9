#pragma once
// The console operating-system layer, all of it.

#include "platform/os/OSAlarm.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
