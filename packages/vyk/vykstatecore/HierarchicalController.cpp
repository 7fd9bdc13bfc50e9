#include "vykstatecore/HierarchicalController.h"

#include "vykstatecore/Cache.h"
#include "ztcore/Assert.h"

namespace StateGraph {

void StateHierarchyList::Fill(State* s, const State* stop) {
    mCount = 0;
    if (!s || s == stop) return;
    // Where the chain ends: just below stop when stop is above s, past the root otherwise.
    const State* end = (stop && stop->HasDescendent(s)) ? stop : nullptr;
    uint32_t length = 0;
    for (State* p = s; p != end; p = p->GetParentStateNode()) ++length;
    ZT_ASSERT_MSG(length <= kMaxChainDepth, "state chain deeper than 16");
    // A chain past the limit keeps its top 16 states; the files refuse such graphs.
    State* p = s;
    for (; length > kMaxChainDepth; --length) p = p->GetParentStateNode();
    mCount = length;
    for (uint32_t i = length; i > 0; --i, p = p->GetParentStateNode()) mStates[i - 1] = p;
}

State* StateHierarchyList::FillCommon(State* a, State* b) {
    mCount = 0;
    if (!a || !b) return nullptr;
    const StateHierarchyList chainA(a, nullptr);
    const StateHierarchyList chainB(b, nullptr);
    while (mCount < chainA.mCount && mCount < chainB.mCount && chainA.mStates[mCount] == chainB.mStates[mCount]) {
        mStates[mCount] = chainA.mStates[mCount];
        ++mCount;
    }
    return mCount ? mStates[mCount - 1] : nullptr;
}

bool StateHierarchyList::Contains(const State* s) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mStates[i] == s) return true;
    return false;
}

void TimeInStateTable::Set(const State* s, float seconds) {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mEntries[i].state == s) {
            mEntries[i].seconds = seconds;
            return;
        }
    }
    ZT_ASSERT_MSG(mCount < kMaxChainDepth, "time table full");
    if (mCount == kMaxChainDepth) return;
    mEntries[mCount++] = Entry{s, seconds};
}

void TimeInStateTable::Remove(const State* s) {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mEntries[i].state == s) {
            mEntries[i] = mEntries[--mCount];
            return;
        }
    }
}

void TimeInStateTable::AddToAll(float seconds) {
    for (uint32_t i = 0; i < mCount; ++i) mEntries[i].seconds += seconds;
}

float TimeInStateTable::Get(const State* s) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mEntries[i].state == s) return mEntries[i].seconds;
    return -1.0f;
}

HierarchicalController::HierarchicalController(const Context& context, eDebugLevel, eDebugFlushWhen)
    : mContext(context) {
    mContext.mController = this;
}

HierarchicalController::~HierarchicalController() = default;

void HierarchicalController::Load(Cache* cache, const char* filename) {
    mFilename.Assign(filename ? filename : "");
    Reload(cache, false);
}

void HierarchicalController::Reload(Cache* cache, bool force) {
    // A released tree must not keep running through instances this controller still holds.
    EndAllBehaviours();
    mTimeInState.Clear();
    mRootState.Reset();
    if (cache && mFilename.c_str()[0] != '\0') mRootState = cache->Load(mFilename.c_str(), force);
    mCurrentState.Reset();
}

void HierarchicalController::Update(float dt) {
    mDeltaTime = dt;
    if (!mRootState) return;  // the graph did not load: nothing to enter
    StateHierarchyList exit, common, enter;
    const Transition* transition = UpdateLists(exit, common, enter);
    mTimeInState.AddToAll(dt);
    UpdateExitStates(exit);
    UpdateTransition(transition);
    UpdateEnterStates(enter);
    UpdateBehaviours();
}

const Transition* HierarchicalController::UpdateLists(StateHierarchyList& exit, StateHierarchyList& common,
                                                      StateHierarchyList& enter) {
    State* next = nullptr;
    const Transition* t = GetNextState(next);
    State* current = mCurrentState.Get();
    if (!t) {
        State* c = common.FillCommon(current, next);
        enter.Fill(next, c);
        exit.Fill(current, c);
    } else {
        State* target = t->GetTargetState();
        // A target on the current chain is itself left and entered again.
        State* c = (target->HasDescendent(current)) ? common.FillCommon(current, target->GetParentStateNode())
                                                    : common.FillCommon(current, target);
        exit.Fill(current, c);
        enter.Fill(next, c);
    }
    mLastState = mCurrentState;
    mCurrentState = next;
    return t;
}

const Transition* HierarchicalController::GetNextState(State*& next) {
    if (!mCurrentState) {
        next = Evaluate(mRootState.Get(), PreCond);
        return nullptr;
    }
    if (const Transition* t = SearchTransitions(mCurrentState.Get(), next)) return t;
    EvaluateState(next);
    return nullptr;
}

void HierarchicalController::EvaluateState(State*& next) {
    State* current = mCurrentState.Get();
    State* root = mRootState.Get();
    const State::Interruptable& how = current->GetInterruptable();
    switch (how.mInterruptableType) {
    case State::NOT_INTERRUPTABLE:
        next = current->GetActivationParent(mContext, SustainCond) ? current : Evaluate(root, SustainCond);
        return;
    case State::STATE_INTERRUPTABLE:
        // A target that did not resolve leaves the state interruptable from the root.
        if (how.mTargetState && how.mTargetState->GetActivationParent(mContext, SustainCond)) {
            next = Evaluate(how.mTargetState, SustainCond);
            if (!next) next = Evaluate(root, SustainCond);
            return;
        }
        next = Evaluate(root, SustainCond);
        return;
    case State::ROOT_INTERRUPTABLE:
    default:
        next = Evaluate(root, SustainCond);
        return;
    }
}

bool HierarchicalController::OnCurrentChain(const State* s) const {
    return mCurrentState && s->HasDescendent(mCurrentState.Get());
}

State* HierarchicalController::Evaluate(State* s, uint32_t mask) {
    const uint32_t own = (mask == SustainCond && OnCurrentChain(s)) ? SustainCond : PreCond;
    if (!s->GetActivation(mContext, own)) return nullptr;
    const RefList<State>& children = s->GetChildren();
    if (children.Size() == 0) return s;
    for (const Ref<State>& child : children) {
        if (!child->IsEnabled() || !child->IsActive()) continue;
        if (State* leaf = Evaluate(child.Get(), mask)) return leaf;
    }
    return nullptr;
}

const Transition* HierarchicalController::SearchTransitions(State* current, State*& next) {
    static constexpr uint32_t kOrder[] = {Transition::PRIORITY_URGENT, Transition::PRIORITY_HIGH,
                                          Transition::PRIORITY_MED, Transition::PRIORITY_LOW};
    for (uint32_t priority : kOrder)
        if (const Transition* t = SearchPriority(priority, current, next)) return t;
    return nullptr;
}

const Transition* HierarchicalController::SearchPriority(uint32_t priority, State* s, State*& next) {
    for (; s; s = s->GetParentStateNode()) {
        for (const Ref<Transition>& t : s->GetTransitions()) {
            if (t->GetPriority() != priority || !t->IsEnabled()) continue;
            State* target = t->GetTargetState();
            if (!target || !target->IsEnabled()) continue;
            if (!t->GetActivation(mContext, PreCond)) continue;
            if (!ValidTarget(mCurrentState.Get(), target)) continue;
            if (State* leaf = Evaluate(target, PreCond)) {
                next = leaf;
                return t.Get();
            }
        }
    }
    return nullptr;
}

bool HierarchicalController::ValidTarget(const State* current, const State* target) const {
    for (const State* s = target; s; s = s->GetParentStateNode()) {
        if (s != target && current && s->HasDescendent(current)) return s->GetActivationParent(mContext, SustainCond);
        if (!s->GetActivation(mContext, PreCond)) return false;
    }
    return true;
}

Context HierarchicalController::ContextFor(uint32_t i) const {
    Context c = mContext;
    c.mInstance = mCurrentInstances[i];
    return c;
}

void HierarchicalController::UpdateExitStates(const StateHierarchyList& exit) {
    for (uint32_t i = mCurrentBehaviours.Size(); i > 0; --i) {
        const Behaviour* b = mCurrentBehaviours[i - 1];
        if (!exit.Contains(b->GetParentStateNode())) continue;
        b->End(ContextFor(i - 1));
        mCurrentBehaviours.Erase(i - 1);
        mCurrentInstances.Erase(i - 1);
    }
    for (uint32_t i = 0; i < exit.Size(); ++i) mTimeInState.Remove(exit[i]);
}

void HierarchicalController::UpdateTransition(const Transition* t) {
    if (!t) return;
    for (const Ref<TransitionHook>& hook : t->GetHooks()) hook->OnTransition(mContext);
}

void HierarchicalController::UpdateEnterStates(const StateHierarchyList& enter) {
    for (uint32_t i = 0; i < enter.Size(); ++i) mTimeInState.Set(enter[i], 0.0f);
    for (uint32_t i = 0; i < enter.Size(); ++i) {
        for (const Ref<Behaviour>& b : enter[i]->GetBehaviours()) {
            if (!b->IsEnabled()) continue;
            Ref<Instance> instance = b->CreateInstance();
            if (!mCurrentBehaviours.PushBack(b.Get())) continue;  // out of memory: not begun
            if (!mCurrentInstances.PushBack(instance.Get())) {
                mCurrentBehaviours.Truncate(mCurrentBehaviours.Size() - 1);
                continue;
            }
            b->Begin(ContextFor(mCurrentBehaviours.Size() - 1));
        }
    }
}

void HierarchicalController::UpdateBehaviours() {
    for (uint32_t i = 0; i < mCurrentBehaviours.Size(); ++i) mCurrentBehaviours[i]->Update(ContextFor(i));
}

void HierarchicalController::EndAllBehaviours() {
    for (uint32_t i = mCurrentBehaviours.Size(); i > 0; --i) mCurrentBehaviours[i - 1]->End(ContextFor(i - 1));
    mCurrentBehaviours.Truncate(0);
    mCurrentInstances.Truncate(0);
}

}  // namespace StateGraph
