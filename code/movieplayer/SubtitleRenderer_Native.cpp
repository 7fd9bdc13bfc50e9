#include "code/movieplayer/SubtitleRenderer_Native.h"

#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "code/main/VykAppMan.h"
#include "dizov/SingletonHolder.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/States.h"
#include "vykrender/FontManager.h"
#include "vykrender/RenderUtil.h"

namespace Vyk::GameMoviePlayer {

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr float kLineSpacing = 2.5f;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int32_t LowerHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 0x57;
    return -1;
}

renderengine::SamplerState::Parameters SamplerParameters(uint32_t address) {
    renderengine::SamplerState::Parameters p{};
    p.addressU = p.addressV = address;
    p.minFilter = p.magFilter = p.mipFilter = renderengine::FILTERMODE_LINEAR;
    p.minMipLevel = p.maxMipLevel = p.mipMapLodBias = 0.0f;
    return p;
}

}  // namespace

float SubtitleRenderer_Native::BaselineFactor(int32_t entryPosY, bool europe, bool wide) {
    if (entryPosY == 1) return europe ? (wide ? 0.84f : 0.74f) : (wide ? 0.815f : 0.74f);
    return europe ? (wide ? 0.89f : 0.86f) : (wide ? 0.87f : 0.86f);
}

void SubtitleRenderer_Native::DecodeEscaped(const char* text, uint16_t* out, uint32_t outChars) {
    if (!out || outChars == 0) return;
    uint32_t n = 0;
    auto put = [&](uint16_t c) {
        if (n + 1 >= outChars) return false;
        out[n++] = c;
        return true;
    };
    for (uint32_t i = 0; text && text[i];) {
        const char c = text[i];
        if (c == '\n') {
            if (!put(13) || !put(10)) break;
            ++i;
        } else if (IsLetter(c)) {
            if (!put(uint16_t(uint8_t(c)))) break;
            ++i;
        } else if (c == '9' && text[i + 1] == '9') {
            if (!put('9') || !put('9') || !put('%')) break;
            i += text[i + 2] ? 3 : 2;
        } else {
            // An escape: four lower-case hex digits after its two leading characters. Anything
            // short of that (the text's end, another character) ends the decoding here.
            if (!text[i + 1]) break;
            uint32_t value = 0;
            bool ok = true;
            for (uint32_t k = 2; k < 6 && ok; ++k) {
                const int32_t d = LowerHex(text[i + k]);
                ok = d >= 0;
                value = value << 4 | uint32_t(d < 0 ? 0 : d);
            }
            if (!ok || !put(uint16_t(value))) break;
            i += 6;
        }
    }
    out[n] = 0;
}

bool SubtitleRenderer_Native::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t, uint32_t) {
    mAllocator = allocator;
    // The subtitles are laid out on the 640 x 480 screen, whatever the movie's size.
    mScreenWidth = kScreenWidth;
    mScreenHeight = kScreenHeight;
    if (!m_pFontSamplerState)
        RenderUtil::CreateSampler(&m_pFontSamplerState, &m_FontSamplerStateResource, renderengine::FILTERMODE_LINEAR,
                                  renderengine::FILTERMODE_LINEAR, renderengine::FILTERMODE_LINEAR, GX_REPEAT,
                                  GX_REPEAT, 0, 0);
    return true;
}

void SubtitleRenderer_Native::Shutdown() {
    if (m_pFontSamplerState) renderengine::FreeRenderResource(m_FontSamplerStateResource);
    m_FontSamplerStateResource = zt::Resource();
    m_pFontSamplerState = nullptr;
}

void SubtitleRenderer_Native::ProcessMultiline() {
    mMaxVisibleLines = 1;
    mpLineOffsets[0] = mText;
    for (uint32_t i = 0; mText[i] && mMaxVisibleLines < kMaxLines; ++i) {
        if (mText[i] != 10) continue;
        mText[i] = 0;
        mpLineOffsets[mMaxVisibleLines++] = mText + i + 1;
    }
}

void SubtitleRenderer_Native::Render(zt::movie::SubtitleRenderable* renderable) {
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    mMaxVisibleLines = 0;
    mText[0] = 0;
    // The held entry is drawn whether or not it is due: the decoder decides what it holds.
    if (!renderable || !renderable->mData || !renderable->mData[0]) return;
    char work[kWorkBytes];
    std::strncpy(work, renderable->mData, kWorkBytes - 1);
    work[kWorkBytes - 1] = 0;
    if (work[0] == '\\' && work[1] == 'x')
        DecodeEscaped(work, mText, kTextChars);
    else
        Qe::Localizer::LocalizerManager::UTF8ToUCS2(mText, kTextChars, renderable->mData);
    mText[kTextChars - 1] = 0;
    mEntryPosY = renderable->mPosY;
    ProcessMultiline();
    const bool wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    WiiDrawString(mScreenWidth * 0.5f, mScreenHeight * BaselineFactor(mEntryPosY, Vyk::isEUBuild, wide));
}

void SubtitleRenderer_Native::WiiDrawString(float x, float y) {
    Render::cFontManager* fonts = dizov::SingletonHolder<Render::cFontManager>::Get();
    Render::cFont* font = fonts ? fonts->GetFont(kFontId) : nullptr;
    if (!font) return;
    if (m_pFontSamplerState) {
        if (renderengine::SamplerState* s =
                renderengine::SamplerState::Initialize(m_FontSamplerStateResource, SamplerParameters(GX_CLAMP)))
            m_pFontSamplerState = s;
        renderengine::Device::SetState(m_pFontSamplerState, 0);
    }
    const FontFace::tVector2 base = font->GetBaseScale();
    if (base.x <= 0.0f || base.y <= 0.0f) return;
    font->SetDrawShadow(true);
    font->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    font->SetScale(mScaleX / base.x, mScaleY / base.y);
    // The block of lines is centred on y, each line centred on x.
    const float step = kLineSpacing * font->GetMaxCharHeight() / base.y;
    const float top = y - 0.5f * step * float(mMaxVisibleLines);
    for (uint32_t i = 0; i < mMaxVisibleLines; ++i) {
        const uint16_t* line = mpLineOffsets[i];
        const float width = font->TextExtent(line);
        font->Text(x - 0.5f * width, top + float(i) * step, 0.0f, line);
    }
    font->SetDrawShadow(false);
    font->ClearScale();
}

}  // namespace Vyk::GameMoviePlayer
