#pragma once
// The tests' UI runtime for the command translators: the runtime started on a heap in console
// memory as the binding starts it, the translator manager's globals published, and calls of a
// global's methods with script values, as a script makes them; the fixtures most translator
// suites stand on.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ovo/OvoValue.h"

namespace Vyk::FE {
class FrontEndManager;
}

namespace translatortest {

bool StartRuntime();  // false when the runtime cannot start
void StopRuntime();
uint32_t RegisteredTranslators();  // by the manager StartRuntime made

OvoValue* Global(const char* name);  // null when no such global
// Calls method `name` of the global; null when the global or the method is missing.
OvoValue* Call(const char* global, const char* name, std::initializer_list<OvoValue*> args = {});
std::string Text(const OvoValue* v);  // "(null)" for null
OvoValue* Member(OvoValue* object, const char* name);  // null when absent
void EndUpdate();  // releases the values the calls made, as the end of an update does

OvoValue* Int(int32_t n);
OvoValue* Float(float f);
OvoValue* Bool(bool b);
OvoValue* Str(const char* s);

// A translator's methods as a test states them: the global, its method names and their count, and
// the first and the last name when given.
struct MethodTable {
    const char* global;
    const char* const* names;
    uint32_t count;
    const char* first = nullptr;
    const char* last = nullptr;
};
// Fails unless the global is a translator of that many methods, each name giving a native function
// (fatally when the global is no translator), with the first and the last as stated.
void ExpectMethods(const MethodTable& table);

// A suite over the back end's modules, made once for the suite on the game's allocator.
class BackEndSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

// Each test on a started runtime with a front-end manager, `fe`. A derived set-up runs this one
// first (and stops on its failure); a derived tear-down runs its own steps, then this one, which
// releases the calls' values, lets the language packs go, destroys `fe` and stops the runtime.
class FrontEndSuite : public BackEndSuite {
protected:
    void SetUp() override;
    void TearDown() override;

    Vyk::FE::FrontEndManager* fe = nullptr;
};

}  // namespace translatortest
