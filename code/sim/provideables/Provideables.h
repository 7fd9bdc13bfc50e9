#pragma once
// The frame store's camera (2), skater (3) and audio (4) providers. Their records come with the
// provideable work; until then each is built with what it records from and the store it feeds,
// and names its construction on the call trace. The movable-object provider (5) is
// MovableObjectProvideable.h.

namespace DataSystem {
class DataMan;
}
namespace Vyk::Camera {
class CameraManager;
}

namespace Vyk {

class SkaterManager;

class CameraProvideable {
public:
    CameraProvideable(Camera::CameraManager* cameras, DataSystem::DataMan* dataMan);
};

class SkaterProvideable {
public:
    SkaterProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan);
};

class AudioProvideable {
public:
    AudioProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan);
};

}  // namespace Vyk
