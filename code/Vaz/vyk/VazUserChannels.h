#pragma once
// The game's channel handlers of the camera-take runtime, registered in this order: the blurred
// overlay's intensity, freezes and scene-time jumps (with the photo-shot and challenge notices),
// and the cutscene sound's effect, music, speech and post cues. The event channels fire the
// event of every interval the take enters while its scene plays, in order, skipped ones
// included; the first interval after a take change fires nothing. Main thread.

#include <cstdint>

#include "VAZ/VazElements.h"
#include "VAZ/VazManager.h"

namespace Vyk {

class VAZUserChannelBlurredOverlay final : public ::VAZ::RIVErivedaBuiltIn {
public:
    // The post-effects presentation's blurred-overlay intensity: the take's while it overrides
    // it, else the default.
    void UpdateFrameEnd(::VAZ::ZUZAruz* take, float dt) override;
};

// An event channel: take channel, type and parameter elements.
class VAZUserEventChannel : public ::VAZ::ZODEzadovuZadered {
public:
    static constexpr uint16_t kNone = 0xFFFF;

    VAZUserEventChannel(uint32_t channel, uint32_t typeElement, uint32_t parameterElement, bool resetOnSetup)
        : mChannel(channel), mTypeElement(typeElement), mParameterElement(parameterElement), mResetOnSetup(resetOnSetup) {}

    void Init() override {}
    void OnTakeSetup() override;
    void OnTakeStart() override;
    void OnTakeChange() override;
    void OnRelease() override {}
    void UpdateFrameBegin(::VAZ::ZUZAruz* take, float dt) override;
    void UpdateFrameEnd(::VAZ::ZUZAruz*, float) override {}

    uint16_t mPreviousInterval = kNone;
    bool mIsTakeChange = false;

protected:
    virtual void Fire(int32_t type, int32_t parameter) = 0;

private:
    void FireInterval(const ::VAZ::ZUZAruz& take, uint32_t interval);

    uint32_t mChannel, mTypeElement, mParameterElement;
    bool mResetOnSetup;  // speech and post start afresh at a take's set-up and start
};

class VAZUserChannelFreeze final : public VAZUserEventChannel {
public:
    static constexpr float kFrame = 1.0f / 30.0f;
    VAZUserChannelFreeze() : VAZUserEventChannel(::VAZ::FREEZE, ::VAZ::FREEZE_ACTIVE, ::VAZ::FREEZE_FRAME, false) {}

protected:
    void Fire(int32_t type, int32_t parameter) override;
};

class VAZUserChannelAudioEffect final : public VAZUserEventChannel {
public:
    VAZUserChannelAudioEffect()
        : VAZUserEventChannel(::VAZ::AUDIO_EFFECT, ::VAZ::AUDIO_EFFECT_CMD, ::VAZ::AUDIO_EFFECT_ID, false) {}

protected:
    void Fire(int32_t, int32_t) override {}
};

class VAZUserChannelAudioMusic final : public VAZUserEventChannel {
public:
    VAZUserChannelAudioMusic() : VAZUserEventChannel(::VAZ::AUDIO_MUSIC, ::VAZ::AUDIO_MUSIC_CMD, ::VAZ::AUDIO_MUSIC_ID, false) {}

protected:
    void Fire(int32_t type, int32_t parameter) override;
};

class VAZUserChannelAudioSpeech final : public VAZUserEventChannel {
public:
    VAZUserChannelAudioSpeech()
        : VAZUserEventChannel(::VAZ::AUDIO_SPEECH, ::VAZ::AUDIO_SPEECH_CMD, ::VAZ::AUDIO_SPEECH_SPEECHID, true) {}

protected:
    void Fire(int32_t type, int32_t parameter) override;
};

class VAZUserChannelAudioPost final : public VAZUserEventChannel {
public:
    VAZUserChannelAudioPost() : VAZUserEventChannel(::VAZ::AUDIO_POST, ::VAZ::AUDIO_POST_CMD, ::VAZ::AUDIO_POST_ID, true) {}

protected:
    void Fire(int32_t type, int32_t parameter) override;
};

}  // namespace Vyk
