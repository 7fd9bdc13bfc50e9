#include "ovo/OvoLoadVars.h"

#include <initializer_list>
#include <new>

#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"

namespace {

enum LoadVarsMember : int32_t {
    kLV_load = 1, kLV_send, kLV_sendAndLoad, kLV_getBytesTotal, kLV_getBytesLoaded, kLV_loaded, kLV_toString,
    kLV_contentType,
};
constexpr int kBytesOfLoadVars = 3;  // what the host is told the byte count is asked for

OvoNativeFunction* psMethod_load = nullptr;
OvoNativeFunction* psMethod_send = nullptr;
OvoNativeFunction* psMethod_sendAndLoad = nullptr;
OvoNativeFunction* psMethod_getBytesTotal = nullptr;
OvoNativeFunction* psMethod_getBytesLoaded = nullptr;
OvoNativeFunction* psMethod_toString = nullptr;
OvoNativeFunction* psMethod_errorToString = nullptr;

OvoValue* Arg(int argCount, int i) { return i < argCount ? OvoInterp::Peek(i) : nullptr; }

QeStringC TextOf(OvoValue* v) {
    QeStringC out;
    if (v) v->toString(out);
    return out;
}

OvoValue* Bool(bool b) {
    OvoValue* v = OvoBoolean::Create(b);
    return v ? v : gpUndefinedValue;
}

OvoValue* NewString(const char* text) {
    OvoValue* v = OvoString::Create(text);
    return v ? v : gpUndefinedValue;
}

OvoLoadVars* LoadVarsOf(OvoValue* self) {
    return self && self->getType() == OvoVFT_LoadVars ? static_cast<OvoLoadVars*>(self) : nullptr;
}

// The object's own members go before a load; its __proto__ and prototype are fields of the
// table and stay.
void ClearMembers(OvoNativeHash* table) {
    for (int n = table->GetCount(); n > 0; --n) {
        const OvoHashItem* item = table->GetFirstItem();
        if (!item) break;
        table->Unset(QeStringC(item->Key));
    }
}

QeStringC Encoded(OvoValue* self) {
    QeStringC body;
    if (self) self->urlEncode(body);
    return body;
}

OvoValue* Method_load(OvoValue* self, int n) {
    OvoLoadVars* lv = LoadVarsOf(self);
    if (!lv) return Bool(false);
    lv->iIsLoaded = 0;
    OvoNativeHash* table = lv->GetNativeHashVirtual();
    if (n != 1 || !table) return Bool(false);
    const QeStringC url = TextOf(Arg(n, 0));
    ClearMembers(table);
    gOvoActionInterpreter.loadVariables(lv, nullptr, url.c_str());
    lv->iIsLoaded = 1;
    return Bool(true);
}

OvoValue* Method_send(OvoValue* self, int n) {
    if (n < 1 || n > 3) return Bool(false);
    const QeStringC url = TextOf(Arg(n, 0)), target = TextOf(Arg(n, 1)), method = TextOf(Arg(n, 2));
    const QeStringC body = Encoded(self);
    if (gOvoFuncs.pfnSendVariables) gOvoFuncs.pfnSendVariables(url.c_str(), method.c_str(), target.c_str(), body.c_str(), 0);
    return Bool(true);
}

// Without a target object there is nowhere for the reply to go: nothing is sent or loaded.
OvoValue* Method_sendAndLoad(OvoValue* self, int n) {
    OvoLoadVars* lv = LoadVarsOf(self);
    if (!lv) return Bool(false);
    lv->iIsLoaded = 0;
    if (n < 2 || n > 3) return Bool(false);
    OvoValue* target = Arg(n, 1);
    const QeStringC url = TextOf(Arg(n, 0)), method = TextOf(Arg(n, 2));
    const QeStringC body = Encoded(self);
    if (gOvoFuncs.pfnSendVariables) gOvoFuncs.pfnSendVariables(url.c_str(), method.c_str(), "", body.c_str(), 1);
    OvoNativeHash* table = lv->GetNativeHashVirtual();
    if (!table) return Bool(false);
    target->AddRef();  // the sender's members may be all that holds it
    ClearMembers(table);
    gOvoActionInterpreter.loadVariables(target, nullptr, nullptr);
    target->Release();
    lv->iIsLoaded = 1;
    return Bool(true);
}

OvoValue* Bytes(uint32_t (*ask)(const char*, int)) {
    OvoValue* v = OvoFloat::Create(ask ? float(ask(nullptr, kBytesOfLoadVars)) : 0.0f);
    return v ? v : gpUndefinedValue;
}
OvoValue* Method_getBytesTotal(OvoValue*, int) { return Bytes(gOvoFuncs.pfnGetBytesTotal); }
OvoValue* Method_getBytesLoaded(OvoValue*, int) { return Bytes(gOvoFuncs.pfnGetBytesLoaded); }

OvoValue* Method_toString(OvoValue* self, int) { return NewString(Encoded(self).c_str()); }

}  // namespace

OvoLoadVars* OvoLoadVars::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_LoadVars, sizeof(OvoLoadVars));
    return memory ? ::new (memory) OvoLoadVars() : nullptr;
}

OvoValue* OvoLoadVars::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!self || !name) return nullptr;
    switch (LoadVarsMembersIndex::Code(name->c_str())) {
        case kLV_load: return OvoNativeFunction::Shared(psMethod_load, Method_load);
        case kLV_send: return OvoNativeFunction::Shared(psMethod_send, Method_send);
        case kLV_sendAndLoad: return OvoNativeFunction::Shared(psMethod_sendAndLoad, Method_sendAndLoad);
        case kLV_getBytesTotal: return OvoNativeFunction::Shared(psMethod_getBytesTotal, Method_getBytesTotal);
        case kLV_getBytesLoaded: return OvoNativeFunction::Shared(psMethod_getBytesLoaded, Method_getBytesLoaded);
        case kLV_toString: return OvoNativeFunction::Shared(psMethod_toString, Method_toString);
        case kLV_loaded: return Bool(iIsLoaded != 0);
        case kLV_contentType: return NewString("application/x-www-form-urlencoded");
        default: return nullptr;
    }
}

void OvoLoadVars::CleanNativeFunctions() {
    for (OvoNativeFunction** slot : {&psMethod_load, &psMethod_send, &psMethod_sendAndLoad, &psMethod_getBytesTotal,
                                     &psMethod_getBytesLoaded, &psMethod_toString})
        OvoNativeFunction::ReleaseShared(*slot);
}

OvoDate* OvoDate::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Date, sizeof(OvoDate));
    return memory ? ::new (memory) OvoDate() : nullptr;
}

OvoMovieClip* OvoMovieClip::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_MovieClip, sizeof(OvoMovieClip));
    return memory ? ::new (memory) OvoMovieClip() : nullptr;
}

OvoError* OvoError::Create(OvoValue* message) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Error, sizeof(OvoError));
    OvoError* e = memory ? ::new (memory) OvoError() : nullptr;
    if (e && message) message->toString(e->msMessage);
    return e;
}

OvoValue* OvoError::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!self || !name) return nullptr;
    if (*name == "message") return NewString(msMessage.c_str());
    if (*name == "name") return NewString(msName.c_str());
    if (*name == "toString") return OvoNativeFunction::Shared(psMethod_errorToString, Method_toString);
    return nullptr;
}

int OvoError::objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) {
    if (!self || !name) return 0;
    QeStringC* field = *name == "message" ? &msMessage : *name == "name" ? &msName : nullptr;
    if (!field) return 0;
    *field = TextOf(value);
    return 1;
}

void OvoError::CleanNativeFunctions() { OvoNativeFunction::ReleaseShared(psMethod_errorToString); }

OvoXml* OvoXml::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_XmlNode, sizeof(OvoXml));
    return memory ? ::new (memory) OvoXml() : nullptr;
}
