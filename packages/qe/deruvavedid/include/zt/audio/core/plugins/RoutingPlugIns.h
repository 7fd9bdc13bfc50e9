#pragma once
// Named mix buses: a `SubMix` (Sub0) is the first plug-in of its own voice and plays what the
// `Send` taps (Sen0) of other voices mixed into it during the pass. Connections, the class-wide
// list of sub-mixes and all processing change on the audio thread only; events queue commands.

#include <cstdint>

#include "zt/audio/core/Lists.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;
class SubMix;

inline constexpr uint32_t kSubMixNameSize = 64;  // 63 characters and the terminator
inline constexpr uint32_t kRoutingChannels = 6;

class SubMixConnector {
public:
    ListDNode mListNode;  // in the sub-mix's send list
    float* mpSubMixBuffer = nullptr;
    SubMix* mpSubMix = nullptr;
    uint8_t mNumSubMixChannels = 0;

    static void Connect(SubMixConnector* connector, Voice* voice, SubMix* subMix);
    // With declick values (one a send channel, `sendChannels` of them), they are converted to the
    // sub-mix's channels and added to its declick; null disconnects silently.
    static void Disconnect(SubMixConnector* connector, const float* deClickValues, uint32_t sendChannels);
};

// A sub-mix's own state, kept apart from the polymorphic plug-in base so that it is
// standard-layout: a node of the class-wide list leads back to its sub-mix through its offset here.
struct SubMixState {
    float* mpSubMixBuffer = nullptr;
    ListDStack mSendList;
    ListDNode mSubMixListNode;
    float mDeClickValueTotal[kRoutingChannels] = {};
    char mName[kSubMixNameSize] = {};
    uint8_t mSubMixAdded = 0;
    uint8_t mDeClickRequired = 0;
};

class SubMix : public PlugIn, public SubMixState {
public:
    explicit SubMix(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    void ReleaseEvent() override;
    static SubMix* EnumerateSubMix();  // the sub-mix at the cursor, advancing it; null at the end
    static void ResetEnumeration();
    static SubMix* FindByName(const char* name);  // compared over the cut name
    float* Channel(uint32_t c) const { return mpSubMixBuffer + c * 256; }

    static ListDStack sSubMixList;
    static ListDNode* spSubMixNextNode;

private:
    static uint32_t AddHandler(Command* record);
};

class Send : public PlugIn {
public:
    explicit Send(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    // Event 0: connect to a sub-mix plug-in by pointer (null disconnects); event 1: by name.
    void EventEvent(uint32_t eventIndex, Param* params) override;
    void ReleaseEvent() override;

    SubMixConnector mSubMixConnector;
    float mDeClickValue[kRoutingChannels] = {};
    float mPreviousGain = 1.0f;
    uint8_t mDiscontinuity = 1;
    uint8_t mDeClickChannels = 0;

private:
    void Disconnect();
    static uint32_t ConnectPointerHandler(Command* record);
    static uint32_t ConnectNameHandler(Command* record);
};

// Copies `name` into a sub-mix name field: at most 63 characters, always terminated.
void CopySubMixName(char (&out)[kSubMixNameSize], const char* name);

}  // namespace zt::audio::core
