#include <gtest/gtest.h>

#include <string>

#include "OvoTestSupport.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/StringPool.h"

namespace ovotest {
namespace {

using F = OvoScriptFunctionBase;

class ScriptFunctionTest : public OvoRuntimeTest {
protected:
    void SetUp() override {
        OvoRuntimeTest::SetUp();
        OvoInitParmsT parms;
        parms.iRegArraySize = 16;
        ASSERT_TRUE(F::InitializeStaticData(parms));
        mClip = _OvoGetAnimationAtLevel(0);
    }
    // Functions live under the collector like the movie's: held by a root object.
    template <typename T> T* Held(T* v) {
        if (v) {
            v->AddRef();
            v->setGCRoot(1);
        }
        return v;
    }
    void Drop(OvoValue* v) {
        v->setGCRoot(0);
        v->Release();
    }
    OvoCIH* mClip = nullptr;
};

TEST_F(ScriptFunctionTest, PreloadedRegistersTakeTheNextNumberFromOne) {
    struct Case {
        uint16_t flags;
        const char* registers;  // what registers 1, 2, ... hold
    };
    const Case cases[] = {
        {kPreloadThis | kPreloadRoot, "this,_level0"},
        {kPreloadArguments, "undefined"},
        {kPreloadThis | kPreloadArguments | kPreloadGlobal, "this,undefined,[object Object]"},
    };
    OvoObject* self = Held(OvoObject::Create());
    self->Set("name", OvoString::Create("this"));
    for (const Case& c : cases) {
        OvoDefineFunction2Record record;
        record.nFlags = c.flags;
        OvoScriptFunction2* f = Held(OvoScriptFunction2::Create(nullptr, &record, mClip));
        ASSERT_NE(f, nullptr);
        OvoCallState state;
        f->SetupBeforeExecution(state, mClip, self, nullptr);
        std::string seen;
        for (int r = 1; r < F::snRegBlockCurrentFrameCount; ++r) {
            OvoValue* v = F::GetRegisterValue(uint32_t(r));
            seen += (seen.empty() ? "" : ",") + (v == self ? std::string("this") : TextOf(v));
        }
        EXPECT_EQ(seen, c.registers) << c.flags;
        f->CleanupAfterExecution(state);
        EXPECT_EQ(F::snRegBlockCurrentFrameCount, 0);
        EXPECT_EQ(F::spRegBlockCurrentFrameBase, F::spRegBlockBase);
        Drop(f);
    }
    Drop(self);
}

TEST_F(ScriptFunctionTest, NestedCallsUseDisjointWindows) {
    OvoDefineFunction2Record record;
    OvoScriptFunction2* outer = Held(OvoScriptFunction2::Create(nullptr, &record, mClip));
    OvoScriptFunction2* inner = Held(OvoScriptFunction2::Create(nullptr, &record, mClip));
    OvoCallState outerState, innerState;
    outer->SetupBeforeExecution(outerState, mClip, nullptr, nullptr);
    ASSERT_TRUE(F::SetRegisterValue(0, OvoInteger::Create(10)));
    ASSERT_TRUE(F::SetRegisterValue(2, OvoInteger::Create(12)));
    OvoValue** outerBase = F::spRegBlockCurrentFrameBase;
    inner->SetupBeforeExecution(innerState, mClip, nullptr, nullptr);
    EXPECT_EQ(F::spRegBlockCurrentFrameBase, outerBase + 3) << "the inner window starts above the outer's";
    ASSERT_TRUE(F::SetRegisterValue(0, OvoInteger::Create(20)));
    ASSERT_TRUE(F::SetRegisterValue(1, OvoInteger::Create(21)));
    inner->CleanupAfterExecution(innerState);
    EXPECT_EQ(F::GetRegisterValue(0)->toInteger(), 10);
    EXPECT_EQ(F::GetRegisterValue(2)->toInteger(), 12);
    EXPECT_EQ(F::snRegBlockCurrentFrameCount, 3);
    EXPECT_EQ(outerBase[3], gpUndefinedValue) << "the inner window was emptied";
    EXPECT_EQ(outerBase[4], gpUndefinedValue);
    // Registers past the block are refused, not written.
    const uint32_t refused = F::snRefusedRegisterWrites;
    EXPECT_FALSE(F::SetRegisterValue(16, OvoInteger::Create(1)));
    EXPECT_FALSE(F::SetRegisterValue(0xFFFFFFFFu, OvoInteger::Create(1)));
    EXPECT_EQ(F::snRefusedRegisterWrites, refused + 2);
    outer->CleanupAfterExecution(outerState);
    // Windows deeper than the block start at its end and take no writes.
    OvoCallState states[6];
    for (OvoCallState& s : states) {
        outer->SetupBeforeExecution(s, mClip, nullptr, nullptr);
        F::SetRegisterValue(3, OvoInteger::Create(1));
    }
    EXPECT_LE(F::spRegBlockCurrentFrameBase, F::spRegBlockBase + F::snRegisterBlockSize);
    for (int i = 5; i >= 0; --i) outer->CleanupAfterExecution(states[i]);
    EXPECT_EQ(F::spRegBlockCurrentFrameBase, F::spRegBlockBase);
    Drop(outer);
    Drop(inner);
    Flush();
}

TEST_F(ScriptFunctionTest, ActivationRecordsAreLazyAndRememberTheirCapacity) {
    const char* params[] = {"a"};
    OvoDefineFunctionRecord record;
    record.nParams = 1;
    record.aszParams = params;
    OvoScriptFunction1* f = Held(OvoScriptFunction1::Create(nullptr, &record, mClip));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNativeHashVirtual()->mpPrototype->getType(), OvoVFT_Prototype);
    EXPECT_EQ(f->GetNativeHashVirtual()->mpPrototype->GetNativeHashVirtual()->mp__proto__, gpObjectPrototype);
    EXPECT_EQ(mClip->GetZombieCount(), 1) << "the function keeps its animation alive";
    OvoCallState state;
    f->SetupBeforeExecution(state, mClip, nullptr, nullptr);
    EXPECT_EQ(F::spFrameStack, nullptr);
    f->CleanupAfterExecution(state);
    EXPECT_EQ(f->mnFrameStackReserve, 0) << "a call without locals leaves the reserve alone";
    f->SetupBeforeExecution(state, mClip, nullptr, nullptr);
    ASSERT_TRUE(f->SetArgument(OvoInteger::Create(1), 0));
    ASSERT_NE(F::spFrameStack, nullptr);
    EXPECT_EQ(F::spFrameStack->mNativeHash.GetTotalSize(), 4);
    for (int i = 0; i < 10; ++i) F::spFrameStack->SetInLocalScope(("local" + std::to_string(i)).c_str(), OvoInteger::Create(i));
    const int grown = F::spFrameStack->mNativeHash.GetTotalSize();
    EXPECT_EQ(grown, 16);
    f->CleanupAfterExecution(state);
    EXPECT_EQ(F::spFrameStack, nullptr);
    EXPECT_EQ(f->mnFrameStackReserve, grown);
    f->SetupBeforeExecution(state, mClip, nullptr, nullptr);
    f->CreatingNestedFunction();
    EXPECT_EQ(F::spFrameStack->mNativeHash.GetTotalSize(), 16) << "the next call starts at the remembered size";
    f->CleanupAfterExecution(state);
    Drop(f);
    Flush();
}

TEST_F(ScriptFunctionTest, ClosuresSeeTheirCreatorsRecordAndCopiesShareThePrototype) {
    OvoDefineFunctionRecord record;
    OvoScriptFunction1* outer = Held(OvoScriptFunction1::Create(nullptr, &record, mClip));
    OvoCallState state;
    outer->SetupBeforeExecution(state, mClip, nullptr, nullptr);
    OvoScriptFunction1* inner = Held(OvoScriptFunction1::Create(outer, &record, mClip));
    ASSERT_NE(F::spFrameStack, nullptr) << "defining a nested function makes the record";
    EXPECT_EQ(inner->mpCreatorScope, F::spFrameStack);
    F::spFrameStack->SetInLocalScope("captured", OvoInteger::Create(5));
    outer->CleanupAfterExecution(state);
    EXPECT_EQ(inner->GetInScopeChain("CAPTURED")->toInteger(), 5) << "the closure keeps the record alive";
    EXPECT_TRUE(inner->SetWhereExistsInScopeChain("captured", OvoInteger::Create(6)));
    EXPECT_FALSE(inner->SetWhereExistsInScopeChain("absent", OvoInteger::Create(6)));
    EXPECT_EQ(inner->GetInScopeChain("captured")->toInteger(), 6);
    OvoScriptFunctionBase* copy = Held(inner->Duplicate(_OvoGetAnimationAtLevel(1)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mNativeHash.mpPrototype, inner->mNativeHash.mpPrototype);
    EXPECT_EQ(copy->mpCreatorScope, inner->mpCreatorScope);
    EXPECT_EQ(copy->mpParentAnim, _OvoGetAnimationAtLevel(1));
    Drop(copy);
    Drop(inner);
    Drop(outer);
    Flush();
}

TEST_F(ScriptFunctionTest, ExtendsAndImplements) {
    OvoDefineFunctionRecord record;
    OvoScriptFunction1* base = Held(OvoScriptFunction1::Create(nullptr, &record, mClip));
    OvoScriptFunction1* derived = Held(OvoScriptFunction1::Create(nullptr, &record, mClip));
    OvoScriptFunction1* shape = Held(OvoScriptFunction1::Create(nullptr, &record, mClip));
    ASSERT_TRUE(OvoExtends(derived, base));
    EXPECT_TRUE(base->GetHasClass());
    EXPECT_TRUE(derived->GetHasClass());
    auto* derivedProto = static_cast<OvoPrototype*>(derived->mNativeHash.mpPrototype);
    EXPECT_EQ(derivedProto->mp__constructor__, base);
    OvoObject* instance = Held(OvoObject::Create());
    instance->mNativeHash.Set__Proto__(derivedProto);
    EXPECT_TRUE(instance->DoesImplementObject(base->mNativeHash.mpPrototype));
    EXPECT_FALSE(instance->DoesImplementObject(shape->mNativeHash.mpPrototype));
    OvoValue* interfaces[] = {shape};
    ASSERT_TRUE(OvoImplements(derived, interfaces, 1));
    EXPECT_TRUE(derived->DoesImplementObject(shape->mNativeHash.mpPrototype));
    EXPECT_FALSE(OvoImplements(instance, interfaces, 1)) << "only functions implement";
    EXPECT_FALSE(OvoExtends(instance, base)) << "only a script function extends";
    Drop(instance);
    Drop(shape);
    Drop(derived);
    Drop(base);
    Flush();
}

}  // namespace
}  // namespace ovotest
