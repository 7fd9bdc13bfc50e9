#include "code/movieplayer/GameMoviePlayer.h"

#include "scaffold/CallTrace.h"

template <>
const char* dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::sName = "Vyk::GameMoviePlayer::TheMoviePlayer";

namespace Vyk::GameMoviePlayer {

void GameMoviePlayer::Initialize(Qe::Allocator::ICoreAllocator* allocator) {
    CallTrace("GameMoviePlayer::Initialize");
    mAllocator = allocator;
}

void GameMoviePlayer::Render() { CallTrace("GameMoviePlayer::Render"); }

bool IsMoviePlaying() {
    GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer>::Get();
    return player && player->IsPlaying();
}

}  // namespace Vyk::GameMoviePlayer
