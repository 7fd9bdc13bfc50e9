// State-graph XML files with the files their includes name: substitution, include checks, the
// element and state limits and name resolution over whatever tree results.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/StateGraphInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::LoadStateGraphInput({data, size}, corvalo::fuzz::StateGraphForm::kXml);
    return 0;
}
