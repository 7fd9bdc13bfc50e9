#pragma once
// The tests' UI runtime for the command translators: the runtime started on a heap in console
// memory as the binding starts it, the translator manager's globals published, and calls of a
// global's methods with script values, as a script makes them.

#include <initializer_list>
#include <string>

#include "ovo/OvoValue.h"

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

}  // namespace translatortest
