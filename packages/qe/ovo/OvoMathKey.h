#pragma once
// The Math and Key singletons scripts reach through their special names. Math's members are
// native methods; Key's are constants and methods that read the input word being handled.

#include <cstdint>

#include "ovo/OvoObjects.h"

class OvoMathObj : public OvoObject {
public:
    OvoMathObj() : OvoObject(OvoVFT_Math, 8) {}
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    static void CleanNativeFunctions();
};

class OvoKey : public OvoObject {
public:
    OvoKey() : OvoObject(OvoVFT_Key, 8) {}
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    static void CleanNativeFunctions();
    // The key code of an input word: capitals for letters, the key codes of the button types
    // below 20 (-1 where none), the type itself otherwise.
    static int32_t KeyCodeOf(uint32_t word);
    static int32_t AsciiOf(uint32_t word);
};

// Made at start-up as permanent roots in gpGlobalMathObject and gpGlobalKeyObject.
bool OvoMathKeyInitialize();
void OvoMathKeyShutdown();
