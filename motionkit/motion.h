#pragma once
// Recorded motion: samples as persistable objects, lists of them, a descriptive record, a
// motion with raw and averaged samples, a motion cut out of a longer recording, a set of
// motions with its class summaries, and a set of class ids.

#include <cstdint>
#include <utility>

#include "motionkit/archive.h"
#include "motionkit/errorEngine.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"
#include "motionkit/summarize.h"

namespace lm {

class motionSet;

class motionElement : public RuRode::persistable<motionElement>, public lmAccState {
public:
    motionElement() : lmAccState{0.0f, 0.0f, 0.0f} {}
    motionElement(const lmAccState& state) : lmAccState(state) {}
    motionElement(const motionElement& other) : RuRode::persistable<motionElement>(), lmAccState(other) {}
    motionElement& operator=(const motionElement& other) {
        static_cast<lmAccState&>(*this) = other;
        return *this;
    }
    motionElement& operator=(const lmAccState& state) {
        static_cast<lmAccState&>(*this) = state;
        return *this;
    }
    void persist(RuRode::archive& ar) override;  // "accX", "accY", "accZ"
    static const char* getTypeNameStatic() { return "motionElement"; }
};

class motionData : public RuRode::persistable<motionData, RuRode::consolePersistList<motionElement>> {
public:
    static const char* getTypeNameStatic() { return "motionData"; }
    virtual void push_back(const motionElement& element) { items.push_back(element); }
    size_t size() const { return items.size(); }
};

class metadata : public RuRode::persistable<metadata> {
public:
    metadata() = default;
    explicit metadata(const char* text) : name(text ? text : "") {}
    metadata(const metadata& other) : RuRode::persistable<metadata>(), name(other.name) {}  // no properties
    metadata& operator=(const metadata&) = delete;

    void persist(RuRode::archive& ar) override;  // "name"; "pm" from revision 39085
    static const char* getTypeNameStatic() { return "metadata"; }
    RuRode::kitString& getName() { return name; }
    const RuRode::kitString& getName() const { return name; }

    RuRode::kitString name;
    RuRode::propertyMap pm;
};

class motion : public RuRode::persistable<motion> {
public:
    static constexpr uint32_t maxMotionElements = 2500;
    static uint32_t counter;

    motion() : motion(nullptr, -1) {}
    explicit motion(int16_t classId) : motion(nullptr, classId) {}
    motion(const char* name, int16_t classId);
    motion(const motion& source, bool keepId);
    motion(const motion& source) : motion(source, false) {}
    motion& operator=(const motion& source);
    ~motion() override;

    void persist(RuRode::archive& ar) override;  // "graw", "gproc", "proc2RawMap", "md"
    static const char* getTypeNameStatic() { return "motion"; }

    static void copyData(motion& target, const motion& source);  // keeps the target's number
    static uint32_t allocateMotionID();
    void reSample();  // the averaged samples again from the first 2500 raw ones

    metadata* getMetadata() const { return md; }
    RuRode::consoleList<std::pair<const motionSet*, int32_t>>& getGroupIDs() { return groupIDs; }

    metadata* md = nullptr;  // owned
    motionData graw;
    motionData gproc;
    RuRode::consolePersistList<int32_t> proc2RawMap;
    int16_t classLabel;
    uint32_t motionID;
    RuRode::consoleList<std::pair<const motionSet*, int32_t>> groupIDs;
    int32_t controllerType = -1;
};

// The recording road of a tracker: one raw sample into a motion through its engine, and the
// engine's last run at the end of a recording. Samples past the limit are dropped.
void recordSample(motion& target, errorEngine& engine, const lmAccState& sample);
void finishRecording(motion& target, errorEngine& engine);

class embeddedMotion : public RuRode::persistable<embeddedMotion, motion> {
public:
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    class motionBounds : public RuRode::persistable<motionBounds> {
    public:
        motionBounds() = default;
        motionBounds(uint32_t start, uint32_t stop) : startIndex(start), stopIndex(stop) {}
        void persist(RuRode::archive& ar) override;  // "startIndex", "stopIndex"
        static const char* getTypeNameStatic() { return "motionBounds"; }
        uint32_t startIndex = 0;
        uint32_t stopIndex = 0;
    };

    embeddedMotion() : embeddedMotion(nullptr, -1) {}
    embeddedMotion(const char* name, int16_t classId) : persistable(name, classId) {}

    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "embeddedMotion"; }

    void setRawMotionStart(uint32_t index) { motionStart = index; }
    void setRawMotionEnd(uint32_t index) { motionEnd = index; }
    bool rawMotionStartIsSet() const { return motionStart != kUnset; }
    bool rawMotionEndIsSet() const { return motionEnd != kUnset; }

    uint32_t motionStart = kUnset;
    uint32_t motionEnd = kUnset;
    RuRode::consolePersistList<motionBounds> backgroundMotions;
};

// The motions of a set and its two class summaries. Motions a caller adds stay the caller's;
// the motions a load of the set created belong to the set and go with it.
class motionSet : public RuRode::persistable<motionSet> {
public:
    motionSet();
    ~motionSet() override;
    motionSet(const motionSet&) = delete;
    motionSet& operator=(const motionSet&) = delete;

    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "motionSet"; }

    virtual void push_back(motion* entry) { items.push_back(entry); }
    virtual void erase(size_t position);
    size_t size() const { return items.size(); }
    motion* operator[](size_t index) const { return items[index]; }

    RuRode::consoleList<motion*> items;
    summarize gsRawSummary;
    summarize gsProcSummary;
    metadata* md = nullptr;  // owned
    int32_t controllerType = -1;

private:
    void freeLoadedMotions();
    RuRode::consoleList<motion*> loadedMotions;
};

class classLabelSet {
public:
    RuRode::consoleList<uint16_t> labels;
};

}  // namespace lm
