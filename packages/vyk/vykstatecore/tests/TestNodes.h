#pragma once
// Node classes and attribute helpers the state-graph tests share.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/Xml.h"

namespace sgtest {

// An attribute map from (name, value) pairs, through the XML form's real map.
class Attrs {
public:
    Attrs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& [n, v] : pairs) mText.emplace_back(n, v);
        for (const auto& [n, v] : mText)
            mRecords.push_back({n.c_str(), uint32_t(n.size()), v.c_str(), uint32_t(v.size())});
        mMap = new StateGraph::XMLAttributeMap(mRecords.data(), uint32_t(mRecords.size()));
    }
    ~Attrs() { delete mMap; }
    Attrs(const Attrs&) = delete;
    Attrs& operator=(const Attrs&) = delete;
    operator const StateGraph::IAttributeMap&() const { return *mMap; }

private:
    std::vector<std::pair<std::string, std::string>> mText;
    std::vector<zt::core::xml::Attribute> mRecords;
    StateGraph::XMLAttributeMap* mMap = nullptr;
};

// True or false as its "result" says; counts its tests.
class ConstCondition : public StateGraph::Condition {
public:
    ConstCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a)
        : Condition(parent, a), mResult(a.GetBool("result", false)) {}
    bool ActivationFunc(const StateGraph::Context&) const override {
        ++mCalls;
        return mResult;
    }
    bool mResult;
    mutable int mCalls = 0;
};

// Compares its "v" attribute.
class ValueComparison : public StateGraph::ComparisonCondition {
public:
    ValueComparison(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a)
        : ComparisonCondition(parent, a), mValue(a.GetFloat("v")) {}
    float GetValue(const StateGraph::Context&) const override { return mValue; }
    float mValue;
};

// Keeps the params it is given, as "name=value" of the attribute "key".
class RecordingBehaviour : public StateGraph::Behaviour {
public:
    RecordingBehaviour(StateGraph::State* parent, const StateGraph::IAttributeMap& a) : Behaviour(parent, a) {}
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void AddParam(const StateGraph::IAttributeMap& a) override {
        mParams.push_back(std::string(a.GetString("key", "")) + "=" + a.GetString("value", ""));
    }
    std::vector<std::string> mParams;
};

class NoteHook : public StateGraph::TransitionHook {
public:
    NoteHook(StateGraph::Transition* parent, const StateGraph::IAttributeMap& a) : TransitionHook(parent, a) {}
    void OnTransition(const StateGraph::Context&) const override {}
};

// Registers the classes above once: "TestConst", "TestValue", "PlayAnimation", "TestHook".
void RegisterTestClasses();

}  // namespace sgtest
