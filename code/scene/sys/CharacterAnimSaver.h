#pragma once
// The character animation saver: records the local player's skater over a range of recorded
// simulation frames as an animation, the root and one matrix per bone a frame, with the bone
// names, in one big-endian buffer:
//   0 magic 0x616E6D64 ("anmd"), 4 version 1, 8 bone count B, 12 frame count F,
//   16 B names of 32 bytes (upper case, at most 30 characters, terminated),
//   then F frames of (B + 1) row-major 4x4 float matrices (the root, then each bone).
// Its clock (CASSTimeController) takes the presentation's place for the recording and steps one
// recorded frame at a time, moving on only once the frame has been recorded; the presentation's
// skater drawing hands each pose over. Nothing in the game starts a recording: it is a tool.
// A finished recording is kept (GetLastRecording) until the next one starts, instead of being
// thrown away with its session; the presentation's own clock comes back when it ends.

#include <cstdint>
#include <memory>
#include <vector>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "dataman/TimeController.h"

namespace DataSystem {
class DataMan;
}
namespace Zadivo {
struct HierarchyData;
}

namespace Vyk::Scene {

using SaverMatrix = AnimCmdSys::Matrix;

// What a recording needs of the presentation: the local skater's skeleton, the data manager and
// the presentation's clock, which the recording takes over (SwapClock hands back the one it held).
class ICharacterAnimSaverHost {
public:
    virtual ~ICharacterAnimSaverHost() = default;
    virtual const Zadivo::HierarchyData* GetSkaterHierarchy() const = 0;
    virtual DataSystem::DataMan* GetDataMan() const = 0;
    virtual DataSystem::ITimeController* SwapClock(DataSystem::ITimeController* clock) = 0;
};

class CharacterAnimSaveSession {
public:
    static constexpr uint32_t kMagic = 0x616E6D64u, kVersion = 1, kHeaderSize = 16, kBoneNameSize = 32;
    // A recording larger than this is refused (the console's memory holds far less).
    static constexpr uint64_t kMaxAllocSize = 64ull << 20;

    CharacterAnimSaveSession(uint32_t bones, uint32_t frames);
    bool StartSaving();  // allocates the zeroed buffer and writes the header; false when refused
    void SaveBoneName(uint32_t bone, const char* upperName);
    void SavePose(uint32_t frame, const SaverMatrix& root, const SaverMatrix* bones, uint32_t count);

    uint64_t GetAllocSize() const { return mAllocSize; }
    std::vector<uint8_t>& GetBuffer() { return mBuffer; }

private:
    void Put32(uint64_t at, uint32_t value);
    void PutMatrix(uint64_t at, const SaverMatrix& m);

    uint32_t mNumBones, mNumFrames;
    uint64_t mBoneNamesSize, mPoseFrameSize, mAllocSize;
    std::vector<uint8_t> mBuffer;
};

class ICharacterAnimSaver {
public:
    virtual ~ICharacterAnimSaver() = default;
    virtual bool SaveReplaySkaterAnim(uint32_t startFrame, uint32_t endFrame) = 0;
    virtual bool IsSaving() const = 0;
    virtual void SaveFrameBegin() = 0;
    virtual void SavePoseBuffer(const SaverMatrix& root, const SaverMatrix* bones, uint32_t count) = 0;
    virtual void SaveFrameEnd() = 0;
};

class CharacterAnimSaver : public ICharacterAnimSaver {
public:
    CharacterAnimSaver() = default;
    ~CharacterAnimSaver() override;
    CharacterAnimSaver(const CharacterAnimSaver&) = delete;
    CharacterAnimSaver& operator=(const CharacterAnimSaver&) = delete;

    void SetHost(ICharacterAnimSaverHost* host);  // a recording under way ends first
    ICharacterAnimSaverHost* GetHost() const { return mHost; }

    // False (nothing changed) without a host or skeleton, for an end below the start, or when the
    // buffer is refused.
    bool SaveReplaySkaterAnim(uint32_t startFrame, uint32_t endFrame) override;
    bool IsSaving() const override { return mCharacterAnimSaveSession != nullptr; }
    bool IsFrameRecorded(uint32_t frame) const { return mCurrentFrame > frame; }
    void SaveFrameBegin() override {}
    void SavePoseBuffer(const SaverMatrix& root, const SaverMatrix* bones, uint32_t count) override;
    void SaveFrameEnd() override;

    const std::vector<uint8_t>& GetLastRecording() const { return mLastRecording; }
    uint32_t GetCurrentFrame() const { return mCurrentFrame; }

private:
    void EndRecording();

    ICharacterAnimSaverHost* mHost = nullptr;
    std::unique_ptr<CharacterAnimSaveSession> mCharacterAnimSaveSession;
    uint32_t mNumBones = 0, mStartFrame = 0, mCurrentFrame = 0, mEndFrame = 0;
    DataSystem::ITimeController* mSavedClock = nullptr;  // the presentation's, given back at the end
    std::vector<uint8_t> mLastRecording;
};

class CASSTimeController : public DataSystem::ITimeController {
public:
    CASSTimeController(const CharacterAnimSaver& saver, DataSystem::DataMan* dataMan, uint32_t startFrame, uint32_t endFrame)
        : mDataMan(dataMan), mCurrentReplayFrame(startFrame), mStartFrame(startFrame), mEndFrame(endFrame), mCAS(saver) {}

    TimeInfo GetCurrentTime() const override;
    void Update(float elapsedSeconds) override;
    bool IsInReplay() const override { return false; }
    bool IsPlaying() const { return mStateIsPlay; }

private:
    DataSystem::DataMan* mDataMan;
    uint32_t mCurrentReplayFrame, mStartFrame, mEndFrame;
    float mCurrentReplayFrameDelta = 1.0f;
    bool mStateIsPlay = true;
    const CharacterAnimSaver& mCAS;
};

}  // namespace Vyk::Scene
