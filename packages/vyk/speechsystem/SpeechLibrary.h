#pragma once
// The speech library's event requests: an event's bank, group and number, and the request that queues it.
// The banks and the playback come with the speech; until then the requests are kept, the last
// kKept of them, for the callers' tests.

#include <cstdint>

namespace Vyk::Audio {

struct SPCHEventSpec {
    int32_t mBank;
    int32_t mGroup;
    int32_t mEvent;
};

struct SpeechEventLog {
    static constexpr uint32_t kKept = 8;
    SPCHEventSpec mKept[kKept] = {};
    uint32_t mCount = 0;  // requests ever made
    // The i-th kept request, oldest first; event -1 past them.
    SPCHEventSpec Get(uint32_t i) const {
        const uint32_t kept = mCount < kKept ? mCount : kKept;
        return i < kept ? mKept[(mCount - kept + i) % kKept] : SPCHEventSpec{0, 0, -1};
    }
};
inline SpeechEventLog gSpeechEventLog;  // main thread

}  // namespace Vyk::Audio

inline Vyk::Audio::SPCHEventSpec SPCH_MakeEventSpec(int32_t bank, int32_t group, int32_t event) { return {bank, group, event}; }
inline void gSPCH_AddEvent(const Vyk::Audio::SPCHEventSpec& request, int32_t) {
    Vyk::Audio::SpeechEventLog& log = Vyk::Audio::gSpeechEventLog;
    log.mKept[log.mCount % Vyk::Audio::SpeechEventLog::kKept] = request;
    ++log.mCount;
}
