#include "ovo/OvoStatics.h"

// One file so that the order of construction is the order written here.
QeStringC strFieldName;
Qe::Thread::MutexParameters mutexParms(true, nullptr);
Qe::Thread::Futex gOvoSimThreadMutex;
Qe::Thread::Mutex gOvoFreeTextureMutex(&mutexParms, false);
Qe::Thread::Mutex gOvoFreeCustCtrlMutex(&mutexParms, false);
QeStringC gstrTempString;
