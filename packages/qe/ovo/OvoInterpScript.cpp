// Handlers of the naming and calling instructions: paths, variables, members, locals, calls,
// constructors, function definitions, with and targets, enumeration, clip names, class
// relations and exceptions.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoClipMethods.h"
#include "ovo/OvoGlobalFunctions.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoLoadVars.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRand.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoStringObject.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextFormat.h"
#include "ovo/OvoTimeline.h"
#include "ovo/OvoValueVector.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "ztcore/ConsoleAddress.h"

namespace {

using Ctx = OvoActionInterpreter::LocalContextT;
using I = OvoActionInterpreter;

constexpr int kSegmentMax = 255;  // bytes of one path segment

bool Defined(const OvoValue* v) { return v && v->getIsDefined(); }
bool IsStr(const OvoValue* v) { return v->getType() == OvoVFT_StringValue; }
bool IsNumber(const OvoValue* v) {
    return Defined(v) && (v->getType() == OvoVFT_Integer || v->getType() == OvoVFT_Float);
}
OvoNativeHash* HashOf(OvoValue* v) { return v ? v->GetNativeHashVirtual() : nullptr; }
bool HasTable(const OvoValue* v) { return v && v->ContainsNativeHashVirtual(); }
bool IsClip(const OvoValue* v) { return OvoIsClip(v); }
template <typename T> T* Addr(uint32_t a) { return static_cast<T*>(zt::core::FromConsoleAddress(a)); }

QeStringC Text(const OvoValue* v) {
    QeStringC t;
    v->toString(t);
    return t;
}

int CharTypeOf(OvoValue* v) {
    if (!v || (v->getType() != OvoVFT_CharacterInstHandle && v->getType() != OvoVFT_CIHNone)) return -1;
    OvoCharacterInst* inst = v->c_cih()->mpCharacterInst;
    return inst && inst->mpCharacter ? int(uint32_t(inst->mpCharacter->eType)) : -1;
}

OvoScriptFunctionBase* RunningFunction(I* in) { return in->mpCurrentFunction; }
OvoValue* ContextOf(Ctx* c) { return c->pCurrentContext ? static_cast<OvoValue*>(c->pCurrentContext) : gpUndefinedValue; }

void FlushIfEmpty() {
    if (OvoInterp::Depth() == 0 && gpValuesToRelease && gpValuesToRelease->GetNumValues() > 0) OvoReleaseDeferredValues();
}

// --- function definition sites ----------------------------------------------------------------

// The native record of one definition in an image. The image's record keeps the 32-bit form.
struct FunctionSite {
    OvoDefineFunctionRecord r1;
    OvoDefineFunction2Record r2;
    std::vector<const char*> names;
    std::vector<OvoRegisterParam> params;
};
std::unordered_map<const uint8_t*, std::unique_ptr<FunctionSite>>& Sites() {
    static std::unordered_map<const uint8_t*, std::unique_ptr<FunctionSite>> sites;
    return sites;
}

}  // namespace

void OvoForgetFunctionSite(const uint8_t* record) { Sites().erase(record); }
void OvoForgetAllFunctionSites() { Sites().clear(); }

// --- paths ------------------------------------------------------------------------------------

int OvoActionInterpreter::getContext(OvoValue* context, OvoValue* with, const QeStringC& path, OvoValue*& object,
                                     QeStringC& leaf) {
    const char* s = path.c_str();
    const int len = path.GetLength();
    bool fast = !with;
    for (int i = 0; fast && i < len; ++i) {
        const uint8_t b = uint8_t(s[i]);
        if (b < 0x30 || b >= 0x80 || b == ':') fast = false;
    }
    if (fast) {
        object = context;
        leaf = path;
        return 0;
    }
    int result = 0;
    int i = 0;
    object = context;
    if (len > 0 && s[0] == '/') {
        object = _OvoGetAnimationAtLevel(0);
        result = 1;
        i = 1;
    }
    char segment[kSegmentMax + 1];
    int n = 0;
    bool tooLong = false;
    auto lookup = [&](OvoValue* from) -> OvoValue* {
        if (tooLong || !from) return nullptr;
        segment[n] = 0;
        const QeStringC key(segment);
        return from->findChild(&key, with, false);
    };
    for (; i < len; ++i) {
        const char ch = s[i];
        if (ch == '.' && i + 1 < len && s[i + 1] == '.') {
            if (n + 2 > kSegmentMax) tooLong = true; else { segment[n++] = '.'; segment[n++] = '.'; }
            ++i;
            continue;
        }
        if (ch == '.') {
            if (i + 1 == len) {
                object = nullptr;
                leaf = "";
                return result;
            }
            OvoValue* found = lookup(object);
            if (!found) {
                object = nullptr;
                leaf = "";
                return result;
            }
            object = found;
            n = 0;
            with = nullptr;
            continue;
        }
        if (ch == ':') {
            if (OvoValue* found = lookup(object)) {
                object = found;
                leaf = s + i + 1;
                return result;
            }
            n = 0;
            tooLong = false;
            with = nullptr;
            continue;
        }
        if (n >= kSegmentMax) tooLong = true; else segment[n++] = ch;
    }
    if (tooLong) {
        object = nullptr;
        leaf = "";
        return result;
    }
    segment[n] = 0;
    leaf = segment;
    if (with) object = with;
    return result;
}

OvoValue* OvoActionInterpreter::getVariable(OvoValue* context, OvoValue* with, const QeStringC& name, bool a, bool s,
                                            bool d) {
    if (context == gpUndefinedCIH) return gpUndefinedValue;
    if (name.GetLength() > 0 && name.c_str()[0] == '$') {
        OvoString* text = OvoString::Create(name.c_str());
        return text ? static_cast<OvoValue*>(text) : gpUndefinedValue;
    }
    OvoValue* object = context;
    QeStringC leaf;
    int absolute = 0;
    if (d) {
        leaf = name;
    } else {
        absolute = getContext(context, with, name, object, leaf);
    }
    if (leaf.GetLength() == 0) return object ? object : gpUndefinedValue;
    if (absolute && object) {
        if (OvoValue* v = object->findChild(&leaf, with, false)) return v;
    }
    OvoScriptFunctionBase* fn = RunningFunction(this);
    if (s && fn) {
        if (OvoValue* v = fn->GetInScopeChain(leaf)) return v;
    }
    if (!object || !object->getIsDefined()) {
        return with ? getVariable(context, nullptr, name, a, true, false) : gpUndefinedValue;
    }
    if (OvoValue* v = object->objectMemberLookup(object, &leaf)) return v;
    OvoValue* v = a && d ? object->findChild(&leaf, object, true) : object->findChild(&leaf, with, false);
    if (v) return v;
    if (with) return getVariable(context, nullptr, name, a, true, false);
    if (!IsClip(object) && fn && !d && fn->mpParentAnim) {
        if (OvoNativeHash* h = HashOf(fn->mpParentAnim))
            if (OvoValue* found = h->Lookup(leaf)) return found;
    }
    if (gOvoFuncs.pfnUninitializedVarAccess) gOvoFuncs.pfnUninitializedVarAccess(name.c_str());
    return gpUndefinedValue;
}

int OvoActionInterpreter::setVariable(OvoValue* context, OvoValue* with, const QeStringC& name, OvoValue* value, bool s,
                                      bool w, bool d) {
    OvoValue* object = context;
    QeStringC leaf;
    if (!d) getContext(context, with, name, object, leaf);
    else leaf = name;
    if (!object || leaf.GetLength() == 0) return 0;
    if (CharTypeOf(object) == OvoCharacterType_Shape) return 0;
    if (object->getIsDefined() && value && object->objectMemberSet(object, &leaf, value)) return 1;
    OvoScriptFunctionBase* fn = RunningFunction(this);
    const bool removed = !value || !value->getIsDefined();
    if (!s) {
        if (fn) {
            if (!OvoScriptFunctionBase::spFrameStack) fn->CreateFrameStack();
            if (OvoFrameStack* f = OvoScriptFunctionBase::spFrameStack) f->SetInLocalScope(leaf, value ? value : gpUndefinedValue);
            return 1;
        }
        if (OvoNativeHash* h = HashOf(object)) {
            h->Set(leaf, value);
            h->UpdateObjectMethods(object, leaf, removed);
        }
        return 1;
    }
    if (w && fn && fn->SetWhereExistsInScopeChain(leaf, value)) return 1;
    OvoValue* owner = object;
    OvoNativeHash* table = HashOf(object);
    if (object == with && !value && table && !table->Lookup(leaf)) {
        owner = context;
        table = HashOf(context);
    }
    if (table) {
        table->Set(leaf, value);
        table->UpdateObjectMethods(owner, leaf, removed);
        if (owner == gpGlobalObjectPrototype && value && value->isScriptFunction()) {
            if (OvoNativeHash* fh = HashOf(value))
                if (OvoNativeHash* ph = HashOf(fh->mpPrototype)) ph->Unset__Proto__();
        }
        return 1;
    }
    if (!IsClip(object) && fn && !d) {
        if (OvoNativeHash* h = HashOf(fn->mpParentAnim)) h->Set(leaf, value);
    } else if (CharTypeOf(object) == OvoCharacterType_Button && object->c_cih()->mpParent) {
        if (OvoNativeHash* h = HashOf(object->c_cih()->mpParent)) h->Set(leaf, value);
    }
    return 1;
}

OvoValue* OvoActionInterpreter::getObject(OvoValue* context, OvoValue* with, const QeStringC& path) {
    if (path.GetLength() == 0) return context;
    OvoValue* object = nullptr;
    QeStringC leaf;
    getContext(context, with, path, object, leaf);
    if (!object) return nullptr;
    if (leaf.GetLength() == 0) return HasTable(object) ? object : nullptr;
    OvoValue* v = object->findChild(&leaf, with, false);
    return v && HasTable(v) ? v : nullptr;
}

OvoValue* OvoActionInterpreter::valueToObject(OvoValue* context, OvoValue* with, OvoValue* value) {
    if (!value) return nullptr;
    if (IsClip(value) || HasTable(value)) return value;
    if (IsStr(value)) return getObject(context, with, Text(value));
    return nullptr;
}

// --- calls ------------------------------------------------------------------------------------

void OvoActionInterpreter::callFunction(OvoValue* self, OvoValue* f, int32_t n, OvoValue* created, OvoValue* superProto) {
    if (n < 0) n = 0;
    if (n > stackDepth()) {
        ScriptError(nullptr, "stack underflow");
        return;
    }
    const int32_t base = OvoInterp::Depth() - n;
    if (!f) f = gpUndefinedValue;
    if (f->isNativeFunction() && Defined(f)) {
        const OvoConstantPool saved = constantPool;
        OvoValue* r = OvoInterp::CallNativeInPlace(static_cast<OvoNativeFunction*>(f), self, n);
        constantPool = saved;
        PopAndPush(n, r ? r : gpUndefinedValue);
    } else if (f->isScriptFunction()) {
        auto* fn = static_cast<OvoScriptFunctionBase*>(f);
        OvoCIH* owner = fn->mpCIH;
        const bool dead = !owner || !owner->getIsDefined() || owner->GetCIHState() == 3 ||
                          (CharTypeOf(owner) == OvoCharacterType_Level && owner->GetCIHState() <= 1);
        if (dead) {
            stackPop(n);
            stackPush(gpUndefinedValue);
            if (owner != gpUndefinedCIH) {
                OvoAssignRef(fn->mpCIH, gpUndefinedCIH);
            }
        } else if (!PushThisEntry(self ? self : gpUndefinedValue)) {
            ScriptError(nullptr, "call depth exceeded");
        } else {
            const OvoConstantPool savedPool = constantPool;
            OvoScriptFunctionBase* savedFn = mpCurrentFunction;
            OvoCIH* savedParent = OvoInterp::gpCurrentParentAnim;
            mpCurrentFunction = fn;
            if (const OvoConstantPool* p = fn->GetConstantPool()) constantPool = *p;
            OvoInterp::gpCurrentParentAnim = fn->mpParentAnim;
            fn->AddRef();
            OvoCallState state;
            fn->SetupBeforeExecution(state, self, created, superProto);
            const int32_t params = fn->GetNumArguments();
            int32_t k = n < params ? n : params;
            for (int32_t i = 0; i < k; ++i) fn->SetArgument(stackAt(i), i);
            for (int32_t i = k; i < params; ++i) fn->SetArgument(gpUndefinedValue, i);
            stackPop(n);
            OvoCharacterInst* root = fn->mpParentAnim ? fn->mpParentAnim->mpCharacterInst : nullptr;
            runStream(fn->GetByteCodeBase(), owner, fn->GetByteCodeSize(), root);
            fn->CleanupAfterExecution(state);
            fn->Release();
            PopThisEntry();
            mpCurrentFunction = savedFn;
            OvoInterp::gpCurrentParentAnim = savedParent;
            constantPool = savedPool;
        }
    } else {
        stackPop(n);
        stackPush(gpUndefinedValue);
    }
    if (Stopped()) {
        while (OvoInterp::Depth() > base && OvoInterp::Depth() > mnStackFrameBase)
            if (OvoValue* v = OvoInterp::Pop()) v->Release();
    }
}

OvoValue* OvoActionInterpreter::_createObject(OvoValue* context, OvoValue* with, const QeStringC& className, int32_t n,
                                              bool call) {
    if (n < 0 || n > stackDepth()) {
        ScriptError(nullptr, "stack underflow");
        return nullptr;
    }
    OvoValue* ctor = getVariable(context, with, className, true, true, false);
    if (!Defined(ctor) || !ctor->CanCreateScriptObject()) {
        stackPop(n);
        return nullptr;
    }
    OvoObject* object = nullptr;
    if (className.EqualNoCase("Array")) {
        OvoArray* arr = OvoArray::Create();
        if (arr) {
            OvoValue* first = n >= 1 ? stackAt(0) : nullptr;
            const bool length = n == 1 && Defined(first) &&
                                ((first->getType() == OvoVFT_Integer && first->toInteger() >= 0) ||
                                 (first->getType() == OvoVFT_Float && first->toFloat() >= 0.0f &&
                                  float(int32_t(first->toFloat())) == first->toFloat()));
            if (length) {
                const int32_t count = first->toInteger();
                if (count > 0) arr->set(count - 1, gpUndefinedValue);
            } else {
                for (int32_t i = 0; i < n; ++i) arr->set(i, stackAt(i));
            }
        }
        object = arr;
    } else if (className.EqualNoCase("String")) {
        OvoString* text = OvoString::Create(n >= 1 ? Text(stackAt(0)).c_str() : "");
        object = text ? OvoStringObject::Create(text) : nullptr;
        if (OvoNativeHash* g = HashOf(gpGlobalGlobalObject))
            if (OvoValue* c = g->Lookup("string")) ctor = c;
    } else if (className.EqualNoCase("Date")) {
        // The date's fields are not kept, but their conversions still run.
        for (int32_t i = 0; i < n && i < 7; ++i)
            if (OvoValue* v = stackAt(i)) v->toInteger();
        object = OvoDate::Create();
    } else if (className.EqualNoCase("TextFormat")) {
        object = OvoTextFormat::CreateFromArguments(n);
    } else if (className.EqualNoCase("LoadVars")) {
        object = OvoLoadVars::Create();
    } else if (className.EqualNoCase("Error")) {
        object = OvoError::Create(n >= 1 ? stackAt(0) : nullptr);
    } else if (className.EqualNoCase("XML")) {
        object = OvoXml::Create();
    } else if (className.EqualNoCase("MovieClip")) {
        object = OvoMovieClip::Create();
    } else {
        object = OvoObject::Create();
    }
    if (!object) {
        stackPop(n);
        ScriptError(nullptr, "out of value memory");
        return nullptr;
    }
    object->AddRef();
    if (OvoNativeHash* ch = HashOf(ctor)) {
        if (!ch->mpPrototype) {
            if (OvoPrototype* p = OvoPrototype::Create()) {
                p->SetSuperConstructor(ctor);
                ch->SetPrototype(p);
            }
        }
        object->mNativeHash.Set__Proto__(ch->mpPrototype);
    }
    object->SetHasClass(1);
    object->mbIsInMainInst = 1;
    if (ctor->getType() == OvoVFT_Object || ctor->isScriptFunction()) {
        int count = 0;
        if (OvoArray* list = static_cast<OvoObject*>(ctor)->GetImplementedObjects(count))
            object->SetImplementedObjects(list, count);
    }
    if (call) {
        if (PushThisEntry(object)) {
            createdObjectsStack.push(object);
            callFunction(object, ctor, n, nullptr, nullptr);
            createdObjectsStack.pop();
            if (!Stopped()) stackPop(1);
            PopThisEntry();
        } else {
            stackPop(n);
            ScriptError(nullptr, "call depth exceeded");
        }
    } else {
        stackPop(n);
    }
    object->mbIsInMainInst = 0;
    return object;
}

// --- clip names -------------------------------------------------------------------------------

namespace {

void NameOf(OvoCIH* clip, QeStringC& out, char sep, int depth) {
    if (!clip || depth > kOvoMaxProtoChain) return;
    if (!clip->mpParent) {
        if (sep == '.' || clip->GetDepth() != 0) {
            char buf[32];
            std::snprintf(buf, sizeof(buf), "%s_level%d", sep == '/' ? "/" : "", int(clip->GetDepth()));
            out.Append(buf);
        }
        return;
    }
    NameOf(clip->mpParent, out, sep, depth + 1);
    if (clip->mMyName.GetLength() == 0) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "instance%ld", long(clip->GetDepth()));
        clip->mMyName = buf;
        if (OvoNativeHash* h = clip->mpParent->GetNativeHashVirtual()) h->Set(clip->mMyName, clip);
    }
    const char s[2] = {sep, 0};
    out.Append(s);
    out.Append(clip->mMyName);
}

}  // namespace

void OvoActionInterpreter::getName(OvoCIH* clip, QeStringC& out) {
    out = "";
    NameOf(clip, out, '.', 0);
}

void OvoActionInterpreter::getName2(OvoCIH* clip, QeStringC& out) {
    out = "";
    NameOf(clip, out, '/', 0);
    if (out.GetLength() == 0) out = "/";
}

// --- handlers ---------------------------------------------------------------------------------

namespace {

OvoValue* Lookup(I* in, Ctx* c, const QeStringC& name) { return in->getVariable(ContextOf(c), c->pCurWith, name, true, true, false); }

void GetVariableNamed(I* in, Ctx* c, const QeStringC& name) { in->stackPush(Lookup(in, c, name)); }

void GetVariable(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* name = in->stackAt(0);
    if (!Defined(name)) return;
    const QeStringC text = Text(name);
    in->PopAndPush(1, Lookup(in, c, text));
}

void SetVariable(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoValue* v = in->stackAt(0);
    const QeStringC name = Text(in->stackAt(1));
    in->setVariable(ContextOf(c), c->pCurWith, name, v, true, true, false);
    in->stackPop(2);
    FlushIfEmpty();
}

void GetMemberOf(I* in, Ctx* c, OvoValue* obj, OvoValue* name, int popCount) {
    OvoValue* r = gpUndefinedValue;
    if (!Defined(obj) || !Defined(name)) {
        r = gpUndefinedValue;
    } else if (obj->getType() == OvoVFT_Array && IsNumber(name)) {
        r = static_cast<OvoArray*>(obj)->get(name->toInteger());
    } else if (obj->getType() == OvoVFT_Extern) {
        r = gOvoFuncs.pfnGetExternVariable ? gOvoFuncs.pfnGetExternVariable(Text(name).c_str()) : nullptr;
    } else {
        r = in->getVariable(obj, nullptr, Text(name), true, false, true);
    }
    (void)c;
    in->PopAndPush(popCount, r ? r : gpUndefinedValue);
}

void GetMember(I* in, Ctx* c) {
    if (in->Need(c, 2)) GetMemberOf(in, c, in->stackAt(1), in->stackAt(0), 2);
}

void SetMemberOf(I* in, Ctx* c, OvoValue* obj, OvoValue* name, OvoValue* v) {
    if (obj->getType() == OvoVFT_Array && Defined(obj) && IsNumber(name)) {
        static_cast<OvoArray*>(obj)->set(name->toInteger(), v);
    } else if (HasTable(obj) || obj->getType() == OvoVFT_CharacterInstHandle) {
        const QeStringC text = Text(name);
        in->setVariable(obj, c->pCurWith, text, v, true, false, true);
        if (text == "__proto__" && (obj->getType() == OvoVFT_Object || IsClip(obj))) obj->SetHasClass(1);
    } else if (obj->getType() == OvoVFT_Extern) {
        if (gOvoFuncs.pfnSetExternVariable) gOvoFuncs.pfnSetExternVariable(Text(name).c_str(), Text(v).c_str());
    }
}

void SetMember(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    SetMemberOf(in, c, in->stackAt(2), in->stackAt(1), in->stackAt(0));
    in->stackPop(3);
    FlushIfEmpty();
}

void Delete(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoValue* obj = in->stackAt(1);
    if (HasTable(obj)) in->setVariable(obj, c->pCurWith, Text(in->stackAt(0)), nullptr, true, true, false);
    in->PopAndPush(2, OvoInteger::Create(1));
}
void Delete2(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    in->setVariable(ContextOf(c), c->pCurWith, Text(in->stackAt(0)), nullptr, true, true, false);
    in->PopAndPush(1, OvoInteger::Create(1));
}

void DefineLocal(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    const QeStringC name = Text(in->stackAt(1));
    OvoValue* v = in->stackAt(0);
    if (OvoScriptFunctionBase* fn = in->mpCurrentFunction) {
        if (!OvoScriptFunctionBase::spFrameStack) fn->CreateFrameStack();
        if (OvoFrameStack* f = OvoScriptFunctionBase::spFrameStack) f->SetInLocalScope(name, v);
    } else {
        in->setVariable(ContextOf(c), c->pCurWith, name, v, false, true, false);
    }
    in->stackPop(2);
}
void DefineLocal2(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    const QeStringC name = Text(in->stackAt(0));
    if (OvoScriptFunctionBase* fn = in->mpCurrentFunction) {
        if (!OvoScriptFunctionBase::spFrameStack) fn->CreateFrameStack();
        if (OvoFrameStack* f = OvoScriptFunctionBase::spFrameStack)
            if (!f->mNativeHash.Lookup(name)) f->SetInLocalScope(name, gpUndefinedValue);
    } else if (!Defined(in->getVariable(ContextOf(c), c->pCurWith, name, false, true, false))) {
        in->setVariable(ContextOf(c), c->pCurWith, name, gpUndefinedValue, false, true, false);
    }
    in->stackPop(1);
}

// args.. n F -> r
void CallFunctionOp(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoValue* f = in->stackAt(0);
    const int32_t n = in->stackAt(1)->toInteger();
    if (n < 0 || n > in->stackDepth() - 2) return in->ScriptError(c, "argument count beyond the stack");
    OvoValue* self = ContextOf(c);
    OvoValue* fn = f;
    if (f->getType() == OvoVFT_Array && Defined(f)) {
        fn = static_cast<OvoArray*>(f)->get(0);
    } else if (IsStr(f)) {
        OvoValue* object = nullptr;
        QeStringC leaf;
        in->getContext(ContextOf(c), c->pCurWith, Text(f), object, leaf);
        fn = object ? in->getVariable(object, c->pCurWith, leaf, true, true, false) : gpUndefinedValue;
        if (object) self = object;
    }
    fn->AddRef();
    self->AddRef();
    in->stackPop(2);
    in->callFunction(self, fn, n, nullptr, nullptr);
    self->Release();
    fn->Release();
}

OvoValue* NextProto(OvoValue* v) {
    OvoNativeHash* h = HashOf(v);
    return h ? h->mp__proto__ : nullptr;
}
bool HasMethodImplementation(OvoValue* v, const QeStringC& name) {
    OvoNativeHash* table = nullptr;
    if (v->getType() == OvoVFT_Prototype && Defined(v)) table = HashOf(v);
    else if (IsClip(v) || v->getType() == OvoVFT_Object) table = HashOf(NextProto(v));
    return table && table->Lookup(name);
}
OvoValue* FindSuperImplementor(OvoValue* v, const QeStringC& name) {
    OvoValue* p = NextProto(v);
    for (int steps = 0; p && steps < kOvoMaxProtoChain; ++steps, p = NextProto(p))
        if (HasMethodImplementation(p, name)) return p;
    return nullptr;
}

bool OnChain(OvoValue* start, OvoValue* target) {
    OvoValue* p = NextProto(start);
    for (int steps = 0; p && steps < kOvoMaxProtoChain; ++steps, p = NextProto(p))
        if (p == target) return true;
    return false;
}

// args.. n obj name -> r
void CallMethod(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    OvoValue* nameV = in->stackAt(0);
    OvoValue* obj = in->stackAt(1);
    OvoValue* nV = in->stackAt(2);
    int32_t n = nV->toInteger();
    if (n < 0 || n > in->stackDepth() - 3) return in->ScriptError(c, "argument count beyond the stack");
    OvoValue* fn = nullptr;
    OvoValue* created = nullptr;
    QeStringC name;
    if (nameV == gpUndefinedValue || (!Defined(nameV) && nameV->getType() == OvoVFT_None)) {
        name = "super";
        if (obj->getType() == OvoVFT_Prototype) {
            fn = static_cast<OvoPrototype*>(obj)->mp__constructor__;
            OvoValue* top = in->createdObjectsStack.at(0);
            created = top && top->getType() == OvoVFT_Object ? top : nullptr;
            if (!fn) fn = gpUndefinedValue;
        } else {
            fn = obj;
        }
    } else {
        name = Text(nameV);
    }
    if (!Defined(obj)) {
        in->stackPop(n + 3);
        in->stackPush(gpUndefinedValue);
        return;
    }
    if (!in->PushThisEntry(ContextOf(c))) return in->ScriptError(c, "call depth exceeded");
    if (!fn) {
        if (obj->getType() == OvoVFT_Extension) {
            OvoNativeHash* h = HashOf(obj);
            fn = h ? h->Lookup(name) : nullptr;
        } else {
            fn = in->getVariable(obj, nullptr, name, true, true, false);
        }
        if (!fn) fn = gpUndefinedValue;
    }
    obj->AddRef();
    nV->AddRef();
    fn->AddRef();
    in->stackPop(3);
    OvoValue* self = obj;
    const bool callOrApply = !Defined(fn) && (name.EqualNoCase("call") || name.EqualNoCase("apply"));
    bool ok = true;
    if (callOrApply) {
        fn->Release();
        fn = obj;
        fn->AddRef();
        if (!IsNumber(nV)) {
            ok = false;
            self->AddRef();
            in->ScriptError(c, "call or apply with a count that is no number");
        } else {
            if (n >= 1) {
                OvoValue* t = in->stackAt(0);
                self = Defined(t) ? t : gpUndefinedValue;
                self->AddRef();
                in->stackPop(1);
                --n;
            } else {
                self = gpUndefinedValue;
                self->AddRef();
            }
            if (name.EqualNoCase("apply") && n >= 1 && in->stackAt(0)->getType() == OvoVFT_Array) {
                auto* arr = static_cast<OvoArray*>(in->stackAt(0));
                arr->AddRef();
                in->stackPop(1);
                for (int32_t i = arr->mnLength - 1; i >= 0 && ok; --i) ok = in->stackPush(arr->get(i));
                n += arr->mnLength - 1;
                arr->Release();
            }
        }
    } else {
        self->AddRef();
    }
    if (ok) {
        bool pushedWith = false;
        if (self->GetHasClass()) {
            OvoValue* top = in->withStack.at(0);
            OvoValue* entry = self;
            if (!top && self == c->pSuper) entry = in->getVariable(ContextOf(c), nullptr, "this", true, true, false);
            if (!(top && OnChain(top, self))) pushedWith = in->withStack.push(entry) && OvoInterp::PushWith(entry);
        }
        const bool marked = self->getType() == OvoVFT_Object && pushedWith;
        if (marked) static_cast<OvoObject*>(self)->mbIsInMainInst = 1;
        OvoValue* superProto = nullptr;
        if (name != "super" && !HasMethodImplementation(self, name)) superProto = NextProto(FindSuperImplementor(self, name));
        if (self->isMCInParentChain()) {
            // A call on a clip of the movie-clip chain constructs nothing. Called on the chain's
            // prototype itself, the clip that made the call is `this`.
            OvoValue* target = self;
            if (self == gpGlobalMovieclipPrototype)
                if (OvoValue* second = in->thisStack.at(1)) target = second;
            // `super.method()` from a clip runs the inherited method as that clip's own: for the
            // call its owner is the calling clip, so its names resolve there.
            OvoScriptFunctionBase* borrowed = nullptr;
            OvoCIH* owner = nullptr;
            if (self == c->pSuper && fn->isScriptFunction() && c->pCurrentContext) {
                borrowed = static_cast<OvoScriptFunctionBase*>(fn);
                owner = borrowed->mpCIH;
                if (owner) owner->AddRef();
                OvoAssignRef(borrowed->mpCIH, c->pCurrentContext);
            }
            in->callFunction(target, fn, n, nullptr, superProto);
            if (borrowed) {
                OvoAssignRef(borrowed->mpCIH, owner);
                if (owner) owner->Release();
            }
        } else {
            in->callFunction(self, fn, n, created, superProto);
        }
        if (marked) static_cast<OvoObject*>(self)->mbIsInMainInst = 0;
        if (pushedWith) {
            in->withStack.pop();
            OvoInterp::PopWith();
        }
    }
    self->Release();
    fn->Release();
    in->PopThisEntry();
    obj->Release();
    nV->Release();
}

// args.. n name (NewObject) or args.. n obj name (NewMethod, the class looked up on obj).
void NewObjectIn(I* in, Ctx* c, bool onObject) {
    const int extra = onObject ? 1 : 0;
    if (!in->Need(c, 2 + extra)) return;
    const int32_t n = in->stackAt(1 + extra)->toInteger();
    if (n < 0 || n > in->stackDepth() - 2 - extra) return in->ScriptError(c, "argument count beyond the stack");
    const QeStringC name = Text(in->stackAt(0));
    OvoValue* context = onObject ? in->stackAt(1) : ContextOf(c);
    context->AddRef();
    in->stackPop(2 + extra);
    OvoValue* o = in->_createObject(context, c->pCurWith, name, n, true);
    context->Release();
    if (!in->Stopped()) in->stackPush(o ? o : gpUndefinedValue);
    if (o) o->Release();
}
void NewObject(I* in, Ctx* c) { NewObjectIn(in, c, false); }
void NewMethod(I* in, Ctx* c) { NewObjectIn(in, c, true); }

void InitArray(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    const int32_t n = in->stackAt(0)->toInteger();
    if (n < 0 || n > in->stackDepth() - 1) return in->ScriptError(c, "element count beyond the stack");
    OvoArray* arr = OvoArray::Create();
    if (!arr) return in->ScriptError(c, "out of value memory");
    for (int32_t i = 0; i < n; ++i) arr->set(i, in->stackAt(1 + i));
    in->PopAndPush(n + 1, arr);
}

void InitObject(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    const int32_t n = in->stackAt(0)->toInteger();
    if (n < 0 || n > (in->stackDepth() - 1) / 2) return in->ScriptError(c, "member count beyond the stack");
    // A literal is made as `new Object()` would be, without the constructor's call: it has its
    // class mark and Object's prototype.
    OvoValue* made = in->_createObject(ContextOf(c), c->pCurWith, "object", 0, false);
    if (in->Stopped()) {
        if (made) made->Release();
        return;
    }
    if (!made) {
        in->PopAndPush(2 * n + 1, gpUndefinedValue);
        return;
    }
    OvoNativeHash* hash = HashOf(made);
    for (int32_t i = 0; i < n && hash; ++i) {
        OvoValue* v = in->stackAt(1 + 2 * i);
        OvoValue* name = in->stackAt(2 + 2 * i);
        hash->Set(Text(name), v);
    }
    in->PopAndPush(2 * n + 1, made);
    made->Release();
}

// Function definitions: the native record of the site, the current dictionary stored in both.
template <bool Two> void DefineFunctionOp(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    const uint32_t recordSize = Two ? 28 : 24;
    const int32_t codeSize = int32_t(OvoCodeU32(at + (Two ? 16 : 12)));
    const uint8_t* body = at + recordSize;
    c->pInstruction = body + codeSize;
    auto& slot = Sites()[at];
    if (!slot) slot = std::make_unique<FunctionSite>();
    FunctionSite& site = *slot;
    const char* name = Addr<const char>(OvoCodeU32(at));
    if (!name) name = "";
    const int32_t params = int32_t(OvoCodeU32(at + 4));
    const uint8_t* list = Addr<const uint8_t>(OvoCodeU32(at + (Two ? 12 : 8)));
    // The pool fields of the image record get the dictionary too (32-bit form).
    auto* rec = const_cast<uint8_t*>(at);
    const uint32_t poolAt = Two ? 20 : 16;
    const uint32_t count = uint32_t(in->constantPool.nItems);
    const uint32_t address = zt::core::ToConsoleAddress(in->constantPool.apItems);
    for (int b = 0; b < 4; ++b) {
        rec[poolAt + b] = uint8_t(count >> (24 - 8 * b));
        rec[poolAt + 4 + b] = uint8_t(address >> (24 - 8 * b));
    }
    OvoScriptFunctionBase* fn = nullptr;
    OvoCIH* owner = c->pCurrentContext;
    if (!Two) {
        site.names.clear();
        for (int32_t i = 0; i < params && list; ++i) {
            const char* p = Addr<const char>(OvoCodeU32(list + 4 * i));
            site.names.push_back(p ? p : "");
        }
        site.r1 = OvoDefineFunctionRecord{name, int(site.names.size()), site.names.data(), codeSize, in->constantPool, body};
        fn = OvoScriptFunction1::Create(in->mpCurrentFunction, &site.r1, owner);
    } else {
        site.params.clear();
        for (int32_t i = 0; i < params && list; ++i) {
            OvoRegisterParam p;
            p.nRegister = OvoCodeU32(list + 8 * i);
            const char* pn = Addr<const char>(OvoCodeU32(list + 8 * i + 4));
            p.szParamName = pn ? pn : "";
            site.params.push_back(p);
        }
        site.r2.szName = name;
        site.r2.nParams = int(site.params.size());
        site.r2.nRegisterCount = uint16_t(uint32_t(at[8]) << 8 | at[9]);
        site.r2.nFlags = uint16_t(uint32_t(at[10]) << 8 | at[11]);
        site.r2.aszParams = site.params.data();
        site.r2.nCodeSize = codeSize;
        site.r2.constantPool = in->constantPool;
        site.r2.pCode = body;
        fn = OvoScriptFunction2::Create(in->mpCurrentFunction, &site.r2, owner);
    }
    if (!fn) return in->ScriptError(c, "out of value memory");
    if (name[0] == 0) {
        in->stackPushNew(fn);
    } else {
        fn->AddRef();
        in->setVariable(ContextOf(c), c->pCurWith, name, fn, true, true, false);
        fn->Release();
    }
}

void FusedTail(I* in, Ctx* c, bool method, bool setVar) {
    if (method) CallMethod(in, c); else CallFunctionOp(in, c);
    if (in->Stopped()) return;
    if (setVar) SetVariable(in, c);
    else if (in->stackDepth() > 0) in->stackPop();
    FlushIfEmpty();
}
void CallFuncAndPop(I* in, Ctx* c) { FusedTail(in, c, false, false); }
void CallFuncSetVar(I* in, Ctx* c) { FusedTail(in, c, false, true); }
void CallMethodPop(I* in, Ctx* c) { FusedTail(in, c, true, false); }
void CallMethodSetVar(I* in, Ctx* c) { FusedTail(in, c, true, true); }

OvoValue* DictAt(I* in, Ctx* c, uint32_t i) { return in->DictionaryEntry(c, i); }
template <bool Method, bool SetVar> void DictCall(I* in, Ctx* c) {
    OvoValue* v = DictAt(in, c, *c->pInstruction++);
    if (v && in->stackPush(v)) FusedTail(in, c, Method, SetVar);
}

const char* StringOperand(Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 4;
    const char* s = Addr<const char>(OvoCodeU32(at));
    return s ? s : "";
}
void PushStringGetVar(I* in, Ctx* c) { GetVariableNamed(in, c, StringOperand(c)); }
void PushStringGetMember(I* in, Ctx* c) {
    OvoString* s = OvoString::Create(StringOperand(c));
    if (in->stackPushNew(s)) GetMember(in, c);
}
void PushStringSetVar(I* in, Ctx* c) {
    OvoString* s = OvoString::Create(StringOperand(c));
    if (in->stackPushNew(s)) SetVariable(in, c);
}
void PushStringSetMember(I* in, Ctx* c) {
    OvoString* s = OvoString::Create(StringOperand(c));
    if (in->stackPushNew(s)) SetMember(in, c);
}
void PushZeroSetVar(I* in, Ctx* c) {
    if (in->stackPushNew(OvoInteger::Create(0))) SetVariable(in, c);
}
void DictByteGetVar(I* in, Ctx* c) {
    OvoValue* v = DictAt(in, c, *c->pInstruction++);
    if (v) GetVariableNamed(in, c, Text(v));
}
void DictByteGetMember(I* in, Ctx* c) {
    OvoValue* v = DictAt(in, c, *c->pInstruction++);
    if (v && in->stackPush(v)) GetMember(in, c);
}

// --- with, targets, names, enumeration --------------------------------------------------------

void SetWith(Ctx* c, OvoValue* v, const uint8_t* endAt) {
    if (v) v->AddRef();
    if (c->pCurWith) c->pCurWith->Release();
    c->pCurWith = v;
    c->pRemoveWithAt = v ? endAt : nullptr;
    c->pWithStart = c->pInstruction;
}

void With(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 4;
    const uint8_t* end = Addr<const uint8_t>(OvoCodeU32(at));
    if (!in->Need(c, 1)) return;
    OvoValue* v = in->stackAt(0);
    v->AddRef();
    in->stackPop(1);
    if (Defined(v)) {
        SetWith(c, in->valueToObject(ContextOf(c), nullptr, v), end);
    } else {
        SetWith(c, nullptr, nullptr);
        if (end) c->pInstruction = end;  // the block is skipped
    }
    v->Release();
}

void SetTarget(I* in, Ctx* c) {
    const char* t = StringOperand(c);
    if (!t[0]) return SetWith(c, nullptr, nullptr);
    OvoValue* result = nullptr;
    if (t[0] == '.' || t[0] == '/') {
        OvoCIH* clip = c->pCurrentContext;
        const char* p = t;
        for (;;) {
            while (*p == '/') ++p;
            if (p[0] == '.' && p[1] == '.') {
                clip = clip ? clip->mpParent : nullptr;
                p += 2;
                continue;
            }
            break;
        }
        result = clip;
    } else {
        QeStringC path(t);
        while (path.GetLength() > 0 && path.c_str()[path.GetLength() - 1] == '/') path.Delete(path.GetLength() - 1, 1);
        result = in->getObject(ContextOf(c), nullptr, path);
    }
    SetWith(c, result, nullptr);
}

void SetTarget2(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    const QeStringC t = Text(in->stackAt(0));
    OvoValue* result = t.GetLength() ? in->getObject(ContextOf(c), c->pCurWith, t) : nullptr;
    if (result) result->AddRef();
    in->stackPop(1);
    SetWith(c, result, nullptr);
    if (result) result->Release();
}

void TargetPath(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* o = in->valueToObject(ContextOf(c), c->pCurWith, in->stackAt(0));
    if (!o) return (void)in->PopAndPush(1, gpUndefinedValue);
    QeStringC name;
    if (IsClip(o) && o->getType() == OvoVFT_CharacterInstHandle) I::getName(o->c_cih(), name);
    in->PopAndPush(1, OvoString::Create(name.c_str()));
}

void Enumerate(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* v = in->stackAt(0);
    if (IsStr(v)) v = Lookup(in, c, Text(v));
    v->AddRef();
    in->stackPop(1);
    if (in->stackPush(gpUndefinedValue)) {
        OvoNativeHash* h = HashOf(v);
        for (int steps = 0; h && steps < kOvoMaxProtoChain && !in->Stopped(); ++steps) {
            for (const OvoHashItem* it = h->GetFirstItem(); it && !in->Stopped(); it = h->GetNextItem(it)) {
                if (it->Key.EqualNoCase("__proto__") || it->Key.EqualNoCase("prototype")) continue;
                in->stackPushNew(OvoString::Create(it->Key.c_str()));
            }
            h = HashOf(h->mp__proto__);
        }
    }
    v->Release();
}

// --- classes and exceptions -------------------------------------------------------------------

void Extends(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoExtends(in->stackAt(1), in->stackAt(0));
    in->stackPop(2);
}

void ImplementsOp(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    OvoValue* ctor = in->stackAt(0);
    const int32_t n = in->stackAt(1)->toInteger();
    if (n < 0 || n > in->stackDepth() - 2) return in->ScriptError(c, "interface count beyond the stack");
    if (ctor->isScriptFunction() || (ctor->isNativeFunction() && Defined(ctor))) {
        std::vector<OvoValue*> list;
        for (int32_t i = 0; i < n; ++i) list.push_back(in->stackAt(2 + i));
        OvoImplements(ctor, list.data(), n);
    }
    in->stackPop(n + 2);
}

}  // namespace

bool OvoIsObjectOfType(OvoValue* object, OvoValue* cls) {
    if (!HasTable(object) || !HasTable(cls)) {
        if (object->isScriptFunction() || object->getType() == OvoVFT_Object) return false;
        return object->getType() == cls->getType();
    }
    OvoValue* p = HashOf(cls)->mpPrototype;
    if (object->getType() == OvoVFT_CharacterInstHandle || object->getType() == OvoVFT_CIHNone) return p && OnChain(object, p);
    if (object->getType() == OvoVFT_Object) return static_cast<OvoObject*>(object)->DoesImplementObject(p);
    OvoValue* q = NextProto(object);
    for (int steps = 0; q && steps < kOvoMaxProtoChain; ++steps) {
        if (q == p) return true;
        if (!HasTable(q)) return false;
        q = NextProto(q);
    }
    return false;
}

namespace {

void InstanceOf(I* in, Ctx*) {
    if (in->stackDepth() < 2) {
        const int32_t n = in->stackDepth();
        if (n > 0) in->PopAndPush(n, gpUndefinedValue);
        return;
    }
    in->PopAndPush(2, OvoBoolean::Create(OvoIsObjectOfType(in->stackAt(1), in->stackAt(0))));
}
void CastOp(I* in, Ctx*) {
    if (in->stackDepth() < 2) {
        const int32_t n = in->stackDepth();
        if (n > 0) in->PopAndPush(n, gpUndefinedValue);
        return;
    }
    OvoValue* object = in->stackAt(0);
    in->PopAndPush(2, OvoIsObjectOfType(object, in->stackAt(1)) ? object : gpUndefinedValue);
}

void Throw(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* v = in->stackAt(0);
    v->AddRef();
    if (in->mpThrownValue) in->mpThrownValue->Release();
    in->mpThrownValue = v;
    in->stackPop(1);
}

// A return inside any of the three blocks ends the enclosing function too, after the finally
// block has run.
void Try(I* in, Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    const uint32_t tSize = OvoCodeU32(at), cSize = OvoCodeU32(at + 4), fSize = OvoCodeU32(at + 8);
    const uint8_t flags = at[12];
    const uint8_t reg = at[15];
    const char* var = (flags & 4) ? nullptr : Addr<const char>(OvoCodeU32(at + 16));
    const uint8_t* tryAt = at + 20;
    const uint8_t* catchAt = tryAt + tSize;
    const uint8_t* finallyAt = catchAt + cSize;
    c->pInstruction = finallyAt + fSize;
    const int32_t depth = in->stackDepth();
    auto trim = [&] {
        while (in->stackDepth() > depth) in->stackPop(1);
    };
    bool returned = false;
    OvoValue* result = nullptr;
    auto block = [&](const uint8_t* code, uint32_t size) {
        in->runStream(code, c->pCurrentContext, int32_t(size), c->pParentCharacter);
        if (!in->Stopped() && in->mbStreamReturned && in->stackDepth() > depth) {
            returned = true;
            OvoValue* r = in->stackAt(0);
            r->AddRef();
            if (result) result->Release();
            result = r;
        }
        trim();
    };
    block(tryAt, tSize);
    if (in->mpThrownValue && !in->mpErrorReason && (flags & 1)) {
        OvoValue* e = in->mpThrownValue;
        in->mpThrownValue = nullptr;
        if (flags & 4) {
            if (!OvoScriptFunctionBase::SetRegisterValue(reg, e)) in->ScriptError(c, "register past the block");
        } else if (var) {
            if (OvoScriptFunctionBase* fn = in->mpCurrentFunction) {
                if (!OvoScriptFunctionBase::spFrameStack) fn->CreateFrameStack();
                if (OvoFrameStack* f = OvoScriptFunctionBase::spFrameStack) f->SetInLocalScope(var, e);
            } else {
                in->setVariable(ContextOf(c), nullptr, var, e, true, true, false);
            }
        }
        e->Release();
        if (!in->Stopped()) {
            returned = false;
            block(catchAt, cSize);
        }
    }
    if ((flags & 2) && !in->mpErrorReason) {
        OvoValue* held = in->mpThrownValue;
        in->mpThrownValue = nullptr;
        block(finallyAt, fSize);
        if (held) {
            if (!in->mpThrownValue) in->mpThrownValue = held;
            else held->Release();
        }
    }
    trim();
    if (returned && !in->Stopped()) {
        in->stackPush(result);
        c->bEncounteredReturn = 1;
        c->bLastWasEnd = 0;
    }
    if (result) result->Release();
}

}  // namespace

namespace {
OvoValue* InterpGetVariable(OvoValue* scope, const QeStringC& name) {
    return gOvoActionInterpreter.getVariable(scope, nullptr, name, true, true, false);
}
bool InterpSetVariable(OvoValue* scope, const QeStringC& name, OvoValue* value) {
    return gOvoActionInterpreter.setVariable(scope, nullptr, name, value, true, true, false) != 0;
}
void InterpCallFunction(OvoValue* function, OvoValue* self, int argCount) {
    gOvoActionInterpreter.callFunction(self, function, argCount, nullptr, nullptr);
}

// --- clip control, properties by number, host requests ----------------------------------------

// Property numbers of GetProperty and SetProperty.
const char* const kPropertyNames[22] = {
    "_x",         "_y",      "_xscale",   "_yscale",       "_currentframe", "_totalframes", "_alpha",      "_visible",
    "_width",     "_height", "_rotation", "_target",       "_framesloaded", "_name",        "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

// The property name of number n, or null outside the table.
const char* PropertyName(const OvoValue* n) {
    if (!Defined(n)) return nullptr;
    const int i = n->toInteger();
    return i >= 0 && i < 22 ? kPropertyNames[i] : nullptr;
}

int32_t IntOperand(Ctx* c) {
    const uint8_t* at = OvoCodeAlign(c->pInstruction);
    c->pInstruction = at + 4;
    return int32_t(OvoCodeU32(at));
}

OvoCharacterSpriteInstBase* TimelineOf(OvoValue* v) {
    if (!v || v->getType() != OvoVFT_CharacterInstHandle || !v->getIsDefined()) return nullptr;
    OvoCharacterInst* inst = v->c_cih()->mpCharacterInst;
    if (!inst) return nullptr;
    const OvoCharacterInstType t = inst->GetType();
    return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation ? static_cast<OvoCharacterSpriteInstBase*>(inst)
                                                                                   : nullptr;
}

// The clip a goto acts on: the with object when it is a clip, else the context.
OvoCIH* GotoTarget(Ctx* c) {
    if (c->pCurWith && c->pCurWith->getType() == OvoVFT_CharacterInstHandle && c->pCurWith->getIsDefined())
        return c->pCurWith->c_cih();
    return c->pCurrentContext && c->pCurrentContext->getIsDefined() ? c->pCurrentContext : nullptr;
}

void JumpAndPlay(OvoCIH* clip, int32_t frame, bool play) {
    if (!clip || frame < 0 || !TimelineOf(clip)) return;
    clip->jumpToFrame(frame);
    clip->SetIsPlaying(play);
}

void GetPropertyOp(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    const char* name = PropertyName(in->stackAt(0));
    OvoValue* o = name ? in->valueToObject(ContextOf(c), c->pCurWith, in->stackAt(1)) : nullptr;
    OvoValue* r = o ? in->getVariable(o, c->pCurWith, QeStringC(name), true, true, false) : nullptr;
    in->PopAndPush(2, r ? r : gpUndefinedValue);
}

void SetPropertyOp(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    const char* name = PropertyName(in->stackAt(1));
    OvoValue* o = name ? in->valueToObject(ContextOf(c), c->pCurWith, in->stackAt(2)) : nullptr;
    if (o) in->setVariable(o, c->pCurWith, QeStringC(name), in->stackAt(0), true, true, false);
    in->stackPop(3);
}

void RandomOp(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* n = in->stackAt(0);
    const int32_t m = Defined(n) ? n->toInteger() : 0;
    // 0 and negative bounds give 0 rather than dividing by zero or wrapping.
    const int32_t r = m > 0 ? int32_t(OvoRand() % uint32_t(m)) : 0;
    in->PopAndPush(1, OvoInteger::Create(r));
}

void GetTimerOp(I* in, Ctx*) { in->stackPushNew(OvoInteger::Create(int32_t(gnCurTick))); }

void TraceOp(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    // Script text is only ever an argument, never the format.
    if (gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("OvoTrace: %s\n", Text(in->stackAt(0)).c_str());
    in->stackPop(1);
}

void NextOrPrevFrame(Ctx* c, int32_t step) {
    OvoCharacterSpriteInstBase* t = TimelineOf(c->pCurrentContext);
    if (t) JumpAndPlay(c->pCurrentContext, t->mnFrame + step, false);
}
void NextFrameOp(I*, Ctx* c) { NextOrPrevFrame(c, 1); }
void PrevFrameOp(I*, Ctx* c) { NextOrPrevFrame(c, -1); }

void PlayOp(I*, Ctx* c) {
    OvoCIH* context = c->pCurrentContext;
    if (!context || !context->getIsDefined() || context->IsLevelInst()) return;
    OvoCIH* target = c->pCurWith && IsClip(c->pCurWith) && c->pCurWith->getType() == OvoVFT_CharacterInstHandle
                         ? c->pCurWith->c_cih()
                         : context;
    target->SetIsPlaying(true);
}

void StopOp(I*, Ctx* c) {
    OvoCIH* context = c->pCurrentContext;
    if (context && context->getIsDefined() && !context->IsLevelInst() && context->mpCharacterInst) context->SetIsPlaying(false);
}

void GotoFrameOp(I*, Ctx* c) { JumpAndPlay(GotoTarget(c), IntOperand(c), false); }

void GotoLabelOp(I*, Ctx* c) {
    const char* label = StringOperand(c);
    OvoCIH* target = GotoTarget(c);
    if (target && target->GetMovie()) JumpAndPlay(target, OvoTimeline::labelToFrame(target->GetMovie(), label), false);
}

void GotoFrame2Op(I* in, Ctx* c) {
    const bool play = IntOperand(c) != 0;
    if (!in->Need(c, 1)) return;
    OvoValue* f = in->stackAt(0);
    OvoCIH* target = GotoTarget(c);
    int32_t frame = -1;
    if (IsStr(f)) {
        OvoValue* object = nullptr;
        QeStringC leaf;
        in->getContext(ContextOf(c), c->pCurWith, Text(f), object, leaf);
        if (TimelineOf(object)) frame = OvoTimeline::labelToFrame(object->c_cih()->GetMovie(), leaf.c_str());
    } else if (Defined(f) && f->getType() == OvoVFT_Integer) {
        frame = f->toInteger();
    }
    JumpAndPlay(target, frame, play);
    in->stackPop(1);
}

void NoEffect(I*, Ctx*) {}

bool IsFSCommand(const char* url) { return std::strncmp(url, "FSCommand:", 10) == 0; }

// The movie name of a ".swf" URL (any case) without the suffix; false for other URLs. An empty
// URL is a movie request too: it unloads the target.
bool MovieOf(const char* url, QeStringC& movie) {
    const size_t n = std::strlen(url);
    if (n == 0) {
        movie = "";
        return true;
    }
    if (n < 4 || strcasecmp(url + n - 4, ".swf") != 0) return false;
    const std::string name(url, n - 4);
    movie = name.c_str();
    return true;
}

void GetUrlOp(I*, Ctx* c) {
    const char* url = StringOperand(c);
    const char* window = StringOperand(c);
    QeStringC movie;
    if (IsFSCommand(url)) {
        if (gOvoFuncs.pfnCommand) gOvoFuncs.pfnCommand(url + 10, window);
    } else if (MovieOf(url, movie)) {
        if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->Load(movie, QeStringC(window));
    }
}

// One name=value pair off the front of URL-encoded text; false when the text before the next
// '&' has no '=' (loading stops there).
bool UrlDecodePair(const char*& text, QeStringC& name, QeStringC& value) {
    const char* end = std::strchr(text, '&');
    if (!end) end = text + std::strlen(text);
    const char* eq = nullptr;
    for (const char* p = text; p < end; ++p)
        if (*p == '=') eq = p;
    if (!eq) return false;
    name = "";
    value = "";
    OvoUnEscape(QeStringC(std::string(text, size_t(eq - text)).c_str()), name);
    OvoUnEscape(QeStringC(std::string(eq + 1, size_t(end - eq - 1)).c_str()), value);
    text = *end ? end + 1 : end;
    return true;
}

// Sets the variables of the text the host answers for url (none: the host's default request).
void LoadVariablesInto(I* in, OvoValue* target, OvoValue* with, const char* url) {
    OvoValue* answer = nullptr;
    if (url) {
        if (gOvoFuncs.pfnLoadVariables) answer = gOvoFuncs.pfnLoadVariables(url);
    } else if (gOvoFuncs.pfnLoadVariablesNULL) {
        answer = gOvoFuncs.pfnLoadVariablesNULL();
    }
    if (!answer || !target) return;
    const QeStringC text = Text(answer);
    const char* at = text.c_str();
    QeStringC name, value;
    while (*at && UrlDecodePair(at, name, value)) {
        if (name.GetLength() == 0) continue;
        OvoString* v = OvoString::Create(value.c_str());
        if (v) in->setVariable(target, with, name, v, true, true, false);
    }
}

}  // namespace

void OvoActionInterpreter::loadVariables(OvoValue* target, OvoValue* with, const char* url) {
    LoadVariablesInto(this, target, with, url);
}

namespace {

void GetUrl2Op(I* in, Ctx* c) {
    if (!in->Need(c, 2)) return;
    const QeStringC url = Text(in->stackAt(1));
    OvoValue* targetValue = in->stackAt(0);
    QeStringC target = Text(targetValue);
    QeStringC movie;
    if (IsFSCommand(url.c_str())) {
        if (gOvoFuncs.pfnCommand) gOvoFuncs.pfnCommand(url.c_str() + 10, target.c_str());
    } else if (MovieOf(url.c_str(), movie)) {
        OvoValue* clip = in->getVariable(ContextOf(c), c->pCurWith, target, true, true, false);
        if (clip && clip->getType() == OvoVFT_CharacterInstHandle && clip->getIsDefined()) {
            target = "";
            I::getName(clip->c_cih(), target);
        }
        if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->Load(movie, target);
    } else {
        OvoValue* object = IsStr(targetValue) ? in->getVariable(ContextOf(c), c->pCurWith, target, true, true, false) : targetValue;
        if (Defined(object)) LoadVariablesInto(in, object, c->pCurWith, url.c_str());
    }
    in->stackPop(2);
}

// The controller a drag instruction names through a host variable: its low 8 bits, and only
// the four pointers the drag tables have. -1: none.
int DragController(const char* externName) {
    OvoValue* v = gOvoFuncs.pfnGetExternVariable ? gOvoFuncs.pfnGetExternVariable(externName) : nullptr;
    const int controller = v ? (v->toInteger() & 0xFF) : 0;
    return controller < OvoAnimationTarget::kPointers ? controller : -1;
}

OvoAnimationTarget* SimPool() { return gpCurrentTargetSim ? gpCurrentTargetSim->mpPool : nullptr; }

constexpr float kNoConstraint = -9999.0f;

// x1 y1 x2 y2 constrain lockCenter target; the rectangle is there only when constrain is true.
void StartDragOp(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    const bool constrain = in->stackAt(2)->toBool();
    if (constrain && !in->Need(c, 7)) return;
    const int n = constrain ? 7 : 3;
    OvoValue* t = in->stackAt(0);
    OvoValue* target = IsStr(t) ? in->getVariable(ContextOf(c), c->pCurWith, Text(t), true, true, false) : t;
    const int controller = DragController("draggingControllerId");
    OvoAnimationTarget* pool = SimPool();
    if (pool && controller >= 0 && target) {
        OvoAssignRef(pool->mpDragMC[controller], target);
        OvoMatrix& drag = pool->mDragPos[controller];
        drag = OvoMatrix{kNoConstraint, kNoConstraint, kNoConstraint, kNoConstraint, 0, 0};
        OvoCIH* clip = IsClip(target) && target->getType() == OvoVFT_CharacterInstHandle ? target->c_cih() : nullptr;
        if (clip) clip->mszDropTarget = "";
        if (clip && !in->stackAt(1)->toBool()) {
            const OvoRenderItem* item = clip->GetRenderItem();
            const OvoMatrix& m = item ? item->GetPositionMatrixConst() : gIdentityMatrix;
            drag.tx = float(OvoAnimationTarget::snXMousePos[controller]) - m.tx;
            drag.ty = float(OvoAnimationTarget::snYMousePos[controller]) - m.ty;
        }
        if (constrain) {
            drag.a = in->stackAt(6)->toFloat();
            drag.b = in->stackAt(5)->toFloat();
            drag.c = in->stackAt(4)->toFloat();
            drag.d = in->stackAt(3)->toFloat();
        }
    }
    in->stackPop(n);
}

// The dragged clip's drop target: the nearest instance below it in its parent's list whose
// bounds hold its position.
void StopDragOp(I*, Ctx*) {
    const int controller = DragController("stopDraggingControllerId");
    OvoAnimationTarget* pool = SimPool();
    if (!pool || controller < 0) return;
    OvoValue* dragged = pool->mpDragMC[controller];
    if (dragged && dragged->getType() == OvoVFT_CharacterInstHandle && dragged->getIsDefined()) {
        OvoCIH* clip = dragged->c_cih();
        const float x = clip->GetProceduralProperty(OvoCIH::kProp_X), y = clip->GetProceduralProperty(OvoCIH::kProp_Y);
        OvoDisplayListState* list = clip->mpParent ? clip->mpParent->GetDisplayListState() : nullptr;
        OvoCIH* below = nullptr;
        if (list) list->findInst(clip->GetDepth(), nullptr, &below);
        for (int steps = 0; below && steps < (1 << 16); below = below->mpPrev, ++steps) {
            OvoRect r;
            below->GetBoundingRect(&r);
            if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
                clip->mszDropTarget = below->mMyName;
                break;
            }
        }
    }
    OvoAssignRef<OvoValue>(pool->mpDragMC[controller], gpUndefinedValue);
}

// A trace call's prepared values come off the stack; the sequence itself is skipped when
// traces are switched off.
void TraceStartOp(I* in, Ctx* c) {
    const uint8_t* operand = c->pInstruction;
    c->pInstruction = operand + 4;
    if (in->stackDepth() >= 1) {
        const bool global = in->stackAt(0) == gpGlobalGlobalObject;
        in->stackPop(1);
        if (global && in->stackDepth() >= 1) {
            OvoValue* count = in->stackAt(0);
            const int32_t n = count->getType() == OvoVFT_Integer ? count->toInteger() : 0;
            in->stackPop(1);
            if (n > 0) in->stackPop(n < in->stackDepth() ? n : in->stackDepth());
        }
    }
    if (!in->mbSkipTraceBytecodes) return;
    const uint8_t* to = operand + OvoCodeU32(operand);
    if (to < c->pStreamStart || (c->pEnd && to > c->pEnd)) {
        in->ScriptError(c, "trace sequence out of its stream");
        return;
    }
    c->pInstruction = to;
}

// frame: a label (a path's leaf, looked up in the clip the path names) or a frame number; that
// frame's actions run now.
void CallFrameOp(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* f = in->stackAt(0);
    OvoValue* context = ContextOf(c);
    int32_t frame = -1;
    if (IsStr(f)) {
        OvoValue* object = nullptr;
        QeStringC leaf;
        in->getContext(ContextOf(c), c->pCurWith, Text(f), object, leaf);
        context = object;
        if (TimelineOf(object)) frame = OvoTimeline::labelToFrame(object->c_cih()->GetMovie(), leaf.c_str());
    } else if (Defined(f) && f->getType() == OvoVFT_Integer) {
        frame = f->toInteger();
    }
    if (frame >= 0 && TimelineOf(context)) OvoTimeline::runFrameActions(context->c_cih()->GetMovie(), context->c_cih(), frame);
    in->stackPop(1);
}

// target name depth: a copy of the target clip at depth (as given) beside it.
void CloneSpriteOp(I* in, Ctx* c) {
    if (!in->Need(c, 3)) return;
    OvoValue* source = in->valueToObject(ContextOf(c), c->pCurWith, in->stackAt(2));
    const QeStringC name = Text(in->stackAt(1));
    int32_t depth;
    if (source && source->getType() == OvoVFT_CharacterInstHandle && source->getIsDefined() &&
        OvoDepthFromScript(in->stackAt(0)->toInteger(), 0, &depth))
        OvoCloneSprite(source->c_cih(), name, depth, nullptr);
    in->stackPop(3);
}

void RemoveSpriteOp(I* in, Ctx* c) {
    if (!in->Need(c, 1)) return;
    OvoValue* o = Defined(in->stackAt(0)) ? in->valueToObject(ContextOf(c), c->pCurWith, in->stackAt(0)) : nullptr;
    if (o && o->getType() == OvoVFT_CharacterInstHandle && o->getIsDefined()) {
        OvoCIH* clip = o->c_cih();
        if (OvoDisplayList* list = clip->mpParent ? OvoDisplayListOf(clip->mpParent->mpCharacterInst) : nullptr)
            list->removeClonedObject(clip);
    }
    in->stackPop(1);
}
}  // namespace

void OvoInstallScriptHandlers(OvoActionInterpreter::Handler* t) {
    t[0x04] = NextFrameOp;
    t[0x05] = PrevFrameOp;
    t[0x06] = PlayOp;
    t[0x07] = StopOp;
    t[0x08] = NoEffect;
    t[0x09] = NoEffect;
    t[0x22] = GetPropertyOp;
    t[0x23] = SetPropertyOp;
    t[0x24] = CloneSpriteOp;
    t[0x25] = RemoveSpriteOp;
    t[0x27] = StartDragOp;
    t[0x28] = StopDragOp;
    t[0x77] = TraceStartOp;
    t[0x8A] = NoEffect;  // WaitForFrame: every frame is loaded
    t[0x9E] = CallFrameOp;
    t[0x26] = TraceOp;
    t[0x30] = RandomOp;
    t[0x34] = GetTimerOp;
    t[0x81] = GotoFrameOp;
    t[0x83] = GetUrlOp;
    t[0x9A] = GetUrl2Op;
    t[0x8C] = GotoLabelOp;
    t[0x9F] = GotoFrame2Op;
    t[0x1C] = GetVariable;
    t[0x1D] = SetVariable;
    t[0x20] = SetTarget2;
    t[0x2A] = Throw;
    t[0x2B] = CastOp;
    t[0x2C] = ImplementsOp;
    t[0x3A] = Delete;
    t[0x3B] = Delete2;
    t[0x3C] = DefineLocal;
    t[0x3D] = CallFunctionOp;
    t[0x40] = NewObject;
    t[0x41] = DefineLocal2;
    t[0x42] = InitArray;
    t[0x43] = InitObject;
    t[0x45] = TargetPath;
    t[0x46] = Enumerate;
    t[0x4E] = GetMember;
    t[0x4F] = SetMember;
    t[0x52] = CallMethod;
    t[0x53] = NewMethod;
    t[0x54] = InstanceOf;
    t[0x55] = Enumerate;
    t[0x5B] = CallFuncAndPop;
    t[0x5C] = CallFuncSetVar;
    t[0x5D] = CallMethodPop;
    t[0x5E] = CallMethodSetVar;
    t[0x69] = Extends;
    t[0x72] = PushZeroSetVar;
    t[0x8B] = SetTarget;
    t[0x8E] = DefineFunctionOp<true>;
    t[0x8F] = Try;
    t[0x94] = With;
    t[0x9B] = DefineFunctionOp<false>;
    t[0xA4] = PushStringGetVar;
    t[0xA5] = PushStringGetMember;
    t[0xA6] = PushStringSetVar;
    t[0xA7] = PushStringSetMember;
    t[0xAE] = DictByteGetVar;
    t[0xAF] = DictByteGetMember;
    t[0xB0] = DictCall<false, false>;
    t[0xB1] = DictCall<false, true>;
    t[0xB2] = DictCall<true, false>;
    t[0xB3] = DictCall<true, true>;
    OvoInterp::gpfnGetVariable = InterpGetVariable;
    OvoInterp::gpfnSetVariable = InterpSetVariable;
    OvoInterp::gpfnCallFunction = InterpCallFunction;
}
