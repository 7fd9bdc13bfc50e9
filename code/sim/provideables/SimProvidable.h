#pragma once
// Provider 1 of the frame store: the simulation's 24-byte record (tick, rate, the local skater's
// place and speed), submitted whenever the store gathers a frame.

#include "code/simpres_shared/SimData.h"
#include "dataman/Restoreable.h"

namespace DataSystem {
class DataMan;
class DataProvider;
}

namespace Vyk {

class SimProvidable : public DataSystem::IProvideable {
public:
    static constexpr uint32_t kProviderID = 1;

    class Source {
    public:
        virtual ~Source() = default;
        virtual void FillSimData(SimData& data) const = 0;
    };

    SimProvidable(DataSystem::DataMan* dataMan, const Source& source);  // no store: nothing is recorded
    ~SimProvidable() override;  // gives the provider back
    SimProvidable(const SimProvidable&) = delete;
    SimProvidable& operator=(const SimProvidable&) = delete;

    void SubmitNow() override;
    DataSystem::DataProvider* GetProvider() const { return mDataProvider; }

private:
    DataSystem::DataProvider* mDataProvider = nullptr;
    DataSystem::DataMan* mDataMan;
    const Source& mSource;
};

}  // namespace Vyk
