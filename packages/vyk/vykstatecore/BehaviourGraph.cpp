#include "vykstatecore/BehaviourGraph.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/HierarchicalController.h"

namespace BehaviourGraph {

namespace {

Qe::Allocator::ICoreAllocator* LivingWorldAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_LivingWorld);
}

StateGraph::ExpressionOperator::eOperator ParseOperator(const char* op) {
    if (!op) return StateGraph::ExpressionOperator::OPERATOR_NONE;
    if (std::strcmp(op, "and") == 0) return StateGraph::ExpressionOperator::OPERATOR_AND;
    if (std::strcmp(op, "or") == 0) return StateGraph::ExpressionOperator::OPERATOR_OR;
    if (std::strcmp(op, "not") == 0) return StateGraph::ExpressionOperator::OPERATOR_NOT;
    return StateGraph::ExpressionOperator::OPERATOR_NONE;
}

}  // namespace

void* LivingWorldAlloc(size_t size, const char* name) {
    Qe::Allocator::ICoreAllocator* a = LivingWorldAllocator();
    return a ? a->Alloc(size, name, 0, StateGraph::kNodeAlignment, 0) : nullptr;
}

void LivingWorldFree(void* block) {
    if (!block) return;
    if (Qe::Allocator::ICoreAllocator* a = LivingWorldAllocator()) a->Free(block, 0);
}

NodeBase::~NodeBase() = default;

void NodeBase::AddCondition(TransferCondition* condition) { mConditions.PushBack(condition); }

bool NodeBase::GetActivation(const StateGraph::Context& context, Vyk::Entity* entity, bool defaultValue) const {
    return mExpression ? mExpression->GetActivation(context, entity, true) : defaultValue;
}

void NodeBase::SetExpression(TransferExpressionOperator* op) { mExpression = op; }

TransferExpressionOperator::TransferExpressionOperator(NodeBase* node) : TransferExpression(node) {
    if (node) node->SetExpression(this);
}

TransferExpressionOperator::TransferExpressionOperator(TransferExpressionOperator* parent,
                                                       const StateGraph::IAttributeMap& attributes)
    : TransferExpression(parent), mOperator(ParseOperator(attributes.GetString("op"))) {
    if (parent) parent->AddChild(this);
}

void TransferExpressionOperator::Process() {
    for (const auto& child : mChildren) child->Process();
}

bool TransferExpressionOperator::GetActivation(const StateGraph::Context& context, Vyk::Entity* entity, bool) const {
    switch (mOperator) {
    case StateGraph::ExpressionOperator::OPERATOR_OR:
        for (const auto& child : mChildren)
            if (child->GetActivation(context, entity, false)) return true;
        return false;
    case StateGraph::ExpressionOperator::OPERATOR_NOT:
        // Without a child there is nothing to negate: the operator lets the node through.
        return mChildren.Size() == 0 || !mChildren[0]->GetActivation(context, entity, false);
    case StateGraph::ExpressionOperator::OPERATOR_NONE:
    case StateGraph::ExpressionOperator::OPERATOR_AND:
    default:
        for (const auto& child : mChildren)
            if (!child->GetActivation(context, entity, true)) return false;
        return true;
    }
}

TransferCondition::TransferCondition(TransferExpression* parent, const StateGraph::IAttributeMap&)
    : TransferExpression(parent) {
    if (parent) parent->AddChild(this);
}

TransferableBehaviour::TransferableBehaviour(NodeBase* parent, const StateGraph::IAttributeMap& attributes)
    : NodeBase(parent), mRadius(attributes.GetFloat("radius", 0.0f)) {
    mszBehaviourFileName.Assign(attributes.GetString("file", ""));
}

TransferableBehaviour::~TransferableBehaviour() { delete mpBehaviour; }

void TransferableBehaviour::Process(StateGraph::Cache* cache) {
    delete mpBehaviour;
    mpBehaviour = new StateGraph::HierarchicalController(StateGraph::Context(nullptr),
                                                         StateGraph::HierarchicalController::DEBUG_NONE,
                                                         StateGraph::HierarchicalController::DEBUG_NO_BUFFER);
    if (mpBehaviour) mpBehaviour->Load(cache, mszBehaviourFileName.c_str());
}

bool Cache::Insert(uint32_t key, TransferableBehaviour* behaviour) {
    if (Find(key) || mCount == kMaxCachedBehaviours) return false;
    mBehaviourMap[mCount].key = key;
    mBehaviourMap[mCount].behaviour = behaviour;
    ++mCount;
    return true;
}

TransferableBehaviour* Cache::Find(uint32_t key) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mBehaviourMap[i].key == key) return mBehaviourMap[i].behaviour.Get();
    return nullptr;
}

bool BehaviourMan::AddSource(Vyk::LivingWorld::IBehaviourSource* source) {
    if (mCount == kMaxSources) return false;
    mBehaviours[mCount++] = source;
    return true;
}

BehaviourParser::BehaviourParser(const char* filename) {
    mFilename[0] = '\0';
    if (filename) {
        std::strncpy(mFilename, filename, sizeof mFilename - 1);
        mFilename[sizeof mFilename - 1] = '\0';
    }
}

BehaviourParser::~BehaviourParser() {
    while (mStackTop > 0) mStack[--mStackTop].Reset();
}

void BehaviourParser::StartDocument(const zt::core::xml::detail::Element&) { mRootBehaviour.Reset(); }

void BehaviourParser::StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* attributes,
                                   uint32_t count) {
    const auto is = [&](const char* tag) { return std::strlen(tag) == nameLen && std::memcmp(name, tag, nameLen) == 0; };
    if (is("BehaviourSource")) return;
    const StateGraph::XMLAttributeMap map(attributes, count);
    NodeBase* enclosing = mStackTop ? mStack[mStackTop - 1].Get() : nullptr;
    NodeBase* made = nullptr;
    if (is("BehaviourPlugin")) {
        TransferableBehaviour* b =
            dizov::SingletonHolder<TransferableBehaviourFactory>::Instance()->Create(enclosing, map);
        if (b && !mRootBehaviour) mRootBehaviour = b;
        made = b;
    } else if (is("TransferExpression")) {
        if (TransferExpressionOperator* op = enclosing ? enclosing->CastToExpressionOperator() : nullptr) {
            void* block = LivingWorldAlloc(sizeof(TransferExpressionOperator), "TransferExpressionOperator");
            made = block ? new (block) TransferExpressionOperator(op, map) : nullptr;
        } else if (enclosing) {
            void* block = LivingWorldAlloc(sizeof(TransferExpressionOperator), "TransferExpressionOperator");
            made = block ? new (block) TransferExpressionOperator(enclosing) : nullptr;
        }
    } else if (is("TransferCondition")) {
        TransferExpressionOperator* op = enclosing ? enclosing->CastToExpressionOperator() : nullptr;
        if (op) made = dizov::SingletonHolder<TransferConditionFactory>::Instance()->Create(op, map);
    }
    // The reader bounds the nesting; an element past the stack is still balanced by its end.
    if (mStackTop < kMaxStack) mStack[mStackTop] = made;
    ++mStackTop;
}

void BehaviourParser::EndElement(const char* name, uint32_t nameLen) {
    if (nameLen == std::strlen("BehaviourSource") && std::memcmp(name, "BehaviourSource", nameLen) == 0) return;
    if (mStackTop == 0) return;
    --mStackTop;
    if (mStackTop < kMaxStack) mStack[mStackTop].Reset();
}

}  // namespace BehaviourGraph
