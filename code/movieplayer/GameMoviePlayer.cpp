#include "code/movieplayer/GameMoviePlayer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "audiocore/AudioCore.h"
#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/main/VykAppMan.h"
#include "code/movieplayer/SubtitleRenderer_Native.h"
#include "code/movieplayer/VideoRenderer_Native.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "input/InputVYK.h"
#include "platform/ax/AXHost.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrender/GraphicsMan.h"
#include "zt/movie/AudioRenderer_Ztac.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "zt/movie/MoviePlayer2.h"
#include "zt/movie/VideoDecoder_Vp6.h"

template <>
const char* dizov::SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::sName =
    "Vyk::GameMoviePlayer::TheGameMoviePlayer";

namespace Vyk::GameMoviePlayer {

namespace {

constexpr const char* kMovieFolder = "data\\movieplayer\\data\\";
constexpr const char* kSubtitleFolder = "data\\movieplayer\\data\\Subtitle\\";
constexpr const char* kGameIntro = "Vyk_GameIntro";
// Vyk_Intro and the two content movies that tell the story.
constexpr const char* kProtectedMovies[3] = {"Vyk_Intro", "Vyk_Credits", "Vyk_Ending"};
constexpr const char* kSubtitleEndings[9] = {"en.sub", "fr.sub", "ge.sub", "it.sub", "es.sub",
                                             "du.sub", "ja.sub", "en.sub", "en.sub"};

constexpr uint32_t kMovieStreamBuffer = 0x7D000;
constexpr uint32_t kAudioStreamBuffer = 0x20000;
constexpr uint32_t kSubtitleStreamBuffer = 0x2000;
constexpr uint32_t kVideoRenderables = 3;
constexpr uint32_t kSettleMs = 50;

void AllocateToMemContainer() {
    if (GameMoviePlayer* p = dizov::SingletonHolder<GameMoviePlayer>::Get()) p->InitializeInternal();
}

void ReleaseFromMemContainer() {
    if (GameMoviePlayer* p = dizov::SingletonHolder<GameMoviePlayer>::Get()) p->DeInitializeInternal();
}

bool Append(char* out, const char* text) {
    const size_t have = std::strlen(out);
    const size_t add = std::strlen(text);
    if (have + add >= kMoviePathBytes) return false;
    std::memcpy(out + have, text, add + 1);
    return true;
}

template <class T>
void DestroyIn(Qe::Allocator::ICoreAllocator* allocator, T*& object) {
    if (!object) return;
    object->~T();
    allocator->Free(object);
    object = nullptr;
}

MovieVariant CurrentVariant() {
    MovieVariant v;
    v.europe = Vyk::isEUBuild;
    v.wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    if (FE::LanguageManager* languages = FE::GetLanguageManager()) v.language = languages->GetLanguage();
    if (BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>())
        v.subtitlesOn = profile->mSettingsData.mSubtitles != 0;
    return v;
}

bool SkipHeld() {
    if (!VYKApp) return false;
    const Input::InputVYK* input = VYKApp->GetSimInput(0);
    return input && input->getMovieSkipState();
}

}  // namespace

bool IsProtectedMovie(const char* name) {
    for (const char* p : kProtectedMovies)
        if (std::strcmp(name, p) == 0) return true;
    return false;
}

bool BuildMoviePaths(const char* name, const MovieVariant& variant, char movie[kMoviePathBytes],
                     char subtitle[kMoviePathBytes]) {
    movie[0] = subtitle[0] = 0;
    if (!name || !name[0] || std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':') ||
        std::strstr(name, ".."))
        return false;
    const char* region = variant.europe ? "_PAL" : "_NTSC";
    const char* aspect = variant.wide ? "_16x9" : "_4x3";
    bool ok = Append(movie, kMovieFolder) && Append(movie, name);
    ok = ok && Append(subtitle, kSubtitleFolder) && Append(subtitle, name) && Append(subtitle, region) &&
         Append(subtitle, aspect);
    if (ok && variant.language >= 0 && variant.language < 9)
        ok = Append(subtitle, kSubtitleEndings[variant.language]);
    if (ok && IsProtectedMovie(name)) {
        if (variant.language == 1) ok = Append(movie, "_FR");
        else if (variant.language == 2) ok = Append(movie, "_GER");
    }
    ok = ok && Append(movie, region) && Append(movie, aspect) && Append(movie, ".vp6");
    if (!ok) movie[0] = subtitle[0] = 0;
    return ok;
}

namespace {
char sBootMovie[kMoviePathBytes] = {};
}  // namespace

void GameMoviePlayer::PlayMovieOnBoot(const char* name) {
    std::snprintf(sBootMovie, sizeof(sBootMovie), "%s", name ? name : "");
}

void GameMoviePlayer::StartBootMovie() {
    if (!sBootMovie[0]) return;
    char name[kMoviePathBytes];
    std::memcpy(name, sBootMovie, sizeof(name));
    sBootMovie[0] = 0;
    PlayMovie(name);
}

GameMoviePlayer::~GameMoviePlayer() { DeInitializeInternal(); }

void GameMoviePlayer::Initialize(Qe::Allocator::ICoreAllocator* allocator) {
    CallTrace("GameMoviePlayer::Initialize");
    mAllocator = allocator;
    dizov::XAllocator::Instance()->RegisterContainerCategorySwapCallbacks(
        dizov::kMemCategory_Mem1Container_MoviePlayer, &AllocateToMemContainer, &ReleaseFromMemContainer);
}

void GameMoviePlayer::InitializeInternal() {
    if (mMoviePlayer || !mAllocator) return;
    void* memory = mAllocator->Alloc(sizeof(zt::movie::MoviePlayer2), "MoviePlayer2", 0, 16);
    if (!memory) return;
    // The movie is heard through the game's audio engine into its mastering voice; without a
    // running engine the player paces the pictures by its stopwatch.
    zt::audio::core::System* sound = Audio::AudioCore::IsOutputEnabled() ? Audio::AudioCore::GetSystem() : nullptr;
    mMoviePlayer = new (memory) zt::movie::MoviePlayer2(mAllocator, sound, Audio::AudioCore::GetMasterEngineVoice(),
                                                        Audio::AudioCore::GetMasterDac());
    mMoviePlayer->SetMovieStreamerParams(kMovieStreamBuffer, 0, 0, 0, 0);
    mMoviePlayer->SetNumVideoRenderables(kVideoRenderables);
    mMoviePlayer->SetAudioStreamerParams(kAudioStreamBuffer, 0, 0);
    mMoviePlayer->SetSubtitleStreamerParams(kSubtitleStreamBuffer, 0, 0);
    if (void* m = mAllocator->Alloc(sizeof(VideoRenderer_Native), "VideoRenderer_Native", 0, 16))
        mVideoRenderer = new (m) VideoRenderer_Native;
    if (void* m = mAllocator->Alloc(sizeof(VideoRenderableOperations_Native), "VideoRenderableOperations_Native", 0, 16))
        mVideoRenderableOperations = new (m) VideoRenderableOperations_Native;
    if (void* m = mAllocator->Alloc(sizeof(SubtitleRenderer_Native), "SubtitleRenderer_Native", 0, 16))
        mSubtitleRenderer = new (m) SubtitleRenderer_Native;
    mMoviePlayer->SetVideoRenderer(mVideoRenderer);
    mMoviePlayer->SetVideoRenderableOperations(mVideoRenderableOperations);
    mMoviePlayer->SetSubtitleRenderer(mSubtitleRenderer);
    mMoviePlayer->SetColorSpaceFormat(zt::movie::COLORSPACEFORMAT_YV12_TILED);
    mMoviePlayer->RegisterVideoDecoder(&zt::movie::VideoDecoder_Vp6::GetDecoderDesc());
    mMoviePlayer->RegisterAudioDecoder(&zt::movie::AudioDecoder_QeLayer3::GetDecoderDesc());
    mMoviePlayer->RegisterAudioDecoder(&zt::movie::AudioDecoder_QEXA::GetDecoderDesc());
    // An AVI's wave audio, for a movie in that container.
    mMoviePlayer->RegisterAudioDecoder(&zt::movie::AudioDecoder_PCM16::GetDecoderDesc());
    mMoviePlayer->RegisterAudioRenderer(&zt::movie::AudioRenderer_Ztac::GetRendererDesc());
}

void GameMoviePlayer::DeInitializeInternal() {
    if (mMoviePlayer) {
        mMoviePlayer->Shutdown();
        DestroyIn(mAllocator, mMoviePlayer);
    }
    DestroyIn(mAllocator, mVideoRenderer);
    DestroyIn(mAllocator, mSubtitleRenderer);
    DestroyIn(mAllocator, mVideoRenderableOperations);
    if (mMovieNameFullPath) mAllocator->Free(mMovieNameFullPath);
    if (mSubtitleNameFullPath) mAllocator->Free(mSubtitleNameFullPath);
    mMovieNameFullPath = mSubtitleNameFullPath = nullptr;
}

void GameMoviePlayer::PlayMovie(const char* name) {
    CallTrace("GameMoviePlayer::PlayMovie");
    if (mRunning) return;
    const MovieVariant variant = CurrentVariant();
    char movie[kMoviePathBytes];
    char subtitle[kMoviePathBytes];
    if (!BuildMoviePaths(name, variant, movie, subtitle)) {
        OSReport("GameMoviePlayer: movie name refused: \"%.40s\"\n", name ? name : "");
        return;
    }
    {
        // The player finds a missing file only as a movie of no frames; say which file it was.
        char discPath[kMoviePathBytes];
        std::memcpy(discPath, movie, kMoviePathBytes);
        for (char* p = discPath; *p; ++p)
            if (*p == '\\') *p = '/';
        if (DVDConvertPathToEntrynum(discPath) < 0) OSReport("GameMoviePlayer: cannot open %s: not on the disc\n", movie);
    }
    mCanSkipMovie = !IsProtectedMovie(name);
    const bool gameIntro = std::strcmp(name, kGameIntro) == 0;
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get();
    mPausePushed = pause && audio;
    if (mPausePushed) {
        pause->Push(kPAUSE_STATE_MOVIEPLAYER);
        audio->ForceUpdate();
    }
    Qe::Thread::ThreadSleep(kSettleMs);
    dizov::XAllocator::Instance()->SwapInContainerCategory(dizov::kMemCategory_Mem1Container_MoviePlayer);
    InitializeInternal();  // when nothing swapped the category in (no container mechanism)

    mSubtitled = false;
    if (mAllocator) {
        mMovieNameFullPath = static_cast<char*>(mAllocator->Alloc(kMoviePathBytes, "MoviePath", 0));
        mSubtitleNameFullPath = static_cast<char*>(mAllocator->Alloc(kMoviePathBytes, "SubtitlePath", 0));
    }
    if (mMovieNameFullPath) std::memcpy(mMovieNameFullPath, movie, kMoviePathBytes);
    if (mSubtitleNameFullPath) std::memcpy(mSubtitleNameFullPath, subtitle, kMoviePathBytes);
    if (mMoviePlayer && mMovieNameFullPath) {
        zt::movie::PlaybackRequest request;
        std::memcpy(request.movieFilePath, movie, kMoviePathBytes);
        request.preloadSubtitle = false;
        char discPath[kMoviePathBytes];
        std::memcpy(discPath, subtitle, kMoviePathBytes);
        for (char* p = discPath; *p; ++p)
            if (*p == '\\') *p = '/';
        if (DVDConvertPathToEntrynum(discPath) >= 0 && (variant.subtitlesOn || gameIntro)) {
            std::memcpy(request.subtitleFilePath, subtitle, kMoviePathBytes);
            std::memcpy(request.subtitleContext, "ST00", 4);
            request.preloadSubtitle = true;
            mSubtitled = true;
        }
        mMoviePlayer->QueuePlaybackRequest(request);
    }
    OSReport("GameMoviePlayer: playing %s%s\n", movie, mSubtitled ? " with subtitles" : "");
    mRunning = true;
    mNumFrames = 0;
    mFirstFrameShown = false;
}

void GameMoviePlayer::Render() {
    CallTrace("GameMoviePlayer::Render");
    if (!mRunning) return;
    if (mNumFrames < kFramesBeforeSkip) ++mNumFrames;
    // No player (it could not be built) ends the movie as a finished one.
    const bool finished = !mMoviePlayer || mMoviePlayer->IsFinished();
    if (finished || (SkipHeld() && mNumFrames >= kFramesBeforeSkip && mCanSkipMovie)) {
        StopMovieAndRestoreControl();
        return;
    }
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXRenderModeObj mode{};
    Render::WiiGraphicsMan::GetRenderMode(&mode);
    GXSetViewport(0.0f, 0.0f, float(mode.fbWidth), float(mode.efbHeight), 0.0f, 1.0f);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    GXSetCullMode(GX_CULL_NONE);
    const bool shown = mMoviePlayer->RenderNextFrame() != 0;
    GXSetCullMode(GX_CULL_FRONT);
    if (shown && !mFirstFrameShown) {
        // Where the movie starts in the output, so a run's sound can be laid against its pictures.
        mFirstFrameShown = true;
        OSReport("GameMoviePlayer: first frame shown at output sample %llu, retrace %u\n",
                 static_cast<unsigned long long>(platform::ax::SamplesPlayed()), unsigned(VIGetRetraceCount()));
    }
}

void GameMoviePlayer::StopMovieAndRestoreControl() {
    CallTrace("GameMoviePlayer::StopMovieAndRestoreControl");
    const int32_t lastFrame = mMoviePlayer ? mMoviePlayer->GetCurrentFrameNumber() : -1;
    dizov::XAllocator::Instance()->SwapOutContainerCategory(dizov::kMemCategory_Mem1Container_MoviePlayer);
    DeInitializeInternal();  // when nothing swapped the category out
    Qe::Thread::ThreadSleep(kSettleMs);
    if (mPausePushed)
        if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_MOVIEPLAYER);
    mPausePushed = false;
    if (mRunning) OSReport("GameMoviePlayer: movie ended at frame %d, retrace %u\n", int(lastFrame), unsigned(VIGetRetraceCount()));
    const bool wasRunning = mRunning;
    mRunning = false;
    // The career progression waits for the end of a movie the in-game front end started.
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    if (!wasRunning || !fe || !fe->mIsFEOverlay) return;
    Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    Challenge::VykChallengeSystem* challenges = sim ? sim->GetChallenges() : nullptr;
    if (auto* broadcaster = challenges && challenges->IsInitialized() ? challenges->GetPresentationBroadcaster() : nullptr) {
        cMsgPresentationFMVEnded ended;
        broadcaster->Post(ended);
        ++mFMVEndedPosts;
        OSReport("GameMoviePlayer: the movie's end is told to the presentation\n");
    }
}

int32_t GameMoviePlayer::GetState() const {
    return mMoviePlayer ? int32_t(mMoviePlayer->GetState()) : int32_t(zt::movie::STATE_SHUTDOWN);
}

void GameMoviePlayer::Pause() {
    if (mMoviePlayer) mMoviePlayer->Pause();
}

void GameMoviePlayer::Resume() {
    if (mMoviePlayer) mMoviePlayer->Resume();
}

bool IsMoviePlaying() {
    GameMoviePlayer* player = dizov::SingletonHolder<GameMoviePlayer>::Get();
    return player && player->mRunning;
}

}  // namespace Vyk::GameMoviePlayer
