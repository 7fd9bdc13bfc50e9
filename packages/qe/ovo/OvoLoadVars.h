#pragma once
// The script classes the object constructor makes by name besides the built-in containers:
// LoadVars (variables exchanged with the host, synchronously), Error (a message and a name),
// Date (an object of its own kind that keeps nothing) and XML (an empty object: this runtime
// parses nothing).

#include <cstdint>

#include "ovo/OvoObjects.h"
#include "ovo/QeStringC.h"

class OvoLoadVars : public OvoObject {
public:
    OvoLoadVars() : OvoObject(OvoVFT_LoadVars, 8) {}
    static OvoLoadVars* Create();  // null when the pool is out
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    static void CleanNativeFunctions();  // at shutdown

    int32_t iIsLoaded = 0;  // the last load or sendAndLoad asked for its variables
};

class OvoError : public OvoObject {
public:
    OvoError() : OvoObject(OvoVFT_Error, 8), msMessage("Error"), msName("Error") {}
    // No argument: message "Error"; otherwise the first argument's text. The name is "Error".
    static OvoError* Create(OvoValue* message);
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
    static void CleanNativeFunctions();  // at shutdown

    QeStringC msMessage;
    QeStringC msName;
};

class OvoDate : public OvoObject {
public:
    OvoDate() : OvoObject(OvoVFT_Date, 8) {}
    static OvoDate* Create();  // null when the pool is out
};

// What `new MovieClip()` makes: an object of the movie-clip kind with no fields of its own (it is
// no clip: nothing places or draws it).
class OvoMovieClip : public OvoObject {
public:
    OvoMovieClip() : OvoObject(OvoVFT_MovieClip, 8) {}
    static OvoMovieClip* Create();  // null when the pool is out
};

class OvoXmlNode : public OvoObject {
public:
    explicit OvoXmlNode(uint8_t kind = OvoVFT_XmlNode) : OvoObject(kind, 8) {}
};

class OvoXml : public OvoXmlNode {
public:
    static OvoXml* Create();  // whatever the constructor was given: nothing is parsed
};
