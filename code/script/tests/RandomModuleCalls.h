#pragma once
// The script module tests' run of every function with random arguments.

#include <cstdint>
#include <string>

struct lua_State;

namespace script_test {

// Sets the global "pointers": 48 light userdata, a quarter each at random addresses, inside
// console memory, within 48 bytes of `near` and below 4096.
void SetRandomPointers(lua_State* L, const void* near, uint64_t seed);

// Calls every function of the global tables named in `modules` (a Lua list of strings, without
// braces) `rounds` times in name order, each with 0 to `maxArguments` arguments drawn from the
// Lua list `values`, nil and "pointers", under Lua's generator seeded with `seed`. Answers
// "N functions, M calls", or the first error as "Module.Function: text".
std::string CallEveryFunction(lua_State* L, const std::string& modules, const std::string& values, int seed, int rounds,
                              int maxArguments);

}  // namespace script_test
