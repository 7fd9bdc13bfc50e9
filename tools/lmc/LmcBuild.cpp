#include "tools/lmc/LmcBuild.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "motionkit/alphaBetaSegmenter.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/lmInterface.h"
#include "tools/lmc/LmcWriter.h"

namespace corvalo::tools::lmc {

namespace {

void* HostAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

struct ArrayLine {
    int16_t classId;
    float threshold;
    std::vector<lmAccState> samples;
};

struct Description {
    std::string policy = "scoreByValue";
    std::vector<std::string> classes;
    bool rejection = false;
    bool tunable = true;
    int32_t controllerType = -1;
    std::vector<std::pair<int16_t, float>> diameters;
    std::vector<ArrayLine> arrays;
    std::vector<ArrayLine> userArrays;
    bool segmenter = false;
    float startThreshold = 0.0f;
    std::vector<std::pair<int16_t, lm::alphaBetaParams>> segmenterClasses;
};

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

bool ParseInt(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && out >= low && out <= high;
}

bool ParseSwitch(const std::string& text, bool& out) {
    if (text != "on" && text != "off") return false;
    out = text == "on";
    return true;
}

// "x,y,z"
bool ParseSample(const std::string& text, lmAccState& out) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts.size() == 3 && ParseFloat(parts[0], out.accX) && ParseFloat(parts[1], out.accY) &&
           ParseFloat(parts[2], out.accZ);
}

bool ParseArray(const std::vector<std::string>& words, size_t classes, ArrayLine& out, std::string& why) {
    long id = 0;
    if (words.size() < 4) return why = "needs a class, a threshold and samples", false;
    if (!ParseInt(words[1], 0, long(classes) - 1, id)) return why = "no such class: " + words[1], false;
    out.classId = int16_t(id);
    if (!ParseFloat(words[2], out.threshold) || out.threshold < 0.0f) return why = "bad threshold: " + words[2], false;
    for (size_t i = 3; i < words.size(); ++i) {
        lmAccState sample{};
        if (!ParseSample(words[i], sample)) return why = "bad sample: " + words[i], false;
        out.samples.push_back(sample);
    }
    return true;
}

bool ParseLine(const std::vector<std::string>& w, Description& d, std::string& why) {
    const std::string& key = w[0];
    if (key == "policy") {
        if (w.size() != 2 || (w[1] != "fancyGaussianScore" && w[1] != "scoreByValue"))
            return why = "policy is fancyGaussianScore or scoreByValue", false;
        d.policy = w[1];
        return true;
    }
    if (key == "classes") {
        if (w.size() < 2 || !d.classes.empty()) return why = "one classes line with at least one name", false;
        d.classes.assign(w.begin() + 1, w.end());
        return true;
    }
    if (key == "rejection" || key == "tunable") {
        if (w.size() != 2 || !ParseSwitch(w[1], key == "rejection" ? d.rejection : d.tunable))
            return why = key + " is on or off", false;
        return true;
    }
    if (key == "controller") {
        long type = 0;
        if (w.size() != 2 || !ParseInt(w[1], -1, 0x7FFFFFFF, type)) return why = "bad controller type", false;
        d.controllerType = int32_t(type);
        return true;
    }
    if (key == "diameter") {
        long id = 0;
        float value = 0.0f;
        if (w.size() != 3 || !ParseInt(w[1], 0, long(d.classes.size()) - 1, id) || !ParseFloat(w[2], value))
            return why = "diameter needs a class and a value", false;
        d.diameters.push_back({int16_t(id), value});
        return true;
    }
    if (key == "segmenter") {
        if (w.size() != 2 || !ParseFloat(w[1], d.startThreshold) || d.startThreshold < 0.0f)
            return why = "segmenter needs a start threshold of 0 or more", false;
        d.segmenter = true;
        return true;
    }
    if (key == "segclass") {
        long id = 0;
        lm::alphaBetaParams p{};
        if (w.size() != 5 || !ParseInt(w[1], 0, long(d.classes.size()) - 1, id) || !ParseFloat(w[2], p.alpha) ||
            !ParseFloat(w[3], p.beta) || !ParseFloat(w[4], p.countThreshold))
            return why = "segclass needs a class, alpha, beta and a count threshold", false;
        d.segmenterClasses.push_back({int16_t(id), p});
        return true;
    }
    if (key == "array" || key == "user") {
        ArrayLine line{};
        if (!ParseArray(w, d.classes.size(), line, why)) return false;
        (key == "array" ? d.arrays : d.userArrays).push_back(line);
        return true;
    }
    return why = "unknown statement: " + key, false;
}

template <class Policy> lm::gaussianXMotionClassifier* Build(const Description& d) {
    auto* c = RuRode::kitNew<lm::gaussianXMotionClassifierImpl<Policy>>();
    for (const std::string& name : d.classes) c->labelNames->names.items.emplace_back(name.c_str());
    c->setIsTunable(d.tunable);
    c->controllerType = d.controllerType;
    c->allowRejectionByValidScores = d.rejection;
    c->classSummaries.items.resize(d.classes.size());
    c->userArrays.items.resize(d.classes.size());
    for (const auto& [id, value] : d.diameters) c->meanClusterDiameter.entries[id] = value;
    lm::motion m;
    for (const ArrayLine& a : d.arrays) {
        m.gproc.items.assign(a.samples.begin(), a.samples.end());
        c->addArray(m, a.classId, a.threshold, 1.0f, -1, -1);
    }
    for (const ArrayLine& a : d.userArrays) {
        m.gproc.items.assign(a.samples.begin(), a.samples.end());
        c->addUserArray(&m, a.classId, a.threshold, 0xFFFFFFFFu);  // keep every one
    }
    if (d.segmenter) {
        auto* seg = RuRode::kitNew<lm::alphaBetaSegmenter>();
        if (!seg) return c;
        seg->declareClassifier(c);
        seg->makeBaseFeatures();
        seg->makeStartPredictor(d.startThreshold);
        seg->makeStopPredictor();
        RuRode::consoleList<lm::alphaBetaParams> params;
        seg->getParams(params);
        for (const auto& [id, p] : d.segmenterClasses)
            if (size_t(id) < params.size()) params[size_t(id)] = p;
        seg->setParams(params);
        seg->reset();
        c->baseSeg = seg;
    }
    return c;
}

}  // namespace

bool BuildLmc(const std::string& description, std::vector<uint8_t>& file, std::string& error) {
    Description d;
    std::stringstream lines(description);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::stringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;
        std::string why;
        if (!ParseLine(words, d, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (d.classes.empty()) {
        error = "no classes";
        return false;
    }
    if (!d.segmenterClasses.empty() && !d.segmenter) {
        error = "segclass without a segmenter";
        return false;
    }
    // A caller that has the kit open already (a test) keeps it open.
    const bool opening = RuRode::__defaultHeap == nullptr;
    if (opening) lmOpenMemoryCallback(&HostAlloc, &HostFree);
    lm::gaussianXMotionClassifier* c =
        d.policy == "fancyGaussianScore" ? Build<lm::fancyGaussianScore>(d) : Build<lm::scoreByValue>(d);
    bool ok = c && c->validate();
    if (!ok) error = "the classifier does not hold together";
    if (ok) {
        file = WriteLmc(c);
        ok = !file.empty();
        if (!ok) error = "the kit could not write it";
    }
    RuRode::kitDelete(c);
    if (opening) lmClose();
    return ok;
}

}  // namespace corvalo::tools::lmc
