// Classifier files read through the kit's envelope serializer: once as given (the header
// checks) and once with the header made to fit (size and checksum), so that the parser itself
// meets the damage. A load gives null or a whole object, which can be written again.
#include <vector>

#include "motionkit/persistent.h"
#include "tests/fuzz/KitTypes.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

void LoadOnce(const std::vector<uint8_t>& file) {
    RuRode::persistent* root = corvalo::tools::lmc::ReadLmc(file);
    if (!root) return;
    (void)corvalo::tools::lmc::WriteLmc(root);
    RuRode::kitDelete(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::OpenKit();
    std::vector<uint8_t> file(data, data + size);  // exactly sized: a read past it is caught
    LoadOnce(file);
    corvalo::tools::lmc::PatchHeader(file);
    LoadOnce(file);
    return 0;
}
