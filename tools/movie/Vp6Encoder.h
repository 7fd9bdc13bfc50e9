#pragma once
// Our VP6 encoder (version 6 and simple profile unless told otherwise, boolean-coded coefficients
// in a second partition): key frames, and inter frames whose macroblocks are each predicted from
// the previous or the golden picture at a zero vector with a residual, or coded anew. Also the
// pictures the fixtures and the demo movies are made of, and the colour conversion both ways.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::movie {

// Planes top-down; chroma (width + 1) / 2 by (height + 1) / 2.
struct YuvPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
    uint32_t ChromaWidth() const { return (width + 1) / 2; }
    uint32_t ChromaHeight() const { return (height + 1) / 2; }
};

// BT.601 studio range; chroma is the mean of each 2x2 square.
YuvPicture RgbToYuv(const tpl::Image& image);
tpl::Image YuvToRgb(const YuvPicture& picture);

// Eight vertical bars (white, yellow, cyan, green, magenta, red, blue, black) moved right by
// `shift` pixels; a diagonal grey gradient with a colour ramp, moved by `phase`; a grey ramp
// with an orange square of a quarter of the height that moves `step` pixels right and half that
// down each frame.
tpl::Image ColourBars(uint32_t width, uint32_t height, uint32_t shift = 0);
tpl::Image Gradient(uint32_t width, uint32_t height, uint32_t phase = 0);
tpl::Image MovingSquare(uint32_t width, uint32_t height, uint32_t frame, uint32_t step = 3);
// Frame n of the written movies: "bars" or "gradient" moved by 4n pixels, or "square".
tpl::Image MoviePicture(const std::string& pattern, uint32_t width, uint32_t height, uint32_t frame);

// Quantisers run from 0 (the finest step) to 63 (the coarsest); the head carries 63 - q.
inline constexpr uint32_t kDefaultQuantiser = 4;
inline constexpr uint32_t kMaxQuantiser = 63;

class Vp6Encoder {
public:
    // Invalid for an empty size, a side above vp6::kMaxSide or a quantiser above 63.
    Vp6Encoder(uint32_t width, uint32_t height, uint32_t quantiser = kDefaultQuantiser);
    bool Valid() const { return mValid; }
    // Before the first frame: the version (6 to 8) and the profile (simple or advanced) the key
    // frames' heads name; an advanced head carries filter settings that filter nothing.
    bool SetFormat(uint32_t version, bool advanced);
    // One frame; the first is always a key frame, which also becomes the golden picture, as does
    // an inter frame told to refresh it. Empty for a picture of another size.
    std::vector<uint8_t> Encode(const YuvPicture& picture, bool keyFrame, bool refreshGolden = false);
    // What a decoder shows after the last frame, the right way up.
    YuvPicture Reconstruction() const;
    uint32_t IntraMacroblocksOfLastFrame() const { return mIntraCount; }
    uint32_t GoldenMacroblocksOfLastFrame() const { return mGoldenCount; }

private:
    bool mValid = false;
    bool mStarted = false;
    uint32_t mWidth = 0, mHeight = 0, mIndex = 0, mMbCols = 0, mMbRows = 0;
    uint32_t mIntraCount = 0, mGoldenCount = 0;
    uint32_t mVersion = 6;
    bool mAdvanced = false;
    // The decoder's picture in coding order (the picture's bottom row first), and its models.
    std::vector<uint8_t> mPlanes[3];
    std::vector<uint8_t> mGolden[3];
    uint8_t mDcModel[2][11] = {};
    uint8_t mAcModel[2][3][6][11] = {};
    uint8_t mRunModel[2][14] = {};
};

// A key frame on its own.
std::vector<uint8_t> EncodeVp6KeyFrame(const YuvPicture& picture, uint32_t quantiser = kDefaultQuantiser);

// A movie's frames: a key frame every `keyInterval` frames (0: only the first), inter frames
// between them.
struct EncodedMovie {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<bool> keyFrames;
};
EncodedMovie EncodeVp6Movie(const std::vector<YuvPicture>& pictures, uint32_t quantiser, uint32_t keyInterval);

// Peak signal-to-noise ratio of two byte planes in dB (infinite when equal).
double Psnr(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace corvalo::tools::movie
