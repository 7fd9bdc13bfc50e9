#include "vykstatecore/Nodes.h"

#include <cmath>
#include <cstring>

#include "platform/os/OSReport.h"
#include "vykstatecore/AttributeMap.h"

namespace StateGraph {

namespace {

// First match of `text` in `names`, by exact comparison; `fallback` when none matches.
template <typename E, size_t N>
E Choose(const char* text, const char* const (&names)[N], const E (&values)[N], E fallback) {
    if (!text) return fallback;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(text, names[i]) == 0) return values[i];
    return fallback;
}

}  // namespace

Base::Base(Base* parent, const IAttributeMap& attributes) : mParent(parent) {
    const char* name = attributes.GetString("name", kUnknownName);
    mName.Assign(name);
    if (parent) mPath.Assign(parent->GetPath(), name);
    else mPath.Assign(name);
    mEnabled = (parent && !parent->IsEnabled()) ? 0 : uint8_t(attributes.GetBool("enabled", true));
}

State* Base::GetParentState() const {
    for (Base* p = mParent; p; p = p->mParent)
        if (State* s = p->CastToState()) return s;
    return nullptr;
}

Node* NodeCast(Base* node) { return node ? node->CastToNode() : nullptr; }
Transition* TransitionCast(Base* node) { return node ? node->CastToTransition() : nullptr; }

ExpressionOperator::ExpressionOperator(Node* parent, const IAttributeMap& attributes)
    : Expression(parent, attributes) {
    static constexpr const char* kNames[] = {"and", "or", "not"};
    static constexpr eOperator kValues[] = {OPERATOR_AND, OPERATOR_OR, OPERATOR_NOT};
    mOperator = Choose(attributes.GetString("op"), kNames, kValues, OPERATOR_NONE);
    if (parent) parent->SetExpression(this);
}

ExpressionOperator::ExpressionOperator(ExpressionOperator* parent, const IAttributeMap& attributes)
    : Expression(parent, attributes) {
    static constexpr const char* kNames[] = {"and", "or", "not"};
    static constexpr eOperator kValues[] = {OPERATOR_AND, OPERATOR_OR, OPERATOR_NOT};
    mOperator = Choose(attributes.GetString("op"), kNames, kValues, OPERATOR_NONE);
    if (parent) parent->AddChild(this);
}

void ExpressionOperator::Process() {
    for (const Ref<Expression>& child : mChildren) child->Process();
}

bool ExpressionOperator::WillEvaluate(uint32_t mask) const {
    if (!IsEnabled()) return false;
    if (mOperator == OPERATOR_NOT) return mChildren.Size() > 0 && mChildren[0]->WillEvaluate(mask);
    for (const Ref<Expression>& child : mChildren)
        if (child->WillEvaluate(mask)) return true;
    return false;
}

bool ExpressionOperator::GetActivation(const Context& context, uint32_t mask, bool) const {
    // An operator that checks nothing under this mask lets the node through, whatever the default.
    if (!WillEvaluate(mask)) return true;
    switch (mOperator) {
    case OPERATOR_OR:
        for (const Ref<Expression>& child : mChildren)
            if (child->GetActivation(context, mask, false)) return true;
        return false;
    case OPERATOR_NOT:
        return !mChildren[0]->GetActivation(context, mask, false);
    case OPERATOR_NONE:
    case OPERATOR_AND:
        break;
    }
    for (const Ref<Expression>& child : mChildren)
        if (!child->GetActivation(context, mask, true)) return false;
    return true;
}

Node::Node(State* parent, const IAttributeMap& attributes) : Base(parent, attributes), mpParent(parent) {}

void Node::Process() {
    if (mExpression) mExpression->Process();
}

bool Node::GetActivation(const Context& context, uint32_t mask) const {
    return !mExpression || mExpression->GetActivation(context, mask, true);
}

State::State(State* parent, const IAttributeMap& attributes)
    : Node(parent, attributes), mActive(uint8_t(attributes.GetBool("active", true))),
      mDepth(parent ? parent->mDepth + 1 : 0) {
    const char* interruptable = attributes.GetString("interruptable", "true");
    if (std::strcmp(interruptable, "true") == 0) {
        mInterruptable.mInterruptableType = ROOT_INTERRUPTABLE;
    } else if (std::strcmp(interruptable, "false") == 0) {
        mInterruptable.mInterruptableType = NOT_INTERRUPTABLE;
    } else {
        mInterruptable.mInterruptableType = STATE_INTERRUPTABLE;
        mInterruptable.mTargetName.Assign(interruptable);
    }
    if (parent) parent->AddChild(this);
}

void State::Process() {
    if (mInterruptable.mInterruptableType == STATE_INTERRUPTABLE)
        mInterruptable.mTargetState = Find(mInterruptable.mTargetName.c_str(), true);
    Node::Process();
    for (const Ref<State>& child : mChildren) child->Process();
    for (const Ref<Behaviour>& behaviour : mBehaviours) behaviour->Process();
    for (const Ref<Transition>& transition : mTransitions) transition->Process();
}

const State* State::Find(const char* name, bool searchUp) const {
    if (!name) return nullptr;
    if (const char* dot = std::strrchr(name, '.')) {
        const size_t length = size_t(dot - name);
        if (length >= kMaxNameLookup) return nullptr;
        char head[kMaxNameLookup];
        std::memcpy(head, name, length);
        head[length] = '\0';
        const State* owner = Find(head, true);
        return owner ? owner->Find(dot + 1, false) : nullptr;
    }
    for (const State* s = this; s; s = s->mpParent) {
        for (const Ref<State>& child : s->mChildren)
            if (std::strcmp(child->GetName(), name) == 0) return child.Get();
        if (!searchUp) return nullptr;
        if (std::strcmp(s->GetName(), name) == 0) return s;
    }
    return nullptr;
}

State* State::Find(const char* name, bool searchUp) {
    return const_cast<State*>(static_cast<const State*>(this)->Find(name, searchUp));
}

bool State::HasDescendent(const State* s) const {
    for (; s; s = s->mpParent)
        if (s == this) return true;
    return false;
}

bool State::GetActivationParent(const Context& context, uint32_t mask) const {
    for (const State* s = this; s; s = s->mpParent)
        if (!s->GetActivation(context, mask)) return false;
    return true;
}

Transition::Transition(State* parent, const IAttributeMap& attributes) : Node(parent, attributes) {
    static constexpr const char* kNames[] = {"med", "high", "urgent"};
    static constexpr ePriority kValues[] = {PRIORITY_MED, PRIORITY_HIGH, PRIORITY_URGENT};
    const char* target = attributes.GetString("target");
    mbHasTarget = target != nullptr;
    mTargetName.Assign(target ? target : "");
    mPriority = Choose(attributes.GetString("priority"), kNames, kValues, PRIORITY_LOW);
    if (parent) parent->AddTransition(this);
}

void Transition::Process() {
    Node::Process();
    mpTargetState = (mbHasTarget && mpParent) ? mpParent->Find(mTargetName.c_str(), true) : nullptr;
    if (!mpTargetState || !mpTargetState->IsEnabled()) {
        if (IsEnabled()) {
            OSReport("State graph: transition %s disabled: %s \"%s\"\n", GetPath(),
                     !mbHasTarget ? "no target" : mpTargetState ? "disabled target" : "no state named",
                     mTargetName.c_str());
        }
        mEnabled = 0;
    }
    for (const Ref<TransitionHook>& hook : mTransitionHookList) hook->Process();
}

TransitionHook::TransitionHook(Transition* parent, const IAttributeMap& attributes) : Base(parent, attributes) {
    if (parent) parent->AddHook(this);
}

Condition::Condition(ExpressionOperator* parent, const IAttributeMap& attributes) : Expression(parent, attributes) {
    static constexpr const char* kNames[] = {"precond", "always", "postcond", "sustain"};
    static constexpr uint32_t kValues[] = {PreCond, AlwaysCond, PostCond, SustainCond};
    mMask = Choose(attributes.GetString("mask"), kNames, kValues, uint32_t(PreCond));
    if (parent) parent->AddChild(this);
}

bool Condition::WillEvaluate(uint32_t mask) const { return IsEnabled() && (mMask & mask) != 0; }

bool Condition::GetActivation(const Context& context, uint32_t mask, bool defaultValue) const {
    if (!WillEvaluate(mask)) return defaultValue;
    return ActivationFunc(context);
}

namespace {

// Operators 0-5 in the order EQUALS ... LESS_EQUAL; any comparison with a NaN fails but "not equal".
bool Compare(uint32_t op, float value, float reference) {
    switch (op) {
    case 0: return value == reference;
    case 1: return value != reference;
    case 2: return value > reference;
    case 3: return value < reference;
    case 4: return value >= reference;
    case 5: return value <= reference;
    default: return false;
    }
}

}  // namespace

ComparisonCondition::ComparisonCondition(ExpressionOperator* parent, const IAttributeMap& attributes)
    : Condition(parent, attributes) {
    static constexpr const char* kNames[] = {"Equals", "NotEqual", "GreaterThan", "LessThan", "GreaterEqual", "LessEqual"};
    static constexpr ComparisonOp kValues[] = {EQUALS, NOT_EQUAL, GREATER_THAN, LESS_THAN, GREATER_EQUAL, LESS_EQUAL};
    mOp = Choose(attributes.GetString("comparison"), kNames, kValues, EQUALS);
    mReferenceValue = attributes.GetFloat("value");
    mAbs = uint8_t(attributes.GetBool("abs", false));
}

bool ComparisonCondition::ActivationFunc(const Context& context) const {
    float value = GetValue(context);
    if (mAbs) value = std::fabs(value);
    return Compare(mOp, value, mReferenceValue);
}

CompareCondition::CompareCondition(ExpressionOperator* parent, const IAttributeMap& attributes)
    : Condition(parent, attributes) {
    ParseAttributes(attributes);
}

void CompareCondition::ParseAttributes(const IAttributeMap& attributes) {
    static constexpr const char* kNames[] = {"equal", "notEqual", "greater", "less", "greaterEqual", "lessEqual"};
    mOp = 0;
    mReferenceValue = 0.0f;
    for (uint32_t i = 0; i < 6; ++i) {
        if (attributes.HasAttribute(kNames[i])) {
            mOp = i + 1;
            mReferenceValue = attributes.GetFloat(kNames[i]);
            break;
        }
    }
    mAbs = uint8_t(attributes.GetBool("abs", false));
}

bool CompareCondition::EvalCompare(float value) const {
    if (mOp == 0) return false;
    if (mAbs) value = std::fabs(value);
    return Compare(mOp - 1, value, mReferenceValue);
}

Behaviour::Behaviour(State* parent, const IAttributeMap& attributes) : Base(parent, attributes), mParentState(parent) {
    if (parent) parent->AddBehaviour(this);
}

}  // namespace StateGraph
