#include "motionkit/gaussianXMotionClassifier.h"

#include <algorithm>
#include <cmath>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/segmenter.h"
#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/gaussianXScratch.h"
#include "motionkit/kitMath.h"

namespace lm {

namespace {

constexpr uint32_t kClusterDiameterRevision = 39946;
constexpr float kMaxUpdatesPerFrame = 4.8f;
constexpr float kPruneFactor = 1.65f;
constexpr float kNearZero = 0.00001f;
constexpr float kZeroScore = 0.001f;      // a score near zero counts as this
constexpr float kStartRatio = 5.0f;       // the running minimum ratio before any acceptance
constexpr float kAcceptedShape = 0.25f;   // a = s / (1 - 0.25 r^2)
constexpr float kSmoothNew = 0.75f;
constexpr float kSmoothPrevious = 0.25f;
constexpr float kDecayBest = 0.9f;
constexpr float kDecayOther = 0.25f;
constexpr float kRiseNew = 0.85f;
constexpr float kRisePrevious = 0.15f;

bool nearZero(float x) { return std::fabs(x) <= kNearZero; }

}  // namespace

void classificationScoreSingleClass(const RuRode::consoleList<std::pair<float, bool>>& scores, int32_t N,
                                    float threshold, float& F, int32_t& wrong, int32_t& right) {
    for (const auto& [score, ofClass] : scores) {
        if (!(score <= threshold)) break;
        if (ofClass) ++right;
        else ++wrong;
    }
    F = 100.0f * float(right - wrong) / float(N);
}

gaussianXMotionClassifier::gaussianXMotionClassifier() { setIsTunable(true); }

gaussianXMotionClassifier::~gaussianXMotionClassifier() {
    for (motion* array : arrays.items) RuRode::kitDelete(array);
    arrays.items.clear();
}

void gaussianXMotionClassifier::persist(RuRode::archive& ar) {
    ar.persist("@motionClassifier", static_cast<motionClassifier&>(*this));
    ar.persist("arrays", arrays);
    ar.persist("arrayValidScores", arrayValidScores);
    ar.persist("scaledArrayValidScores", scaledArrayValidScores);
    ar.persist("classSummaries", classSummaries);
    ar.persist("allowRejectionByValidScores", allowRejectionByValidScores);
    ar.persist("nonUserArrayCount", nonUserArrayCount);
    ar.persist("userArrays", userArrays);
    if (ar.getVersion().versionID >= kClusterDiameterRevision) ar.persist("meanClusterDiameter", meanClusterDiameter);

    // The motions do not store their class: the ids travel beside them.
    scratchUse use(scratch::classIDsBusy);
    RuRode::consolePersistList<int16_t>& ids = scratch::classIDs();
    ids.items.clear();
    if (ar.isWriting())
        for (size_t i = 0; i < arrays.items.size(); ++i) ids.items.push_back(arrayClass(i));
    ar.persist("classIDs", ids);
    if (ar.isReading()) {
        const size_t common = std::min(ids.items.size(), arrays.items.size());
        for (size_t i = 0; i < common; ++i)
            if (arrays.items[i]) arrays.items[i]->classLabel = ids.items[i];
        mClassIDsMatched = ids.items.size() == arrays.items.size();
    }
    ids.items.clear();
}

int16_t gaussianXMotionClassifier::arrayClass(size_t index) const {
    const motion* array = index < arrays.items.size() ? arrays.items[index] : nullptr;
    return array ? array->classLabel : lmUndeterminedClass;
}

bool gaussianXMotionClassifier::validate() const {
    const size_t n = arrays.items.size();
    const int32_t m = classCount();
    if (m <= 0) return false;
    if (baseSeg && !baseSeg->validate(*this)) return false;
    if (!mClassIDsMatched) return false;
    if (arrayValidScores.items.size() != n || scaledArrayValidScores.items.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const motion* array = arrays.items[i];
        if (!array || array->gproc.size() == 0) return false;
        if (array->classLabel < 0 || array->classLabel >= m) return false;
        for (float threshold : {arrayValidScores.items[i], scaledArrayValidScores.items[i]})
            if (!std::isfinite(threshold) || threshold < 0.0f) return false;
    }
    if (nonUserArrayCount < 0 || size_t(nonUserArrayCount) > n) return false;
    // No user arrays at all, or one list per class of distinct indexes past the trained arrays.
    if (!userArrays.items.empty() && userArrays.items.size() != size_t(m)) return false;
    RuRode::consoleList<uint8_t> seen(n, 0);
    for (const auto& list : userArrays.items) {
        for (int32_t index : list.items) {
            if (index < nonUserArrayCount || size_t(index) >= n || seen[size_t(index)]) return false;
            seen[size_t(index)] = 1;
        }
    }
    return true;
}

gaussianXMotionClassificationState* gaussianXMotionClassifier::gaussianState(motionClassificationState* state) {
    return static_cast<gaussianXMotionClassificationState*>(state);
}

gaussianXMotionClassificationState* gaussianXMotionClassifier::readyState(motionClassificationState* state) const {
    gaussianXMotionClassificationState* s = gaussianState(state);
    if (s && s->confidencesStale) calcClassConfidences(s, -1);
    return s;
}

int32_t gaussianXMotionClassifier::getProcessingLimit() const {
    return 1 + int32_t(float(arrays.items.size()) / kMaxUpdatesPerFrame);
}

void gaussianXMotionClassifier::calcClassConfidences(motionClassificationState* state, int32_t) const {
    gaussianXMotionClassificationState* s = gaussianState(state);
    if (!s) return;
    const size_t m = size_t(std::max(classCount(), 0));
    const size_t K = m + 1;
    // A state reset for another class count is left alone rather than read past its lists.
    if (s->confidences.size() != K || s->previousConfidences.size() != K || s->bestArrayOfClass.size() != K ||
        s->acceptedArrays.size() != m)
        return;
    auto& conf = s->confidences;
    auto& best = s->bestArrayOfClass;

    // 1. Save and clear.
    for (size_t k = 0; k < K; ++k) {
        s->previousConfidences[k] = conf[k];
        conf[k] = kNoValue;
        best[k] = -1;
    }
    for (auto& accepted : s->acceptedArrays) accepted.clear();
    const int16_t previousBest = s->bestClass;
    s->bestClass = lmUndeterminedClass;
    float rho = kStartRatio;

    // 2. Every enabled array against its class.
    const size_t n = std::min({arrays.items.size(), s->arrayDisabled.size(), scaledArrayValidScores.items.size()});
    const float T = float(s->elementCount);
    bool anyEnabled = false;
    bool anyAccepted = false;
    for (size_t i = 0; i < n; ++i) {
        if (s->arrayDisabled[i]) continue;
        anyEnabled = true;
        const int16_t c = arrayClass(i);
        if (c < 0 || size_t(c) >= m) continue;
        float score = s->getIncrementalGaussianScores(uint32_t(i), -1);
        if (nearZero(score)) score = kZeroScore;
        if (score < conf[size_t(c)] && best[size_t(c)] < 0) {
            conf[size_t(c)] = score;
            best[size_t(c)] = -2 - int32_t(i);  // the best of a class that nothing accepts yet
        }
        const float threshold = scaledArrayValidScores.items[i];
        if (score < threshold) {
            float r = score / threshold;
            const float a = score / (1.0f - kAcceptedShape * r * r);
            if (a < conf[size_t(c)] || best[size_t(c)] < 0) {
                conf[size_t(c)] = a;
                best[size_t(c)] = int32_t(i);
            }
            s->acceptedArrays[size_t(c)].push_back({int32_t(i), a});
            anyAccepted = true;
            const float L = float(arrays.items[i]->gproc.size());
            const float q = T / L;
            if (q < 1.0f) r /= kitSqrt(q);
            rho = std::min(rho, r);
        }
    }

    // 3. Nothing left to compare with.
    if (!anyEnabled) {
        for (size_t c = 0; c < m; ++c) conf[c] = 0.0f;
        conf[m] = 1.0f;
        s->confidencesStale = false;
        return;
    }

    // 4. Classes that no array accepts: no confidence, the plain best array index again.
    for (size_t c = 0; c < K; ++c) {
        if (best[c] < -1) {
            conf[c] = kNoValue;
            best[c] = -2 - best[c];
        }
    }

    if (!anyAccepted) {
        // 5. Decay: the previous best keeps most of its share.
        for (size_t c = 0; c < m; ++c) {
            if (motionClassIsMasked(int16_t(c))) conf[c] = 0.0f;
            else conf[c] = (int16_t(c) == previousBest ? kDecayBest : kDecayOther) * s->previousConfidences[c];
        }
        conf[m] = s->previousConfidences[m];
        float sum = 0.0f;
        for (size_t k = 0; k < K; ++k) sum += conf[k];
        if (sum > 0.0f)
            for (size_t k = 0; k < K; ++k) conf[k] /= sum;
    } else {
        // 6. The undetermined share from the best ratio, the rest by inverse score, smoothed.
        const float g = rho > 1.0f ? rho - 1.0f : 5.0f * (1.0f - 1.0f / rho);
        const float u = float(1.0 / (1.0 + std::exp(-double(g))));
        conf[m] = u;
        float sum = 0.0f;
        for (size_t c = 0; c < m; ++c) {
            conf[c] = conf[c] == kNoValue ? 0.0f : 1.0f / conf[c];
            sum += conf[c];
        }
        for (size_t c = 0; c < m; ++c) conf[c] = conf[c] * (1.0f - u) / sum;
        for (size_t k = 0; k < K; ++k) conf[k] = kSmoothNew * conf[k] + kSmoothPrevious * s->previousConfidences[k];
    }

    // 7. The best class: strictly larger wins, so ties keep the lower index.
    float top = 0.0f;
    int16_t topClass = lmUndeterminedClass;
    for (size_t c = 0; c < m; ++c) {
        if (conf[c] > top) {
            top = conf[c];
            topClass = int16_t(c);
        }
    }
    s->bestClass = nearZero(top) ? lmUndeterminedClass : topClass;
    s->confidencesStale = false;
}

int16_t gaussianXMotionClassifier::getBestGuessSoFarClassification(motionClassificationState* state,
                                                                   int32_t) const {
    gaussianXMotionClassificationState* s = readyState(state);
    return s ? s->bestClass : lmUndeterminedClass;
}

const RuRode::consoleList<float>* gaussianXMotionClassifier::getClassScores(motionClassificationState* state) const {
    gaussianXMotionClassificationState* s = readyState(state);
    return s ? &s->confidences : nullptr;
}

float gaussianXMotionClassifier::getClassScore(motionClassificationState* state, int16_t classId) const {
    gaussianXMotionClassificationState* s = readyState(state);
    if (!s || classId < lmUndeterminedClass || classId >= classCount()) return 0.0f;
    const size_t k = classId == lmUndeterminedClass ? s->confidences.size() - 1 : size_t(classId);
    return k < s->confidences.size() ? s->confidences[k] : 0.0f;
}

float gaussianXMotionClassifier::getClassScoreFull(motionClassificationState* state, int16_t classId) const {
    gaussianXMotionClassificationState* s = readyState(state);
    if (!s || !classIdInRange(classId) || size_t(classId) >= s->bestArrayOfClass.size()) return 0.0f;
    const int32_t a = s->bestArrayOfClass[size_t(classId)];
    if (a < 0 || size_t(a) >= s->columns.size() || s->columns[size_t(a)].empty() ||
        size_t(a) >= scaledArrayValidScores.items.size())
        return 0.0f;
    const float threshold = scaledArrayValidScores.items[size_t(a)];
    if (!(threshold > 0.0f)) return 0.0f;  // slack 0: nothing fits
    return std::max(0.0f, 1.0f - s->columns[size_t(a)].back() / threshold);
}

float gaussianXMotionClassifier::getClassScoreMin(motionClassificationState* state, int16_t classId) const {
    gaussianXMotionClassificationState* s = readyState(state);
    if (!s || !classIdInRange(classId) || size_t(classId) >= s->bestArrayOfClass.size()) return 0.0f;
    const int32_t a = s->bestArrayOfClass[size_t(classId)];
    if (a < 0 || size_t(a) >= s->columns.size() || size_t(a) >= s->bestEndIndex.size() ||
        size_t(a) >= scaledArrayValidScores.items.size())
        return 0.0f;
    const float threshold = scaledArrayValidScores.items[size_t(a)];
    if (!(threshold > 0.0f)) return 0.0f;
    const auto& column = s->columns[size_t(a)];
    const int32_t end = s->bestEndIndex[size_t(a)] + 1;
    const float E = float(end);
    const float T = float(s->elementCount);
    float score = kNoValue;
    if (end > 0 && size_t(end) <= column.size() && s->elementCount > 0 && column[size_t(end) - 1] != kNoValue) {
        score = column[size_t(end) - 1] / kitSqrt(E * E + T * T);
        if (T > E) {
            const float shortfall = 1.0f - E / T;
            score += shortfall * shortfall;
        }
    }
    return std::max(0.0f, 1.0f - score / threshold);
}

float gaussianXMotionClassifier::getClassTime(motionClassificationState* state, int16_t classId) const {
    gaussianXMotionClassificationState* s = gaussianState(state);
    if (!s || !classIdInRange(classId) || size_t(classId) >= s->classTimes.size()) return 0.0f;
    const size_t c = size_t(classId);
    float& time = s->classTimes[c];
    uint32_t& stamp = s->classTimeStamps[c];
    const uint32_t t = s->elementCount;
    if (t <= 1) {
        time = 0.0f;
        stamp = t;
        return 0.0f;
    }
    readyState(s);
    if (stamp == t) return time;
    const float T = float(t);
    const auto& accepted = s->acceptedArrays[c];
    if (accepted.empty()) {
        // Without acceptances the progress only rises.
        const int32_t a = s->bestArrayOfClass[c];
        if (a < 0 || size_t(a) >= arrays.items.size()) return time;
        const float L = float(arrays.items[size_t(a)]->gproc.size());
        const float p = T < L ? T / L : 1.0f;
        if (time < p) time = kRiseNew * p + kRisePrevious * time;
        stamp = t;
        return time;
    }
    const size_t k = accepted.size();
    float sum = 0.0f;
    for (size_t j = 0; j < k; ++j) {
        sum += accepted[j].second;
        const float L = float(arrays.items[size_t(accepted[j].first)]->gproc.size());
        s->progressScratch[j] = T < L ? (T - 1.0f) / (L - 1.0f) : 1.0f;
    }
    float W = 0.0f;
    for (size_t j = 0; j < k; ++j) {
        float w = 1.0f;
        if (!nearZero(sum) && k != 1) {
            const float share = 1.0f - accepted[j].second / sum;
            w = share * share;
        }
        s->weightScratch[j] = w;
        W += w;
    }
    float progress = 0.0f;
    for (size_t j = 0; j < k; ++j) progress += s->weightScratch[j] / W * s->progressScratch[j];
    time = std::min(progress, 1.0f);
    stamp = t;
    return time;
}

int16_t gaussianXMotionClassifier::classify(motionClassificationState* state) const {
    return classifyByScoring(state, true);
}

float gaussianXMotionClassifier::meanDiameterOf(int16_t classId) const {
    auto found = meanClusterDiameter.entries.find(classId);
    return found == meanClusterDiameter.entries.end() ? 0.0f : found->second;
}

int16_t gaussianXMotionClassifier::classifyByScoring(motionClassificationState* state, bool allArrays) const {
    gaussianXMotionClassificationState* s = gaussianState(state);
    if (!s) return lmUndeterminedClass;
    gaussianXMotionAccuracyCalculator* accuracy = nullptr;
    if (getCalcMotionAccuracy()) {
        RuRode::kitDelete(s->accuracyCalculator);
        accuracy = RuRode::kitNew<gaussianXMotionAccuracyCalculator>();
        s->accuracyCalculator = accuracy;
    }
    size_t candidates = allArrays ? arrays.items.size() : size_t(std::max(nonUserArrayCount, 0));
    candidates = std::min({candidates, arrays.items.size(), s->arrayDisabled.size(), scaledArrayValidScores.items.size()});
    float nearest = kNoValue;
    int32_t nearestIndex = -1;
    float accepting = kNoValue;
    int32_t acceptingIndex = -1;
    for (size_t i = 0; i < candidates; ++i) {
        if (s->arrayDisabled[i]) continue;
        const float score = s->getCurrentNormalizedGaussianScore(uint32_t(i));
        // Strict comparisons: on equal scores the lower index stays.
        if (score < nearest) {
            nearest = score;
            nearestIndex = int32_t(i);
        }
        if (score < accepting && score < scaledArrayValidScores.items[i]) {
            accepting = score;
            acceptingIndex = int32_t(i);
        }
        if (accuracy) {
            const int16_t c = arrayClass(i);
            accuracy->arrayInfos.push_back({c, meanDiameterOf(c), scaledArrayValidScores.items[i], score});
        }
    }
    lastBestArray = acceptingIndex;
    lastBestScore = accepting;
    lastSampleCount = int32_t(s->elementCount);
    if (acceptingIndex >= 0) return arrayClass(size_t(acceptingIndex));
    if (!allowRejectionByValidScores && nearestIndex >= 0) return arrayClass(size_t(nearestIndex));
    return lmUndeterminedClass;
}

void gaussianXMotionClassifier::addArray(const motion& source, int16_t classId, float validScore, float factor,
                                         int32_t, int32_t) {
    motion* copy = RuRode::kitNew<motion>(source);
    if (!copy) return;  // the heap refused: no array rather than half of one
    copy->classLabel = classId;
    arrays.items.push_back(copy);
    arrayValidScores.items.push_back(validScore);
    scaledArrayValidScores.items.push_back(factor * validScore);
    ++nonUserArrayCount;
}

void gaussianXMotionClassifier::deleteArray(int32_t index) {
    if (index < 0 || size_t(index) >= arrays.items.size()) return;
    if (index < nonUserArrayCount) --nonUserArrayCount;
    RuRode::kitDelete(arrays.items[size_t(index)]);
    arrays.items.erase(arrays.items.begin() + index);
    if (size_t(index) < arrayValidScores.items.size())
        arrayValidScores.items.erase(arrayValidScores.items.begin() + index);
    if (size_t(index) < scaledArrayValidScores.items.size())
        scaledArrayValidScores.items.erase(scaledArrayValidScores.items.begin() + index);
}

float gaussianXMotionClassifier::calcGaussianScores(const motion& tmpl, const motion& input) const {
    if (tmpl.gproc.size() == 0 || input.gproc.size() == 0) return kNoValue;
    // A masked class would leave the template out of the alignment: there is no score to read.
    if (motionClassIsMasked(tmpl.classLabel)) return kNoValue;
    scratchUse use(scratch::itemTypesBusy);
    RuRode::consolePersistList<motion*>& single = scratch::itemTypes();
    single.items.assign(1, const_cast<motion*>(&tmpl));
    // The states read the arrays through this list, so swapping its contents swaps theirs.
    auto& own = const_cast<gaussianXMotionClassifier*>(this)->arrays.items;
    own.swap(single.items);
    float result = kNoValue;
    if (motionClassificationState* state = allocateState()) {
        for (const motionElement& sample : input.gproc.items) processElement(state, sample, true);
        result = gaussianState(state)->getCurrentNormalizedGaussianScore(0);
        freeState(state);
    }
    own.swap(single.items);
    single.items.clear();
    return result;
}

// Tables.

gaussianXWithTablesMotionClassifier::~gaussianXWithTablesMotionClassifier() {
    for (RuRode::matrixDynamic<float>* table : arrayPointTables.items) RuRode::kitDelete(table);
    arrayPointTables.items.clear();
}

void gaussianXWithTablesMotionClassifier::persist(RuRode::archive& ar) {
    gaussianXMotionClassifier::persist(ar);
    ar.persist("arrayPointTables", arrayPointTables);
}

bool gaussianXWithTablesMotionClassifier::validate() const {
    if (!gaussianXMotionClassifier::validate()) return false;
    if (arrayPointTables.items.size() != arrays.items.size()) return false;
    for (size_t i = 0; i < arrays.items.size(); ++i) {
        const RuRode::matrixDynamic<float>* table = arrayPointTables.items[i];
        if (!table || table->getColCount() != 3 || size_t(table->getRowCount()) != arrays.items[i]->gproc.size())
            return false;
    }
    return true;
}

void gaussianXWithTablesMotionClassifier::addArray(const motion& source, int16_t classId, float validScore,
                                                   float factor, int32_t a, int32_t b) {
    const size_t before = arrays.items.size();
    gaussianXMotionClassifier::addArray(source, classId, validScore, factor, a, b);
    if (arrays.items.size() > before) addTableInfo(*arrays.items.back());
}

void gaussianXWithTablesMotionClassifier::deleteArray(int32_t index) {
    const bool inRange = index >= 0 && size_t(index) < arrays.items.size();
    gaussianXMotionClassifier::deleteArray(index);
    if (!inRange || size_t(index) >= arrayPointTables.items.size()) return;
    RuRode::kitDelete(arrayPointTables.items[size_t(index)]);
    arrayPointTables.items.erase(arrayPointTables.items.begin() + index);
}

void gaussianXWithTablesMotionClassifier::addTableInfo(const motion& array) {
    auto* table = RuRode::kitNew<RuRode::matrixDynamic<float>>();
    if (motionClassificationState* state = allocateState()) {
        calcTableInfo(array, state, *table);
        freeState(state);
    }
    arrayPointTables.items.push_back(table);
}

void gaussianXWithTablesMotionClassifier::calcTableInfo(const motion& array, motionClassificationState* state,
                                                        RuRode::matrixDynamic<float>& table) const {
    const int32_t L = int32_t(array.gproc.size());
    table.setRowColCount(L, 3);
    table.set(0.0f);
    scoreFunctionBase* policy = state ? gaussianState(state)->scoreFunction : nullptr;
    if (!policy) return;
    for (int32_t j = 0; j < L; ++j) policy->motionLeftColumnZ(array.gproc.items[size_t(j)], uint32_t(j), &table.at(j, 0));
}

float gaussianXWithTablesMotionClassifier::calcGaussianScores(const motion& tmpl, const motion& input) const {
    if (tmpl.gproc.size() == 0 || input.gproc.size() == 0) return kNoValue;
    if (motionClassificationState* state = allocateState()) {
        calcTableInfo(tmpl, state, mScratchTable);
        freeState(state);
    }
    auto& tables = const_cast<gaussianXWithTablesMotionClassifier*>(this)->arrayPointTables.items;
    mScratchTables.assign(1, &mScratchTable);
    tables.swap(mScratchTables);
    const float result = gaussianXMotionClassifier::calcGaussianScores(tmpl, input);
    tables.swap(mScratchTables);
    mScratchTables.clear();
    return result;
}

// The per-sample update of each policy.

template <class T> motionClassificationState* gaussianXMotionClassifierImpl<T>::newState() const {
    return RuRode::kitNew<gaussianXMotionClassificationState>(this, &this->arrays.items, RuRode::kitNew<T>());
}

template <class T>
bool gaussianXMotionClassifierImpl<T>::processElement(motionClassificationState* state, const motionElement& sample,
                                                      bool noPrune) const {
    int32_t cursor = 0;
    int32_t budget = -1;
    return processElement(state, sample, cursor, budget, noPrune);
}

template <class T>
bool gaussianXMotionClassifierImpl<T>::processElement(motionClassificationState* state, const motionElement& sample,
                                                      int32_t& arrayCursor, int32_t& budget, bool noPrune) const {
    gaussianXMotionClassificationState* s = this->gaussianState(state);
    if (!s) return true;
    const bool unlimited = budget <= 0;
    if (s->confidencesStale && !unlimited) {
        // This call's work goes to the confidences; the sample stays pending.
        this->calcClassConfidences(s, -1);
        budget = 0;
        return false;
    }
    if (!s->scoreFunction) s->scoreFunction = RuRode::kitNew<T>();
    const int32_t n = int32_t(this->arrays.items.size());
    arrayCursor = std::clamp(arrayCursor, 0, n);
    while ((unlimited || budget > 0) && arrayCursor != n) {
        const size_t i = size_t(arrayCursor);
        if (i < s->arrayDisabled.size() && !s->arrayDisabled[i]) {
            updateColumn(*s, i, sample, noPrune);
            --budget;
        }
        ++arrayCursor;
    }
    if (arrayCursor != n) return false;
    ++s->elementCount;
    if (this->getDoIntermediate()) s->confidencesStale = true;
    return true;
}

template <class T>
void gaussianXMotionClassifierImpl<T>::updateColumn(gaussianXMotionClassificationState& state, size_t i,
                                                    const motionElement& sample, bool noPrune) const {
    const motion* array = this->arrays.items[i];
    // The threshold is needed only to prune: a template swapped in for scoring has none of its own.
    if (!array || i >= state.columns.size() || i >= state.bestEndIndex.size()) return;
    const bool hasThreshold = i < this->scaledArrayValidScores.items.size();
    if (!noPrune && !hasThreshold) return;
    const auto& tmpl = array->gproc.items;
    auto& D = state.columns[i];
    const size_t L = tmpl.size();
    if (L == 0 || D.size() != L) return;  // a state not reset for these arrays
    const uint32_t t = state.elementCount;
    T& policy = *static_cast<T*>(state.scoreFunction);

    static constexpr float kNoTrend[3] = {0.0f, 0.0f, 0.0f};
    const float* rows = nullptr;
    if constexpr (std::is_same_v<T, fancyGaussianScore>) {
        policy.updateInputTrend(sample, t);  // once per input sample, however many arrays
        const RuRode::matrixDynamic<float>* table =
            i < this->arrayPointTables.items.size() ? this->arrayPointTables.items[i] : nullptr;
        if (table && table->getColCount() == 3 && size_t(table->getRowCount()) == L) rows = table->getData();
    } else {
        policy.updateMotionLeftColumnZ(sample, t);
    }
    const auto cost = [&](size_t j) {
        if constexpr (std::is_same_v<T, fancyGaussianScore>)
            return fancyGaussianScore::localDistance(tmpl[j], sample, rows ? rows + 3 * j : kNoTrend, policy.getTrend());
        else
            return scoreByValue::localDistance(tmpl[j], sample);
    };

    if (t == 0) {
        // The first sample can only have come from the template's start.
        D[0] = cost(0);
        for (size_t j = 1; j < L; ++j) D[j] = std::min(D[j - 1] + cost(j), kNoValue);
        state.bestEndIndex[i] = 0;
        return;
    }
    const float bound = noPrune ? 0.0f : kPruneFactor * this->scaledArrayValidScores.items[i] * float(L);
    float previousOld = D[0];  // D(t-1, j-1) for the next cell
    D[0] = std::min(D[0] + cost(0), kNoValue);
    float smallest = D[0];
    int32_t at = 0;
    for (size_t j = 1; j < L; ++j) {
        const float old = D[j];
        float predecessor = old;
        if (previousOld < predecessor) predecessor = previousOld;
        if (D[j - 1] < predecessor) predecessor = D[j - 1];
        previousOld = old;
        if (predecessor > bound && bound > 0.0f) D[j] = kNoValue;  // too costly to follow
        else D[j] = std::min(predecessor + cost(j), kNoValue);
        if (D[j] < smallest) {
            smallest = D[j];
            at = int32_t(j);
        }
    }
    if (!noPrune && smallest > bound) {
        D[L - 1] = kNoValue;
        state.arrayDisabled[i] = 1;  // for the rest of this motion
    }
    state.bestEndIndex[i] = at;
}

template class gaussianXMotionClassifierImpl<fancyGaussianScore>;
template class gaussianXMotionClassifierImpl<scoreByValue>;

}  // namespace lm
