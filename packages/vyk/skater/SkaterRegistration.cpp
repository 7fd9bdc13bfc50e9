#include "skater/SkaterRegistration.h"

#include <array>

#include "dizov/SingletonHolder.h"
#include "vykstatecore/Factory.h"

namespace Vyk::Skater {

namespace {

// How an entry registers its class: the factory's RegisterNewClass through its singleton.
template <typename Factory, typename C> bool RegisterWith(const char* name) {
    Factory* factory = dizov::SingletonHolder<Factory>::Instance();
    return factory && factory->template RegisterNewClass<C>(name);
}

// The library's classes join this table as they are written, e.g.
//   {NodeFactory::Condition, "HasAGIntent", &RegisterWith<StateGraph::ConditionFactory, Conditions::HasAGIntent>,
//    &Conditions::RegisteredHasAGIntent, nullptr},
constexpr std::array<ClassRegistration, 0> kRegistrations{};

RequiredAttribute sRequired[kMaxRequiredAttributes];
uint32_t sRequiredCount = 0;
bool sRegistered = false;

constexpr uint32_t TableSize() { return uint32_t(kRegistrations.size()); }

}  // namespace

uint32_t RegisterSkaterLibrary() {
    if (sRegistered) return TableSize();
    sRegistered = true;
    for (const ClassRegistration& r : kRegistrations) {
        const bool ok = r.mRegister(r.mName);
        if (r.mRegistered) *r.mRegistered = ok;
        for (const char* const* a = r.mRequired; a && *a; ++a) AddRequiredAttribute(r.mName, *a);
    }
    return TableSize();
}

const ClassRegistration* GetRegistrations(uint32_t& count) {
    count = TableSize();
    return kRegistrations.data();
}

bool AddRequiredAttribute(const char* className, const char* attribute) {
    if (!className || !attribute || sRequiredCount == kMaxRequiredAttributes) return false;
    sRequired[sRequiredCount++] = {className, attribute};
    return true;
}

uint32_t GetRequiredAttributeCount() { return sRequiredCount; }
const RequiredAttribute& GetRequiredAttribute(uint32_t i) { return sRequired[i]; }

}  // namespace Vyk::Skater
