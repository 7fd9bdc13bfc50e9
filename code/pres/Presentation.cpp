#include "code/pres/Presentation.h"

#include "assman/AssetRequestCallback.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Presentation>::sName = "Vyk::ThePresentation";

namespace Vyk {

void Presentation::Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager*, float,
                        ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres, ::Events::Queues::ThreadSafeSinglePortBroadcaster*,
                        ExternalDebugDraw* debugDraw) {
    CallTrace("Presentation::Init");
    if (pres && !mAssetHandlers[0]) {
        mPresBroadcaster = pres;
        mAssetHandlers[0] = pres->AddHandler<cMsgAssetPresCollection, Presentation, Presentation>(this, &Presentation::OnAssetCollection, 0);
        mAssetHandlers[1] = pres->AddHandler<cMsgAssetPresCallback, Presentation, Presentation>(this, &Presentation::OnAssetCallback, 0);
    }
    mDataMan = dataMan;
    mDebugDraw = debugDraw;
    mInitialised = true;
}

void Presentation::Purge() {
    CallTrace("Presentation::Purge");
    for (HHANDLER& h : mAssetHandlers) {
        if (h) Postrel::Handler::Destroy(h);
        h = nullptr;
    }
    mPresBroadcaster = nullptr;
    mInitialised = false;
    mDataMan = nullptr;
    mDebugDraw = nullptr;
}

void Presentation::OnAssetCollection(const cMsgAssetPresCollection& m) {
    if (!mPresBroadcaster) return;
    if (m.fHighState) {
        cMsgAssetPresRegCollection own(m.fHighID);
        mPresBroadcaster->Post(own);
    } else {
        cMsgAssetPresDRegCollection own(m.fHighID);
        mPresBroadcaster->Post(own);
    }
    cMsgAssetPresCallback done(m.fHighID, m.fHighCallback);
    mPresBroadcaster->Post(done);
}

void Presentation::OnAssetCallback(const cMsgAssetPresCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

void Presentation::GainFocus() { CallTrace("Presentation::GainFocus"); }

void Presentation::Presentation_Stage1(float) {
    CallTrace("Presentation::Presentation_Stage1");
    ++mStage1;
}

void Presentation::Presentation_Stage2(float) {
    CallTrace("Presentation::Presentation_Stage2");
    ++mStage2;
    if (mDebugDraw) mDebugDraw->DoDrawing();
}

void Presentation::Presentation_Movie(float) {
    CallTrace("Presentation::Presentation_Movie");
    ++mMovie;
}

}  // namespace Vyk
