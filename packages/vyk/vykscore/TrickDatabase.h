#pragma once
// The trick database the scoring reads, built from the attribute data. Scoring comes with the
// trick scoring; until then building it only records that it was built.

namespace Vyk::Score {

class TrickDatabase {
public:
    static void ConstructFromAttribSys();
    static bool IsConstructed();
};

}  // namespace Vyk::Score
