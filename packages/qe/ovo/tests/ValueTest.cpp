#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

namespace ovotest {
namespace {

using ValueTest = OvoRuntimeTest;

std::string Text(const OvoValue* v) {
    QeStringC s;
    v->toString(s);
    return s.c_str();
}

TEST_F(ValueTest, FlagWordFieldsRoundTripWithoutTouchingEachOther) {
    OvoInteger* v = OvoInteger::Create(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&v->mnValueData) - reinterpret_cast<uint8_t*>(v), int(OvoValue::kFlagWordOffset));
    const uint32_t before = v->mnValueData;
    struct Field {
        const char* name;
        void (*set)(OvoValue*);
        bool (*check)(const OvoValue*);
        uint32_t bits;
    };
    const Field fields[] = {
        {"mark", [](OvoValue* x) { x->setGCMark(true); }, [](const OvoValue* x) { return x->getGCMark(); }, 1u << 30},
        {"defined", [](OvoValue* x) { x->setIsDefined(false); }, [](const OvoValue* x) { return !x->getIsDefined(); }, 1u << 27},
        {"delayed", [](OvoValue* x) { x->SetAllowDelayedDeletion(false); }, [](const OvoValue* x) { return !x->GetAllowDelayedDeletion(); }, 1u << 26},
        {"count", [](OvoValue* x) { x->setRefCount(2730); }, [](const OvoValue* x) { return x->getRefCount() == 2730; }, 4095u << 14},
        {"root", [](OvoValue* x) { x->setGCRoot(42); }, [](const OvoValue* x) { return x->getGCRoot() == 42; }, 63u << 8},
        {"kind", [](OvoValue* x) { x->setType(OvoVFT_Float); }, [](const OvoValue* x) { return x->getType() == OvoVFT_Float; }, 0x7Fu},
    };
    for (const Field& f : fields) {
        v->mnValueData = before;
        f.set(v);
        EXPECT_TRUE(f.check(v)) << f.name;
        EXPECT_EQ(v->mnValueData & ~f.bits, before & ~f.bits) << f.name << " spilled into other fields";
    }
    v->mnValueData = before;
    v->setGCRoot(63);
    v->incGCRoot();
    EXPECT_EQ(v->getGCRoot(), 63u) << "the root count stops at 63";
    v->setGCRoot(0);
    v->decGCRoot();
    EXPECT_EQ(v->getGCRoot(), 0u);
}

TEST_F(ValueTest, CountPastTheTopPinsTheValueForGood) {
    OvoFloat* f = OvoFloat::Create(1.5f);
    f->setRefCount(4095);
    EXPECT_FALSE(f->getMaxRefCountHit());
    EXPECT_EQ(f->AddRef(), 4095);
    EXPECT_TRUE(f->getMaxRefCountHit());
    for (int i = 0; i < 5000; ++i) f->Release();
    Flush();
    EXPECT_EQ(f->getRefCount(), 4095u);
    EXPECT_EQ(OvoFloat::spFirstFree, 0u) << "a pinned value is never freed by counting";
    f->setRefCount(5000);
    EXPECT_EQ(f->getRefCount(), 4095u);
    f->mnValueData &= ~OvoValue::kMaxRefHitBit;  // unpinned so that shutdown can check the pools
    f->setRefCount(1);
    f->Release();
}

TEST_F(ValueTest, AFreshFloatLivesUntilTheFlushAndIsThenReused) {
    OvoFloat* f = OvoFloat::Create(2.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsInDeferredVector());
    const int32_t parked = gpValuesToRelease->GetNumValues();
    f->AddRef();
    f->Release();
    EXPECT_EQ(gpValuesToRelease->GetNumValues(), parked) << "a value already parked is not pushed twice";
    EXPECT_EQ(OvoFloat::spFirstFree, 0u) << "nothing dies before the end of the update";
    Flush();
    EXPECT_NE(OvoFloat::spFirstFree, 0u);
    OvoFloat* again = OvoFloat::Create(7.0f);
    EXPECT_EQ(again, f);
    EXPECT_EQ(again->mfValue, 7.0f);
    EXPECT_EQ(again->getRefCount(), 0u);
    EXPECT_TRUE(again->IsInDeferredVector());
}

TEST_F(ValueTest, AStoredValueSurvivesTheFlushAndDiesOnItsLastRelease) {
    OvoInteger* n = OvoInteger::Create(5);
    n->AddRef();
    Flush();
    EXPECT_FALSE(n->IsInDeferredVector());
    EXPECT_EQ(OvoInteger::spFirstFree, 0u);
    n->Release();
    EXPECT_TRUE(n->IsInDeferredVector()) << "the last release parks the value";
    Flush();
    EXPECT_NE(OvoInteger::spFirstFree, 0u);
    n->Release();  // one release too many never wraps the count
    EXPECT_EQ(n->getRefCount(), 0u);
}

TEST_F(ValueTest, MoreFreshValuesThanTheReleaseVectorHoldsAllWaitForTheFlush) {
    const int n = gOvoInitParms.iDeferedVectorSize * 4;
    for (int i = 0; i < n; ++i) ASSERT_NE(OvoInteger::Create(i), nullptr);
    EXPECT_EQ(gpValuesToRelease->GetNumValues(), n) << "the vector grows rather than leaving values out";
    Flush();
    int freed = 0;
    for (uint32_t a = OvoInteger::spFirstFree; a; a = static_cast<OvoInteger*>(zt::core::FromConsoleAddress(a))->mpNextFree)
        ++freed;
    EXPECT_EQ(freed, n);
}

TEST_F(ValueTest, ConversionsOfNumbersBooleansAndStrings) {
    struct Case {
        OvoValue* value;
        const char* text;
        int integer;
        float number;
        bool truth;
    };
    const Case cases[] = {
        {OvoFloat::Create(3.0f), "3", 3, 3.0f, true},
        {OvoFloat::Create(3.5f), "3.500000", 3, 3.5f, true},
        {OvoFloat::Create(-2.25f), "-2.250000", -2, -2.25f, true},
        {OvoFloat::Create(3.0e9f), "2147483647", 2147483647, 3.0e9f, true},
        {OvoFloat::Create(1.0e10f), "2147483647", 2147483647, 1.0e10f, true},
        {OvoFloat::Create(-1.0e10f), "-2147483648", -2147483647 - 1, -1.0e10f, true},
        {OvoFloat::Create(0.0f), "0", 0, 0.0f, false},
        {OvoInteger::Create(-17), "-17", -17, -17.0f, true},
        {OvoInteger::Create(0), "0", 0, 0.0f, false},
        {OvoBoolean::Create(true), "true", 1, 1.0f, true},
        {OvoBoolean::Create(false), "false", 0, 0.0f, false},
        {OvoString::Create("0x1A"), "0x1A", 26, 0.0f, true},
        {OvoString::Create("0x"), "0x", 0, 0.0f, true},
        {OvoString::Create("42abc"), "42abc", 42, 42.0f, true},
        {OvoString::Create("-1.5e2"), "-1.5e2", -1, -150.0f, true},
        {OvoString::Create(""), "", 0, 0.0f, false},
        {OvoString::Create("0"), "0", 0, 0.0f, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.value, nullptr);
        EXPECT_EQ(Text(c.value), c.text);
        EXPECT_EQ(c.value->toInteger(), c.integer) << c.text;
        EXPECT_EQ(c.value->toFloat(), c.number) << c.text;
        EXPECT_EQ(c.value->toBool(), c.truth) << c.text << " under version 7";
    }
    OvoSetSwfVersion(6);
    EXPECT_FALSE(OvoString::Create("0")->toBool()) << "before version 7 a text is true by its number";
    EXPECT_TRUE(OvoString::Create("0x1A")->toBool());
    EXPECT_FALSE(OvoString::Create("0x0")->toBool());
    EXPECT_FALSE(OvoString::Create("abc")->toBool());
    EXPECT_TRUE(OvoString::Create("0.5")->toBool());
    OvoFloat* nan = OvoFloat::Create(std::nanf(""));
    EXPECT_TRUE(nan->toBool());
    EXPECT_EQ(nan->toInteger(), -2147483647 - 1);
}

TEST_F(ValueTest, UndefinedAndDeadClipHandles) {
    EXPECT_EQ(Text(gpUndefinedValue), "undefined");
    EXPECT_FALSE(gpUndefinedValue->toBool());
    EXPECT_EQ(gpUndefinedValue->toInteger(), 0);
    OvoSetSwfVersion(6);
    EXPECT_EQ(Text(gpUndefinedValue), "");

    OvoCIH* clip = new OvoCIH();
    ASSERT_NE(clip, nullptr);
    clip->mMyName = "instance3";
    EXPECT_EQ(Text(clip), "instance3");
    EXPECT_FALSE(clip->IsInDeferredVector()) << "clip handles never wait in the release vector";
    clip->setIsDefined(false);
    EXPECT_TRUE(clip->toBool());
    EXPECT_EQ(clip->toInteger(), 0);
    EXPECT_EQ(clip->toFloat(), 0.0f);
    EXPECT_TRUE(clip->isCIH(true));
    EXPECT_FALSE(clip->isCIH(false));
    EXPECT_TRUE(gpUndefinedCIH->isCIH(false));
    EXPECT_STREQ(gpUndefinedCIH->mMyName.c_str(), "EmptyCIH");
    EXPECT_EQ(Text(gpUndefinedCIH), "[Type=0x25]") << "the no-clip kind has no text of its own";
    const int32_t live = gpGCPoolManager->GetItemsAllocated();
    clip->AddRef();
    clip->Release();
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), live - 1) << "no delayed deletion: gone at once";
}

TEST_F(ValueTest, TextsOfObjectKinds) {
    struct Case {
        uint8_t kind;
        const char* text;
    };
    for (const Case c : {Case{OvoVFT_NativeFunction, "[native function]"}, {OvoVFT_Object, "[object Object]"},
                         {OvoVFT_Prototype, "[object (prototype)]"}, {OvoVFT_ScriptFunction1, "[function]"}}) {
        TestNode* node = new TestNode(c.kind);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Text(node), c.text);
        EXPECT_TRUE(node->toBool());
        EXPECT_EQ(node->toInteger(), 1);
        EXPECT_EQ(node->toFloat(), 1.0f);
        node->AddRef();
        node->Release();
    }
    EXPECT_EQ(Text(OvoLookup::Create(3)), "[Lookup]");
    EXPECT_EQ(Text(OvoRegister::Create(3)), "[Register]");
    EXPECT_EQ(Text(gpExternValue), "[Extern]");
}

TEST_F(ValueTest, TextIntoACallersBufferIsCutToItsSize) {
    OvoString* s = OvoString::Create("abcdefgh");
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(s->toString(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abcd");
    char big[16];
    EXPECT_TRUE(s->toString(big, sizeof big));
    EXPECT_STREQ(big, "abcdefgh");
}

TEST_F(ValueTest, GetAndAppendToStringShareAStringsText) {
    OvoString* s = OvoString::Create("shared");
    QeStringC scratch;
    EXPECT_EQ(s->Get_ToString(scratch), &s->str);
    QeStringC out;
    s->Append_ToString(out);
    EXPECT_EQ(out.GetData(), s->str.GetData()) << "into an empty target the text is shared";
    OvoInteger::Create(12)->Append_ToString(out);
    EXPECT_STREQ(out.c_str(), "shared12");
}

TEST_F(ValueTest, UrlEncodingJoinsMembersInTableOrder) {
    TestNode* object = new TestNode();
    object->AddRef();
    QeStringC out("stale");
    EXPECT_TRUE(object->urlEncode(out));
    EXPECT_STREQ(out.c_str(), "") << "an object without members encodes to nothing";
    object->SetMember("a", OvoInteger::Create(1));
    object->SetMember("b", OvoString::Create("x"));
    object->SetMember("__proto__", new TestNode());
    object->SetMember("Prototype", new TestNode());
    EXPECT_TRUE(object->urlEncode(out));
    EXPECT_STREQ(out.c_str(), "a=1&b=x");
    EXPECT_TRUE(OvoInteger::Create(3)->urlEncode(out));
    EXPECT_STREQ(out.c_str(), "") << "a value without members";

    TestNode* control = new TestNode();
    control->AddRef();
    control->SetMember("_x", OvoInteger::Create(4));
    control->SetMember("_type", OvoString::Create("slider"));
    control->SetMember("plain", OvoInteger::Create(5));
    control->SetMember("_fn", new TestNode(OvoVFT_NativeFunction));
    control->SetMember("_label", OvoString::Create("go"));
    EXPECT_TRUE(control->urlEncodeCustomRender(out));
    EXPECT_STREQ(out.c_str(), "_x=4&_label=go");
    object->Release();
    control->Release();
}

TEST_F(ValueTest, LookupsAndRegistersArePinnedAndBounded) {
    ASSERT_EQ(gOvoInitParms.iLookupArraySize, 128);
    EXPECT_EQ(OvoLookup::Create(128), nullptr);
    EXPECT_EQ(OvoLookup::Create(-1), nullptr);
    OvoLookup* last = OvoLookup::Create(127);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->nLookup, 127);
    for (int i = 0; i < 10000; ++i) last->Release();
    Flush();
    EXPECT_EQ(last->getRefCount(), 4095u);
    EXPECT_EQ(OvoRegister::Create(5)->nVal, 5);
    EXPECT_EQ(OvoRegister::Create(int32_t(gOvoInitParms.iRegArraySize)), nullptr);
}

TEST_F(ValueTest, FactoryMakesTheSharedValues) {
    EXPECT_EQ(OvoValueFactory::CreateBoolean(1), OvoBoolean::spBooleanTrue);
    EXPECT_EQ(OvoValueFactory::CreateBoolean(2), OvoBoolean::spBooleanFalse);
    EXPECT_EQ(OvoValueFactory::CreateBoolean(0), OvoBoolean::spBooleanFalse);
    EXPECT_EQ(OvoValueFactory::CreateUndefined(), gpUndefinedValue);
    EXPECT_EQ(OvoValueFactory::CreateInteger(9)->mnValue, 9);
    EXPECT_STREQ(OvoValueFactory::CreateString("t")->str.c_str(), "t");
}

TEST_F(ValueTest, PredicatesByKind) {
    EXPECT_TRUE(OvoString::Create("s")->isString());
    EXPECT_TRUE(OvoString::Create("s")->CanCreateScriptObject());
    EXPECT_FALSE(OvoInteger::Create(1)->CanCreateScriptObject());
    TestNode* fn = new TestNode(OvoVFT_ScriptFunction1);
    EXPECT_TRUE(fn->isScriptFunction());
    fn->setIsDefined(false);
    EXPECT_FALSE(fn->isScriptFunction());
    fn->AddRef();
    fn->Release();
}

// A release reached inside a delete is queued: a long chain of prototypes, each deleted at once
// when its last reference goes, unwinds in a loop instead of 100,000 nested destructors.
TEST_F(ValueTest, ALongPrototypeChainIsReleasedWithoutDeepRecursion) {
    const int32_t before = gpGCPoolManager->GetItemsAllocated();
    TestNode* head = new TestNode(OvoVFT_Prototype);
    ASSERT_NE(head, nullptr);
    head->AddRef();
    TestNode* tail = head;
    for (int i = 0; i < 100000; ++i) {
        TestNode* next = new TestNode(OvoVFT_Prototype);
        ASSERT_NE(next, nullptr);
        tail->SetA(next);
        tail = next;
    }
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), before + 100001);
    head->Release();
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), before) << "prototypes go at once, not at the flush";
}

}  // namespace
}  // namespace ovotest
