#pragma once
// The game's side of the editor's messages: render-character and time-control messages to the
// presentation, the recipe-loaded and snapshot-complete news handed to one linked callback, and
// the UI scripts told when the editor's character has loaded or unloaded.
//
// All three broadcasters are the presentation thread's: it carries the render-character messages,
// and the asset manager announces finished recipes there (cMsgRecipeLoadedPres, which the
// recipe-loaded link hears: nothing sends a plain cMsgRecipeLoaded).
#include "eventsys/Postrel.h"
#include "vykcac/CACMessageHandler.h"

class cMsgRecipeLoadedPres;
class cMsgSnapshotComplete;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk::CAC {

class CACMessageHandler : public ICACMessageHandler {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;

    // Null: the presentation thread broadcaster singleton.
    explicit CACMessageHandler(Broadcaster* pres = nullptr);
    ~CACMessageHandler() override = default;

    void SendRenderCharacter(const assman::cAssetID& assetID, eCharacterMode mode, const Matrix44& mat, eRenderCommand command) override;
    void SendEnterCACTimeControl() override;
    void SendEnterRealTimeControl() override;
    void LinkSnapshotCompleteMsg(CACMessageHandlerCallback* callback) override;
    void ReleaseReceivedSnapshotCompleteMsg() override;
    void LinkRecipeLoadedMsg(CACMessageHandlerCallback* callback) override;
    void ReleaseRecipeLoadedMsg() override;
    void CharacterLoaded() override;
    void CharacterUnloaded() override;

    void ReceiveSnapshotCompleteMsg(const cMsgSnapshotComplete& m);
    void ReceiveRecipeLoadedMsg(const cMsgRecipeLoadedPres& m);

    Postrel::SmartHandle mSnapshotCompleteListener;
    Postrel::SmartHandle mRecipeLoadedListener;
    Broadcaster* mGamePresBroadcaster;
    Broadcaster* mPresBroadcaster;
    Broadcaster* mFEBroadcaster;
    CACMessageHandlerCallback* mSnapshotCompleteCallback = nullptr;
    CACMessageHandlerCallback* mRecipeLoadedCallback = nullptr;
};

}  // namespace Vyk::CAC
