#pragma once
// Folders of the checkout and of the build, found when a test runs rather than compiled into every
// test source: the sources then compile to the same bytes in any clone, and the compiler cache
// filled by one clone serves another. Test binaries see this header before their first line, and
// their path definitions (CORVALO_DEMO_DISC and kin) expand to calls of these functions.

namespace corvalo::test {

// `relative` under the checkout (the folder holding tools/, code/, packages/); "" for the checkout.
const char* SourcePath(const char* relative);
// `relative` under the build folder (the one holding the demo disc and the executables).
const char* BuildPath(const char* relative);

}  // namespace corvalo::test
