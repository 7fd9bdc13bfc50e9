// The speech library's choice of a sentence for a queued event and of a sample for each of its
// phrases, avoiding recent repeats; the random generator with its ring of recent values; the
// match parameters and rules linking a choice to the game's parameters.

#include <cstring>

#include "spch/SpchInternal.h"

namespace spch {

EventChoice gEventChoice[kSPCH_NumChannels] = {};

namespace {

constexpr uint32_t kMultiple[8] = {1, 4, 16, 64, 256, 1024, 4096, 16384};
constexpr uint32_t kMaxPasses = 200;
constexpr uint32_t kMaxCandidates = 255;
constexpr uint32_t kMaxCombinations = 65536;

struct PhrasePickInfo {
    int32_t bankHandle;
    uint32_t subBankIndex;
    int16_t bankIndex;
    uint8_t pickStart, numPicks, pickedIndex, done, pad1, pad2;
};

struct SentencePickInfo {
    PhrasePickInfo phraseInfo[kSPCH_MaxPhrases];
    uint8_t numPhrases;
    uint8_t pickIndex;
    uint8_t validSamples[kMaxCandidates];
};

// --- random ------------------------------------------------------------------------------------

uint32_t seedX[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
struct RandEntry {
    uint16_t value, key;
};
RandEntry gRandArray[32];
uint32_t gRandArrayIndex = 0;

uint32_t Draw(uint32_t n) { return uint32_t(n * (iSPCH_Daskorandom() >> 16)) >> 16; }

// The draw's position among the last `window` values of this key (0 = newest), -1 when not recent.
int32_t iSPCH_FindRandInQueue(uint32_t value, uint16_t key, uint32_t window) {
    uint32_t count = 0;
    for (uint32_t k = 0; k < 32 && count < window; ++k) {
        const RandEntry& e = gRandArray[(gRandArrayIndex + 32 - k) % 32];
        if (e.key != key) continue;
        if (e.value == value) return int32_t(count);
        ++count;
    }
    return -1;
}

void iSPCH_AddRandToQueue(uint32_t value, uint16_t key) {
    gRandArrayIndex = (gRandArrayIndex + 1) % 32;
    gRandArray[gRandArrayIndex] = {uint16_t(value), key};
}

// --- the pick ------------------------------------------------------------------------------------

struct Context {
    VoxData* db;
    VoxEvent* event;
    VoxSentence* sentence;
    ParmBlock* block;
};

uint32_t* Slots(VoxSentence* s) { return reinterpret_cast<uint32_t*>(Bytes(s) + AreasOf(s).slots); }
uint32_t SlotValue(VoxSentence* s, uint32_t slot) { return slot < s->numMatchParms ? U32At(Bytes(s) + AreasOf(s).slots + 4 * slot) : 0u; }
void SetSlot(VoxSentence* s, uint32_t slot, uint32_t value) {
    if (slot < s->numMatchParms) SetU32At(Bytes(s) + AreasOf(s).slots + 4 * slot, value);
}
void ZeroSlots(VoxSentence* s) { std::memset(Slots(s), 0, 4u * s->numMatchParms); }

// The sample's parameter i; 0xFF (never matching) for a sample or parameter the bank lacks.
uint32_t SampleParm(VOXBANKHDR* h, uint32_t s, uint32_t i) {
    const uint8_t* parms = iSPCH_GetSampleParmAddr(h, s);
    return parms && i < h->NumParms() ? parms[i] : 0xFFu;
}
uint32_t UsableFilters(VoxPhrase* p, VOXBANKHDR* h) {
    const uint32_t n = uint32_t(p->numFilters > 0 ? p->numFilters : 0);
    return n < h->NumParms() ? n : h->NumParms();
}

bool iSPCH_MatchSample(const Context& c, VoxPhrase* p, VOXBANKHDR* h, uint32_t s) {
    for (uint32_t i = 0; i < UsableFilters(p, h); ++i) {
        const VoxFilter* f = FilterAt(p, i);
        const uint32_t v = SampleParm(h, s, i);
        if (v >= 32 || !((f->values >> v) & 1)) return false;
        const uint32_t bit = 1u << v;
        if (f->source == 0 || f->source == 254) continue;
        if (f->source == 255) {
            if (f->slot & 0x80) {
                if (!(SlotValue(c.sentence, f->slot & 0x7F) & bit)) return false;
            } else if (f->slot >= c.db->numGlobalMatchParms || GlobalMatchParms(c.db)[f->slot] != v) {
                return false;
            }
            continue;
        }
        if (!(Parm(c.block, f->source) & bit)) return false;
    }
    return true;
}

bool iSPCH_SampleExists(VOXBANKHDR* h, uint32_t s, uint32_t subBank) {
    if (subBank != 0xFFFFFFFFu) {
        if (!h->IsArray() || subBank >= h->numSubBanks) return false;
        if (!TestBit(BANKHDR_GetArrayBankBitsAddr(h), s + subBank * h->numSamples)) return false;
    }
    if (h->IsCycle() && !TestBit(BANKHDR_GetCycleBitsAddr(h) + 1, s)) return false;
    return true;
}

void iSPCH_PostMatchParmValue(const Context& c, VoxPhrase* p, VOXBANKHDR* h, uint32_t s) {
    for (uint32_t i = 0; i < UsableFilters(p, h); ++i) {
        const VoxFilter* f = FilterAt(p, i);
        const uint32_t v = SampleParm(h, s, i);
        if (f->source == 254 && (f->slot & 0x80) && v < 32)
            SetSlot(c.sentence, f->slot & 0x7F, SlotValue(c.sentence, f->slot & 0x7F) | 1u << v);
    }
}

// The sample's position in the bank's ring of recent samples (1 = newest), 0 when not in it.
uint32_t RingPosition(VOXBANKHDR* h, uint32_t s) {
    const uint8_t* ring = BANKHDR_GetSampleRepeatAddr(h);
    if (!ring) return 0;
    const uint32_t r = h->sampleRepeat;
    for (uint32_t k = 0; k < r; ++k)
        if (ring[1 + (ring[0] + r - k) % r] == s) return k + 1;
    return 0;
}

uint32_t iSPCH_ChooseSamples(const Context& c, VoxPhrase* p, const PhrasePickInfo& ph, SentencePickInfo& pick) {
    VOXBANKHDR* h = BankAt(ph.bankIndex);
    if (!h) return 0;
    const uint8_t* masks = BANKHDR_GetValidParmMask(h);
    for (uint32_t j = 0; j < UsableFilters(p, h); ++j) {
        const uint8_t source = FilterAt(p, j)->source;
        if (source >= 1 && source <= 253 && !(U32At(masks + 4 * j) & Parm(c.block, source))) return 0;
    }
    const bool posts = [&] {
        for (uint32_t i = 0; i < UsableFilters(p, h); ++i)
            if (FilterAt(p, i)->source == 254) return true;
        return false;
    }();
    uint32_t appended = 0, oldestPosition = 0;
    int32_t oldest = -1;
    auto append = [&](uint32_t s) {
        if (pick.pickIndex >= kMaxCandidates) return;
        pick.validSamples[pick.pickIndex++] = uint8_t(s);
        ++appended;
        if (posts) iSPCH_PostMatchParmValue(c, p, h, s);
    };
    for (uint32_t s = 0; s < h->numSamples; ++s) {
        if (!iSPCH_MatchSample(c, p, h, s) || !iSPCH_SampleExists(h, s, ph.subBankIndex)) continue;
        if (const uint32_t position = RingPosition(h, s)) {
            if (position > oldestPosition) oldestPosition = position, oldest = int32_t(s);
            continue;
        }
        append(s);
    }
    if (appended == 0 && oldest >= 0) append(uint32_t(oldest));
    return appended;
}

bool iSPCH_GetPhraseBank(const Context& c, VoxPhrase* p, PhrasePickInfo& ph) {
    ph.bankHandle = -1, ph.subBankIndex = 0xFFFFFFFFu, ph.bankIndex = -1;
    int32_t handle = -1, index = -1;
    switch (p->bankType) {
    case 0: index = iSPCH_FindBank(p->bankID, &handle); break;
    case 1: index = iSPCH_FindSubBank(p->bankID, Parm(c.block, p->bankIDIndex), &handle); break;
    case 2: {
        index = iSPCH_FindBank(p->bankID, &handle);
        const uint32_t k = Parm(c.block, p->bankIDIndex);
        if (index < 0 || !iSPCH_TestSubBankBounds(index, k)) return false;
        ph.subBankIndex = k;
        break;
    }
    default: return false;
    }
    if (index < 0) return false;
    ph.bankHandle = handle, ph.bankIndex = int16_t(index);
    return true;
}

bool ReadsReady(const Context& c, VoxPhrase* p) {
    for (uint32_t i = 0; i < uint32_t(p->numFilters > 0 ? p->numFilters : 0); ++i) {
        const VoxFilter* f = FilterAt(p, i);
        if (f->source == 255 && (f->slot & 0x80) && SlotValue(c.sentence, f->slot & 0x7F) == 0) return false;
    }
    return true;
}

bool iSPCH_SentenceGetChoices(const Context& c, int32_t filter, SentencePickInfo& pick) {
    VoxSentence* s = c.sentence;
    const uint32_t phrases = s->NumPhrases();
    if (phrases > uint32_t(kSPCH_MaxPhrases)) return false;
    switch (s->bitField & 3) {
    case 0: break;
    case 1:
        if (filter != 2) return false;
        break;
    case 2:
        if (filter == 2) return false;
        break;
    default: return false;
    }
    ZeroSlots(s);
    pick.numPhrases = uint8_t(phrases);
    pick.pickIndex = 0;
    for (uint32_t p = 0; p < phrases; ++p) pick.phraseInfo[p] = {-1, 0xFFFFFFFFu, -1, 0, 0, 0, 0, 0, 0};
    for (uint32_t pass = 0; pass < kMaxPasses; ++pass) {
        bool all = true;
        for (uint32_t p = 0; p < phrases; ++p) {
            PhrasePickInfo& ph = pick.phraseInfo[p];
            if (ph.done) continue;
            VoxPhrase* phrase = PhraseAt(s, p);
            if (!ReadsReady(c, phrase)) {
                all = false;
                continue;
            }
            if (!iSPCH_GetPhraseBank(c, phrase, ph)) return false;
            ph.pickStart = pick.pickIndex;
            const uint32_t n = iSPCH_ChooseSamples(c, phrase, ph, pick);
            if (n == 0) return false;
            ph.numPicks = uint8_t(n);
            ph.done = 1;
        }
        if (all) return true;
    }
    return false;
}

uint32_t ChosenSample(const SentencePickInfo& pick, uint32_t p) { return pick.validSamples[pick.phraseInfo[p].pickedIndex]; }

bool iSPCH_TestMatchParms(const Context& c, SentencePickInfo& pick) {
    VoxSentence* s = c.sentence;
    ZeroSlots(s);
    for (uint32_t p = 0; p < pick.numPhrases; ++p) pick.phraseInfo[p].done = 0;
    for (uint32_t pass = 0; pass < kMaxPasses; ++pass) {
        bool pending = false;
        for (uint32_t p = 0; p < pick.numPhrases; ++p) {
            PhrasePickInfo& ph = pick.phraseInfo[p];
            if (ph.done) continue;
            ph.done = 1;
            VOXBANKHDR* h = BankAt(ph.bankIndex);
            const uint32_t sample = ChosenSample(pick, p);
            if (!h || sample >= h->numSamples) return false;
            VoxPhrase* phrase = PhraseAt(s, p);
            for (uint32_t i = 0; i < UsableFilters(phrase, h); ++i) {
                const VoxFilter* f = FilterAt(phrase, i);
                if (!(f->slot & 0x80) || f->slot == 0xFF) continue;
                const uint32_t v = SampleParm(h, sample, i);
                const uint32_t slot = f->slot & 0x7F;
                if (f->source == 255) {
                    if (SlotValue(s, slot) == 0) {
                        ph.done = 0;
                        pending = true;
                        break;
                    }
                    if (v >= 32 || !(SlotValue(s, slot) & 1u << v)) return false;
                } else if (f->source == 254) {
                    SetSlot(s, slot, v < 32 ? 1u << v : 0u);
                }
            }
        }
        if (!pending) return true;
    }
    return false;
}

uint32_t SentenceBytes(const SentencePickInfo& pick) {
    uint32_t total = 0;
    for (uint32_t p = 0; p < pick.numPhrases; ++p) {
        uint32_t offset = 0, size = 0;
        if (VOXBANKHDR* h = BankAt(pick.phraseInfo[p].bankIndex); h && iSPCH_GetSampleSizeData(h, ChosenSample(pick, p), &offset, &size))
            total += size;
    }
    return total;
}

void iSPCH_PostGlobalMatchParms(const Context& c, const SentencePickInfo& pick) {
    for (uint32_t p = 0; p < pick.numPhrases; ++p) {
        VOXBANKHDR* h = BankAt(pick.phraseInfo[p].bankIndex);
        if (!h) continue;
        VoxPhrase* phrase = PhraseAt(c.sentence, p);
        for (uint32_t i = 0; i < UsableFilters(phrase, h); ++i) {
            const VoxFilter* f = FilterAt(phrase, i);
            if (f->source == 254 && !(f->slot & 0x80) && f->slot < c.db->numGlobalMatchParms)
                GlobalMatchParms(c.db)[f->slot] = uint8_t(SampleParm(h, ChosenSample(pick, p), i));
        }
    }
}

bool iSPCH_SentenceMakeChoice(const Context& c, SentencePickInfo& pick, bool limited, uint32_t lengthLimit) {
    bool found = false;
    if (!limited && c.sentence->numMatchParms == 0) {
        found = true;
        for (uint32_t p = 0; p < pick.numPhrases && found; ++p) {
            PhrasePickInfo& ph = pick.phraseInfo[p];
            if (ph.numPicks == 0) found = false;
            else ph.pickedIndex = uint8_t(ph.pickStart + iSPCH_Rand(ph.numPicks, ph.bankIndex));
        }
    } else {
        for (uint32_t p = 0; p < pick.numPhrases; ++p) {
            PhrasePickInfo& ph = pick.phraseInfo[p];
            if (ph.numPicks == 0) return false;
            uint8_t* run = pick.validSamples + ph.pickStart;
            for (uint32_t k = ph.numPicks; k >= 2; --k) {
                const uint32_t j = iSPCH_Rand(k, -1);
                const uint8_t t = run[k - 1];
                run[k - 1] = run[j];
                run[j] = t;
            }
            ph.pickedIndex = ph.pickStart;
        }
        for (uint32_t tried = 0; tried < kMaxCombinations && !found; ++tried) {
            const bool lengthOk = !limited || uint32_t(iSPCH_ConvertTime(SentenceBytes(pick))) <= lengthLimit;
            if (lengthOk && (c.sentence->numMatchParms == 0 || iSPCH_TestMatchParms(c, pick))) {
                found = true;
                break;
            }
            int32_t p = int32_t(pick.numPhrases) - 1;  // the odometer: the last phrase fastest
            for (; p >= 0; --p) {
                PhrasePickInfo& ph = pick.phraseInfo[p];
                if (++ph.pickedIndex < ph.pickStart + ph.numPicks) break;
                ph.pickedIndex = ph.pickStart;
            }
            if (p < 0) break;
        }
    }
    if (found) iSPCH_PostGlobalMatchParms(c, pick);
    return found;
}

uint32_t TopBytes(const uint8_t* bytes, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < n && k < 4; ++k) v |= uint32_t(bytes[k]) << (24 - 8 * k);
    return v;
}

uint32_t Weight(uint8_t expWeight) { return uint32_t(expWeight & 0x1F) * kMultiple[expWeight >> 5]; }

}  // namespace

uint32_t iSPCH_Daskorandom() {
    uint32_t* x = seedX;
    const uint32_t t4 = x[4] + x[5];
    const uint32_t c4 = t4 < x[4];
    const uint32_t t3 = x[3] + (t4 + c4);
    const uint32_t c3 = t3 < x[3];
    const uint32_t t2 = x[2] + (t3 + c3);
    const uint32_t c2 = t2 < x[2];
    const uint32_t t1 = x[1] + (t2 + c2);
    const uint32_t c1 = t1 < x[1];
    const uint32_t t0 = x[0] + (t1 + c1);
    x[5] += 1;
    x[4] = t4, x[3] = t3, x[2] = t2, x[1] = t1, x[0] = t0;
    for (int k = 5; k > 0 && x[k] == 0; --k) ++x[k - 1];
    return x[0];
}

void iSPCH_Daskoseedrandom(uint32_t s) {
    seedX[0] = s + 0xF22D0E56u, seedX[1] = s + 0x883126E9u, seedX[2] = s + 0xC624DD2Fu;
    seedX[3] = s + 0x0702C49Cu, seedX[4] = s + 0x9E353F7Du, seedX[5] = s + 0x6FDF3B64u;
}

void iSPCH_InitRandom(uint32_t seed) {
    for (RandEntry& e : gRandArray) e = {0xFFFF, 0xFFFF};
    gRandArrayIndex = 0;
    const uint32_t s = seed + seed * 65536u;
    iSPCH_Daskoseedrandom(s);
    const int32_t discard = 32 - int32_t(s) % 32;
    for (int32_t k = 0; k < discard; ++k) iSPCH_Rand(10, -1);
}

uint32_t iSPCH_Rand(uint32_t n, int32_t key) {
    const uint32_t first = Draw(n);
    if (key == -1) return first;
    const uint16_t k = uint16_t(key);
    const uint32_t window = n / 2 < 10 ? n / 2 : 10;
    uint32_t taken = first;
    int32_t bestPosition = -1;
    uint32_t draw = first;
    for (uint32_t tries = 0; tries < 32; ++tries) {
        if (tries > 0) draw = Draw(n);
        const int32_t position = iSPCH_FindRandInQueue(draw, k, window);
        if (position < 0) {
            taken = draw;
            bestPosition = 1000;
            break;
        }
        if (position > bestPosition) bestPosition = position, taken = draw;
    }
    iSPCH_AddRandToQueue(taken, k);
    return taken;
}

int32_t iSPCH_ChooseSentence(ParmBlock* block, void* callbackData) {
    if (!block) return 0;
    const EventSpec evt = block->words[0];
    VoxEvent* e = iSPCH_FindEvent(evt);
    EventDatInfo* info = iSPCH_FindEventDatInfo(evt);
    if (!e || !info) return 0;
    const int32_t channel = int32_t(info->channel);
    if (e->numSentences == 0) return -1;
    const uint32_t limit = e->numRowContexts & 0x0F;
    if (limit && iSPCH_RepeatCount(channel, e->ID) >= int32_t(limit)) return 0;

    int32_t filter = gFilterSetting[channel];
    bool limited = false;
    uint32_t lengthLimit = 0;
    if (filter == 1) {
        if (e->flags & kEventFlag_LengthFilter) limited = true, lengthLimit = info->eventDat->eventFilterLength;
        else filter = 0;
    }

    const EventAreas areas = AreasOf(e);
    uint32_t settings = 0, dontCare = 0;
    const uint8_t* rules = Bytes(e) + areas.rules;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t j = 0; j < e->numRules && j < 32; ++j) {
            const uint8_t index = rules[3 * j + 1];
            if ((pass == 0) != (index != 0)) continue;
            const int32_t r = gCallbacks.testRule ? gCallbacks.testRule(evt, rules[3 * j], Parm(block, index), info->eventDat->datID) : -1;
            if (r > 0) settings |= 1u << (31 - j);
            if (r < 0) dontCare |= 1u << (31 - j);
        }
    }

    // The order: weighted draws without replacement, then the weight-0 sentences.
    uint8_t order[255];
    uint32_t weights[255];
    uint32_t n = 0, sum = 0;
    const uint32_t numSentences = e->numSentences;
    for (uint32_t s = 0; s < numSentences; ++s) sum += weights[s] = Weight(SentenceAt(e, s)->expWeight);
    while (sum > 0) {
        const uint32_t r = iSPCH_Rand(sum, -1);
        uint32_t cumulative = 0;
        for (uint32_t s = 0; s < numSentences; ++s) {
            cumulative += weights[s];
            if (weights[s] && cumulative > r) {
                order[n++] = uint8_t(s);
                sum -= weights[s];
                weights[s] = 0;
                break;
            }
        }
    }
    for (uint32_t s = 0; s < numSentences; ++s)
        if (Weight(SentenceAt(e, s)->expWeight) == 0) order[n++] = uint8_t(s);

    uint32_t validMask = 0;
    const bool exact = (e->flags & kEventFlag_ExactMatch) != 0;
    if (exact) {
        const uint32_t types = U32At(Bytes(e) + areas.exact);
        for (uint32_t i = 1; i <= 16; ++i) {
            const uint32_t t = (types >> (2 * (i - 1))) & 3;
            if (int32_t(i) > e->numParms) continue;
            const uint32_t v = Parm(block, i);
            if ((t == 2 && v != 0xFFFFFFFFu) || (t == 1 && v != 0)) validMask |= 1u << (i - 1);
        }
    }

    const uint32_t rows = e->numRowContexts >> 4;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t s = order[k];
        VoxSentence* sentence = SentenceAt(e, s);
        if (iSPCH_Rand(100, -1) >= sentence->frequency) continue;
        bool ok = true;
        const SentenceAreas sa = AreasOf(sentence);
        for (uint32_t i = 0; i < rows && ok; ++i) {
            const uint32_t mask = i < sentence->numContexts ? U32At(Bytes(sentence) + sa.contexts + 4 * i) : 0u;
            if (mask && !(mask & Parm(block, Bytes(e)[areas.contexts + 3 * i + 1]))) ok = false;
        }
        if (!ok) continue;
        uint32_t a = 0, b = 0;
        if (e->numRules <= 32) {
            a = TopBytes(Bytes(e) + areas.ruleBits + s * areas.ruleBytes, areas.ruleBytes);
            b = TopBytes(Bytes(e) + areas.ruleBits + (numSentences + s) * areas.ruleBytes, areas.ruleBytes);
        }
        if ((b & ~dontCare & a) != (b & ~dontCare & settings)) continue;
        if (exact && U16At(Bytes(e) + areas.exact + 4 + 2 * s) != validMask) continue;
        const Context c{info->eventDat, e, sentence, block};
        SentencePickInfo pick;
        if (!iSPCH_SentenceGetChoices(c, filter, pick)) continue;
        if (!iSPCH_SentenceMakeChoice(c, pick, limited, lengthLimit)) continue;

        ParmBlock* copy = CopyParmBlock(block);
        if (!copy) return 0;
        iSPCH_ClearChoice(channel);
        EventChoice& choice = gEventChoice[channel];
        choice.memParms = copy;
        choice.callbackData = callbackData;
        choice.event = e;
        choice.sentence = sentence;
        choice.sentenceNum = uint8_t(s);
        choice.numPhrases = pick.numPhrases;
        for (uint32_t p = 0; p < pick.numPhrases; ++p) {
            const PhrasePickInfo& ph = pick.phraseInfo[p];
            choice.phrases[p] = {ph.bankHandle, ph.subBankIndex, ph.bankIndex, uint16_t(ChosenSample(pick, p))};
        }
        choice.validChoice = 1;
        return 1;
    }
    return 0;
}

void iSPCH_RuleSet(EventChoice* choice) {
    if (!gCallbacks.setRule || !choice->validChoice) return;
    VoxEvent* e = choice->event;
    VoxSentence* s = choice->sentence;
    const EventSpec evt = choice->memParms->words[0];
    const uint8_t* rules = Bytes(e) + AreasOf(e).rules;
    for (uint32_t j = 0; j < e->numRules; ++j) {
        const uint8_t kind = rules[3 * j + 2], index = rules[3 * j + 1];
        if ((kind != 0 && kind != 3) || index == 0) continue;
        bool used = false;
        for (uint32_t p = 0; p < s->NumPhrases() && !used; ++p) {
            VoxPhrase* phrase = PhraseAt(s, p);
            used = phrase->bankIDIndex == index;
            for (uint32_t i = 0; i < uint32_t(phrase->numFilters > 0 ? phrase->numFilters : 0) && !used; ++i)
                used = FilterAt(phrase, i)->source == index;
        }
        if (used) gCallbacks.setRule(evt, rules[3 * j], Parm(choice->memParms, index), SPCH_SpecDatID(evt));
    }
}

void iSPCH_ConstantRuleSet(EventChoice* choice) {
    if (!gCallbacks.setRule || !choice->validChoice) return;
    VoxEvent* e = choice->event;
    VoxSentence* s = choice->sentence;
    const EventSpec evt = choice->memParms->words[0];
    const uint8_t* rules = Bytes(e) + AreasOf(e).rules;
    for (uint32_t p = 0; p < choice->numPhrases; ++p) {
        VOXBANKHDR* h = BankAt(choice->phrases[p].bankIndex);
        if (!h) continue;
        VoxPhrase* phrase = PhraseAt(s, p);
        for (uint32_t i = 0; i < UsableFilters(phrase, h); ++i) {
            const uint8_t rule = FilterAt(phrase, i)->constantRule;
            if (rule == 0xFF || rule >= e->numRules) continue;
            const uint32_t v = SampleParm(h, choice->phrases[p].sampleIndex, i);
            gCallbacks.setRule(evt, rules[3 * rule], v < 32 ? 1u << (v & 63) : 0u, SPCH_SpecDatID(evt));
        }
    }
}

}  // namespace spch
