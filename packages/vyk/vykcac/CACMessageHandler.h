#pragma once
// The editor's message sink: how its figures and rings are drawn (render-character messages to
// the presentation), how time is switched, and how recipe-loaded and snapshot-complete news reach
// one linked callback. The game's handler implements it; the figures only call it.
#include <cstdint>

#include "assman/AssetID.h"
#include "ztmath/Matrix.h"

namespace Vyk::CAC {

using Matrix44 = zt::math::fpu::Matrix44Template<float>;

// Characters are morphable; boards and ring items are plain recipes.
enum eCharacterMode : int32_t { eCharacterMode_Morphable = 0, eCharacterMode_None = 1 };
// 1 is the first draw of a newly loaded recipe; 0 moves one already drawn.
enum eRenderCommand : int32_t { eRenderCommand_Transform = 0, eRenderCommand_Recipe = 1, eRenderCommand_Screenshot = 2 };

// Receives the asset id of one message; the base ignores it.
class CACMessageHandlerCallback {
public:
    virtual ~CACMessageHandlerCallback() = default;
    virtual void MessageReceivedImpl(assman::cAssetID) {}
};

class ICACMessageHandler {
public:
    virtual ~ICACMessageHandler() = default;
    virtual void SendRenderCharacter(const assman::cAssetID& assetID, eCharacterMode mode, const Matrix44& mat, eRenderCommand command) = 0;
    virtual void SendEnterCACTimeControl() = 0;
    virtual void SendEnterRealTimeControl() = 0;
    virtual void LinkSnapshotCompleteMsg(CACMessageHandlerCallback* callback) = 0;
    virtual void ReleaseReceivedSnapshotCompleteMsg() = 0;
    virtual void SendRenderAndMorphCharacter(const assman::cAssetID&, const Matrix44&) {}
    virtual void SendRenderAsset(const assman::cAssetID&, const Matrix44&) {}
    virtual void SendDebugAssetInfoText(const char*) {}
    // One callback at a time hears the recipe-loaded news; a new link replaces the old.
    virtual void LinkRecipeLoadedMsg(CACMessageHandlerCallback* callback) = 0;
    virtual void ReleaseRecipeLoadedMsg() = 0;
    virtual void CharacterLoaded() = 0;
    virtual void CharacterUnloaded() = 0;
};

}  // namespace Vyk::CAC
