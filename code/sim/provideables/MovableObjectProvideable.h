#pragma once
// Provider 5 of the frame store: every movable object's id and transform, recorded once per
// gathered frame for the presentation (the movable-objects manager writes the record).

#include <cstdint>

#include "dataman/Restoreable.h"

namespace DataSystem {
class DataMan;
class DataProvider;
}

namespace Vyk {

class MovableObjectsManager;

class MovableObjectProvideable : public DataSystem::IProvideable {
public:
    static constexpr uint32_t kProviderID = 5;
    static constexpr uint32_t kCapacity = 8 + 56 * 32;  // count, padding to 8, the entries

    // No store or no manager: nothing is recorded.
    MovableObjectProvideable(MovableObjectsManager* objects, DataSystem::DataMan* dataMan);
    ~MovableObjectProvideable() override;  // gives the provider back
    MovableObjectProvideable(const MovableObjectProvideable&) = delete;
    MovableObjectProvideable& operator=(const MovableObjectProvideable&) = delete;

    void SubmitNow() override;
    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }

private:
    DataSystem::DataProvider* mDataProvider = nullptr;
    MovableObjectsManager* mMOMan;
    DataSystem::DataMan* mDataMan;
};

}  // namespace Vyk
