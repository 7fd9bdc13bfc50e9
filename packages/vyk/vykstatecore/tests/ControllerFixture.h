#pragma once
// Graphs, registered test classes and a call log for the controller tests: behaviours log Begin,
// Update and End with their instance's serial, hooks log when they run, and conditions answer
// from a per-step script.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vykstatecore/Cache.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Nodes.h"

namespace sgctl {

struct Log {
    std::vector<std::string> steps;  // "leaf: calls" per step
    std::string pending;             // calls of the step running
    void Begin() { pending.clear(); }
    void End(const StateGraph::HierarchicalController* c);
    void Add(const std::string& call) { pending += " " + call; }
};

extern Log* gLog;

// One step with the script at `step` (a condition id absent from the script holds).
void Step(StateGraph::HierarchicalController& c, Log& log, const std::map<std::string, std::string>& script,
          size_t step, float dt = 0.1f);
// A fresh controller over the cache's graph of that name, for `steps` steps; serials renumbered.
std::vector<std::string> Run(StateGraph::Cache& cache, const std::string& file,
                             const std::map<std::string, std::string>& script, size_t steps);
// Instance serials numbered from 1 in order of first appearance.
std::vector<std::string> Renumber(const std::vector<std::string>& steps);

// Registers "TestScript", "TestTime", "TestLog" and "LogHook" once.
void RegisterControllerClasses();
// Mounts the fixture disc once.
void MountControllerDisc();
// data/ctl/<name>.xml and its compiled twin data/ctltwin/<name>.stategraph.
bool WriteGraph(const std::string& name, const std::string& xml);

// A graph parsed from XML text.
struct Tree {
    explicit Tree(const std::string& xml);
    StateGraph::Ref<StateGraph::State> root;
};

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MountControllerDisc();
        RegisterControllerClasses();
    }
    static bool WriteGraph(const std::string& name, const std::string& xml) { return sgctl::WriteGraph(name, xml); }
};

}  // namespace sgctl
