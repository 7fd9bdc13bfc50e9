#include "vykscore/TrickDatabase.h"

#include <atomic>

#include "scaffold/CallTrace.h"

namespace Vyk::Score {

namespace {
std::atomic<bool> sConstructed{false};
}  // namespace

void TrickDatabase::ConstructFromAttribSys() {
    CallTrace("TrickDatabase::ConstructFromAttribSys");
    sConstructed = true;
}

bool TrickDatabase::IsConstructed() { return sConstructed; }

}  // namespace Vyk::Score
