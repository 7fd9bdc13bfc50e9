// Trick collections: a vault image and its dependency files (joined as in ReaderInputs.h) loaded
// from memory, the trick database built from its scoring_trick collections, and every index and
// every scorable's name looked up. Mutated types, ids and layouts must never crash or read past a
// table, every record must hold ids within -1..252, the numbering must agree both ways, and
// unloading must give back every byte of attribute memory.
#include <cstdio>
#include <cstdlib>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Vault.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "vykscore/ScorableID.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickPattern.h"
#include "vykscore/TrickScoringSettings.h"

namespace {

using namespace Vyk::Score;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "trick_data: %s\n", what);
    std::abort();
}

void CheckRecord(const TrickScoringSettings& t) {
    if (!t.IsValid()) {
        if (t.GetTrickIndexAsInt() != -1 || t.GetScorableID() != eScorableID_INVALID) Fail("an invalid record answers");
        return;
    }
    if (t.mScorableID < eScorableID_INVALID || t.mScorableID >= eScorableID_NUM) Fail("a scorable id out of range");
    if (t.mFakieVariantID < eScorableID_INVALID || t.mFakieVariantID >= eScorableID_NUM) Fail("a fakie id out of range");
    (void)GetScorableIDString(t.mScorableID);
    (void)GetTrickType(t.mScorableID);
}

void LookEverythingUp() {
    TrickDatabase database;
    database.ConstructFromAttribSys();
    const uint32_t n = database.GetNumTricksInAttribulator();
    for (uint32_t i = 0; i <= n; ++i) {
        const TrickScoringSettings t(i);
        if (t.IsValid() != (i < n)) Fail("an index lookup disagrees with the count");
        CheckRecord(t);
        if (i < n && database.FindTrickIndexFromKey(database.GetTrickKey(i)) != int32_t(i)) Fail("numbering disagrees");
    }
    for (int32_t type = 0; type < eTrickTypeMax; ++type)
        for (const TrickDatabase::TrickInfo& info : database.GetTrickTypeSet(static_cast<ETrickType>(type))) {
            if (info.mTrickIndex >= n) Fail("a type set holds an index past the tricks");
            if (info.mScorableID < eScorableID_INVALID || info.mScorableID >= eScorableID_NUM) Fail("a set's id out of range");
        }
    TrickPatternMatcherGroup group;
    TrickPattern pattern;
    pattern.mLength = 2;
    pattern.mItems[0].mMatchType = eTrickPatterMatchTypeExactTrick;
    pattern.mItems[1].mMatchType = eTrickPatterMatchTypeTrickType;
    pattern.mItems[1].mValue.mTrickType = eTrickTypeGrind;
    group.mTrickPatternMatchers[0].ActivatePattern(pattern);
    for (int32_t id = -1; id <= eScorableID_NUM; ++id) {
        const TrickScoringSettings t(GetScorableIDString(static_cast<EScorableID>(id)));
        CheckRecord(t);
        group.AddScorable(static_cast<EScorableID>(id), true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::AttribRuntime();
    if (const char* failure = corvalo::fuzz::RunVaultInput({data, size}, &LookEverythingUp)) Fail(failure);
    return 0;
}
