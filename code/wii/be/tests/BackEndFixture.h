#pragma once
// A fresh back end for each test, the call trace it records, and the module of a slot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"

namespace betest {

class BackEndTest : public ::testing::Test {
protected:
    void SetUp() override;     // the runtime, the manager singleton and Initialize
    void TearDown() override;  // the singleton destroyed (its modules with it), the game record reset

    template <typename T> T& M() {
        T* module = Vyk::BE::BackEndManager::Get<T>();
        EXPECT_NE(module, nullptr);
        return *module;
    }

    // The calls traced from now on, on any thread.
    void StartTrace();
    std::vector<std::string> TakeTrace();
};

}  // namespace betest
