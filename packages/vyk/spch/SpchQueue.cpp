// The speech library's event queue (16 slots shared by the 8 channels), the choice of a channel's
// next event and the playing of a chosen sentence as one sample request per phrase.

#include <cstdarg>

#include "spch/SpchInternal.h"

SPCH_AddEventFn gSPCH_AddEvent = nullptr;
SPCH_AddSmartEventFn gSPCH_AddSmartEvent = nullptr;

namespace spch {

namespace {

struct VoxEventItem {
    uint32_t entryTime;
    uint16_t subTicks;
    uint8_t pending;
    uint8_t channel;
    VoxEvent* event;
    ParmBlock* memParms;
    void* callbackData;
};

struct VoxPendingEvents {
    int32_t numPending[kSPCH_NumChannels];
    int32_t lastAddedEvent[kSPCH_NumChannels];
    VoxEventItem events[kSPCH_QueueSlots];
};

struct VOXINGAME {
    EventSpec lastEventSpec;
    int32_t numEventTimes;
};

VoxPendingEvents gVoxEvents = {};
VOXINGAME gVoxInGame[kSPCH_NumChannels] = {};
int32_t gPreLoadTicks = 0;
uint32_t gLastTick = 0;
uint32_t gLastSubTick = 0;
int32_t gAddEventStatus = 0;
int32_t gSPCHPlayStatus = 0;
SPCH_PostObserverFn gPostObserver = nullptr;

void iSPCH_ClearEvent(int32_t i) {
    if (i < 0 || i >= kSPCH_QueueSlots) return;
    VoxEventItem& item = gVoxEvents.events[i];
    FreeParmBlock(item.memParms);
    item.memParms = nullptr;
    const bool wasPending = item.pending != 0;
    item.pending = 0;
    if (item.channel < kSPCH_NumChannels) {
        if (gVoxEvents.lastAddedEvent[item.channel] == i) gVoxEvents.lastAddedEvent[item.channel] = -1;
        if (wasPending && gVoxEvents.numPending[item.channel] > 0) --gVoxEvents.numPending[item.channel];
    }
}

uint32_t Now() { return SPCHEXT_gettick(); }

int32_t iSPCH_FindEventSlot(uint32_t priority, uint32_t channel) {
    for (int32_t i = 0; i < kSPCH_QueueSlots; ++i)
        if (!gVoxEvents.events[i].pending) return i;
    const uint32_t now = Now();
    for (int32_t i = 0; i < kSPCH_QueueSlots; ++i) {
        const VoxEventItem& item = gVoxEvents.events[i];
        const uint32_t expiry = item.event->expiryTime;
        if (expiry != 0 && now - item.entryTime > expiry) {
            iSPCH_ClearEvent(i);
            return i;
        }
    }
    for (int32_t i = 0; i < kSPCH_QueueSlots; ++i) {
        VoxEventItem& item = gVoxEvents.events[i];
        if (item.channel != channel || item.event->priority > priority) continue;
        item.pending = 0;
        if (gVoxEvents.numPending[channel] > 0) --gVoxEvents.numPending[channel];
        if (gVoxEvents.lastAddedEvent[channel] == i) gVoxEvents.lastAddedEvent[channel] = -1;
        return i;
    }
    return -1;
}

bool InFollowGroup(VoxEvent* last, uint16_t id) {
    const uint8_t* ids = nullptr;
    const uint32_t n = FollowGroup(last, &ids);
    for (uint32_t k = 0; k < n; ++k)
        if (U16At(ids + 2 * k) == id) return true;
    return false;
}

int32_t iSPCH_ChooseEventSearch(int32_t channel, VoxEvent* follow) {
    int32_t best = -1;
    uint32_t bestAge = 0;
    const uint32_t now = Now() + uint32_t(gPreLoadTicks);
    for (int32_t i = 0; i < kSPCH_QueueSlots; ++i) {
        VoxEventItem& item = gVoxEvents.events[i];
        if (!item.pending || item.channel != uint32_t(channel)) continue;
        if (follow && !InFollowGroup(follow, item.event->ID)) continue;
        const uint32_t age = now - item.entryTime;
        const uint32_t expiry = item.event->expiryTime;
        if (expiry != 0 && expiry < age) {
            iSPCH_ClearEvent(i);
            continue;
        }
        if (gFilterSetting[channel] == 1 && (item.event->flags & kEventFlag_PriorityFilter)) {
            const EventDatInfo* info = iSPCH_FindEventDatInfo(item.memParms->words[0]);
            if (info && item.event->priority < info->eventDat->eventFilterPriority) continue;
        }
        if (best >= 0) {
            const VoxEventItem& b = gVoxEvents.events[best];
            if (item.event->priority < b.event->priority) continue;
            if (item.event->priority == b.event->priority) {
                if (age > bestAge) continue;
                if (age == bestAge && item.subTicks <= b.subTicks) continue;
            }
        }
        best = i;
        bestAge = age;
    }
    return best;
}

int32_t iSPCH_ChooseEvent(int32_t channel) {
    const EventSpec last = gVoxInGame[channel].lastEventSpec;
    if (SPCH_SpecEventID(last) != 0xFFFF) {
        VoxEvent* e = iSPCH_FindEvent(last);
        if (e && (e->flags & kEventFlag_FollowGroup)) {
            const int32_t found = iSPCH_ChooseEventSearch(channel, e);
            if (found >= 0) return found;
        }
    }
    return iSPCH_ChooseEventSearch(channel, nullptr);
}

int32_t iSPCH_ChooseSingleSentence(int32_t slot) {
    VoxEventItem& item = gVoxEvents.events[slot];
    int32_t chosen = iSPCH_ChooseSentence(item.memParms, item.callbackData);
    if (chosen < 0) chosen = 0;
    if (chosen || !gCallbacks.reparm) return chosen;
    for (int32_t attempt = 0;; ++attempt) {
        const int32_t r = gCallbacks.reparm(attempt, item.memParms->words);
        if (r >= 0) {
            chosen = iSPCH_ChooseSentence(item.memParms, item.callbackData);
            if (chosen > 0) return 1;
        }
        if (r <= 0) return 0;
    }
}

bool Older(const VoxEventItem& a, const VoxEventItem& than) {
    return a.entryTime < than.entryTime || (a.entryTime == than.entryTime && a.subTicks < than.subTicks);
}

// Finds each phrase's bank again by handle when the table has moved; false when one is gone.
bool RefindBanks(EventChoice& choice) {
    for (uint32_t p = 0; p < choice.numPhrases; ++p) {
        PhraseChoice& ph = choice.phrases[p];
        if (ph.bankHandle < 0) continue;
        VOXBANKHDR* h = BankAt(ph.bankIndex);
        if (h && iSPCH_FindBankIndexFromHandle(ph.bankHandle) == ph.bankIndex) continue;
        const int32_t index = iSPCH_FindBankIndexFromHandle(ph.bankHandle);
        if (index < 0) return false;
        ph.bankIndex = int16_t(index);
    }
    return true;
}

void AppendToRing(VOXBANKHDR* h, uint32_t sample) {
    uint8_t* ring = BANKHDR_GetSampleRepeatAddr(h);
    if (!ring) return;
    ring[0] = uint8_t((ring[0] + 1u) % h->sampleRepeat);
    ring[1 + ring[0]] = uint8_t(sample);
}

int32_t iSPCH_MakeSampleRequests(EventChoice& choice) {
    const EventSpec evt = choice.memParms ? choice.memParms->words[0] : 0;
    const EventDatInfo* info = iSPCH_FindEventDatInfo(evt);
    if (!gCallbacks.request || !info || !RefindBanks(choice)) return 0;
    uint32_t total = 0;
    for (uint32_t p = 0; p < choice.numPhrases; ++p) {
        const PhraseChoice& ph = choice.phrases[p];
        VOXBANKHDR* h = BankAt(ph.bankIndex);
        if (!h) continue;
        if (h->IsCycle() && gClearCycle && ph.sampleIndex < h->numSamples) SetBit(BANKHDR_GetCycleBitsAddr(h) + 1, ph.sampleIndex, false);
        uint32_t offset = 0, size = 0;
        if (!iSPCH_GetSampleSizeData(h, ph.sampleIndex, &offset, &size)) continue;
        if (ph.subBankIndex != 0xFFFFFFFFu) offset += ph.subBankIndex * uint32_t(h->bankBlocks) * h->BlockBytes();
        SPCHType_SampleRequestData r{};
        r.bankNum = ph.bankHandle;
        r.sampleOffset = int32_t(offset);
        r.numBytes = int32_t(size);
        r.eventSpec = evt;
        r.channel = int32_t(info->channel);
        r.subID = int32_t(uint32_t(h->subID));
        r.datID = info->eventDat->datID;
        r.interruptFlag = p == 0 && (choice.event->flags & kEventFlag_Interrupt) ? 1 : 0;
        r.callbackData = choice.callbackData;
        gCallbacks.request(&r);
        AppendToRing(h, ph.sampleIndex);
        total += size;
    }
    (void)iSPCH_ConvertTime(total);  // the sentence's length; nothing uses it further
    return 1;
}

int32_t iSPCH_PlayChosen(int32_t channel) {
    if (channel < 0 || channel >= kSPCH_NumChannels) return 0;
    EventChoice& choice = gEventChoice[channel];
    if (!choice.validChoice) return 0;
    iSPCH_RuleSet(&choice);
    iSPCH_ConstantRuleSet(&choice);
    iSPCH_MakeSampleRequests(choice);
    const EventSpec evt = choice.memParms ? choice.memParms->words[0] : 0;
    VOXINGAME& memory = gVoxInGame[channel];
    if (SPCH_SpecEventID(evt) == SPCH_SpecEventID(memory.lastEventSpec)) {
        ++memory.numEventTimes;
    } else {
        memory.lastEventSpec = evt;
        memory.numEventTimes = 1;
    }
    const int32_t phrases = choice.numPhrases;
    iSPCH_ClearChoice(channel);
    return phrases;
}

// Puts a parameter block on the stack's 32-bit words into a new block.
ParmBlock* BlockFromArgs(EventSpec evt, int32_t count, va_list args) {
    if (count < 0) count = 0;
    ParmBlock* block = NewParmBlock(evt, count);
    if (!block) return nullptr;
    for (int32_t i = 0; i < count; ++i) block->words[1 + i] = va_arg(args, uint32_t);
    return block;
}

int32_t Post(void* callbackData, EventSpec evt, int32_t count, va_list args) {
    ParmBlock* block = BlockFromArgs(evt, count, args);
    if (!block) return 0;
    const int32_t queued = iSPCH_AddEvent(block, callbackData);
    if (!queued) FreeParmBlock(block);
    return queued;
}

}  // namespace

void iSPCH_ClearChoice(int32_t channel) {
    if (channel < 0 || channel >= kSPCH_NumChannels) return;
    EventChoice& c = gEventChoice[channel];
    FreeParmBlock(c.memParms);
    c = {};
    for (PhraseChoice& p : c.phrases) p = {-1, 0xFFFFFFFFu, -1, 0};
}

void iSPCH_InitEventQueue() {
    for (int32_t c = 0; c < kSPCH_NumChannels; ++c) {
        gVoxEvents.numPending[c] = 0;
        gVoxEvents.lastAddedEvent[c] = -1;
    }
    for (VoxEventItem& item : gVoxEvents.events) {
        FreeParmBlock(item.memParms);
        item = {};
        item.channel = 0xFF;
    }
    gLastTick = 0;
    gLastSubTick = 0;
    gAddEventStatus = 0;
    gSPCHPlayStatus = 0;
}

int32_t iSPCH_RepeatCount(int32_t channel, uint16_t eventID) {
    if (channel < 0 || channel >= kSPCH_NumChannels) return 0;
    return SPCH_SpecEventID(gVoxInGame[channel].lastEventSpec) == eventID ? gVoxInGame[channel].numEventTimes : 0;
}

void iSPCH_InitInGame() {
    for (VOXINGAME& g : gVoxInGame) g = {SPCH_MakeEventSpec(0, 0, 0xFFFF), 0};
}

int32_t iSPCH_AddEvent(ParmBlock* block, void* callbackData) {
    if (gAddEventStatus) return 0;
    gAddEventStatus = 1;
    struct Guard {
        ~Guard() { gAddEventStatus = 0; }
    } guard;
    VoxEvent* e = block ? iSPCH_FindEvent(block->words[0]) : nullptr;
    const int32_t channel = block ? iSPCH_FindEventChannel(block->words[0]) : -1;
    int32_t queued = 0;
    if (e && channel >= 0 && int32_t(iSPCH_Rand(100, -1)) <= e->frequency) {
        const int32_t slot = iSPCH_FindEventSlot(e->priority, uint32_t(channel));
        if (slot >= 0) {
            VoxEventItem& item = gVoxEvents.events[slot];
            const uint32_t t = Now();
            const uint32_t sub = t == gLastTick ? gLastSubTick + 1 : 0;
            gLastTick = t;
            gLastSubTick = sub;
            item.entryTime = t;
            item.subTicks = uint16_t(sub);
            item.event = e;
            item.channel = uint8_t(channel);
            item.callbackData = callbackData;
            FreeParmBlock(item.memParms);
            item.memParms = block;
            item.pending = 1;
            ++gVoxEvents.numPending[channel];
            gVoxEvents.lastAddedEvent[channel] = slot;
            queued = 1;
        }
    }
    if (gPostObserver && block) gPostObserver(block->words[0], block->words + 1, block->count, queued);
    if (queued && (e->flags & kEventFlag_Interrupt)) {
        gAddEventStatus = 0;
        SPCH_PlayLastEvent(channel);
    }
    return queued;
}

}  // namespace spch

using namespace spch;

int32_t SPCH_AddEventV(EventSpec evt, int32_t count, ...) {
    va_list args;
    va_start(args, count);
    const int32_t queued = Post(nullptr, evt, count, args);
    va_end(args);
    return queued;
}

int32_t SPCH_AddSmartEventV(void* callbackData, EventSpec evt, int32_t count, ...) {
    va_list args;
    va_start(args, count);
    const int32_t queued = Post(callbackData, evt, count, args);
    va_end(args);
    return queued;
}

void SPCH_SetPostObserver(SPCH_PostObserverFn observer) { gPostObserver = observer; }

int32_t SPCH_Choose(int32_t channel) {
    if (channel < 0 || channel >= kSPCH_NumChannels || gVoxEvents.numPending[channel] <= 0) return 0;
    for (;;) {
        const int32_t slot = iSPCH_ChooseEvent(channel);
        if (slot < 0) return 0;
        VoxEventItem& item = gVoxEvents.events[slot];
        if (gCallbacks.eventRule && gCallbacks.eventRule(item.memParms->words[0], item.memParms->words) == kSPCH_EventRule_Delete) {
            iSPCH_ClearEvent(slot);
            continue;
        }
        iSPCH_ClearChoice(channel);
        if (!iSPCH_ChooseSingleSentence(slot)) {
            iSPCH_ClearEvent(slot);
            continue;
        }
        for (int32_t i = 0; i < kSPCH_QueueSlots; ++i) {
            VoxEventItem& other = gVoxEvents.events[i];
            if (i == slot || !other.pending || other.channel != uint32_t(channel)) continue;
            if (Older(other, item) && !(other.event->flags & kEventFlag_KeepTillExpires)) iSPCH_ClearEvent(i);
        }
        iSPCH_ClearEvent(slot);
        return 1;
    }
}

int32_t SPCH_Play(int32_t channel) {
    if (gSPCHPlayStatus) return 0;
    gSPCHPlayStatus = 1;
    int32_t played = 0;
    if (channel >= 0 && channel < kSPCH_NumChannels) {
        if (gEventChoice[channel].validChoice || SPCH_Choose(channel)) played = iSPCH_PlayChosen(channel);
    }
    gSPCHPlayStatus = 0;
    return played;
}

void SPCH_PlayLastEvent(int32_t channel) {
    if (gSPCHPlayStatus || channel < 0 || channel >= kSPCH_NumChannels) return;
    const int32_t slot = gVoxEvents.lastAddedEvent[channel];
    if (slot < 0 || slot >= kSPCH_QueueSlots || !gVoxEvents.events[slot].pending) return;
    gSPCHPlayStatus = 1;
    iSPCH_ClearChoice(channel);
    const int32_t chosen = iSPCH_ChooseSingleSentence(slot);
    iSPCH_ClearEvent(slot);
    if (chosen) iSPCH_PlayChosen(channel);
    gSPCHPlayStatus = 0;
}

void SPCH_ClearEventQueue() {
    for (int32_t i = 0; i < kSPCH_QueueSlots; ++i)
        if (gVoxEvents.events[i].pending) iSPCH_ClearEvent(i);
    for (int32_t c = 0; c < kSPCH_NumChannels; ++c) {
        gVoxEvents.lastAddedEvent[c] = -1;
        gVoxEvents.numPending[c] = 0;
    }
    iSPCH_InitInGame();
}

void SPCH_SetPreLoadTicks(int32_t ticks) { gPreLoadTicks = ticks; }

int32_t SPCH_NumPending(int32_t channel) {
    return channel >= 0 && channel < kSPCH_NumChannels ? gVoxEvents.numPending[channel] : 0;
}
