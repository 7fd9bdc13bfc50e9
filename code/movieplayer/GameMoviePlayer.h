#pragma once
// The game's single entry point for full-screen movies. A bare movie name becomes the disc paths
// of the region, aspect and language variant and of its subtitle file; the movie library's
// player and the native renderers exist only while a movie plays, in the movie player's memory
// container; the game is frozen through the pause manager meanwhile, one movie frame is drawn per
// presentation frame, and control returns when the movie ends or is skipped.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace zt::movie {
class MoviePlayer2;
}

namespace Vyk::GameMoviePlayer {

class VideoRenderer_Native;
class VideoRenderableOperations_Native;
class SubtitleRenderer_Native;

inline constexpr uint32_t kMoviePathBytes = 100;
inline constexpr int32_t kFramesBeforeSkip = 30;

// What the player needs to know about the console and the profile to name a movie's files.
struct MovieVariant {
    bool europe = false;
    bool wide = false;  // 16:9
    int32_t language = 0;
    bool subtitlesOn = false;
};

// The movie and subtitle paths for `name`; false (and both empty) when the name is refused: empty,
// holding a path separator or "..", or too long for the paths with their suffixes.
bool BuildMoviePaths(const char* name, const MovieVariant& variant, char movie[kMoviePathBytes],
                     char subtitle[kMoviePathBytes]);
// Movies that may not be skipped, and that exist in French and German versions.
bool IsProtectedMovie(const char* name);

class GameMoviePlayer {
public:
    GameMoviePlayer() = default;
    ~GameMoviePlayer();
    GameMoviePlayer(const GameMoviePlayer&) = delete;
    GameMoviePlayer& operator=(const GameMoviePlayer&) = delete;

    // Keeps the allocator of the movie category and registers the category's swap callbacks.
    void Initialize(Qe::Allocator::ICoreAllocator* allocator);
    // Ignored while a movie runs, and for a refused name.
    void PlayMovie(const char* name);
    // A movie the front end starts on its first update (the command line's --movie), and that start.
    static void PlayMovieOnBoot(const char* name);
    void StartBootMovie();
    // One movie frame, or the end of the movie; between the graphics manager's begin and end frame.
    void Render();
    void StopMovieAndRestoreControl();
    // The player's state: 1 playing, 2 paused, 3 when no player exists.
    int32_t GetState() const;
    void Pause();
    void Resume();

    bool IsPlaying() const { return mRunning; }
    bool CanSkipMovie() const { return mCanSkipMovie; }
    int32_t GetNumFrames() const { return mNumFrames; }
    const char* GetMoviePath() const { return mMovieNameFullPath ? mMovieNameFullPath : ""; }
    const char* GetSubtitlePath() const { return mSubtitleNameFullPath ? mSubtitleNameFullPath : ""; }
    bool HasSubtitles() const { return mSubtitled; }
    Qe::Allocator::ICoreAllocator* GetAllocator() const { return mAllocator; }
    zt::movie::MoviePlayer2* GetPlayer() const { return mMoviePlayer; }
    SubtitleRenderer_Native* GetSubtitleRenderer() const { return mSubtitleRenderer; }
    // How many movie ends were told to the presentation (only those the in-game front end saw).
    uint32_t GetFMVEndedPosts() const { return mFMVEndedPosts; }

    // The swap callbacks of the movie category.
    void InitializeInternal();
    void DeInitializeInternal();

    // The flag other parts read while a movie plays.
    bool mRunning = false;

private:
    char* mMovieNameFullPath = nullptr;
    char* mSubtitleNameFullPath = nullptr;
    zt::movie::MoviePlayer2* mMoviePlayer = nullptr;
    VideoRenderer_Native* mVideoRenderer = nullptr;
    VideoRenderableOperations_Native* mVideoRenderableOperations = nullptr;
    SubtitleRenderer_Native* mSubtitleRenderer = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    uint32_t mFMVEndedPosts = 0;
    int32_t mNumFrames = 0;
    bool mCanSkipMovie = false;
    bool mSubtitled = false;
    bool mPausePushed = false;
    bool mFirstFrameShown = false;
};

// Whether a movie plays now; false while no movie player exists.
bool IsMoviePlaying();

}  // namespace Vyk::GameMoviePlayer

template <> const char* dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::sName;
