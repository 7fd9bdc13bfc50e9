#pragma once
// One playing cutscene's subtitles: walks its key frames against the cutscene's running time and
// posts cMsgSetSubtitle (the label hash to show, 0 to clear) on the presentation's queue. The
// scene system constructs it with the cutscene's name and the broadcaster to post through,
// calls Start, Update once a scene update with the elapsed milliseconds, and
// SendSubtitleClearMsg when the scene ends.

#include <cstdint>

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk::FE {

struct SubtitleInfo_t;

class SubTitler {
public:
    static constexpr uint32_t kMaxMovieName = 128;  // with the terminator; longer names are cut

    SubTitler(const char* movieName, ::Events::Queues::ThreadSafeSinglePortBroadcaster* presentation);
    virtual ~SubTitler();
    void Start();
    void Load();
    void Unload();
    void Update(unsigned long elapsedMs);
    void SendSubtitleClearMsg();
    void PrintMovieTime() {}

    const char* GetMovieName() const { return mMovieName; }
    uint32_t GetSubtitleHash() const { return mSubtitleHash; }
    bool HasSubtitles() const { return mpData != nullptr; }
    uint32_t GetKeyFrameCount() const { return mKeyFrameCount; }
    long GetTimeElapsed() const { return mTimeElapsed; }

private:
    void Post(uint32_t id);
    long mTimeElapsed = 0;
    char mMovieName[kMaxMovieName] = {};
    uint32_t mSubtitleHash = 0;
    uint32_t mNULLHash = 0;
    uint32_t mCurrentKeyFrame = 0;
    uint32_t mKeyFrameCount = 0;
    const SubtitleInfo_t* mpData = nullptr;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mPresentation;
};

}  // namespace Vyk::FE
