// The three progression tables: the first byte picks the career (0), tutorial (1) or unlock (2)
// reader, the rest is the file. The career and tutorial records then go through the progression
// manager's loading and each record's actions and on-open tokens are parsed and applied.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "dizov/MemCategoryMap.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/ProgressionTables.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The platform and back end once; a manager of its own for every input, so each starts empty and
// everything it holds is given back.
void Up() {
    static const bool ready = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    Up();
    const uint8_t kind = data[0] % 3;
    const std::span<const uint8_t> file(data + 1, size - 1);
    if (kind == 2) {
        Vyk::Challenge::PointsUnlockManager points;
        points.LoadFromBytes(file);
        for (int32_t type = 0; type < 2; ++type)
            for (const Vyk::Challenge::ImportedPBUData& r : points.GetList(type))
                if (Vyk::Challenge::SlotText(r.mUnlockName).size() > Vyk::Challenge::kNameSlot) std::abort();
        points.DoUnlockByPointsType(0, ~0u);
        points.DoUnlockByPointsType(1, ~0u);
        return 0;
    }
    cProgressionManager& progression = *dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    if (kind == 0) progression.LoadFromBytes(file, {});
    else progression.LoadFromBytes({}, file);
    const auto& list = kind == 0 ? progression.GetChallengeInfos() : progression.GetTutorialInfos();
    if (list.size() > (kind == 0 ? Vyk::Challenge::kMaxCareerRecords : Vyk::Challenge::kMaxTutorialRecords)) std::abort();
    for (const auto& info : list) {
        for (const auto& slot : info.icw->mActions)
            if (slot[0] == 'u') progression.DoUnlocks(Vyk::Challenge::SlotText(slot));
        Vyk::Challenge::cImportedChallengeWrapper completed = *info.icw;
        progression.ApplyOnOpenActions(*info.icw, completed);
    }
    progression.FindChapterOpen();
    progression.UnloadBinaryData();
    dizov::SingletonHolder<cProgressionManager>::Destroy();
    return 0;
}
