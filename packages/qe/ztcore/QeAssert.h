#pragma once
// The assertion hook of the engine's libraries. A failure calls the handler set here; until one is
// set, failures go to the engine's assertion handler (ztcore/Assert.h) and the call answers true.
// The application installs its own handler when it starts, unless the host chose one before
// (the tests install one that fails the test).

#include <cstdarg>

namespace Qe::Assert {

using FailureCallback = bool (*)(const char* expression, const char* file, int line, const char* function,
                                 const char* format, va_list args);

FailureCallback SetFailureCallback(FailureCallback handler);  // null restores the default; returns the previous
FailureCallback GetFailureCallback();
FailureCallback GetDefaultFailureCallback();  // the one in force while nobody has set another

// Reports one failure to the current handler and returns its answer.
bool Failure(const char* expression, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace Qe::Assert

#ifdef NDEBUG
#define QE_ASSERT_MSG(cond, ...) ((void)0)
#else
#define QE_ASSERT_MSG(cond, ...) \
    ((cond) ? (void)0 : (void)::Qe::Assert::Failure(#cond, __FILE__, __LINE__, __func__, __VA_ARGS__))
#endif
#define QE_ASSERT(cond) QE_ASSERT_MSG(cond, "%s", "")
