#pragma once
// Shared by the classifier-file tests: a fixture that watches the silent sink and the print
// hook, and small builders of motions in both forms (kit objects and their byte descriptions).

#include <string>
#include <vector>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/motion.h"
#include "motionkit/tests/KitTestSupport.h"
#include "tools/lmc/LmcBytes.h"

namespace kittest {

class LmcTest : public KitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string sunk;     // what went to the silent sink
    static std::string printed;  // what went through the print hook

private:
    static void Sink(const char* text);
    static int Print(const char* format, ...);
    RuRode::printFunction mSavedPrint = nullptr;
};

// A motion description with `raw` samples that vary, its stored processed samples and map.
corvalo::tools::lmc::MotionDesc MotionDescWith(int raw, const std::string& name, bool embedded = false);
// The kit motion of a description (embedded when it says so).
lm::motion* MotionFrom(const corvalo::tools::lmc::MotionDesc& desc);
// The kit's readable header texts, for byte layouts that must equal the kit's.
corvalo::tools::lmc::LmcBytes KitEnvelope(uint32_t revision);

}  // namespace kittest
