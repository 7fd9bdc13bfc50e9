#include "code/pres/Presentation.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Presentation>::sName = "Vyk::ThePresentation";

namespace Vyk {

void Presentation::Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager*, float,
                        ::Events::Queues::ThreadSafeSinglePortBroadcaster*, ::Events::Queues::ThreadSafeSinglePortBroadcaster*,
                        ExternalDebugDraw* debugDraw) {
    CallTrace("Presentation::Init");
    mDataMan = dataMan;
    mDebugDraw = debugDraw;
    mInitialised = true;
}

void Presentation::Purge() {
    CallTrace("Presentation::Purge");
    mInitialised = false;
    mDataMan = nullptr;
    mDebugDraw = nullptr;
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
