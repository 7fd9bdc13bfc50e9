#pragma once
// What the animation targets share with their seeds: a database of raw and compressed clips on
// one skeleton, and a recorded command system whose memory images the image target loads.
#include <cstdint>
#include <memory>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"

namespace corvalo::fuzz {

// A database with a hierarchy of two parts, clips in both codecs (with and without channel
// weights, looping, packed channels) and a stored pose.
std::vector<uint8_t> AnimFetchSeedDatabase();

// A recorded (CMDBUFFER) system after one recorded set, so its caller buffers are known; `Image`
// is that set's memory image.
class RecordedSystem {
public:
    RecordedSystem();
    ~RecordedSystem();
    AnimCmdSys::AnimCommandSystem& System() { return *mAcs; }
    const std::vector<uint8_t>& Image() const { return mImage; }
    // The caller buffers the image's data words name, in index order.
    const std::vector<AnimCmdSys::AnimCommandSystem::CallerBuffer>& Buffers() const { return mBuffers; }

private:
    class Fetch;
    std::unique_ptr<Fetch> mFetch;
    xvectoralloc::XVectorAllocator mAlloc;
    std::unique_ptr<AnimCmdSys::Skeleton> mSkel;
    std::unique_ptr<AnimCmdSys::AnimCommandSystem> mAcs;
    std::vector<AnimCmdSys::SQTExt> mSet, mOutA, mOutB;
    std::vector<AnimCmdSys::Matrix> mOutM;
    std::vector<uint8_t> mImage;
    std::vector<AnimCmdSys::AnimCommandSystem::CallerBuffer> mBuffers;
};

}  // namespace corvalo::fuzz
