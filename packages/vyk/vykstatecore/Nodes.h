#pragma once
// The node classes a state graph is built of: states with their children, behaviours and
// transitions, the boolean expressions that guard them, and the bases of the named classes game
// code registers (behaviours, conditions, transition hooks). Every node links itself into its
// parent when constructed; parents own children through Ref, so a graph lives as long as a
// reference to its root. Nodes never change after Process: per-activation data lives in Instance.

#include <cstdint>

#include "vykstatecore/MemBase.h"

namespace Vyk {
class Entity;
class SyncLog;
namespace LivingWorld {
class IBehaviourSource;
class IBehaviourSink;
}  // namespace LivingWorld
}  // namespace Vyk

namespace Duvi {
class CameraMan;
}

namespace StateGraph {

class IAttributeMap;
class HierarchicalController;
class Node;
class State;
class Transition;
class ExpressionOperator;
class Instance;

inline constexpr const char* kUnknownName = "__unknown__";
inline constexpr uint32_t kMaxNameLookup = 256;  // a dotted name's part before its last "." is shorter

// What behaviours, conditions and hooks are handed; copied by value.
struct Context {
    Context() = default;
    explicit Context(Vyk::Entity* entity) : mEntity(entity) {}

    HierarchicalController* mController = nullptr;
    Vyk::Entity* mEntity = nullptr;
    Instance* mInstance = nullptr;  // of the behaviour being called
    Duvi::CameraMan* mCameraMan = nullptr;
    Vyk::LivingWorld::IBehaviourSource* mBehaviourSource = nullptr;
    Vyk::LivingWorld::IBehaviourSink* mBehaviourSink = nullptr;
};

enum CondMask : uint32_t { PreCond = 1, SustainCond = 2, PostCond = 4, AlwaysCond = 3 };

class Base : public RefMemBase {
public:
    Base(Base* parent, const IAttributeMap& attributes);
    ~Base() override = default;

    virtual Node* CastToNode() { return nullptr; }
    virtual const Node* CastToNode() const { return nullptr; }
    virtual State* CastToState() { return nullptr; }
    virtual const State* CastToState() const { return nullptr; }
    virtual Transition* CastToTransition() { return nullptr; }
    virtual const Transition* CastToTransition() const { return nullptr; }
    virtual ExpressionOperator* CastToExpressionOperator() { return nullptr; }
    virtual const ExpressionOperator* CastToExpressionOperator() const { return nullptr; }
    virtual void Process() {}                              // resolution pass after loading
    virtual void AddParam(const IAttributeMap&) {}         // a nested "param" element's attributes

    State* GetParentState() const;  // the nearest ancestor that is a state
    const char* GetName() const { return mName.c_str(); }
    const char* GetPath() const { return mPath.c_str(); }
    Base* GetParent() const { return mParent; }
    bool IsEnabled() const { return mEnabled != 0; }

protected:
    OwnedText mName;
    OwnedText mPath;  // the parent's path, ".", the name
    Base* mParent;
    uint8_t mEnabled;  // false under a disabled parent whatever "enabled" says
};

Node* NodeCast(Base* node);
Transition* TransitionCast(Base* node);

class Expression : public Base {
public:
    using Base::Base;
    virtual bool WillEvaluate(uint32_t mask) const = 0;
    virtual bool GetActivation(const Context& context, uint32_t mask, bool defaultValue) const = 0;
};

class ExpressionOperator : public Expression {
public:
    enum eOperator : uint32_t { OPERATOR_NONE = 0, OPERATOR_AND = 1, OPERATOR_OR = 2, OPERATOR_NOT = 3 };

    ExpressionOperator(Node* parent, const IAttributeMap& attributes);                // the node's expression
    ExpressionOperator(ExpressionOperator* parent, const IAttributeMap& attributes);  // a nested term

    ExpressionOperator* CastToExpressionOperator() override { return this; }
    const ExpressionOperator* CastToExpressionOperator() const override { return this; }
    void Process() override;
    bool WillEvaluate(uint32_t mask) const override;
    bool GetActivation(const Context& context, uint32_t mask, bool defaultValue) const override;

    void AddChild(Expression* child) { mChildren.PushBack(child); }
    eOperator GetOperator() const { return mOperator; }
    const RefList<Expression>& GetChildren() const { return mChildren; }

private:
    eOperator mOperator;
    RefList<Expression> mChildren;
};

class Node : public Base {
public:
    Node(State* parent, const IAttributeMap& attributes);

    Node* CastToNode() override { return this; }
    const Node* CastToNode() const override { return this; }
    void Process() override;

    void SetExpression(ExpressionOperator* op) { mExpression = op; }
    ExpressionOperator* GetExpression() const { return mExpression.Get(); }
    bool GetActivation(const Context& context, uint32_t mask) const;

protected:
    State* mpParent;  // the owning state; null for the root
    Ref<ExpressionOperator> mExpression;
};

class Behaviour;

class State : public Node {
public:
    enum InterruptableType : uint32_t { NOT_INTERRUPTABLE = 0, ROOT_INTERRUPTABLE = 1, STATE_INTERRUPTABLE = 2 };
    struct Interruptable {
        InterruptableType mInterruptableType = ROOT_INTERRUPTABLE;
        OwnedText mTargetName;
        State* mTargetState = nullptr;
    };

    State(State* parent, const IAttributeMap& attributes);

    State* CastToState() override { return this; }
    const State* CastToState() const override { return this; }
    void Process() override;

    State* Find(const char* name, bool searchUp);
    const State* Find(const char* name, bool searchUp) const;
    bool HasDescendent(const State* s) const;
    bool GetActivationParent(const Context& context, uint32_t mask) const;

    bool IsActive() const { return mActive != 0; }
    int GetDepth() const { return mDepth; }
    State* GetParentStateNode() const { return mpParent; }
    const Interruptable& GetInterruptable() const { return mInterruptable; }
    const RefList<State>& GetChildren() const { return mChildren; }
    const RefList<Behaviour>& GetBehaviours() const { return mBehaviours; }
    const RefList<Transition>& GetTransitions() const { return mTransitions; }

    void AddChild(State* s) { mChildren.PushBack(s); }
    void AddBehaviour(Behaviour* b) { mBehaviours.PushBack(b); }
    void AddTransition(Transition* t) { mTransitions.PushBack(t); }
    // Drops the children from `count` on: what a refused include had already added.
    void TruncateChildren(uint32_t count) { mChildren.Truncate(count); }

private:
    uint8_t mActive;
    Interruptable mInterruptable;
    RefList<State> mChildren;
    RefList<Behaviour> mBehaviours;
    RefList<Transition> mTransitions;
    int mDepth;
};

class TransitionHook;

class Transition : public Node {
public:
    enum ePriority : uint32_t { PRIORITY_LOW = 0, PRIORITY_MED = 1, PRIORITY_HIGH = 2, PRIORITY_URGENT = 3 };

    Transition(State* parent, const IAttributeMap& attributes);

    Transition* CastToTransition() override { return this; }
    const Transition* CastToTransition() const override { return this; }
    void Process() override;

    const char* GetTargetName() const { return mbHasTarget ? mTargetName.c_str() : nullptr; }
    State* GetTargetState() const { return mpTargetState; }
    ePriority GetPriority() const { return mPriority; }
    const RefList<TransitionHook>& GetHooks() const { return mTransitionHookList; }
    void AddHook(TransitionHook* h) { mTransitionHookList.PushBack(h); }

private:
    OwnedText mTargetName;
    bool mbHasTarget;
    State* mpTargetState = nullptr;
    ePriority mPriority;
    RefList<TransitionHook> mTransitionHookList;
};

class TransitionHook : public Base {
public:
    TransitionHook(Transition* parent, const IAttributeMap& attributes);
    using Base::Process;
    virtual void Process() const {}
    virtual void OnTransition(const Context& context) const = 0;
};

class Condition : public Expression {
public:
    Condition(ExpressionOperator* parent, const IAttributeMap& attributes);

    bool WillEvaluate(uint32_t mask) const override;
    bool GetActivation(const Context& context, uint32_t mask, bool defaultValue) const override;
    virtual bool GetActivation(const Context& context) const { return ActivationFunc(context); }
    virtual bool ActivationFunc(const Context& context) const = 0;

    uint32_t GetMask() const { return mMask; }

protected:
    uint32_t mMask;  // CondMask bits
};

class ComparisonCondition : public Condition {
public:
    enum ComparisonOp : uint32_t {
        EQUALS = 0, NOT_EQUAL = 1, GREATER_THAN = 2, LESS_THAN = 3, GREATER_EQUAL = 4, LESS_EQUAL = 5
    };

    ComparisonCondition(ExpressionOperator* parent, const IAttributeMap& attributes);
    bool ActivationFunc(const Context& context) const override;
    virtual float GetValue(const Context& context) const = 0;

    ComparisonOp GetOp() const { return mOp; }
    float GetReferenceValue() const { return mReferenceValue; }
    bool GetAbs() const { return mAbs != 0; }

protected:
    ComparisonOp mOp;
    float mReferenceValue;
    uint8_t mAbs;
};

// The same three fields, for classes that test a value of their own with EvalCompare. Here the
// operator counts from 1 in the order equal ... lessEqual, and 0 means no comparison was given.
class CompareCondition : public Condition {
public:
    CompareCondition(ExpressionOperator* parent, const IAttributeMap& attributes);
    bool EvalCompare(float value) const;

    uint32_t GetOp() const { return mOp; }
    float GetReferenceValue() const { return mReferenceValue; }
    bool GetAbs() const { return mAbs != 0; }

protected:
    void ParseAttributes(const IAttributeMap& attributes);

    uint32_t mOp = 0;
    float mReferenceValue = 0.0f;
    uint8_t mAbs = 0;
};

class Behaviour : public Base {
public:
    Behaviour(State* parent, const IAttributeMap& attributes);

    virtual Ref<Instance> CreateInstance() const = 0;  // null when the behaviour keeps nothing
    virtual void Begin(const Context&) const {}
    virtual void Update(const Context&) const {}
    virtual void End(const Context&) const {}

    State* GetParentStateNode() const { return mParentState; }

protected:
    State* mParentState;
};

class Instance : public RefMemBase {
public:
    ~Instance() override = default;
    virtual void GetSyncLog(Vyk::SyncLog&) const {}
};

}  // namespace StateGraph
