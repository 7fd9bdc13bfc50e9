#include "code/ui/IGameUI.h"

#include <atomic>

namespace Vyk {

namespace {
std::atomic<int32_t> sLiveUIs{0};
}

IGameUI::IGameUI() { ++sLiveUIs; }
IGameUI::~IGameUI() { --sLiveUIs; }
int32_t IGameUI::GetLiveCount() { return sLiveUIs.load(); }

}  // namespace Vyk
