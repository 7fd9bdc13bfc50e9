#pragma once
// The simulation's animation start-up: loads the gameplay database, makes the pose command
// system and the VBR fetch system for its skeleton, registers the playback data ("Skater", 0)
// through which skaters reach them, and takes it all down again.

#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "dizov/XVectorAllocator.h"

namespace Zadivo {
class PlaybackDataManager;
}

namespace Anim {

class AnimManager {
public:
    static constexpr const char* kGameplayDatabase = "anim/GameplayVBR.abin";  // under "data\"

    // False, with a report and nothing registered, when the file or its skeleton is missing or
    // the command or fetch system cannot be made.
    bool InitAnimSystem(Qe::Allocator::ICoreAllocator* allocator, AnimCmdSys::IJobScheduler* scheduler);
    bool DeInitAnimSystem();  // always true; a second call finds nothing to take down
    void Update() {}

    xvectoralloc::XVectorAllocator mVectoralloc;
    Zadivo::PlaybackDataManager* mPlaybackDataManager = nullptr;  // set by the owner before start-up
    void* mJobCodeHandle = nullptr;
    uint32_t mBindPoseId = AnimCmdSys::kInvalidId;
};

}  // namespace Anim
