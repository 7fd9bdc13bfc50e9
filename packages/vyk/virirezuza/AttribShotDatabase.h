#pragma once
// Shots from the attribute class of camera shots. Its reader comes with the shots' own work; until
// then it knows no shot, so a shot asked for keeps what it holds, and it only notes that tuning
// changed.

#include <cstdint>

#include "duvi/Interfaces.h"

namespace Virirezuza {

class AttribShotDatabase : public Duvi::IShotDatabase {
public:
    void WriteToShot(Duvi::Shot&, const char*) const override {}
    bool GetHasDatabaseChanged() const override { return mDatabaseChanged != 0; }
    void SetHasDatabaseChanged(bool changed) override { mDatabaseChanged = changed ? 1 : 0; }
    void OnAttributeChangedNotify(uint64_t) { mDatabaseChanged = 1; }  // any key

    uint8_t mDatabaseChanged = 0;
};

}  // namespace Virirezuza
