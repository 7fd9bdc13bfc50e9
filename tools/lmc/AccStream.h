#pragma once
// Raw accelerometer streams as controller-script lines: the Remote on channel 0 connects, then
// one `acc` line carries every sample in order, one per 5 ms report (200 a second).

#include <cstdio>
#include <string>
#include <vector>

#include "motionkit/errorEngine.h"

namespace corvalo::tools::lmc {

inline std::string AccScript(const std::vector<lmAccState>& samples) {
    std::string text = "0ms 0 connect remote\n5ms 0 acc";
    char number[64];  // room for three numbers of 16 characters (-1.23456789e+308)
    for (const lmAccState& s : samples) {
        std::snprintf(number, sizeof number, "  %.9g %.9g %.9g", s.accX, s.accY, s.accZ);
        text += number;
    }
    return text + "\n";
}

}  // namespace corvalo::tools::lmc
