#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoStringObject.h"
#include "ovo/StringPool.h"

namespace ovotest {
namespace {

using ArrayTest = OvoRuntimeTest;
using StringMembersTest = OvoRuntimeTest;

OvoValue* I(int n) { return OvoInteger::Create(n); }
OvoValue* S(const char* s) { return OvoString::Create(s); }

OvoArray* Make(std::initializer_list<OvoValue*> values) {
    std::vector<OvoValue*> v(values);
    OvoArray* a = v.empty() ? OvoArray::Create() : OvoArray::Create(v.data(), int(v.size()));
    if (a) a->AddRef();
    return a;
}

// Case tables are built before the loop that flushes the release vector: their values are held.
template <typename Cases> void HoldArgs(const Cases& cases, bool hold) {
    for (const auto& c : cases)
        for (OvoValue* v : c.args) hold ? (void)v->AddRef() : v->Release();
}

OvoValue* Member(OvoValue* self, const char* name) {
    const QeStringC key(name);
    return self->objectMemberLookup(self, &key);
}

int Store(OvoValue* self, const char* name, OvoValue* v) {
    const QeStringC key(name);
    return self->objectMemberSet(self, &key, v);
}

TEST_F(ArrayTest, CapacityGrowsByPowersOfTwoFromEight) {
    OvoArray* a = Make({});
    const int cases[][2] = {{1, 8}, {8, 8}, {9, 16}, {17, 32}, {33, 64}};
    for (const auto& c : cases) {
        ASSERT_TRUE(a->_reserve(c[0]));
        EXPECT_EQ(a->mnCapacity, c[1]) << c[0];
    }
    a->Release();
    Flush();
}

TEST_F(ArrayTest, IndexNamesReadAndWriteElements) {
    OvoArray* a = Make({});
    EXPECT_EQ(Store(a, "5", I(50)), 1);
    EXPECT_EQ(Member(a, "length")->toInteger(), 6);
    EXPECT_EQ(a->get(2), gpUndefinedValue);
    EXPECT_EQ(Store(a, "7x", I(70)), 1) << "stored by the number the name starts with";
    EXPECT_EQ(a->get(7)->toInteger(), 70);
    EXPECT_EQ(Member(a, "7x"), nullptr) << "read from the member table";
    EXPECT_EQ(Member(a, "007")->toInteger(), 70);
    a->set(3, I(30));
    EXPECT_EQ(Member(a, " 3")->toInteger(), 30);
    EXPECT_EQ(Store(a, "-1", I(1)), 1);
    EXPECT_EQ(a->mnLength, 8) << "a negative index is dropped";
    EXPECT_EQ(Store(a, "length", I(99)), 0) << "length is an ordinary member to store";
    EXPECT_EQ(Member(a, "Length"), nullptr);
    a->Set("length", I(99));
    EXPECT_EQ(Member(a, "Length")->toInteger(), 99) << "member tables ignore case, the index does not";
    EXPECT_EQ(Member(a, "length")->toInteger(), 8);
    // An index past the cap asks for gigabytes: refused, nothing grows.
    const uint32_t refused = OvoArray::snRefusedStores;
    EXPECT_EQ(Store(a, "2000000000", I(1)), 1);
    EXPECT_EQ(a->mnLength, 8);
    EXPECT_EQ(a->mnCapacity, 8);
    EXPECT_EQ(OvoArray::snRefusedStores, refused + 1);
    a->Release();
    Flush();
}

TEST_F(ArrayTest, JoinToStringConcatAndASelfContainingArray) {
    OvoArray* inner = Make({I(2), I(3)});
    OvoArray* a = Make({I(1), inner});
    EXPECT_EQ(TextOf(CallMethod(a, "toString")), "1,2,3");
    EXPECT_EQ(TextOf(CallMethod(a, "join")), "1,2,3");
    EXPECT_EQ(TextOf(CallMethod(a, "join", {S(" - ")})), "1 - 2,3");
    OvoArray* five = Make({I(5)});
    OvoValue* joined = CallMethod(a, "concat", {Make({I(4), five}), I(6)});
    ASSERT_EQ(joined->getType(), OvoVFT_Array);
    OvoArray* j = static_cast<OvoArray*>(joined);
    ASSERT_EQ(j->mnLength, 5);
    EXPECT_EQ(j->get(1), inner) << "one level only";
    EXPECT_EQ(j->get(3), five);
    EXPECT_EQ(j->get(4)->toInteger(), 6);
    a->push(a);
    EXPECT_EQ(TextOf(a), "1,2,3,") << "an array inside itself adds nothing";
    a->set(3, I(0));  // break the cycle
    a->Release();
    inner->Release();
    five->Release();
    Flush();
}

TEST_F(ArrayTest, PushPopShiftUnshiftReverse) {
    OvoArray* a = Make({I(1), I(2)});
    EXPECT_EQ(CallMethod(a, "push")->toInteger(), 2);
    EXPECT_EQ(CallMethod(a, "push", {I(3), I(4)})->toInteger(), 4);
    OvoValue* last = CallMethod(a, "pop");
    EXPECT_EQ(last->toInteger(), 4);
    EXPECT_EQ(last->getRefCount(), 0u) << "the array gave up its reference";
    EXPECT_TRUE(last->IsInDeferredVector()) << "but it lives to the end of the update";
    OvoValue* first = CallMethod(a, "shift");
    EXPECT_EQ(first->toInteger(), 1);
    EXPECT_EQ(CallMethod(a, "unshift", {I(8), I(9)})->toInteger(), 4);
    EXPECT_EQ(TextOf(a), "8,9,2,3");
    EXPECT_EQ(CallMethod(a, "reverse"), a);
    EXPECT_EQ(TextOf(a), "3,2,9,8");
    OvoArray* empty = Make({});
    EXPECT_EQ(CallMethod(empty, "pop"), gpUndefinedValue);
    EXPECT_EQ(CallMethod(empty, "shift"), gpUndefinedValue);
    OvoObject* notArray = OvoObject::Create();
    const QeStringC push("push");
    OvoValue* m = a->objectMemberLookup(a, &push);
    OvoValue* arg[] = {I(1)};
    EXPECT_EQ(OvoInterp::CallNative(static_cast<OvoNativeFunction*>(m), notArray, 1, arg), gpUndefinedValue);
    // A popped element that something keeps has exactly that one reference.
    OvoObject* keeper = OvoObject::Create();
    keeper->AddRef();
    OvoString* text = OvoString::Create("kept");
    a->push(text);
    keeper->Set("x", CallMethod(a, "pop"));
    Flush();
    EXPECT_EQ(text->getRefCount(), 1u);
    EXPECT_EQ(TextOf(keeper->mNativeHash.Lookup("x")), "kept");
    keeper->Release();
    a->Release();
    empty->Release();
    Flush();
}

TEST_F(ArrayTest, SortsByTextWithACompareFunctionAndOnAField) {
    OvoArray* a = Make({I(3), I(10), I(9)});
    EXPECT_EQ(CallMethod(a, "sort"), gpUndefinedValue);
    EXPECT_EQ(TextOf(a), "10,3,9");
    static std::vector<std::string> seen;
    seen.clear();
    OvoNativeFunction* byNumber = OvoNativeFunction::Create([](OvoValue*, int argCount) -> OvoValue* {
        OvoValue* x = OvoInterp::Peek(0);
        OvoValue* y = OvoInterp::Peek(1);
        if (seen.empty()) seen.push_back(std::to_string(argCount));
        return OvoInteger::Create(x->toInteger() - y->toInteger());
    });
    CallMethod(a, "sort", {byNumber});
    EXPECT_EQ(TextOf(a), "3,9,10");
    EXPECT_EQ(seen, std::vector<std::string>{"2"});
    // sortOn over objects by a field; objects without it compare equal.
    auto withField = [](int v) {
        OvoObject* o = OvoObject::Create();
        o->Set("rank", OvoInteger::Create(v));
        return o;
    };
    OvoArray* objects = Make({withField(2), withField(1), withField(3)});
    CallMethod(objects, "sortOn", {S("RANK")});
    std::string order;
    for (int i = 0; i < 3; ++i) order += TextOf(objects->get(i)->GetNativeHashVirtual()->Lookup("rank"));
    EXPECT_EQ(order, "123");
    EXPECT_EQ(strFieldName.GetLength(), 0);
    a->Release();
    objects->Release();
    Flush();
}

OvoArray* gVictim = nullptr;

TEST_F(ArrayTest, AComparatorThatEmptiesTheArrayOrAnswersAtRandomStaysInBounds) {
    gVictim = Make({I(5), I(1), I(4), I(2), I(3)});
    OvoNativeFunction* hostile = OvoNativeFunction::Create([](OvoValue*, int) -> OvoValue* {
        while (gVictim->mnLength) CallMethod(gVictim, "pop");
        // A nested sort replaces the shared statics while the outer one runs.
        OvoArray* other = OvoArray::Create();
        other->push(OvoInteger::Create(2));
        other->push(OvoInteger::Create(1));
        CallMethod(other, "sort");
        static int n = 0;
        return OvoInteger::Create((++n % 3) - 1);
    });
    hostile->AddRef();
    CallMethod(gVictim, "sort", {hostile});
    EXPECT_EQ(gVictim->mnLength, 5) << "the elements come back, in some order";
    int sum = 0;
    for (int i = 0; i < 5; ++i) sum += gVictim->get(i)->toInteger();
    EXPECT_EQ(sum, 15);
    EXPECT_EQ(OvoArray::gpfnScriptSortFunctionFunction, nullptr) << "the outer sort's statics came back";
    hostile->Release();
    gVictim->Release();
    gVictim = nullptr;
    Flush();
}

TEST_F(ArrayTest, SpliceAndSlice) {
    struct Case {
        const char* what;
        const char* method;
        std::vector<OvoValue*> args;
        const char* result;  // "undefined" for the undefined value
        const char* after;
    };
    const Case cases[] = {
        {"splice from -2", "splice", {I(-2)}, "4,5", "1,2,3"},
        {"splice inserting", "splice", {I(1), I(0), S("a"), S("b")}, "", "1,a,b,2,3,4,5"},
        {"splice replacing", "splice", {I(1), I(2), S("x")}, "2,3", "1,x,4,5"},
        {"splice an undefined start", "splice", {gpUndefinedValue}, "undefined", "1,2,3,4,5"},
        {"splice an undefined count", "splice", {I(0), gpUndefinedValue}, "undefined", "1,2,3,4,5"},
        {"splice a negative count", "splice", {I(0), I(-1)}, "undefined", "1,2,3,4,5"},
        {"splice a start past the end", "splice", {I(9), I(1), S("z")}, "", "1,2,3,4,5,z"},
        {"slice -1", "slice", {I(-1)}, "5", "1,2,3,4,5"},
        {"slice -10", "slice", {I(-10)}, "undefined", "1,2,3,4,5"},
        {"slice 3, 1", "slice", {I(3), I(1)}, "undefined", "1,2,3,4,5"},
        {"slice 1, -1", "slice", {I(1), I(-1)}, "2,3,4", "1,2,3,4,5"},
        {"slice all", "slice", {}, "1,2,3,4,5", "1,2,3,4,5"},
    };
    HoldArgs(cases, true);
    for (const Case& c : cases) {
        OvoArray* a = Make({I(1), I(2), I(3), I(4), I(5)});
        std::vector<OvoValue*> args = c.args;
        const QeStringC name(c.method);
        OvoValue* m = a->objectMemberLookup(a, &name);
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(m), a, int(args.size()), args.data());
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(TextOf(r), c.result) << c.what;
        if (std::string(c.result) == "undefined") {
            EXPECT_EQ(r, gpUndefinedValue) << c.what;
        }
        EXPECT_EQ(TextOf(a), c.after) << c.what;
        a->Release();
        Flush();
    }
    HoldArgs(cases, false);
    Flush();
}

TEST_F(ArrayTest, FactoryArraysAndCollection) {
    OvoValue* values[] = {I(1), S("two")};
    OvoValue* a = OvoValueFactory::CreateArray(2, values);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TextOf(a), "1,two");
    a->AddRef();
    a->setGCRoot(1);
    OvoGC::CleanUnreachable();
    EXPECT_EQ(TextOf(static_cast<OvoArray*>(a)->get(1)), "two") << "elements are reported to the collector";
    a->setGCRoot(0);
    a->Release();
    Flush();
}

OvoValue* Str(OvoValue* self, const char* method, std::initializer_list<OvoValue*> args = {}) {
    OvoValue* r = CallMethod(self, method, args);
    EXPECT_NE(r, nullptr) << method;
    return r ? r : gpUndefinedValue;
}

TEST_F(StringMembersTest, PositionsCountCharactersExceptLastIndexOf) {
    OvoString* h = OvoString::Create("h\xc3\xa9llo");
    h->AddRef();
    struct Case {
        const char* what;
        const char* method;
        std::vector<OvoValue*> args;
        const char* text;
    };
    const Case cases[] = {
        {"charAt 1", "charAt", {I(1)}, "\xc3\xa9"},
        {"indexOf l", "indexOf", {S("l")}, "2"},
        {"lastIndexOf l is a byte position", "lastIndexOf", {S("l")}, "4"},
        {"slice -2", "slice", {I(-2)}, "lo"},
        {"charCodeAt 1", "charCodeAt", {I(1)}, "233"},
        {"substring 3 1", "substring", {I(3), I(1)}, "\xc3\xa9l"},
        {"toUpperCase", "toUpperCase", {}, "H\xc3\x89LLO"},
    };
    EXPECT_EQ(Member(h, "length")->toInteger(), 5);
    for (const Case& c : cases) {
        std::vector<OvoValue*> args = c.args;
        const QeStringC name(c.method);
        OvoValue* m = h->objectMemberLookup(h, &name);
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_EQ(TextOf(OvoInterp::CallNative(static_cast<OvoNativeFunction*>(m), h, int(args.size()), args.data())), c.text) << c.what;
    }
    h->Release();
    Flush();
}

TEST_F(StringMembersTest, EdgesOfTheMethods) {
    OvoString* abc = OvoString::Create("abc");
    OvoString* hello = OvoString::Create("hello");
    abc->AddRef();
    hello->AddRef();
    struct Case {
        OvoValue* self;
        const char* method;
        std::vector<OvoValue*> args;
        const char* text;
    };
    const Case cases[] = {
        {abc, "charAt", {I(3)}, ""},          {abc, "charAt", {I(4)}, "undefined"},
        {abc, "charAt", {I(-1)}, "undefined"}, {abc, "charAt", {}, "undefined"},
        {abc, "charCodeAt", {}, "undefined"},  {abc, "charCodeAt", {I(3)}, "0"},
        {abc, "indexOf", {S("b"), I(-5)}, "1"}, {abc, "indexOf", {S(""), I(3)}, "-1"},
        {abc, "indexOf", {S("")}, "0"},        {abc, "indexOf", {S("a"), I(1), I(0)}, "0"},
        {abc, "indexOf", {}, "undefined"},     {abc, "lastIndexOf", {S("")}, "3"},
        {abc, "lastIndexOf", {S("a"), I(-1)}, "-1"},
        {hello, "slice", {I(3), I(1)}, ""},    {hello, "substr", {I(-2)}, "lo"},
        {hello, "substr", {I(-7), I(4)}, "he"}, {hello, "slice", {}, "undefined"},
        {hello, "substr", {}, "undefined"},    {hello, "substring", {}, "undefined"},
        {hello, "substr", {I(9)}, ""},         {hello, "concat", {I(1), S("!")}, "hello1!"},
        {hello, "toLowerCase", {}, "hello"},
        {gpGlobalStringObject, "fromCharCode", {I(72), I(105)}, "Hi"},
        {gpGlobalStringObject, "fromCharCode", {I(0x20AC)}, "\xe2\x82\xac"},
        {gpGlobalStringObject, "fromCharCode", {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<OvoValue*> args = c.args;
        const QeStringC name(c.method);
        OvoValue* m = c.self->objectMemberLookup(c.self, &name);
        ASSERT_NE(m, nullptr) << c.method;
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(m), c.self, int(args.size()), args.data());
        EXPECT_EQ(TextOf(r), c.text) << TextOf(c.self) << "." << c.method << " with " << args.size();
    }
    EXPECT_EQ(Member(gpGlobalStringObject, "length")->toInteger(), 0);
    EXPECT_EQ(Member(abc, "0"), nullptr) << "strings have no index members";
    EXPECT_EQ(Member(abc, "toString"), nullptr);
    abc->Release();
    hello->Release();
    Flush();
}

TEST_F(StringMembersTest, Split) {
    OvoString* s = OvoString::Create("a\xc3\xb1" "b");
    s->AddRef();
    struct Case {
        const char* text;
        std::vector<OvoValue*> args;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a\xc3\xb1" "b", {S("")}, {"a", "\xc3\xb1", "b"}},
        {"a,b,", {S(",")}, {"a", "b", ""}},
        {"", {S(",")}, {""}},
        {"a,b,c", {S(","), I(2)}, {"a", "b"}},
        {"a,b,c", {S(","), I(0)}, {}},
        {"a::b", {S("::")}, {"a", "b"}},
    };
    HoldArgs(cases, true);
    for (const Case& c : cases) {
        OvoString* text = OvoString::Create(c.text);
        std::vector<OvoValue*> args = c.args;
        const QeStringC name("split");
        OvoValue* m = text->objectMemberLookup(text, &name);
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(m), text, int(args.size()), args.data());
        ASSERT_EQ(r->getType(), OvoVFT_Array) << c.text;
        auto* a = static_cast<OvoArray*>(r);
        std::vector<std::string> parts;
        for (int i = 0; i < a->mnLength; ++i) parts.push_back(TextOf(a->get(i)));
        EXPECT_EQ(parts, c.parts) << c.text;
        Flush();
    }
    HoldArgs(cases, false);
    OvoValue* whole = CallMethod(s, "split");
    ASSERT_EQ(whole->getType(), OvoVFT_Array);
    EXPECT_EQ(static_cast<OvoArray*>(whole)->get(0), s) << "the value itself";
    s->Release();
    Flush();
}

TEST_F(StringMembersTest, StringObjectsWrapTheirStringAndKeepObjectMembers) {
    OvoString* inner = OvoString::Create("wrapped");
    OvoStringObject* object = OvoStringObject::Create(inner);
    ASSERT_NE(object, nullptr);
    object->AddRef();
    EXPECT_EQ(inner->getRefCount(), 1u);
    EXPECT_TRUE(object->isString());
    EXPECT_EQ(TextOf(object), "wrapped");
    EXPECT_EQ(object->c_string(), inner);
    EXPECT_EQ(Member(object, "length")->toInteger(), 7);
    EXPECT_EQ(TextOf(Str(object, "charAt", {I(0)})), "w");
    EXPECT_EQ(Member(object, "registerClass"), gpObjRegistrationFunc);
    object->Release();
    OvoGC::CleanUnreachable();
    Flush();
}

}  // namespace
}  // namespace ovotest
