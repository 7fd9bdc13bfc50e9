#pragma once
// Script strings (`OvoString`, recycled through a free list), the fixed vocabulary of 106 names
// the runtime reaches by code, and the interning table that gives each constant string of the
// loaded movies one shared value.

#include <cstdint>

#include "ovo/OvoValue.h"
#include "ovo/QeStringC.h"

enum StringCode : int {
    SC_FIRST = 0,
    SC___proto__ = 0,
    SC__alpha = 1,
    SC__currentframe = 2,
    SC__down = 3,
    SC__droptarget = 4,
    SC__focusrect = 5,
    SC__framesloaded = 6,
    SC__global = 7,
    SC__height = 8,
    SC__highquality = 9,
    SC__left = 10,
    SC__name = 11,
    SC__quality = 12,
    SC__right = 13,
    SC__rotation = 14,
    SC__soundbuftime = 15,
    SC__target = 16,
    SC__totalframes = 17,
    SC__type = 18,
    SC__up = 19,
    SC__url = 20,
    SC__visible = 21,
    SC__width = 22,
    SC__x = 23,
    SC__xmouse = 24,
    SC__xscale = 25,
    SC__y = 26,
    SC__ymouse = 27,
    SC__yscale = 28,
    SC_aa = 29,
    SC_ab = 30,
    SC_Array = 31,
    SC_ba = 32,
    SC_bb = 33,
    SC_Boolean = 34,
    SC_center = 35,
    SC_Color = 36,
    SC_controller = 37,
    SC_Date = 38,
    SC_Error = 39,
    SC_false = 40,
    SC_Function = 41,
    SC_ga = 42,
    SC_gb = 43,
    SC_getRGB = 44,
    SC_getTransform = 45,
    SC_left = 46,
    SC_LoadVars = 47,
    SC_MovieClip = 48,
    SC_none = 49,
    SC_null = 50,
    SC_Number = 51,
    SC_Object = 52,
    SC_onData = 53,
    SC_onDragOut = 54,
    SC_onDragOver = 55,
    SC_onEnterFrame = 56,
    SC_onKeyDown = 57,
    SC_onKeyUp = 58,
    SC_onLoad = 59,
    SC_onMouseDown = 60,
    SC_onMouseMove = 61,
    SC_onMouseUp = 62,
    SC_onMouseWheel = 63,
    SC_onPress = 64,
    SC_onRelease = 65,
    SC_onReleaseOutside = 66,
    SC_onRollOut = 67,
    SC_onRollOver = 68,
    SC_onUnload = 69,
    SC_prototype = 70,
    SC_ra = 71,
    SC_rb = 72,
    SC_right = 73,
    SC_setRGB = 74,
    SC_setTransform = 75,
    SC_Sound = 76,
    SC_String = 77,
    SC_super = 78,
    SC_TextFormat = 79,
    SC_this = 80,
    SC_true = 81,
    SC_Undefined = 82,
    SC_xMax = 83,
    SC_xMin = 84,
    SC_XML = 85,
    SC_yMax = 86,
    SC_yMin = 87,
    SC__xrotation = 88,
    SC__yrotation = 89,
    SC__z = 90,
    SC_filters = 91,
    SC_BlendNormal = 92,
    SC_BlendLayer = 93,
    SC_BlendMultiply = 94,
    SC_BlendScreen = 95,
    SC_BlendLighten = 96,
    SC_BlendDarken = 97,
    SC_BlendDifference = 98,
    SC_BlendAdd = 99,
    SC_BlendSubtract = 100,
    SC_BlendInvert = 101,
    SC_BlendAlpha = 102,
    SC_BlendErase = 103,
    SC_BlendOverlay = 104,
    SC_BlendHardlight = 105,
    SC_LAST = 106,
};

// The vocabulary's buffers in static storage, laid out as counted strings.
extern DebugDataC sStringPoolData[SC_LAST];

class OvoString : public OvoValueNoGC {
public:
    explicit OvoString(const char* text);
    ~OvoString() override;

    static OvoString* Create(const char* text);  // count 0, in the release vector; null when out
    static OvoString* Create() { return Create(nullptr); }
    void Destroy();  // to the front of the free list
    void DeleteThis() override { Destroy(); }
    void ForceDelete() override { Destroy(); }
    // length and the String methods; strings have no index members and no other members.
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    static void CleanNativeFunctions();

    QeStringC str;
    OvoString* mpNext = nullptr;  // the free list and the pool's chains

    // A buffer of more capacity than this is let go when the value goes on the free list.
    static constexpr int kKeepCapacity = 33;
};

class StringPool {
public:
    static bool Initialize(int buckets);  // false when the bucket array could not be made
    static void Teardown();
    static const QeStringC* GetString(StringCode code);
    static OvoString* GetFromPool(const char* text);  // the interned value; null when out
    static void RemoveFromPool(OvoString* value);
    static void ClearTemporaryPool();  // frees the string values on the free list

    // All under the runtime lock.
    static QeStringC saConstant[SC_LAST];
    static OvoString** spPool;
    static int spPoolSize;
    static OvoString* spFirstFree;
};
