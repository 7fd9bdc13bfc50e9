#include "ovo/StringPool.h"

#include <cstring>
#include <new>

#include "ovo/OvoValueVector.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/Stdc.h"

namespace {

// In StringCode order.
constexpr const char* kStringCodeTexts[SC_LAST] = {
    "__proto__", "_alpha", "_currentframe", "_down", "_droptarget", "_focusrect", "_framesloaded", "_global",
    "_height", "_highquality", "_left", "_name", "_quality", "_right", "_rotation", "_soundbuftime",
    "_target", "_totalframes", "_type", "_up", "_url", "_visible", "_width", "_x", "_xmouse", "_xscale", "_y",
    "_ymouse", "_yscale", "aa", "ab", "array", "ba", "bb", "boolean", "center", "color", "controller", "date",
    "error", "false", "function", "ga", "gb", "getRGB", "getTransform", "left", "loadvars", "movieclip",
    "none", "null", "number", "object", "onData", "onDragOut", "onDragOver", "onEnterFrame", "onKeyDown",
    "onKeyUp", "onLoad", "onMouseDown", "onMouseMove", "onMouseUp", "onMouseWheel", "onPress", "onRelease",
    "onReleaseOutside", "onRollOut", "onRollOver", "onUnload", "prototype", "ra", "rb", "right", "setRGB",
    "setTransform", "sound", "string", "super", "textformat", "this", "true", "undefined", "xMax", "xMin",
    "XML", "yMax", "yMin", "_xrotation", "_yrotation", "_z", "filters", "normal", "layer", "multiply",
    "screen", "lighten", "darken", "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
    "hardlight",
};

}  // namespace

DebugDataC sStringPoolData[SC_LAST];

namespace {

// The texts and lengths of the vocabulary, filled before any entry point runs.
const bool sStringPoolDataReady = [] {
    for (int i = 0; i < SC_LAST; ++i) {
        DebugDataC& d = sStringPoolData[i];
        d.m_uRefCount = 1;
        d.m_uSize = uint16_t(zt::core::stdc::StringLength(kStringCodeTexts[i]));
        d.m_uMaxSize = 1;
        d.m_uHash = 0;
        std::memcpy(d.m_strText, kStringCodeTexts[i], size_t(d.m_uSize) + 1);
    }
    return true;
}();

}  // namespace

QeStringC StringPool::saConstant[SC_LAST];
OvoString** StringPool::spPool = nullptr;
int StringPool::spPoolSize = 0;
OvoString* StringPool::spFirstFree = nullptr;

// --- string values ----------------------------------------------------------------------------

OvoString::OvoString(const char* text) : OvoValueNoGC(OvoVFT_StringValue), str(text) {}

OvoString::~OvoString() = default;

OvoString* OvoString::Create(const char* text) {
    if (OvoString* s = StringPool::spFirstFree) {
        StringPool::spFirstFree = s->mpNext;
        s->mpNext = nullptr;
        s->mnValueData &= ~(OvoValue::kDeferredBit | OvoValue::kMarkBit);
        s->setRefCount(0);
        s->setGCRoot(0);
        OvoDeferRelease(s);
        if (s->str.GetLength()) s->str.Delete(0, 0);
        if (text && *text) s->str = text;
        return s;
    }
    return new OvoString(text);
}

void OvoString::Destroy() {
    if (str.GetCapacity() > kKeepCapacity) str.Clear();
    mpNext = StringPool::spFirstFree;
    StringPool::spFirstFree = this;
}

// --- the pool ---------------------------------------------------------------------------------

bool StringPool::Initialize(int buckets) {
    for (int i = 0; i < SC_LAST; ++i) saConstant[i].InitFromBuffer(&sStringPoolData[i]);
    if (buckets <= 0 || !gpNonGCPoolManager) return false;
    spPool = static_cast<OvoString**>(gpNonGCPoolManager->Allocate(uint32_t(buckets) * sizeof(OvoString*)));
    if (!spPool) return false;
    std::memset(spPool, 0, size_t(buckets) * sizeof(OvoString*));
    spPoolSize = buckets;
    return true;
}

void StringPool::Teardown() {
    bool any = false;
    for (int b = 0; b < spPoolSize; ++b) {
        while (OvoString* s = spPool[b]) {
            spPool[b] = s->mpNext;
            s->mpNext = nullptr;
            s->Release();
            any = true;
        }
    }
    if (any) OvoReleaseDeferredValues();
    if (spPool) gpNonGCPoolManager->Deallocate(spPool, uint32_t(spPoolSize) * sizeof(OvoString*));
    spPool = nullptr;
    spPoolSize = 0;
    for (QeStringC& s : saConstant) s.Clear();
}

const QeStringC* StringPool::GetString(StringCode code) {
    if (code < SC_FIRST || code >= SC_LAST) return nullptr;
    return &saConstant[code];
}

OvoString* StringPool::GetFromPool(const char* text) {
    if (!spPool) return nullptr;
    const uint16_t h = QeStringC::CalculateHashValue(text ? text : "");
    OvoString** chain = &spPool[h % spPoolSize];
    for (OvoString* s = *chain; s; s = s->mpNext) {
        if (s->str.GetHashValue() == h && s->str == (text ? text : "")) {
            s->incGCRoot();
            return s;
        }
    }
    OvoString* s = OvoString::Create(text);
    if (!s) return nullptr;
    s->str.UpdateHashValue();
    s->mpNext = *chain;
    *chain = s;
    s->AddRef();
    s->setGCRoot(1);
    return s;
}

void StringPool::RemoveFromPool(OvoString* value) {
    const uint32_t root = value->getGCRoot();
    if (root == OvoValue::kRootMax) return;
    value->decGCRoot();
    if (root != 1 || !spPool) return;
    for (OvoString** link = &spPool[value->str.GetHashValue() % spPoolSize]; *link; link = &(*link)->mpNext) {
        if (*link == value) {
            *link = value->mpNext;
            value->mpNext = nullptr;
            value->Release();
            return;
        }
    }
}

void StringPool::ClearTemporaryPool() {
    while (OvoString* s = spFirstFree) {
        spFirstFree = s->mpNext;
        s->DestroyGCPointers();
        delete s;
    }
}
