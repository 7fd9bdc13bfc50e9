#pragma once
// The challenge post office: owns the 184 script handlers on the "Challenge" port and routes each
// arriving message to the state graphs subscribed to its id. Until the challenge runtime lands,
// a subscription is a graph and a native handler that a caller (a test) registers by message id.

#include <array>
#include <cstdint>
#include <map>

#include "vykgenerated/eventsys/LuaMessageBinding.h"

namespace Vyk {
class ILuaStateHolder;
class cLuaMessageDeliveryInfo;
}  // namespace Vyk

namespace ChallengeRuntime {

class cStateGraph;

inline constexpr uint32_t kMaxSubscribersPerMessage = 32;

class cLuaPostOffice {
public:
    using HandlerFunction = void (*)(cStateGraph* graph, Vyk::cLuaMessageDeliveryInfo& info, void* context);

    // Creates the script handlers and switches their id filter off.
    explicit cLuaPostOffice(Vyk::ILuaStateHolder* stateHolder);
    ~cLuaPostOffice();  // destroys every handler
    cLuaPostOffice(const cLuaPostOffice&) = delete;
    cLuaPostOffice& operator=(const cLuaPostOffice&) = delete;

    // False when the message id has its 32 subscribers already.
    bool Subscribe(uint32_t messageId, cStateGraph* graph, HandlerFunction handler, void* context);
    void Unsubscribe(uint32_t messageId, cStateGraph* graph);
    // Runs the subscribed graphs' handlers with the record, each with its graph as closure data.
    void RouteMessage(Vyk::cLuaMessageDeliveryInfo& info);

    const Postrel::Registry::tHandlerHandles& GetHandlers() const { return mHandlers; }

private:
    struct Subscription {
        cStateGraph* graph;
        HandlerFunction handler;
        void* context;
    };
    struct Subscribers {
        std::array<Subscription, kMaxSubscribersPerMessage> list;
        uint32_t count = 0;
    };

    Vyk::ILuaStateHolder* mStateHolder;
    Postrel::Registry::tHandlerHandles mHandlers;
    std::map<uint32_t, Subscribers> mSubscribers;  // by message id
};

}  // namespace ChallengeRuntime
