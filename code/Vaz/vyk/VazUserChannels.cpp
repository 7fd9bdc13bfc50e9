#include "code/Vaz/vyk/VazUserChannels.h"

#include <algorithm>

#include "VAZ/VazTake.h"
#include "code/Vaz/vyk/VazScenes.h"
#include "code/pres/PresentationSingletons.h"
#include "code/scene/sys/SceneAudio.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

namespace {

::VAZ::RIDAvoru* ActiveScene() { return ::VAZ::TheVOZAdadiRudovid ? ::VAZ::TheVOZAdadiRudovid->GetActiveScene() : nullptr; }

// Queued to the challenge system (its own queue).
template <typename Msg> void PostToChallenges(Msg message) {
    if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem()) challenges->EventBroadcaster.Post(message);
}

// A freeze of `frames` frames: the scene stands still until the player's counter runs out.
void Freeze(Scene::ScenePlayer& player, int32_t frames) {
    player.SetFreezeTimeMult(0.0f);
    player.SetFreezeResetCounter(float(frames) * VAZUserChannelFreeze::kFrame);
}

}  // namespace

// ---- blurred overlay ----

void VAZUserChannelBlurredOverlay::UpdateFrameEnd(::VAZ::ZUZAruz* take, float) {
    PostFXPresentation* postfx = dizov::SingletonHolder<PostFXPresentation>::Get();
    if (!take || !postfx) return;
    postfx->mVAZPostfxData.fBlurredOverlayIntensity = take->GetValueInt(::VAZ::BLURREDOVERLAY_OVERRIDE) != 0
                                                          ? take->GetValueFloat(::VAZ::BLURREDOVERLAY_INTENSITY)
                                                          : postfx->mDefaultVAZPostfxData.fBlurredOverlayIntensity;
}

// ---- the event channels ----

void VAZUserEventChannel::OnTakeSetup() {
    if (!mResetOnSetup) return;
    mPreviousInterval = kNone;
    mIsTakeChange = false;
}

void VAZUserEventChannel::OnTakeStart() {
    mPreviousInterval = kNone;
    if (mResetOnSetup) mIsTakeChange = false;
}

void VAZUserEventChannel::OnTakeChange() {
    mIsTakeChange = true;
    mPreviousInterval = kNone;
}

void VAZUserEventChannel::FireInterval(const ::VAZ::ZUZAruz& take, uint32_t interval) {
    // An interval past the channel's count has no event.
    if (interval >= take.Channels[mChannel].nIntervals) return;
    Fire(take.GetValueInt(mTypeElement, interval), take.GetValueInt(mParameterElement, interval));
}

void VAZUserEventChannel::UpdateFrameBegin(::VAZ::ZUZAruz* take, float) {
    ::VAZ::RIDAvoru* scene = ActiveScene();
    if (!take || !scene || !scene->IsPlaying() || mChannel >= ::VAZ::kNumChannels) return;
    const uint16_t cur = take->Channels[mChannel].nCurrentInterval;
    if (cur == kNone) return;
    if (mPreviousInterval == kNone) {
        if (mIsTakeChange) mIsTakeChange = false;
        else FireInterval(*take, cur);
    } else if (cur > mPreviousInterval) {
        for (uint32_t k = uint32_t(mPreviousInterval) + 1; k <= cur; ++k) FireInterval(*take, k);
    }
    mPreviousInterval = cur;
}

void VAZUserChannelFreeze::Fire(int32_t type, int32_t parameter) {
    Scene::ScenePlayer* player = GetVazScenePlayer();
    if (!player) return;
    switch (type) {
        case 1:
        case 3:
            // A negative count freezes nothing.
            if (parameter > 0) Freeze(*player, parameter);
            return;
        case 2: player->SetFreezeTimeMult(0.0f); return;
        case 4: {
            // A photo shot; while frozen it neither freezes again nor is announced.
            if (!(player->GetDeltaTimeMult() > 0.0f)) return;
            if (parameter > 0) Freeze(*player, parameter);
            PostToChallenges(cMsgFreezeFrameDetected(parameter));
            return;
        }
        case 6: {
            PostToChallenges(cMsgNISChallengeNotify(3));
            return;
        }
        case 7:
            if (::VAZ::RIDAvoru* scene = ActiveScene()) {
                // A jump stays inside the scene.
                const float length = scene->GetTimeTotalLength();
                scene->SetTime(std::clamp(float(parameter) * kFrame, 0.0f, std::max(length, 0.0f)));
            }
            return;
        default: return;
    }
}

void VAZUserChannelAudioMusic::Fire(int32_t type, int32_t parameter) {
    Scene::ISceneAudio& audio = Scene::GetSceneAudio();
    if (type == 1) audio.QueueNISMusic(parameter);
    else if (type == 2) audio.PlayNISMusic();
    else if (type == 3) audio.StopNISMusic();
}

void VAZUserChannelAudioSpeech::Fire(int32_t, int32_t parameter) {
    ::VAZ::RIDAvoru* scene = ActiveScene();
    Scene::GetSceneAudio().PlayNISSpeech(Scene::SceneSpeechID(scene ? scene->GetSceneHash() : 0, parameter));
}

void VAZUserChannelAudioPost::Fire(int32_t type, int32_t parameter) {
    if (type == 1) Scene::GetSceneAudio().QueueNISPost(parameter);
}

}  // namespace Vyk
