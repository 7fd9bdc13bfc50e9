#include "physout/GrindNameTable.h"

#include <array>

#include "physdata/GrindRecords.h"

namespace Vyk::Physics {

namespace {

using Score::EScorableID;

struct tNamedGrind {
    const char* mToken;
    const char* mText;
    EScorableID mScorableID;
};

// By eSkatingGrindType.
constexpr tNamedGrind kNamedGrinds[NUM_SKATING_GRIND_TYPES] = {
    {"INVALID", nullptr, Score::eScorableID_INVALID},
    {"FS_LIP", "FS Lipslide", Score::eScorableID_fs_lip},
    {"FS_BOARD", "FS Boardslide", Score::eScorableID_fs_board},
    {"FS_50_50", "FS 50-50", Score::eScorableID_fs_50_50},
    {"FS_NOSESLIDE", "FS Noseslide", Score::eScorableID_fs_noseslide},
    {"FS_TAILSLIDE", "FS Tailslide", Score::eScorableID_fs_tailslide},
    {"FS_NOSEGRIND", "FS Nosegrind", Score::eScorableID_fs_nosegrind},
    {"FS_5_O", "FS 5-0", Score::eScorableID_fs_5_o},
    {"FS_SALAD", "FS Salad", Score::eScorableID_fs_salad},
    {"FS_SMITH", "FS Smith", Score::eScorableID_fs_smith},
    {"FS_FEEBLE", "FS Feeble", Score::eScorableID_fs_feeble},
    {"FS_WILLY", "FS Willy", Score::eScorableID_fs_willy},
    {"FS_OVERWILLY", "FS Over Willy", Score::eScorableID_fs_overwilly},
    {"FS_NOSEBLUNT", "FS Noseblunt", Score::eScorableID_fs_noseblunt},
    {"FS_BLUNT", "FS Bluntslide", Score::eScorableID_fs_blunt},
    {"FS_CROOK", "FS Crooked", Score::eScorableID_fs_crook},
    {"FS_OVERCROOK", "FS Overcrooks", Score::eScorableID_fs_overcrook},
    {"BS_LIP", "BS Lipslide", Score::eScorableID_bs_lip},
    {"BS_BOARD", "BS Boardslide", Score::eScorableID_bs_board},
    {"BS_50_50", "BS 50-50", Score::eScorableID_bs_50_50},
    {"BS_NOSESLIDE", "BS Noseslide", Score::eScorableID_bs_noseslide},
    {"BS_TAILSLIDE", "BS Tailslide", Score::eScorableID_bs_tailslide},
    {"BS_NOSEGRIND", "BS Nosegrind", Score::eScorableID_bs_nosegrind},
    {"BS_5_O", "BS 5-0", Score::eScorableID_bs_5_o},
    {"BS_SALAD", "BS Salad", Score::eScorableID_bs_salad},
    {"BS_SMITH", "BS Smith", Score::eScorableID_bs_smith},
    {"BS_FEEBLE", "BS Feeble", Score::eScorableID_bs_feeble},
    {"BS_WILLY", "BS Willy", Score::eScorableID_bs_willy},
    {"BS_OVERWILLY", "BS Over Willy", Score::eScorableID_bs_overwilly},
    {"BS_NOSEBLUNT", "BS Noseblunt", Score::eScorableID_bs_noseblunt},
    {"BS_BLUNT", "BS Bluntslide", Score::eScorableID_bs_blunt},
    {"BS_CROOK", "BS Crooked", Score::eScorableID_bs_crook},
    {"BS_OVERCROOK", "BS Overcrooks", Score::eScorableID_bs_overcrook},
};

// One row per chromosome in index order (approach, location, twist, tilt, orientation), one
// column per physical grind type: 5050, boardslide, tipslide, 5-0, backslash.
using Row = std::array<eSkatingGrindType, GRIND_TYPE_NUM>;
constexpr Row kGrindRows[32] = {
    // frontside, nose
    {FS_50_50, FS_LIP, FS_NOSEBLUNT, FS_OVERCROOK, FS_NOSEBLUNT},
    {FS_50_50, FS_BOARD, FS_NOSESLIDE, FS_CROOK, BS_NOSEBLUNT},
    {FS_50_50, FS_LIP, FS_NOSEBLUNT, FS_OVERWILLY, FS_NOSEBLUNT},
    {FS_50_50, FS_BOARD, FS_NOSESLIDE, FS_WILLY, BS_NOSEBLUNT},
    {FS_50_50, FS_LIP, FS_NOSEBLUNT, FS_NOSEGRIND, FS_NOSEBLUNT},
    {FS_50_50, FS_BOARD, FS_NOSESLIDE, FS_NOSEGRIND, BS_NOSEBLUNT},
    {FS_50_50, FS_LIP, FS_NOSEBLUNT, FS_OVERWILLY, FS_NOSEBLUNT},
    {FS_50_50, FS_BOARD, FS_NOSESLIDE, FS_WILLY, BS_NOSEBLUNT},
    // frontside, tail
    {FS_50_50, FS_LIP, FS_TAILSLIDE, FS_5_O, BS_BLUNT},
    {FS_50_50, FS_BOARD, FS_BLUNT, FS_SALAD, FS_BLUNT},
    {FS_50_50, FS_LIP, FS_TAILSLIDE, FS_SMITH, BS_BLUNT},
    {FS_50_50, FS_BOARD, FS_BLUNT, FS_FEEBLE, FS_BLUNT},
    {FS_50_50, FS_LIP, FS_TAILSLIDE, FS_5_O, BS_BLUNT},
    {FS_50_50, FS_BOARD, FS_BLUNT, FS_5_O, FS_BLUNT},
    {FS_50_50, FS_LIP, FS_TAILSLIDE, FS_SMITH, BS_BLUNT},
    {FS_50_50, FS_BOARD, FS_BLUNT, FS_FEEBLE, FS_BLUNT},
    // backside, nose
    {BS_50_50, BS_BOARD, BS_NOSESLIDE, BS_CROOK, FS_NOSEBLUNT},
    {BS_50_50, BS_LIP, BS_NOSEBLUNT, BS_OVERCROOK, BS_NOSEBLUNT},
    {BS_50_50, BS_BOARD, BS_NOSESLIDE, BS_WILLY, FS_NOSEBLUNT},
    {BS_50_50, BS_LIP, BS_NOSEBLUNT, BS_OVERWILLY, BS_NOSEBLUNT},
    {BS_50_50, BS_BOARD, BS_NOSESLIDE, BS_NOSEGRIND, FS_NOSEBLUNT},
    {BS_50_50, BS_LIP, BS_NOSEBLUNT, BS_NOSEGRIND, BS_NOSEBLUNT},
    {BS_50_50, BS_BOARD, BS_NOSESLIDE, BS_WILLY, FS_NOSEBLUNT},
    {BS_50_50, BS_LIP, BS_NOSEBLUNT, BS_OVERWILLY, BS_NOSEBLUNT},
    // backside, tail
    {BS_50_50, BS_BOARD, BS_BLUNT, BS_SALAD, BS_BLUNT},
    {BS_50_50, BS_LIP, BS_TAILSLIDE, BS_5_O, FS_BLUNT},
    {BS_50_50, BS_BOARD, BS_BLUNT, BS_FEEBLE, BS_BLUNT},
    {BS_50_50, BS_LIP, BS_TAILSLIDE, BS_SMITH, FS_BLUNT},
    {BS_50_50, BS_BOARD, BS_BLUNT, BS_5_O, BS_BLUNT},
    {BS_50_50, BS_LIP, BS_TAILSLIDE, BS_5_O, FS_BLUNT},
    {BS_50_50, BS_BOARD, BS_BLUNT, BS_FEEBLE, BS_BLUNT},
    {BS_50_50, BS_LIP, BS_TAILSLIDE, BS_SMITH, FS_BLUNT},
};

// The two grinds whose display text differs in some entries.
constexpr const char* DisplayText(eSkatingGrindType type, int approach, int twist, int tilt, int orientation,
                                  int grindType) {
    if (type == FS_NOSEBLUNT && approach == GRIND_APPROACH_BACKSIDE && grindType == GRIND_TYPE_BACKSLASH &&
        orientation == GRIND_ORIENTATION_FORWARDS && !(twist == GRIND_TWIST_YES && tilt == GRIND_TILT_ABOVE))
        return "FS_Noseblunt";
    if (type == BS_OVERWILLY && twist == GRIND_TWIST_YES) return "BS Overwilly";
    return kNamedGrinds[type].mText;
}

constexpr GrindChromosomeFunctionTable BuildTable() {
    GrindChromosomeFunctionTable table{};
    for (int row = 0; row < 32; ++row) {
        const int approach = row >> 4, location = (row >> 3) & 1, twist = (row >> 2) & 1, tilt = (row >> 1) & 1,
                  orientation = row & 1;
        for (int g = 0; g < GRIND_TYPE_NUM; ++g) {
            const eSkatingGrindType type = kGrindRows[row][g];
            table.mEntries[approach][location][twist][tilt][orientation][g] = {
                type, kNamedGrinds[type].mToken, DisplayText(type, approach, twist, tilt, orientation, g),
                kNamedGrinds[type].mScorableID};
        }
    }
    return table;
}

constexpr GrindChromosomeFunctionTable kTable = BuildTable();

constexpr const GrindChromosomeFunction& Entry(int index) {
    const int g = index % 5, row = index / 5;
    return kTable.mEntries[row >> 4][(row >> 3) & 1][(row >> 2) & 1][(row >> 1) & 1][row & 1][g];
}

template <typename T, typename F> constexpr std::array<T, kNumGrindNameEntries> Flatten(F field) {
    std::array<T, kNumGrindNameEntries> out{};
    for (int i = 0; i < kNumGrindNameEntries; ++i) out[i] = field(Entry(i));
    return out;
}

}  // namespace

constinit const GrindChromosomeFunctionTable grindChromosomeFunctionArray = kTable;
constinit const std::array<const char*, kNumGrindNameEntries> GrindNameTable =
    Flatten<const char*>([](const GrindChromosomeFunction& e) { return e.mGrindName; });
constinit const std::array<eSkatingGrindType, kNumGrindNameEntries> SkatingGrindTypes =
    Flatten<eSkatingGrindType>([](const GrindChromosomeFunction& e) { return e.mSkatingGrindType; });
constinit const std::array<SkatingGrindName, kNumGrindNameEntries> SkatingGrindNames =
    Flatten<SkatingGrindName>([](const GrindChromosomeFunction& e) { return SkatingGrindName(e.mSkatingGrindName); });
constinit const std::array<EScorableID, kNumGrindNameEntries> ScorableIDNames =
    Flatten<EScorableID>([](const GrindChromosomeFunction& e) { return e.mScorableID; });

int GrindTableIndex(const GrindChromosome& c) {
    const auto bit = [](int32_t v) { return v == 0 || v == 1; };
    if (!bit(c.mGrindApproach) || !bit(c.mGrindLocation) || !bit(c.mGrindTwist) || !bit(c.mGrindTilt) ||
        !bit(c.mGrindOrientation) || c.mGrindType < 0 || c.mGrindType >= GRIND_TYPE_NUM)
        return -1;
    return c.mGrindApproach * 80 + c.mGrindLocation * 40 + c.mGrindTwist * 20 + c.mGrindTilt * 10 +
           c.mGrindOrientation * 5 + c.mGrindType;
}

}  // namespace Vyk::Physics
