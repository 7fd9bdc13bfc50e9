// Input routing: the queue of input words, the pointers' clip events, the button states with their
// condition actions and handler members, the Key and Mouse listeners, dragging, and the records
// written while recording is on. Routing runs no script: everything becomes an action entry.

#include "ovo/OvoInput.h"

#include <cstdio>
#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoTarget.h"

namespace OvoAnalog {

OvoAnalogStickInfo sgAStickLeft[kEntries], sgAStickRight[kEntries], sgATriggers[kEntries];

OvoAnalogStickInfo Read(const OvoAnalogStickInfo* table, uint32_t controller) {
    return controller < uint32_t(kEntries) ? table[controller] : OvoAnalogStickInfo();
}

void Clear() {
    for (int i = 0; i < kEntries; ++i) sgAStickLeft[i] = sgAStickRight[i] = sgATriggers[i] = OvoAnalogStickInfo();
}

}  // namespace OvoAnalog

namespace OvoSavedInput {

void PutBE32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

uint32_t GetBE32(const uint8_t* in) { return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3]; }

void PutStickInfo(uint8_t* out, const OvoAnalogStickInfo& info) {
    uint32_t x, y;
    std::memcpy(&x, &info.fXAxisValue, 4);
    std::memcpy(&y, &info.fYAxisValue, 4);
    PutBE32(out, x);
    PutBE32(out + 4, y);
    out[8] = info.nController;
    out[9] = out[10] = out[11] = 0;
    PutBE32(out + 12, info.nSide);
}

OvoAnalogStickInfo GetStickInfo(const uint8_t* in) {
    OvoAnalogStickInfo info;
    const uint32_t x = GetBE32(in), y = GetBE32(in + 4);
    std::memcpy(&info.fXAxisValue, &x, 4);
    std::memcpy(&info.fYAxisValue, &y, 4);
    info.nController = in[8];
    info.nSide = GetBE32(in + 12);
    return info;
}

void Record(const uint8_t* bytes, int size) {
    if (gOvoFuncs.pfnDebugAddSavedInput)
        gOvoFuncs.pfnDebugAddSavedInput(reinterpret_cast<const OvoSavedInputRecord*>(bytes), size);
}

namespace {
void PutWordLE(uint8_t* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(word >> (8 * i));
}
}  // namespace

void RecordWord(uint32_t tick, uint32_t word) {
    uint8_t r[8];
    PutBE32(r, tick);
    PutWordLE(r + 4, word);
    Record(r, 8);
}

void RecordStick(uint32_t tick, uint32_t word, const OvoAnalogStickInfo& info) {
    uint8_t r[8 + kStickInfoBytes];
    PutBE32(r, tick);
    PutWordLE(r + 4, word);
    PutStickInfo(r + 8, info);
    Record(r, int(sizeof(r)));
}

void RecordTrigger(uint32_t tick, const OvoAnalogStickInfo& info) {
    uint8_t r[8 + kStickInfoBytes];
    PutBE32(r, tick);
    r[4] = kTriggerKind;
    r[5] = r[6] = r[7] = 0;
    PutStickInfo(r + 8, info);
    Record(r, int(sizeof(r)));
}

void RecordScreenGrab(uint32_t tick) {
    char text[16];
    std::snprintf(text, sizeof(text), "%06u", tick);
    if (gOvoFuncs.pfnDebugSetScreenGrabPending) gOvoFuncs.pfnDebugSetScreenGrabPending(text);
    uint8_t r[8] = {0, 0, 0, 0, kScreenGrabKind, 0, 0, 0};
    PutBE32(r, tick);
    Record(r, 8);
}

}  // namespace OvoSavedInput

namespace {

bool IsDefined(const OvoValue* v) { return v && v != gpUndefinedValue && v->getIsDefined(); }

// A slot's clip, or null when it holds none.
OvoCIH* ClipIn(OvoValue* slot) { return IsDefined(slot) && slot->isCIH(false) ? slot->c_cih() : nullptr; }

bool IsPressedByPointer(const OvoCIH* c) { return OvoPointerOf(c->mPressController) >= 0; }

bool IsTextField(const OvoCIH* c) { return c->mpCharacterInst && c->mpCharacterInst->GetType() == OvoCharacterInstType_Text; }

const OvoCharacterButton* ButtonCharacterOf(const OvoCIH* c) {
    if (!c || !c->mpCharacterInst || c->mpCharacterInst->GetType() != OvoCharacterInstType_Button) return nullptr;
    return static_cast<const OvoCharacterButton*>(c->mpCharacterInst->mpCharacter);
}

struct Point {
    float x, y;
};
Point MatrixVecMult(Point p, const OvoMatrix& m) { return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty}; }

// Even-odd crossings over the three edges; an edge counts for y in [y1, y2) or [y2, y1).
bool PointInTri(const Point (&v)[3], float x, float y) {
    bool inside = false;
    for (int i = 0, j = 2; i < 3; j = i++) {
        const Point& a = v[i];
        const Point& b = v[j];
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            const float xAtY = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xAtY) inside = !inside;
        }
    }
    return inside;
}

// Button handler members, with the state their synthesized word carries.
struct ButtonHandler {
    uint32_t event;
    const char* name;
    uint32_t state;
};
constexpr ButtonHandler kButtonHandlers[] = {
    {0x800, "onRelease", 1},       {0x400, "onPress", 0},     {0x1000, "onReleaseOutside", 1}, {0x2000, "onRollOver", 1},
    {0x4000, "onRollOut", 1},      {0x8000, "onDragOver", 0}, {0x10000, "onDragOut", 0},
};

struct ListenerHandler {
    uint32_t event;
    const char* name;
};
constexpr ListenerHandler kListenerHandlers[] = {
    {0x80, "onKeyUp"},    {0x40, "onKeyDown"},   {0x10, "onMouseDown"},
    {0x20, "onMouseUp"},  {0x08, "onMouseMove"}, {0x80000, "onMouseWheel"},
};

enum : uint32_t {
    kEvMouseMove = 0x08, kEvMouseDown = 0x10, kEvMouseUp = 0x20, kEvKeyDown = 0x40, kEvKeyUp = 0x80,
    kEvPress = 0x400, kEvRelease = 0x800, kEvReleaseOutside = 0x1000, kEvRollOver = 0x2000, kEvRollOut = 0x4000,
    kEvDragOver = 0x8000, kEvDragOut = 0x10000, kEvMouseWheel = 0x80000,
};

enum : int32_t { kButtonUp = 1, kButtonOver = 2, kButtonDown = 4, kButtonHitTest = 8 };

int32_t ButtonStateOf(const OvoCIH* c) {
    return c && c->mpCharacterInst && c->mpCharacterInst->GetType() == OvoCharacterInstType_Button
               ? int32_t(static_cast<const OvoCharacterButtonInst*>(c->mpCharacterInst)->mnState)
               : 0;
}

constexpr float kNoConstraint = -9999.0f;

// A reference held for a scope.
class Held {
public:
    explicit Held(OvoValue* v) : mValue(v) {
        if (mValue) mValue->AddRef();
    }
    ~Held() {
        if (mValue) mValue->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    OvoValue* mValue;
};

}  // namespace

uint32_t ActionConditionFlagToActionEventFlags(uint32_t conditions) {
    static constexpr uint32_t kMap[][2] = {{0x08, kEvRelease}, {0x04, kEvPress},   {0x40, kEvReleaseOutside}, {0x01, kEvRollOver},
                                           {0x02, kEvRollOut}, {0x20, kEvDragOver}, {0x10, kEvDragOut}};
    uint32_t events = 0;
    for (const auto& m : kMap)
        if (conditions & m[0]) events |= m[1];
    return events;
}

bool OvoAnimationTarget::AddInput(uint32_t word) {
    if (mnQueuedInputs >= mnMaxQueuedInputs) return false;
    if (mnQueuedInputs > 0 && maQueuedInputs[mnQueuedInputs - 1].word == word) return false;
    maQueuedInputs[mnQueuedInputs++] = {word};
    if (gbSavedInputsEnabled) OvoSavedInput::RecordWord(gnCurTick, word);
    return true;
}

bool OvoAnimationTarget::AddInput(uint32_t type, uint32_t state, uint32_t controller) {
    return AddInput(OvoPackButtonWord(type, state, controller));
}

bool OvoAnimationTarget::AddInput(int32_t x, int32_t y, uint32_t controller) {
    if (OvoPointerOf(controller) < 0) return false;
    return AddInput(OvoPackPointerWord(x, y, controller));
}

bool OvoAnimationTarget::AddAnalogInput(const OvoAnalogStickInfo& info) {
    using namespace OvoAnalog;
    const uint32_t c = info.nController;
    switch (info.nSide) {
    case kOvoInputType_LeftAnalogStick:
    case kOvoInputType_RightAnalogStick: {
        if (c < uint32_t(kEntries)) (info.nSide == kOvoInputType_LeftAnalogStick ? sgAStickLeft : sgAStickRight)[c] = info;
        const uint32_t word = OvoPackButtonWord(info.nSide, kOvoInputState_Pressed, c);
        const int32_t recording = gbSavedInputsEnabled;
        gbSavedInputsEnabled = 0;  // the word goes out with its stick info
        const bool queued = AddInput(word);
        gbSavedInputsEnabled = recording;
        if (queued && recording) OvoSavedInput::RecordStick(gnCurTick, word, info);
        return queued;
    }
    case kOvoInputType_PadL2:
        if (info.fXAxisValue == 0.0f) return false;
        if (c < uint32_t(kEntries)) {
            sgATriggers[c].fXAxisValue = info.fXAxisValue;
            sgATriggers[c].fYAxisValue = 0.0f;
        }
        if (gbSavedInputsEnabled) OvoSavedInput::RecordTrigger(gnCurTick, info);
        return true;
    case kOvoInputType_PadR2:
        if (c < uint32_t(kEntries)) {
            sgATriggers[c].fXAxisValue = 0.0f;
            sgATriggers[c].fYAxisValue = info.fYAxisValue;
        }
        if (gbSavedInputsEnabled && info.fYAxisValue != 0.0f) OvoSavedInput::RecordTrigger(gnCurTick, info);
        return true;
    default: return false;
    }
}

void OvoAnimationTarget::ProcessInputs() {
    DragMovieClip();
    // Routing may not add inputs, but a word taken from the queue is copied first all the same.
    for (int i = 0; i < mnQueuedInputs && i < mnMaxQueuedInputs; ++i) ProcessOvoInput(maQueuedInputs[i].word, i == 0);
    mnQueuedInputs = 0;
}

void OvoAnimationTarget::ProcessOvoInput(uint32_t word, bool first) {
    const uint32_t controller = OvoWordController(word);
    uint32_t type = OvoWordType(word), state = OvoWordState(word);
    if (!OvoIsButtonWord(word)) {
        const int d = OvoPointerOf(controller);
        if (d < 0) return;  // a position of no pointer
        snXMousePos[d] = OvoWordX(word);
        snYMousePos[d] = OvoWordY(word);
        type = kOvoInputType_MouseMovement;
        state = kOvoInputState_MouseMove;
    }
    ProcessInputSet(type, state, word, controller, first);
    ProcessListenerEvents(type, state, word, controller);
}

bool OvoAnimationTarget::IsInputMasked(const OvoCIH* clip) const {
    const OvoCIH* mask = ClipIn(mpInputMask);
    if (!mask) return false;
    int steps = 0;
    for (const OvoCIH* h = clip; h && steps < kOvoMaxProtoChain; h = h->mpParent, ++steps)
        if (h == mask) return false;
    return true;
}

bool OvoAnimationTarget::PointHits(const OvoCIH* clip, int pointer) const {
    if (!clip || pointer < 0 || pointer >= kPointers) return false;
    OvoRect r;
    clip->GetGlobalBoundingRect(&r);
    const float x = float(snXMousePos[pointer]), y = float(snYMousePos[pointer]);
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void OvoAnimationTarget::ProcessInputSet(uint32_t type, uint32_t state, uint32_t word, uint32_t controller, bool first) {
    const int d = OvoPointerOf(controller);
    bool pressNoted = false, releaseNoted = false, keyPressTaken = false;
    OvoCIH* topMost = nullptr;
    for (int i = 0; i < mInputSet.mnMaxElements; ++i) {
        OvoCIH* k = mInputSet.maElements[i];
        if (!k || IsInputMasked(k)) continue;
        if (d >= 0) {
            if (first && k->IsVisible() && k->HasEvent(kOvoPointerEventMask) && PointHits(k, d)) {
                if (!topMost || !(topMost->IsParent(k) || !k->CheckIfHigher(topMost))) topMost = k;
            }
            if (state == kOvoInputState_Pressed) {
                k->queueClipEvents(kEvMouseDown, word, true);
                pressNoted = true;
            } else if (state == kOvoInputState_Released) {
                k->queueClipEvents(kEvMouseUp, word, true);
                releaseNoted = true;
            } else if (state == kOvoInputState_MouseMove && !IsTextField(k)) {
                k->queueClipEvents(kEvMouseMove, word, true);
            }
        } else if (OvoIsButtonWord(word)) {
            if (state == kOvoInputState_Pressed) {
                k->queueClipEvents(kEvKeyDown, word, true);
                const bool stick = type == kOvoInputType_LeftAnalogStick || type == kOvoInputType_RightAnalogStick;
                if (!stick && !keyPressTaken) keyPressTaken = k->queueClipEvents(kOvoClipEvent_KeyPress, word, true);
            } else if (state == kOvoInputState_Released) {
                k->queueClipEvents(kEvKeyUp, word, true);
            }
        }
    }
    if (state == kOvoInputState_Pressed && !keyPressTaken) {
        for (int i = 0; i < mButtonSet.mnMaxElements; ++i) {
            OvoCIH* b = mButtonSet.maElements[i];
            const OvoCharacterButton* button = ButtonCharacterOf(b);
            if (!button || IsInputMasked(b)) continue;
            const OvoActionConditionBlock* blocks = button->aActionConditions.get();
            for (int32_t j = 0; j < button->nActionConditions; ++j) {
                const uint32_t key = (uint32_t(blocks[j].nConditions) >> 9) & 0x7F;
                if (key == 0 || key != type) continue;
                if (b->mpParent) mActionQueue.AddActionBack(blocks[j].pActions.get(), b->mpParent, gNullInput);
                return;  // a key a button takes goes no further
            }
        }
    }
    if (d < 0) return;
    if (first) OvoAssignRef<OvoValue>(mpTopMostSprite[d], topMost ? static_cast<OvoValue*>(topMost) : gpUndefinedValue);
    ProcessDPDState(pressNoted, releaseNoted, word);
    ProcessButtonState(state, word);
}

void OvoAnimationTarget::ProcessDPDState(bool pressed, bool released, uint32_t word) {
    const uint32_t controller = OvoWordController(word);
    const int d = OvoPointerOf(controller);
    if (d < 0) return;
    OvoCIH* p = ClipIn(mpOnPress[d]);
    OvoCIH* t = ClipIn(mpTopMostSprite[d]);
    OvoCIH* r = ClipIn(mpOnRollOver[d]);
    OvoCIH* drag = ClipIn(mpDragMC[d]);
    if (released && p) {
        bool inside;
        if (drag) inside = drag == p;
        else inside = PointHits(p, d) && t == p;
        p->queueClipEvents(inside ? kEvRelease : kEvReleaseOutside, word, true);
        p->mPressController = kOvoInputController_InvalidDPD;
        p->mReleaseController = uint8_t(controller);
        OvoAssignRef<OvoValue>(mpOnPress[d], gpUndefinedValue);
    } else if (pressed && t && !IsPressedByPointer(t)) {
        t->queueClipEvents(kEvPress, word, true);
        t->mPressController = uint8_t(controller);
        t->mReleaseController = kOvoInputController_InvalidDPD;
        OvoAssignRef<OvoValue>(mpOnPress[d], t);
    } else if (p) {
        const bool over = PointHits(p, d);
        if (r && !over) {
            p->queueClipEvents(kEvDragOut, word, true);
            OvoAssignRef<OvoValue>(mpOnRollOver[d], gpUndefinedValue);
        } else if (!r && over) {
            p->queueClipEvents(kEvDragOver, word, true);
            OvoAssignRef<OvoValue>(mpOnRollOver[d], p);
        }
    } else if (t && t != r) {
        if (r) {
            r->queueClipEvents(kEvRollOut, word, true);
            r->mRollOutController = uint8_t(controller);
        }
        OvoAssignRef<OvoValue>(mpOnRollOver[d], t);
        t->queueClipEvents(kEvRollOver, word, true);
        t->mRollOverController = uint8_t(controller);
    } else if (!t && r && !PointHits(r, d)) {
        r->queueClipEvents(kEvRollOut, word, true);
        r->mRollOutController = uint8_t(controller);
        OvoAssignRef<OvoValue>(mpOnRollOver[d], gpUndefinedValue);
    }
}

void OvoAnimationTarget::ProcessButtonState(uint32_t state, uint32_t word) {
    const uint32_t controller = OvoWordController(word);
    const int d = OvoPointerOf(controller);
    if (d < 0) return;
    OvoCIH* h = GetButton(float(snXMousePos[d]), float(snYMousePos[d]));
    if (h && IsInputMasked(h)) h = nullptr;
    // The buttons are held across the state changes: their actions only queue, but a state
    // change places the records' clips, whose construct blocks run at once and may remove any of
    // them.
    const Held heldH(h), heldF(mpFocusButton[d]), heldP(mpOnPressButton[d]);
    if (state == kOvoInputState_Released && mpOnPressButton[d]) {
        if (OvoCIH* p = ClipIn(mpOnPressButton[d])) {
            p->mPressController = kOvoInputController_InvalidDPD;
            p->mReleaseController = uint8_t(controller);
            OvoAssignRef(mpOnPressButton[d], static_cast<OvoValue*>(nullptr));
            if (OvoCIH* f = mpFocusButton[d]) {
                if (ButtonStateOf(f) == kButtonOver) {
                    f->gotoState(kButtonUp);
                    DoButtonActions(f, 0x40, controller);
                } else {
                    f->gotoState(kButtonOver);
                    DoButtonActions(f, 0x08, controller);
                }
            }
        } else {
            OvoAssignRef(mpOnPressButton[d], static_cast<OvoValue*>(nullptr));
        }
    } else if (state == kOvoInputState_Pressed && !mpOnPressButton[d]) {
        OvoCIH* f = mpFocusButton[d];
        if (f && !IsPressedByPointer(f)) {
            OvoAssignRef<OvoValue>(mpOnPressButton[d], f);
            f->mPressController = uint8_t(controller);
            f->mReleaseController = kOvoInputController_InvalidDPD;
            f->gotoState(kButtonDown);
            DoButtonActions(f, 0x04, controller);
        } else {
            OvoAssignRef<OvoValue>(mpOnPressButton[d], gpUndefinedValue);
        }
    }
    OvoCIH* f = mpFocusButton[d];
    if (mpOnPressButton[d]) {
        if (f && IsDefined(f) && h != f && ButtonStateOf(f) == kButtonDown) {
            f->gotoState(kButtonOver);
            DoButtonActions(f, 0x10, controller);
        } else if (f && h == f && ButtonStateOf(f) == kButtonOver) {
            f->gotoState(kButtonDown);
            DoButtonActions(f, 0x20, controller);
        }
    } else if (h != f) {
        // A button released outside is already up: it does not leave over-up a second time.
        if (f && IsDefined(f) && ButtonStateOf(f) != kButtonUp) {
            f->mRollOutController = uint8_t(controller);
            f->gotoState(kButtonUp);
            DoButtonActions(f, 0x02, controller);
        }
        OvoAssignRef(mpFocusButton[d], h);
        if (h && IsDefined(h)) {
            h->mRollOverController = uint8_t(controller);
            h->gotoState(kButtonOver);
            DoButtonActions(h, 0x01, controller);
        }
    }
}

void OvoAnimationTarget::DoButtonActions(OvoCIH* b, uint32_t conditions, uint32_t controller) {
    const OvoCharacterButton* button = ButtonCharacterOf(b);
    if (!button) return;
    const OvoActionConditionBlock* blocks = button->aActionConditions.get();
    for (int32_t j = 0; j < button->nActionConditions; ++j)
        if ((uint32_t(blocks[j].nConditions) & conditions) && b->mpParent)
            mActionQueue.AddActionBack(blocks[j].pActions.get(), b->mpParent, gNullInput);
    const uint32_t events = ActionConditionFlagToActionEventFlags(conditions);
    if (!events || !b->HasEventMember(events)) return;
    for (const ButtonHandler& row : kButtonHandlers) {
        if (!(row.event & events)) continue;
        const QeStringC name(row.name);
        OvoValue* fn = b->findChild(&name, b, false);
        if (!IsDefined(fn) || !fn->isScriptFunction()) continue;
        mActionQueue.AddFunctionFront(b, fn, 0, OvoPackButtonWord(0, row.state, controller));
    }
}

OvoCIH* OvoAnimationTarget::GetButton(float x, float y) const {
    for (int i = mnBILCount - 1; i >= 0; --i) {
        const ButtonInstance& entry = maButtonInstances[i];
        const OvoCharacterButton* button = IsDefined(entry.clip) ? ButtonCharacterOf(entry.clip) : nullptr;
        if (!button) continue;
        const OvoCharacterButtonRecord* records = button->aButtonRecords.get();
        for (int32_t j = 0; j < button->nButtonRecords; ++j) {
            const OvoCharacterButtonRecord& rec = records[j];
            if (!(uint32_t(rec.eStates) & kButtonHitTest)) continue;
            const OvoMatrix local{rec.matrix.a, rec.matrix.b, rec.matrix.c, rec.matrix.d, rec.matrix.tx, rec.matrix.ty};
            const OvoMatrix m = OvoMatrixConcat(entry.matrix, local);
            const auto* character = static_cast<const OvoCharacter*>(zt::core::FromConsoleAddress(rec.pCharacter));
            if (!character) continue;
            if (character->eType == OvoCharacterType_Shape) {
                if (IsPointInButtonHitTestRegion(entry.clip, m, x, y)) return entry.clip;
            } else if (character->eType == OvoCharacterType_Text) {
                const auto* text = static_cast<const OvoCharacterText*>(character);
                const Point tl = MatrixVecMult({text->rBounds.fLeft, text->rBounds.fTop}, m);
                const Point br = MatrixVecMult({text->rBounds.fRight, text->rBounds.fBottom}, m);
                if (x > tl.x && x < br.x && y > tl.y && y < br.y) return entry.clip;
            }
        }
    }
    return nullptr;
}

bool OvoAnimationTarget::IsPointInButtonHitTestRegion(const OvoCIH* b, const OvoMatrix& m, float x, float y) {
    const OvoCharacterButton* button = ButtonCharacterOf(b);
    if (!button) return false;
    const be<float>* vertices = button->mHitTestVertexTable.get();
    const be<int16_t>* indices = button->mHitTestIndexTable.get();
    const int32_t nVertices = button->mHitTestVertexCount;
    for (int32_t t = 0; t < button->mHitTestTriangles; ++t) {
        Point tri[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t index = indices[t * 3 + k];
            if (index < 0 || index >= nVertices) valid = false;  // the loader refuses these; never read past
            else tri[k] = MatrixVecMult({vertices[index * 2], vertices[index * 2 + 1]}, m);
        }
        if (valid && PointInTri(tri, x, y)) return true;
    }
    return false;
}

void OvoAnimationTarget::ProcessListenerEvents(uint32_t type, uint32_t state, uint32_t word, uint32_t controller) {
    const int d = OvoPointerOf(controller);
    if (d >= 0) {
        const bool button = type == kOvoInputType_MouseButton0 && (state == kOvoInputState_Pressed || state == kOvoInputState_Released);
        const bool wheel = state == kOvoInputState_WheelUp || state == kOvoInputState_WheelDown;
        if (!OvoIsButtonWord(word) || !(button || wheel)) return;
        for (int i = 0; i < mMouseListenerSet.mnMaxElements; ++i) {
            OvoValue* l = mMouseListenerSet.maElements[i];
            if (!IsDefined(l)) continue;
            if (!wheel) {
                AddListenerToQueue(l, state == kOvoInputState_Pressed ? kEvMouseDown : kEvMouseUp, word);
                continue;
            }
            OvoCIH* field = l->isCIH(false) && IsTextField(l->c_cih()) ? l->c_cih() : nullptr;
            if (!field) {
                AddListenerToQueue(l, kEvMouseWheel, word);
                continue;
            }
            // A field is never a top-most candidate (only clips with pointer events are), so a
            // field under the pointer scrolls as well.
            const bool under = ClipIn(mpTopMostSprite[d]) == field || (field->IsVisible() && PointHits(field, d));
            if (!under || IsInputMasked(field)) continue;
            const int32_t amount = int32_t(type);
            const QeStringC kScroll("scroll");
            if (OvoValue* v = OvoInteger::Create(state == kOvoInputState_WheelUp ? amount : -amount))
                field->objectMemberSet(field, &kScroll, v);
        }
        return;
    }
    if (state != kOvoInputState_Pressed && state != kOvoInputState_Released) return;
    for (int i = 0; i < mListenerSet.mnMaxElements; ++i)
        if (OvoValue* l = mListenerSet.maElements[i]; IsDefined(l))
            AddListenerToQueue(l, state == kOvoInputState_Pressed ? kEvKeyDown : kEvKeyUp, word);
}

bool OvoAnimationTarget::AddListenerToQueue(OvoValue* l, uint32_t events, uint32_t word) {
    OvoCIH* clip = l->isCIH(false) ? l->c_cih() : nullptr;
    if (clip) {
        if (!clip->HasEvent(events)) return false;
    } else {
        const OvoNativeHash* h = l->GetNativeHashVirtual();
        const OvoNativeHash* proto = h && h->mp__proto__ ? h->mp__proto__->GetNativeHashVirtual() : nullptr;
        if (!((h && (h->nEventHandlers & events)) || (proto && (proto->nEventHandlers & events)))) return false;
    }
    bool any = false;
    for (const ListenerHandler& row : kListenerHandlers) {
        if (!(row.event & events)) continue;
        const QeStringC name(row.name);
        OvoValue* fn = l->findChild(&name, l, false);
        if (!IsDefined(fn) || !fn->isScriptFunction()) continue;
        auto* script = static_cast<OvoScriptFunctionBase*>(fn);
        if (clip && script->mpCIH != clip) fn = script->Duplicate(clip);
        if (!fn) continue;
        any |= mActionQueue.AddFunctionBack(l, fn, static_cast<OvoScriptFunctionBase*>(fn)->GetNumArguments(), word);
    }
    return any;
}

void OvoAnimationTarget::DragMovieClip() {
    for (int d = 0; d < kPointers; ++d) {
        OvoCIH* clip = ClipIn(mpDragMC[d]);
        if (!clip) continue;
        const OvoMatrix& c = mDragPos[d];
        float x = float(snXMousePos[d]) - c.tx, y = float(snYMousePos[d]) - c.ty;
        if (c.a != kNoConstraint && x < c.a) x = c.a;
        if (c.c != kNoConstraint && x > c.c) x = c.c;
        if (c.b != kNoConstraint && y < c.b) y = c.b;
        if (c.d != kNoConstraint && y > c.d) y = c.d;
        clip->SetProceduralProperty(OvoCIH::kProp_X, x, true);
        clip->SetProceduralProperty(OvoCIH::kProp_Y, y, true);
    }
}
