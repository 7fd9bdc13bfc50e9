#include "tools/ovo/OvoInputScript.h"

#include <cstdlib>
#include <sstream>

#include "ovo/OvoInput.h"
#include "ovo/OvoRuntime.h"

namespace corvalo::tools::ovo {

namespace {

bool Number(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (!end || *end || n < lo || n > hi) return false;
    out = n;
    return true;
}

}  // namespace

bool ParseInputScript(const std::string& text, InputScript& out, std::string& error) {
    out.commands.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        long frame = 0;
        if (w.size() < 3 || w[0] != "at" || !Number(w[1], 1, 100000, frame)) return fail("expected: at FRAME COMMAND ...");
        InputCommand c;
        c.frame = int(frame);
        const std::string& verb = w[2];
        size_t next = 3;
        long n = 0, m = 0;
        if (verb == "move") {
            if (w.size() < 5 || !Number(w[3], -1024, 1023, n) || !Number(w[4], 0, 2047, m))
                return fail("move X Y: X from -1024 to 1023, Y from 0 to 2047");
            c.position = true;
            c.x = int32_t(n);
            c.y = int32_t(m);
            next = 5;
        } else if (verb == "press" || verb == "release") {
            c.type = kOvoInputType_MouseButton0;
            c.state = verb == "press" ? kOvoInputState_Pressed : kOvoInputState_Released;
        } else if (verb == "wheel") {
            if (w.size() < 5 || (w[3] != "up" && w[3] != "down") || !Number(w[4], 1, 0x7FFF, n))
                return fail("wheel up|down AMOUNT (1 to 32767)");
            c.state = w[3] == "up" ? kOvoInputState_WheelUp : kOvoInputState_WheelDown;
            c.type = uint32_t(n);
            next = 5;
        } else if (verb == "key") {
            if (w.size() < 5 || !Number(w[3], 0, 0x7FFF, n) || (w[4] != "down" && w[4] != "up"))
                return fail("key CODE down|up (CODE from 0 to 32767)");
            c.type = uint32_t(n);
            c.state = w[4] == "down" ? kOvoInputState_Pressed : kOvoInputState_Released;
            if (w.size() >= 7 && w[5] == "controller") {
                if (!Number(w[6], 0, 9, m)) return fail("controller from 0 to 9");
                c.controller = uint32_t(m);
                next = 7;
            } else {
                next = 5;
            }
            if (next != w.size()) return fail("unexpected words after the key");
            out.commands.push_back(c);
            continue;
        } else {
            return fail("unknown command '" + verb + "'");
        }
        c.controller = kOvoInputController_DPD0;
        if (next < w.size()) {
            if (w.size() != next + 2 || w[next] != "pointer" || !Number(w[next + 1], 0, 3, n)) return fail("expected: pointer 0-3");
            c.controller += uint32_t(n);
        }
        out.commands.push_back(c);
    }
    return true;
}

void ApplyInputScript(const InputScript& script, int frame) {
    for (const InputCommand& c : script.commands) {
        if (c.frame != frame) continue;
        if (c.position) OvoSetDPDPosition(c.x, c.y, uint8_t(c.controller));
        else OvoAddToInputQueue(c.type, c.state, c.controller);
    }
}

}  // namespace corvalo::tools::ovo
