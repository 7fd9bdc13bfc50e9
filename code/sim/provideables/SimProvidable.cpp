#include "code/sim/provideables/SimProvidable.h"

#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"

namespace Vyk {

SimProvidable::SimProvidable(DataSystem::DataMan* dataMan, const Source& source) : mDataMan(dataMan), mSource(source) {
    if (mDataMan) mDataProvider = mDataMan->RequestProvider(kProviderID, this, SimData::kBlockSize);
}

SimProvidable::~SimProvidable() {
    if (mDataMan && mDataProvider) mDataMan->DeleteProvider(mDataProvider);
}

void SimProvidable::SubmitNow() {
    if (!mDataProvider) return;
    SimData data;
    mSource.FillSimData(data);
    uint8_t bytes[SimData::kBlockSize];
    data.ToBytes(bytes);
    mDataProvider->BeginSubmissions();
    mDataProvider->SubmitData(bytes, int32_t(sizeof(bytes)), 4);
    mDataProvider->EndSubmissions();
}

}  // namespace Vyk
