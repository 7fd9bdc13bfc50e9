// Memory images of recorded pose command sets: each input is loaded into a system that recorded
// one set; an accepted image is evaluated, which must stay inside the pools and caller buffers.
#include <cstdlib>
#include <vector>

#include "tests/fuzz/AnimInputs.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    corvalo::fuzz::Platform();
    corvalo::fuzz::RecordedSystem recorded;
    AnimCmdSys::AnimCommandSystem& acs = recorded.System();
    const std::vector<uint8_t> input(data, data + size);
    if (!acs.LoadCmdBufferInfo(input.data(), uint32_t(size), recorded.Buffers().data(), uint32_t(recorded.Buffers().size()))) {
        if (acs.GetCommandSystem().mCmdBuff.mNum != 0) std::abort();  // a refused image loads nothing
        return 0;
    }
    acs.BeginCommandSet();
    acs.EndCommandSet();
    acs.Sync();
    return 0;
}
