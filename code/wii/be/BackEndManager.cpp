#include "code/wii/be/BackEndManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName = "Vyk::BE::TheBackEndManager";

namespace Vyk::BE {

void BackEndManager::Initialize() {
    CallTrace("BackEndManager::Initialize");
    mInitialized = true;
}

}  // namespace Vyk::BE
