// Controller scripts: parsing, and the parsed events in time order on their channels.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pad/ControllerScript.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::pad::ControllerScript script;
    std::string error;
    const bool ok = platform::pad::ParseControllerScript(std::string_view(reinterpret_cast<const char*>(data), size),
                                                         &script, &error);
    if (!ok) {
        if (!script.events.empty() || error.empty()) std::abort();  // a failure leaves nothing and says why
        return 0;
    }
    for (size_t i = 0; i < script.events.size(); ++i) {
        const auto& e = script.events[i];
        if (e.channel >= platform::pad::kScriptChannels || (i && e.time < script.events[i - 1].time)) {
            std::fprintf(stderr, "event %zu out of order or on no channel\n", i);
            std::abort();
        }
    }
    return 0;
}
