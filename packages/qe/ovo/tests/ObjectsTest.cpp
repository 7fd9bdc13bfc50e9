#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

namespace ovotest {
namespace {

using ObjectsTest = OvoRuntimeTest;

OvoValue* Find(const OvoValue* from, const char* name, OvoValue* scope = nullptr) {
    const QeStringC key(name);
    return from->findChild(&key, scope, false);
}

OvoValue* Member(OvoValue* self, const char* name) {
    const QeStringC key(name);
    return self->objectMemberLookup(self, &key);
}

TEST_F(ObjectsTest, StartUpBuildsTheGlobalObjectsConstructorsAndPrototypes) {
    ASSERT_NE(gpGlobalGlobalObject, nullptr);
    ASSERT_NE(gpGlobalExtensionObject, nullptr);
    EXPECT_EQ(gpGlobalGlobalObject->getType(), OvoVFT_Global);
    EXPECT_EQ(gpGlobalExtensionObject->getType(), OvoVFT_GlobalExtension);
    OvoNativeHash* global = gpGlobalGlobalObject->GetNativeHashVirtual();
    for (const char* name : {"Object", "Array", "Date", "TextFormat", "MovieClip", "XML", "LoadVars", "Error", "String"}) {
        OvoValue* ctor = global->Lookup(name);
        ASSERT_NE(ctor, nullptr) << name;
        EXPECT_TRUE(ctor->isNativeFunction()) << name;
        OvoNativeHash* h = ctor->GetNativeHashVirtual();
        ASSERT_NE(h->mpPrototype, nullptr) << name;
        EXPECT_EQ(h->mpPrototype->getType(), OvoVFT_Prototype) << name;
        if (std::string(name) == "Object") {
            EXPECT_EQ(h->mpPrototype, gpObjectPrototype);
            EXPECT_EQ(h->mp__proto__, nullptr);
        } else {
            EXPECT_EQ(h->mp__proto__, gpObjectPrototype) << name;
        }
        OvoValue* none[1] = {nullptr};
        EXPECT_EQ(OvoInterp::CallNative(static_cast<OvoNativeFunction*>(ctor), nullptr, 0, none), gpUndefinedValue);
    }
    EXPECT_EQ(global->Lookup("movieclip")->GetNativeHashVirtual()->mpPrototype, gpGlobalMovieclipPrototype);
    // Everything made at start-up survives a collection.
    OvoGC::CleanUnreachable();
    EXPECT_EQ(global->Lookup("array")->GetNativeHashVirtual()->mpPrototype->getType(), OvoVFT_Prototype);
    EXPECT_TRUE(OvoBoolean::Create(true) == OvoBoolean::Create(true));
    for (int i = 0; i < 5000; ++i) OvoBoolean::Create(true)->Release();
    EXPECT_TRUE(OvoBoolean::spBooleanTrue->mbValue) << "the shared booleans are never freed";
}

TEST_F(ObjectsTest, NameLookupOrderAndTheReceiverAsItsOwnScope) {
    OvoObject* proto = OvoObject::Create();
    OvoObject* object = OvoObject::Create();
    ASSERT_TRUE(proto && object);
    proto->AddRef();
    object->AddRef();
    object->mNativeHash.Set__Proto__(proto);
    OvoInteger* fromProto = OvoInteger::Create(1);
    OvoInteger* fromGlobal = OvoInteger::Create(2);
    proto->Set("score", fromProto);
    gpGlobalGlobalObject->GetNativeHashVirtual()->Set("score", fromGlobal);
    gpGlobalGlobalObject->GetNativeHashVirtual()->Set("onlyGlobal", fromGlobal);
    EXPECT_EQ(Find(object, "SCORE"), fromProto) << "the prototype's value beats the global one";
    EXPECT_EQ(Find(object, "onlyGlobal"), fromGlobal);
    EXPECT_EQ(Find(object, "onlyGlobal", object), nullptr) << "the receiver as its own scope skips the global object";
    EXPECT_EQ(Find(object, "missing"), nullptr);
    gpGlobalGlobalObject->GetNativeHashVirtual()->Set("_level25", fromProto);
    EXPECT_EQ(Find(object, "_level25"), fromProto) << "past the levels it is an ordinary name";
    EXPECT_EQ(Find(object, "Mouse"), gpUndefinedValue);
    EXPECT_EQ(Find(object, "Stage"), gpUndefinedValue);
    EXPECT_EQ(Find(object, "_global"), gpGlobalGlobalObject);
    EXPECT_EQ(Find(object, "String"), gpGlobalStringObject);
    EXPECT_EQ(Find(object, "extern"), gpExternValue);
    EXPECT_EQ(Find(object, "_target"), nullptr);
    EXPECT_EQ(Find(gpUndefinedValue, "score"), nullptr) << "an undefined scope finds nothing";
    // A script can make the chain a circle: the walk ends.
    proto->mNativeHash.Set__Proto__(object);
    EXPECT_EQ(Find(object, "nowhere", object), nullptr);
    EXPECT_FALSE(object->DoesImplementObject(gpObjectPrototype));
    EXPECT_FALSE(object->isMCInParentChain());
    proto->mNativeHash.Set__Proto__(nullptr);
    object->Release();
    proto->Release();
}

TEST_F(ObjectsTest, LevelsRootAndParent) {
    OvoCIH* level7 = _OvoGetAnimationAtLevel(7);
    ASSERT_NE(level7, nullptr);
    EXPECT_EQ(Find(gpUndefinedValue, "_level7"), level7) << "made once, then found again";
    EXPECT_EQ(TextOf(level7), "_level7");
    EXPECT_EQ(_OvoGetAnimationAtLevel(25), nullptr);
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    EXPECT_EQ(Find(level0, "_parent"), nullptr) << "a level has no parent";
    void* memory = OvoValueGC::NewOfKind(OvoVFT_CharacterInstHandle, sizeof(OvoCIH));
    ASSERT_NE(memory, nullptr);
    OvoCIH* child = ::new (memory) OvoCIH();
    child->AddRef();
    void* memory2 = OvoValueGC::NewOfKind(OvoVFT_CharacterInstHandle, sizeof(OvoCIH));
    OvoCIH* grandchild = ::new (memory2) OvoCIH();
    grandchild->AddRef();
    child->mpParent = level7;
    grandchild->mpParent = child;
    EXPECT_EQ(Find(grandchild, "_root"), level7);
    EXPECT_EQ(Find(grandchild, "_parent"), child);
    OvoObject* object = OvoObject::Create();
    object->AddRef();
    EXPECT_EQ(Find(object, "_root"), level0) << "outside clips _root is level 0";
    EXPECT_EQ(Find(object, "_parent"), nullptr);
    object->Release();
    grandchild->Release();
    child->Release();
}

TEST_F(ObjectsTest, ThisAndSuper) {
    OvoObject* t = OvoObject::Create();
    OvoObject* receiver = OvoObject::Create();
    OvoPrototype* p = OvoPrototype::Create();
    OvoPrototype* pp = OvoPrototype::Create();
    for (OvoValue* v : {static_cast<OvoValue*>(t), static_cast<OvoValue*>(receiver), static_cast<OvoValue*>(p), static_cast<OvoValue*>(pp)})
        v->AddRef();
    EXPECT_EQ(Find(receiver, "super"), gpUndefinedValue) << "no this, no super";
    ASSERT_TRUE(OvoInterp::PushThis(t));
    EXPECT_EQ(Find(t, "this"), t);
    EXPECT_EQ(Find(receiver, "this"), t);
    receiver->mNativeHash.Set__Proto__(t);
    EXPECT_EQ(Find(receiver, "this"), receiver) << "a receiver inheriting from this is this";
    EXPECT_EQ(Find(receiver, "super"), gpUndefinedValue) << "this without a __proto__";
    t->mNativeHash.Set__Proto__(p);
    p->mNativeHash.Set__Proto__(pp);
    EXPECT_EQ(Find(receiver, "super"), pp) << "p is no prototype with a constructor: its __proto__";
    OvoObject* ctor = OvoObject::Create();
    p->SetSuperConstructor(ctor);
    EXPECT_EQ(Find(receiver, "super"), p) << "outside a with block on this: p";
    ASSERT_TRUE(OvoInterp::PushWith(t));
    EXPECT_EQ(Find(receiver, "super"), p) << "an object without a class";
    t->SetHasClass(1);
    EXPECT_EQ(Find(receiver, "super"), pp) << "a class instance in its with block";
    OvoInterp::PopWith();
    OvoInterp::PopThis();
    p->SetSuperConstructor(nullptr);
    t->mNativeHash.Set__Proto__(nullptr);
    p->mNativeHash.Set__Proto__(nullptr);
    receiver->mNativeHash.Set__Proto__(nullptr);
    for (OvoValue* v : {static_cast<OvoValue*>(t), static_cast<OvoValue*>(receiver), static_cast<OvoValue*>(p), static_cast<OvoValue*>(pp)})
        v->Release();
    Flush();
}

// A host extension as the front end would write one.
class StoreExtension : public OvoExtObject {
public:
    const char* GetName() override { return "Store"; }
    void Initialize() override { SetFunction("buy", CreateNewOvoFunction(Buy)); }
    static OvoValue* Buy(OvoValue*, int) {
        OvoValue* first = GetParam(0);
        sSeen = first ? first->toInteger() : -1;
        sPastArguments = GetParam(1) != nullptr;
        return GetUndefinedValue();
    }
    static int sSeen;
    static bool sPastArguments;
    char mExtra[40] = {};  // the host's class is larger than the base
};
int StoreExtension::sSeen = 0;
bool StoreExtension::sPastArguments = false;

TEST_F(ObjectsTest, ExtensionsAreFoundKeepTheirMembersAndReturnTheirSize) {
    const uint32_t before = OvoExtObject::snBytesAllocated;
    auto* store = new StoreExtension();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->mnObjectSize, sizeof(StoreExtension));
    EXPECT_EQ(OvoGetSizeOfOvoValue(store), sizeof(StoreExtension));
    auto* dropped = new StoreExtension();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(OvoExtObject::snBytesAllocated, before + 2 * sizeof(StoreExtension));
    delete dropped;  // the host may delete one it never registered
    EXPECT_EQ(OvoExtObject::snBytesAllocated, before + sizeof(StoreExtension));
    ASSERT_TRUE(OvoRegisterExtension(store));
    OvoObject* clip = OvoObject::Create();
    clip->AddRef();
    EXPECT_EQ(Find(clip, "store"), store);
    // _global.Store = 1 leaves the extension in place.
    const QeStringC name("Store");
    EXPECT_EQ(gpGlobalGlobalObject->objectMemberSet(gpGlobalGlobalObject, &name, OvoInteger::Create(1)), 1);
    EXPECT_EQ(Find(clip, "Store"), store);
    EXPECT_EQ(Member(gpGlobalGlobalObject, "Store"), store);
    const QeStringC score("score");
    gpGlobalGlobalObject->objectMemberSet(gpGlobalGlobalObject, &score, OvoInteger::Create(3));
    EXPECT_EQ(Find(clip, "score")->toInteger(), 3);
    EXPECT_EQ(Member(gpGlobalGlobalObject, "never"), nullptr);
    // A bound member is never replaced; a new one is added.
    OvoValue* buy = Member(store, "buy");
    ASSERT_NE(buy, nullptr);
    const QeStringC buyName("BUY"), newName("sell");
    store->objectMemberSet(store, &buyName, OvoInteger::Create(9));
    EXPECT_EQ(Member(store, "buy"), buy);
    store->objectMemberSet(store, &newName, OvoInteger::Create(9));
    EXPECT_EQ(Member(store, "sell")->toInteger(), 9);
    // Arguments come through GetParam, never past the call's own.
    OvoValue* outer[] = {OvoInteger::Create(77), OvoInteger::Create(78)};
    OvoValue* args[] = {OvoInteger::Create(42)};
    ASSERT_TRUE(OvoInterp::Push(outer[1]) && OvoInterp::Push(outer[0]));
    OvoInterp::CallNative(static_cast<OvoNativeFunction*>(buy), store, 1, args);
    EXPECT_EQ(StoreExtension::sSeen, 42);
    EXPECT_FALSE(StoreExtension::sPastArguments) << "GetParam read below the arguments";
    OvoValue* undefinedArg[] = {gpUndefinedValue};
    OvoInterp::CallNative(static_cast<OvoNativeFunction*>(buy), store, 1, undefinedArg);
    EXPECT_EQ(StoreExtension::sSeen, -1) << "an undefined argument reads as null";
    OvoInterp::Clear();
    clip->Release();
    Flush();
    OvoGC::CleanAll();
    EXPECT_EQ(OvoExtObject::snBytesAllocated, before) << "the extension went back with the size it was made with";
}

TEST_F(ObjectsTest, ExternHandsAssignmentsToTheHost) {
    static std::string seen;
    gOvoFuncs.pfnSetExternVariable = [](const char* name, const char* value) { seen = std::string(name) + "=" + value; };
    const QeStringC name("volume");
    EXPECT_EQ(gpExternValue->objectMemberSet(gpExternValue, &name, OvoInteger::Create(11)), 1);
    EXPECT_EQ(seen, "volume=11");
    gOvoFuncs.pfnSetExternVariable = nullptr;
    EXPECT_EQ(gpExternValue->objectMemberSet(gpExternValue, &name, OvoInteger::Create(12)), 1);
    Flush();
}

TEST_F(ObjectsTest, RegisterClassCases) {
    OvoObject* object = OvoObject::Create();
    object->AddRef();
    OvoValue* fn = Member(object, "registerClass");
    ASSERT_EQ(fn, gpObjRegistrationFunc);
    EXPECT_EQ(Member(gpObjectPrototype, "registerClass"), nullptr) << "prototypes have no registerClass";
    OvoObject* ctor = OvoObject::Create();
    struct Case {
        const char* what;
        std::vector<OvoValue*> args;
        bool result;
        bool registered;
    };
    const Case cases[] = {
        {"name and constructor", {OvoString::Create("Foo"), ctor}, true, true},
        {"a number for the name", {OvoInteger::Create(5), ctor}, false, true},
        {"no constructor", {OvoString::Create("Foo")}, false, true},
        {"undefined removes", {OvoString::Create("Foo"), gpUndefinedValue}, true, false},
    };
    for (const Case& c : cases) {
        OvoValue* r = CallMethod(object, "registerClass", {});
        EXPECT_FALSE(r->toBool()) << "no arguments";
        r = OvoInterp::CallNative(gpObjRegistrationFunc, object, int(c.args.size()), c.args.data());
        EXPECT_EQ(r->toBool(), c.result) << c.what;
        const bool present = gpObjRegistrationHash && gpObjRegistrationHash->Lookup("foo") == ctor;
        EXPECT_EQ(present, c.registered) << c.what;
    }
    object->Release();
    Flush();
}

TEST_F(ObjectsTest, PrototypeConstructorMemberAndClone) {
    OvoPrototype* p = OvoPrototype::Create();
    p->AddRef();
    OvoObject* ctor = OvoObject::Create();
    const QeStringC name("__constructor__");
    EXPECT_EQ(Member(p, "__constructor__"), nullptr);
    EXPECT_EQ(p->objectMemberSet(p, &name, ctor), 1);
    EXPECT_EQ(Member(p, "__constructor__"), ctor);
    EXPECT_EQ(p->mNativeHash.GetCount(), 0) << "no member was added";
    OvoObject* plain = OvoObject::Create();
    plain->AddRef();
    EXPECT_EQ(plain->objectMemberSet(plain, &name, ctor), 0) << "a plain object stores it in its table";

    plain->Set("a", OvoInteger::Create(1));
    plain->Set("b", OvoString::Create("x"));
    plain->Set("c", OvoArray::Create());
    plain->Set("d", OvoBoolean::Create(true));
    plain->Set("e", OvoFloat::Create(2.5f));
    plain->mNativeHash.Set__Proto__(p);
    plain->SetHasClass(1);
    OvoObject* copy = plain->Clone(false);
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(copy->mNativeHash.Lookup("a")->toInteger(), 1);
    EXPECT_NE(copy->mNativeHash.Lookup("a"), plain->mNativeHash.Lookup("a")) << "a new integer";
    EXPECT_EQ(TextOf(copy->mNativeHash.Lookup("b")), "x");
    EXPECT_EQ(copy->mNativeHash.Lookup("c"), nullptr) << "objects are not copied";
    EXPECT_EQ(copy->mNativeHash.Lookup("d"), OvoBoolean::spBooleanTrue);
    EXPECT_FLOAT_EQ(copy->mNativeHash.Lookup("e")->toFloat(), 2.5f);
    EXPECT_EQ(copy->mNativeHash.mp__proto__, p);
    EXPECT_TRUE(copy->GetHasClass());
    copy->Release();
    plain->Release();
    p->Release();
    Flush();
}

TEST_F(ObjectsTest, ImplementedInterfacesAreReadOnlyWhileTheyAreAnArray) {
    OvoPrototype* i1 = OvoPrototype::Create();
    OvoPrototype* i2 = OvoPrototype::Create();
    OvoPrototype* i3 = OvoPrototype::Create();
    OvoValue* list[] = {i1, i2, i3};
    OvoArray* interfaces = OvoArray::Create(list, 3);
    OvoObject* object = OvoObject::Create();
    object->AddRef();
    object->SetImplementedObjects(interfaces, 2);
    EXPECT_TRUE(object->DoesImplementObject(i1));
    EXPECT_TRUE(object->DoesImplementObject(i2));
    EXPECT_FALSE(object->DoesImplementObject(i3)) << "only the recorded count is compared";
    int count = 0;
    EXPECT_EQ(object->GetImplementedObjects(count), interfaces);
    EXPECT_EQ(count, 2);
    // A script replaces the list with something shorter, then with a number.
    OvoValue* shorter[] = {i2};
    object->Set("__interfaces__", OvoArray::Create(shorter, 1));
    EXPECT_TRUE(object->DoesImplementObject(i2));
    EXPECT_FALSE(object->DoesImplementObject(i1)) << "no further than the array's length";
    object->Set("__INTERFACES__", OvoInteger::Create(4));
    EXPECT_FALSE(object->DoesImplementObject(i2));
    EXPECT_EQ(object->GetImplementedObjects(count), nullptr);
    // Inheritance through __proto__.
    OvoPrototype* sub = OvoPrototype::Create();
    sub->mNativeHash.Set__Proto__(i3);
    object->mNativeHash.Set__Proto__(sub);
    EXPECT_TRUE(object->DoesImplementObject(i3));
    object->Release();
    Flush();
}

}  // namespace
}  // namespace ovotest
