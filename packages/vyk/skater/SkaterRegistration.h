#pragma once
// The skater library's start-up step: every node class of the library is registered with its
// factory through one table, each entry storing the result in its class's Registered... flag.
// Called explicitly (static initialisers of a static library are dropped): by the simulation
// before it makes its graph cache, by `corvalo-tool stategraph` and by tests. A second call
// changes nothing. The name constants and trick tables are constexpr and need no step.

#include <cstdint>

namespace Vyk::Skater {

enum class NodeFactory : uint8_t { Condition, Behaviour, TransitionHook };

struct ClassRegistration {
    NodeFactory mFactory;
    const char* mName;  // the class's own last name component
    bool (*mRegister)(const char* name);
    bool* mRegistered;              // the class's Registered... flag
    const char* const* mRequired;  // attributes an element of the class must give, null-ended; or null
};

// Registers the library's table once; the number of classes it holds.
uint32_t RegisterSkaterLibrary();
// The entries of the library's table (each class with exactly one factory).
const ClassRegistration* GetRegistrations(uint32_t& count);

// Attributes an element naming a class must carry; `corvalo-tool stategraph check` reports those
// missing. Filled by the library's table and by AddRequiredAttribute (for classes registered
// elsewhere, such as tests'); at most kMaxRequiredAttributes in all, a further one is refused.
struct RequiredAttribute {
    const char* mClassName;  // compared without regard to letter case
    const char* mAttribute;  // exact
};
inline constexpr uint32_t kMaxRequiredAttributes = 256;
bool AddRequiredAttribute(const char* className, const char* attribute);
uint32_t GetRequiredAttributeCount();
const RequiredAttribute& GetRequiredAttribute(uint32_t i);

// Attributes whose value a class reads as one of a set of names; `check` reports an element whose
// value (empty when absent) is none of them. At most kMaxAttributeChecks, a further one is refused.
struct AttributeCheck {
    const char* mClassName;  // compared without regard to letter case
    const char* mAttribute;  // exact
    bool (*mAccepts)(const char* value);
};
inline constexpr uint32_t kMaxAttributeChecks = 64;
bool AddAttributeCheck(const char* className, const char* attribute, bool (*accepts)(const char* value));
uint32_t GetAttributeCheckCount();
const AttributeCheck& GetAttributeCheck(uint32_t i);

// Whether the class (letter case ignored) sets a flag of the skater on Begin and clears it on End:
// a state and a descendant both carrying one leave the flag clear from the inner state's End on,
// while the outer state still runs; `check` warns of it.
bool IsFlagBehaviour(const char* className);

}  // namespace Vyk::Skater
