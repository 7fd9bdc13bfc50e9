#pragma once
// The challenge post office: owns one script handler per message class on the "Challenge" port
// (their ID filter off, so each takes its class whatever the ID word) and routes each arriving
// message to the state graphs subscribed to its id.

#include <cstdint>
#include <map>
#include <vector>

#include "challenge/StateGraph.h"
#include "vykgenerated/eventsys/LuaMessageBinding.h"

namespace Vyk {
class ILuaStateHolder;
class cLuaMessageDeliveryInfo;
}  // namespace Vyk

namespace ChallengeRuntime {

// Subscribers copied for one delivery without allocating; more spill to a temporary block.
inline constexpr uint32_t kInlineSubscribersPerMessage = 32;

class cLuaPostOffice {
public:
    // Creates the script handlers and switches their id filter off.
    explicit cLuaPostOffice(Vyk::ILuaStateHolder* stateHolder);
    ~cLuaPostOffice();  // destroys every handler
    cLuaPostOffice(const cLuaPostOffice&) = delete;
    cLuaPostOffice& operator=(const cLuaPostOffice&) = delete;

    void RegisterHandler(uint32_t messageId, cStateGraph* graph);    // once per id and graph
    void UnregisterHandler(uint32_t messageId, cStateGraph* graph);  // an emptied list stays
    // Hands the message to every graph subscribed when it arrived, in subscription order; a graph
    // destroyed by an earlier one's handler is skipped.
    void RouteMessage(Vyk::cLuaMessageDeliveryInfo& info);

    uint32_t GetNumSubscribers(uint32_t messageId) const;
    const Postrel::Registry::tHandlerHandles& GetHandlers() const { return mHandlers; }

private:
    Vyk::ILuaStateHolder* mStateHolder;
    Postrel::Registry::tHandlerHandles mHandlers;
    std::map<uint32_t, std::vector<cStateGraph*>> mSubscribers;  // by message id
};

}  // namespace ChallengeRuntime
