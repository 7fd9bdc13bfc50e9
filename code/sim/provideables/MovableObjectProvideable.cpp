#include "code/sim/provideables/MovableObjectProvideable.h"

#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "scaffold/CallTrace.h"

namespace Vyk {

static_assert(MovableObjectProvideable::kCapacity >= 8 + 56 * MovableObjectsManager::kMaxObjects);

MovableObjectProvideable::MovableObjectProvideable(MovableObjectsManager* objects, DataSystem::DataMan* dataMan)
    : mMOMan(objects), mDataMan(dataMan) {
    CallTrace("MovableObjectProvideable::MovableObjectProvideable");
    if (mDataMan && mMOMan) mDataProvider = mDataMan->RequestProvider(kProviderID, this, kCapacity);
}

MovableObjectProvideable::~MovableObjectProvideable() {
    if (mDataMan && mDataProvider) mDataMan->DeleteProvider(mDataProvider);
}

void MovableObjectProvideable::SubmitNow() {
    if (!mDataProvider) return;
    mDataProvider->BeginSubmissions();
    mMOMan->Serialize(*mDataProvider);
    mDataProvider->EndSubmissions();
}

}  // namespace Vyk
