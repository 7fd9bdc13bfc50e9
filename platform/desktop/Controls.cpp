#include "platform/desktop/Controls.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/pad/WPAD.h"

namespace platform::desktop {

namespace {

struct NamedCode {
    const char* name;
    int32_t code;
};

// Keys by the names the controls file uses; letters and digits are added by KeyCode.
constexpr NamedCode kKeyNames[] = {
    {"space", SDL_SCANCODE_SPACE},   {"enter", SDL_SCANCODE_RETURN},  {"return", SDL_SCANCODE_RETURN},
    {"escape", SDL_SCANCODE_ESCAPE}, {"tab", SDL_SCANCODE_TAB},       {"backspace", SDL_SCANCODE_BACKSPACE},
    {"up", SDL_SCANCODE_UP},         {"down", SDL_SCANCODE_DOWN},     {"left", SDL_SCANCODE_LEFT},
    {"right", SDL_SCANCODE_RIGHT},   {"-", SDL_SCANCODE_MINUS},       {"minus", SDL_SCANCODE_MINUS},
    {"=", SDL_SCANCODE_EQUALS},      {"equals", SDL_SCANCODE_EQUALS}, {",", SDL_SCANCODE_COMMA},
    {".", SDL_SCANCODE_PERIOD},      {"/", SDL_SCANCODE_SLASH},       {";", SDL_SCANCODE_SEMICOLON},
    {"'", SDL_SCANCODE_APOSTROPHE},  {"[", SDL_SCANCODE_LEFTBRACKET}, {"]", SDL_SCANCODE_RIGHTBRACKET},
    {"\\", SDL_SCANCODE_BACKSLASH},  {"`", SDL_SCANCODE_GRAVE},       {"lshift", SDL_SCANCODE_LSHIFT},
    {"rshift", SDL_SCANCODE_RSHIFT}, {"lctrl", SDL_SCANCODE_LCTRL},   {"rctrl", SDL_SCANCODE_RCTRL},
    {"lalt", SDL_SCANCODE_LALT},     {"ralt", SDL_SCANCODE_RALT},     {"home", SDL_SCANCODE_HOME},
    {"end", SDL_SCANCODE_END},       {"pageup", SDL_SCANCODE_PAGEUP}, {"pagedown", SDL_SCANCODE_PAGEDOWN},
    {"insert", SDL_SCANCODE_INSERT}, {"delete", SDL_SCANCODE_DELETE},
};

constexpr NamedCode kPadButtonNames[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"guide", SDL_CONTROLLER_BUTTON_GUIDE},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"leftstick", SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"rightstick", SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"leftshoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rightshoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

constexpr NamedCode kPadAxisNames[] = {
    {"leftx", SDL_CONTROLLER_AXIS_LEFTX},
    {"lefty", SDL_CONTROLLER_AXIS_LEFTY},
    {"rightx", SDL_CONTROLLER_AXIS_RIGHTX},
    {"righty", SDL_CONTROLLER_AXIS_RIGHTY},
    {"lefttrigger", SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {"righttrigger", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

constexpr NamedCode kMouseNames[] = {{"left", 1}, {"middle", 2}, {"right", 3}};

constexpr NamedCode kRemoteButtons[] = {
    {"a", int32_t(WPAD_BUTTON_A)},       {"b", int32_t(WPAD_BUTTON_B)},         {"1", int32_t(WPAD_BUTTON_1)},
    {"2", int32_t(WPAD_BUTTON_2)},       {"minus", int32_t(WPAD_BUTTON_MINUS)}, {"plus", int32_t(WPAD_BUTTON_PLUS)},
    {"home", int32_t(WPAD_BUTTON_HOME)}, {"up", int32_t(WPAD_BUTTON_UP)},       {"down", int32_t(WPAD_BUTTON_DOWN)},
    {"left", int32_t(WPAD_BUTTON_LEFT)}, {"right", int32_t(WPAD_BUTTON_RIGHT)},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool FindNamed(const NamedCode* begin, const NamedCode* end, std::string_view name, int32_t* code) {
    const std::string lower = Lower(name);
    for (const NamedCode* n = begin; n != end; ++n)
        if (lower == n->name) return *code = n->code, true;
    return false;
}

template <size_t N>
bool FindNamed(const NamedCode (&table)[N], std::string_view name, int32_t* code) {
    return FindNamed(table, table + N, name, code);
}

template <size_t N>
const char* NameOf(const NamedCode (&table)[N], int32_t code) {
    for (const NamedCode& n : table)
        if (n.code == code) return n.name;
    return nullptr;
}

bool KeyCode(std::string_view name, int32_t* code) {
    if (name.size() == 1) {
        const char c = char(std::tolower(static_cast<unsigned char>(name[0])));
        if (c >= 'a' && c <= 'z') return *code = SDL_SCANCODE_A + (c - 'a'), true;
        if (c >= '1' && c <= '9') return *code = SDL_SCANCODE_1 + (c - '1'), true;
        if (c == '0') return *code = SDL_SCANCODE_0, true;
    }
    const std::string lower = Lower(name);
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        const int n = std::atoi(lower.c_str() + 1);
        if (n >= 1 && n <= 12 && std::to_string(n) == lower.substr(1)) return *code = SDL_SCANCODE_F1 + (n - 1), true;
    }
    return FindNamed(kKeyNames, name, code);
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseSource(const std::vector<std::string_view>& w, Source* out, std::string* reason) {
    const std::string device = Lower(w[0]);
    int32_t code = 0;
    if (device == "key") {
        if (!KeyCode(w[1], &code)) return *reason = "unknown key " + std::string(w[1]), false;
        *out = {SourceKind::Key, code, 0};
        return true;
    }
    if (device == "mouse") {
        if (!FindNamed(kMouseNames, w[1], &code)) return *reason = "unknown mouse button " + std::string(w[1]), false;
        *out = {SourceKind::Mouse, code, 0};
        return true;
    }
    if (device == "pad") {
        std::string_view name = w[1];
        if (FindNamed(kPadButtonNames, name, &code)) return *out = {SourceKind::PadButton, code, 0}, true;
        if (FindNamed(kPadAxisNames, name, &code)) return *out = {SourceKind::PadAxis, code, 0}, true;
        if (name.size() > 1 && (name.back() == '+' || name.back() == '-') &&
            FindNamed(kPadAxisNames, name.substr(0, name.size() - 1), &code))
            return *out = {SourceKind::PadHalfAxis, code, int8_t(name.back() == '+' ? 1 : -1)}, true;
        return *reason = "unknown pad input " + std::string(name), false;
    }
    return *reason = "unknown device " + std::string(w[0]) + " (key, pad or mouse)", false;
}

bool ParseSign(std::string_view word, int8_t* sign) {
    if (word == "+") return *sign = 1, true;
    if (word == "-") return *sign = -1, true;
    return false;
}

// "remote BUTTON", "nunchuk c|z|stick-x|stick-y [+|-]", "remote roll [+|-]", "gesture NAME",
// "flick pitch-up|...", "board plug|step", "board lean-x|lean-y [+|-]", "board weight +|-". A sign is needed where a key or button drives an axis, and refused where
// an axis drives one.
bool ParseTarget(const std::vector<std::string_view>& w, const Source& source, const GestureTable& gestures, Target* out,
                 std::string* reason) {
    if (w.size() < 4) return *reason = "no target", false;
    const std::string device = Lower(w[2]);
    const std::string what = Lower(w[3]);
    const bool axisSource = source.kind == SourceKind::PadAxis;
    size_t used = 4;
    int32_t code = 0;
    Target t;
    auto axisTarget = [&](TargetKind kind) {
        t.kind = kind;
        if (axisSource) return true;
        if (w.size() < 5 || !ParseSign(w[4], &t.sign)) return *reason = what + " from a key or button wants + or -", false;
        used = 5;
        return true;
    };
    if (device == "remote" && what == "roll") {
        if (!axisTarget(TargetKind::Roll)) return false;
    } else if (device == "remote" && FindNamed(kRemoteButtons, what, &code)) {
        t = {TargetKind::RemoteButton, uint32_t(code), 0, -1};
    } else if (device == "nunchuk" && (what == "c" || what == "z")) {
        t = {TargetKind::NunchukButton, what == "c" ? WPAD_BUTTON_C : WPAD_BUTTON_Z, 0, -1};
    } else if (device == "nunchuk" && (what == "stick-x" || what == "stick-y")) {
        if (!axisTarget(what == "stick-x" ? TargetKind::StickX : TargetKind::StickY)) return false;
    } else if (device == "board" && (what == "plug" || what == "step")) {
        t = {what == "plug" ? TargetKind::BoardPlug : TargetKind::BoardStep, 0, 0, -1};
    } else if (device == "board" && (what == "lean-x" || what == "lean-y")) {
        if (!axisTarget(what == "lean-x" ? TargetKind::BoardLeanX : TargetKind::BoardLeanY)) return false;
    } else if (device == "board" && what == "weight") {
        if (axisSource) return *reason = "an axis cannot set the weight (use " + std::string(w[1]) + "+ or -)", false;
        if (!axisTarget(TargetKind::BoardWeight)) return false;
    } else if (device == "gesture" || device == "flick") {
        const std::string name = device == "flick" ? "flick " + what : std::string(w[3]);
        t = {TargetKind::Gesture, 0, 0, gestures.Find(name)};
        if (t.gesture < 0) return *reason = "unknown " + device + " " + std::string(w[3]), false;
    } else {
        return *reason = "unknown target " + std::string(w[2]) + " " + std::string(w[3]), false;
    }
    if (axisSource && t.kind != TargetKind::StickX && t.kind != TargetKind::StickY && t.kind != TargetKind::Roll &&
        t.kind != TargetKind::BoardLeanX && t.kind != TargetKind::BoardLeanY)
        return *reason = "an axis drives stick-x, stick-y, roll, lean-x or lean-y (use " + std::string(w[1]) +
                         "+ or - for a press)",
               false;
    if (used != w.size()) return *reason = "unexpected " + std::string(w[used]), false;
    *out = t;
    return true;
}

bool ReadPhase(std::istringstream& words, GesturePhase* phase) {
    std::string kind, dir;
    if (!(words >> kind)) return false;
    if (!(words >> dir)) return false;
    if (kind == "pitch" && (dir == "up" || dir == "down"))
        return *phase = {GesturePhase::Pitch, int8_t(dir == "up" ? 1 : -1), 1}, true;
    if (kind == "roll" && (dir == "left" || dir == "right"))
        return *phase = {GesturePhase::Roll, int8_t(dir == "right" ? 1 : -1), 1}, true;
    int lobes = 0;
    if (kind == "yaw" && (dir == "left" || dir == "right") && (words >> lobes) && lobes >= 1 && lobes <= 2)
        return *phase = {GesturePhase::Yaw, int8_t(dir == "right" ? 1 : -1), int8_t(lobes)}, true;
    return false;
}

}  // namespace

int32_t GestureTable::Find(std::string_view name) const {
    const std::string lower = Lower(name);
    for (size_t i = 0; i < shapes.size(); ++i)
        if (Lower(shapes[i].name) == lower) return int32_t(i);
    return -1;
}

GestureTable FlickGestures() {
    GestureTable t;
    t.shapes = {{"flick pitch-up", {{GesturePhase::Pitch, 1, 1}}},
                {"flick pitch-down", {{GesturePhase::Pitch, -1, 1}}},
                {"flick roll-left", {{GesturePhase::Roll, -1, 1}}},
                {"flick roll-right", {{GesturePhase::Roll, 1, 1}}}};
    return t;
}

int AddGestureShapes(std::string_view text, GestureTable* table) {
    std::istringstream lines{std::string(text)};
    std::string line;
    int added = 0;
    while (std::getline(lines, line)) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        GestureShape shape;
        if (!(words >> shape.name)) continue;
        GesturePhase phase;
        bool good = true;
        while (good && words >> std::ws && !words.eof()) {
            good = ReadPhase(words, &phase);
            if (good) shape.phases.push_back(phase);
        }
        if (!good || shape.phases.empty() || table->Find(shape.name) >= 0) continue;
        table->shapes.push_back(std::move(shape));
        ++added;
    }
    return added;
}

std::vector<float> GestureSamples(const GestureShape& shape) {
    constexpr float kAmp = 3.2f, kClamp = 3.4f, kLead = 0.35f, kPi = 3.14159265f;
    constexpr int kFlickReports = 30;  // 0.15 s at 200 reports a second
    struct Placed {
        GesturePhase phase;
        int start, n;
        float amp;
    };
    std::vector<Placed> placed;
    int start = 0, total = 0;
    for (const GesturePhase& p : shape.phases) {
        const float strength = p.kind != GesturePhase::Yaw ? 1.0f : p.lobes == 1 ? 0.75f : 1.5f;
        const int n = kFlickReports * (p.kind == GesturePhase::Yaw ? p.lobes : 1);
        placed.push_back({p, start, n, kAmp * strength * float(p.sign)});
        total = std::max(total, start + n);
        start += int(float(n) * kLead);
    }
    std::vector<float> out;
    out.reserve(size_t(total + 1) * 3);
    for (int i = 0; i < total; ++i) {
        float v[3] = {0, 0, 1};
        for (const Placed& q : placed) {
            if (i < q.start || i >= q.start + q.n) continue;
            const float u = float(i - q.start + 1) / float(q.n);
            if (q.phase.kind == GesturePhase::Pitch) v[2] += q.amp * std::sin(2 * kPi * u);
            if (q.phase.kind == GesturePhase::Roll) v[0] += q.amp * std::sin(2 * kPi * u);
            if (q.phase.kind == GesturePhase::Yaw) v[1] += q.amp * std::fabs(std::sin(float(q.phase.lobes) * kPi * u));
        }
        for (float& c : v) out.push_back(std::clamp(c, -kClamp, kClamp));
    }
    return out;
}

std::vector<const Binding*> Controls::Find(const Source& source) const {
    std::vector<const Binding*> out;
    for (const Binding& b : bindings)
        if (b.source == source) out.push_back(&b);
    return out;
}

Controls DefaultControls(const GestureTable& gestures) {
    Controls c;
    auto add = [&](Source s, Target t) { c.bindings.push_back({s, t, 0}); };
    auto key = [](int32_t code) { return Source{SourceKind::Key, code, 0}; };
    auto button = [](int32_t code) { return Source{SourceKind::PadButton, code, 0}; };
    auto axis = [](int32_t code) { return Source{SourceKind::PadAxis, code, 0}; };
    auto half = [](int32_t code, int8_t sign) { return Source{SourceKind::PadHalfAxis, code, sign}; };
    auto remote = [](uint32_t mask) { return Target{TargetKind::RemoteButton, mask, 0, -1}; };
    auto nunchuk = [](uint32_t mask) { return Target{TargetKind::NunchukButton, mask, 0, -1}; };
    auto stick = [](TargetKind kind, int8_t sign) { return Target{kind, 0, sign, -1}; };
    auto gesture = [&](const char* name) { return Target{TargetKind::Gesture, 0, 0, gestures.Find(name)}; };
    // The Nunchuk stick: arrows or the left stick.
    add(key(SDL_SCANCODE_LEFT), stick(TargetKind::StickX, -1));
    add(key(SDL_SCANCODE_RIGHT), stick(TargetKind::StickX, 1));
    add(key(SDL_SCANCODE_UP), stick(TargetKind::StickY, 1));
    add(key(SDL_SCANCODE_DOWN), stick(TargetKind::StickY, -1));
    add(axis(SDL_CONTROLLER_AXIS_LEFTX), stick(TargetKind::StickX, 0));
    add(axis(SDL_CONTROLLER_AXIS_LEFTY), stick(TargetKind::StickY, 0));
    // Buttons: Space or south B, Enter or east A, X or left shoulder C, Z or right shoulder Z.
    add(key(SDL_SCANCODE_SPACE), remote(WPAD_BUTTON_B));
    add(button(SDL_CONTROLLER_BUTTON_A), remote(WPAD_BUTTON_B));
    add(key(SDL_SCANCODE_RETURN), remote(WPAD_BUTTON_A));
    add(button(SDL_CONTROLLER_BUTTON_B), remote(WPAD_BUTTON_A));
    add(key(SDL_SCANCODE_X), nunchuk(WPAD_BUTTON_C));
    add(button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), nunchuk(WPAD_BUTTON_C));
    add(key(SDL_SCANCODE_Z), nunchuk(WPAD_BUTTON_Z));
    add(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), nunchuk(WPAD_BUTTON_Z));
    // The Remote's cross: WASD or the D-pad.
    add(key(SDL_SCANCODE_W), remote(WPAD_BUTTON_UP));
    add(key(SDL_SCANCODE_A), remote(WPAD_BUTTON_LEFT));
    add(key(SDL_SCANCODE_S), remote(WPAD_BUTTON_DOWN));
    add(key(SDL_SCANCODE_D), remote(WPAD_BUTTON_RIGHT));
    add(button(SDL_CONTROLLER_BUTTON_DPAD_UP), remote(WPAD_BUTTON_UP));
    add(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), remote(WPAD_BUTTON_LEFT));
    add(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), remote(WPAD_BUTTON_DOWN));
    add(button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), remote(WPAD_BUTTON_RIGHT));
    // The Remote rolled: Q/E or the right stick's x.
    add(key(SDL_SCANCODE_Q), stick(TargetKind::Roll, -1));
    add(key(SDL_SCANCODE_E), stick(TargetKind::Roll, 1));
    add(axis(SDL_CONTROLLER_AXIS_RIGHTX), stick(TargetKind::Roll, 0));
    // Flicks: I K J L or the right stick pushed to its edge.
    add(key(SDL_SCANCODE_I), gesture("flick pitch-up"));
    add(key(SDL_SCANCODE_K), gesture("flick pitch-down"));
    add(key(SDL_SCANCODE_J), gesture("flick roll-left"));
    add(key(SDL_SCANCODE_L), gesture("flick roll-right"));
    add(half(SDL_CONTROLLER_AXIS_RIGHTY, -1), gesture("flick pitch-up"));
    add(half(SDL_CONTROLLER_AXIS_RIGHTY, 1), gesture("flick pitch-down"));
    add(half(SDL_CONTROLLER_AXIS_RIGHTX, -1), gesture("flick roll-left"));
    add(half(SDL_CONTROLLER_AXIS_RIGHTX, 1), gesture("flick roll-right"));
    // The Balance Board, keys only (a pad's stick drives the Nunchuk's): B plugs it in and pulls
    // it, N steps on and off, F/H and T/G lean, [ and ] take or add weight.
    auto board = [](TargetKind kind, int8_t sign) { return Target{kind, 0, sign, -1}; };
    add(key(SDL_SCANCODE_B), board(TargetKind::BoardPlug, 0));
    add(key(SDL_SCANCODE_N), board(TargetKind::BoardStep, 0));
    add(key(SDL_SCANCODE_F), board(TargetKind::BoardLeanX, -1));
    add(key(SDL_SCANCODE_H), board(TargetKind::BoardLeanX, 1));
    add(key(SDL_SCANCODE_T), board(TargetKind::BoardLeanY, 1));
    add(key(SDL_SCANCODE_G), board(TargetKind::BoardLeanY, -1));
    add(key(SDL_SCANCODE_LEFTBRACKET), board(TargetKind::BoardWeight, -1));
    add(key(SDL_SCANCODE_RIGHTBRACKET), board(TargetKind::BoardWeight, 1));
    // HOME, 1, 2, minus, plus.
    add(key(SDL_SCANCODE_ESCAPE), remote(WPAD_BUTTON_HOME));
    add(button(SDL_CONTROLLER_BUTTON_GUIDE), remote(WPAD_BUTTON_HOME));
    add(key(SDL_SCANCODE_1), remote(WPAD_BUTTON_1));
    add(key(SDL_SCANCODE_2), remote(WPAD_BUTTON_2));
    add(key(SDL_SCANCODE_MINUS), remote(WPAD_BUTTON_MINUS));
    add(key(SDL_SCANCODE_EQUALS), remote(WPAD_BUTTON_PLUS));
    add(button(SDL_CONTROLLER_BUTTON_BACK), remote(WPAD_BUTTON_MINUS));
    add(button(SDL_CONTROLLER_BUTTON_START), remote(WPAD_BUTTON_PLUS));
    // The mouse's left button is A (its position is the pointer).
    add(Source{SourceKind::Mouse, 1, 0}, remote(WPAD_BUTTON_A));
    return c;
}

int ApplyControls(std::string_view text, std::string_view name, const GestureTable& gestures, Controls* controls,
                  std::vector<std::string>* problems) {
    const std::string where(name);
    if (text.size() > kMaxControlsFileBytes) {
        problems->push_back(where + ": over 64 KiB, not read");
        return 0;
    }
    struct Line {
        Source source;
        Target target;
        int number;
    };
    std::vector<Line> good;
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto report = [&](const std::string& reason) {
            problems->push_back(where + ":" + std::to_string(number) + ": " + reason);
        };
        if (line.find('\0') != std::string_view::npos) {
            report("a NUL byte in the line");
            continue;
        }
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        if (w.size() < 2) {
            report("no input after " + std::string(w[0]));
            continue;
        }
        Source source;
        Target target;
        std::string reason;
        if (!ParseSource(w, &source, &reason) || !ParseTarget(w, source, gestures, &target, &reason)) {
            report(reason);
            continue;
        }
        auto same = std::find_if(good.begin(), good.end(), [&](const Line& l) { return l.source == source; });
        if (same != good.end()) {
            report(SourceName(source) + " is bound already on line " + std::to_string(same->number));
            continue;
        }
        good.push_back({source, target, number});
    }
    for (const Line& l : good) {
        std::erase_if(controls->bindings, [&](const Binding& b) { return b.source == l.source; });
        controls->bindings.push_back({l.source, l.target, l.number});
    }
    return int(good.size());
}

int LoadControls(const std::string& path, bool optional, const GestureTable& gestures, Controls* controls,
                 std::vector<std::string>* problems) {
    std::ifstream in(path, std::ios::binary);
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (!in) {
        if (!optional) problems->push_back(path + ": cannot read the controls file");
        return 0;
    }
    // Read one byte past the limit so a long file is refused without reading it all.
    std::string text(kMaxControlsFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return ApplyControls(text, name, gestures, controls, problems);
}

std::string DefaultControlsPath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/corvalo/controls.txt";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/corvalo/controls.txt";
    return {};
}

std::string SourceName(const Source& source) {
    const char* name = nullptr;
    switch (source.kind) {
    case SourceKind::Key:
        if (source.code >= SDL_SCANCODE_A && source.code <= SDL_SCANCODE_Z)
            return "key " + std::string(1, char('A' + source.code - SDL_SCANCODE_A));
        if (source.code >= SDL_SCANCODE_1 && source.code <= SDL_SCANCODE_9)
            return "key " + std::string(1, char('1' + source.code - SDL_SCANCODE_1));
        if (source.code == SDL_SCANCODE_0) return "key 0";
        if (source.code >= SDL_SCANCODE_F1 && source.code <= SDL_SCANCODE_F12)
            return "key F" + std::to_string(source.code - SDL_SCANCODE_F1 + 1);
        name = NameOf(kKeyNames, source.code);
        return "key " + std::string(name ? name : "?");
    case SourceKind::PadButton: name = NameOf(kPadButtonNames, source.code); return "pad " + std::string(name ? name : "?");
    case SourceKind::PadAxis: name = NameOf(kPadAxisNames, source.code); return "pad " + std::string(name ? name : "?");
    case SourceKind::PadHalfAxis:
        name = NameOf(kPadAxisNames, source.code);
        return "pad " + std::string(name ? name : "?") + (source.sign > 0 ? "+" : "-");
    case SourceKind::Mouse: name = NameOf(kMouseNames, source.code); return "mouse " + std::string(name ? name : "?");
    }
    return "?";
}

}  // namespace platform::desktop
