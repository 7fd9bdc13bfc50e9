#include "platform/hbm/HBM.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/hbm/HBMHost.h"
#include "platform/hbm/HBMLayout.h"
#include "platform/hbm/HBMSpeaker.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSReport.h"
#include "platform/pad/KPAD.h"

namespace platform::hbm {
namespace {

constexpr float kHalfWidth = 304;   // the view the caller sets up, in menu units
constexpr float kHalfHeight = 228;
constexpr float kFocusBorder = 6;   // the focus frame's margin around an item
constexpr float kCursorHalf = 7;    // half the pointer cursor's side

constexpr uint32_t kDirectionButtons[4] = {WPAD_BUTTON_UP, WPAD_BUTTON_DOWN, WPAD_BUTTON_LEFT, WPAD_BUTTON_RIGHT};
constexpr uint32_t kMenuButtons = WPAD_BUTTON_UP | WPAD_BUTTON_DOWN | WPAD_BUTTON_LEFT | WPAD_BUTTON_RIGHT |
                                  WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_HOME;

struct ItemLook {
    Bounds bounds;
    GXColor color;
    GXColor focusedColor;
};
// Close is the bar across the top; the two ways out of the game sit side by side below.
constexpr std::array<ItemLook, kItemCount> kItems = {{
    {{-304, 168, 304, 228}, {64, 64, 72, 255}, {120, 120, 140, 255}},
    {{-232, -60, -24, 60}, {40, 90, 190, 255}, {90, 150, 255, 255}},
    {{24, -60, 232, 60}, {170, 50, 40, 255}, {240, 100, 80, 255}},
}};

// Where each +Control Pad direction (up, down, left, right) moves the focus from each item.
constexpr Item kNeighbours[kItemCount][4] = {
    {Item::Close, Item::ReturnToMenu, Item::Close, Item::Close},
    {Item::Close, Item::ReturnToMenu, Item::ReturnToMenu, Item::Reset},
    {Item::Close, Item::Reset, Item::ReturnToMenu, Item::Reset},
};

// A label's picture, in the layout archive the caller keeps loaded.
struct Label {
    const uint8_t* bits = nullptr;  // null: the item has no label
    uint32_t width = 0, height = 0;
};
constexpr float kLabelMargin = 8;    // menu units kept clear inside an item's edge
constexpr float kLabelMaxScale = 3;  // menu units a label pixel covers at most

struct SoundEvent {
    int32_t event;
    int32_t num;
    int32_t channel;  // the Remote whose input raised it
};

struct Pointer {
    bool valid;
    float x, y;  // menu units, before the adjust flag
};

// The menu runs on the main thread only, as a modal loop: no lock.
struct Menu {
    bool created = false;
    bool soundCreated = false;
    HBMSoundCallback soundCallback = nullptr;
    bool backCloses = false;
    float frameDelta = 1;
    HBMVec2 adjust{1, 1};
    bool wide = false;

    Phase phase = Phase::Closed;
    Item focus = Item::None;
    float fadeFrames = 0;               // 0 .. kFadeFrames; counted, so whole steps land exactly
    bool blackingOut = false;
    float blackOutFrames = 0;           // 0 .. kBlackOutFrames
    std::array<bool, 4> armed{};        // the channel has shown no menu button held since opening
    std::array<Pointer, 4> pointers{};
    std::array<Label, kItemCount> labels{};

    std::array<SoundEvent, 8> sounds{};  // raised by HBMCalc; a full queue drops the newest
    int soundCount = 0;
    int32_t driving = 0;                 // the Remote whose input the menu took last
    SpeakerSounds speaker;               // no rate: the archive held no sounds
};

Menu gMenu;

constexpr uint32_t kOutputRate = 32000;

// The sounds playing on the Remotes' speakers, each to its end: a choice's sound and the closing
// that follows it in the same frame are heard together. Started from the main thread and played
// from the audio output's interrupt: both hold the interrupt lock.
struct Voice {
    const SpeakerSound* sound = nullptr;  // null: free
    uint64_t step = 0;                    // position in samples x kOutputRate
    uint32_t rate = 0;
    int32_t channel = 0;                  // the Remote whose speaker plays it
    uint64_t started = 0;                 // order of the starts, to give the oldest up first
};
struct Speakers {
    std::array<Voice, 8> voices{};
    uint64_t order = 0;
    std::array<SpeakerStart, 32> starts{};  // for tests; the oldest stay when it is full
    int startCount = 0;
};
Speakers gSpeakers;

void StartSpeaker(int32_t event, int32_t channel) {
    if (event < 0 || event >= kHBMSoundEvents || channel < 0 || channel >= 4) return;
    const SpeakerSound& sound = gMenu.speaker.sounds[size_t(event)];
    if (sound.samples == nullptr) return;
    const bool level = OSDisableInterrupts();
    // A free voice, or the one playing longest.
    Voice* voice = &gSpeakers.voices[0];
    for (Voice& v : gSpeakers.voices) {
        if (v.sound == nullptr) {
            voice = &v;
            break;
        }
        if (v.started < voice->started) voice = &v;
    }
    *voice = {&sound, 0, gMenu.speaker.rate, channel, ++gSpeakers.order};
    if (gSpeakers.startCount < int(gSpeakers.starts.size())) gSpeakers.starts[size_t(gSpeakers.startCount++)] = {event, channel};
    OSRestoreInterrupts(level);
}

void SilenceSpeakers() {
    const bool level = OSDisableInterrupts();
    gSpeakers = Speakers{};
    OSRestoreInterrupts(level);
}

float Sanitised(float value, float fallback, float max) {
    return (std::isfinite(value) && value > 0 && value <= max) ? value : fallback;
}

// The labels of a layout archive; none at all when any part of it is not as it should be.
bool ReadLabels(const void* archive, uint32_t size, std::array<Label, kItemCount>& out) {
    out = {};
    const auto* bytes = static_cast<const uint8_t*>(archive);
    if (bytes == nullptr || size < sizeof(HBMLayoutHeader)) return false;
    // Pictures are whole bytes a row, so a label's header may start at any offset: the headers
    // are copied out rather than read where they lie.
    HBMLayoutHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.magic != kHBMLayoutMagic || header.version != kHBMLayoutVersion || header.count > kItemCount)
        return false;
    std::array<Label, kItemCount> labels{};
    uint32_t at = sizeof(HBMLayoutHeader);
    for (uint32_t i = 0; i < header.count; ++i) {
        if (size - at < sizeof(HBMLabelHeader)) return false;
        HBMLabelHeader label;
        std::memcpy(&label, bytes + at, sizeof label);
        const uint32_t width = label.width, height = label.height;
        if (label.item >= kItemCount || labels[label.item].bits != nullptr || width == 0 || height == 0 ||
            width > kHBMMaxLabelWidth || height > kHBMMaxLabelHeight)
            return false;
        at += sizeof(HBMLabelHeader);
        const uint32_t picture = HBMLabelRowBytes(width) * height;
        if (size - at < picture) return false;
        labels[label.item] = {bytes + at, width, height};
        at += picture;
    }
    out = labels;
    return header.count > 0;
}

void RaiseSound(int32_t event, Item item) {
    if (gMenu.soundCount < int(gMenu.sounds.size()))
        gMenu.sounds[size_t(gMenu.soundCount++)] = {event, int32_t(item), gMenu.driving};
}

void SetFocus(Item item) {
    if (item == gMenu.focus) return;
    gMenu.focus = item;
    if (item != Item::None) RaiseSound(HBM_SOUND_FOCUS, item);
}

Item ItemAt(float x, float y) {
    for (int i = 0; i < kItemCount; ++i) {
        const Bounds& b = kItems[size_t(i)].bounds;
        if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return Item(i);
    }
    return Item::None;
}

void StartClosing() {
    gMenu.phase = Phase::Closing;
    RaiseSound(HBM_SOUND_CLOSE, gMenu.focus);
}

// A record the menu can use: a Remote that is there and reports no error.
const KPADStatus* UsableRecord(const HBMKPadData& entry) {
    const KPADStatus* k = entry.kpad;
    if (k == nullptr || entry.use_devtype == HBM_DEVTYPE_BOARD) return nullptr;
    if (k->wpad_err != WPAD_ERR_NONE) return nullptr;
    if (k->dev_type == WPAD_DEV_NOT_FOUND || k->dev_type == WPAD_DEV_BALANCE_CHECKER) return nullptr;
    return k;
}

void TrackPointer(size_t chan, const KPADStatus& k) {
    Pointer& p = gMenu.pointers[chan];
    // Positions off the screen by more than its own size are the sensor losing track.
    bool seen = k.dpd_valid_fg > 0 && std::isfinite(k.pos.x) && std::isfinite(k.pos.y) &&
                std::fabs(k.pos.x) <= 2 && std::fabs(k.pos.y) <= 2;
    if (!seen) {
        p.valid = false;
        return;
    }
    float x = k.pos.x * kHalfWidth, y = -k.pos.y * kHalfHeight;
    // A pointer that stays still leaves the focus to the +Control Pad.
    bool moved = !p.valid || x != p.x || y != p.y;
    p = {true, x, y};
    if (moved) SetFocus(ItemAt(x, y));
}

// One channel's buttons; returns a result when they end the menu.
HBMSelectBtnNum TakeButtons(size_t chan, const KPADStatus& k) {
    if (!gMenu.armed[chan]) {
        if ((k.hold & kMenuButtons) == 0) gMenu.armed[chan] = true;
        return HBM_SELECT_NULL;
    }
    uint32_t trig = k.trig;
    if ((trig & WPAD_BUTTON_HOME) != 0 || (gMenu.backCloses && (trig & WPAD_BUTTON_B) != 0)) {
        StartClosing();
        return HBM_SELECT_NULL;
    }
    for (int d = 0; d < 4; ++d) {
        if ((trig & kDirectionButtons[d]) == 0) continue;
        // With nothing focused the first press lands on "close", the item that loses nothing.
        SetFocus(gMenu.focus == Item::None ? Item::Close : kNeighbours[int(gMenu.focus)][d]);
    }
    if ((trig & WPAD_BUTTON_A) == 0 || gMenu.focus == Item::None) return HBM_SELECT_NULL;
    RaiseSound(HBM_SOUND_SELECT, gMenu.focus);
    switch (gMenu.focus) {
        case Item::ReturnToMenu:
            gMenu.phase = Phase::Chosen;
            return HBM_SELECT_BTN1;
        case Item::Reset:
            gMenu.phase = Phase::Chosen;
            return HBM_SELECT_BTN2;
        default:
            StartClosing();
            return HBM_SELECT_NULL;
    }
}

float ScaleX() { return gMenu.wide ? gMenu.adjust.x : 1.0f; }
float ScaleY() { return gMenu.wide ? gMenu.adjust.y : 1.0f; }

uint8_t Alpha(float level) { return uint8_t(std::lround(std::fmin(std::fmax(level, 0.0f), 1.0f) * 255)); }

void SetUpDrawing() {
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // The menu's scale in x and y; one unit towards the viewer keeps it off the near plane.
    const float mtx[3][4] = {{ScaleX(), 0, 0, 0}, {0, ScaleY(), 0, 0}, {0, 0, 1, -1}};
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void Quad(const Bounds& b, GXColor c) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(b.x0, b.y1), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition2f32(b.x1, b.y1), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition2f32(b.x1, b.y0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition2f32(b.x0, b.y0), GXColor4u8(c.r, c.g, c.b, c.a);
    GXEnd();
}

bool LabelPixel(const Label& label, uint32_t x, uint32_t y) {
    return (label.bits[y * HBMLabelRowBytes(label.width) + x / 8] >> (7 - x % 8)) & 1;
}

// A label centred in its item, as large as fits up to kLabelMaxScale: one quad a run of set
// pixels along a row.
void DrawLabel(const Label& label, const Bounds& b, uint8_t alpha) {
    const float room = std::fmin((b.x1 - b.x0 - 2 * kLabelMargin) / float(label.width),
                                 (b.y1 - b.y0 - 2 * kLabelMargin) / float(label.height));
    const float s = std::fmin(room, kLabelMaxScale);
    if (!(s > 0)) return;
    const float left = (b.x0 + b.x1 - s * float(label.width)) / 2, top = (b.y0 + b.y1 + s * float(label.height)) / 2;
    uint32_t runs = 0;
    for (uint32_t y = 0; y < label.height; ++y)
        for (uint32_t x = 0; x < label.width; ++x)
            runs += LabelPixel(label, x, y) && (x == 0 || !LabelPixel(label, x - 1, y));
    if (runs == 0) return;
    GXBegin(GX_QUADS, GX_VTXFMT0, uint16_t(4 * runs));
    for (uint32_t y = 0; y < label.height; ++y) {
        const float y1 = top - s * float(y), y0 = y1 - s;
        for (uint32_t x = 0; x < label.width;) {
            if (!LabelPixel(label, x, y)) {
                ++x;
                continue;
            }
            uint32_t end = x;
            while (end < label.width && LabelPixel(label, end, y)) ++end;
            const float x0 = left + s * float(x), x1 = left + s * float(end);
            GXPosition2f32(x0, y1), GXColor4u8(255, 255, 255, alpha);
            GXPosition2f32(x1, y1), GXColor4u8(255, 255, 255, alpha);
            GXPosition2f32(x1, y0), GXColor4u8(255, 255, 255, alpha);
            GXPosition2f32(x0, y0), GXColor4u8(255, 255, 255, alpha);
            x = end;
        }
    }
    GXEnd();
}

void DrawPanel() {
    float fade = gMenu.fadeFrames / kFadeFrames;
    uint8_t alpha = Alpha(fade);
    Quad({-kHalfWidth, -kHalfHeight, kHalfWidth, kHalfHeight}, {0, 0, 0, Alpha(fade * 0.75f)});
    for (int i = 0; i < kItemCount; ++i) {
        const ItemLook& look = kItems[size_t(i)];
        bool focused = gMenu.focus == Item(i);
        if (focused) {
            const Bounds& b = look.bounds;
            Quad({b.x0 - kFocusBorder, b.y0 - kFocusBorder, b.x1 + kFocusBorder, b.y1 + kFocusBorder},
                 {255, 255, 255, alpha});
        }
        GXColor c = focused ? look.focusedColor : look.color;
        c.a = alpha;
        Quad(look.bounds, c);
        if (gMenu.labels[size_t(i)].bits != nullptr) DrawLabel(gMenu.labels[size_t(i)], look.bounds, alpha);
    }
    for (const Pointer& p : gMenu.pointers) {
        if (p.valid) Quad({p.x - kCursorHalf, p.y - kCursorHalf, p.x + kCursorHalf, p.y + kCursorHalf}, {255, 255, 255, alpha});
    }
}

}  // namespace

Bounds ItemBounds(Item item) {
    if (item == Item::None) return {0, 0, 0, 0};
    return kItems[size_t(item)].bounds;
}

View CurrentView() {
    return {gMenu.created, gMenu.soundCreated, gMenu.phase, gMenu.focus, gMenu.fadeFrames / kFadeFrames,
            gMenu.blackingOut, gMenu.blackOutFrames / kBlackOutFrames, gMenu.wide,
            int(std::count_if(gMenu.labels.begin(), gMenu.labels.end(), [](const Label& l) { return l.bits != nullptr; }))};
}

void Reset() {
    SilenceSpeakers();
    gMenu = Menu{};
}

bool ReadSpeakerArchive(const void* archive, uint32_t size, SpeakerSounds& out) {
    out = {};
    const auto* bytes = static_cast<const uint8_t*>(archive);
    if (bytes == nullptr || size < sizeof(HBMSpeakerHeader)) return false;
    const auto* header = reinterpret_cast<const HBMSpeakerHeader*>(bytes);
    const uint32_t rate = header->rate, count = header->count;
    if (header->magic != kHBMSpeakerMagic || header->version != kHBMSpeakerVersion || count == 0 ||
        count > uint32_t(kHBMSoundEvents) || rate < kHBMSpeakerMinRate || rate > kHBMSpeakerMaxRate)
        return false;
    if ((size - sizeof(HBMSpeakerHeader)) / sizeof(HBMSpeakerEntry) < count) return false;
    SpeakerSounds sounds;
    sounds.rate = rate;
    const auto* entries = reinterpret_cast<const HBMSpeakerEntry*>(bytes + sizeof(HBMSpeakerHeader));
    const uint32_t firstSample = uint32_t(sizeof(HBMSpeakerHeader) + count * sizeof(HBMSpeakerEntry));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t event = entries[i].event, offset = entries[i].offset, samples = entries[i].samples;
        if (event >= uint32_t(kHBMSoundEvents) || sounds.sounds[event].samples != nullptr) return false;
        if (samples == 0 || samples > rate * kHBMSpeakerMaxSeconds || offset < firstSample || offset > size ||
            (size - offset) / 2 < samples)
            return false;
        sounds.sounds[event] = {bytes + offset, samples};
    }
    out = sounds;
    return true;
}

void RenderSpeaker(int16_t* stereo, uint32_t frames) {
    const bool level = OSDisableInterrupts();
    for (Voice& v : gSpeakers.voices) {
        for (uint32_t f = 0; f < frames && v.sound != nullptr; ++f) {
            const uint64_t at = v.step / kOutputRate;
            if (at >= v.sound->count) {
                v.sound = nullptr;
                break;
            }
            const uint8_t* p = v.sound->samples + 2 * at;
            const int32_t sample = int16_t(uint16_t(p[0] << 8 | p[1]));
            for (int c = 0; c < 2; ++c) {
                int16_t& out = stereo[2 * f + uint32_t(c)];
                out = int16_t(std::clamp(int32_t(out) + sample, -32768, 32767));
            }
            v.step += v.rate;
        }
    }
    OSRestoreInterrupts(level);
}

int SpeakerStarts(SpeakerStart* out, int max) {
    const bool level = OSDisableInterrupts();
    const int n = std::min(max, gSpeakers.startCount);
    for (int i = 0; i < n; ++i) out[i] = gSpeakers.starts[size_t(i)];
    OSRestoreInterrupts(level);
    return n;
}

}  // namespace platform::hbm

using namespace platform::hbm;

bool HBMCreate(const HBMDataInfo* info) {
    SilenceSpeakers();
    gMenu = Menu{};
    if (info == nullptr) return false;
    gMenu.created = true;
    gMenu.soundCallback = info->sound_callback;
    gMenu.backCloses = info->backFlag != 0;
    gMenu.frameDelta = Sanitised(info->frameDelta, 1, 10);
    gMenu.adjust = {Sanitised(info->adjust.x, 1, 8), Sanitised(info->adjust.y, 1, 8)};
    if (!ReadLabels(info->layoutBuf, info->layoutBufSize, gMenu.labels))
        OSReport("HBM: the layout archive holds no labels; the menu's items are drawn without them\n");
    // No archive at all was said by whoever could not load it.
    if (!ReadSpeakerArchive(info->spkSeBuf, info->spkSeBufSize, gMenu.speaker) && info->spkSeBuf != nullptr)
        OSReport("HBM: the speaker archive is broken or cut short; the menu plays no sounds\n");
    return true;
}

bool HBMCreateSound(const void* soundData, void* buffer, uint32_t size) {
    // Our menu's sounds come from the speaker archive; this archive is the console menu's own.
    (void)soundData;
    (void)size;
    gMenu.soundCreated = gMenu.created && buffer != nullptr;
    return gMenu.soundCreated;
}

void HBMInit() {
    if (!gMenu.created) return;
    gMenu.phase = Phase::Opening;
    gMenu.focus = Item::Close;
    gMenu.fadeFrames = 0;
    gMenu.blackingOut = false;
    gMenu.blackOutFrames = 0;
    gMenu.armed = {};
    gMenu.pointers = {};
    gMenu.soundCount = 0;
    // The opening is heard at once, not a frame later: the menu is on its way in from here.
    RaiseSound(HBM_SOUND_OPEN, Item::None);
    HBMUpdateSound();
}

void HBMSetAdjustFlag(bool wide) { gMenu.wide = wide; }

void HBMUpdateSound() {
    int count = gMenu.soundCount;
    gMenu.soundCount = 0;
    if (!gMenu.soundCreated) return;
    for (int i = 0; i < count; ++i) {
        const SoundEvent& e = gMenu.sounds[size_t(i)];
        if (gMenu.soundCallback == nullptr || gMenu.soundCallback(e.event, e.num) == 0) StartSpeaker(e.event, e.channel);
    }
}

HBMSelectBtnNum HBMCalc(const HBMControllerData* data) {
    if (!gMenu.created) return HBM_SELECT_NULL;
    const float step = gMenu.frameDelta;
    if (gMenu.blackingOut) gMenu.blackOutFrames = std::fmin(kBlackOutFrames, gMenu.blackOutFrames + step);
    switch (gMenu.phase) {
        case Phase::Closed:
        case Phase::Chosen:
            return HBM_SELECT_NULL;
        case Phase::Closing:
            gMenu.fadeFrames -= step;
            if (gMenu.fadeFrames > 0) return HBM_SELECT_NULL;
            gMenu.fadeFrames = 0;
            gMenu.phase = Phase::Closed;
            return HBM_SELECT_HOMEBTN;
        case Phase::Opening:
            gMenu.fadeFrames = std::fmin(kFadeFrames, gMenu.fadeFrames + step);
            if (gMenu.fadeFrames >= kFadeFrames) gMenu.phase = Phase::Open;
            break;
        case Phase::Open:
            break;
    }
    if (gMenu.blackingOut) return HBM_SELECT_NULL;  // the picture is going: no more choices
    for (size_t chan = 0; chan < 4; ++chan) {
        const KPADStatus* k = data != nullptr ? UsableRecord(data->wiiCon[chan]) : nullptr;
        if (k == nullptr) {
            // A Remote that comes back must show its buttons released again first.
            gMenu.armed[chan] = false;
            gMenu.pointers[chan].valid = false;
            continue;
        }
        gMenu.driving = int32_t(chan);
        TrackPointer(chan, *k);
        HBMSelectBtnNum result = TakeButtons(chan, *k);
        if (result != HBM_SELECT_NULL || gMenu.phase == Phase::Closing) return result;
    }
    return HBM_SELECT_NULL;
}

void HBMDraw() {
    if (!gMenu.created) return;
    bool panel = gMenu.phase != Phase::Closed && gMenu.fadeFrames > 0;
    if (!panel && !gMenu.blackingOut) return;
    SetUpDrawing();
    if (panel) DrawPanel();
    if (gMenu.blackingOut) {
        // Beyond the view on every side, whatever the adjust flag.
        Quad({-2 * kHalfWidth, -2 * kHalfHeight, 2 * kHalfWidth, 2 * kHalfHeight},
             {0, 0, 0, Alpha(gMenu.blackOutFrames / kBlackOutFrames)});
    }
}

void HBMStartBlackOut() {
    if (!gMenu.created || gMenu.blackingOut) return;
    gMenu.blackingOut = true;
    gMenu.blackOutFrames = 0;
}
