#include "code/fe/subtitler/SubTitler.h"

#include <cctype>

#include "code/fe/SubtitleManager.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"
#include "Localizer/LocalizerManager.h"

namespace Vyk::FE {

SubTitler::SubTitler(const char* movieName, ::Events::Queues::ThreadSafeSinglePortBroadcaster* presentation)
    : mPresentation(presentation) {
    Qe::Localizer::LocalizerManager::StringCopy(mMovieName, sizeof mMovieName, movieName ? movieName : "");
    mNULLHash = SubtitleManager::SubtitleHash("NULL");
}

SubTitler::~SubTitler() { Unload(); }

void SubTitler::Start() {
    mCurrentKeyFrame = 0;
    mTimeElapsed = 0;
    Load();
}

void SubTitler::Load() {
    Unload();
    mMovieName[0] = char(std::toupper(static_cast<unsigned char>(mMovieName[0])));
    if (const SubtitleManager* subtitles = dizov::SingletonHolder<SubtitleManager>::Get())
        mpData = subtitles->GetSubtitleData(mMovieName, &mKeyFrameCount);
}

void SubTitler::Unload() {
    mpData = nullptr;
    mKeyFrameCount = 0;
}

void SubTitler::Update(unsigned long elapsedMs) {
    if (!mpData) return;
    // At most one key frame an update; the list's end marker is never taken.
    if (mCurrentKeyFrame < mKeyFrameCount) {
        const SubtitleInfo_t& frame = mpData[mCurrentKeyFrame];
        if (mTimeElapsed >= long(uint16_t(frame.startTime)) * 100) {
            const uint32_t hash = frame.stringHash;
            mSubtitleHash = hash == mNULLHash ? 0 : hash;
            Post(mSubtitleHash);
            ++mCurrentKeyFrame;
        }
    }
    mTimeElapsed += long(elapsedMs);
}

void SubTitler::SendSubtitleClearMsg() {
    mSubtitleHash = 0;
    Post(0);
}

void SubTitler::Post(uint32_t id) {
    if (!mPresentation) return;
    cMsgSetSubtitle message{int32_t(id)};
    mPresentation->mMutex.Lock(Qe::Thread::kTimeoutNone);
    Postrel::Message::Enqueue(message, mPresentation->BroadcasterPort, Vyk::Events::Queues::eEQPresentationThread);
    mPresentation->mMutex.Unlock();
}

}  // namespace Vyk::FE
