#include "tools/lmc/KitFixtures.h"

#include <cmath>
#include <cstdio>

#include "tools/lmc/LmcBuild.h"
#include "tools/lmc/LmcBytes.h"

namespace corvalo::tools::lmc {

namespace {

// What the tracker's averaging makes of a swing: the trained array of its class.
std::vector<lmAccState> Processed(const std::vector<lmAccState>& raw) {
    lm::errorEngine engine;
    std::vector<lmAccState> out;
    for (const lmAccState& s : raw)
        if (engine.write(s, false)) out.push_back(engine.average);
    return out;
}

std::string ArrayLine(int classId, const std::vector<lmAccState>& processed) {
    std::string line = "array " + std::to_string(classId) + " 1";
    char number[96];
    for (const lmAccState& s : processed) {
        std::snprintf(number, sizeof number, " %.9g,%.9g,%.9g", s.accX, s.accY, s.accZ);
        line += number;
    }
    return line + "\n";
}

std::vector<uint8_t> Built(const std::string& description) {
    std::vector<uint8_t> file;
    std::string error;
    if (!BuildLmc(description, file, error)) file.clear();
    return file;
}

GaussianDesc SwingClassifier(const char* policy) {
    GaussianDesc d;
    d.policy = policy;
    d.classNames = {"x", "y"};
    for (int axis = 0; axis < 2; ++axis) {
        ArrayDesc a;
        a.classId = int16_t(axis);
        for (const lmAccState& s : Processed(Swing(axis))) a.processed.push_back({s.accX, s.accY, s.accZ});
        d.arrays.push_back(a);
    }
    return d;
}

}  // namespace

std::vector<lmAccState> Swing(int axis) {
    std::vector<lmAccState> raw;
    for (int i = 0; i < 60; ++i) {
        const float a = 3.0f * std::sin(float(i) * 3.14159f / 59.0f);
        raw.push_back(axis == 0 ? lmAccState{a, 0.0f, 1.0f} : lmAccState{0.0f, a, 1.0f});
    }
    return raw;
}

std::vector<lmAccState> TwoSwingStream() {
    std::vector<lmAccState> raw(60, kRestSample);
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<lmAccState> one = Swing(axis);
        raw.insert(raw.end(), one.begin(), one.end());
        raw.insert(raw.end(), 80, kRestSample);
    }
    return raw;
}

std::string PlainDescription() {
    return "classes x y\n" + ArrayLine(0, Processed(Swing(0))) + ArrayLine(1, Processed(Swing(1)));
}

std::string ButtonlessDescription() {
    return PlainDescription() + "segmenter 0.2\nsegclass 0 0.2 40 100\nsegclass 1 0.2 40 100\n";
}

std::vector<uint8_t> ButtonlessClassifierFile() { return Built(ButtonlessDescription()); }
std::vector<uint8_t> PlainClassifierFile() { return Built(PlainDescription()); }

std::vector<uint8_t> PairClassifierFile() {
    LmcBytes pair;
    pair.envelope().newObject("gaussianXMotionClassifierPair").newObject("metadata").metadataBody(MetadataDesc{"pair", {}, {}});
    pair.newObject("nameMap").i32(2).str("x").str("y").u8(1).i32(-1).null();
    pair.i32(2).gaussianClassifier(SwingClassifier("scoreByValue")).gaussianClassifier(SwingClassifier("fancyGaussianScore"));
    return pair.Finish();
}

std::vector<uint8_t> MotionSetFile() {
    MotionDesc m;
    for (const lmAccState& s : Swing(0)) m.raw.push_back({s.accX, s.accY, s.accZ});
    m.processed = {{1.0f, 0.0f, 1.0f}};
    m.proc2Raw = {59};
    m.md.name = "swing";
    MotionSetDesc set;
    set.motions = {m};
    set.md.name = "session";
    LmcBytes bytes;
    bytes.envelope().motionSet(set);
    return bytes.Finish();
}

}  // namespace corvalo::tools::lmc
