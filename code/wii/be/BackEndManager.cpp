#include "code/wii/be/BackEndManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName = "Vyk::BE::TheBackEndManager";

namespace Vyk::BE {

const char* GameBackEnd::GetLevelName(int32_t level) {
    switch (level) {
    case eLevel_London: return "london";
    case eLevel_Paris: return "paris";
    default: return "";
    }
}

void BackEndManager::InitHandlers() { CallTrace("BackEndManager::InitHandlers"); }

void BackEndManager::Initialize() {
    CallTrace("BackEndManager::Initialize");
    mInitialized = true;
}

}  // namespace Vyk::BE
