#include "motionkit/motion.h"

#include <algorithm>

#include "motionkit/acc.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmInterface.h"

namespace lm {

namespace {
// Revisions at which the stored form of these classes changed.
constexpr uint32_t kSetControllerTypeRevision = 35398;
constexpr uint32_t kProcessedFormatRevision = 38000;  // this one and older: averaged samples are redone
constexpr uint32_t kBackgroundMotionsRevision = 38308;
constexpr uint32_t kPropertyMapRevision = 39085;
// The fewest bytes a pointer record takes: a marker and a type index.
constexpr uint32_t kPointerRecordMinimum = 5;

uint32_t revisionOf(RuRode::archive& ar) { return ar.getVersion().versionID; }
}  // namespace

uint32_t motion::counter = 0;

void motionElement::persist(RuRode::archive& ar) {
    ar.persist("accX", accX);
    ar.persist("accY", accY);
    ar.persist("accZ", accZ);
}

void metadata::persist(RuRode::archive& ar) {
    ar.persist("name", name);
    if (revisionOf(ar) >= kPropertyMapRevision) ar.persist("pm", pm);
}

uint32_t motion::allocateMotionID() {
    if (counter == 0xFFFFFFFFu) RuRode::consoleExceptionUtil::ignoref("Motion ID overflow.\n");
    return counter++;
}

motion::motion(const char* name, int16_t classId) : classLabel(classId), motionID(allocateMotionID()) {
    if (name) md = RuRode::kitNew<metadata>(name);
}

motion::motion(const motion& source, bool keepId)
    : RuRode::persistable<motion>(), classLabel(source.classLabel), motionID(keepId ? source.motionID : allocateMotionID()) {
    copyData(*this, source);
}

motion& motion::operator=(const motion& source) {
    if (this == &source) return *this;
    copyData(*this, source);
    motionID = allocateMotionID();
    return *this;
}

motion::~motion() { RuRode::kitDelete(md); }

void motion::copyData(motion& target, const motion& source) {
    if (&target == &source) return;
    target.graw.items = source.graw.items;
    target.gproc.items = source.gproc.items;
    target.proc2RawMap.items = source.proc2RawMap.items;
    target.classLabel = source.classLabel;
    RuRode::kitDelete(target.md);
    target.md = source.md ? RuRode::kitNew<metadata>(*source.md) : nullptr;
}

void motion::persist(RuRode::archive& ar) {
    ar.persist("graw", graw);
    ar.persist("gproc", gproc);
    ar.persist("proc2RawMap", proc2RawMap);
    ar.persistOwnedPointer("md", md);
    if (ar.isReading() && !ar.failed() && revisionOf(ar) <= kProcessedFormatRevision && md) {
        const char* name = md->getName().empty() ? "<unknown>" : md->getName().c_str();
        RuRode::ikPrintF("Warning: Converting motion with name '%s' to RidaZezi Pro data format.\n", name);
        reSample();
    }
}

void recordSample(motion& target, errorEngine& engine, const lmAccState& sample) {
    if (target.graw.size() >= motion::maxMotionElements) return;
    target.graw.push_back(sample);
    if (engine.write(sample, false)) {
        int32_t index = engine.lastIndex;
        engine.lastIndex = -1;
        target.gproc.push_back(engine.average);
        target.proc2RawMap.items.push_back(index);
    }
}

void finishRecording(motion& target, errorEngine& engine) {
    if (target.gproc.size() == 0) return;
    if (engine.write(lmAccState{0.0f, 0.0f, 0.0f}, true)) {
        int32_t index = engine.lastIndex;
        engine.lastIndex = -1;
        target.gproc.push_back(engine.average);
        target.proc2RawMap.items.push_back(index);
    }
}

void motion::reSample() {
    // The way a client records: a tracker of the kit records the raw samples again.
    lmAcc* tracker = lmNewAcc(controllerType);
    lmMotion* fresh = lmBeginRecording(tracker);
    if (!fresh) {
        lmDeleteAcc(tracker);
        return;
    }
    const size_t count = std::min(graw.items.size(), size_t(lmMaxUpdatesPerRecording));
    for (size_t i = 0; i < count; ++i) lmUpdate(tracker, &graw.items[i]);
    lmEndRecording(tracker);
    gproc.items.swap(fresh->gproc.items);
    proc2RawMap.items.swap(fresh->proc2RawMap.items);
    lmDeleteMotion(fresh);
    lmDeleteAcc(tracker);
}

void embeddedMotion::motionBounds::persist(RuRode::archive& ar) {
    ar.persist("startIndex", startIndex);
    ar.persist("stopIndex", stopIndex);
}

void embeddedMotion::persist(RuRode::archive& ar) {
    motion::persist(ar);
    ar.persist("motionStart", motionStart);
    ar.persist("motionEnd", motionEnd);
    if (revisionOf(ar) > kBackgroundMotionsRevision) ar.persist("backgroundMotions", backgroundMotions);
}

motionSet::motionSet() {
    gsRawSummary.setParent(this);
    gsProcSummary.setParent(this);
}

motionSet::~motionSet() {
    RuRode::kitDelete(md);
    freeLoadedMotions();
}

void motionSet::freeLoadedMotions() {
    for (motion* loaded : loadedMotions) RuRode::kitDelete(loaded);
    loadedMotions.clear();
}

void motionSet::erase(size_t position) {
    if (position < items.size()) items.erase(items.begin() + std::ptrdiff_t(position));
}

void motionSet::persist(RuRode::archive& ar) {
    int32_t count = int32_t(items.size());
    ar.persist("size", count);
    if (ar.isReading()) {
        freeLoadedMotions();
        items.clear();
        if (count < 0 || uint64_t(count) * kPointerRecordMinimum > ar.readLimit()) ar.fail();
        if (ar.failed()) count = 0;
        items.resize(size_t(count), nullptr);
    }
    for (int32_t i = 0; i < count && !ar.failed(); ++i) ar.persistOwnedPointer("data", items[size_t(i)]);
    if (ar.isReading()) {
        // Whatever the load put in the list is the set's own; a failed load drops the rest.
        for (motion* loaded : items)
            if (loaded) loadedMotions.push_back(loaded);
        if (ar.failed()) items.clear();
    }
    ar.persist("gsRawSummary", gsRawSummary);
    ar.persist("gsProcSummary", gsProcSummary);
    ar.persistOwnedPointer("md", md);
    if (revisionOf(ar) >= kSetControllerTypeRevision) ar.persist("controllerType", controllerType);
    else if (ar.isReading()) controllerType = -1;
    for (motion* entry : items)
        if (entry) entry->controllerType = controllerType;
    gsRawSummary.setParent(this);
    gsProcSummary.setParent(this);
    if (ar.isReading() && !ar.failed() && (!gsRawSummary.isConsistent() || !gsProcSummary.isConsistent())) ar.fail();
}

}  // namespace lm
