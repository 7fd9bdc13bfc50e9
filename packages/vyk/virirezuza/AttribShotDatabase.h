#pragma once
// Shots from the attribute collections of the class camera_shots, by name: the name is lower-cased
// and its key opens the collection. A blended shot's children are references to other shots; each
// child is named by its own collection's ShotName. Angles are stored in degrees. Any change of the
// attribute data marks the database changed, and the shot manager reloads its shot.

#include <atomic>
#include <cstdint>

#include "duvi/Interfaces.h"

namespace Virirezuza {

class AttribShotDatabase : public Duvi::IShotDatabase {
public:
    // An unknown name leaves the shot as it is.
    void WriteToShot(Duvi::Shot& shot, const char* name) const override;
    bool GetHasDatabaseChanged() const override { return mDatabaseChanged.load(std::memory_order_acquire) != 0; }
    void SetHasDatabaseChanged(bool changed) override { mDatabaseChanged.store(changed ? 1 : 0, std::memory_order_release); }
    // Any key; the attribute monitor may call from another thread, so this only raises the flag.
    void OnAttributeChangedNotify(uint64_t) { mDatabaseChanged.store(1, std::memory_order_release); }

    std::atomic<uint8_t> mDatabaseChanged{0};
};

}  // namespace Virirezuza
