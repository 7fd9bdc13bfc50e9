#pragma once
// `corvalo-tool gesture`: synthetic buttonless gestures, a classifier trained on them, and the
// recogniser's rates over labelled scripts.
//
//   gesture synth SHAPES OUT --seed S --per-class N [--amp A --dur D --tilt T --noise N --rest R0,R1]
//                 [--negative SECONDS]
//       writes OUT.script (a controller script, one `acc` triple per 5 ms report) and OUT.labels
//       (one line per gesture: class id, first and last report). With --negative the script holds
//       no gestures: rest, slow tilts, sway and shakes for that many seconds.
//   gesture train SHAPES STEM... --out FILE.lmc [--values FILE.txt] [--shakes STEM]...
//       (STEM.script with STEM.labels) a script without labels (a negative one) only validates;
//       --values writes the recogniser's five vault values; each --shakes script (a negative one)
//       gives its stretches outside the start band to one more class after the gestures, which
//       the recogniser never reports
//   gesture eval LMC STEM...                        the confusion matrix and rates

#include <cstdint>
#include <string>
#include <vector>

#include "motionkit/errorEngine.h"

namespace corvalo::tools::gesture {

struct Phase {
    enum Kind { kPitch, kRoll, kYaw } kind;
    int sign;   // +1 up / right, -1 down / left
    int lobes;  // yaw only
};

struct Shape {
    std::string name;
    std::vector<Phase> phases;
};

// False with `error` ("line N: ...") when the text is wrong.
bool ParseShapes(const std::string& text, std::vector<Shape>& shapes, std::string& error);

struct Spreads {
    float amp = 0.20f;    // amplitude and duration vary by up to this share either way
    float dur = 0.20f;
    float tilt = 20.0f;   // rest orientation, degrees
    float noise = 0.05f;  // g
    float rest0 = 0.5f, rest1 = 1.0f;  // seconds between gestures
};

struct Label {
    int32_t classId;
    uint32_t first, last;  // report indexes, inclusive
};

struct Corpus {
    std::vector<lmAccState> samples;
    std::vector<Label> labels;
};

constexpr float kReportSeconds = 0.005f;
constexpr float kClampG = 3.4f;

Corpus Synthesize(const std::vector<Shape>& shapes, uint64_t seed, int perClass, const Spreads& spreads);
Corpus SynthesizeNegative(uint64_t seed, float seconds, const Spreads& spreads);

std::string ScriptText(const Corpus& corpus);
std::string LabelText(const Corpus& corpus);
bool ParseScript(const std::string& text, std::vector<lmAccState>& samples);
bool ParseLabels(const std::string& text, std::vector<Label>& labels);

// The kit's own score of each example against each other (row: template, column: input), as the
// classifier scores a motion against one array; the diagonal is left out (the largest float).
// The kit may be open or closed.
class ScoreTable {
public:
    explicit ScoreTable(const std::vector<const std::vector<lmAccState>*>& examples);
    float operator()(size_t tmpl, size_t input) const { return mScores[tmpl * mN + input]; }

private:
    size_t mN;
    std::vector<float> mScores;
};

struct TrainResult {
    std::vector<uint8_t> file;
    float likelihoodThreshold = 0.0f;
    float maxGestureTime = 0.0f;
    float startBand = 0.0f, beta = 0.0f;  // the segmenter's values
    float threshold = 0.0f;               // the factor on every array's trained threshold
    int countThreshold = 0;
    std::vector<float> alpha;  // per class, the shake class last when there is one
    int gestures = 0, firstRight = 0, firstWrong = 0, finalRight = 0, extra = 0;  // on the validation split
};
// The name of the class trained from `shakes` (scripts without gestures), after the shapes' own.
constexpr char kShakeClassName[] = "Shake";
// The kit may be open or closed. False with `error` when nothing could be built. Without shakes the
// classifier holds the shapes' classes only.
bool Train(const std::vector<Shape>& shapes, const std::vector<Corpus>& corpora, const std::vector<Corpus>& shakes,
           TrainResult& out, std::string& error);

// The five recogniser values for the vault, one `FIELD = VALUE` line each.
std::string VaultValues(const TrainResult& result);

struct EvalResult {
    int classes = 0;
    std::vector<int> confusion;  // first reports: classes x (classes + 1), the last column for none
    int gestures = 0, firstRight = 0, firstWrong = 0, finalRight = 0, extra = 0, motions = 0;
};
// Plays the scripts through the recogniser's native path with the real kit (opened and closed here).
bool Evaluate(const std::vector<uint8_t>& lmc, const std::vector<Corpus>& corpora, float maxTime, float likelihood,
              EvalResult& out, std::string& error);
std::string EvalText(const EvalResult& result);

int RunGesture(int argc, const char* const* argv);

}  // namespace corvalo::tools::gesture
