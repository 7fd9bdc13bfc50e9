#pragma once
// The readable trick table of the demo disc (tools/disc/db/scoring/) and the small trick fixture
// of the tests, both turned into scoring_trick collections in the vault writer's source form.
//
// Table lines: name base-score type difficulty min-time group fakie-variant gesture, separated
// by blanks; `#` starts a comment. The name is a scorable's; the type is a trick type without
// its prefix (Flip, Grind, ...); the difficulty Basic, Medium, Hard or None; the fakie variant a
// scorable's name or `-`.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vault/VaultFile.h"

namespace corvalo::tools::scoring {

struct TrickRow {
    std::string mName;
    int32_t mBaseScore = 0;
    int32_t mTrickType = 0;
    int32_t mDifficulty = 3;
    float mMinTrickTime = 0.0f;
    uint32_t mSubstituteGroup = 0;
    int32_t mScorableID = -1;     // the name's id, unless a fixture sets its own
    int32_t mFakieVariantID = -1;
    int32_t mGesture = 0;
    uint32_t mBookIndex = 1;
    int32_t mTutorialType = -1;  // -1: the collection has no tutorial type
};

// False with a message naming the line for an unknown name, type, difficulty or variant, a
// missing column or a repeated name.
bool ParseTrickTable(const std::string& text, std::vector<TrickRow>& rows, std::string& error);
// One scoring_trick collection per row, named by the row, in the vault writer's source text.
std::string TrickSources(const std::vector<TrickRow>& rows);
// The tests' ten tricks: several types, one with type 20 (outside the 14 types) and one with
// scorable id 300 (outside the table), named so that leaf order differs from id order.
std::vector<TrickRow> FixtureTricks();

// Reads db/scoring/*.table under a disc source folder into collection sources (none when the
// folder has no such table).
bool LoadTrickTables(const std::string& scoringFolder, std::vector<vault::SourceCollection>& out, std::string& error);

}  // namespace corvalo::tools::scoring
