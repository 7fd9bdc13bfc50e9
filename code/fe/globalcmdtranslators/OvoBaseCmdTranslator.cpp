#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#include <string>

#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "scaffold/HashName.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

namespace {

// The shared text of GetStringParam. Room for common texts is kept from the start, so that a
// short text never moves the buffer another caller still points into.
std::string& SharedString() {
    static std::string text = [] {
        std::string s;
        s.reserve(256);
        return s;
    }();
    return text;
}

}  // namespace

OvoBaseCmdTranslator::OvoBaseCmdTranslator(const char* name) : OvoExtObject(kHashCapacity) {
    zt::core::stdc::Snprintf(mTranslatorName, sizeof mTranslatorName, "%s", name ? name : "");
    mTranslatorHash = GetHashValue32(mTranslatorName);
}

int32_t OvoBaseCmdTranslator::GetIntParam(int i) {
    const OvoValue* v = GetParam(i);
    return v ? v->toInteger() : 0;
}

float OvoBaseCmdTranslator::GetFloatParam(int i) {
    const OvoValue* v = GetParam(i);
    return v ? v->toFloat() : 0.0f;
}

bool OvoBaseCmdTranslator::GetBoolParam(int i) {
    const OvoValue* v = GetParam(i);
    return v ? v->toBool() : false;
}

const char* OvoBaseCmdTranslator::GetStringParam(int i) {
    std::string& shared = SharedString();
    shared.clear();
    if (const OvoValue* v = GetParam(i)) {
        QeStringC text;
        v->toString(text);
        if (text.c_str()) shared.assign(text.c_str());
    }
    return shared.c_str();
}

int32_t OvoBaseCmdTranslator::GetParamType(int i) {
    const OvoValue* v = GetParam(i);  // null for absent and undefined arguments
    if (!v) return kParamOther;
    switch (v->getType()) {
        case OvoVFT_Integer: return kParamInt;
        case OvoVFT_Float: return kParamFloat;
        case OvoVFT_Boolean: return kParamBool;
        default: return v->isString() ? kParamString : kParamOther;
    }
}

void OvoBaseCmdTranslator::AddReturnParam(OvoValue* object, const char* name, const char* value) {
    SetVariable(object, name, OvoValueFactory::CreateString(value ? value : ""));
}

void OvoBaseCmdTranslator::AddReturnParam(OvoValue* object, const char* name, int32_t value) {
    SetVariable(object, name, OvoValueFactory::CreateInteger(value));
}

void OvoBaseCmdTranslator::AddReturnParam(OvoValue* object, const char* name, bool value) {
    SetVariable(object, name, OvoValueFactory::CreateBoolean(value ? 1 : 0));
}

void OvoBaseCmdTranslator::AddReturnParam(OvoValue* object, const char* name, float value) {
    SetVariable(object, name, OvoValueFactory::CreateFloat(value));
}

bool OvoBaseCmdTranslator::AddMethod(const char* name, OvoNativeFn method) {
    OvoNativeFunction* fn = CreateNewOvoFunction(method);
    if (!fn || !SetFunction(name, fn)) return false;
    ++mMethods;
    return true;
}

}  // namespace Vyk::FE
