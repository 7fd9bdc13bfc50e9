#include "VAZ/VazElements.h"

#include <cmath>
#include <cstring>

#include "VAZ/VazMaths.h"

namespace VAZ {

DAVAvidivuZozudev* TheDAVAvidivuZozudev = nullptr;

const char* const RIVErivedaNames[kNumChannels] = {
    "MAIN",  "BLR_OVERLAY", "LENS",       "FOCUS",         "RAWFOCUS", "SHAKE",      "TIME",        "TAG",
    "OVERLAY", "LETTERBOX", "FADE",       "FREEZE",        "LENSFLARE", "COLOUR",    "GRAD_FILTER", "ANCHOR_FREEZE",
    "ASSEMBLY", "SHAKE_DATA", "AUDIO_EFFECT", "AUDIO_MUSIC", "AUDIO_SPEECH", "AUDIO_POST"};

RIVErivedaDescription RIVErivedaDescriptions[kNumChannels];

namespace {

const char* const kNoYes[] = {"No", "Yes"};
const char* const kSpaces[] = {"Player", "World", "Hybrid", "Scene"};
const char* const kShakeTypes[] = {"Default", "Jog", "Still", "WalkFast", "WalkSlow"};
const char* const kFadeColours[] = {"Black", "White", "Red", "Green", "Blue"};

enum TokenList : uint8_t { kTokNone, kTokNoYes, kTokSpace, kTokShake, kTokFade, kTokUser };

struct ElementRow {
    const char* tag;
    const char* display;
    uint8_t channel, kind, type, bits;
    double def, min, max;  // floats for data types 3 and 4, integers otherwise
    uint16_t cubic, tangent;
    TokenList tokens;
};

// Index, tag, label, channel, kind (0 key, 1 interval), data type, bits, default, minimum,
// maximum, cubic selector, tangent scale, names of the values.
constexpr ElementRow kElements[kNumElements] = {
    {"EYE_X", "Eye X", 0, 0, 4, 32, -4.7, -100000, 100000, 53, 7, kTokNone},  // 0
    {"EYE_Y", "Eye Y", 0, 0, 4, 32, 0, -100000, 100000, 53, 7, kTokNone},  // 1
    {"EYE_Z", "Eye Z", 0, 0, 4, 32, 1.6, -100000, 100000, 53, 7, kTokNone},  // 2
    {"LOOK_X", "Look X", 0, 0, 4, 32, 0, -100000, 100000, 54, 8, kTokNone},  // 3
    {"LOOK_Y", "Look Y", 0, 0, 4, 32, 0, -100000, 100000, 54, 8, kTokNone},  // 4
    {"LOOK_Z", "Look Z", 0, 0, 4, 32, 0, -100000, 100000, 54, 8, kTokNone},  // 5
    {"DUTCH", "Dutch", 0, 0, 3, 10, 0, -0.25, 0.25, 53, 7, kTokNone},  // 6
    {"TANGENT_EYE", "Tangent Eye", 0, 0, 3, 6, 1, 0, 8, kNoElement, kNoElement, kTokNone},  // 7
    {"TANGENT_LOOK", "Tangent Look", 0, 0, 3, 6, 1, 0, 8, kNoElement, kNoElement, kTokNone},  // 8
    {"LENS_LENGTH", "Lens Length", 0, 0, 3, 9, 24, 10, 500, 53, 7, kTokNone},  // 9
    {"BLURREDOVERLAY_INTENSITY", "Blurred Overlay Intensity", 1, 0, 3, 7, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 10
    {"LENS_LENGTH_AUX", "Lens Length", 2, 0, 3, 9, 24, 10, 500, 66, 13, kTokNone},  // 11
    {"NEAR_CLIP", "Near Clip", 2, 0, 3, 12, 0.05, 0.05, 100, kNoElement, kNoElement, kTokNone},  // 12
    {"TANGENT_LENS", "Tangent Lens", 2, 0, 3, 6, 1, 0, 8, kNoElement, kNoElement, kTokNone},  // 13
    {"FOCAL_DISTANCE", "Focal Distance", 3, 0, 3, 16, 0, 0, 10000, 68, 16, kTokNone},  // 14
    {"APERTURE", "Aperture", 3, 0, 1, 6, 37, 0, 37, 68, 16, kTokNone},  // 15
    {"TANGENT_FOCUS", "Tangent Focus", 3, 0, 3, 6, 1, 0, 8, kNoElement, kNoElement, kTokNone},  // 16
    {"NEAR_FOCUS", "Near Focus", 4, 0, 3, 16, 0, 0, 10000, 69, 21, kTokNone},  // 17
    {"FAR_FOCUS", "Far Focus", 4, 0, 3, 16, 0, 0, 10000, 69, 21, kTokNone},  // 18
    {"BLUR_FALLOFF", "Blur Falloff", 4, 0, 3, 7, 0, 0, 1, 69, 21, kTokNone},  // 19
    {"BLUR_INTENSITY", "Blur Intensity", 4, 0, 3, 7, 0, 0, 1, 69, 21, kTokNone},  // 20
    {"TANGENT_RAWFOCUS", "Tangent Focus", 4, 0, 3, 6, 1, 0, 8, kNoElement, kNoElement, kTokNone},  // 21
    {"SHAKE_AMPLITUDE", "Shake Amplitude", 5, 0, 3, 7, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 22
    {"SHAKE_FREQUENCY", "Shake Frequency", 5, 0, 3, 7, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 23
    {"TIME_SCALE", "Time Scale", 6, 0, 1, 7, 100, 0, 100, kNoElement, kNoElement, kTokNone},  // 24
    {"LETTERBOX", "Letterbox", 9, 0, 1, 7, 0, 0, 100, kNoElement, kNoElement, kTokNone},  // 25
    {"FADE", "Fade", 10, 0, 1, 7, 0, 0, 100, kNoElement, kNoElement, kTokNone},  // 26
    {"LENSFLARE_SCALE", "Lens flare scale", 12, 0, 3, 7, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 27
    {"LENSFLARE_BLEND", "Lens Flare Blend", 12, 0, 3, 7, 1, 0, 1, kNoElement, kNoElement, kTokNone},  // 28
    {"LENSFLARE_SUNV", "Lens flare light longitude", 12, 0, 3, 16, 0, 0, 360, kNoElement, kNoElement, kTokNone},  // 29
    {"LENSFLARE_FLAREV", "Lens flare flare longitude", 12, 0, 3, 16, 0, 0, 360, kNoElement, kNoElement, kTokNone},  // 30
    {"LENSFLARE_LAT", "Lens flare latitude", 12, 0, 3, 16, 0, 0, 360, kNoElement, kNoElement, kTokNone},  // 31
    {"COLOUR_TINT_CX", "Tint colour x", 13, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 32
    {"COLOUR_TINT_CY", "Tint colour Y", 13, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 33
    {"COLOUR_TINT_CZ", "Tint colour Z", 13, 0, 3, 7, 1, 0, 1, kNoElement, kNoElement, kTokNone},  // 34
    {"COLOUR_SATURATION", "", 13, 0, 3, 7, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 35
    {"GRAD_POS_X", "Grad pos X", 14, 0, 3, 10, 0, -5, 5, kNoElement, kNoElement, kTokNone},  // 36
    {"GRAD_POS_Y", "Grad pos Y", 14, 0, 3, 10, 0, -5, 5, kNoElement, kNoElement, kTokNone},  // 37
    {"GRAD_START_CX", "Grad start colour X", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 38
    {"GRAD_START_CY", "Grad start colour Y", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 39
    {"GRAD_START_CZ", "Grad start colour Z", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 40
    {"GRAD_END_CX", "Grad end colour X", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 41
    {"GRAD_END_CY", "Grad end colour Y", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 42
    {"GRAD_END_CZ", "Grad end colour Z", 14, 0, 3, 7, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 43
    {"GRAD_RADIUS_X", "Grad radius Y", 14, 0, 3, 7, 5, 0, 10, kNoElement, kNoElement, kTokNone},  // 44
    {"GRAD_RADIUS_Y", "Grad radius Y", 14, 0, 3, 7, 5, 0, 10, kNoElement, kNoElement, kTokNone},  // 45
    {"GRAD_INTENSITY", "Grad intensity", 14, 0, 3, 7, 1, 0, 2, kNoElement, kNoElement, kTokNone},  // 46
    {"SHAKE_QUAT_X", "SHAKE_QUAT_X", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 47
    {"SHAKE_QUAT_Y", "SHAKE_QUAT_Y", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 48
    {"SHAKE_QUAT_Z", "SHAKE_QUAT_Z", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 49
    {"SHAKE_POS_X", "SHAKE_POS_X", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 50
    {"SHAKE_POS_Y", "SHAKE_POS_Y", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 51
    {"SHAKE_POS_Z", "SHAKE_POS_Z", 17, 0, 3, 16, 0, -1, 1, kNoElement, kNoElement, kTokNone},  // 52
    {"CUBIC_EYE", "Cubic Eye", 0, 1, 1, 1, 1, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 53
    {"CUBIC_LOOK", "Cubic Look", 0, 1, 1, 1, 1, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 54
    {"SPACE_EYE", "Eye Space", 0, 1, 1, 3, 0, 0, 4, kNoElement, kNoElement, kTokSpace},  // 55
    {"SPACE_LOOK", "Look Space", 0, 1, 1, 3, 0, 0, 4, kNoElement, kNoElement, kTokSpace},  // 56
    {"AVATAR_EYE", "Avatar Eye", 0, 1, 1, 5, 0, 0, 31, kNoElement, kNoElement, kTokNone},  // 57
    {"AVATAR_LOOK", "Avatar Look", 0, 1, 1, 5, 0, 0, 31, kNoElement, kNoElement, kTokNone},  // 58
    {"AVOID_DYNAMIC_OBJECTS", "Avoid Dynamic Objects", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 59
    {"AVOID_STATIC_OBJECTS", "Avoid Static Objects", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 60
    {"PLAYER_SPACE_LOCK_TO_RENDER_OBJECT", "Lock to Render Object", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 61
    {"PLAYER_SPACE_NOROLL", "Player Space NoRoll", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 62
    {"PLAYER_SPACE_LAG", "Player Space Lag", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 63
    {"PLAYER_SPACE_BUNGEE", "Player Space Bungee", 0, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 64
    {"BLURREDOVERLAY_OVERRIDE", "Blurred Overlay Override", 1, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 65
    {"CUBIC_LENS", "Cubic Lens", 2, 1, 1, 1, 1, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 66
    {"LENS_OVERRIDE", "Override", 2, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 67
    {"CUBIC_FOCUS", "Cubic Focus", 3, 1, 1, 1, 1, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 68
    {"CUBIC_RAWFOCUS", "Cubic Focus", 4, 1, 1, 1, 1, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 69
    {"RAWFOCUS_OVERRIDE", "Override", 4, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 70
    {"SHAKE_TYPE", "Shake Type", 5, 1, 1, 5, 0, 0, 5, kNoElement, kNoElement, kTokShake},  // 71
    {"EVENT_TAG", "Event Tag", 7, 1, 2, 32, 0, 0, 268435455, kNoElement, kNoElement, kTokUser},  // 72
    {"OVERLAY", "Overlay", 8, 1, 1, 4, 0, 0, 15, kNoElement, kNoElement, kTokUser},  // 73
    {"FADE_TO_COLOR", "Fade to", 10, 1, 1, 3, 0, 0, 5, kNoElement, kNoElement, kTokFade},  // 74
    {"FREEZE_ACTIVE", "Freeze", 11, 1, 1, 4, 0, 0, 15, kNoElement, kNoElement, kTokUser},  // 75
    {"FREEZE_FRAME", "Frame", 11, 1, 1, 32, 0, 0, 10000, kNoElement, kNoElement, kTokUser},  // 76
    {"LENSFLARE_OVERRIDE", "Lens Flare Override", 12, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 77
    {"COLOUR_OVERRIDE", "Colour override", 13, 1, 1, 1, 0, 0, 0, kNoElement, kNoElement, kTokNoYes},  // 78
    {"GRAD_OVERRIDE", "Grad override", 14, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 79
    {"ANCHOR_FREEZE_ACTIVE", "Anchor Freeze", 15, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 80
    {"TAKE_START", "Take Start", 16, 1, 3, 16, 0, 0, 1, kNoElement, kNoElement, kTokNone},  // 81
    {"TAKE_NUMBER", "Take Number", 16, 1, 1, 6, 0, 0, 63, kNoElement, kNoElement, kTokNone},  // 82
    {"CONTAINS_SUBTAKE", "Contains Subtake", 16, 1, 1, 1, 0, 0, 1, kNoElement, kNoElement, kTokNoYes},  // 83
    {"AUDIO_EFFECT_CMD", "Cmd", 18, 1, 1, 2, 0, 0, 3, kNoElement, kNoElement, kTokUser},  // 84
    {"AUDIO_EFFECT_ID", "ID", 18, 1, 1, 32, 0, 0, 65535, kNoElement, kNoElement, kTokUser},  // 85
    {"AUDIO_MUSIC_CMD", "Cmd", 19, 1, 1, 2, 0, 0, 3, kNoElement, kNoElement, kTokUser},  // 86
    {"AUDIO_MUSIC_ID", "ID", 19, 1, 1, 32, 0, 0, 65535, kNoElement, kNoElement, kTokUser},  // 87
    {"AUDIO_SPEECH_CMD", "Cmd", 20, 1, 1, 2, 2, 0, 3, kNoElement, kNoElement, kTokUser},  // 88
    {"AUDIO_SPEECH_SPEECHID", "Speech ID", 20, 1, 1, 8, 30, 0, 255, kNoElement, kNoElement, kTokUser},  // 89
    {"AUDIO_POST_CMD", "Cmd", 21, 1, 1, 2, 0, 0, 3, kNoElement, kNoElement, kTokUser},  // 90
    {"AUDIO_POST_ID", "ID", 21, 1, 1, 32, 5000, 5000, 65535, kNoElement, kNoElement, kTokUser},  // 91
};

VAZValue ValueOf(double v, uint8_t type) {
    VAZValue out;
    if (type == 3 || type == 4) out.f = float(v);
    else out.u = uint32_t(int64_t(v));
    return out;
}

}  // namespace

uint32_t ChannelOf(uint32_t element) { return element < kNumElements ? kElements[element].channel : 0; }
bool IsKeyElement(uint32_t element) { return element < kNumElements && kElements[element].kind == 0; }
uint32_t StoredBits(uint32_t element) {
    if (element >= kNumElements) return 0;
    return kElements[element].type == 4 ? 32 : kElements[element].bits;
}

void RARAredezoZuda::Init() {
    fQuantSlotsHi = fQuantRangeHi = fQuantSlotsLo = fQuantRangeLo = 0.0f;
    if (nDataType == 4) nDataBits = 32;
    if (nDataType != 3) return;
    const float maxCode = float((uint64_t(1) << nDataBits) - 1);
    const float def = vDefaultValue.f, lo = vMinValue.f, hi = vMaxValue.f;
    if (hi == lo) return;  // no range: every code decodes to the default
    fQuantSlotsHi = Round(maxCode * (hi - def) / (hi - lo));
    fQuantSlotsLo = maxCode - fQuantSlotsHi;
    fQuantRangeHi = hi - def;
    fQuantRangeLo = def - lo;
}

uint32_t RARAredezoZuda::GetRawInt(const uint8_t* data, uint32_t index) const {
    if (nDataType == 4) {
        const uint8_t* w = data + 4u * index;  // little-endian in the file, read in place
        return uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
    }
    const uint32_t bits = nDataBits;
    if (bits == 0 || bits > 32) return 0;
    // Fields run most significant bit first from bit 0 of the first byte; a field spans at most
    // five bytes, gathered in 64 bits so that 32-bit fields need no full-width shift.
    const uint64_t first = uint64_t(index) * bits;
    const uint64_t last = first + bits - 1;
    uint64_t acc = 0;
    for (uint64_t b = first / 8; b <= last / 8; ++b) acc = (acc << 8) | data[b];
    const uint64_t spanBits = (last / 8 - first / 8 + 1) * 8;
    const uint64_t shift = spanBits - (first % 8) - bits;
    return uint32_t((acc >> shift) & ((uint64_t(1) << bits) - 1));
}

VAZValue RARAredezoZuda::GetValue(uint32_t raw) const {
    VAZValue out;
    switch (nDataType) {
    case 0: {
        const uint32_t bits = nDataBits;
        if (bits == 0 || bits >= 32) {
            out.u = raw;
            return out;
        }
        const uint64_t sign = uint64_t(1) << (bits - 1);
        out.i = int32_t(int64_t((uint64_t(raw) ^ sign) - sign));
        return out;
    }
    case 1:
    case 2:
        out.u = raw;
        return out;
    case 3: {
        const float f = float(raw) - fQuantSlotsLo;
        if (f < 0.0f && fQuantSlotsLo > 0.0f) out.f = vDefaultValue.f + f * fQuantRangeLo / fQuantSlotsLo;
        else if (f > 0.0f && fQuantSlotsHi > 0.0f) out.f = vDefaultValue.f + f * fQuantRangeHi / fQuantSlotsHi;
        else out.f = vDefaultValue.f;
        return out;
    }
    case 4:
        std::memcpy(&out.f, &raw, 4);
        return out;
    default:
        return vDefaultValue;
    }
}

bool RARAredezoZuda::GetValueVariable(int which, VAZValue& out) const {
    switch (which) {
    case 0: out = vMinValue; return true;
    case 1: out = vMaxValue; return true;
    case 2: out = vDefaultValue; return true;
    default: return false;
    }
}

float RARAredezoZuda::GetValueFloat(int which) const {
    VAZValue v;
    if (!GetValueVariable(which, v)) return 0.0f;
    return IsFloat() ? v.f : (nDataType == 0 ? float(v.i) : float(v.u));
}

uint32_t RARAredezoZuda::GetValueUnsignedInt(int which) const {
    VAZValue v;
    if (!GetValueVariable(which, v)) return 0;
    return IsFloat() ? uint32_t(Truncate(v.f)) : v.u;
}

uint32_t RARAredezoZuda::Quantise(float value) const {
    const float maxCode = float((uint64_t(1) << nDataBits) - 1);
    const float def = vDefaultValue.f;
    float f = 0.0f;
    if (value > def && fQuantSlotsHi > 0.0f) f = (value - def) * fQuantSlotsHi / fQuantRangeHi;
    else if (value < def && fQuantSlotsLo > 0.0f) f = (value - def) * fQuantSlotsLo / fQuantRangeLo;
    return uint32_t(Clamp(fQuantSlotsLo + Round(f), 0.0f, maxCode));
}

void RegisterElements(DAVAvidivuZozudev& registry) {
    for (uint32_t i = 0; i < kNumElements; ++i) {
        const ElementRow& r = kElements[i];
        RARAredezoZuda d;
        d.sTag = r.tag;
        d.sDisplayName = r.display;
        d.nChannelNumber = r.channel;
        d.nElementType = r.kind;
        d.nDataType = r.type;
        d.nDataBits = r.bits;
        d.vDefaultValue = ValueOf(r.def, r.type);
        d.vMinValue = ValueOf(r.min, r.type);
        d.vMaxValue = ValueOf(r.max, r.type);
        d.nCubicLinear = r.cubic;
        d.nTangentScale = r.tangent;
        switch (r.tokens) {
        case kTokNone: break;
        case kTokNoYes: d.pTokens = kNoYes, d.nTokens = 2; break;
        case kTokSpace: d.pTokens = kSpaces, d.nTokens = 4; break;
        case kTokShake: d.pTokens = kShakeTypes, d.nTokens = 5; break;
        case kTokFade: d.pTokens = kFadeColours, d.nTokens = 5; break;
        case kTokUser: d.nTokensType = 1; break;
        }
        registry.RegisterElementDesc(i, d);
    }
}

DAVAvidivuZozudev::DAVAvidivuZozudev() {
    RegisterElements(*this);
    for (uint32_t i = 0; i < kNumElements; ++i) mElementValues[i].mID = i;
}

void DAVAvidivuZozudev::RegisterElementDesc(uint32_t index, const RARAredezoZuda& desc) {
    if (index >= kNumElements) return;
    mElementDescs[index] = desc;
    ++mNumElements;
    if (desc.nElementType == 0) ++mNumKeyElements;
    else ++mNumIntervalElements;
}

const RARAredezoZuda* DAVAvidivuZozudev::GetElementDescByIndex(uint32_t index) const {
    return index < kNumElements ? &mElementDescs[index] : nullptr;
}

void DAVAvidivuZozudev::InitVAZDescriptions() {
    for (uint32_t c = 0; c < kNumChannels; ++c) {
        RIVErivedaDescriptions[c] = RIVErivedaDescription{};
        RIVErivedaDescriptions[c].sTag = RIVErivedaNames[c];
    }
    for (uint32_t i = 0; i < kNumElements; ++i) {
        RARAredezoZuda& d = mElementDescs[i];
        d.Init();
        RIVErivedaDescription& c = RIVErivedaDescriptions[d.nChannelNumber];
        if (d.nElementType == 0) c.KeyElements[c.NumKeyElements++] = uint16_t(i);
        else c.IntervalElements[c.NumIntervalElements++] = uint16_t(i);
    }
}

}  // namespace VAZ
