#pragma once
// The presentation as the game module drives it: set up with the frame store, then each
// presentation frame restores the recorded frames and fills the layered renderer (stage 1) and
// draws it (stage 2), or shows only the movie while one plays. Each stage also reports itself on
// the call trace and keeps count.
#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/Messages.h"

namespace DataSystem {
class DataMan;
class ITimeController;
}
namespace Zadivo {
class PlaybackDataManager;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {

// Extra drawing a debug tool may add to the presentation's frame.
class ExternalDebugDraw {
public:
    virtual ~ExternalDebugDraw() = default;
    virtual void DoDrawing() = 0;
};

// The presentation's record of the local skater: its restored wipeout state so far, and whether
// the frame it was restored from belongs to a replay (the presentation's clock plays one).
struct PresSkaterRecord {
    int32_t mWipeoutState = 0;  // non-zero while the skater is wiping out
    bool mInReplay = false;
};

class CameraRestoreable;
class SkaterRestoreable;
class AudioRestoreable;
class MovableObjectRestoreable;

class Presentation {
public:
    class Implementation;
    Presentation() = default;
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    void Init(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float stepSeconds,
              ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
              ExternalDebugDraw* debugDraw);
    void Purge();
    void GainFocus();
    void Presentation_Stage1(float seconds);  // restore and update
    void Presentation_Stage2(float seconds);  // draw
    void Presentation_Movie(float seconds);

    // The local player's skater record; null while the presentation has none.
    PresSkaterRecord* GetLocalSkaterRecord() { return mHasSkater ? &mSkater : nullptr; }
    void SetHasSkaterRecord(bool has) { mHasSkater = has; }

    bool IsInitialised() const { return mInitialised; }
    Implementation* GetImplementation() const { return mImpl; }  // null before Init and after Purge
    CameraRestoreable* GetCameraRestoreable() const;
    SkaterRestoreable* GetSkaterRestoreable() const;
    AudioRestoreable* GetAudioRestoreable() const;
    MovableObjectRestoreable* GetMovableObjectRestoreable() const;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetBroadcaster() const { return mPresBroadcaster; }
    DataSystem::DataMan* GetDataMan() const { return mDataMan; }  // the recorded frames; null before Init
    // Whether the front end is left undrawn this frame (the end game, or a challenge's start
    // behind a black screen, its intro cutscene or the skater's teleport); the input manager's
    // popups wait meanwhile. False before Init.
    bool ShouldSkipFERender() const;
    // The replay editor tells whether it is loaded: a replay is drawn only with it.
    void SetReplayEditorLoaded(bool loaded);
    // The clock the presented frames follow (null before Init). Setting one takes it over and
    // deletes the one held; without an implementation the given clock is deleted.
    DataSystem::ITimeController* GetTimeController() const;
    void SetTimeController(DataSystem::ITimeController* clock);
    DataSystem::ITimeController* CreateRealTimeController() const;  // null before Init
    uint32_t GetStage1Count() const { return mStage1; }

    // For host tools following what each drawn frame shows: one line per box, "NAME left top
    // right bottom" in the pixels of a 640 x 480 frame, for the presented skater ("skater", its
    // reach around the restored root) and each registered world instance wholly in front of the
    // camera. Handed over as the frame goes to the video; no sink is installed in a run.
    using FrameNoteFunction = void (*)(const char* note, void* context);
    static void SetFrameNoteSink(FrameNoteFunction function, void* context);
    uint32_t GetStage2Count() const { return mStage2; }
    uint32_t GetMovieCount() const { return mMovie; }

private:
    Implementation* mImpl = nullptr;
    class PresSceneCharacterModels* mSceneCharacterModels = nullptr;  // handed to the scene characters
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mPresBroadcaster = nullptr;
    DataSystem::DataMan* mDataMan = nullptr;
    ExternalDebugDraw* mDebugDraw = nullptr;
    bool mInitialised = false;
    bool mHasSkater = false;
    PresSkaterRecord mSkater;
    uint32_t mStage1 = 0, mStage2 = 0, mMovie = 0;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Presentation>::sName;
