// The motion kit's archives, in both formatters: a damaged archive fails and what it built is
// freed; a sound one gives an object graph that can be written again.
#include "motionkit/persistent.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/KitTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::OpenKit();
    RuRode::persistent* root = corvalo::fuzz::LoadKit(data, size);
    if (!root) return 0;
    (void)corvalo::fuzz::SaveKit(corvalo::fuzz::KitFormat(data[0] & 1), root);
    RuRode::kitDelete(root);
    return 0;
}
