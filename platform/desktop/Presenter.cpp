#include "platform/desktop/Presenter.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>

#include "platform/desktop/HostLeaks.h"
#include "platform/vi/VIHost.h"

namespace platform::desktop {

namespace {

// True for a GL driver module of the host's GL library: its path ends in kGlDriverSuffix.
bool IsGlDriver(const char* path) {
    const size_t n = std::strlen(path), k = std::strlen(kGlDriverSuffix);
    return n >= k && std::strcmp(path + n - k, kGlDriverSuffix) == 0;
}

int PinIfGlDriver(dl_phdr_info* info, size_t, void*) {
    // Already loaded, so this only marks it never to be unloaded; the handle is kept on purpose.
    if (info->dlpi_name && IsGlDriver(info->dlpi_name)) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

void KeepGlDriversLoaded() { dl_iterate_phdr(PinIfGlDriver, nullptr); }

SDL_Rect PictureRect(int w, int h, bool wide) {
    const int num = wide ? 16 : 4, den = wide ? 9 : 3;
    SDL_Rect r{0, 0, w, h};
    if (int64_t(w) * den > int64_t(h) * num) {
        r.w = int(int64_t(h) * num / den);
        r.x = (w - r.w) / 2;
    } else {
        r.h = int(int64_t(w) * den / num);
        r.y = (h - r.h) / 2;
    }
    return r;
}

void ConvertFrame(const MailboxFrame& f, std::vector<uint8_t>* rgb) {
    const size_t bytes = size_t(f.width) * f.height * 3;
    rgb->resize(bytes + 6);  // a pair's room past an odd width's end
    if (f.ycbcr.empty()) {
        static const uint8_t kBlack[4] = {16, 128, 16, 128};
        uint8_t pair[6];
        platform::vi::YCbCrPairToRgb(kBlack, pair);
        for (size_t i = 0; i + 3 <= bytes; i += 3) std::copy(pair, pair + 3, rgb->begin() + std::ptrdiff_t(i));
    } else {
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* line = f.ycbcr.data() + size_t(y) * f.stride;
            uint8_t* out = rgb->data() + size_t(y) * f.width * 3;
            for (uint32_t x = 0; x < f.width; x += 2) platform::vi::YCbCrPairToRgb(line + x * 2, out + x * 3);
        }
    }
    if (f.gamma == 9) return;  // 1.0
    uint8_t table[256];
    platform::vi::FrameGammaTable(f.gamma, table);
    for (size_t i = 0; i < bytes; ++i) (*rgb)[i] = table[(*rgb)[i]];
}

bool FramePresenter::Open(const char* title, int width, int height, std::string* error) {
    mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (mWindow) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (mWindow && !mRenderer) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (mWindow && mRenderer) {
        KeepGlDriversLoaded();  // the renderer's context has loaded the driver by now
        return true;
    }
    *error = SDL_GetError();
    Close();
    return false;
}

void FramePresenter::Close() {
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    if (mWindow) SDL_DestroyWindow(mWindow);
    mTexture = nullptr;
    mRenderer = nullptr;
    mWindow = nullptr;
}

void FramePresenter::Upload() {
    const MailboxFrame& f = mFrame;
    if (f.width == 0 || f.height == 0 || !mRenderer) return;
    if (!mTexture || mTexWidth != f.width || mTexHeight != f.height) {
        if (mTexture) SDL_DestroyTexture(mTexture);
        mTexture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, int(f.width), int(f.height));
        mTexWidth = f.width;
        mTexHeight = f.height;
    }
    ConvertFrame(f, &mRgb);
    if (mTexture) SDL_UpdateTexture(mTexture, nullptr, mRgb.data(), int(f.width * 3));
    mHaveFrame = true;
}

void FramePresenter::Draw(bool wide) {
    if (!mRenderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(mRenderer, &w, &h);
    mPicture = PictureRect(w, h, wide);
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    if (mHaveFrame && mTexture) SDL_RenderCopy(mRenderer, mTexture, nullptr, &mPicture);
    SDL_RenderPresent(mRenderer);
}

}  // namespace platform::desktop
