#pragma once
// The game's movie subtitles: the held entry's 8-bit text back into 16-bit characters (its
// "\x" escapes decoded, or read as UTF-8), split into at most 7 lines and drawn centred near the
// bottom of a 640 x 480 screen with the game's font 2, white with a shadow. The baseline is a
// share of the screen height chosen by the entry's y position, the region and the aspect.

#include <cstdint>

#include "ztcore/Resource.h"
#include "zt/movie/MovieComponents.h"

namespace renderengine {
class SamplerState;
}

namespace Vyk::GameMoviePlayer {

class SubtitleRenderer_Native : public zt::movie::ISubtitleRenderer {
public:
    static constexpr uint32_t kTextChars = 768;  // 767 characters and the terminator
    static constexpr uint32_t kMaxLines = 7;
    static constexpr uint32_t kWorkBytes = 256;
    static constexpr int32_t kFontId = 2;

    ~SubtitleRenderer_Native() override { Shutdown(); }

    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    void SetSubtitlePositionX(float) override {}
    void SetSubtitlePositionY(float) override {}
    void SetSubtitlePositionZ(float) override {}
    float GetSubtitlePositionX() override { return 0.0f; }
    float GetSubtitlePositionY() override { return 0.0f; }
    float GetSubtitlePositionZ() override { return 0.0f; }
    void SetSubtitleBoundingBoxWidth(float) override {}
    void SetSubtitleBoundingBoxHeight(float) override {}
    float GetSubtitleBoundingBoxWidth() override { return 0.0f; }
    float GetSubtitleBoundingBoxHeight() override { return 0.0f; }
    void SetVideoPositionX(float x) override { mVideoPosX = x; }
    void SetVideoPositionY(float y) override { mVideoPosY = y; }
    void SetVideoPositionZ(float z) override { mVideoPosZ = z; }
    float GetVideoPositionX() override { return mVideoPosX; }
    float GetVideoPositionY() override { return mVideoPosY; }
    float GetVideoPositionZ() override { return mVideoPosZ; }
    void SetScaleX(float x) override { mScaleX = x; }
    void SetScaleY(float y) override { mScaleY = y; }
    float GetScaleX() override { return mScaleX; }
    float GetScaleY() override { return mScaleY; }
    void SetXJustification(zt::movie::SUBTITLE_JUSTIFICATION) override {}
    void SetYJustification(zt::movie::SUBTITLE_JUSTIFICATION) override {}
    zt::movie::SUBTITLE_JUSTIFICATION GetXJustification() override { return zt::movie::LEFT; }
    zt::movie::SUBTITLE_JUSTIFICATION GetYJustification() override { return zt::movie::LEFT; }
    void Render(zt::movie::SubtitleRenderable* renderable) override;

    // The share of the screen height the lines are centred on.
    static float BaselineFactor(int32_t entryPosY, bool europe, bool wide);
    // The escaped form ("\x" then four lower-case hex digits per character, letters, "99" and
    // line feeds as they are) into `out` (at most `outChars` with the terminator). Decoding stops
    // at the text's end or at an escape that is not four lower-case hex digits.
    static void DecodeEscaped(const char* text, uint16_t* out, uint32_t outChars);

    // What the last Render laid out (the tests look at it).
    const uint16_t* GetText() const { return mText; }
    uint32_t GetNumLines() const { return mMaxVisibleLines; }
    const uint16_t* GetLine(uint32_t i) const { return i < mMaxVisibleLines ? mpLineOffsets[i] : nullptr; }
    float GetScreenWidth() const { return mScreenWidth; }
    float GetScreenHeight() const { return mScreenHeight; }

private:
    void ProcessMultiline();
    void WiiDrawString(float x, float y);

    uint16_t mText[kTextChars] = {};
    uint16_t* mpLineOffsets[kMaxLines] = {};
    uint32_t mMaxVisibleLines = 0;
    renderengine::SamplerState* m_pFontSamplerState = nullptr;
    zt::Resource m_FontSamplerStateResource;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    float mVideoPosX = 0.0f;
    float mVideoPosY = 0.0f;
    float mVideoPosZ = 0.0f;
    float mScaleX = 1.6f;
    float mScaleY = 1.6f;
    float mScreenWidth = 0.0f;
    float mScreenHeight = 0.0f;
    int32_t mEntryPosY = 0;
};

}  // namespace Vyk::GameMoviePlayer
