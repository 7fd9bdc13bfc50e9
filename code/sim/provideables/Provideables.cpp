#include "code/sim/provideables/Provideables.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

CameraProvideable::CameraProvideable(Camera::CameraManager*, DataSystem::DataMan*) {
    CallTrace("CameraProvideable::CameraProvideable");
}
SkaterProvideable::SkaterProvideable(SkaterManager*, DataSystem::DataMan*) {
    CallTrace("SkaterProvideable::SkaterProvideable");
}
AudioProvideable::AudioProvideable(SkaterManager*, DataSystem::DataMan*) {
    CallTrace("AudioProvideable::AudioProvideable");
}

}  // namespace Vyk
