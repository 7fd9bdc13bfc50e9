#pragma once
// The window's picture: a frame from the mailbox converted as the frame dump converts it, so the
// window's pixels are the dumped PNG's, and drawn with the display's aspect kept between bars.
// Used on the desktop host's thread only.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/Handover.h"

namespace platform::desktop {

// Where a 4:3 (or 16:9) picture goes in a w x h window: as large as fits, centred.
SDL_Rect PictureRect(int w, int h, bool wide);

// Marks every GL driver module loaded so far never to be unloaded. The driver keeps a block it
// allocates once per process; were the driver unloaded when the renderer goes, a sanitizer build's
// leak report at exit would show that block with frames of no module (see HostLeaks.h).
void KeepGlDriversLoaded();

// A frame's 4:2:2 pixels as RGB bytes, the gamma table applied (a black frame when it has none).
void ConvertFrame(const MailboxFrame& frame, std::vector<uint8_t>* rgb);

class FramePresenter {
public:
    ~FramePresenter() { Close(); }
    // A resizable window with a renderer that waits for the vertical blank (the software one
    // where there is no other). False with SDL's reason.
    bool Open(const char* title, int width, int height, std::string* error);
    void Close();

    MailboxFrame* Frame() { return &mFrame; }
    // The frame taken into Frame() converted and put into the texture.
    void Upload();
    // Bars, the picture, present.
    void Draw(bool wide);

    SDL_Window* Window() const { return mWindow; }
    SDL_Rect Picture() const { return mPicture; }

private:
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    uint32_t mTexWidth = 0, mTexHeight = 0;
    std::vector<uint8_t> mRgb;
    MailboxFrame mFrame;
    bool mHaveFrame = false;
    SDL_Rect mPicture{0, 0, 0, 0};
};

}  // namespace platform::desktop
