#include "code/movieplayer/GameMoviePlayer.h"

#include "scaffold/CallTrace.h"
#include "ztcore/Stdc.h"

template <>
const char* dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::sName = "Vyk::GameMoviePlayer::TheMoviePlayer";

namespace Vyk::GameMoviePlayer {

void GameMoviePlayer::Initialize(Qe::Allocator::ICoreAllocator* allocator) {
    CallTrace("GameMoviePlayer::Initialize");
    mAllocator = allocator;
}

void GameMoviePlayer::Render() { CallTrace("GameMoviePlayer::Render"); }

void GameMoviePlayer::Play(const char* movie) {
    CallTrace("GameMoviePlayer::Play");
    zt::core::stdc::Snprintf(mMovie, sizeof(mMovie), "%s", movie ? movie : "");
    mPlaying = true;
    mPaused = false;
}

void GameMoviePlayer::Stop() {
    CallTrace("GameMoviePlayer::Stop");
    mPlaying = false;
    mPaused = false;
    mMovie[0] = 0;
}

bool IsMoviePlaying() {
    GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer>::Get();
    return player && player->IsPlaying();
}

}  // namespace Vyk::GameMoviePlayer
