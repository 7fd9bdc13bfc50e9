#pragma once
// The 92 elements a camera take can carry and the 22 channels they belong to. The table is the
// schema of the take file: each element's kind (one value per key or per interval), data type
// and bit count decide the layout of every take block.

#include <array>
#include <cstdint>

namespace VAZ {

inline constexpr uint32_t kNumElements = 92;
inline constexpr uint32_t kNumKeyElements = 53;  // elements 0..52
inline constexpr uint32_t kNumIntervalElements = 39;
inline constexpr uint32_t kNumChannels = 22;
inline constexpr uint16_t kNoElement = 0xFFFF;

// A stored or current value: a float for data types 3 and 4, an integer otherwise.
union VAZValue {
    float f;
    int32_t i;
    uint32_t u;
};

enum eElementIndex : uint16_t {
    EYE_X = 0, EYE_Y, EYE_Z, LOOK_X, LOOK_Y, LOOK_Z, DUTCH, TANGENT_EYE, TANGENT_LOOK, LENS_LENGTH,
    BLURREDOVERLAY_INTENSITY, LENS_LENGTH_AUX, NEAR_CLIP, TANGENT_LENS, FOCAL_DISTANCE, APERTURE, TANGENT_FOCUS,
    NEAR_FOCUS, FAR_FOCUS, BLUR_FALLOFF, BLUR_INTENSITY, TANGENT_RAWFOCUS, SHAKE_AMPLITUDE, SHAKE_FREQUENCY,
    TIME_SCALE, LETTERBOX, FADE, LENSFLARE_SCALE, LENSFLARE_BLEND, LENSFLARE_SUNV, LENSFLARE_FLAREV, LENSFLARE_LAT,
    COLOUR_TINT_CX, COLOUR_TINT_CY, COLOUR_TINT_CZ, COLOUR_SATURATION, GRAD_POS_X, GRAD_POS_Y, GRAD_START_CX,
    GRAD_START_CY, GRAD_START_CZ, GRAD_END_CX, GRAD_END_CY, GRAD_END_CZ, GRAD_RADIUS_X, GRAD_RADIUS_Y,
    GRAD_INTENSITY, SHAKE_QUAT_X, SHAKE_QUAT_Y, SHAKE_QUAT_Z, SHAKE_POS_X, SHAKE_POS_Y, SHAKE_POS_Z,
    CUBIC_EYE, CUBIC_LOOK, SPACE_EYE, SPACE_LOOK, AVATAR_EYE, AVATAR_LOOK, AVOID_DYNAMIC_OBJECTS,
    AVOID_STATIC_OBJECTS, PLAYER_SPACE_LOCK_TO_RENDER_OBJECT, PLAYER_SPACE_NOROLL, PLAYER_SPACE_LAG,
    PLAYER_SPACE_BUNGEE, BLURREDOVERLAY_OVERRIDE, CUBIC_LENS, LENS_OVERRIDE, CUBIC_FOCUS, CUBIC_RAWFOCUS,
    RAWFOCUS_OVERRIDE, SHAKE_TYPE, EVENT_TAG, OVERLAY, FADE_TO_COLOR, FREEZE_ACTIVE, FREEZE_FRAME,
    LENSFLARE_OVERRIDE, COLOUR_OVERRIDE, GRAD_OVERRIDE, ANCHOR_FREEZE_ACTIVE, TAKE_START, TAKE_NUMBER,
    CONTAINS_SUBTAKE, AUDIO_EFFECT_CMD, AUDIO_EFFECT_ID, AUDIO_MUSIC_CMD, AUDIO_MUSIC_ID, AUDIO_SPEECH_CMD,
    AUDIO_SPEECH_SPEECHID, AUDIO_POST_CMD, AUDIO_POST_ID
};

enum eChannelIndex : uint16_t {
    MAIN = 0, BLR_OVERLAY, LENS, FOCUS, RAWFOCUS, SHAKE, TIME, TAG, CHANNEL_OVERLAY, CHANNEL_LETTERBOX,
    CHANNEL_FADE, FREEZE, LENSFLARE, COLOUR, GRAD_FILTER, ANCHOR_FREEZE, ASSEMBLY, SHAKE_DATA, AUDIO_EFFECT,
    AUDIO_MUSIC, AUDIO_SPEECH, AUDIO_POST
};

extern const char* const RIVErivedaNames[kNumChannels];

// One element's descriptor.
struct RARAredezoZuda {
    const char* sTag = "";
    const char* sDisplayName = "";  // label for an authoring tool
    uint16_t nChannelNumber = 0;
    uint16_t nElementType = 0;  // 0 key element, 1 interval element
    uint16_t nDataType = 0;     // 0 signed, 1 unsigned, 2 tag or hash, 3 quantised float, 4 float
    uint16_t nDataBits = 0;
    VAZValue vDefaultValue{}, vMinValue{}, vMaxValue{};
    float fQuantSlotsHi = 0.0f, fQuantRangeHi = 0.0f, fQuantSlotsLo = 0.0f, fQuantRangeLo = 0.0f;
    uint16_t nCubicLinear = kNoElement;  // interval element choosing cubic (nonzero) or linear
    uint16_t nTangentScale = kNoElement;  // key element scaling the tangents
    uint16_t nTokensType = 0;             // 0 none, 1 names given by the game's plug-ins
    const char* const* pTokens = nullptr;
    uint16_t nTokens = 0;

    void Init();  // quantisation, and 32 bits for floats
    bool IsFloat() const { return nDataType == 3 || nDataType == 4; }
    // Field `index` of a stored bit stream (MSB first) or float array.
    uint32_t GetRawInt(const uint8_t* data, uint32_t index) const;
    VAZValue GetValue(uint32_t raw) const;  // a raw field decoded by data type
    VAZValue Decode(const uint8_t* data, uint32_t index) const { return GetValue(GetRawInt(data, index)); }
    // 0 the minimum, 1 the maximum, 2 the default; false for anything else.
    bool GetValueVariable(int which, VAZValue& out) const;
    float GetValueFloat(int which) const;
    uint32_t GetValueUnsignedInt(int which) const;
    // The code that decodes nearest to a value, halves up (the writers' side of GetValue).
    uint32_t Quantise(float value) const;
};

struct VAZElementValue {
    uint32_t mID = 0;
    float mValue = 0.0f;
    uint32_t mMask = 1;
};

struct RIVErivedaDescription {
    const char* sTag = "";
    uint16_t NumKeyElements = 0;
    uint16_t KeyElements[kNumKeyElements] = {};
    uint16_t NumIntervalElements = 0;
    uint16_t IntervalElements[kNumIntervalElements] = {};
};

extern RIVErivedaDescription RIVErivedaDescriptions[kNumChannels];

// The element registry (one instance, TheDAVAvidivuZozudev, made at boot).
class DAVAvidivuZozudev {
public:
    DAVAvidivuZozudev();  // registers the 92 descriptors
    DAVAvidivuZozudev(const DAVAvidivuZozudev&) = delete;
    DAVAvidivuZozudev& operator=(const DAVAvidivuZozudev&) = delete;

    void RegisterElementDesc(uint32_t index, const RARAredezoZuda& desc);
    const RARAredezoZuda* GetElementDescByIndex(uint32_t index) const;
    const RARAredezoZuda* GetElementDescByID(uint32_t id) const { return GetElementDescByIndex(id); }
    void InitVAZDescriptions();  // descriptor set-up and the channels' element lists

    uint32_t mNumElements = 0;
    uint32_t mNumIntervalElements = 0;
    uint32_t mNumKeyElements = 0;
    std::array<RARAredezoZuda, kNumElements> mElementDescs{};
    std::array<VAZElementValue, kNumElements> mElementValues{};
};

// The game's registry, set by whoever makes it (the boot); tools keep registries of their own.
extern DAVAvidivuZozudev* TheDAVAvidivuZozudev;

// The layout facts of the table, for readers and writers of blocks: an element's channel, whether
// it is a key element, and its bits per stored value (32 for floats).
uint32_t ChannelOf(uint32_t element);
bool IsKeyElement(uint32_t element);
uint32_t StoredBits(uint32_t element);

// The descriptors as registered at start-up, before InitVAZDescriptions; writers of take files
// read them through a registry of their own.
void RegisterElements(DAVAvidivuZozudev& registry);

}  // namespace VAZ
