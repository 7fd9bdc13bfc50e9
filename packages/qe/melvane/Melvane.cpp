// The music engine: projects, map checks, tracks, node choice, events and actions, service passes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "melvane/MelvaneInternal.h"

namespace Melvane {

namespace {

struct Engine {
    MELVANESTATE* melvanestates[kMaxProjects] = {};
    MELVANESTATE* melvanestate = nullptr;
    uint8_t inited = 0, paused = 0;
    uint32_t milliseconds = 0, lasttimercb = 0;
    uint8_t defaultfxbus = 0;
    float mastergain = 1.0f;
    char bankservice = ' ';
    int32_t autoverify = 1;
    AllocHook memalloc = nullptr;
    FreeHook memfree = nullptr;
    SongProgressCallback songprogress = nullptr;
    EventReleaseCallback eventrelease = nullptr;
    EventActionCallback eventaction = nullptr;
    ServiceCounters counters{};
    const char* mutexlockers[32] = {};
    int32_t depth = 0;
    IMelvaneToSnd* toSnd = nullptr;
    IMelvaneMutex* mutex = nullptr;
    IMelvaneToReal* toReal = nullptr;
    MakeToSnd makeToSnd = nullptr;
    MakeMutex makeMutex = nullptr;
    MakeToReal makeToReal = nullptr;
    uint32_t seed[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
};
Engine g;

uint32_t Now() { return g.toReal ? g.toReal->GetMilliseconds() : 0; }

// The lock held for a scope; `ok` is false when it was not taken.
struct Held {
    explicit Held(const char* name, int32_t timeout = 0x7FFFFFFF) : ok(MELVANE_lock(name, timeout) == 1) {}
    ~Held() {
        if (ok) MELVANE_unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool ok;
};

const MELVANEHEADER* Header() { return g.melvanestate ? g.melvanestate->header : nullptr; }

template <class T> const T* At(const MELVANESTATE* s, uint64_t offset) {
    return reinterpret_cast<const T*>(s->pmap + offset);
}

const MELVANEBRANCH* Branches(const MELVANENODE* n) { return reinterpret_cast<const MELVANEBRANCH*>(n + 1); }

MELVANETRACK* TrackOf(const MELVANENODE* n) {
    if (!n || !g.melvanestate || n->trackID() >= uint32_t(kMaxTracks)) return nullptr;
    return g.melvanestate->track[n->trackID()];
}

const MELVANESAMPLE* SampleOf(int32_t node) {
    const MELVANENODE* n = MELVANEI_getnode(node);
    if (!n || n->index() <= 0) return nullptr;
    const uint32_t i = uint32_t(n->index() - 1);
    if (i >= g.melvanestate->numsamples) return nullptr;
    return At<MELVANESAMPLE>(g.melvanestate, g.melvanestate->header->sampleoffsets + 8ull * i);
}

uint32_t Duration(int32_t node) {
    const MELVANESAMPLE* s = SampleOf(node);
    return s ? uint32_t(s->duration) : 0;
}

const MELVANETRACKINFO* TrackInfo(const MELVANESTATE* s, uint32_t t, MELVANETRACKINFO* out) {
    if (!s || t >= s->header->numtracks) return nullptr;
    const auto* table = At<be<int32_t>>(s, s->header->trackoffsets);
    const uint8_t* rec = s->pmap + 4ull * uint32_t(int32_t(table[t]));
    auto rd32 = [&](uint32_t o) { return uint32_t(reinterpret_cast<const be<uint32_t>*>(rec + o)[0]); };
    auto rd16 = [&](uint32_t o) { return uint16_t(reinterpret_cast<const be<uint16_t>*>(rec + o)[0]); };
    *out = MELVANETRACKINFO{rd32(0), rd16(4), rd16(6), rd32(8), rd32(12), rd32(16)};
    return out;
}

}  // namespace

bool SubBankInfo(const MELVANESTATE* s, uint32_t t, int32_t n, MELVANESUBBANKINFO* out) {
    MELVANETRACKINFO info{};
    if (!TrackInfo(s, t, &info) || n < 0 || n >= int32_t(info.numsubbanks)) return false;
    const auto* table = At<be<int32_t>>(s, s->header->trackoffsets);
    const auto* rec = reinterpret_cast<const be<uint32_t>*>(s->pmap + 4ull * uint32_t(int32_t(table[t])) + 20ull + 16ull * uint32_t(n));
    *out = MELVANESUBBANKINFO{rec[0], rec[1], rec[2], rec[3]};
    return true;
}

void* MemAlloc(uint32_t size) { return g.memalloc ? g.memalloc(size) : nullptr; }
void MemFree(void* p) {
    if (p && g.memfree) g.memfree(p);
}

void SetMemoryHooks(AllocHook alloc, FreeHook free) { g.memalloc = alloc, g.memfree = free; }
void SetImplementationMakers(MakeToSnd toSnd, MakeMutex mutex, MakeToReal toReal) {
    g.makeToSnd = toSnd, g.makeMutex = mutex, g.makeToReal = toReal;
}
ServiceCounters GetServiceCounters() { return g.counters; }
IMelvaneToReal* LinkedToReal() { return g.toReal; }
bool NodeBeats(int32_t node, uint32_t& beats, uint32_t& bars) {
    const MELVANENODE* n = MELVANEI_getnode(node);
    if (!n) return false;
    beats = n->beats(), bars = n->bars();
    return true;
}
MELVANESTATE* CurrentProject() { return g.melvanestate; }
MELVANESTATE* Project(int32_t slot) { return slot >= 0 && slot < kMaxProjects ? g.melvanestates[slot] : nullptr; }
void SetServiceClock(uint32_t ms) { g.milliseconds = ms; }
bool SelectProject(int32_t slot) {
    g.melvanestate = Project(slot);
    return g.melvanestate != nullptr;
}

// ---- map checks ----

bool CheckMap(const uint8_t* image, uint32_t size) {
    // The map is read in place: the image and each of its tables must sit on their records'
    // alignment, or no record of it could be read.
    if (!image || size < kHeaderBytes || reinterpret_cast<uintptr_t>(image) % 4 != 0) return false;
    const auto* h = reinterpret_cast<const MELVANEHEADER*>(image);
    if (std::memcmp(h->id, "MVNx", 4) != 0 || h->majorRev != 5 || h->minorRev != 3) return false;
    const uint64_t len = h->mapfilelen;
    if (len < kHeaderBytes || len > size) return false;
    auto inside = [&](uint64_t offset, uint64_t bytes) { return offset <= len && bytes <= len - offset; };
    auto be32 = [&](uint64_t o) { return uint32_t(*reinterpret_cast<const be<uint32_t>*>(image + o)); };
    auto be16 = [&](uint64_t o) { return uint16_t(*reinterpret_cast<const be<uint16_t>*>(image + o)); };
    const uint32_t numnodes = h->numnodes;
    if (h->nodeoffsets % 2 || h->eventoffsets % 2 || h->namedvars % 4 || h->noderouters % 4 || h->trackoffsets % 4 ||
        h->sampleoffsets % 4)
        return false;
    // The sample table runs to the end of the file.
    if (!inside(h->sampleoffsets, 0)) return false;
    const uint64_t numsamples = (len - h->sampleoffsets) / 8;
    // Nodes.
    if (!inside(h->nodeoffsets, 2ull * numnodes)) return false;
    for (uint32_t n = 0; n < numnodes; ++n) {
        const uint64_t at = 4ull * be16(h->nodeoffsets + 2ull * n);
        if (!inside(at, 16) || at % 4) return false;
        const auto* node = reinterpret_cast<const MELVANENODE*>(image + at);
        if (!inside(at, 16ull + 4ull * node->numbranches())) return false;
        if (node->index() > 0 && uint64_t(node->index() - 1) >= numsamples) return false;
        if (node->index() < -3) return false;
        if (node->routerID() > h->numrouters) return false;
        if (node->partID() != 0xFFFF && node->partID() >= numnodes) return false;
        for (uint32_t b = 0; b < node->numbranches(); ++b) {
            const uint32_t dst = be16(at + 16 + 4ull * b + 2);
            if (dst != 0xFFFF && dst >= numnodes) return false;
        }
    }
    // Events and their actions.
    if (!inside(h->eventoffsets, 2ull * h->numevents)) return false;
    for (uint32_t e = 0; e < h->numevents; ++e) {
        const uint64_t at = 4ull * be16(h->eventoffsets + 2ull * e);
        if (!inside(at, 20)) return false;
        const auto* ev = reinterpret_cast<const MELVANEEVENT*>(image + at);
        if (!inside(at, ev->bytes()) || ev->bytes() >= kEventHeapBytes) return false;
        for (uint32_t a = 0; a < ev->numactions(); ++a) {
            const auto* act = reinterpret_cast<const MELVANEACTION*>(image + at + 20 + 12ull * a);
            if (act->type() > 18) return false;
        }
    }
    if (!inside(h->namedvars, 20ull * h->numnamedvars)) return false;
    // Routers: numrouters + 1 word counts, ascending, each word a pair of known nodes.
    if (h->numrouters) {
        if (!inside(h->noderouters, 4ull * (h->numrouters + 1ull))) return false;
        uint64_t previous = 0;
        for (uint32_t r = 0; r <= h->numrouters; ++r) {
            const uint64_t words = be32(h->noderouters + 4ull * r);
            if (words < previous || !inside(4 * words, 0)) return false;
            if (r > 0)
                for (uint64_t w = previous; w < words; ++w) {
                    if (!inside(4 * w, 4)) return false;
                    const uint32_t pair = be32(4 * w);
                    if ((pair >> 16) >= numnodes || (pair & 0xFFFF) >= numnodes) return false;
                }
            previous = words;
        }
    }
    // Tracks.
    if (!inside(h->trackoffsets, 4ull * h->numtracks)) return false;
    for (uint32_t t = 0; t < h->numtracks; ++t) {
        const uint64_t at = 4ull * be32(h->trackoffsets + 4ull * t);
        if (!inside(at, 20)) return false;
        const uint64_t subbanks = be16(at + 4);
        if (!inside(at, 20 + 16 * subbanks)) return false;
        if (be32(at) > numsamples) return false;
    }
    return true;
}

// ---- nodes ----

const MELVANENODE* MELVANEI_getnode(int32_t n) {
    const MELVANEHEADER* h = Header();
    if (!h || n < 0 || n >= int32_t(h->numnodes)) return nullptr;
    const auto* table = At<be<uint16_t>>(g.melvanestate, h->nodeoffsets);
    return At<MELVANENODE>(g.melvanestate, 4ull * uint16_t(table[n]));
}

uint32_t MELVANEI_sampleoffset(int32_t n) {
    const MELVANESAMPLE* s = SampleOf(n);
    return s ? uint32_t(s->offset) : 0;
}

int32_t MELVANEI_pickclosestbranch(int32_t count, int32_t control, const MELVANEBRANCH* branches) {
    if (count <= 0 || !branches) return -1;
    int32_t best = 127, chosen = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = std::min(std::abs(branches[i].controlmin - control), std::abs(branches[i].controlmax - control));
        if (d < best) best = d, chosen = i;
    }
    return uint16_t(branches[chosen].dstnode);
}

int32_t MELVANEI_nextnode(int32_t node, int32_t control, bool live) {
    const MELVANENODE* n = MELVANEI_getnode(node);
    MELVANETRACK* t = TrackOf(n);
    if (!n || !t) return -1;
    int32_t c = control;
    if (t->repeatnode == node) {
        c = t->repeat & 0x7F;
        if (n->repeat() > 0 && live) {
            const int8_t before = t->repeat;
            t->repeat = int8_t(before - 1);
            if (before == 0) t->repeatnode = -1;
        }
    }
    const MELVANEBRANCH* b = Branches(n);
    for (uint32_t i = 0; i < n->numbranches(); ++i)
        if (b[i].controlmin <= c && c <= b[i].controlmax) return int16_t(uint16_t(b[i].dstnode));
    const int32_t picked = MELVANEI_pickclosestbranch(int32_t(n->numbranches()), c, b);
    return picked == 0xFFFF ? -1 : picked;
}

int32_t MELVANEI_routenode(int32_t from, int32_t to) {
    const MELVANENODE* n = MELVANEI_getnode(from);
    if (!n || n->routerID() == 0) return to;
    const MELVANEHEADER* h = Header();
    const auto* table = At<be<int32_t>>(g.melvanestate, h->noderouters);
    const uint32_t r = n->routerID();
    const uint32_t first = uint32_t(int32_t(table[r - 1])), end = uint32_t(int32_t(table[r]));
    for (uint32_t w = first; w < end; ++w) {
        const uint32_t pair = *At<be<uint32_t>>(g.melvanestate, 4ull * w);
        if (int16_t(pair >> 16) == to) to = int16_t(pair & 0xFFFF);
    }
    return to;
}

namespace {
void QueueNodeEvent(const MELVANENODE* n);
}

int32_t MELVANEI_enternode(int32_t from, int32_t node, int32_t control, bool live) {
    if (node < 0) return -1;
    int32_t n = MELVANEI_routenode(from, node);
    const MELVANENODE* p = MELVANEI_getnode(n);
    if (!p) return -1;
    MELVANETRACK* t = TrackOf(p);
    // A graph of pass-through nodes that loops never reaches a playable node: at most one step a node.
    const uint32_t steps = Header()->numnodes;
    for (uint32_t step = 0; p->index() <= 0; ++step) {
        if (step >= steps) return -1;
        int32_t c = control;
        switch (p->index()) {
        case 0:
            if (live && t) t->entryinfo = p;
            if (p->controller() == 1) c = int32_t(MELVANEI_random() & 0x7F);
            if (live && g.songprogress) g.songprogress(g.melvanestate->idflags, int32_t(p->sectionID()), int32_t(p->partID()), n);
            break;
        case -1:
            if (live && t && p->repeat() != 0 && t->repeatnode != n) t->repeat = int8_t(p->repeat()), t->repeatnode = int16_t(n);
            break;
        case -2:
            if (live) c = int32_t(MELVANEI_random() & 0x7F);
            break;
        case -3:
            if (live) QueueNodeEvent(p);
            break;
        default: break;
        }
        n = MELVANEI_nextnode(n, c, live);
        if (n >= 0) n = MELVANEI_routenode(from, n);
        if (n < 0) {
            if (live && g.songprogress && from >= 0) g.songprogress(g.melvanestate->idflags, -1, -1, n);
            return -1;
        }
        p = MELVANEI_getnode(n);
        if (!p) return -1;
    }
    return MELVANEI_routenode(from, n);
}

// ---- beats ----

int32_t MELVANEI_calcwaitbeat(int32_t every, int32_t noteValue, int32_t offset, const BeatInfo& info) {
    if (noteValue == 0) return 0;
    const float unit = float(info.notes) / float(noteValue) * float(info.beatduration);
    const int64_t first = int64_t(float(offset) * unit);
    const int64_t step = int64_t(float(every) * unit);
    const int64_t bar = info.barduration;
    const int64_t elapsed = int64_t(info.barduration) - int64_t(info.timetonextbar);
    int64_t t = first;
    if (first < elapsed) {
        // A step of 0 never moves on: the first point of the next bar is the answer then.
        do {
            if (t >= bar || step <= 0) break;
            t += step;
        } while (t <= elapsed);
        if (step <= 0 && t <= elapsed) t = bar + first;
    }
    if (t > bar) t = bar + first;
    return int32_t(t - elapsed);
}

int32_t MELVANEI_choosesynchtime(int32_t curnode, const MELVANENODE* entry, const BeatInfo& master, uint32_t& synchtime) {
    const MELVANENODE* c = MELVANEI_getnode(curnode);
    if (!entry || int16_t(entry->partID()) < 0 || curnode < 0 || !c) return 1;
    float beat = float(Duration(curnode));
    const uint32_t beatsInNode = c->beats() * c->bars();
    if (c->beats() != 0 && beatsInNode != 0) beat /= float(beatsInNode);
    if (c->forcesynch()) beat = float(master.beatduration);
    const float left = float(master.timetonextnode);
    const float elapsed = float(int32_t(master.nodeduration - master.timetonextnode));
    if (!(beat > 0.0f)) {
        // No beat length: the switch waits for the node's end.
        synchtime = master.timetonextnode ? master.timetonextnode + g.milliseconds : 0;
        return 1;
    }
    const int32_t bl = int32_t(left / beat), be = int32_t(elapsed / beat);
    const int32_t beats = int32_t(c->beats());
    int32_t result = -1;
    switch (entry->synch()) {
    case 1:
    case 3:
        synchtime = uint32_t(float(be + 1) * beat - elapsed);
        result = entry->synch() == 3 ? 1 : (beats ? ((be + 1) % beats) + 1 : 1);
        break;
    case 2: {
        const int32_t step = int32_t(float(bl) * beat);
        synchtime = step > 0 ? uint32_t(int32_t(left) % step) : master.timetonextnode;
        result = beats ? beats - (bl % beats) + 1 : 1;
        break;
    }
    default: return -1;
    }
    if (synchtime != 0) synchtime += g.milliseconds;
    return result;
}

namespace {

int32_t TrackStatus(MELVANETRACK* t, MELVANESTATUS* out) {
    if (!t || !t->trackimp) return MELVANE_NOIMP;
    return t->trackimp->GetMelvaneStatus(out) >= 0 ? 0 : MELVANE_NOIMP;
}

int32_t BeatInfoOf(MELVANETRACK* t, BeatInfo* info) {
    if (!t || t->node < 0) return -1;
    MELVANESTATUS s{};
    TrackStatus(t, &s);
    const MELVANENODE* n = MELVANEI_getnode(t->node);
    if (info) {
        *info = BeatInfo{n ? n->beats() : 0, n ? n->notes() : 0, uint32_t(s.playingbeat), s.beatduration, s.barduration,
                         s.nodeduration, s.timeleftinbeat, s.timeleftinbar, s.timeleftinnode};
    }
    return s.playingbeat;
}

int32_t TimeRemaining(MELVANETRACK* t) {
    if (!t->trackimp) return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < 64; ++i) {
        const int32_t r = t->trackimp->TimeRemaining(i);
        if (r < 0) break;
        sum += r;
    }
    return sum;
}

bool ReadyForNewRequest(MELVANETRACK* t) {
    return t && t->trackimp && t->loadingsubbank < 0 && t->trackimp->ReadyForNewRequest() != 0;
}

MELVANETRACK* MasterTrack() {
    MELVANESTATE* s = g.melvanestate;
    return s && s->mastertrack >= 0 ? s->track[s->mastertrack] : nullptr;
}

void GetMasterTrack() {
    MELVANESTATE* s = g.melvanestate;
    s->mastertrack = -1, s->masterlatency = 0, s->mastersection = 0;
    for (int32_t i = 0; i < kMaxTracks; ++i) {
        MELVANETRACK* t = s->track[i];
        if (!t || t->paused || t->node < 0 || !t->entryinfo || t->latency == 0) continue;
        if (t->latency > s->masterlatency)
            s->mastertrack = i, s->masterlatency = t->latency, s->mastersection = t->entryinfo->sectionID();
    }
}

int32_t QueueNode(MELVANETRACK* t) {
    MELVANETRACK* master = MasterTrack();
    if (t->node < 0) {
        t->newestrequesthandle = -1, t->node = -1, t->nodebeat = -1, t->entryinfo = nullptr;
        return 0;
    }
    const MELVANENODE* n = MELVANEI_getnode(t->node);
    if (!n) return -1;
    t->entryinfo = MELVANEI_getnode(int32_t(n->partID()));
    const uint32_t dur = Duration(t->node);
    t->bartime = n->bars() ? dur / n->bars() : dur;
    const uint32_t beatsInNode = n->beats() * n->bars();
    t->beattime = beatsInNode ? dur / beatsInNode : dur;
    int32_t beat = 0;
    uint32_t length = dur;
    if (!t->ramtrack) {
        t->nodebeat = -1;
    } else {
        const bool other = master && master != t;
        const MELVANENODE* entry = t->entryinfo;
        const bool force = entry && entry->forcesynch() && other;
        const bool beatwise = entry && entry->playbeats();
        BeatInfo mi{};
        // A stream master's status is the task pass's; a bank track on the timer pass reads it fresh.
        if (other && master->trackimp && !master->ramtrack && g.bankservice == 'B') master->trackimp->UpdateStatus();
        if (other) BeatInfoOf(master, &mi);
        if (t->nodebeat < 0 && entry && entry->synch() != 0 && other) {
            t->nodebeat = int8_t(MELVANEI_choosesynchtime(t->node, entry, mi, t->nextbeattime));
            t->nextbeattime -= 5 * g.melvanestate->timerinterval;
            return 0;
        }
        if (t->nodebeat >= 0 && force && mi.timetonextbeat >= g.melvanestate->timerinterval && mi.timetonextbeat < mi.beatduration / 2)
            return MELVANE_NOTNOW;
        if (t->nodebeat <= 0) t->nodebeat = 1;
        t->nextbeattime = 0;
        beat = t->nodebeat;
        if (force && mi.beatduration != 0) {
            uint32_t next = mi.timetonextbeat;
            if (next < g.melvanestate->timerinterval) next += mi.beatduration;
            t->nextbeattime = next + g.milliseconds - 5 * g.melvanestate->timerinterval;
        }
        if (beatwise) {
            t->nodebeat = int8_t(uint32_t(beat) >= beatsInNode ? 0 : beat + 1);
            length = beatsInNode ? dur / beatsInNode : dur;
        } else {
            t->nodebeat = 0;
        }
    }
    const int32_t handle = t->trackimp ? t->trackimp->Play(t->node, MELVANEI_sampleoffset(t->node), beat, 0, length) : MELVANE_NOIMP;
    t->newestrequesthandle = handle;
    if (handle >= 0 && g.songprogress) g.songprogress(g.melvanestate->idflags, int32_t(n->sectionID()), int32_t(n->partID()), t->node);
    return handle;
}

void SeekNextNode(MELVANETRACK* t) {
    if (t->node < 0) return;
    const MELVANETRACK copy = *t;
    const int32_t eventindex = g.melvanestate->eventindex;
    int32_t beat = t->ramtrack ? 1 : -1;
    const MELVANENODE* cur = MELVANEI_getnode(t->node);
    int32_t next;
    if (t->nodebeat > 0 && cur && t->entryinfo && t->entryinfo->playbeats() && uint32_t(t->nodebeat) <= cur->beats() * cur->bars()) {
        next = t->node;
        beat = t->nodebeat;
    } else {
        next = MELVANEI_nextnode(t->node, t->control, true);
        if (next < 0 && g.songprogress) g.songprogress(g.melvanestate->idflags, -1, -1, next);
        if (next >= 0) next = MELVANEI_enternode(t->node, next, t->control, true);
    }
    t->node = int16_t(next);
    t->nodebeat = int8_t(next >= 0 ? beat : -1);
    const int32_t r = QueueNode(t);
    if (r < 0 && r != MELVANE_NOTNOW) {
        *t = copy;
        g.melvanestate->eventindex = eventindex;
    }
}

void Stop(MELVANETRACK* t) {
    if (t->trackimp) t->trackimp->StopPlaying();
    if (t->node >= 0 && g.songprogress) g.songprogress(g.melvanestate->idflags, -1, -1, -1);
    t->node = -1, t->nodebeat = -1;
}

int32_t TrackState(MELVANETRACK* t) {
    if (!t) return MELVANETRACK_INVALID;
    int32_t s = MELVANETRACK_STOPPED;
    if (t->paused) {
        s = MELVANETRACK_PAUSED;
    } else if (t->node >= 0) {
        const bool ready = ReadyForNewRequest(t);
        const int32_t queued = TimeRemaining(t);
        if (!ready || queued > t->latency)
            s = t->trackimp && t->trackimp->TimeRemaining(-1) > t->trackimp->TimeBuffered() ? MELVANETRACK_QUEUEING : MELVANETRACK_PLAYING;
        else
            s = MELVANETRACK_READYFORNEXT;
        for (const MELVANEFADESTATS& f : t->fades)
            if (f.fadewhat == MELVANE_FADE_VOLUME && f.fadebus == -1) s = MELVANETRACK_FADING;
    }
    t->status = s;
    return s;
}

// ---- project selection ----

uint32_t SwitchProject(int32_t slot, uint32_t id) {
    MELVANESTATE* s = Project(slot);
    if (!s) return 0;
    const uint32_t inst = id & 0xF0000000u;
    if ((inst == 0 || (inst & s->idflags)) && (id & s->idflags & 0x0F000000u)) {
        g.melvanestate = s;
        return s->idflags;
    }
    return 0;
}

bool SwitchVoice(uint32_t id) {
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        uint32_t word = id;
        if (!(word & 0x0F000000u)) word |= 0x01000000u << slot;
        if (SwitchProject(slot, word)) return true;
    }
    return false;
}

MELVANETRACK* GetTrackPtr(uint32_t id) {
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        MELVANESTATE* s = g.melvanestates[slot];
        if (!s || !(s->idflags & id & 0xF0000000u) || !(s->idflags & id & 0x0F000000u)) continue;
        const uint32_t tracks = id & 0x00FFFFFFu;
        if (!tracks) return nullptr;
        return s->track[__builtin_ctz(tracks)];
    }
    return nullptr;
}

// ---- events ----

MELVANEEVENT* GetEvent(uint32_t id, uint32_t mask) {
    const MELVANEHEADER* h = Header();
    if (!h) return nullptr;
    const auto* table = At<be<uint16_t>>(g.melvanestate, h->eventoffsets);
    for (int32_t e = int32_t(h->numevents) - 1; e >= 0; --e) {
        auto* ev = const_cast<MELVANEEVENT*>(At<MELVANEEVENT>(g.melvanestate, 4ull * uint16_t(table[e])));
        if ((ev->eventID() & mask) == (id & mask)) return ev;
    }
    return nullptr;
}

bool InHeap(const MELVANESTATE* s, const MELVANEEVENT* e) {
    const auto* p = reinterpret_cast<const uint8_t*>(e);
    return p >= s->eventheap && p < s->eventheap + kEventHeapBytes;
}

MELVANEEVENT* CopyEvent(const MELVANEEVENT* e) {
    MELVANESTATE* s = g.melvanestate;
    if (!s || !e) return nullptr;
    uint32_t used = 0;
    for (int32_t i = 0; i < s->eventindex; ++i)
        if (s->eventqueue[i] && InHeap(s, s->eventqueue[i])) used += s->eventqueue[i]->bytes();
    const uint32_t bytes = e->bytes();
    if (uint64_t(used) + bytes >= kEventHeapBytes) return nullptr;
    auto* copy = reinterpret_cast<MELVANEEVENT*>(s->eventheap + used);
    std::memmove(copy, e, bytes);
    copy->setproject(0);
    return copy;
}

int32_t AddEvent(uint32_t id, MELVANEEVENT* e) {
    int32_t d = 0;
    MELVANEACTION* a = e->actions();
    for (uint32_t i = 0; i < e->numactions(); ++i) {
        if (a[i].type() != 1) {
            a[i].setindent(uint32_t(d));
            continue;
        }
        switch (a[i].assess()) {
        case 4: --d, a[i].setindent(uint32_t(d)); break;
        case 0:
        case 1: a[i].setindent(uint32_t(d)), ++d; break;
        case 2:
        case 3: a[i].setindent(uint32_t(d - 1)); break;
        default: break;
        }
    }
    int32_t result = MELVANE_BADARG;
    const uint32_t now = Now();
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        MELVANESTATE* s = g.melvanestates[slot];
        if (!s || (s->idflags & (id & 0xFF000000u)) != s->idflags) continue;
        if (s->eventindex >= kMaxQueuedEvents) return MELVANE_FULL;
        e->queued = now, e->lastact = now;
        s->eventqueue[s->eventindex++] = e;
        result = 0;
    }
    return result;
}

void RemoveFromQueues(MELVANEEVENT* e) {
    for (MELVANESTATE* s : g.melvanestates) {
        if (!s) continue;
        for (int32_t i = 0; i < kMaxQueuedEvents; ++i) {
            if (s->eventqueue[i] != e) continue;
            for (int32_t j = i; j + 1 < kMaxQueuedEvents; ++j) s->eventqueue[j] = s->eventqueue[j + 1];
            s->eventqueue[kMaxQueuedEvents - 1] = nullptr;
            if (s->eventindex > 0) --s->eventindex;
            break;
        }
    }
}

void ReleaseEvent(MELVANEEVENT* e, int32_t result) {
    MELVANESTATE* owner = nullptr;
    for (MELVANESTATE* s : g.melvanestates)
        if (s && InHeap(s, e)) owner = s;
    if (owner) {
        RemoveFromQueues(e);
        const uint32_t bytes = e->bytes();
        auto* p = reinterpret_cast<uint8_t*>(e);
        std::memmove(p, p + bytes, size_t(owner->eventheap + kEventHeapBytes - (p + bytes)));
        for (int32_t i = 0; i < kMaxQueuedEvents; ++i) {
            auto* q = reinterpret_cast<uint8_t*>(owner->eventqueue[i]);
            if (q && InHeap(owner, owner->eventqueue[i]) && q > p) owner->eventqueue[i] = reinterpret_cast<MELVANEEVENT*>(q - bytes);
        }
        // Other projects may queue the same copy.
        for (MELVANESTATE* s : g.melvanestates) {
            if (!s || s == owner) continue;
            for (int32_t i = 0; i < kMaxQueuedEvents; ++i) {
                auto* q = reinterpret_cast<uint8_t*>(s->eventqueue[i]);
                if (q && InHeap(owner, s->eventqueue[i]) && q > p) s->eventqueue[i] = reinterpret_cast<MELVANEEVENT*>(q - bytes);
            }
        }
        return;
    }
    if (g.eventrelease && e->project() < 0) g.eventrelease(e, result);
    RemoveFromQueues(e);
}

void QueueNodeEvent(const MELVANENODE* n) {
    if (MELVANEEVENT* e = CopyEvent(GetEvent(n->eventID(), 0x00FFFFFF))) AddEvent(g.melvanestate->idflags | 0xF0000000u, e);
}

// Special values (kind 1).
int32_t GetSpecial(int32_t n, MELVANETRACK* t, MELVANEEVENT* e) {
    MELVANESTATUS s{};
    auto status = [&]() -> const MELVANESTATUS& {
        TrackStatus(t, &s);
        return s;
    };
    const MELVANENODE* node = MELVANEI_getnode(t ? t->node : -1);
    switch (n) {
    case 1: return t ? t->control : 0;
    case 2: return t ? t->node : -1;
    case 3: return node ? int32_t(node->partID()) : -1;
    case 4: return node ? int32_t(node->sectionID()) : -1;
    case 5: return e ? int32_t(uint32_t(e->expiry)) : 0;
    case 6: return e ? e->priority() : 0;
    case 7: return t ? t->sfxbus : 0;
    case 8: return t ? t->drylevel : 0;
    case 9: return t ? t->sfxlevel : 0;
    case 10: return t ? t->mainvoice : 0;
    case 11: return t ? MELVANEI_nextnode(t->node, t->control, false) : -1;
    case 12: return t ? t->nobranch : 0;
    case 13: return int32_t(status().nodeduration);
    case 14: return t ? t->paused : 0;
    case 15: return t && t->trackimp ? t->trackimp->GetPitchMult() : 1;
    case 16: return status().playingnode;
    case 17: return TrackState(t);
    case 18: return int32_t((MELVANEI_random() / 23) & 0xFFFF);
    case 19: return int32_t(Now());
    case 20: return int32_t(status().timeleftinbeat);
    case 21: return int32_t(status().timeleftinbar);
    case 22: return int32_t(status().timeleftinnode);
    case 23: {
        if (!t) return 0;
        for (const MELVANEFADESTATS& f : t->fades)
            if (f.fadewhat == MELVANE_FADE_VOLUME && t->trackimp) return t->trackimp->GetVolume();
        return t->volume;
    }
    case 24: return t && t->trackimp ? t->trackimp->GetStretchMult() : 1;
    case 25: return int32_t(status().barduration);
    case 26: return int32_t(status().beatduration);
    case 27: return node && node->channelbranching() ? int32_t(node->channelset()) : -1;
    case 28: {
        const MELVANENODE* p = MELVANEI_getnode(status().playingnode);
        return p && p->channelbranching() ? int32_t(p->channelset()) : -1;
    }
    default: return n;
    }
}

void SetSpecial(int32_t n, int32_t v, MELVANETRACK* t, MELVANEEVENT* e) {
    switch (n) {
    case 1:
        if (t) t->control = uint8_t(v & 0x7F);
        break;
    case 5:
        if (e) e->expiry = uint32_t(v);
        break;
    case 6:
        if (e) e->setpriority(std::clamp(v, -7, 7));
        break;
    case 7:
        if (t) t->sfxbus = uint8_t(v & 7);
        break;
    case 8:
        if (t) {
            t->drylevel = uint16_t(std::clamp(v, 0, 127));
            if (t->trackimp) t->trackimp->SetDryLevel(t->drylevel);
        }
        break;
    case 9:
        if (t) {
            t->sfxlevel = uint16_t(std::clamp(v, 0, 127));
            if (t->trackimp) t->trackimp->SetFXSendLevel(t->sfxbus, t->sfxlevel);
        }
        break;
    case 12:
        if (t) t->nobranch = v ? 1 : 0;
        break;
    case 14:
        if (t) {
            t->paused = v ? 1 : 0;
            if (t->trackimp) t->trackimp->Pause(t->paused != 0);
        }
        break;
    case 15:
        if (t && t->trackimp) t->trackimp->SetPitchMult(v);
        break;
    case 23:
        if (t) MELVANEI_volume(t, std::clamp(v, 0, 127));
        break;
    case 24:
        if (t && t->trackimp) t->trackimp->SetStretchMult(v);
        break;
    default: break;
    }
}

MELVANENAMEDVAR* NamedVar(MELVANESTATE* s, int32_t n) {
    if (!s || n < 0 || n >= s->header->numnamedvars) return nullptr;
    return const_cast<MELVANENAMEDVAR*>(At<MELVANENAMEDVAR>(s, s->header->namedvars + 20ull * uint32_t(n)));
}

int32_t GetValue(int32_t value, uint32_t kind, MELVANETRACK* t, MELVANEEVENT* e) {
    switch (kind) {
    case 1: return GetSpecial(value, t, e);
    case 2: {
        const MELVANENAMEDVAR* v = NamedVar(g.melvanestate, value);
        return v ? int32_t(v->value) : 0;
    }
    default: return value;
    }
}

void SetValue(int32_t target, uint32_t kind, int32_t value, MELVANETRACK* t, MELVANEEVENT* e) {
    if (kind == 1) return SetSpecial(target, value, t, e);
    if (kind != 2) return;
    const uint32_t project = g.melvanestate->idflags & 0x0F000000u;
    for (MELVANESTATE* s : g.melvanestates)
        if (s && (s->idflags & 0x0F000000u) == project)
            if (MELVANENAMEDVAR* v = NamedVar(s, target)) v->value = value;
}

bool Compare(uint32_t comparison, int32_t l, int32_t r, bool previous) {
    switch (comparison) {
    case 0: return true;
    case 1: return l == r;
    case 2: return l != r;
    case 3: return l > r;
    case 4: return l < r;
    case 5: return l >= r;
    case 6: return l <= r;
    default: return previous;
    }
}

// Marks the actions after condition `i` done up to its block's end: up to and including the
// matching end, or (stopAtElse) up to the next else-if or else at the same indent.
void MarkBlock(MELVANEEVENT* e, uint32_t i, bool stopAtElse) {
    MELVANEACTION* a = e->actions();
    const uint32_t indent = a[i].indent();
    for (uint32_t j = i + 1; j < e->numactions(); ++j) {
        if (a[j].type() == 1 && a[j].indent() == indent) {
            const uint32_t as = a[j].assess();
            if (as == 4) {
                a[j].setdone(true);
                return;
            }
            if (stopAtElse && (as == 2 || as == 3)) return;
        }
        a[j].setdone(true);
    }
}

int32_t ServiceCondition(MELVANEEVENT* e, uint32_t i, MELVANETRACK* t, bool& marked) {
    MELVANEACTION* a = e->actions();
    MELVANEACTION& act = a[i];
    const uint32_t assess = act.assess();
    if (assess == 3) return 1;
    if (assess == 4) {
        // Back to the loop's while, at most once a millisecond.
        for (int32_t j = int32_t(i) - 1; j >= 0; --j) {
            if (a[j].type() != 1 || a[j].indent() != act.indent()) continue;
            if (a[j].assess() != 0) break;
            for (uint32_t k = uint32_t(j); k <= i; ++k) a[k].setdone(false);
            e->setcurrentaction(uint32_t(j));
            if (uint32_t(e->lastact) == g.milliseconds) e->lastact = g.milliseconds + 1;
            marked = true;
            return 0;
        }
        return 1;
    }
    const int32_t l = GetValue(SignedField(act.act, 0, 16), act.leftvaluetype(), t, e);
    const int32_t r = GetValue(SignedField(act.act, 16, 16), act.rightvaluetype(), t, e);
    const bool result = Compare(act.comparison(), l, r, act.done());
    if (!result) {
        MarkBlock(e, i, true);
    } else if (assess == 1 || assess == 2) {
        // Skip the other branches of the chain: from the next else-if or else on.
        const uint32_t indent = act.indent();
        for (uint32_t j = i + 1; j < e->numactions(); ++j) {
            if (a[j].type() == 1 && a[j].indent() == indent && (a[j].assess() == 2 || a[j].assess() == 3)) {
                for (uint32_t k = j; k < e->numactions(); ++k) {
                    a[k].setdone(true);
                    if (a[k].type() == 1 && a[k].indent() == indent && a[k].assess() == 4) break;
                }
                break;
            }
            if (a[j].type() == 1 && a[j].indent() == indent && a[j].assess() == 4) break;
        }
    }
    if (assess == 0) {
        act.setdone(!result);
        return 1;
    }
    return 1;
}

int32_t ServiceAction(MELVANEEVENT* e, uint32_t index);

}  // namespace

// ---- fades ----

void FadeRange(int32_t what, int32_t& lo, int32_t& hi) {
    lo = 0;
    switch (what) {
    case MELVANE_FADE_PITCHMULT: hi = 0x4000; break;
    case MELVANE_FADE_STRETCHMULT: lo = 0x800, hi = 0x2000; break;
    case MELVANE_FADE_PANANGLE: hi = 0x7FFF; break;
    case MELVANE_FADE_PANDISTANCE:
    case MELVANE_FADE_PANSIZE:
    case MELVANE_FADE_PANTWIST: hi = 0x4000; break;
    default: hi = 127; break;
    }
}

namespace {

void ResetFade(MELVANEFADESTATS& f) {
    const uint32_t time = f.fadetime;
    f = MELVANEFADESTATS{};
    f.fadetime = time;
}

// The implementation's value of the parameter a fade changes.
int32_t FadeValue(IMelvaneTrack* imp, int32_t what, int32_t bus) {
    int32_t four[4] = {};
    switch (what) {
    case MELVANE_FADE_VOLUME: return imp->GetVolume();
    case MELVANE_FADE_SFXSENDLEVEL: return imp->GetFXSendLevel(0);
    case MELVANE_FADE_DRYLEVEL: return imp->GetDryLevel();
    case MELVANE_FADE_PITCHMULT: return imp->GetPitchMult();
    case MELVANE_FADE_STRETCHMULT: return imp->GetStretchMult();
    case MELVANE_FADE_CHANNELVOL: imp->GetChannelsVolume(bus, four); return four[0];
    case MELVANE_FADE_PANANGLE:
    case MELVANE_FADE_PANDISTANCE:
    case MELVANE_FADE_PANSIZE:
    case MELVANE_FADE_PANTWIST: imp->GetChannelsPosition(bus, four); return four[what - MELVANE_FADE_PANANGLE];
    default: return -1;
    }
}

void SetFadeValue(MELVANETRACK* t, int32_t what, int32_t bus, int32_t v) {
    IMelvaneTrack* imp = t->trackimp;
    switch (what) {
    case MELVANE_FADE_VOLUME: imp->SetVolume(v); break;
    case MELVANE_FADE_SFXSENDLEVEL: imp->SetFXSendLevel(t->sfxbus, v); break;
    case MELVANE_FADE_DRYLEVEL: imp->SetDryLevel(v); break;
    case MELVANE_FADE_PITCHMULT: imp->SetPitchMult(v); break;
    case MELVANE_FADE_STRETCHMULT: imp->SetStretchMult(v); break;
    case MELVANE_FADE_CHANNELVOL: imp->SetChannelsVolume(bus, v, -1, -1, -1); break;
    case MELVANE_FADE_PANANGLE: imp->SetChannelsPosition(bus, v, -1, -1, -1); break;
    case MELVANE_FADE_PANDISTANCE: imp->SetChannelsPosition(bus, -1, v, -1, -1); break;
    case MELVANE_FADE_PANSIZE: imp->SetChannelsPosition(bus, -1, -1, v, -1); break;
    case MELVANE_FADE_PANTWIST: imp->SetChannelsPosition(bus, -1, -1, -1, v); break;
    default: break;
    }
}

}  // namespace

MELVANEFADESTATS* MELVANEI_getfadestats(MELVANETRACK* t, int32_t what, int32_t bus) {
    if (!t) return nullptr;
    MELVANEFADESTATS* free = nullptr;
    for (MELVANEFADESTATS& f : t->fades) {
        if (f.fadewhat == what && f.fadebus == bus) return &f;
        if (!free && f.fadewhat == MELVANE_FADE_INVALID) free = &f;
    }
    return free;
}

void MELVANEI_startfade(MELVANETRACK* t, int32_t what, int32_t bus, int32_t to, uint32_t ms, int32_t curve) {
    if (!t || !t->trackimp || what <= MELVANE_FADE_INVALID || what >= MELVANE_FADE_MAXTYPES) return;
    MELVANEFADESTATS* f = MELVANEI_getfadestats(t, what, bus);
    if (!f) return;
    int32_t lo = 0, hi = 0;
    FadeRange(what, lo, hi);
    const int32_t target = std::clamp(to, lo, hi);
    f->fadewhat = what;
    f->fadebus = int16_t(bus);
    f->fadestart = g.milliseconds;
    f->fadetime = ms;
    if (curve >= 0) f->fadenum = int16_t(curve);
    f->fadefrom = int16_t(std::clamp(FadeValue(t->trackimp, what, bus), -0x8000, 0x7FFF));
    f->fadeto = int16_t(target);
    if (what == MELVANE_FADE_VOLUME) t->volume = int8_t(target);
}

int32_t MELVANEI_calcfade(MELVANEFADESTATS* f) {
    if (!f) return -1;
    const int32_t from = f->fadefrom, to = f->fadeto;
    const int32_t range = to - from;
    // A fade of no length reaches its target at once (even before any time has passed).
    float t = f->fadetime == 0 ? 1.0f : float(g.milliseconds - f->fadestart) / float(f->fadetime);
    if (t >= 1.0f) {
        ResetFade(*f);
        return to;
    }
    if (range >= 0) t = 1.0f - t;
    float v;
    switch (f->fadenum) {
    case 1: v = 1.0f - t; break;
    case 2: v = 1.0f - t * t; break;
    case 3: v = t > 0.0f ? (1.0f / t) / 25.0f : -1.0f; break;
    default: v = -1.0f; break;
    }
    if (!(v >= 0.0f && v <= 1.0f)) return -1;
    return int32_t(float(std::abs(range)) * v + float(std::min(from, to)));
}

void MELVANEI_updatefade(MELVANETRACK* t, int32_t index) {
    if (!t || !t->trackimp || index < 0 || index >= kMaxFades) return;
    // The copy keeps the parameter known when the last step resets the slot.
    const MELVANEFADESTATS copy = t->fades[index];
    const int32_t v = MELVANEI_calcfade(&t->fades[index]);
    if (v < 0) return;
    if (FadeValue(t->trackimp, copy.fadewhat, copy.fadebus) != v) SetFadeValue(t, copy.fadewhat, copy.fadebus, v);
}

void MELVANEI_volume(MELVANETRACK* t, int32_t volume) {
    if (!t) return;
    t->volume = int8_t(uint8_t(volume));
    if (t->trackimp) t->trackimp->SetVolume(t->volume);
    for (MELVANEFADESTATS& f : t->fades)
        if (f.fadewhat == MELVANE_FADE_VOLUME && f.fadebus == -1) ResetFade(f);
}

// ---- sub-banks ----

namespace {

void Uncharge(MELVANETRACK* t, const MELVANESUBBANKINFO& info) {
    t->subbankaramuse = info.aramsize < t->subbankaramuse ? t->subbankaramuse - info.aramsize : 0;
    t->subbankmramuse = info.mramsize < t->subbankmramuse ? t->subbankmramuse - info.mramsize : 0;
}

void ClearSlot(MELVANESUBBANKSTATUS* slot) {
    *slot = MELVANESUBBANKSTATUS{};
    slot->subbanknum = -1, slot->bankhandle = -1;
}

// A load whose file could not be read: its data, its slot and its budget go.
int32_t FailLoad(MELVANETRACK* t, MELVANESUBBANKSTATUS* slot) {
    if (slot->filedata && g.toReal) g.toReal->FreeFile(slot->filedata);
    Uncharge(t, slot->info);
    ClearSlot(slot);
    t->loadingsubbank = -1, t->loadingfile = 0, t->fileop = kNoFileOp, t->freeable = 0;
    return MELVANE_NOFILE;
}

// The present sub-bank played least recently (the first on equal times); -1 when none.
int32_t MostNeglected(IMelvaneTrack* imp) {
    int32_t pick = -1, best = 0;
    for (int32_t i = 0; i < imp->GetMaxSubBanks(); ++i) {
        const MELVANESUBBANKSTATUS& b = imp->mSubBanks[i];
        if (b.subbanknum < 0 || !b.ready || b.lastplaytime < 0 || b.lastplaytime >= 0x7FFFFFF) continue;
        if (pick < 0 || b.lastplaytime < best) pick = b.subbanknum, best = b.lastplaytime;
    }
    return pick;
}

bool BadSubBank(MELVANETRACK* t, int32_t n) { return n < 0 || n >= t->trackimp->GetNumSubBanks(); }

// Starts reading sub-bank n; `info` (may be null) goes into the slot and is charged to the budget.
int32_t StartLoad(MELVANETRACK* t, int32_t n, uint32_t bytes, const MELVANESUBBANKINFO* info) {
    IMelvaneTrack* imp = t->trackimp;
    if (!imp) return MELVANE_NOIMP;
    if (BadSubBank(t, n)) return MELVANE_BADARG;
    if (t->loadingsubbank >= 0) return MELVANE_NOTNOW;
    if (imp->GetSubBankPtr(n)) return MELVANE_PRESENT;
    MELVANESUBBANKSTATUS* slot = imp->GetAvailSubBankPtr();
    if (!slot) return MELVANE_FULL;
    // "track.mus" and sub-bank 2 give "track2.mus": the four characters dropped must be the
    // base name's, so the sub-bank stays in the track's folder.
    const char* name = t->musicfilename;
    const size_t length = std::strlen(name);
    size_t base = 0;
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') base = i + 1;
    if (length - base < 4) return MELVANE_BADARG;
    char file[512] = {};
    std::snprintf(file, sizeof file, "%.*s%d.mus", int(length - 4), name, n);
    if (!g.toReal) return MELVANE_NOFILE;
    const int32_t fileSize = g.toReal->FileSize(file);
    const int32_t ask = int32_t(std::min<uint32_t>(bytes, 0x7FFFFFFF));
    uint32_t fileop = kNoFileOp;
    void* data = fileSize > 0 ? g.toReal->LoadFile(file, fileop, ask) : nullptr;
    // A start that fails leaves no slot marked and charges nothing; a file that is there waits for
    // the load running now (one at a time).
    if (!data) return fileSize > 0 && g.toReal->FileExists(file) ? MELVANE_NOTNOW : MELVANE_NOFILE;
    ClearSlot(slot);
    slot->subbanknum = n, slot->ready = 0, slot->filedata = data;
    slot->filebytes = uint32_t(ask < 1 || ask > fileSize ? fileSize : ask);
    if (info) {
        slot->info = *info;
        t->subbankaramuse += info->aramsize, t->subbankmramuse += info->mramsize;
    }
    t->loadingsubbank = n, t->loadingfile = 1, t->fileop = fileop;
    MELVANEI_subbankready(t, n);
    return 0;
}

}  // namespace

int32_t MELVANEI_loadbankdata(MELVANETRACK* t, int32_t n, uint32_t bytes) {
    if (!t) return MELVANE_BADARG;
    return StartLoad(t, n, bytes, nullptr);
}

int32_t MELVANEI_subbankready(MELVANETRACK* t, int32_t n) {
    if (!t || !t->trackimp) return MELVANE_NOIMP;
    IMelvaneTrack* imp = t->trackimp;
    if (BadSubBank(t, n)) return MELVANE_BADARG;
    MELVANESUBBANKSTATUS* slot = imp->GetSubBankPtr(n);
    if (!slot || !slot->filedata) return MELVANE_BADARG;
    if (t->loadingfile) {
        if (!g.toReal) return MELVANE_NOTNOW;
        void* data = slot->filedata;
        const int32_t r = g.toReal->LoadFileDone(t->fileop, data);
        if (r == 0) return MELVANE_NOTNOW;
        if (r < 0) return FailLoad(t, slot);
        t->fileop = kNoFileOp;
        t->freeable = imp->AddSubBank(n, slot->filedata, slot->filebytes);
        t->loadingfile = 0;
    }
    if (t->loadingsubbank >= 0) {
        if (imp->AddSubBankDone(n) <= 0) return MELVANE_NOTNOW;
        imp->DetachSubBankHeader(n, t->freeable);
        t->freeable = 0;
        t->loadingsubbank = -1;
    }
    slot->ready = 1;
    slot->subbanknum = n;
    return 0;
}

int32_t MELVANEI_loadbank(MELVANETRACK* t, int32_t n) {
    if (!t || !t->trackimp) return MELVANE_NOIMP;
    IMelvaneTrack* imp = t->trackimp;
    if (BadSubBank(t, n)) return MELVANE_BADARG;
    if (imp->GetSubBankPtr(n)) return MELVANE_PRESENT;
    // One load at a time: a second one evicts nothing.
    if (t->loadingsubbank >= 0) return MELVANE_NOTNOW;
    MELVANETRACKINFO info{};
    MELVANESUBBANKINFO sub{};
    if (!TrackInfo(g.melvanestate, t->trackID, &info) || !SubBankInfo(g.melvanestate, t->trackID, n, &sub)) return MELVANE_BADARG;
    auto needed = [&] {
        const bool over = (info.maxaram != 0 && uint64_t(t->subbankaramuse) + sub.aramsize > info.maxaram) ||
                          (info.maxmram != 0 && uint64_t(t->subbankmramuse) + sub.mramsize > info.maxmram);
        return over || !imp->GetAvailSubBankPtr();
    };
    // Evict until the sub-bank fits or nothing is left to evict.
    for (int32_t guard = 0; info.purgemode != 0 && needed() && guard <= imp->GetMaxSubBanks(); ++guard) {
        if (info.purgemode == 2) {
            const MELVANESUBBANKSTATUS* pick = nullptr;
            for (int32_t i = 0; i < imp->GetMaxSubBanks(); ++i) {
                const MELVANESUBBANKSTATUS& b = imp->mSubBanks[i];
                if (b.subbanknum < 0 || !b.ready) continue;
                if (!pick || b.info.priority < pick->info.priority ||
                    (b.info.priority == pick->info.priority && b.lastplaytime < pick->lastplaytime))
                    pick = &b;
            }
            if (!pick) break;
            // The sub-bank asked for is itself the lowest: nothing is evicted for it.
            if (sub.priority < pick->info.priority) return MELVANE_FULL;
            if (MELVANEI_unloadbank(t, pick->subbanknum) < 0) break;
        } else {
            if (MostNeglected(imp) < 0 || MELVANEI_unloadmostneglectedsubbank(t) < 0) break;
        }
    }
    const uint64_t bytes = (uint64_t(sub.aramsize) + sub.mramsize) * 1024u;
    return StartLoad(t, n, uint32_t(std::min<uint64_t>(bytes, 0x7FFFFFFF)), &sub);
}

int32_t MELVANEI_unloadbank(MELVANETRACK* t, int32_t n) {
    if (!t || !t->trackimp) return MELVANE_NOIMP;
    IMelvaneTrack* imp = t->trackimp;
    if (BadSubBank(t, n)) return MELVANE_BADARG;
    MELVANESUBBANKSTATUS* slot = imp->GetSubBankPtr(n);
    if (!slot) return MELVANE_BADARG;
    // Its file is still being read into the buffer: it goes once the read is over.
    if (t->loadingsubbank == n && t->loadingfile) return MELVANE_NOTNOW;
    if (t->node >= 0 && int32_t(MELVANEI_sampleoffset(t->node) >> 16) == n) Stop(t);
    const MELVANESUBBANKINFO info = slot->info;
    const int32_t r = imp->RemoveSubBank(n);
    Uncharge(t, info);
    if (t->loadingsubbank == n) t->loadingsubbank = -1, t->freeable = 0;
    return r;
}

int32_t MELVANEI_unloadmostneglectedsubbank(MELVANETRACK* t) {
    if (!t || !t->trackimp) return MELVANE_NOIMP;
    const int32_t n = MostNeglected(t->trackimp);
    return n < 0 ? 0 : MELVANEI_unloadbank(t, n);
}

int32_t MELVANEI_calc(int32_t a, int32_t op, int32_t b) {
    switch (op) {
    case 1: return int32_t(int64_t(a) + b);
    case 2: return int32_t(int64_t(a) - b);
    case 3: return int32_t(int64_t(a) * b);
    // Division by zero leaves the value as it was; so does the one quotient that overflows.
    case 4: return b == 0 || (a == INT32_MIN && b == -1) ? a : a / b;
    case 5: return b == 0 || (a == INT32_MIN && b == -1) ? a : a - (a / b) * b;
    default: return a;
    }
}

uint32_t MELVANEI_random() {
    uint32_t* s = g.seed;
    const uint32_t old4 = s[4];
    s[4] += s[5];
    uint32_t c = s[4] < old4 || s[4] < s[5] ? 1 : 0;
    for (int32_t i = 3; i >= 0; --i) {
        const uint32_t old = s[i];
        s[i] += s[i + 1] + c;
        c = s[i] < old ? 1 : 0;
    }
    for (int32_t i = 5; i >= 0; --i)
        if (++s[i] != 0) break;
    return s[0];
}

void MELVANEI_resetrandom() {
    const uint32_t initial[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
    std::memcpy(g.seed, initial, sizeof initial);
}

namespace {

int32_t RunAction(MELVANEEVENT* e, uint32_t index, MELVANETRACK* t, uint32_t trackWord, bool& marked) {
    MELVANEACTION& act = e->actions()[index];
    const uint32_t w = act.act;
    switch (act.type()) {
    case 1: return ServiceCondition(e, index, t, marked);
    case 2: {
        int32_t wait = GetValue(SignedField(w, 0, 16), act.rightvaluetype(), t, e);
        const int32_t lowest = SignedField(w, 16, 16);
        if (lowest > 0 && lowest < wait) wait = 0;
        const int32_t raw = SignedField(w, 0, 16);
        if (act.rightvaluetype() == 1 && raw >= 20 && raw <= 22) {
            if (lowest == 0 || lowest > wait) act.act = WithField(act.act, 16, 16, uint32_t(wait));
            if (wait > 0) wait = int32_t(g.milliseconds + 3000);
        }
        if (int64_t(wait) <= int64_t(Now()) - int64_t(uint32_t(e->lastact))) {
            act.act = WithField(act.act, 16, 16, 0);
            return 1;
        }
        return 0;
    }
    case 3: {
        const int32_t ms = SignedField(w, 0, 16);
        if (ms == 0) {
            if (t->trackimp) t->trackimp->UpdateStatus();
            BeatInfo info{};
            if (BeatInfoOf(t, &info) < 0) return 1;
            const int32_t wait = MELVANEI_calcwaitbeat(int32_t(Field(w, 16, 4)), 1 << Field(w, 20, 4), int32_t(Field(w, 24, 4)), info);
            act.act = WithField(act.act, 0, 16, uint32_t(std::clamp(wait, 1, 0x7FFF)));
            return 0;
        }
        if (int64_t(uint16_t(ms)) <= int64_t(Now()) - int64_t(uint32_t(e->lastact))) {
            act.act = WithField(act.act, 0, 16, 0xFFFF);
            return 1;
        }
        return 0;
    }
    case 4: {
        const MELVANETRACK copy = *t;
        const int32_t eventindex = g.melvanestate->eventindex;
        int32_t node = GetValue(SignedField(w, 0, 16), act.leftvaluetype(), t, e);
        const int32_t section = GetValue(SignedField(w, 16, 8), act.rightvaluetype(), t, e);
        const int32_t numnodes = int32_t(Header()->numnodes);
        if (node < -1 || node > numnodes) node = -1;
        if (node >= 0 && section >= 0) {
            int32_t count = node, found = -1;
            for (int32_t n = 0; n < numnodes && found < 0; ++n) {
                const MELVANENODE* p = MELVANEI_getnode(n);
                if (p && p->index() == 0 && int32_t(p->sectionID()) == section && --count == 0) found = n;
            }
            node = found;
            if (node < 0) return 0;
        }
        if (node >= 0) {
            const MELVANENODE* p = MELVANEI_getnode(node);
            if (!p || p->trackID() != t->trackID) return 0;
        }
        if (t->nobranch) return 0;
        if (Field(w, 24, 1)) Stop(t);
        if (node == -1 && Field(w, 24, 1)) {
            // A stop supersedes the events queued before it: a start whose branch still waits (for
            // its stream's header, say) must not start the song after it was stopped.
            MELVANESTATE* s = g.melvanestate;
            for (int32_t i = 0; i < s->eventindex && s->eventqueue[i] != e; ++i)
                if (MELVANEEVENT* before = s->eventqueue[i]) before->setcurrentaction(before->numactions());
        }
        if (ReadyForNewRequest(t)) {
            t->nodebeat = -1;
            t->node = int16_t(MELVANEI_enternode(t->node, node, t->control, true));
            if (QueueNode(t) >= 0) return 1;
        }
        *t = copy;
        g.melvanestate->eventindex = eventindex;
        return 0;
    }
    case 5:
    case 6:
    case 7: {
        const int32_t what = act.type() == 5 ? MELVANE_FADE_VOLUME : act.type() == 6 ? MELVANE_FADE_DRYLEVEL : MELVANE_FADE_SFXSENDLEVEL;
        const int32_t ms = GetValue(int32_t(Field(w, 16, 16)), act.rightvaluetype(), t, e);
        MELVANEI_startfade(t, what, -1, int32_t(Field(w, 0, 8)), uint32_t(std::max(ms, 0)), SignedField(w, 8, 7));
        return 1;
    }
    case 17:
    case 18: {
        const int32_t ms = GetValue(int32_t(Field(w, 18, 14)), act.rightvaluetype(), t, e);
        MELVANEI_startfade(t, act.type() == 17 ? MELVANE_FADE_PITCHMULT : MELVANE_FADE_STRETCHMULT, -1, int32_t(Field(w, 0, 14)),
                           uint32_t(std::max(ms, 0)), SignedField(w, 14, 3));
        return 1;
    }
    case 8: SetValue(int32_t(Field(w, 16, 8)), act.leftvaluetype(), GetValue(SignedField(w, 0, 16), act.rightvaluetype(), t, e), t, e); return 1;
    case 9: {
        const int32_t v = GetValue(int32_t(Field(w, 0, 24)), act.leftvaluetype(), t, e);
        const uint32_t mask = uint32_t(v) == Field(w, 0, 24) ? 0x00FFFFFFu : 0x0000FFFFu;
        if (MELVANEEVENT* c = CopyEvent(GetEvent(uint32_t(v), mask))) AddEvent(g.melvanestate->idflags | 0xF0000000u, c);
        return 1;
    }
    case 13:
        if (g.eventaction)
            g.eventaction(trackWord, GetValue(int32_t(Field(w, 16, 16)), act.rightvaluetype(), t, e),
                          GetValue(SignedField(w, 0, 16), act.leftvaluetype(), t, e));
        return 1;
    case 14: {
        const int32_t target = int32_t(Field(w, 0, 8));
        const int32_t a = GetValue(target, act.leftvaluetype(), t, e);
        const int32_t b = GetValue(SignedField(w, 16, 16), act.rightvaluetype(), t, e);
        SetValue(target, act.leftvaluetype(), MELVANEI_calc(a, int32_t(Field(w, 8, 8)), b), t, e);
        return 1;
    }
    case 15: {
        const int32_t when = GetValue(int32_t(Field(w, 0, 16)), act.rightvaluetype(), t, e);
        const bool on = Field(w, 16, 1) != 0;
        if (when <= 0) {
            t->paused = on;
            if (t->trackimp) t->trackimp->Pause(on);
        } else if (on) {
            t->pauseat = g.milliseconds + uint32_t(when);
        } else {
            t->resumeat = g.milliseconds + uint32_t(when);
        }
        return 1;
    }
    case 16: {
        // "Not now" (another load reading) is tried again on a later pass; any other refusal
        // completes the action.
        const int32_t n = GetValue(int32_t(Field(w, 0, 8)), act.rightvaluetype(), t, e);
        const int32_t r = Field(w, 8, 8) ? MELVANEI_unloadbank(t, n) : MELVANEI_loadbank(t, n);
        return r == MELVANE_NOTNOW ? 0 : 1;
    }
    default: return 1;
    }
}

int32_t ServiceAction(MELVANEEVENT* e, uint32_t index) {
    MELVANESTATE* s = g.melvanestate;
    MELVANEACTION& act = e->actions()[index];
    const uint32_t track = act.track;
    const bool isCondition = act.type() == 1;
    const uint32_t assess = act.assess();
    bool any = false, complete = true;
    for (uint32_t t = 0; t < uint32_t(kMaxTracks); ++t) {
        if (!(track & (1u << t))) continue;
        const uint32_t word = (s->idflags & 0xF0000000u) | (track & s->idflags & 0x0F000000u) | (1u << t);
        MELVANETRACK* tr = GetTrackPtr(word);
        if (!tr || !tr->trackimp) continue;
        if ((track & 0x10000000u) && !tr->mainvoice) continue;
        if ((track & 0xE0000000u) && !(track & 0x10000000u) && tr->mainvoice) continue;
        any = true;
        bool marked = false;
        const int32_t r = RunAction(e, index, tr, word, marked);
        if (marked) return 0;  // a loop went back: the event resumes from its while
        if (!r) complete = false;
        if (isCondition && (assess == 0 || assess == 3 || assess == 4)) break;
    }
    if (!any) return 1;
    if (complete) act.setdone(true);
    return complete ? 1 : 0;
}

bool TakesPriority(MELVANESTATE* s, int32_t i) {
    const int32_t p = s->eventqueue[i]->priority();
    const int32_t P = std::abs(p) + (p % 2);
    for (int32_t j = i + 1; j < kMaxQueuedEvents; ++j) {
        MELVANEEVENT* other = s->eventqueue[j];
        if (!other || j >= s->eventindex) break;
        const int32_t q = other->priority();
        if (q == 0) continue;
        if (p > 0 && std::abs(q) < P) {
            ReleaseEvent(other, 2);
            --j;
            continue;
        }
        if ((q < 0 || std::abs(q) > std::abs(p)) && std::abs(q) + (std::abs(q) % 2) > std::abs(p)) return false;
    }
    return true;
}

int32_t ServiceEvent(MELVANEEVENT* e) {
    if (g.milliseconds < uint32_t(e->lastact)) return 0;
    int32_t count = 0;
    while (e->currentaction() < e->numactions()) {
        const uint32_t i = e->currentaction();
        const uint32_t before = i;
        if (!e->actions()[i].done()) {
            if (!ServiceAction(e, i)) {
                if (e->currentaction() != before) ++count;  // a loop went back
                break;
            }
        }
        e->setcurrentaction(i + 1);
        e->lastact = g.milliseconds;
        ++count;
    }
    return count;
}

int32_t ServiceEventQueue() {
    MELVANESTATE* s = g.melvanestate;
    int32_t completed = 0;
    for (int32_t i = 0; i < kMaxQueuedEvents; ++i) {
        for (int32_t j = s->eventindex; j < kMaxQueuedEvents; ++j) s->eventqueue[j] = nullptr;
        MELVANEEVENT* e = s->eventqueue[i];
        if (!e) continue;
        int32_t result = 0;
        if (e->currentaction() >= e->numactions()) result = 3;
        if (uint32_t(e->expiry) != 0 && uint64_t(uint32_t(e->queued)) + uint32_t(e->expiry) < g.milliseconds) result = 1;
        if (e->priority() != 0 && !TakesPriority(s, i)) result = 2;
        if (result == 0) {
            completed += ServiceEvent(e);
        } else {
            ReleaseEvent(e, result);
            --i;
        }
    }
    return completed;
}

// Each pass refreshes the tracks it serves: bank tracks on the timer pass, stream tracks on the
// task pass. A timer pass skips whenever the lock is held, which depends on the host's timing, so
// it must not move what a stream track's task pass sees (its status, its header load).
void StatusAll(int32_t flag) {
    const bool timer = g.bankservice == 'B';
    for (MELVANESTATE* s : g.melvanestates) {
        if (!s) continue;
        for (MELVANETRACK* t : s->track) {
            if (!t || !t->trackimp || bool(t->ramtrack) != timer) continue;
            if (flag == 0) t->trackimp->CheckStatus();
            else t->trackimp->UpdateStatus();
        }
    }
}

void ServiceProject() {
    MELVANESTATE* s = g.melvanestate;
    const bool timer = g.bankservice == 'B';
    const uint32_t interval = timer ? s->timerinterval : s->taskinterval;
    if (!timer) ServiceEventQueue();
    for (MELVANETRACK* t : s->track) {
        if (!t || !t->trackimp) continue;
        const bool active = t->node >= 0 && t->entryinfo;
        // A fade runs to its end even when the track's node ends first (a fade-out whose event
        // branches to no node as it ends): left there, its last step would hold until the next play.
        for (int32_t i = 0; i < kMaxFades; ++i)
            if (t->fades[i].fadenum >= 0) MELVANEI_updatefade(t, i);
        if (t->pauseat && t->pauseat <= g.milliseconds + interval / 2) {
            t->trackimp->Pause(true);
            t->paused = 1, t->pauseat = 0;
        }
        if (t->resumeat && t->resumeat <= g.milliseconds + interval / 2) {
            t->trackimp->Pause(false);
            t->paused = 0, t->resumeat = 0;
        }
        if (!timer && t->loadingsubbank >= 0) {
            const int32_t r = MELVANEI_subbankready(t, t->loadingsubbank);
            if (r != 0 && r != MELVANE_NOTNOW) t->loadingsubbank = -1;  // a load that cannot complete is given up
        }
        if (bool(t->ramtrack) == timer && active && !t->paused && ReadyForNewRequest(t)) {
            if (t->nextbeattime == 0) {
                if (TimeRemaining(t) < t->latency) SeekNextNode(t);
            } else if (t->nextbeattime <= g.milliseconds) {
                SeekNextNode(t);
            }
        }
    }
    if (!timer)
        for (int32_t pass = 0; pass < 64 && ServiceEventQueue() > 0; ++pass) {
        }
}

void Service(char kind) {
    g.bankservice = kind;
    g.milliseconds = Now();
    StatusAll(0);
    for (MELVANESTATE* s : g.melvanestates) {
        if (!s) continue;
        g.melvanestate = s;
        GetMasterTrack();
        ServiceProject();
    }
    StatusAll(1);
}

void SortProjects() {
    MELVANESTATE* list[kMaxProjects] = {};
    int32_t n = 0;
    for (MELVANESTATE* s : g.melvanestates)
        if (s) list[n++] = s;
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = i; j > 0 && list[j]->idflags < list[j - 1]->idflags; --j) std::swap(list[j], list[j - 1]);
    for (int32_t i = 0; i < kMaxProjects; ++i) g.melvanestates[i] = i < n ? list[i] : nullptr;
}

void BuildTrackName(MELVANETRACK* t, uint32_t instanceBits, const char* fileName) {
    const char* base = fileName;
    for (const char* p = fileName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    const uint32_t inst = instanceBits >> 28;
    const int32_t number = inst ? __builtin_ctz(inst) + 1 : 1;
    char label[32] = {};
    std::snprintf(label, sizeof label, "%x%.30s", number, base);
    size_t i = 1;
    while (i < 11 && ((label[i] >= 'a' && label[i] <= 'z') || (label[i] >= 'A' && label[i] <= 'Z') || (label[i] >= '0' && label[i] <= '9')))
        ++i;
    for (; i < 11; ++i) label[i] = ' ';
    label[11] = 0;
    std::memcpy(t->trackname, label, 12);
}

uint32_t BytesPerMs(MELVANESTATE* s, uint32_t t) {
    MELVANETRACKINFO info{}, next{};
    if (!TrackInfo(s, t, &info)) return 0;
    const uint32_t end = TrackInfo(s, t + 1, &next) ? std::min(next.startingsample, s->numsamples) : s->numsamples;
    double best = 0.0;
    const auto* samples = At<MELVANESAMPLE>(s, s->header->sampleoffsets);
    for (uint32_t i = info.startingsample; i + 1 < end; ++i) {
        const uint32_t o = samples[i].offset, no = samples[i + 1].offset, d = samples[i].duration;
        if (no > o && d > 0) best = std::max(best, double(no - o) * 128.0 / double(d));
    }
    // Offsets and durations from the file: a rate past 32 bits is held at the largest one.
    return best + 0.5 >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(best + 0.5);
}

int32_t Init() {
    Held lock("MELVANEI_init");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (g.inited) return MELVANE_FULL;
    for (MELVANESTATE*& s : g.melvanestates) s = nullptr;
    g.melvanestate = nullptr;
    g.inited = 1, g.paused = 0;
    g.counters = {};
    return 0;
}

}  // namespace
}  // namespace Melvane

using namespace Melvane;

// ---- linking ----

int32_t MELVANE_linktothreadsys(void* params) {
    if (!g.mutex && g.makeMutex) g.mutex = g.makeMutex(params);
    return g.mutex ? 0 : MELVANE_NOIMP;
}

int32_t MELVANE_linktoaudiosys(MelvaneVoiceFactory* voiceFactory) {
    Held lock("MELVANE_linktoaudiosys");
    if (!lock.ok) return MELVANE_NOLOCK;
    delete g.toSnd;
    g.toSnd = g.makeToSnd ? g.makeToSnd(voiceFactory) : nullptr;
    return g.toSnd ? 0 : MELVANE_NOIMP;
}

int32_t MELVANE_linktofilesys(void* params) {
    delete g.toReal;
    g.toReal = g.makeToReal ? g.makeToReal(params) : nullptr;
    return g.toReal ? 0 : MELVANE_NOIMP;
}

void MELVANE_unlinkfromaudiosys() {
    IMelvaneToSnd* p = g.toSnd;
    {
        Held lock("MELVANE_linktoaudiosys");
        g.toSnd = nullptr;
    }
    delete p;
}
void MELVANE_unlinkfromthreadsys() {
    delete g.mutex;
    g.mutex = nullptr;
}
void MELVANE_unlinkfromfilesys() {
    // The service thread ends inside; it must not hold the lock then.
    IMelvaneToReal* p = g.toReal;
    g.toReal = nullptr;
    delete p;
}

void MELVANE_setautoverify(int32_t flag) { g.autoverify = flag; }
void MELVANE_callbacks(SongProgressCallback songprogress, EventReleaseCallback eventrelease, EventActionCallback eventaction) {
    g.songprogress = songprogress, g.eventrelease = eventrelease, g.eventaction = eventaction;
}

int32_t MELVANE_lock(const char* name, int32_t timeout) {
    if (!g.mutex) return MELVANE_NOLOCK;
    if (g.mutex->Lock(name, timeout) != 1) return 0;
    if (g.depth < 32) g.mutexlockers[g.depth] = name;
    ++g.depth;
    return 1;
}

void MELVANE_unlock() {
    if (!g.mutex || g.depth <= 0) return;
    --g.depth;
    if (g.depth < 32) g.mutexlockers[g.depth] = nullptr;
    if (g.depth == 0) g.melvanestate = nullptr;
    g.mutex->Unlock();
}

uint32_t MELVANE_milliseconds() { return Now(); }

// ---- maps and tracks ----

int32_t MELVANE_addmapfile(const void* image, uint32_t size) {
    if (!g.inited) {
        const int32_t r = Init();
        if (r == MELVANE_NOLOCK) return MELVANE_NOLOCK;
    }
    Held lock("MELVANE_addmapfile");
    if (!lock.ok) return MELVANE_NOLOCK;
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!CheckMap(bytes, size)) return MELVANE_REFUSED;
    const auto* h = reinterpret_cast<const MELVANEHEADER*>(bytes);
    int32_t free = -1, same = 0;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        MELVANESTATE* s = g.melvanestates[slot];
        if (!s) {
            if (free < 0) free = slot;
            continue;
        }
        if (s->header->projectID != h->projectID) continue;
        if (s->header->generateID != h->generateID) return MELVANE_REFUSED;
        ++same;
    }
    if (free < 0 || h->projectID > 3) return MELVANE_REFUSED;
    void* memory = MemAlloc(sizeof(MELVANESTATE));
    if (!memory) return MELVANE_REFUSED;
    auto* s = new (memory) MELVANESTATE();
    s->idflags = (0x10000000u << same) | (0x01000000u << h->projectID);
    s->pmap = bytes, s->mapsize = size, s->header = h;
    s->numsamples = uint32_t((uint64_t(h->mapfilelen) - h->sampleoffsets) / 8);
    g.melvanestates[free] = s;
    g.melvanestate = s;
    return h->projectID;
}

namespace {
// The track record for the id word in the current project; its number, or an error.
int32_t InitTrack(uint32_t id, const char* fileName, MELVANETRACK** out) {
    if (!(id & 0x00FFFFFFu) || !(id & 0x0F000000u) || !(id & 0xF0000000u)) return MELVANE_BADARG;
    MELVANESTATE* s = g.melvanestate;
    const int32_t t = __builtin_ctz(id & 0x00FFFFFFu);
    if (s->track[t]) return MELVANE_FULL;
    void* memory = MemAlloc(sizeof(MELVANETRACK));
    if (!memory) return MELVANE_NOMEM;
    auto* track = new (memory) MELVANETRACK();
    track->trackID = uint8_t(t);
    track->sfxbus = g.defaultfxbus;
    track->gain = g.mastergain;
    track->mainvoice = (id & 0xF0000000u) == 0x10000000u;
    std::snprintf(track->musicfilename, sizeof track->musicfilename, "%s", fileName ? fileName : "");
    BuildTrackName(track, id & 0xF0000000u, track->musicfilename);
    s->track[t] = track;
    *out = track;
    return t;
}

// A track's file read that is still running ends before its buffer goes.
void FinishFileRead(MELVANETRACK* t) {
    if (!t->loadingfile || !g.toReal || !t->trackimp) return;
    MELVANESUBBANKSTATUS* slot = t->trackimp->GetSubBankPtr(t->loadingsubbank);
    void* data = slot ? slot->filedata : nullptr;
    g.toReal->WaitLoadFile(t->fileop, data);
    t->loadingfile = 0, t->fileop = kNoFileOp;
}
}  // namespace

int32_t MELVANE_createstreamtrack(uint32_t id, const char* fileName, int32_t latency) {
    Held lock("MELVANE_createstreamtrack");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (!SwitchVoice(id)) return MELVANE_BADARG;
    MELVANETRACK* track = nullptr;
    const int32_t r = InitTrack(id, fileName, &track);
    if (r < 0) return r;
    track->latency = uint16_t(std::clamp(latency, 0, 0xFFFF));
    return 0;
}

namespace {

// A new implementation takes the track's name, file, map info, gain and volume.
void AttachImplementation(MELVANETRACK* t, IMelvaneTrack* imp) {
    t->trackimp = imp;
    MELVANETRACKINFO info{};
    imp->SetName(t->trackname);
    imp->SetFilePath(t->musicfilename);
    if (TrackInfo(g.melvanestate, t->trackID, &info)) imp->SetTrackInfo(&info);
    imp->SetGain(t->gain);
    imp->SetVolume(t->volume);
}

}  // namespace

int32_t MELVANE_createbanktrack(uint32_t id, const char* fileName, int32_t subBanks) {
    Held lock("MELVANE_createbanktrack");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (!SwitchVoice(id)) return MELVANE_BADARG;
    if (!g.toSnd) return MELVANE_NOIMP;
    if (subBanks < 1 || subBanks > 0xFFFF) return MELVANE_BADARG;
    MELVANETRACK* track = nullptr;
    const int32_t t = InitTrack(id, fileName, &track);
    if (t < 0) return t;
    track->ramtrack = 1;
    track->maxsubbanks = uint16_t(subBanks);
    IMelvaneTrack* imp = nullptr;
    const int32_t r = g.toSnd->CreateBankTrack(imp, subBanks, nullptr);
    if (r != 0 || !imp) {
        delete imp;
        track->~MELVANETRACK();
        MemFree(track);
        g.melvanestate->track[t] = nullptr;
        return r != 0 ? r : MELVANE_NOMEM;
    }
    AttachImplementation(track, imp);
    return 0;
}

IMelvaneTrack* MELVANE_createstreamimplementation(uint32_t id, int32_t maxRequests, float bufferSeconds, void* pool) {
    Held lock("MELVANE_createstreamimp");
    if (!lock.ok || !SwitchVoice(id) || !g.toSnd) return nullptr;
    MELVANETRACK* t = GetTrackPtr(id);
    if (!t || t->trackimp) return nullptr;
    IMelvaneTrack* imp = nullptr;
    if (g.toSnd->CreateStreamTrack(imp, maxRequests, bufferSeconds, BytesPerMs(g.melvanestate, t->trackID), pool) != 0 || !imp)
        return nullptr;
    AttachImplementation(t, imp);
    return imp;
}

IMelvaneTrack* MELVANE_createstreamimp(uint32_t id, int32_t maxRequests, float bufferSeconds) {
    return MELVANE_createstreamimplementation(id, maxRequests, bufferSeconds, nullptr);
}

int32_t MELVANE_event(uint32_t id, uint32_t eventNumber) {
    Held lock("MELVANE_event");
    if (!lock.ok) return MELVANE_NOLOCK;
    int32_t result = MELVANE_BADARG;
    MELVANEEVENT* copy = nullptr;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        if (!SwitchProject(slot, id)) continue;
        MELVANESTATE* s = g.melvanestate;
        if (!(s->idflags & eventNumber & 0x0F000000u)) continue;
        MELVANEEVENT* e = GetEvent(eventNumber & 0x00FFFFFFu, 0x00FFFFFFu);
        if (!e || e->beingFiltered()) return MELVANE_BADARG;
        if (!copy) copy = CopyEvent(e);
        if (!copy) return MELVANE_BADARG;
        result = AddEvent(s->idflags, copy);
    }
    return result;
}

int32_t MELVANE_control(uint32_t id, int32_t value) {
    Held lock("MELVANE_control");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (value < 0 || value > 127) return MELVANE_BADARG;
    bool any = false;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        if (!SwitchProject(slot, id)) continue;
        for (int32_t t = 0; t < kMaxTracks; ++t) {
            MELVANETRACK* tr = g.melvanestate->track[t];
            if (!tr || !(id & (1u << t))) continue;
            tr->control = uint8_t(value);
            any = true;
            const MELVANENODE* n = MELVANEI_getnode(tr->node);
            if (n && n->channelbranching()) {
                const int32_t next = MELVANEI_nextnode(tr->node, tr->control, false);
                const MELVANENODE* nn = MELVANEI_getnode(next);
                if (tr->trackimp && nn) {
                    tr->trackimp->SetChannelsVolume(int32_t(n->channelset()), 0, -1, -1, -1);
                    tr->trackimp->SetChannelsVolume(int32_t(nn->channelset()), 127, -1, -1, -1);
                }
                tr->node = int16_t(next);
            }
        }
    }
    return any ? 0 : MELVANE_BADARG;
}

int32_t MELVANE_jump(uint32_t id, int32_t node) {
    Held lock("MELVANE_jump");
    if (!lock.ok) return MELVANE_NOLOCK;
    alignas(8) uint8_t bytes[32] = {};
    auto* e = reinterpret_cast<MELVANEEVENT*>(bytes);
    e->w3 = 1;  // event 0, one action
    MELVANEACTION& a = e->actions()[0];
    a.track = id;
    a.w1 = WithField(WithField(0, 0, 8, 0xFF), 8, 7, 4);
    a.act = WithField(WithField(0, 0, 16, uint32_t(node)), 16, 8, 0xFF);
    int32_t result = MELVANE_BADARG;
    MELVANEEVENT* copy = nullptr;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        if (!SwitchProject(slot, id)) continue;
        if (!copy) copy = CopyEvent(e);
        if (!copy) return MELVANE_BADARG;
        result = AddEvent(id, copy);
    }
    return result;
}

int32_t MELVANE_pause(uint32_t id, int32_t on) {
    Held lock("MELVANE_pause");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (id == 0xFFFFFFFFu) g.paused = on ? 1 : 0;
    bool any = false;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        if (!SwitchProject(slot, id)) continue;
        for (int32_t t = 0; t < kMaxTracks; ++t) {
            MELVANETRACK* tr = g.melvanestate->track[t];
            if (!tr || !(id & (1u << t))) continue;
            tr->paused = on ? 1 : 0;
            if (tr->trackimp) tr->trackimp->Pause(on != 0);
            any = true;
        }
    }
    return any ? 0 : MELVANE_BADARG;
}

int32_t MELVANE_status(uint32_t id, MELVANESTATUS* status) {
    Held lock("MELVANE_status");
    if (!lock.ok) return MELVANE_NOLOCK;
    if (!SwitchVoice(id)) return MELVANE_BADARG;
    MELVANETRACK* t = GetTrackPtr(id);
    if (!t) return MELVANE_BADARG;
    if (!t->trackimp) return MELVANE_NOIMP;
    MELVANESTATUS s{};
    t->trackimp->GetMelvaneStatus(&s);
    if (status) *status = s;
    return 0;
}

int32_t MELVANE_numtracks(uint32_t projectMask) {
    int32_t n = 0;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        MELVANESTATE* s = g.melvanestates[slot];
        if (!s || !(projectMask & (0x01000000u << slot))) continue;
        for (MELVANETRACK* t : s->track) n += t != nullptr;
    }
    return n;
}

int32_t MELVANE_destroy(uint32_t id) {
    if (!g.inited) return 0;
    Held lock("MELVANE_destroy");
    if (!lock.ok) return MELVANE_NOLOCK;
    int32_t destroyed = 0;
    for (int32_t slot = 0; slot < kMaxProjects; ++slot) {
        if (!SwitchProject(slot, id)) continue;
        MELVANESTATE* s = g.melvanestate;
        for (int32_t t = 0; t < kMaxTracks; ++t) {
            MELVANETRACK* tr = s->track[t];
            if (!tr || !(id & (1u << t))) continue;
            FinishFileRead(tr);
            delete tr->trackimp;
            tr->~MELVANETRACK();
            MemFree(tr);
            s->track[t] = nullptr;
            ++destroyed;
        }
        bool empty = true;
        for (MELVANETRACK* t : s->track) empty = empty && !t;
        if (empty) {
            // Events released outside the heap are told so.
            for (int32_t i = s->eventindex - 1; i >= 0; --i)
                if (s->eventqueue[i] && !InHeap(s, s->eventqueue[i]) && g.eventrelease && s->eventqueue[i]->project() < 0)
                    g.eventrelease(s->eventqueue[i], 2);
            s->~MELVANESTATE();
            MemFree(s);
            g.melvanestates[slot] = nullptr;
            g.melvanestate = nullptr;
        }
    }
    SortProjects();
    return destroyed;
}

// ---- service passes ----

void MELVANEI_servicetask() {
    if (g.paused) return;
    if (MELVANE_lock("MELVANEI_servicetask", 0) != 1) {
        ++g.counters.taskskips;
        return;
    }
    ++g.counters.taskcalls;
    Service(' ');
    MELVANE_unlock();
}

void MELVANEI_servzezezaro() {
    if (g.paused) return;
    g.lasttimercb = (Now() / 10) * 10;
    if (MELVANE_lock("MELVANEI_servzezezaro", 0) != 1) {
        ++g.counters.timerskips;
        return;
    }
    ++g.counters.timercalls;
    Service('B');
    MELVANE_unlock();
}

namespace Melvane {

const MELVANENODEOFFSETS* FindBankRecord(const uint8_t* file, uint32_t size, uint32_t index, uint32_t beat) {
    if (!file || beat < 1) return nullptr;
    // Whole records below the file's end; the header and its data must lie inside too.
    for (uint64_t at = kMusHeaderBytes; at + kMusRecordBytes <= size; at += kMusRecordBytes) {
        const auto* r = reinterpret_cast<const MELVANENODEOFFSETS*>(file + at);
        if (uint16_t(r->index) != uint16_t(index) || uint32_t(uint16_t(r->subindex)) != beat - 1) continue;
        const uint64_t header = 16ull * uint32_t(r->snroffset);
        const uint64_t data = uint32_t(r->snsoffset) ? 128ull * uint32_t(r->snsoffset) : header + uint32_t(r->snrbytes);
        if (header + uint32_t(r->snrbytes) > size || uint32_t(r->snrbytes) < 8) return nullptr;
        if (data + uint32_t(r->snsbytes) > size) return nullptr;
        return r;
    }
    return nullptr;
}

}  // namespace Melvane
