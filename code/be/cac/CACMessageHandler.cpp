#include "code/be/cac/CACMessageHandler.h"

#include "code/be/cac/RenderCharacterTypes.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::CAC {

namespace {
CACMessageHandler::Broadcaster* PresOr(CACMessageHandler::Broadcaster* given) {
    return given ? given : dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::Get();
}
}  // namespace

CACMessageHandler::CACMessageHandler(Broadcaster* pres)
    : mGamePresBroadcaster(PresOr(pres)), mPresBroadcaster(PresOr(pres)), mFEBroadcaster(PresOr(pres)) {}

void CACMessageHandler::SendRenderCharacter(const assman::cAssetID& assetID, eCharacterMode mode, const Matrix44& mat, eRenderCommand command) {
    eCommand translated;
    switch (command) {
        case eRenderCommand_Transform: translated = updateTrans; break;
        case eRenderCommand_Recipe: translated = updateRecipe; break;
        case eRenderCommand_Screenshot: translated = updateScreenshot; break;
        default: return;
    }
    eRecipeType type;
    switch (mode) {
        case eCharacterMode_Morphable: type = morphRecipe; break;
        case eCharacterMode_None: type = stdRecipe; break;
        default: return;
    }
    if (!mGamePresBroadcaster) return;
    cMsgRenderCharacter message(assetID, type, mat, translated);
    mGamePresBroadcaster->Post(message);
}

void CACMessageHandler::SendEnterCACTimeControl() {
    if (!mPresBroadcaster) return;
    cMsgEnterCaCTime message;
    mPresBroadcaster->Post(message);
}

void CACMessageHandler::SendEnterRealTimeControl() {
    if (!mPresBroadcaster) return;
    cMsgEnterRealTime message;
    mPresBroadcaster->Post(message);
}

void CACMessageHandler::LinkSnapshotCompleteMsg(CACMessageHandlerCallback* callback) {
    mSnapshotCompleteCallback = callback;
    if (mFEBroadcaster)
        mSnapshotCompleteListener.Set(mFEBroadcaster->AddHandler<cMsgSnapshotComplete, CACMessageHandler, CACMessageHandler>(
            this, &CACMessageHandler::ReceiveSnapshotCompleteMsg, 0));
}

void CACMessageHandler::ReleaseReceivedSnapshotCompleteMsg() {
    mSnapshotCompleteListener.Release();
    mSnapshotCompleteCallback = nullptr;
}

void CACMessageHandler::LinkRecipeLoadedMsg(CACMessageHandlerCallback* callback) {
    mRecipeLoadedCallback = callback;
    if (mFEBroadcaster)
        mRecipeLoadedListener.Set(mFEBroadcaster->AddHandler<cMsgRecipeLoadedPres, CACMessageHandler, CACMessageHandler>(
            this, &CACMessageHandler::ReceiveRecipeLoadedMsg, 0));
}

void CACMessageHandler::ReleaseRecipeLoadedMsg() {
    mRecipeLoadedListener.Release();
    mRecipeLoadedCallback = nullptr;
}

void CACMessageHandler::ReceiveSnapshotCompleteMsg(const cMsgSnapshotComplete& m) {
    if (mSnapshotCompleteCallback) mSnapshotCompleteCallback->MessageReceivedImpl(m.fSnapshotAssetID);
}

void CACMessageHandler::ReceiveRecipeLoadedMsg(const cMsgRecipeLoadedPres& m) {
    if (mRecipeLoadedCallback) mRecipeLoadedCallback->MessageReceivedImpl(m.fAssetID);
}

void CACMessageHandler::CharacterLoaded() {
    OSReport("CACMessageHandler: calling %s\n", Vyk::FE::VykOvoVariableIntegration::GetActionScriptCall(Vyk::FE::eASCall_gblCharacterLoaded));
    if (Vyk::FE::OvoIntegration* ui = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get())
        ui->CallFunction(Vyk::FE::eASCall_gblCharacterLoaded, false, 0, nullptr);
}

void CACMessageHandler::CharacterUnloaded() {
    OSReport("CACMessageHandler: calling %s\n", Vyk::FE::VykOvoVariableIntegration::GetActionScriptCall(Vyk::FE::eASCall_gblCharacterUnloaded));
    if (Vyk::FE::OvoIntegration* ui = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get())
        ui->CallFunction(Vyk::FE::eASCall_gblCharacterUnloaded, false, 0, nullptr);
}

}  // namespace Vyk::CAC
