// The members every string answers (length and the String methods) and the String object.
// Positions count UTF-8 characters, except in lastIndexOf, which works in bytes.

#include <cstring>
#include <initializer_list>
#include <new>

#include "ovo/OvoArray.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoStringObject.h"
#include "ovo/StringPool.h"

namespace {

constexpr int kNoEnd = 9999999;

OvoNativeFunction* psMethod_charAt = nullptr;
OvoNativeFunction* psMethod_charCodeAt = nullptr;
OvoNativeFunction* psMethod_concat = nullptr;
OvoNativeFunction* psMethod_fromCharCode = nullptr;
OvoNativeFunction* psMethod_indexOf = nullptr;
OvoNativeFunction* psMethod_lastIndexOf = nullptr;
OvoNativeFunction* psMethod_slice = nullptr;
OvoNativeFunction* psMethod_split = nullptr;
OvoNativeFunction* psMethod_substr = nullptr;
OvoNativeFunction* psMethod_substring = nullptr;
OvoNativeFunction* psMethod_toLowerCase = nullptr;
OvoNativeFunction* psMethod_toUpperCase = nullptr;

OvoValue* Arg(int i) {
    OvoValue* v = OvoInterp::Peek(i);
    return v ? v : gpUndefinedValue;
}

// The text of any this value.
QeStringC TextOf(OvoValue* self) {
    QeStringC text;
    if (self) self->toString(text);
    return text;
}

// The string inside a string value or String object; any other value gives its text.
QeStringC OwnText(OvoValue* self) {
    if (OvoString* s = self && self->getIsDefined() ? self->c_string() : nullptr) return s->str;
    return TextOf(self);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Characters from start to end of a text of count characters (both already in range).
OvoValue* Range(const QeStringC& text, int start, int end) {
    return OvoString::Create(end > start ? text.UTF8_Mid(start, end - start).c_str() : "");
}

OvoValue* CharAt(OvoValue* self, int argCount, bool code) {
    if (argCount < 1) return gpUndefinedValue;  // no position given
    const QeStringC text = OwnText(self);
    const int i = Arg(0)->toInteger();
    if (i < 0) return gpUndefinedValue;
    const char* p = text.UTF8_GetBuffer(i);
    if (!p) return gpUndefinedValue;
    if (!code) return OvoString::Create(text.UTF8_Mid(i, 1).c_str());
    QeStringC digits;
    digits.Format("%d", int(QeStringC::UTF8_GetCharacter(p)));
    return OvoString::Create(digits.c_str());
}

OvoValue* Method_charAt(OvoValue* self, int argCount) { return CharAt(self, argCount, false); }
OvoValue* Method_charCodeAt(OvoValue* self, int argCount) { return CharAt(self, argCount, true); }

OvoValue* Method_concat(OvoValue* self, int argCount) {
    QeStringC text = TextOf(self);
    for (int k = 0; k < argCount; ++k)
        if (!Arg(k)->Append_ToString(text)) break;
    return OvoString::Create(text.c_str());
}

OvoValue* Method_fromCharCode(OvoValue*, int argCount) {
    QeStringC text;
    for (int k = 0; k < argCount; ++k) {
        const uint32_t c = uint32_t(Arg(k)->toInteger());
        if (c == 0 || c > 0x10FFFF) continue;  // no character: a zero would end the text
        char buffer[5] = {};
        QeStringC::UTF8_SetCharacter(buffer, c);
        if (!text.Append(buffer)) break;
    }
    return OvoString::Create(text.c_str());
}

OvoValue* Method_indexOf(OvoValue* self, int argCount) {
    if (argCount < 1) return gpUndefinedValue;
    const QeStringC text = TextOf(self);
    QeStringC search;
    Arg(0)->toString(search);
    int start = 0;
    if (argCount == 2) {
        start = Arg(1)->toInteger();
        if (start < 0) start = 0;
    }
    const char* from = text.UTF8_GetBuffer(start);
    if (!from || !*from) return OvoInteger::Create(-1);
    return OvoInteger::Create(text.UTF8_Find(search.c_str(), start));
}

OvoValue* Method_lastIndexOf(OvoValue* self, int argCount) {
    if (argCount < 1) return gpUndefinedValue;
    const QeStringC text = TextOf(self);
    QeStringC search;
    Arg(0)->toString(search);
    const int start = argCount > 1 ? Arg(1)->toInteger() : text.GetLength();
    return OvoInteger::Create(start < 0 ? -1 : text.LastIndexOf(search.c_str(), start));
}

OvoValue* Method_slice(OvoValue* self, int argCount) {
    if (argCount < 1) return gpUndefinedValue;
    const QeStringC text = TextOf(self);
    const int count = text.UTF8_Size();
    int start = Arg(0)->toInteger();
    int end = argCount > 1 ? Arg(1)->toInteger() : kNoEnd;
    if (start < 0) start += count;
    if (end < 0) end += count;
    return Range(text, Clamp(start, 0, count), Clamp(end, 0, count));
}

OvoValue* Method_substr(OvoValue* self, int argCount) {
    if (argCount < 1) return gpUndefinedValue;
    const QeStringC text = TextOf(self);
    const int count = text.UTF8_Size();
    int start = Arg(0)->toInteger();
    int length = argCount > 1 ? Arg(1)->toInteger() : kNoEnd;
    if (start < 0) {
        start += count;
        if (start < 0) {
            length += start;
            start = 0;
        }
    }
    if (length <= 0 || start >= count) return OvoString::Create("");
    return OvoString::Create(text.UTF8_Mid(start, length).c_str());
}

OvoValue* Method_substring(OvoValue* self, int argCount) {
    if (argCount < 1) return gpUndefinedValue;
    const QeStringC text = TextOf(self);
    const int count = text.UTF8_Size();
    int start = Arg(0)->toInteger();
    int end = argCount > 1 ? Arg(1)->toInteger() : kNoEnd;
    auto order = [&] {
        if (end < start) {
            const int t = start;
            start = end;
            end = t;
        }
    };
    order();
    if (start < 0) start = 0;
    if (end < 0) end = 0;
    order();
    return Range(text, Clamp(start, 0, count), Clamp(end, 0, count));
}

OvoValue* Method_split(OvoValue* self, int argCount) {
    OvoArray* result = OvoArray::Create();
    if (!result) return nullptr;
    if (argCount < 1) {
        result->push(self ? self : gpUndefinedValue);
        return result;
    }
    QeStringC separator;
    Arg(0)->toString(separator);
    const int limit = argCount > 1 ? Arg(1)->toInteger() : 999999;
    const QeStringC text = OwnText(self);
    const char* p = text.c_str();
    if (separator.GetLength() == 0) {
        for (int n = 0; n < limit && *p; ++n) {
            uint32_t c;
            const char* next = QeStringC::UTF8_ReadCharacter(p, &c);
            QeStringC one;
            one.Append(p, int(next - p));
            if (!result->push(OvoString::Create(one.c_str()))) break;
            p = next;
        }
        return result;
    }
    int pos = 0;
    for (int count = 0; count < limit; ++count) {
        const int m = pos < text.GetLength() ? text.Find(separator.c_str(), pos) : -1;
        if (m < 0) {
            result->push(OvoString::Create(text.c_str() + (pos < text.GetLength() ? pos : text.GetLength())));
            break;
        }
        if (!result->push(OvoString::Create(text.Mid(pos, m - pos).c_str()))) break;
        pos = m + separator.GetLength();
    }
    return result;
}

OvoValue* CaseFolded(OvoValue* self, bool upper) {
    QeStringC text = TextOf(self);
    if (upper) text.UTF8_MakeUpper();
    else text.UTF8_MakeLower();
    return OvoString::Create(text.c_str());
}

OvoValue* Method_toLowerCase(OvoValue* self, int) { return CaseFolded(self, false); }
OvoValue* Method_toUpperCase(OvoValue* self, int) { return CaseFolded(self, true); }

OvoString* WrappedString(OvoValue* value) { return static_cast<OvoStringObject*>(value)->mpStringObject; }

}  // namespace

OvoValue* OvoString::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!self || !name) return nullptr;
    switch (StringMembersIndex::Code(name->c_str())) {
        case kStr_length: return OvoInteger::Create(TextOf(self).UTF8_Size());
        case kStr_charAt: return OvoNativeFunction::Shared(psMethod_charAt, Method_charAt);
        case kStr_charCodeAt: return OvoNativeFunction::Shared(psMethod_charCodeAt, Method_charCodeAt);
        case kStr_concat: return OvoNativeFunction::Shared(psMethod_concat, Method_concat);
        case kStr_fromCharCode: return OvoNativeFunction::Shared(psMethod_fromCharCode, Method_fromCharCode);
        case kStr_indexOf: return OvoNativeFunction::Shared(psMethod_indexOf, Method_indexOf);
        case kStr_lastIndexOf: return OvoNativeFunction::Shared(psMethod_lastIndexOf, Method_lastIndexOf);
        case kStr_slice: return OvoNativeFunction::Shared(psMethod_slice, Method_slice);
        case kStr_split: return OvoNativeFunction::Shared(psMethod_split, Method_split);
        case kStr_substr: return OvoNativeFunction::Shared(psMethod_substr, Method_substr);
        case kStr_substring: return OvoNativeFunction::Shared(psMethod_substring, Method_substring);
        case kStr_toLowerCase: return OvoNativeFunction::Shared(psMethod_toLowerCase, Method_toLowerCase);
        case kStr_toUpperCase: return OvoNativeFunction::Shared(psMethod_toUpperCase, Method_toUpperCase);
        default: return nullptr;
    }
}

void OvoString::CleanNativeFunctions() {
    for (OvoNativeFunction** slot : {&psMethod_charAt, &psMethod_charCodeAt, &psMethod_concat, &psMethod_fromCharCode,
                                     &psMethod_indexOf, &psMethod_lastIndexOf, &psMethod_slice, &psMethod_split,
                                     &psMethod_substr, &psMethod_substring, &psMethod_toLowerCase,
                                     &psMethod_toUpperCase})
        OvoNativeFunction::ReleaseShared(*slot);
}

// --- the String object ------------------------------------------------------------------------

OvoStringObject::OvoStringObject(OvoString* value) : OvoObject(OvoVFT_StringObject, 8), mpStringObject(value) {
    if (value) value->AddRef();
}

OvoStringObject* OvoStringObject::Create(OvoString* value) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_StringObject, sizeof(OvoStringObject));
    return memory ? ::new (memory) OvoStringObject(value) : nullptr;
}

OvoStringObject::~OvoStringObject() { OvoStringObject::DestroyGCPointers(); }

void OvoStringObject::DestroyGCPointers() {
    OvoString* s = mpStringObject;
    mpStringObject = nullptr;
    if (s) s->Release();
    OvoObject::DestroyGCPointers();
}

OvoValue* OvoStringObject::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (mpStringObject)
        if (OvoValue* v = mpStringObject->objectMemberLookup(self, name)) return v;
    return OvoObject::objectMemberLookup(self, name);
}

bool OvoStringObject::Initialize() {
    OvoValue::spfnStringObjectValue = WrappedString;
    return true;
}
