#pragma once
// Registries of the node classes that files name: a class registers under its own name, and the
// parser creates a node of the class an element's "name" attribute names (letter case ignored).
// Names are kept as the registered pointers, so they must outlive the factory. Libraries register
// their classes from an explicit start-up function, called before the first graph loads: static
// initialisers in a static library are dropped when nothing else in their file is used.

#include <cstdint>
#include <new>

#include "dizov/SingletonHolder.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/MemBase.h"

namespace StateGraph {

class Behaviour;
class Condition;
class TransitionHook;
class State;
class ExpressionOperator;
class Transition;

// Case-insensitive comparison of registered names.
int CompareClassNames(const char* a, const char* b);

template <typename T, typename Parent> class Factory {
public:
    using Creator = T* (*)(const char* name, Parent* parent, const IAttributeMap& attributes);
    static constexpr uint32_t kCapacity = 160;

    Factory() = default;

    // Replaces the creator of a name equal but for case; false only when the table is full.
    template <typename C> bool RegisterNewClass(const char* name) { return Register(name, &ClassHelper<C>); }

    // A class with its own FactoryAlloc (behaviour-graph nodes, in LivingWorld memory) is built in
    // a block of that; its delete returns the block to the same place.
    template <typename C> static T* ClassHelper(const char* name, Parent* parent, const IAttributeMap& attributes) {
        void* block;
        if constexpr (requires { C::FactoryAlloc(sizeof(C), name); }) block = C::FactoryAlloc(sizeof(C), name);
        else block = StateGraphAlloc(sizeof(C), name, kNodeAlignment);
        return block ? new (block) C(parent, attributes) : nullptr;
    }

    // A node of the class "name" names, allocated under the registered spelling; null when the
    // attribute is absent, the class unknown or memory short.
    T* Create(Parent* parent, const IAttributeMap& attributes) const {
        const char* name = attributes.GetString("name");
        const Entry* e = name ? Lookup(name) : nullptr;
        return e ? e->creator(e->name, parent, attributes) : nullptr;
    }
    const char* RegisteredName(const char* name) const {
        const Entry* e = Lookup(name);
        return e ? e->name : nullptr;
    }
    uint32_t GetCount() const { return mCount; }

private:
    struct Entry {
        const char* name;
        Creator creator;
    };

    // The engine's case-insensitive comparison is not a strict order for names mixing letters with
    // "_" and the like, so lookups scan the table rather than bisect it.
    bool Register(const char* name, Creator creator) {
        for (uint32_t i = 0; i < mCount; ++i) {
            if (CompareClassNames(mFuncMap[i].name, name) == 0) {
                mFuncMap[i] = Entry{name, creator};
                return true;
            }
        }
        if (mCount == kCapacity) return false;
        uint32_t i = 0;  // the first entry ordered after the name
        while (i < mCount && CompareClassNames(mFuncMap[i].name, name) < 0) ++i;
        for (uint32_t j = mCount; j > i; --j) mFuncMap[j] = mFuncMap[j - 1];
        mFuncMap[i] = Entry{name, creator};
        ++mCount;
        return true;
    }
    const Entry* Lookup(const char* name) const {
        for (uint32_t i = 0; i < mCount; ++i)
            if (CompareClassNames(mFuncMap[i].name, name) == 0) return &mFuncMap[i];
        return nullptr;
    }

    Entry mFuncMap[kCapacity] = {};  // ordered by CompareClassNames
    uint32_t mCount = 0;
    uint8_t mbSafeMode = 0;  // kept for the layout; nothing reads it
};

using BehaviourFactory = Factory<Behaviour, State>;
using ConditionFactory = Factory<Condition, ExpressionOperator>;
using TransitionHookFactory = Factory<TransitionHook, Transition>;

}  // namespace StateGraph

namespace BehaviourGraph {
class TransferableBehaviour;
class NodeBase;
class TransferCondition;
class TransferExpression;
using TransferableBehaviourFactory = StateGraph::Factory<TransferableBehaviour, NodeBase>;
using TransferConditionFactory = StateGraph::Factory<TransferCondition, TransferExpression>;
}  // namespace BehaviourGraph

template <> const char* dizov::SingletonHolder<StateGraph::BehaviourFactory>::sName;
template <> const char* dizov::SingletonHolder<StateGraph::ConditionFactory>::sName;
template <> const char* dizov::SingletonHolder<StateGraph::TransitionHookFactory>::sName;
template <> const char* dizov::SingletonHolder<BehaviourGraph::TransferableBehaviourFactory>::sName;
template <> const char* dizov::SingletonHolder<BehaviourGraph::TransferConditionFactory>::sName;
