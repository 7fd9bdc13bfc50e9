#include "tools/gesture/GestureTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "code/input/GestureRecognizer.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/heapmm.h"
#include "motionkit/acc.h"
#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/kitMath.h"
#include "motionkit/lmInterface.h"
#include "tools/cli/HostFiles.h"
#include "tools/lmc/AccStream.h"
#include "tools/lmc/LmcBuild.h"

namespace corvalo::tools::gesture {

namespace {

constexpr float kPi = 3.14159265358979f;
// g of a flick's peak. The kit averages runs of samples until they have strayed far enough, so a
// strong flick gives it more (and more distinct) averaged samples than a soft one, and stands well
// apart from the shakes of the negative scripts.
constexpr float kBaseAmp = 3.2f;
constexpr float kPhaseLead = 0.35f;    // share of a phase done when the next begins
constexpr float kBaseFlick = 0.15f;    // seconds of a flick, and of each yaw lobe
constexpr int kMedoids = 10;
constexpr size_t kMinProcessed = 1;
// The custom path's quiet test, from the trained start band: half of it, for 0.1 s.
constexpr float kQuietShare = 0.5f;
constexpr uint32_t kQuietSamples = 20;

// A small deterministic generator (splitmix64), so that the same seed gives the same bytes.
class Rng {
public:
    explicit Rng(uint64_t seed) : mState(seed) {}
    uint64_t Next() {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    float Range(float lo, float hi) { return lo + float(Unit()) * (hi - lo); }
    float Spread(float share) { return Range(1.0f - share, 1.0f + share); }
    float Gauss(float sigma) {
        const double u1 = std::max(Unit(), 1e-12), u2 = Unit();
        return float(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.141592653589793 * u2)) * sigma;
    }

private:
    uint64_t mState;
};

struct Vec {
    float x, y, z;
};

// Gravity as the Remote sees it at rest, tilted up to `degrees` in a random direction.
Vec RestGravity(Rng& rng, float degrees) {
    const float t = rng.Range(0.0f, degrees) * kPi / 180.0f, d = rng.Range(0.0f, 2.0f * kPi);
    return {std::sin(t) * std::cos(d), std::sin(t) * std::sin(d), std::cos(t)};
}

float Clamp(float v) { return std::clamp(v, -kClampG, kClampG); }

void Emit(Corpus& c, Rng& rng, Vec g, Vec signal, float noise) {
    c.samples.push_back({Clamp(g.x + signal.x + rng.Gauss(noise)), Clamp(g.y + signal.y + rng.Gauss(noise)),
                         Clamp(g.z + signal.z + rng.Gauss(noise))});
}

void Rest(Corpus& c, Rng& rng, Vec g, float seconds, float noise) {
    const int n = int(seconds / kReportSeconds);
    for (int i = 0; i < n; ++i) Emit(c, rng, g, {0, 0, 0}, noise);
}

// Phases follow each other as a rider's motions do, overlapping: each begins when the one before is
// about a third done, so that a combined gesture differs from its shorter relatives early and as a
// whole (the kit's averaging sees a tight chain as one motion, not as a prefix plus a tail).
void Gesture(Corpus& c, Rng& rng, const Shape& shape, const Spreads& s, Vec g) {
    struct Placed {
        Phase p;
        float amp;
        int start, n;
    };
    std::vector<Placed> placed;
    int start = 0, total = 0;
    for (const Phase& p : shape.phases) {
        // A 360 is swung harder than a 180, so that its first lobe already tells them apart.
        const float strength = p.kind != Phase::kYaw ? 1.0f : p.lobes == 1 ? 0.75f : 1.5f;
        const float amp = kBaseAmp * strength * rng.Spread(s.amp) * float(p.sign);
        const float seconds = kBaseFlick * float(p.kind == Phase::kYaw ? p.lobes : 1) * rng.Spread(s.dur);
        const int n = std::max(4, int(seconds / kReportSeconds));
        placed.push_back({p, amp, start, n});
        total = std::max(total, start + n);
        start += int(float(n) * kPhaseLead);
    }
    for (int i = 0; i < total; ++i) {
        Vec v{0, 0, 0};
        for (const Placed& q : placed) {
            if (i < q.start || i >= q.start + q.n) continue;
            const float u = (float(i - q.start) + 0.5f) / float(q.n);
            if (q.p.kind == Phase::kPitch) v.z += q.amp * std::sin(2.0f * kPi * u);
            if (q.p.kind == Phase::kRoll) v.x += q.amp * std::sin(2.0f * kPi * u);
            if (q.p.kind == Phase::kYaw) v.y += q.amp * std::fabs(std::sin(float(q.p.lobes) * kPi * u));
        }
        Emit(c, rng, g, v, s.noise);
    }
}

float Magnitude(const lmAccState& s) { return std::fabs(std::sqrt(s.accX * s.accX + s.accY * s.accY + s.accZ * s.accZ) - 1.0f); }

std::vector<lmAccState> Processed(const std::vector<lmAccState>& raw) {
    lm::errorEngine engine;
    std::vector<lmAccState> out;
    for (size_t i = 0; i < raw.size(); ++i)
        if (engine.write(raw[i], i + 1 == raw.size())) out.push_back(engine.average);
    return out;
}

// Greedy medoids of one class (indexes into the table): the example that best explains the others
// first, then each that most lowers the summed score of every example to its nearest medoid.
std::vector<size_t> Medoids(const ScoreTable& scores, const std::vector<size_t>& members, int k) {
    const size_t n = members.size();
    std::vector<size_t> chosen;
    std::vector<float> nearest(n, 1e30f);
    for (int round = 0; round < k && chosen.size() < n; ++round) {
        size_t best = n;
        double bestCost = 1e300;
        for (size_t c = 0; c < n; ++c) {
            if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) continue;
            double cost = 0.0;
            for (size_t i = 0; i < n; ++i)
                cost += i == c ? 0.0f : std::min(nearest[i], scores(members[c], members[i]));
            if (cost < bestCost) bestCost = cost, best = c;
        }
        chosen.push_back(best);
        for (size_t i = 0; i < n; ++i)
            nearest[i] = i == best ? 0.0f : std::min(nearest[i], scores(members[best], members[i]));
    }
    for (size_t& c : chosen) c = members[c];
    return chosen;
}

// An array's acceptance threshold from its class's spread and its nearest neighbour: up to the
// nearest example of any other class, and never below what the array scores on nine in ten of its
// own class's examples. The classifier takes the closest accepting array, so a generous threshold
// costs nothing where the classes are apart, and the spread keeps the class where they overlap.
//
// A gesture's array is not bounded by the shakes: those have arrays of their own, which win where
// they are closer, while bounding by them cut into the gestures' own spread. A shake's array is
// the other way round: it covers seven in ten of the shakes and never reaches the nearest
// gesture, since a one-lobe shove-it lies close to a shake and a lost gesture costs more.
float ArrayThreshold(const ScoreTable& scores, size_t array, const std::vector<int32_t>& classOf, int32_t shakes) {
    std::vector<float> own;
    float other = 1e30f;
    const bool gesture = classOf[array] < shakes;
    for (size_t j = 0; j < classOf.size(); ++j) {
        if (j == array) continue;
        const float s = scores(array, j);
        if (classOf[j] == classOf[array]) own.push_back(s);
        else if (!gesture || classOf[j] < shakes) other = std::min(other, s);
    }
    std::sort(own.begin(), own.end());
    const size_t share = gesture ? 9 : 7;  // tenths of the own class an array covers at least
    const float spread = own.empty() ? other : own[std::min(own.size() - 1, own.size() * share / 10)];
    return gesture ? std::max(spread, other) : std::min(spread, other);
}

// The labelled gesture as the tracker sees it: from its first sample outside the start band.
std::vector<lmAccState> Recorded(const Corpus& c, const Label& l, float band) {
    uint32_t first = l.first;
    while (first < l.last && Magnitude(c.samples[first]) <= band) ++first;
    return {c.samples.begin() + first, c.samples.begin() + std::min<size_t>(l.last + 1, c.samples.size())};
}

// The stretches of a script without gestures that leave the start band, as the tracker would
// record them: from the first sample outside the band to the last one before the signal has stayed
// inside it for the quiet count.
std::vector<std::vector<lmAccState>> LoudStretches(const Corpus& c, float band) {
    std::vector<std::vector<lmAccState>> out;
    size_t i = 0;
    while (i < c.samples.size()) {
        if (Magnitude(c.samples[i]) <= band) {
            ++i;
            continue;
        }
        const size_t first = i;
        size_t last = i, quiet = 0;
        for (++i; i < c.samples.size() && quiet < kQuietSamples; ++i) {
            if (Magnitude(c.samples[i]) > band) last = i, quiet = 0;
            else ++quiet;
        }
        out.emplace_back(c.samples.begin() + first, c.samples.begin() + last + 1);
    }
    return out;
}

using Arrays = std::vector<std::vector<std::vector<lmAccState>>>;  // per class, its arrays
using Thresholds = std::vector<std::vector<float>>;                  // per class, one per array

std::string Description(const std::vector<Shape>& shapes, const Arrays& arrays, const Thresholds& thresholds,
                        float band, float scale, const std::vector<float>& alpha, float beta, int count) {
    std::string d = "policy fancyGaussianScore\nrejection on\ncontroller 0\nclasses";
    for (const Shape& s : shapes) d += " " + s.name;
    if (arrays.size() > shapes.size()) d += std::string(" ") + kShakeClassName;
    d += "\n";
    char number[96];
    for (size_t c = 0; c < arrays.size(); ++c)
        for (size_t k = 0; k < arrays[c].size(); ++k) {
            const std::vector<lmAccState>& a = arrays[c][k];
            // The factor widens the gestures' arrays only: the shakes' stay at their own spread.
            const float factor = c < shapes.size() ? scale : 1.0f;
            std::snprintf(number, sizeof number, "array %zu %.6g", c, factor * thresholds[c][k]);
            d += number;
            for (const lmAccState& s : a) {
                std::snprintf(number, sizeof number, " %.6g,%.6g,%.6g", s.accX, s.accY, s.accZ);
                d += number;
            }
            d += "\n";
        }
    std::snprintf(number, sizeof number, "segmenter %.6g\n", band);
    d += number;
    for (size_t c = 0; c < arrays.size(); ++c) {
        std::snprintf(number, sizeof number, "segclass %zu %.6g %.6g %d\n", c, alpha[c], beta, count);
        d += number;
    }
    return d;
}

bool ReadStem(const std::string& stem, Corpus& c) {
    std::string script, labels;
    if (!ReadHostFile(stem + ".script", script) || !ReadHostFile(stem + ".labels", labels)) return false;
    return ParseScript(script, c.samples) && ParseLabels(labels, c.labels);
}

}  // namespace

ScoreTable::ScoreTable(const std::vector<const std::vector<lmAccState>*>& examples) : mN(examples.size()) {
    mScores.assign(mN * mN, lm::kNoValue);
    const bool opening = RuRode::__defaultHeap == nullptr;
    if (opening) lmOpenMemoryCallback([](uint32_t n) { return std::malloc(n ? n : 1); }, [](void* p) { std::free(p); });
    {
        lm::fancyGaussianClassifier scorer;
        scorer.labelNames->names.items.emplace_back("any");
        std::vector<lm::motion> motions(mN);
        for (size_t i = 0; i < mN; ++i) {
            motions[i].gproc.items.assign(examples[i]->begin(), examples[i]->end());
            motions[i].classLabel = 0;
        }
        for (size_t i = 0; i < mN; ++i)
            for (size_t j = 0; j < mN; ++j)
                if (i != j) mScores[i * mN + j] = scorer.calcGaussianScores(motions[i], motions[j]);
    }
    if (opening) lmClose();
}

bool ParseShapes(const std::string& text, std::vector<Shape>& shapes, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Shape shape;
        if (!(words >> shape.name)) continue;
        std::string kind, dir;
        while (words >> kind) {
            Phase p{Phase::kPitch, 1, 1};
            if (!(words >> dir)) return error = "line " + std::to_string(number) + ": phase without direction", false;
            if (kind == "pitch" && (dir == "up" || dir == "down")) {
                p = {Phase::kPitch, dir == "up" ? 1 : -1, 1};
            } else if (kind == "roll" && (dir == "left" || dir == "right")) {
                p = {Phase::kRoll, dir == "right" ? 1 : -1, 1};
            } else if (kind == "yaw" && (dir == "left" || dir == "right")) {
                int lobes = 0;
                if (!(words >> lobes) || lobes < 1 || lobes > 2)
                    return error = "line " + std::to_string(number) + ": yaw needs 1 or 2 lobes", false;
                p = {Phase::kYaw, dir == "right" ? 1 : -1, lobes};
            } else {
                return error = "line " + std::to_string(number) + ": unknown phase " + kind + " " + dir, false;
            }
            shape.phases.push_back(p);
        }
        if (shape.phases.empty()) return error = "line " + std::to_string(number) + ": no phases", false;
        shapes.push_back(shape);
    }
    if (shapes.empty()) return error = "no shapes", false;
    return true;
}

Corpus Synthesize(const std::vector<Shape>& shapes, uint64_t seed, int perClass, const Spreads& s) {
    Rng rng(seed);
    Corpus c;
    std::vector<int32_t> order;
    for (int round = 0; round < perClass; ++round)
        for (size_t k = 0; k < shapes.size(); ++k) order.push_back(int32_t(k));
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.Next() % i]);
    Vec g = RestGravity(rng, s.tilt);
    Rest(c, rng, g, s.rest1, s.noise);
    for (const int32_t k : order) {
        g = RestGravity(rng, s.tilt);
        Rest(c, rng, g, rng.Range(s.rest0, s.rest1), s.noise);
        const uint32_t first = uint32_t(c.samples.size());
        Gesture(c, rng, shapes[size_t(k)], s, g);
        c.labels.push_back({k, first, uint32_t(c.samples.size()) - 1});
    }
    Rest(c, rng, g, s.rest1, s.noise);
    return c;
}

Corpus SynthesizeNegative(uint64_t seed, float seconds, const Spreads& s) {
    Rng rng(seed);
    Corpus c;
    const size_t total = size_t(seconds / kReportSeconds);
    Vec g = RestGravity(rng, s.tilt);
    while (c.samples.size() < total) {
        const int kind = int(rng.Next() % 4);
        const int n = int(rng.Range(1.0f, 2.0f) / kReportSeconds);
        if (kind == 0) {
            Rest(c, rng, g, float(n) * kReportSeconds, s.noise);
        } else if (kind == 1) {  // a slow tilt to another rest
            const Vec to = RestGravity(rng, 40.0f);
            for (int i = 0; i < n; ++i) {
                const float u = float(i) / float(n);
                Vec v{g.x + (to.x - g.x) * u, g.y + (to.y - g.y) * u, g.z + (to.z - g.z) * u};
                const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                Emit(c, rng, {v.x / len, v.y / len, v.z / len}, {0, 0, 0}, s.noise);
            }
            g = to;
        } else if (kind == 2) {  // sway: a slow swing well inside the start band
            const float amp = rng.Range(0.05f, 0.12f), hz = rng.Range(0.5f, 1.5f);
            for (int i = 0; i < n; ++i) {
                const float t = float(i) * kReportSeconds;
                Emit(c, rng, g, {amp * std::sin(2.0f * kPi * hz * t), 0.0f, 0.0f}, s.noise);
            }
        } else {  // a shake that leaves the start band: fast, small, along one random axis
            const float amp = rng.Range(0.6f, 1.0f), hz = rng.Range(8.0f, 12.0f);
            const int axis = int(rng.Next() % 3), m = int(rng.Range(0.1f, 0.25f) / kReportSeconds);
            for (int i = 0; i < m; ++i) {
                const float w = amp * std::sin(2.0f * kPi * hz * float(i) * kReportSeconds);
                Emit(c, rng, g, {axis == 0 ? w : 0.0f, axis == 1 ? w : 0.0f, axis == 2 ? w : 0.0f}, s.noise);
            }
            Rest(c, rng, g, 0.5f, s.noise);
        }
    }
    c.samples.resize(total);
    return c;
}

std::string ScriptText(const Corpus& corpus) { return lmc::AccScript(corpus.samples); }

std::string LabelText(const Corpus& corpus) {
    std::string text;
    for (const Label& l : corpus.labels)
        text += std::to_string(l.classId) + " " + std::to_string(l.first) + " " + std::to_string(l.last) + "\n";
    return text;
}

bool ParseScript(const std::string& text, std::vector<lmAccState>& samples) {
    const size_t at = text.find(" acc");
    if (at == std::string::npos) return false;
    std::istringstream words(text.substr(at + 4));
    lmAccState s;
    while (words >> s.accX >> s.accY >> s.accZ) samples.push_back(s);
    return words.eof();
}

bool ParseLabels(const std::string& text, std::vector<Label>& labels) {
    std::istringstream words(text);
    Label l;
    while (words >> l.classId >> l.first >> l.last) {
        if (l.last < l.first) return false;
        labels.push_back(l);
    }
    return words.eof();
}

bool Evaluate(const std::vector<uint8_t>& lmc, const std::vector<Corpus>& corpora, float maxTime, float likelihood,
              EvalResult& out, std::string& error) {
    out = EvalResult{};
    out.classes = Buttonless_NumClasses;
    out.confusion.assign(size_t(out.classes) * size_t(out.classes + 1), 0);
    Vyk::Input::GestureRecognizer rec;
    rec.InitFromBuffer(reinterpret_cast<const char*>(lmc.data()), int32_t(lmc.size()));
    if (!rec.IsNativeButtonless()) {
        rec.Exit();
        return error = "not a buttonless classifier", false;
    }
    Vyk::Input::GestureTuning tuning = rec.GetTuning();
    tuning.mMaxGestureTime = maxTime;
    tuning.mLikelihoodThreshold = likelihood;
    rec.SetTuning(tuning);
    for (const Corpus& c : corpora) {
        struct Got {
            uint32_t at;
            int32_t id;
            bool ended;  // made as the motion ended: its final class
        };
        std::vector<Got> reports;
        bool wasInProgress = false;
        for (uint32_t i = 0; i < c.samples.size(); ++i) {
            const lmAccState& s = c.samples[i];
            rec.PushInput({s.accX, s.accY, s.accZ}, kReportSeconds);
            const bool inProgress = rec.IsGestureInProgress();
            if (inProgress && !wasInProgress) ++out.motions;
            lm_Buttonless id;
            float time, force;
            while (rec.PopGesture(id, time, force)) reports.push_back({i, int32_t(id), wasInProgress && !inProgress});
            wasInProgress = inProgress;
        }
        size_t r = 0;
        // Reports before the first gesture, or anywhere in a script without gestures, are extra.
        const uint32_t start = c.labels.empty() ? uint32_t(c.samples.size()) : c.labels[0].first;
        for (; r < reports.size() && reports[r].at < start; ++r) ++out.extra;
        for (size_t k = 0; k < c.labels.size(); ++k) {
            const Label& l = c.labels[k];
            const uint32_t end = k + 1 < c.labels.size() ? c.labels[k + 1].first : uint32_t(c.samples.size());
            int32_t first = -1, last = -1;
            for (; r < reports.size() && reports[r].at < end; ++r) {
                if (first < 0) first = reports[r].id;
                if (last < 0 && reports[r].ended) last = reports[r].id;
            }
            ++out.gestures;
            if (l.classId < 0 || l.classId >= out.classes) continue;
            if (first < out.classes)  // the recogniser reports gestures only; anything else counts as wrong
                out.confusion[size_t(l.classId) * size_t(out.classes + 1) + size_t(first < 0 ? out.classes : first)]++;
            if (first == l.classId) ++out.firstRight;
            else if (first >= 0) ++out.firstWrong;
            if (last == l.classId) ++out.finalRight;
        }
    }
    rec.Exit();
    return true;
}

std::string EvalText(const EvalResult& e) {
    std::string text = "first report (rows: labelled class, columns: reported class, last: none)\n";
    char cell[32];
    for (int row = 0; row < e.classes; ++row) {
        std::snprintf(cell, sizeof cell, "%2d:", row);
        text += cell;
        for (int col = 0; col <= e.classes; ++col) {
            std::snprintf(cell, sizeof cell, " %2d", e.confusion[size_t(row) * size_t(e.classes + 1) + size_t(col)]);
            text += cell;
        }
        text += "\n";
    }
    const double n = e.gestures > 0 ? double(e.gestures) : 1.0;
    std::snprintf(cell, sizeof cell, "%d", e.gestures);
    text += std::string("gestures ") + cell;
    char rates[200];
    std::snprintf(rates, sizeof rates,
                  "\nfirst right %.2f%%\nfirst wrong %.2f%%\nfinal right %.2f%%\nextra reports %d\nmotions started %d\n",
                  100.0 * e.firstRight / n, 100.0 * e.firstWrong / n, 100.0 * e.finalRight / n, e.extra, e.motions);
    return text + rates;
}

bool Train(const std::vector<Shape>& shapes, const std::vector<Corpus>& corpora, const std::vector<Corpus>& shakes,
           TrainResult& out, std::string& error) {
    // Every fourth script is held back for validating the segmenter's values; scripts without
    // gestures (negatives) only validate.
    std::vector<const Corpus*> training, validation;
    for (size_t ci = 0; ci < corpora.size(); ++ci)
        (corpora[ci].labels.empty() || ci % 4 == 3 ? validation : training).push_back(&corpora[ci]);
    if (training.empty()) return error = "no labelled training scripts", false;
    std::vector<Corpus> checks;
    for (const Corpus* c : validation) checks.push_back(*c);
    if (std::none_of(checks.begin(), checks.end(), [](const Corpus& c) { return !c.labels.empty(); }))
        checks.push_back(*training.back());
    // For each start band: the examples as the tracker records them, 10 medoids per class by the
    // kit's own score, each array's threshold from its class's spread. Then the segmenter's values:
    // a global grid over a factor on every threshold, beta, the count threshold and the
    // recogniser's likelihood threshold with one alpha for every class, then per-class alphas by
    // coordinate descent. An alpha above 1 never completes the class by progress (its motions end
    // when every class gives up), which a class that begins like a longer one may need.
    struct Setting {
        float band, scale;  // the start band; the factor on every array's trained threshold
        std::vector<float> alpha;
        float beta;
        int count;
        float likelihood, maxTime;
    };
    double bestScore = -1e300;
    Setting best{};
    Arrays arrays, bestArrays;
    Thresholds thresholds, bestThresholds;
    auto tryOne = [&](const Setting& s) {
        std::vector<uint8_t> file;
        if (!lmc::BuildLmc(Description(shapes, arrays, thresholds, s.band, s.scale, s.alpha, s.beta, s.count), file, error))
            return false;
        EvalResult e;
        if (!Evaluate(file, checks, s.maxTime, s.likelihood, e, error)) return false;
        const double score = double(e.firstRight) - 5.0 * double(e.firstWrong) + double(e.finalRight) - 5.0 * e.extra;
        if (score > bestScore) {
            bestScore = score;
            best = s;
            bestArrays = arrays;
            bestThresholds = thresholds;
            out.file = file;
            out.likelihoodThreshold = s.likelihood;
            out.maxGestureTime = s.maxTime;
            out.startBand = s.band;
            out.threshold = s.scale;
            out.firstRight = e.firstRight, out.firstWrong = e.firstWrong, out.finalRight = e.finalRight;
            out.extra = e.extra, out.gestures = e.gestures;
        }
        return true;
    };
    // With scripts of shakes, one more class after the shapes holds them: the recogniser never
    // reports a class past the gestures', so a motion the kit takes for a shake gives nothing.
    const int32_t shakeClass = int32_t(shapes.size());
    const size_t classes = shapes.size() + (shakes.empty() ? 0 : 1);
    for (const float band : {0.3f, 0.45f}) {
        std::vector<std::vector<lmAccState>> examples;
        std::vector<int32_t> classOf;
        for (const Corpus* c : training)
            for (const Label& l : c->labels)
                if (l.classId >= 0 && size_t(l.classId) < shapes.size() && l.last < c->samples.size()) {
                    // A gesture that never leaves the band teaches nothing.
                    std::vector<lmAccState> p = Processed(Recorded(*c, l, band));
                    if (p.size() < kMinProcessed) continue;
                    examples.push_back(std::move(p));
                    classOf.push_back(l.classId);
                }
        for (const Corpus& c : shakes)
            for (const std::vector<lmAccState>& stretch : LoudStretches(c, band)) {
                std::vector<lmAccState> p = Processed(stretch);
                if (p.size() < kMinProcessed) continue;
                examples.push_back(std::move(p));
                classOf.push_back(shakeClass);
            }
        std::vector<const std::vector<lmAccState>*> all;
        for (const auto& e : examples) all.push_back(&e);
        const ScoreTable scores(all);
        arrays.assign(classes, {});
        thresholds.assign(classes, {});
        for (size_t k = 0; k < classes; ++k) {
            std::vector<size_t> members;
            for (size_t i = 0; i < classOf.size(); ++i)
                if (classOf[i] == int32_t(k)) members.push_back(i);
            if (members.empty())
                return error = "no examples of " + (k < shapes.size() ? shapes[k].name : std::string(kShakeClassName)), false;
            for (const size_t m : Medoids(scores, members, kMedoids)) {
                arrays[k].push_back(examples[m]);
                thresholds[k].push_back(ArrayThreshold(scores, m, classOf, shakeClass));
            }
        }
        for (const float scale : {0.8f, 1.0f, 1.25f})
            for (const float alpha : {0.9f, 2.0f})
                for (const float beta : {100.0f, 1e6f})
                    for (const int count : {20, 100})
                        for (const float likelihood : {0.99f, 1.01f})
                            if (!tryOne({band, scale, std::vector<float>(classes, alpha), beta, count,
                                         likelihood, 1.5f}))
                                return false;
    }
    arrays = bestArrays;
    thresholds = bestThresholds;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < classes; ++k)
            for (const float alpha : {0.8f, 0.95f, 2.0f}) {
                Setting s = best;
                if (s.alpha[k] == alpha) continue;
                s.alpha[k] = alpha;
                if (!tryOne(s)) return false;
            }
    out.beta = best.beta;
    out.countThreshold = best.count;
    out.alpha = best.alpha;
    return !out.file.empty();
}

std::string VaultValues(const TrainResult& r) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "MaxGestureTime = %.6g\nLikelihoodThreshold = %.6g\nStartMagnitude = %.6g\nQuietMagnitude = %.6g\n"
                  "QuietSampleCount = %u\n",
                  r.maxGestureTime, r.likelihoodThreshold, r.startBand, r.startBand * kQuietShare, kQuietSamples);
    return text;
}

int RunGesture(int argc, const char* const* argv) {
    const char* usage =
        "usage: gesture synth SHAPES OUT --seed S --per-class N [--amp A --dur D --tilt T --noise N --rest R0,R1] "
        "[--negative SECONDS]\n       gesture train SHAPES STEM... --out FILE [--values FILE] [--shakes STEM]...\n       gesture eval LMC STEM... "
        "[--max-time S --likelihood L]\n";
    if (argc < 3) return std::fputs(usage, stderr), 2;
    const std::string action = argv[1];
    std::vector<std::string> positional;
    Spreads spreads;
    uint64_t seed = 1;
    int perClass = 1;
    float negative = 0.0f, maxTime = 1.0f, likelihood = 0.8f;
    std::string outPath, valuesPath;
    std::vector<std::string> shakeStems;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a.rfind("--", 0) == 0 && !more) return std::fprintf(stderr, "gesture: %s needs a value\n", a.c_str()), 2;
        if (a == "--seed") seed = std::strtoull(argv[++i], nullptr, 0);
        else if (a == "--per-class") perClass = std::atoi(argv[++i]);
        else if (a == "--amp") spreads.amp = std::strtof(argv[++i], nullptr);
        else if (a == "--dur") spreads.dur = std::strtof(argv[++i], nullptr);
        else if (a == "--tilt") spreads.tilt = std::strtof(argv[++i], nullptr);
        else if (a == "--noise") spreads.noise = std::strtof(argv[++i], nullptr);
        else if (a == "--rest") std::sscanf(argv[++i], "%f,%f", &spreads.rest0, &spreads.rest1);
        else if (a == "--negative") negative = std::strtof(argv[++i], nullptr);
        else if (a == "--out") outPath = argv[++i];
        else if (a == "--values") valuesPath = argv[++i];
        else if (a == "--shakes") shakeStems.push_back(argv[++i]);
        else if (a == "--max-time") maxTime = std::strtof(argv[++i], nullptr);
        else if (a == "--likelihood") likelihood = std::strtof(argv[++i], nullptr);
        else if (a.rfind("--", 0) == 0) return std::fprintf(stderr, "gesture: unknown option %s\n", a.c_str()), 2;
        else positional.push_back(a);
    }
    std::string error;
    if (action == "synth" && positional.size() == 2) {
        std::string text;
        std::vector<Shape> shapes;
        if (!ReadHostFile(positional[0], text) || !ParseShapes(text, shapes, error))
            return std::fprintf(stderr, "gesture: %s: %s\n", positional[0].c_str(), error.c_str()), 1;
        if (perClass < 1 || spreads.rest1 < spreads.rest0) return std::fputs(usage, stderr), 2;
        const Corpus c = negative > 0.0f ? SynthesizeNegative(seed, negative, spreads) : Synthesize(shapes, seed, perClass, spreads);
        if (!WriteHostFile(positional[1] + ".script", ScriptText(c)) || !WriteHostFile(positional[1] + ".labels", LabelText(c)))
            return std::fprintf(stderr, "gesture: cannot write %s\n", positional[1].c_str()), 1;
        return 0;
    }
    if (action == "train" && positional.size() >= 2 && !outPath.empty()) {
        std::string text;
        std::vector<Shape> shapes;
        if (!ReadHostFile(positional[0], text) || !ParseShapes(text, shapes, error))
            return std::fprintf(stderr, "gesture: %s: %s\n", positional[0].c_str(), error.c_str()), 1;
        std::vector<Corpus> corpora(positional.size() - 1);
        for (size_t i = 1; i < positional.size(); ++i)
            if (!ReadStem(positional[i], corpora[i - 1]))
                return std::fprintf(stderr, "gesture: cannot read %s\n", positional[i].c_str()), 1;
        std::vector<Corpus> shakes(shakeStems.size());
        for (size_t i = 0; i < shakeStems.size(); ++i)
            if (!ReadStem(shakeStems[i], shakes[i]))
                return std::fprintf(stderr, "gesture: cannot read %s\n", shakeStems[i].c_str()), 1;
        TrainResult result;
        if (!Train(shapes, corpora, shakes, result, error)) return std::fprintf(stderr, "gesture: %s\n", error.c_str()), 1;
        if (!WriteHostFile(outPath, std::string(result.file.begin(), result.file.end())) ||
            (!valuesPath.empty() && !WriteHostFile(valuesPath, VaultValues(result))))
            return std::fprintf(stderr, "gesture: cannot write %s\n", outPath.c_str()), 1;
        std::printf("array threshold factor %.6g\n", result.threshold);
        std::printf("start band %.6g\nbeta %.6g\ncount threshold %d\nalpha", result.startBand, result.beta, result.countThreshold);
        for (const float a : result.alpha) std::printf(" %.6g", a);
        std::printf("\nlikelihood threshold %.6g\nmaximum gesture time %.6g\nvalidation: %d gestures, first right %d, "
                    "first wrong %d, final right %d, extra %d\n",
                    result.likelihoodThreshold, result.maxGestureTime, result.gestures, result.firstRight,
                    result.firstWrong, result.finalRight, result.extra);
        return 0;
    }
    if (action == "eval" && positional.size() >= 2) {
        std::string bytes;
        if (!ReadHostFile(positional[0], bytes)) return std::fprintf(stderr, "gesture: cannot read %s\n", positional[0].c_str()), 1;
        std::vector<Corpus> corpora(positional.size() - 1);
        for (size_t i = 1; i < positional.size(); ++i)
            if (!ReadStem(positional[i], corpora[i - 1]))
                return std::fprintf(stderr, "gesture: cannot read %s\n", positional[i].c_str()), 1;
        EvalResult e;
        if (!Evaluate(std::vector<uint8_t>(bytes.begin(), bytes.end()), corpora, maxTime, likelihood, e, error))
            return std::fprintf(stderr, "gesture: %s\n", error.c_str()), 1;
        std::fputs(EvalText(e).c_str(), stdout);
        return 0;
    }
    if (action == "trace" && positional.size() == 3) {  // one labelled gesture, sample by sample
        std::string bytes;
        Corpus c;
        const size_t k = size_t(std::atoi(positional[2].c_str()));
        if (!ReadHostFile(positional[0], bytes) || !ReadStem(positional[1], c) || k >= c.labels.size()) return 1;
        lmOpenMemoryCallback([](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
        lmClassifier* cl = lmUnserializeClassifier(bytes.data(), int32_t(bytes.size()));
        lmSetDoIntermediateClassification(cl, true);
        lmAcc* acc = lmNewAcc(0);
        lmBeginClassify(acc, cl);
        const uint32_t from = c.labels[k].first > 60 ? c.labels[k].first - 60 : 0;
        const uint32_t to = std::min<uint32_t>(uint32_t(c.samples.size()), c.labels[k].last + 200);
        std::printf("label class %d, reports %u..%u\n", c.labels[k].classId, c.labels[k].first, c.labels[k].last);
        for (uint32_t i = from; i < to; ++i) {
            lmUpdate(acc, &c.samples[i]);
            int16_t final = -1;
            const bool active = lmActiveMotion(acc, &final);
            const int16_t bestGuess = lmGetBestGuessSoFarClassification(acc);
            int disabled = -1, elements = -1;
            if (auto* st = static_cast<lm::gaussianXMotionClassificationState*>(acc->classState)) {
                disabled = 0;
                for (auto d : st->arrayDisabled) disabled += d ? 1 : 0;
                elements = int(st->elementCount);
            }
            std::printf("%u mag %.3f active %d final %d best %d like %.3f dis %d el %d\n", i, Magnitude(c.samples[i]), active, final,
                        bestGuess, lmGetBestGuessSoFarClassificationLikelihoodForClass(acc, bestGuess), disabled, elements);
        }
        lmEndClassify(acc);
        lmClose();
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace corvalo::tools::gesture
