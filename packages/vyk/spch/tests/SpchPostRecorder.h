#pragma once
// The speech posts a test's callers make: the library set up on the heap (when nothing has set it
// up) and every post recorded as it arrives, queued or not.

#include <cstdlib>
#include <vector>

#include "speechsystem/SpeechLibrary.h"

namespace spchtest {

struct PostedEvent {
    uint16_t event;
    std::vector<uint32_t> parms;
};

class PostRecorder {
public:
    PostRecorder() {
        if (!SPCH_IsInitialized()) {
            SPCH_SetMemCallbacks([](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
            SPCH_Init(nullptr, 0, 44100);
            mOwns = true;
        }
        Posts().clear();
        SPCH_SetPostObserver([](EventSpec evt, const uint32_t* parms, int32_t count, int32_t) {
            Posts().push_back({SPCH_SpecEventID(evt), std::vector<uint32_t>(parms, parms + (count > 0 ? count : 0))});
        });
    }
    ~PostRecorder() {
        SPCH_SetPostObserver(nullptr);
        if (mOwns) SPCH_Deinit();
    }
    static std::vector<PostedEvent>& Posts() {
        static std::vector<PostedEvent> posts;
        return posts;
    }
    void Clear() { Posts().clear(); }
    size_t Count() const { return Posts().size(); }
    const PostedEvent& Get(size_t i) const { return Posts().at(i); }

private:
    bool mOwns = false;
};

}  // namespace spchtest
