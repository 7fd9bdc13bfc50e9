#include "challenge/LuaPostOffice.h"

#include <algorithm>
#include <array>

#include "TwMalloc/ICoreAllocator.h"
#include "eventsys/Postrel.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/LuaBindings.h"

namespace ChallengeRuntime {

cLuaPostOffice::cLuaPostOffice(Vyk::ILuaStateHolder* stateHolder) : mStateHolder(stateHolder) {
    BindAllMessageHandlersToLua(mHandlers);
    for (HHANDLER handle : mHandlers) Postrel::Handler::SetIDFilter(handle, false);
}

cLuaPostOffice::~cLuaPostOffice() {
    for (HHANDLER handle : mHandlers) Postrel::Handler::Destroy(handle);
    mHandlers.clear();
    mSubscribers.clear();
}

void cLuaPostOffice::RegisterHandler(uint32_t messageId, cStateGraph* graph) {
    std::vector<cStateGraph*>& list = mSubscribers[messageId];
    if (std::find(list.begin(), list.end(), graph) == list.end()) list.push_back(graph);
}

void cLuaPostOffice::UnregisterHandler(uint32_t messageId, cStateGraph* graph) {
    auto it = mSubscribers.find(messageId);
    if (it == mSubscribers.end()) return;
    std::vector<cStateGraph*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), graph), list.end());
}

uint32_t cLuaPostOffice::GetNumSubscribers(uint32_t messageId) const {
    auto it = mSubscribers.find(messageId);
    return it == mSubscribers.end() ? 0 : uint32_t(it->second.size());
}

void cLuaPostOffice::RouteMessage(Vyk::cLuaMessageDeliveryInfo& info) {
    auto it = mSubscribers.find(info.Message.mKind.Value);
    if (it == mSubscribers.end() || it->second.empty() || !mStateHolder) return;
    // Handles, not pointers: handlers may subscribe, unsubscribe and even destroy graphs while
    // the message is routed, and a destroyed graph is then simply not found.
    const uint32_t count = uint32_t(it->second.size());
    std::array<tStateGraphHandle, kInlineSubscribersPerMessage> inlineCopy;
    tStateGraphHandle* copy = inlineCopy.data();
    Qe::Allocator::ICoreAllocator* spill = nullptr;
    if (count > kInlineSubscribersPerMessage) {
        spill = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        copy = static_cast<tStateGraphHandle*>(spill->Alloc(sizeof(tStateGraphHandle) * count, "cLuaPostOffice::Route", 0, 8));
        if (!copy) {
            OSReport("cLuaPostOffice: no memory to route a message to %u graphs\n", count);
            return;
        }
    }
    for (uint32_t i = 0; i < count; ++i) copy[i] = it->second[i]->GetHandle();
    info.LuaState = mStateHolder->GetLuaState();
    for (uint32_t i = 0; i < count; ++i) {
        cStateGraph* graph = cStateGraph::FromHandle(copy[i]);
        if (!graph) continue;
        info.StateGraphContext = graph;
        mStateHolder->SetClosureData(graph->GetOwnerOrSelf());
        graph->HandleMessage(info);
    }
    mStateHolder->SetClosureData(nullptr);
    if (spill) spill->Free(copy);
}

}  // namespace ChallengeRuntime
