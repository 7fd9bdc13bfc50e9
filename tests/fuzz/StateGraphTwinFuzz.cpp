// State-graph twins: a binary image and the XML files its includes name, loaded as the cache
// loads a twin. Damaged images must be refused whole, never cut into a partial tree.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/StateGraphInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::LoadStateGraphInput({data, size}, corvalo::fuzz::StateGraphForm::kTwin);
    return 0;
}
