#include "platform/pad/ControllerScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>

#include "platform/os/OSTime.h"
#include "platform/pad/PAD.h"
#include "platform/pad/WPAD.h"

namespace platform::pad {

namespace {

struct Name {
    std::string_view name;
    uint32_t value;
};

constexpr Name kDevices[] = {
    {"remote", WPAD_DEV_CORE},       {"nunchuk", WPAD_DEV_FREESTYLE},      {"classic", WPAD_DEV_CLASSIC},
    {"board", WPAD_DEV_BALANCE_CHECKER}, {"future", WPAD_DEV_FUTURE}, {"unsupported", WPAD_DEV_NOT_SUPPORTED},
};
constexpr Name kExtensions[] = {
    {"none", WPAD_DEV_CORE},    {"nunchuk", WPAD_DEV_FREESTYLE},   {"classic", WPAD_DEV_CLASSIC},
    {"future", WPAD_DEV_FUTURE}, {"unsupported", WPAD_DEV_NOT_SUPPORTED},
};
constexpr Name kRemoteButtons[] = {
    {"left", WPAD_BUTTON_LEFT}, {"right", WPAD_BUTTON_RIGHT}, {"down", WPAD_BUTTON_DOWN}, {"up", WPAD_BUTTON_UP},
    {"plus", WPAD_BUTTON_PLUS}, {"2", WPAD_BUTTON_2},         {"1", WPAD_BUTTON_1},       {"b", WPAD_BUTTON_B},
    {"a", WPAD_BUTTON_A},       {"minus", WPAD_BUTTON_MINUS}, {"z", WPAD_BUTTON_Z},       {"c", WPAD_BUTTON_C},
    {"home", WPAD_BUTTON_HOME}, {"all", 0xFFFF},
};
constexpr Name kPadButtons[] = {
    {"left", PAD_BUTTON_LEFT}, {"right", PAD_BUTTON_RIGHT}, {"down", PAD_BUTTON_DOWN}, {"up", PAD_BUTTON_UP},
    {"z", PAD_TRIGGER_Z},      {"r", PAD_TRIGGER_R},        {"l", PAD_TRIGGER_L},      {"a", PAD_BUTTON_A},
    {"b", PAD_BUTTON_B},       {"x", PAD_BUTTON_X},         {"y", PAD_BUTTON_Y},       {"start", PAD_BUTTON_START},
    {"all", 0x1F7F},
};
constexpr Name kRemoteErrors[] = {
    {"none", uint32_t(WPAD_ERR_NONE)},
    {"busy", uint32_t(WPAD_ERR_BUSY)},
    {"transfer", uint32_t(WPAD_ERR_TRANSFER)},
    {"invalid", uint32_t(WPAD_ERR_INVALID)},
};
constexpr Name kPadErrors[] = {
    {"none", uint32_t(PAD_ERR_NONE)},
    {"not-ready", uint32_t(PAD_ERR_NOT_READY)},
    {"transfer", uint32_t(PAD_ERR_TRANSFER)},
};

template <size_t N>
bool Lookup(const Name (&table)[N], std::string_view word, uint32_t* value) {
    for (const Name& n : table)
        if (n.name == word) {
            *value = n.value;
            return true;
        }
    return false;
}

template <size_t N>
std::string Choices(const Name (&table)[N]) {
    std::string s;
    for (const Name& n : table) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
}

bool ParseFloat(std::string_view word, float* out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(*out);
}

bool ParseInt(std::string_view word, int64_t* out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    return ec == std::errc() && end == word.data() + word.size();
}

// "250ms", "1.5s" or "90f" (60 Hz frames), in ticks.
bool ParseTime(std::string_view word, OSTime* ticks) {
    double unit;
    if (word.ends_with("ms")) {
        unit = double(OSMillisecondsToTicks(1));
        word.remove_suffix(2);
    } else if (word.ends_with("s")) {
        unit = double(OSSecondsToTicks(1));
        word.remove_suffix(1);
    } else if (word.ends_with("f")) {
        unit = double(kFrameTicks);
        word.remove_suffix(1);
    } else {
        return false;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !(value >= 0) || value > 1e7) return false;
    *ticks = OSTime(std::llround(value * unit));
    return true;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Parses one line's words after the time and channel into `e`; returns a reason on failure.
std::string ParseCommand(std::string_view command, std::span<const std::string_view> args, bool gameCube,
                         ScriptEvent* e) {
    auto numbers = [&](size_t count, int lo, int hi) -> std::string {
        if (args.size() != count) return "'" + std::string(command) + "' takes " + std::to_string(count) + " numbers";
        for (std::string_view a : args) {
            float v;
            if (!ParseFloat(a, &v)) return "'" + std::string(a) + "' is not a number";
            if (gameCube && v != std::floor(v)) return "'" + std::string(a) + "' is not a whole number";
            if (v < lo || v > hi) return "'" + std::string(a) + "' is outside " + std::to_string(lo) + " to " + std::to_string(hi);
            e->numbers.push_back(v);
        }
        return {};
    };
    auto integer = [&](int64_t lo, int64_t hi) -> std::string {
        int64_t v;
        if (args.size() != 1) return "'" + std::string(command) + "' takes one whole number";
        if (!ParseInt(args[0], &v) || v < lo || v > hi)
            return "'" + std::string(args[0]) + "' is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        e->value = uint32_t(int32_t(v));
        return {};
    };
    auto word = [&](auto& table, const char* what) -> std::string {
        if (args.size() != 1) return "'" + std::string(command) + "' takes one " + what;
        if (!Lookup(table, args[0], &e->value))
            return "unknown " + std::string(what) + " '" + std::string(args[0]) + "' (" + Choices(table) + ")";
        return {};
    };
    auto buttons = [&](auto& table) -> std::string {
        if (args.empty()) return "'" + std::string(command) + "' needs at least one button";
        e->value = 0;
        for (std::string_view a : args) {
            uint32_t bit;
            if (!Lookup(table, a, &bit)) return "unknown button '" + std::string(a) + "' (" + Choices(table) + ")";
            e->value |= bit;
        }
        return {};
    };
    auto none = [&]() -> std::string {
        if (!args.empty()) return "'" + std::string(command) + "' takes nothing after it";
        return {};
    };
    auto triples = [&]() -> std::string {
        if (args.empty() || args.size() % 3 != 0) return "'" + std::string(command) + "' takes x y z, once per sample";
        for (std::string_view a : args) {
            float v;
            if (!ParseFloat(a, &v)) return "'" + std::string(a) + "' is not a number";
            if (v < -10 || v > 10) return "acceleration '" + std::string(a) + "' is outside -10 to 10 g";
            e->numbers.push_back(v);
        }
        return {};
    };

    if (command == "disconnect") { e->op = ScriptOp::Disconnect; return none(); }
    if (command == "press") { e->op = ScriptOp::Press; return gameCube ? buttons(kPadButtons) : buttons(kRemoteButtons); }
    if (command == "release") { e->op = ScriptOp::Release; return gameCube ? buttons(kPadButtons) : buttons(kRemoteButtons); }
    if (command == "error") { e->op = ScriptOp::Error; return gameCube ? word(kPadErrors, "error") : word(kRemoteErrors, "error"); }
    if (gameCube) {
        if (command == "connect") { e->op = ScriptOp::Connect; return none(); }
        if (command == "stick") { e->op = ScriptOp::Stick; return numbers(2, -128, 127); }
        if (command == "cstick") { e->op = ScriptOp::CStick; return numbers(2, -128, 127); }
        if (command == "triggers") { e->op = ScriptOp::Triggers; return numbers(2, 0, 255); }
        return "unknown command '" + std::string(command) + "' for a GameCube port";
    }
    if (command == "connect") { e->op = ScriptOp::Connect; return word(kDevices, "device"); }
    if (command == "extension") { e->op = ScriptOp::Extension; return word(kExtensions, "extension"); }
    if (command == "acc") { e->op = ScriptOp::Acc; return triples(); }
    if (command == "nunchuk-acc") { e->op = ScriptOp::NunchukAcc; return triples(); }
    if (command == "stick") { e->op = ScriptOp::Stick; return numbers(2, -1, 1); }
    if (command == "pointer") {
        if (args.size() == 1 && args[0] == "off") { e->op = ScriptOp::PointerOff; return {}; }
        e->op = ScriptOp::Pointer;
        std::string why = numbers(args.size() == 3 ? 3 : 2, -4, 100);
        if (why.empty() && e->numbers.size() == 3 && e->numbers[2] <= 0) return "pointer distance must be above 0";
        return why;
    }
    if (command == "horizon") { e->op = ScriptOp::Horizon; return numbers(2, -1, 1); }
    if (command == "board") { e->op = ScriptOp::Board; return numbers(4, 0, 300); }
    if (command == "temperature") { e->op = ScriptOp::Temperature; return integer(-128, 127); }
    if (command == "battery") { e->op = ScriptOp::Battery; return integer(0, 4); }
    return "unknown command '" + std::string(command) + "' for a Remote channel";
}

}  // namespace

bool ParseControllerScript(std::string_view text, ControllerScript* out, std::string* error) {
    out->events.clear();
    OSTime previous = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        out->events.clear();
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        if (words.size() < 3) return fail("a line is TIME CHANNEL COMMAND [ARGUMENTS]");

        ScriptEvent e{};
        e.line = lineNo;
        std::string_view timeWord = words[0];
        bool relative = timeWord.starts_with('+');
        if (relative) timeWord.remove_prefix(1);
        OSTime t;
        if (!ParseTime(timeWord, &t)) return fail("bad time '" + std::string(words[0]) + "' (like 250ms, 1.5s, 90f or +20ms)");
        e.time = relative ? previous + t : t;
        if (e.time < previous) return fail("time goes backwards");
        previous = e.time;

        std::string_view channel = words[1];
        bool gameCube = channel.starts_with("gc");
        if (gameCube) channel.remove_prefix(2);
        if (channel.size() != 1 || channel[0] < '0' || channel[0] > '3')
            return fail("bad channel '" + std::string(words[1]) + "' (0 to 3 for Remotes, gc0 to gc3 for GameCube ports)");
        e.channel = uint8_t((channel[0] - '0') + (gameCube ? kGameCubeChannel0 : 0));

        std::string why = ParseCommand(words[2], std::span(words).subspan(3), gameCube, &e);
        if (!why.empty()) return fail(why);
        out->events.push_back(std::move(e));
    }
    return true;
}

bool LoadControllerScript(const std::string& path, ControllerScript* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read the controller script " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        *error = "cannot read the controller script " + path;
        return false;
    }
    if (!ParseControllerScript(text.str(), out, error)) {
        *error = path + ":" + error->substr(5);  // "line N: why" becomes "PATH:N: why"
        return false;
    }
    return true;
}

}  // namespace platform::pad
