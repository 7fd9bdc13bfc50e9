#pragma once
// The host side of the runtime's tests: memory callbacks over a heap in MEM2 that count what is
// live and can be told to fail, a collected test value with reference slots, and a fixture that
// starts and stops the value layer in the order the runtime does, checking that nothing is left.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ovo/OvoNativeHash.h"
#include "ovo/OvoValue.h"

namespace ovotest {

void InstallHost();      // gOvoFuncs on the MEM2 heap
int LiveHostBlocks();    // blocks the runtime took from the host and still holds
void FailHostAfter(int allocations);  // -1: never fail
void UseSizedFree(bool sized);        // false: pfnMemFreeSize left empty

// A collected value with two reference slots and an optional member table; its events go to a
// log shared by every node so that tests can check the order of destruction.
class TestNode : public OvoValueGC {
public:
    explicit TestNode(uint8_t kind = OvoVFT_Object, const char* name = "");
    ~TestNode() override;
    void RegisterReferences() override;
    void PreDestroy() override;
    void DestroyGCPointers() override;
    OvoNativeHash* GetNativeHashVirtual() override { return mpHash; }
    bool ContainsNativeHashVirtual() const override { return mpHash != nullptr; }

    void SetA(OvoValue* v);  // counted stores
    void SetB(OvoValue* v);
    void SetMember(const char* name, OvoValue* v);  // makes the table on first use

    OvoValue* mpA = nullptr;      // a general value slot
    OvoValue* mpB = nullptr;      // a clip slot
    OvoNativeHash* mpHash = nullptr;
    const char* mpName;

    static std::vector<std::string>* spLog;  // "pre X", "gc X", "del X" when set

    // The node stands in for kinds the runtime's own classes also make; each kind has one size,
    // so the node is at least as large as any of them and its size is registered for them.
    unsigned char mPadding[96] = {};
};

void RegisterTestKinds();

// Calls the native method a value answers for name, with the arguments (argument 0 first) on
// the interpreter stack, as the interpreter would. Null when the value has no such method.
OvoValue* CallMethod(OvoValue* self, const char* name, std::initializer_list<OvoValue*> args = {});
std::string TextOf(const OvoValue* v);  // "(null)" for null  // the test node's size for the kinds it plays

class OvoRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;  // shuts down and expects every pool and host block returned
    void Flush();              // the end of an update: the release vector is emptied

    int mHostBlocksBefore = 0;
};

}  // namespace ovotest
