#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "interfaces/SkaterInterfaces.h"
#include "skater/tests/StandInSkaterManager.h"
#include "skater/AttributeParam.h"
#include "skater/NodeSupport.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterIntents.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterNames.h"
#include "skater/SkaterRegistration.h"
#include "dizov/SingletonHolder.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/AttributeMap.h"

namespace {

using namespace Vyk::Behaviours;

// The attributes of one element, by exact name.
class Map : public StateGraph::IAttributeMap {
public:
    explicit Map(std::map<std::string, std::string> values) : mValues(std::move(values)) {}
    bool HasAttribute(const char* name) const override { return mValues.count(name) != 0; }
    const char* GetString(const char* name) const override {
        const auto it = mValues.find(name);
        return it == mValues.end() ? nullptr : it->second.c_str();
    }
    const char* GetString(const char* name, const char* def) const override {
        const char* s = GetString(name);
        return s ? s : def;
    }
    bool GetBool(const char* name, bool def) const override {
        const char* s = GetString(name);
        return s ? (std::strcmp(s, "true") == 0 || std::strcmp(s, "1") == 0) : def;
    }
    float GetFloat(const char* name) const override { return GetFloat(name, 0.0f); }
    float GetFloat(const char* name, float def) const override {
        const char* s = GetString(name);
        return s ? StateGraph::TextToNumber(s) : def;
    }
    uint32_t GetSize() const override { return uint32_t(mValues.size()); }

private:
    std::map<std::string, std::string> mValues;
};

TEST(AttributeParam, NewRecord) {
    const AttributeParam p;
    EXPECT_EQ(p.mType, FROM_INTENT);
    EXPECT_EQ(p.mIntent, Util::FastString<36>());
    EXPECT_EQ(p.mAttribute, Util::FastString<30>());
    EXPECT_EQ(p.mRename, Util::FastString<30>());
    EXPECT_FALSE(p.mNormalize);
}

TEST(AttributeParam, FromEachSource) {
    struct Row {
        std::map<std::string, std::string> attributes;
        AttributeParamType type;
        const char *intent, *attribute, *rename;
        bool normalize;
    };
    const Row rows[] = {
        {{{"from", "intent"}, {"intent", "Turn"}, {"normalize", "true"}}, FROM_INTENT, "Turn", "", "", true},
        {{{"from", "intent"}, {"intent", "Turn"}, {"attribute", "Spin"}}, FROM_INTENT, "Turn", "", "", false},
        {{{"from", "lastAnim"}, {"attribute", "Spin"}, {"intent", "Turn"}, {"normalize", "true"}},
         FROM_LAST_ANIM, "", "Spin", "", false},
        {{{"from", "lastAnim"}, {"attribute", "Spin"}, {"rename", "BodySpin"}}, FROM_LAST_ANIM, "", "Spin", "BodySpin",
         false},
        {{{"from", "filtered"}, {"filteredIntent", "Crouch"}, {"normalize", "true"}, {"rename", "Squat"}},
         FROM_FILTERED_INTENT, "Crouch", "", "Squat", true},
        {{{"from", "Intent"}, {"intent", "Turn"}, {"filteredIntent", "Lean"}}, FROM_FILTERED_INTENT, "Lean", "", "",
         false},  // "from" compares exactly
        {{{"filteredIntent", "Lean"}}, FROM_FILTERED_INTENT, "Lean", "", "", false},
    };
    for (const Row& r : rows) {
        const AttributeParam p = AttributeParam::FromAttributes(Map(r.attributes));
        EXPECT_EQ(p.mType, r.type);
        EXPECT_EQ(p.mIntent, Util::FastString<36>(r.intent));
        EXPECT_EQ(p.mAttribute, Util::FastString<30>(r.attribute));
        EXPECT_EQ(p.mRename, Util::FastString<30>(r.rename));
        EXPECT_EQ(p.mNormalize, r.normalize);
        const AttributeParam copy = p;  // copying keeps all five fields
        EXPECT_EQ(copy.mType, p.mType);
        EXPECT_EQ(copy.mIntent, p.mIntent);
        EXPECT_EQ(copy.mAttribute, p.mAttribute);
        EXPECT_EQ(copy.mRename, p.mRename);
        EXPECT_EQ(copy.mNormalize, p.mNormalize);
    }
}

TEST(SkaterNames, NamesDifferingInCaseAreOneName) {
    EXPECT_EQ(Vyk::Skater::WipeOutRecoverIntent, Vyk::Skater::IntentName("WIPEOUTRECOVER"));
    EXPECT_EQ(Vyk::Skater::OFB_JumpIntent, Vyk::Skater::IntentName("ofb_jump"));
    EXPECT_EQ(Vyk::SpinAtt, Vyk::AttName("SPIN"));
    EXPECT_EQ(Vyk::Grind5_OAtt, Vyk::AttName("grind5_o"));
    EXPECT_EQ(switchName, Util::FastString<30>("Switch"));
    // "Spin" is both an animation attribute and a tree attribute: one name.
    EXPECT_EQ(Vyk::SpinAtt, SpinName);
}

TEST(SkaterNames, EveryConstantSpellsItsOwnName) {
    struct Row {
        Util::FastString<36> constant;
        const char* text;
    };
#define CORVALO_ROW(name) {Vyk::Skater::name##Intent, #name},
    const Row intents[] = {CORVALO_SKATER_INTENTS(CORVALO_ROW)};
#undef CORVALO_ROW
    EXPECT_EQ(std::size(intents), 75u);
    for (const Row& r : intents) EXPECT_EQ(r.constant, Util::FastString<36>(r.text)) << r.text;
    struct Row30 {
        Util::FastString<30> constant;
        const char* text;
    };
#define CORVALO_ROW(name) {Vyk::name##Att, #name},
    const Row30 atts[] = {CORVALO_SKATER_ANIM_ATTRIBUTES(CORVALO_ROW)};
#undef CORVALO_ROW
#define CORVALO_ROW(name) {name##Name, #name},
    const Row30 trees[] = {CORVALO_SKATER_TREE_ATTRIBUTES(CORVALO_ROW)};
#undef CORVALO_ROW
    EXPECT_EQ(std::size(atts), 55u);
    EXPECT_EQ(std::size(trees), 21u);
    for (const Row30& r : atts) EXPECT_EQ(r.constant, Util::FastString<30>(r.text)) << r.text;
    for (const Row30& r : trees) EXPECT_EQ(r.constant, Util::FastString<30>(r.text)) << r.text;
    // No intent name is spelt twice.
    for (size_t i = 0; i < std::size(intents); ++i)
        for (size_t j = i + 1; j < std::size(intents); ++j) EXPECT_NE(intents[i].constant, intents[j].constant);
}

using Manager = skater_test::StandInSkaterManager;

TEST(SkaterLibrary, ServicesAreNullOutsideInitAndPurge) {
    namespace S = Vyk::Skater;
    ASSERT_EQ(S::gpSkaterManager, nullptr);
    EXPECT_EQ(S::GetGestureTrickMapping(), nullptr);
    EXPECT_EQ(S::GetSkaterAnimShared(), nullptr);
    Manager manager;
    S::InitSkaterManager(&manager);
    EXPECT_EQ(S::GetGestureTrickMapping(), &manager.mMapping);
    EXPECT_EQ(S::GetSkaterAnimShared(), &manager.mShared);
    auto* broadcaster = reinterpret_cast<Events::Queues::ThreadSafeSinglePortBroadcaster*>(&manager);
    S::InitEventBroadcaster(broadcaster);
    EXPECT_EQ(S::gpEventBroadcaster, broadcaster);
    S::DeInitEventBroadcaster();
    S::DeInitZoltVykSimManager();
    S::DeInitSkaterManager();
    EXPECT_EQ(S::gpEventBroadcaster, nullptr);
    EXPECT_EQ(S::gpZoltVykSimManager, nullptr);
    EXPECT_EQ(S::GetGestureTrickMapping(), nullptr);
}

// Each registered class is made through exactly one factory, under its registered spelling, and a
// second start-up changes nothing.
TEST(SkaterRegistration, OnceAndEachClassInOneFactory) {
    auto* conditions = dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance();
    auto* behaviours = dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance();
    auto* hooks = dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance();
    const uint32_t classes = Vyk::Skater::RegisterSkaterLibrary();
    const uint32_t counts[3] = {conditions->GetCount(), behaviours->GetCount(), hooks->GetCount()};
    const uint32_t required = Vyk::Skater::GetRequiredAttributeCount();
    EXPECT_EQ(Vyk::Skater::RegisterSkaterLibrary(), classes);
    EXPECT_EQ(conditions->GetCount(), counts[0]);
    EXPECT_EQ(behaviours->GetCount(), counts[1]);
    EXPECT_EQ(hooks->GetCount(), counts[2]);
    EXPECT_EQ(Vyk::Skater::GetRequiredAttributeCount(), required);
    uint32_t n = 0;
    const Vyk::Skater::ClassRegistration* table = Vyk::Skater::GetRegistrations(n);
    EXPECT_EQ(n, classes);
    for (uint32_t i = 0; i < n; ++i) {
        const char* name = table[i].mName;
        const char* found[3] = {conditions->RegisteredName(name), behaviours->RegisteredName(name), hooks->RegisteredName(name)};
        EXPECT_EQ(int(found[0] != nullptr) + int(found[1] != nullptr) + int(found[2] != nullptr), 1) << name;
        EXPECT_STREQ(found[int(table[i].mFactory)], name);
        EXPECT_TRUE(*table[i].mRegistered) << name;
    }
}

class IProbe : public UCOM::IUnknown {
public:
    explicit IProbe(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IProbe"; }
};
class Bare : public Vyk::Entity {
public:
    void Reload() override {}
    Vector3 GetPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Matrix GetTransform() const override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
};
class Probed : public Bare, public IProbe {
public:
    Probed() : IProbe(this) {}
};

TEST(NodeSupport, InterfacesOnTheContextsEntity) {
    Bare bare;
    Probed probed;
    EXPECT_EQ(Vyk::Skater::FindOnEntity<IProbe>(StateGraph::Context()), nullptr);
    EXPECT_EQ(Vyk::Skater::FindOnEntity<IProbe>(StateGraph::Context(&bare)), nullptr);
    EXPECT_EQ(Vyk::Skater::FindOnEntity<IProbe>(StateGraph::Context(&probed)), static_cast<IProbe*>(&probed));
}

struct Counter : StateGraph::Instance {
    explicit Counter(int start) : mValue(start) {}
    int mValue;
};

TEST(NodeSupport, DataRecordsAreCountedAndAligned) {
    StateGraph::Ref<StateGraph::Instance> data = Vyk::Skater::MakeData<Counter>(7);
    ASSERT_NE(data.Get(), nullptr);
    EXPECT_EQ(static_cast<Counter*>(data.Get())->mValue, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.Get()) % StateGraph::kNodeAlignment, 0u);
}

}  // namespace
