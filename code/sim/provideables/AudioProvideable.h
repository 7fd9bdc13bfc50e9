#pragma once
// Provider 4 of the frame store: the first skater's physics output condensed, once per gathered
// frame, into the 440-byte record the game sound hears the simulation through (an 8-byte global
// part, then the 432-byte skater part; big-endian, bit fields through the frame store's packer).

#include <cstdint>

#include "dataman/Restoreable.h"
#include "ztcore/FastString.h"

namespace Attrib::Gen {
class aud_contacts;
}
namespace DataSystem {
class DataMan;
class DataProvider;
}
namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk {

class SkaterManager;

// Whether a trick scrapes the board (the shove-its and the 360 flips); names compare as packed names.
bool TrickWithScrape(const Util::FastString<36>& name);
// The trick's sound type: its place among the known flip tricks, the late and numbered variants
// mapped onto their base trick; -1 for any other name.
int32_t GetTrickType(const Util::FastString<36>& name);

class AudioProvideable : public DataSystem::IProvideable {
public:
    static constexpr uint32_t kProviderID = 4;
    static constexpr uint32_t kGlobalSize = 8;
    static constexpr uint32_t kSkaterSize = 432;
    static constexpr uint32_t kCapacity = kGlobalSize + kSkaterSize;
    static constexpr int32_t kNoMainChallenge = 54;  // outside the challenge types, for the game sound
    static constexpr int32_t kNoGameInterface = 6;   // the count of game modes

    // No store or no skater manager: nothing is recorded.
    AudioProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan);
    ~AudioProvideable() override;  // gives the provider back
    AudioProvideable(const AudioProvideable&) = delete;
    AudioProvideable& operator=(const AudioProvideable&) = delete;

    // Records player 0; with no skater it submits nothing.
    void SubmitNow() override;
    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }

    static int32_t ConvertToImpactLevelFromForce(float force) { return int32_t(1000.0f * force); }
    // The two parts as they are recorded.
    static void WriteGlobal(const Physics::PhysOut& out, uint8_t (&bytes)[kGlobalSize]);
    static void WriteSkater(const Physics::PhysOut& out, uint8_t (&bytes)[kSkaterSize]);

private:
    DataSystem::DataProvider* mDataProvider = nullptr;
    SkaterManager* mSkaterMan;
    DataSystem::DataMan* mDataMan;
    Attrib::Gen::aud_contacts* mContactsAttrib = nullptr;  // bound for the sound's use, not read here
};

}  // namespace Vyk
