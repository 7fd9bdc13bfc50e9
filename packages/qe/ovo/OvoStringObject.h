#pragma once
// The String object the String constructor makes: a plain object wrapping one string value.

#include "ovo/OvoObjects.h"
#include "ovo/StringPool.h"

class OvoStringObject : public OvoObject {
public:
    explicit OvoStringObject(OvoString* value);
    static OvoStringObject* Create(OvoString* value);
    ~OvoStringObject() override;
    // The wrapped string's members first, then those of a plain object.
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    void DestroyGCPointers() override;
    static bool Initialize();  // lets OvoValue reach the wrapped string

    OvoString* mpStringObject = nullptr;
};
