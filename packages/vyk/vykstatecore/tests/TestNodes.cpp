#include "TestNodes.h"

#include "vykstatecore/Factory.h"

namespace sgtest {

void RegisterTestClasses() {
    static const bool done = [] {
        auto* conditions = dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance();
        conditions->RegisterNewClass<ConstCondition>("TestConst");
        conditions->RegisterNewClass<ValueComparison>("TestValue");
        dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisterNewClass<RecordingBehaviour>("PlayAnimation");
        dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance()->RegisterNewClass<NoteHook>("TestHook");
        return true;
    }();
    (void)done;
}

}  // namespace sgtest
