#pragma once
// Statics the runtime sets up before any entry point runs. The interpreter, the loader's futex,
// the render-list lock and the identity colour transform join with their own files.

#include "ovo/QeStringC.h"
#include "thread/Futex.h"
#include "thread/Mutex.h"

extern QeStringC strFieldName;
extern Qe::Thread::MutexParameters mutexParms;  // intra-process, no name
extern Qe::Thread::Futex gOvoSimThreadMutex;    // the runtime lock of the entry points; recursive
extern Qe::Thread::Mutex gOvoFreeTextureMutex;  // textures freed by the update side
extern Qe::Thread::Mutex gOvoFreeCustCtrlMutex;  // custom controls freed by the update side
extern QeStringC gstrTempString;
