#include "code/pres/Presentation.h"

#include "code/pres/PresentationImpl.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/SceneCharacterModels.h"
#include "code/scene/sys/SceneManager.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Presentation>::sName = "Vyk::ThePresentation";

namespace Vyk {

Presentation::~Presentation() { Purge(); }

void Presentation::SetFrameNoteSink(FrameNoteFunction function, void* context) {
    Implementation::sFrameNote = function;
    Implementation::sFrameNoteContext = context;
}

void Presentation::Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float stepSeconds,
                        ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                        ExternalDebugDraw* debugDraw) {
    CallTrace("Presentation::Init");
    if (!mImpl) mImpl = new Implementation(dataMan, playback, stepSeconds, pres, sim, debugDraw);
    if (mImpl && !mSceneCharacterModels) mSceneCharacterModels = AttachSceneCharacterModels(*mImpl);
    if (Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get()) {
        scenes->InitSceneCamera(GetCameraRestoreable(), GetSkaterRestoreable());
        scenes->AddEventHandlers();
    }
    // The front end hears the cutscenes' subtitles and the challenges' in-game screens.
    if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get()) fe->InitHandlers();
    mPresBroadcaster = pres;
    mDataMan = dataMan;
    mDebugDraw = debugDraw;
    mInitialised = true;
}

void Presentation::Purge() {
    if (!mInitialised && !mImpl) return;
    CallTrace("Presentation::Purge");
    DetachSceneCharacterModels(mSceneCharacterModels);  // the scene characters' models go first
    mSceneCharacterModels = nullptr;
    // The scene camera's plug-ins hold the restoreables.
    if (Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get()) scenes->PurgeSceneCamera();
    delete mImpl;
    mImpl = nullptr;
    if (Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get()) scenes->ReleaseEventHandlers();
    mPresBroadcaster = nullptr;
    mInitialised = false;
    mDataMan = nullptr;
    mDebugDraw = nullptr;
}

CameraRestoreable* Presentation::GetCameraRestoreable() const { return mImpl ? mImpl->mCameraRestoreable : nullptr; }
SkaterRestoreable* Presentation::GetSkaterRestoreable() const { return mImpl ? mImpl->mSkaterRestoreable : nullptr; }
AudioRestoreable* Presentation::GetAudioRestoreable() const { return mImpl ? mImpl->mAudioRestoreable : nullptr; }
MovableObjectRestoreable* Presentation::GetMovableObjectRestoreable() const {
    return mImpl ? mImpl->mMovableObjectRestoreable : nullptr;
}

void Presentation::SetReplayEditorLoaded(bool loaded) {
    if (mImpl) mImpl->SetReplayEditorLoaded(loaded);
}

DataSystem::ITimeController* Presentation::GetTimeController() const { return mImpl ? mImpl->GetTimeController() : nullptr; }

void Presentation::SetTimeController(DataSystem::ITimeController* clock) {
    if (mImpl) mImpl->SetTimeController(clock);
    else delete clock;
}

DataSystem::ITimeController* Presentation::CreateRealTimeController() const {
    return mImpl ? mImpl->CreateRealTimeController() : nullptr;
}

void Presentation::GainFocus() {
    CallTrace("Presentation::GainFocus");
    if (mImpl) mImpl->GainFocus();
}

void Presentation::Presentation_Stage1(float seconds) {
    CallTrace("Presentation::Presentation_Stage1");
    ++mStage1;
    if (!mImpl) return;
    mImpl->Stage1(seconds);
    CallTrace("Presentation::Presentation_Stage1 drawn");  // the end, for timing the stage
    // The local skater's record as the game module asks about it (menus wait out a wipeout).
    const SkaterRestoreable* skater = mImpl->mSkaterRestoreable;
    if (skater && skater->HasRestored() && skater->GetLocalPlayerIndex() == 0) {
        mHasSkater = true;
        mSkater.mWipeoutState = int32_t(skater->GetInterpolatedData(0).mWipingOut);
        const DataSystem::ITimeController* clock = mImpl->GetTimeController();
        mSkater.mInReplay = clock && clock->IsInReplay();
    }
}

void Presentation::Presentation_Stage2(float) {
    CallTrace("Presentation::Presentation_Stage2");
    ++mStage2;
    if (mImpl) {
        mImpl->Stage2();
        CallTrace("Presentation::Presentation_Stage2 drawn");
    } else if (mDebugDraw) {
        mDebugDraw->DoDrawing();
    }
}

void Presentation::Presentation_Movie(float seconds) {
    CallTrace("Presentation::Presentation_Movie");
    ++mMovie;
    // Only the movie is drawn while one plays; the game sound goes on.
    if (mImpl) mImpl->Movie(seconds);
}

bool Presentation::ShouldSkipFERender() const { return mImpl && mImpl->ShouldSkipFERender(); }

}  // namespace Vyk
