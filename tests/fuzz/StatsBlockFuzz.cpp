// The statistics block of a profile: the bytes a save holds are loaded into the module (whole or
// nothing), then every reader and display text is asked for every index, and the feeding
// operations run over the loaded records. Names may hold anything the save says: no text may run
// past its field, the own-the-lot name words must be the module's own again, and nothing may crash.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "scaffold/ByteStream.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Vyk::BE;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "stats_block: %s\n", what);
    std::abort();
}

StatsBackEnd& Up() {
    static StatsBackEnd* stats = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<BackEndManager>::Instance();
        BackEndManager::Initialize();
        BackEndManager::Get<GameBackEnd>()->mGameState = eGameState_None;  // recording runs
        return BackEndManager::Get<StatsBackEnd>();
    }();
    return *stats;
}

template <size_t N> void CheckName(const char (&name)[N]) {
    if (std::memchr(name, '\0', N) == nullptr) Fail("a name runs past its field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StatsBackEnd& s = Up();
    s.Init();
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(data), uint32_t(size > 0x100000 ? 0x100000 : size));
    const bool loaded = s.LoadData(in);
    if (loaded != (size >= sizeof(tStatsData))) Fail("a load that fits must succeed, a short one fail");
    const tStatsData& b = s.GetBlock();
    for (const auto& m : b.MilestoneInfoTable) CheckName(m.mName);
    for (const auto& p : b.PersonalBestsInfoTable) CheckName(p.mName);
    for (const auto& st : b.StatsInfoTable) CheckName(st.mNameHAL);
    for (const auto& i : b.InjuryLogInfoTable) CheckName(i.mNameHAL);
    for (const auto& h : b.HallOfMeatInfoTable) CheckName(h.mNameHAL);
    for (int32_t level = 0; level < kNumStatsLevels; ++level)
        for (int32_t r = 0; r < kNumLevelRequirements; ++r) {
            CheckName(b.PerLevelHallOfMeatInfoTable[level][r].mNameHAL);
            if (uint32_t(b.OwnTheLotStatsInfoTable[level][r].mNameHAL) != uint32_t(r)) Fail("a name word stayed as stored");
        }
    for (int32_t i = -1; i <= kNumStats; ++i) {
        (void)s.GetStatsValue(eStatistic(i));
        (void)s.GetStatsName(eStatistic(i));
        s.UpdateStats(eStatistic(i), 1.5f, false);
    }
    for (int32_t i = -1; i <= kNumMilestones; ++i) {
        (void)s.GetMilestoneName(i);
        (void)s.GetMilestoneValue(i);
        s.UpdateMilestone(i, 1e6f);
    }
    for (int32_t i = -1; i <= kNumPersonalBests; ++i) {
        (void)s.GetPersonalBestsName(i);
        (void)s.GetPersonalBestsValue(i);
        s.UpdatePersonalBests(i, 1e7f);
    }
    for (int32_t i = -1; i <= kNumHOMStats; ++i) s.UpdateHallOfMeatStats(i, 3.0f, i % 2 == 0);
    for (int32_t part = -1; part <= kNumInjuryParts; ++part)
        for (int32_t level = 0; level <= 4; ++level) {
            s.UpdateInjury(part, eSkeletonDamageLevel(level), 1.0f);
            (void)s.GetInjuryCount(part, level);
        }
    for (int32_t group = -1; group <= 15; ++group) (void)s.GetInjuryGroupTextValue(group, 3);
    uint8_t out[sizeof(tStatsData)];
    Vyk::ByteStream save;
    save.Attach(out, sizeof(out));
    if (!s.SaveData(save)) Fail("the block does not save");
    return 0;
}
