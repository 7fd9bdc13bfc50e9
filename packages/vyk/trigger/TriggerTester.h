#pragma once
// How the trigger groups see skaters: a count of testers and each by index.

#include <cstdint>

namespace Vyk {

class cTriggerTester;

class cTriggerTesterManager {
public:
    virtual ~cTriggerTesterManager() = default;
    virtual uint32_t GetTesterCount() const = 0;
    virtual cTriggerTester* GetTester(uint32_t index) = 0;  // null past the count
};

}  // namespace Vyk
