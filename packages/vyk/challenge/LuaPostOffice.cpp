#include "challenge/LuaPostOffice.h"

#include "eventsys/Postrel.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "luaState/LuaStateManager.h"
#include "vykgenerated/eventsys/LuaBindings.h"

namespace ChallengeRuntime {

cLuaPostOffice::cLuaPostOffice(Vyk::ILuaStateHolder* stateHolder) : mStateHolder(stateHolder) {
    BindAllMessageHandlersToLua(mHandlers);
    for (HHANDLER handle : mHandlers) Postrel::Handler::SetIDFilter(handle, false);
}

cLuaPostOffice::~cLuaPostOffice() {
    for (HHANDLER handle : mHandlers) Postrel::Handler::Destroy(handle);
    mHandlers.clear();
}

bool cLuaPostOffice::Subscribe(uint32_t messageId, cStateGraph* graph, HandlerFunction handler, void* context) {
    Subscribers& s = mSubscribers[messageId];
    if (s.count == kMaxSubscribersPerMessage) return false;
    s.list[s.count++] = Subscription{graph, handler, context};
    return true;
}

void cLuaPostOffice::Unsubscribe(uint32_t messageId, cStateGraph* graph) {
    auto it = mSubscribers.find(messageId);
    if (it == mSubscribers.end()) return;
    Subscribers& s = it->second;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < s.count; ++i)
        if (s.list[i].graph != graph) s.list[kept++] = s.list[i];
    s.count = kept;
    if (kept == 0) mSubscribers.erase(it);
}

void cLuaPostOffice::RouteMessage(Vyk::cLuaMessageDeliveryInfo& info) {
    auto it = mSubscribers.find(info.Message.mKind.Value);
    if (it == mSubscribers.end() || it->second.count == 0 || !mStateHolder) return;
    // A copy: handlers may subscribe and unsubscribe while the message is routed.
    const Subscribers copy = it->second;
    info.LuaState = mStateHolder->GetLuaState();
    for (uint32_t i = 0; i < copy.count; ++i) {
        const Subscription& s = copy.list[i];
        info.StateGraphContext = s.graph;
        mStateHolder->SetClosureData(s.graph);
        if (s.handler) s.handler(s.graph, info, s.context);
    }
    mStateHolder->SetClosureData(nullptr);
}

}  // namespace ChallengeRuntime
