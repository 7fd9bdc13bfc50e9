#pragma once
// The second, simpler graph form for ambient characters: a behaviour file lists transferable
// behaviours ("BehaviourPlugin"), each standing for a whole state graph run by its own controller,
// guarded by trees of transfer conditions tested against a context and an entity, without masks.
// Nothing in the game creates a parser, manager or transferable behaviour yet: these classes are
// ready and unused. Nodes live in LivingWorld memory and go back to it when their count drops.

#include <cstddef>
#include <cstdint>

#include "scaffold/RefCounter.h"
#include "vykstatecore/MemBase.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/Xml.h"

namespace Vyk::LivingWorld {
class IBehaviourSource;
}

namespace StateGraph {
class Cache;
class HierarchicalController;
class IAttributeMap;
}  // namespace StateGraph

namespace BehaviourGraph {

class TransferExpression;
class TransferExpressionOperator;
class TransferCondition;

// Blocks of the LivingWorld category, 16-byte aligned and tagged; null when it has none.
void* LivingWorldAlloc(size_t size, const char* name);
void LivingWorldFree(void* block);

class NodeBase : public Vyk::RefCounter {
public:
    // The factories build in place in a block of this category, so deleting returns it there.
    static void* FactoryAlloc(size_t size, const char* name) { return LivingWorldAlloc(size, name); }
    static void* operator new(size_t size, const char* name) noexcept { return LivingWorldAlloc(size, name); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) { LivingWorldFree(block); }
    static void operator delete(void*, const char*) {}
    static void operator delete(void*, void*) {}

    explicit NodeBase(NodeBase* parent) : mpParent(parent) {}
    ~NodeBase() override;

    virtual void AddCondition(TransferCondition* condition);
    virtual TransferExpressionOperator* CastToExpressionOperator() { return nullptr; }
    virtual const TransferExpressionOperator* CastToExpressionOperator() const { return nullptr; }
    // Without an expression the default; otherwise the expression, with default true.
    virtual bool GetActivation(const StateGraph::Context& context, Vyk::Entity* entity, bool defaultValue) const;
    virtual void SetExpression(TransferExpressionOperator* op);

    NodeBase* GetParent() const { return mpParent; }
    TransferExpressionOperator* GetExpression() const { return mExpression.Get(); }
    uint32_t GetConditionCount() const { return mConditions.Size(); }

protected:
    NodeBase* mpParent;
    StateGraph::Ref<TransferExpressionOperator> mExpression;
    StateGraph::RefList<TransferCondition> mConditions;
};

class TransferExpression : public NodeBase {
public:
    using NodeBase::NodeBase;
    virtual void Process() {}
    virtual void AddChild(TransferExpression*) {}
};

class TransferExpressionOperator : public TransferExpression {
public:
    using eOperator = StateGraph::ExpressionOperator::eOperator;

    explicit TransferExpressionOperator(NodeBase* node);  // that node's expression, OPERATOR_NONE
    TransferExpressionOperator(TransferExpressionOperator* parent, const StateGraph::IAttributeMap& attributes);

    TransferExpressionOperator* CastToExpressionOperator() override { return this; }
    const TransferExpressionOperator* CastToExpressionOperator() const override { return this; }
    void AddChild(TransferExpression* child) override { mChildren.PushBack(child); }
    void Process() override;
    // No masks; the default argument is not used.
    bool GetActivation(const StateGraph::Context& context, Vyk::Entity* entity, bool defaultValue) const override;

    eOperator GetOperator() const { return mOperator; }
    uint32_t GetChildCount() const { return mChildren.Size(); }

private:
    eOperator mOperator = StateGraph::ExpressionOperator::OPERATOR_NONE;
    StateGraph::RefList<TransferExpression> mChildren;
};

class TransferCondition : public TransferExpression {
public:
    // Appended to the enclosing operator.
    TransferCondition(TransferExpression* parent, const StateGraph::IAttributeMap& attributes);
    bool GetActivation(const StateGraph::Context& context, Vyk::Entity* entity, bool defaultValue) const override {
        return TransferFunc(context, entity, defaultValue);
    }
    virtual bool TransferFunc(const StateGraph::Context& context, Vyk::Entity* entity, bool defaultValue) const = 0;
};

class TransferableBehaviour : public NodeBase {
public:
    // "radius" (0 when absent) and "file", the state graph it stands for.
    TransferableBehaviour(NodeBase* parent, const StateGraph::IAttributeMap& attributes);
    ~TransferableBehaviour() override;

    // A controller over a context without entity, loading the file from the cache (not forced).
    virtual void Process(StateGraph::Cache* cache);

    float GetRadius() const { return mRadius; }
    const char* GetBehaviourFileName() const { return mszBehaviourFileName.c_str(); }
    StateGraph::HierarchicalController* GetBehaviour() const { return mpBehaviour; }

private:
    float mRadius;
    StateGraph::OwnedText mszBehaviourFileName;
    StateGraph::HierarchicalController* mpBehaviour = nullptr;
};

inline constexpr uint32_t kMaxCachedBehaviours = 64;

class Cache {
public:
    // False when the key is taken or the map full.
    bool Insert(uint32_t key, TransferableBehaviour* behaviour);
    TransferableBehaviour* Find(uint32_t key) const;
    uint32_t GetCount() const { return mCount; }

private:
    struct Entry {
        uint32_t key;
        StateGraph::Ref<TransferableBehaviour> behaviour;
    };
    Entry mBehaviourMap[kMaxCachedBehaviours];
    uint32_t mCount = 0;
};

class BehaviourMan {
public:
    static constexpr uint32_t kMaxSources = 1024;
    virtual ~BehaviourMan() = default;

    bool AddSource(Vyk::LivingWorld::IBehaviourSource* source);  // false for the 1025th
    uint32_t GetSourceCount() const { return mCount; }
    Cache& GetCache() { return mBehaviourCache; }

private:
    Vyk::LivingWorld::IBehaviourSource* mBehaviours[kMaxSources] = {};
    uint32_t mCount = 0;
    Cache mBehaviourCache;
};

// XML callbacks of a behaviour file. Nesting is bounded by the XML reader.
class BehaviourParser : public zt::core::xml::ICallback {
public:
    static constexpr uint32_t kMaxStack = zt::core::xml::kMaxDepth;

    explicit BehaviourParser(const char* filename);
    ~BehaviourParser() override;

    void StartDocument(const zt::core::xml::detail::Element& root) override;
    void EndDocument() override {}
    void StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* attributes,
                      uint32_t count) override;
    void EndElement(const char* name, uint32_t nameLen) override;
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return 0; }

    TransferableBehaviour* GetRoot() const { return mRootBehaviour.Get(); }

private:
    char mFilename[256];
    StateGraph::Ref<NodeBase> mStack[kMaxStack];
    uint32_t mStackTop = 0;
    StateGraph::Ref<TransferableBehaviour> mRootBehaviour;
};

}  // namespace BehaviourGraph
