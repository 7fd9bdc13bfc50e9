#include "ovo/OvoArray.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "ovo/OvoGC.h"
#include "ovo/OvoMemberIndices.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoStatics.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/Stdc.h"

namespace stdc = zt::core::stdc;

uint32_t OvoArray::snRefusedStores = 0;
OvoValue* OvoArray::gpfnScriptSortFunctionFunction = nullptr;
OvoValue* OvoArray::gpfnScriptSortFunctionContext = nullptr;

namespace {

OvoNativeFunction* psMethod_concat = nullptr;
OvoNativeFunction* psMethod_join = nullptr;
OvoNativeFunction* psMethod_pop = nullptr;
OvoNativeFunction* psMethod_push = nullptr;
OvoNativeFunction* psMethod_shift = nullptr;
OvoNativeFunction* psMethod_unshift = nullptr;
OvoNativeFunction* psMethod_reverse = nullptr;
OvoNativeFunction* psMethod_sort = nullptr;
OvoNativeFunction* psMethod_splice = nullptr;
OvoNativeFunction* psMethod_slice = nullptr;
OvoNativeFunction* psMethod_sortOn = nullptr;

OvoArray* AsArray(OvoValue* v) {
    return v && v->getIsDefined() && v->getType() == OvoVFT_Array ? static_cast<OvoArray*>(v) : nullptr;
}

OvoValue* Arg(int i) { return OvoInterp::Peek(i); }
OvoValue* ArgOrUndefined(int i) {
    OvoValue* v = Arg(i);
    return v ? v : gpUndefinedValue;
}

// Arrays whose text is being made: one met again contributes nothing, and so does one nested
// deeper than the list holds.
constexpr int kMaxNesting = 64;
const OvoArray* sConverting[kMaxNesting];
int sConvertingDepth = 0;

void ArrayText(const OvoValue* v, QeStringC& out) {
    static_cast<const OvoArray*>(v)->toString(out, ",");
}

}  // namespace

OvoArray::OvoArray() : OvoObject(OvoVFT_Array, 8) {}

OvoArray::OvoArray(OvoValue* const* values, int count) : OvoObject(OvoVFT_Array, count) {
    if (count <= 0 || !_reserve(count)) return;
    for (int i = 0; i < count; ++i) SetAt(i, values[i] ? values[i] : gpUndefinedValue);
    mnLength = count;
}

OvoArray* OvoArray::Create() {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Array, sizeof(OvoArray));
    return memory ? ::new (memory) OvoArray() : nullptr;
}

OvoArray* OvoArray::Create(OvoValue* const* values, int count) {
    void* memory = OvoValueGC::NewOfKind(OvoVFT_Array, sizeof(OvoArray));
    if (!memory) return nullptr;
    OvoArray* a = ::new (memory) OvoArray(values, count);
    if (count > 0 && a->mnLength != count) {
        a->ForceDelete();  // no storage: no array
        return nullptr;
    }
    return a;
}

OvoArray::~OvoArray() { OvoArray::DestroyGCPointers(); }

bool OvoArray::_reserve(int32_t n) {
    if (mnCapacity >= n) return true;
    if (n > kMaxLength || !gpNonGCPoolManager) return false;
    int32_t capacity = 8;
    while (capacity < n) capacity <<= 1;
    auto* values = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(OvoValue*)));
    if (!values) return false;
    if (mnCapacity) std::memcpy(values, mpValues, size_t(mnCapacity) * sizeof(OvoValue*));
    for (int32_t i = mnCapacity; i < capacity; ++i) values[i] = gpUndefinedValue;
    if (mpValues) gpNonGCPoolManager->Deallocate(mpValues, uint32_t(mnCapacity) * sizeof(OvoValue*));
    mpValues = values;
    mnCapacity = capacity;
    return true;
}

// Slots past the length hold no reference (null or the undefined value, which is pinned).
void OvoArray::SetAt(int32_t index, OvoValue* value) {
    if (value) value->AddRef();
    OvoValue* old = mpValues[index];
    mpValues[index] = value;
    if (old) old->Release();
}

OvoValue* OvoArray::GetAt(int32_t index) const {
    return index >= 0 && index < mnLength && mpValues[index] ? mpValues[index] : gpUndefinedValue;
}

bool OvoArray::set(int32_t index, OvoValue* value) {
    if (index < 0) return true;
    if (index >= kMaxLength || !_reserve(index + 1)) {
        ++snRefusedStores;
        return false;
    }
    if (mnLength < index + 1) mnLength = index + 1;
    SetAt(index, value);
    return true;
}

OvoValue* OvoArray::get(int32_t index) const {
    if (index < 0 || index >= mnLength || !mpValues[index]) return gpUndefinedValue;
    return mpValues[index];
}

void OvoArray::toString(QeStringC& out, const QeStringC& separator) const {
    out.Clear();
    for (int i = 0; i < sConvertingDepth; ++i)
        if (sConverting[i] == this) return;
    if (sConvertingDepth >= kMaxNesting) return;
    sConverting[sConvertingDepth++] = this;
    for (int32_t i = 0; i < mnLength; ++i) {
        // An element's text may run script-visible conversions; re-read the length each round.
        if (OvoValue* v = mpValues[i]) {
            QeStringC scratch;
            if (!out.Append(*v->Get_ToString(scratch))) break;
        }
        if (i + 1 < mnLength && !out.Append(separator)) break;
    }
    --sConvertingDepth;
}

void OvoArray::DestroyGCPointers() {
    OvoValue** values = mpValues;
    const int32_t length = mnLength, capacity = mnCapacity;
    mpValues = nullptr;
    mnLength = mnCapacity = 0;
    OvoObject::DestroyGCPointers();
    if (!values) return;
    for (int32_t i = 0; i < length; ++i)
        if (OvoValue* v = values[i]) v->Release();
    gpNonGCPoolManager->Deallocate(values, uint32_t(capacity) * sizeof(OvoValue*));
}

void OvoArray::RegisterReferences() {
    OvoObject::RegisterReferences();
    for (int32_t i = 0; i < mnLength; ++i)
        if (mpValues[i]) RegisterReference(this, &mpValues[i], "Element", kOvoSlot_Value);
}

// --- member access ----------------------------------------------------------------------------

namespace {

OvoValue* Method_concat(OvoValue* self, int argCount);
OvoValue* Method_join(OvoValue* self, int argCount);
OvoValue* Method_pop(OvoValue* self, int argCount);
OvoValue* Method_push(OvoValue* self, int argCount);
OvoValue* Method_shift(OvoValue* self, int argCount);
OvoValue* Method_unshift(OvoValue* self, int argCount);
OvoValue* Method_reverse(OvoValue* self, int argCount);
OvoValue* Method_sort(OvoValue* self, int argCount);
OvoValue* Method_splice(OvoValue* self, int argCount);
OvoValue* Method_slice(OvoValue* self, int argCount);
OvoValue* Method_sortOn(OvoValue* self, int argCount);

// The whole name, of at least one character, as a base-10 number (blanks and a sign first).
bool ParseIndex(const char* name, int32_t* index) {
    if (!name[0]) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(name, &end, 10);
    if (*end != 0 || end == name) return false;
    *index = errno == ERANGE || n > INT_MAX || n < INT_MIN ? (n < 0 ? INT32_MIN : INT32_MAX) : int32_t(n);
    return true;
}

}  // namespace

OvoValue* OvoArray::objectMemberLookup(OvoValue* self, const QeStringC* name) const {
    if (!name) return nullptr;
    switch (ArrayMembersIndex::Code(name->c_str())) {
        case kArr_length: return OvoInteger::Create(mnLength);
        case kArr_concat: return OvoNativeFunction::Shared(psMethod_concat, Method_concat);
        case kArr_join: case kArr_toString: return OvoNativeFunction::Shared(psMethod_join, Method_join);
        case kArr_pop: return OvoNativeFunction::Shared(psMethod_pop, Method_pop);
        case kArr_push: return OvoNativeFunction::Shared(psMethod_push, Method_push);
        case kArr_shift: return OvoNativeFunction::Shared(psMethod_shift, Method_shift);
        case kArr_unshift: return OvoNativeFunction::Shared(psMethod_unshift, Method_unshift);
        case kArr_reverse: return OvoNativeFunction::Shared(psMethod_reverse, Method_reverse);
        case kArr_sort: return OvoNativeFunction::Shared(psMethod_sort, Method_sort);
        case kArr_splice: return OvoNativeFunction::Shared(psMethod_splice, Method_splice);
        case kArr_slice: return OvoNativeFunction::Shared(psMethod_slice, Method_slice);
        case kArr_sortOn: return OvoNativeFunction::Shared(psMethod_sortOn, Method_sortOn);
        default: break;
    }
    int32_t index = 0;
    if (ParseIndex(name->c_str(), &index)) {
        const OvoArray* a = AsArray(self) ? static_cast<const OvoArray*>(self) : this;
        return a->get(index);
    }
    return mNativeHash.Lookup(*name);
}

int OvoArray::objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) {
    if (!name) return 0;
    const int index = stdc::ConvertAToI(name->c_str());
    if (index == 0 && name->c_str()[0] != '0') return 0;
    OvoArray* a = AsArray(self) ? static_cast<OvoArray*>(self) : this;
    a->set(index, value ? value : gpUndefinedValue);  // a refused store is dropped, never hashed
    return 1;
}

void OvoArray::CleanNativeFunctions() {
    for (OvoNativeFunction** slot : {&psMethod_concat, &psMethod_join, &psMethod_pop, &psMethod_push, &psMethod_shift,
                                     &psMethod_unshift, &psMethod_reverse, &psMethod_sort, &psMethod_splice,
                                     &psMethod_slice, &psMethod_sortOn})
        OvoNativeFunction::ReleaseShared(*slot);
}

bool OvoArray::Initialize() {
    OvoValue::sKindText[OvoVFT_Array] = ArrayText;
    return true;
}

// --- methods ----------------------------------------------------------------------------------

namespace {

OvoValue* Method_concat(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    OvoArray* result = OvoArray::Create();
    if (!result) return nullptr;
    for (int32_t i = 0; i < a->mnLength; ++i) result->push(a->GetAt(i));
    for (int k = 0; k < argCount; ++k) {
        OvoValue* v = ArgOrUndefined(k);
        if (OvoArray* inner = AsArray(v)) {
            for (int32_t i = 0; i < inner->mnLength; ++i) result->push(inner->GetAt(i));
        } else {
            result->push(v);
        }
    }
    return result;
}

OvoValue* Method_join(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    QeStringC separator(",");
    if (argCount > 0) ArgOrUndefined(0)->toString(separator);
    QeStringC text;
    a->toString(text, separator);
    return OvoString::Create(text.c_str());
}

// The array's reference goes to the caller as a fresh value's.
OvoValue* TakeOut(OvoValue* v) {
    if (!v) return gpUndefinedValue;
    OvoReleaseToCaller(v);
    return v;
}

OvoValue* Method_pop(OvoValue* self, int) {
    OvoArray* a = AsArray(self);
    if (!a || a->mnLength < 1) return gpUndefinedValue;
    OvoValue* v = a->mpValues[a->mnLength - 1];
    a->mpValues[--a->mnLength] = nullptr;
    return TakeOut(v);
}

OvoValue* Method_push(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    for (int k = 0; k < argCount; ++k)
        if (!a->push(ArgOrUndefined(k))) break;
    return OvoInteger::Create(a->mnLength);
}

OvoValue* Method_shift(OvoValue* self, int) {
    OvoArray* a = AsArray(self);
    if (!a || a->mnLength < 1) return gpUndefinedValue;
    OvoValue* v = a->mpValues[0];
    --a->mnLength;
    std::memmove(a->mpValues, a->mpValues + 1, size_t(a->mnLength) * sizeof(OvoValue*));
    a->mpValues[a->mnLength] = nullptr;
    return TakeOut(v);
}

OvoValue* Method_unshift(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    if (argCount > 0 && a->_reserve(a->mnLength + argCount)) {
        std::memmove(a->mpValues + argCount, a->mpValues, size_t(a->mnLength) * sizeof(OvoValue*));
        for (int k = 0; k < argCount; ++k) a->mpValues[k] = nullptr;
        a->mnLength += argCount;
        for (int k = 0; k < argCount; ++k) a->SetAt(k, ArgOrUndefined(k));
    }
    return OvoInteger::Create(a->mnLength);
}

OvoValue* Method_reverse(OvoValue* self, int) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    for (int32_t i = 0; i < a->mnLength / 2; ++i) {
        OvoValue* t = a->mpValues[i];
        a->mpValues[i] = a->mpValues[a->mnLength - 1 - i];
        a->mpValues[a->mnLength - 1 - i] = t;
    }
    return a;
}

// --- sorting: a merge sort over a private, counted copy -------------------------------------

using CompareFn = int (*)(OvoValue* a, OvoValue* b);

// The clip a script comparator runs in.
OvoValue* ScriptContext(OvoValue* fn) {
    return fn->isScriptFunction() && gpfnScriptFunctionScopeClip ? gpfnScriptFunctionScopeClip(fn) : nullptr;
}

int CompareTexts(OvoValue* a, OvoValue* b) {
    QeStringC sa, sb;
    return std::strcmp(a->Get_ToString(sa)->c_str(), b->Get_ToString(sb)->c_str());
}

int CompareByScript(OvoValue* a, OvoValue* b) {
    OvoValue* fn = OvoArray::gpfnScriptSortFunctionFunction;
    if (!fn) return 0;
    OvoValue* args[2] = {a, b};
    if (fn->isNativeFunction()) {
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), OvoArray::gpfnScriptSortFunctionContext, 2, args);
        return r ? r->toInteger() : 0;
    }
    if (!fn->isScriptFunction() || !OvoInterp::gpfnCallFunction) return 0;
    const int depth = OvoInterp::Depth();
    if (!OvoInterp::Push(b)) return 0;
    if (!OvoInterp::Push(a)) {
        if (OvoValue* v = OvoInterp::Pop()) v->Release();
        return 0;
    }
    OvoInterp::gpfnCallFunction(fn, OvoArray::gpfnScriptSortFunctionContext, 2);
    int result = 0;
    // The interpreter leaves the result on top; whatever else the call left goes too.
    if (OvoInterp::Depth() > depth) {
        OvoValue* r = OvoInterp::Pop();
        result = r ? r->toInteger() : 0;
        if (r) r->Release();
    }
    while (OvoInterp::Depth() > depth)
        if (OvoValue* v = OvoInterp::Pop()) v->Release();
    return result;
}

int CompareField(OvoValue* a, OvoValue* b) {
    if (!a->getIsDefined() || !b->getIsDefined() || a->getType() != b->getType()) return 0;
    if (a->getType() == OvoVFT_Object) {
        OvoValue* fa = a->GetNativeHashVirtual()->Lookup(strFieldName);
        OvoValue* fb = b->GetNativeHashVirtual()->Lookup(strFieldName);
        return fa && fb ? CompareTexts(fa, fb) : 0;
    }
    if (a->getType() == OvoVFT_Array) {
        const int index = stdc::ConvertAToI(strFieldName.c_str());
        return CompareTexts(static_cast<OvoArray*>(a)->get(index), static_cast<OvoArray*>(b)->get(index));
    }
    return 0;
}

// Bottom-up merge: every index stays in range whatever the comparator answers.
void MergeSort(OvoValue** items, OvoValue** scratch, int n, CompareFn compare) {
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            const int mid = lo + width < n ? lo + width : n;
            const int hi = lo + 2 * width < n ? lo + 2 * width : n;
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
            while (i < mid) scratch[k++] = items[i++];
            while (j < hi) scratch[k++] = items[j++];
        }
        std::memcpy(items, scratch, size_t(n) * sizeof(OvoValue*));
    }
}

void SortArray(OvoArray* a, CompareFn compare) {
    const int n = a->mnLength;
    if (n < 2) return;
    auto** items = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(2 * n) * sizeof(OvoValue*)));
    if (!items) return;
    OvoValue** scratch = items + n;
    for (int i = 0; i < n; ++i) {
        items[i] = a->GetAt(i);
        items[i]->AddRef();  // the comparator may remove elements from the array
    }
    a->AddRef();
    MergeSort(items, scratch, n, compare);
    if (a->_reserve(n)) {
        if (a->mnLength < n) {
            for (int i = a->mnLength; i < n; ++i) a->mpValues[i] = nullptr;
            a->mnLength = n;
        }
        for (int i = 0; i < n; ++i) a->SetAt(i, items[i]);
    }
    for (int i = 0; i < n; ++i) items[i]->Release();
    gpNonGCPoolManager->Deallocate(items, uint32_t(2 * n) * sizeof(OvoValue*));
    OvoReleaseToCaller(a);
}

// A comparator may sort another array: the statics of the outer sort come back after it.
struct SortStatics {
    OvoValue* function = OvoArray::gpfnScriptSortFunctionFunction;
    OvoValue* context = OvoArray::gpfnScriptSortFunctionContext;
    QeStringC field = strFieldName;
    ~SortStatics() {
        OvoArray::gpfnScriptSortFunctionFunction = function;
        OvoArray::gpfnScriptSortFunctionContext = context;
        strFieldName = field;
    }
};

OvoValue* Method_sort(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    SortStatics saved;
    if (argCount > 0) {
        OvoArray::gpfnScriptSortFunctionFunction = ArgOrUndefined(0);
        OvoArray::gpfnScriptSortFunctionContext = ScriptContext(ArgOrUndefined(0));
        SortArray(a, CompareByScript);
    } else {
        SortArray(a, CompareTexts);
    }
    return gpUndefinedValue;
}

OvoValue* Method_sortOn(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a || argCount < 1) return gpUndefinedValue;
    SortStatics saved;
    ArgOrUndefined(0)->toString(strFieldName);
    SortArray(a, CompareField);
    strFieldName.Clear();
    return gpUndefinedValue;
}

OvoValue* Method_splice(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a || argCount < 1) return gpUndefinedValue;
    OvoValue* first = ArgOrUndefined(0);
    if (!first->getIsDefined()) return gpUndefinedValue;
    int32_t start = first->toInteger();
    if (start < 0) {
        start += a->mnLength;
        if (start < 0) start = 0;
    }
    if (start > a->mnLength) start = a->mnLength;
    int32_t count = a->mnLength - start;
    if (argCount > 1) {
        OvoValue* second = ArgOrUndefined(1);
        if (!second->getIsDefined()) return gpUndefinedValue;
        count = second->toInteger();
        if (count > a->mnLength - start) count = a->mnLength - start;
    }
    if (count < 0) return gpUndefinedValue;
    const int items = argCount > 2 ? argCount - 2 : 0;
    if (items > 0 && a->mnLength - count + items > OvoArray::kMaxLength) return gpUndefinedValue;
    OvoArray* result = OvoArray::Create();
    if (!result) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        OvoValue* v = a->mpValues[start + i];
        result->push(v ? v : gpUndefinedValue);
    }
    OvoValue** removed = a->mpValues + start;
    for (int32_t i = 0; i < count; ++i)
        if (removed[i]) removed[i]->Release();
    std::memmove(a->mpValues + start, a->mpValues + start + count, size_t(a->mnLength - start - count) * sizeof(OvoValue*));
    for (int32_t i = a->mnLength - count; i < a->mnLength; ++i) a->mpValues[i] = nullptr;
    a->mnLength -= count;
    if (items > 0 && a->_reserve(a->mnLength + items)) {
        std::memmove(a->mpValues + start + items, a->mpValues + start, size_t(a->mnLength - start) * sizeof(OvoValue*));
        for (int i = 0; i < items; ++i) a->mpValues[start + i] = nullptr;
        a->mnLength += items;
        for (int i = 0; i < items; ++i) a->SetAt(start + i, ArgOrUndefined(i + 2));
    }
    return result;
}

OvoValue* Method_slice(OvoValue* self, int argCount) {
    OvoArray* a = AsArray(self);
    if (!a) return gpUndefinedValue;
    int32_t start = 0, end = a->mnLength;
    if (argCount > 0) {
        start = ArgOrUndefined(0)->toInteger();
        if (start < 0) start += a->mnLength;
    }
    if (argCount > 1) {
        end = ArgOrUndefined(1)->toInteger();
        if (end < 0) end += a->mnLength;
        if (end > a->mnLength) end = a->mnLength;
    }
    if (end < start || start < 0 || end < 0) return gpUndefinedValue;
    OvoArray* result = OvoArray::Create();
    if (!result) return nullptr;
    for (int32_t i = start; i < end; ++i) result->push(a->GetAt(i));
    return result;
}

}  // namespace
