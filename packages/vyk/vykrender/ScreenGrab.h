#pragma once
// A copy of the frame's picture into texture memory, for screens that show the last frame of
// another (the loading screen shows the front end's). A grab either owns its pixels or shares
// those of another grab; Capture copies the embedded frame buffer into them.

#include <cstdint>

namespace Vyk::Render {

class ScreenGrab {
public:
    static constexpr uint32_t kFormatRGB565 = 0x1004;  // 16-bit colour, as the grab is drawn

    ScreenGrab() = default;
    ~ScreenGrab();
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // Shares `shared`'s pixels when it has some of at least this size; otherwise allocates its
    // own when `allocate` is set. False when the grab ends up with no pixels.
    bool Init(uint32_t width, uint32_t height, uint32_t format, ScreenGrab* shared, bool allocate);
    void Update(uint32_t width, uint32_t height, bool flagA, bool flagB, uint32_t format);
    bool Capture();  // the current frame into the pixels; false without pixels
    void Release();  // forgets the pixels, giving back its own

    void* GetPixels() const { return mPixels; }
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    uint32_t GetCaptureCount() const { return mCaptures; }

private:
    void* mPixels = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mFormat = 0;
    bool mOwned = false;
    uint32_t mCaptures = 0;
};

}  // namespace Vyk::Render
