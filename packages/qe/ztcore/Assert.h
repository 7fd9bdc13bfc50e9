#pragma once
// Assertions go to a settable handler; tests install one that fails the test. Assertions are
// checked unless NDEBUG is defined; the code around each one copes with the failure either way.

namespace zt::core {

using AssertHandler = void (*)(const char* expression, const char* file, int line, const char* message);

AssertHandler SetAssertHandler(AssertHandler handler);  // returns the previous handler
void AssertFailed(const char* expression, const char* file, int line, const char* message);

}  // namespace zt::core

#ifdef NDEBUG
#define ZT_ASSERT_MSG(cond, msg) ((void)0)
#else
#define ZT_ASSERT_MSG(cond, msg) \
    ((cond) ? (void)0 : ::zt::core::AssertFailed(#cond, __FILE__, __LINE__, (msg)))
#endif
#define ZT_ASSERT(cond) ZT_ASSERT_MSG(cond, "")
