#pragma once
// The engine's records and internal routines, shared by its sources and its tests.

#include <cstdint>

#include "melvane/Melvane.h"
#include "ztcore/Endian.h"

namespace Melvane {

// Field `width` bits wide starting `from` bits below the most significant bit of `word`.
constexpr uint32_t Field(uint32_t word, uint32_t from, uint32_t width) {
    return (word >> (32u - from - width)) & (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u));
}
constexpr int32_t SignedField(uint32_t word, uint32_t from, uint32_t width) {
    const uint32_t v = Field(word, from, width);
    const uint32_t sign = 1u << (width - 1u);
    return int32_t(v ^ sign) - int32_t(sign);
}
constexpr uint32_t WithField(uint32_t word, uint32_t from, uint32_t width, uint32_t value) {
    const uint32_t shift = 32u - from - width;
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
    return (word & ~mask) | ((value << shift) & mask);
}

// The map's header, read in place.
struct MELVANEHEADER {
    char id[4];
    uint8_t majorRev, minorRev, release, prerelease;
    be<uint16_t> saveIncrement, generateID;
    uint8_t projectID, numtracks, numsections, numevents, numrouters, numnamedvars;
    be<uint16_t> numnodes;
    be<uint32_t> nodeoffsets, nodedata, eventoffsets, eventdata, namedvars, noderouters, trackoffsets, trackinfos,
        sampleoffsets, mapfilelen;
    be<uint32_t> v40reserve[3];
};
static_assert(sizeof(MELVANEHEADER) == kHeaderBytes);

struct MELVANENODE {
    be<uint32_t> w[4];
    int32_t index() const { return SignedField(w[0], 0, 16); }
    uint32_t trackID() const { return Field(w[0], 16, 5); }
    uint32_t sectionID() const { return Field(w[0], 21, 6); }
    int32_t repeat() const { return SignedField(w[0], 27, 5); }
    uint32_t routerID() const { return Field(w[1], 0, 12); }
    uint32_t numbranches() const { return Field(w[1], 12, 5); }
    uint32_t controller() const { return Field(w[1], 17, 3); }
    uint32_t beats() const { return Field(w[1], 20, 4); }
    uint32_t bars() const { return Field(w[1], 24, 8); }
    uint32_t partID() const { return Field(w[2], 0, 16); }
    uint32_t notes() const { return Field(w[2], 24, 4); }
    uint32_t synch() const { return Field(w[2], 28, 2); }
    bool channelbranching() const { return Field(w[2], 30, 1) != 0; }
    uint32_t extra() const { return w[3]; }
    bool forcesynch() const { return Field(w[3], 0, 1) != 0; }
    bool playbeats() const { return Field(w[3], 1, 1) != 0; }
    uint32_t eventID() const { return Field(w[3], 0, 24); }
    uint32_t channelset() const { return Field(w[3], 24, 4); }
};
static_assert(sizeof(MELVANENODE) == 16);

struct MELVANEBRANCH {
    int8_t controlmin, controlmax;
    be<uint16_t> dstnode;
};
static_assert(sizeof(MELVANEBRANCH) == 4);

struct MELVANEACTION {
    be<uint32_t> track, w1, act;
    uint32_t type() const { return Field(w1, 8, 7); }
    bool done() const { return Field(w1, 15, 1) != 0; }
    void setdone(bool d) { w1 = WithField(w1, 15, 1, d ? 1 : 0); }
    uint32_t leftvaluetype() const { return Field(w1, 16, 2); }
    uint32_t rightvaluetype() const { return Field(w1, 18, 2); }
    uint32_t assess() const { return Field(w1, 20, 3); }
    uint32_t comparison() const { return Field(w1, 23, 3); }
    uint32_t indent() const { return Field(w1, 26, 3); }
    void setindent(uint32_t i) { w1 = WithField(w1, 26, 3, i & 7u); }
};
static_assert(sizeof(MELVANEACTION) == 12);

struct MELVANEEVENT {
    be<uint32_t> queued, expiry, lastact, w3, w4;
    uint32_t eventID() const { return Field(w3, 0, 24); }
    uint32_t numactions() const { return Field(w3, 24, 8); }
    void setnumactions(uint32_t n) { w3 = WithField(w3, 24, 8, n); }
    uint32_t currentaction() const { return Field(w4, 0, 8); }
    void setcurrentaction(uint32_t n) { w4 = WithField(w4, 0, 8, n); }
    int32_t priority() const { return SignedField(w4, 12, 4); }
    void setpriority(int32_t p) { w4 = WithField(w4, 12, 4, uint32_t(p)); }
    bool beingFiltered() const { return Field(w4, 17, 1) != 0; }
    int32_t project() const { return SignedField(w4, 18, 3); }
    void setproject(int32_t p) { w4 = WithField(w4, 18, 3, uint32_t(p)); }
    MELVANEACTION* actions() { return reinterpret_cast<MELVANEACTION*>(this + 1); }
    uint32_t bytes() const { return 20u + 12u * numactions(); }
};
static_assert(sizeof(MELVANEEVENT) == 20);

struct MELVANENAMEDVAR {
    char name[16];
    be<int32_t> value;
};
static_assert(sizeof(MELVANENAMEDVAR) == 20);

struct MELVANESAMPLE {
    be<uint32_t> offset, duration;
};

// The ".mus" node offset record.
struct MELVANENODEOFFSETS {
    be<uint32_t> nodechecksum;
    be<uint16_t> index, subindex;
    be<uint32_t> snroffset, snsoffset, snrbytes, snsbytes, gstream;
};
static_assert(sizeof(MELVANENODEOFFSETS) == kMusRecordBytes);

// One running fade of a track's parameter.
struct MELVANEFADESTATS {
    int32_t fadewhat = MELVANE_FADE_INVALID;  // 0 = free
    int16_t fadebus = -1;                      // channel set or bus; -1 = the whole track
    int16_t fadefrom = -1, fadeto = -1;
    int16_t fadenum = -1;                      // curve; a slot with fadenum >= 0 is stepped
    uint32_t fadestart = 0, fadetime = 0;      // ms of the engine clock
};
constexpr int32_t kMaxFades = 16;

struct MELVANETRACK {
    uint8_t trackID = 0;
    int8_t volume = 127;
    uint16_t latency = 0;
    uint16_t sfxlevel = 0, drylevel = 127;
    int16_t node = -1, repeatnode = -1;
    uint8_t control = 0;      // 7 bits
    uint8_t nobranch = 0;
    int8_t nodebeat = -1;     // signed 5 bits
    uint8_t sfxbus = 0;
    int8_t repeat = 0;        // signed 5 bits
    uint8_t paused = 0, ramtrack = 0, mainvoice = 0;
    float gain = 1.0f;
    MELVANEFADESTATS fades[kMaxFades] = {};
    const MELVANENODE* entryinfo = nullptr;
    uint32_t beattime = 0, bartime = 0, nextbeattime = 0, pauseat = 0, resumeat = 0;
    int32_t newestrequesthandle = -1;
    char musicfilename[128] = {};
    char trackname[32] = {};
    int32_t loadingsubbank = -1;   // the sub-bank loading, -1 none
    uint32_t fileop = kNoFileOp;   // its file operation
    int32_t loadingfile = 0;       // 1 while the file read is outstanding
    int32_t freeable = 0;          // what AddSubBank answered
    IMelvaneTrack* trackimp = nullptr;
    uint16_t maxsubbanks = 0;
    uint32_t subbankaramuse = 0, subbankmramuse = 0;  // KB in use
    int32_t status = MELVANETRACK_STOPPED;
};

struct MELVANESTATE {
    int32_t mastertrack = -1;
    uint32_t masterlatency = 0, mastersection = 0;
    uint32_t taskinterval = 50, timerinterval = 10;
    uint32_t idflags = 0;
    const uint8_t* pmap = nullptr;
    uint32_t mapsize = 0;      // the bytes the caller gave (all reads stay below)
    const MELVANEHEADER* header = nullptr;
    uint32_t numsamples = 0;   // entries of the sample table
    MELVANETRACK* track[kMaxTracks] = {};
    MELVANEEVENT* eventqueue[kMaxQueuedEvents] = {};
    alignas(8) uint8_t eventheap[kEventHeapBytes] = {};
    int32_t eventindex = 0;
};

// Internal routines, on the current project.
MELVANESTATE* CurrentProject();
MELVANESTATE* Project(int32_t slot);
bool SelectProject(int32_t slot);  // makes the slot's map current (tests, under the lock)
// Checks every count, offset and index of a map before it is used (64-bit sums): false refuses it.
bool CheckMap(const uint8_t* image, uint32_t size);
const MELVANENODE* MELVANEI_getnode(int32_t n);
uint32_t MELVANEI_sampleoffset(int32_t n);
int32_t MELVANEI_pickclosestbranch(int32_t count, int32_t control, const MELVANEBRANCH* branches);
int32_t MELVANEI_nextnode(int32_t node, int32_t control, bool live);
int32_t MELVANEI_routenode(int32_t from, int32_t to);
int32_t MELVANEI_enternode(int32_t from, int32_t node, int32_t control, bool live);
int32_t MELVANEI_choosesynchtime(int32_t curnode, const MELVANENODE* entry, const struct BeatInfo& master, uint32_t& synchtime);
int32_t MELVANEI_calcwaitbeat(int32_t every, int32_t noteValue, int32_t offset, const struct BeatInfo& info);
int32_t MELVANEI_calc(int32_t a, int32_t op, int32_t b);
uint32_t MELVANEI_random();
void MELVANEI_resetrandom();
void SetServiceClock(uint32_t ms);  // tests: the clock of the routines called outside a pass

// Fades (on the current project's tracks).
MELVANEFADESTATS* MELVANEI_getfadestats(MELVANETRACK* t, int32_t what, int32_t bus);
void MELVANEI_startfade(MELVANETRACK* t, int32_t what, int32_t bus, int32_t to, uint32_t ms, int32_t curve);
int32_t MELVANEI_calcfade(MELVANEFADESTATS* slot);
void MELVANEI_updatefade(MELVANETRACK* t, int32_t index);
void MELVANEI_volume(MELVANETRACK* t, int32_t volume);
// The range a fade of `what` is clamped to.
void FadeRange(int32_t what, int32_t& lo, int32_t& hi);

// Sub-banks of a bank track (of the current project).
int32_t MELVANEI_loadbank(MELVANETRACK* t, int32_t n);
int32_t MELVANEI_loadbankdata(MELVANETRACK* t, int32_t n, uint32_t bytes);
int32_t MELVANEI_subbankready(MELVANETRACK* t, int32_t n);
int32_t MELVANEI_unloadbank(MELVANETRACK* t, int32_t n);
int32_t MELVANEI_unloadmostneglectedsubbank(MELVANETRACK* t);
// Sub-bank record n of track t of project s (false when the map has none).
bool SubBankInfo(const MELVANESTATE* s, uint32_t t, int32_t n, MELVANESUBBANKINFO* out);

// The node offset record a bank track plays for (sample, beat) inside a sub-bank file of `size`
// bytes: the record, its header and its data must lie in the file; null otherwise.
const MELVANENODEOFFSETS* FindBankRecord(const uint8_t* file, uint32_t size, uint32_t index, uint32_t beat);

struct BeatInfo {
    uint32_t beats = 0, notes = 0, playingbeat = 0;
    uint32_t beatduration = 0, barduration = 0, nodeduration = 0;
    uint32_t timetonextbeat = 0, timetonextbar = 0, timetonextnode = 0;
};

}  // namespace Melvane
