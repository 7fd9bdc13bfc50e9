#pragma once
// The game's movie player as the application and its modules use it. Movies come with the
// presentation; until then no movie ever plays, and Initialize only keeps its allocator.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::GameMoviePlayer {

class GameMoviePlayer {
public:
    void Initialize(Qe::Allocator::ICoreAllocator* allocator);
    void Render();
    bool IsPlaying() const { return mPlaying; }
    // Starts the named movie; without decoding yet it plays until Stop.
    void Play(const char* movie);
    void Stop();
    // 1 playing, 2 paused, 3 nothing plays (the system error screens pause and resume a movie).
    int32_t GetState() const { return !mPlaying ? 3 : mPaused ? 2 : 1; }
    void Pause() { mPaused = mPlaying; }
    void Resume() { mPaused = false; }
    const char* GetMovieName() const { return mMovie; }
    Qe::Allocator::ICoreAllocator* GetAllocator() const { return mAllocator; }

private:
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    bool mPlaying = false;
    bool mPaused = false;
    char mMovie[64] = {};
};

// Whether a movie plays now; false while no movie player exists.
bool IsMoviePlaying();

}  // namespace Vyk::GameMoviePlayer

template <> const char* dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::sName;
