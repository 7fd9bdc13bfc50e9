#include "code/scene/sys/CharacterAnimSaver.h"

#include <cstring>

#include "ZadivoFormat/DataFormat.h"
#include "dataman/DataMan.h"
#include "platform/os/OSReport.h"

namespace Vyk::Scene {

CharacterAnimSaveSession::CharacterAnimSaveSession(uint32_t bones, uint32_t frames)
    : mNumBones(bones), mNumFrames(frames), mBoneNamesSize(uint64_t(kBoneNameSize) * bones),
      mPoseFrameSize(64ull * (uint64_t(bones) + 1)), mAllocSize(kHeaderSize + mBoneNamesSize + mPoseFrameSize * frames) {}

bool CharacterAnimSaveSession::StartSaving() {
    if (mAllocSize > kMaxAllocSize || mNumFrames == 0) return false;
    mBuffer.assign(size_t(mAllocSize), 0);
    Put32(0, kMagic);
    Put32(4, kVersion);
    Put32(8, mNumBones);
    Put32(12, mNumFrames);
    return true;
}

void CharacterAnimSaveSession::Put32(uint64_t at, uint32_t value) {
    if (at + 4 > mBuffer.size()) return;
    for (int i = 0; i < 4; ++i) mBuffer[size_t(at) + i] = uint8_t(value >> (24 - 8 * i));
}

void CharacterAnimSaveSession::PutMatrix(uint64_t at, const SaverMatrix& m) {
    const zt::math::fpu::Vector3Template<float>* rows[4] = {&m.xAxis, &m.yAxis, &m.zAxis, &m.wAxis};
    for (int r = 0; r < 4; ++r) {
        const float values[4] = {rows[r]->x, rows[r]->y, rows[r]->z, r == 3 ? 1.0f : 0.0f};
        for (int c = 0; c < 4; ++c) {
            uint32_t bits;
            std::memcpy(&bits, &values[c], 4);
            Put32(at + uint64_t(r * 4 + c) * 4, bits);
        }
    }
}

void CharacterAnimSaveSession::SaveBoneName(uint32_t bone, const char* upperName) {
    if (bone >= mNumBones || !upperName) return;
    uint8_t* to = mBuffer.data() + kHeaderSize + uint64_t(bone) * kBoneNameSize;
    const size_t n = std::min<size_t>(std::strlen(upperName), 30);
    std::memcpy(to, upperName, n);
    to[n] = 0;
}

void CharacterAnimSaveSession::SavePose(uint32_t frame, const SaverMatrix& root, const SaverMatrix* bones, uint32_t count) {
    if (frame >= mNumFrames) return;
    const uint64_t at = kHeaderSize + mBoneNamesSize + mPoseFrameSize * frame;
    PutMatrix(at, root);
    for (uint32_t b = 0; b < mNumBones && b < count && bones; ++b) PutMatrix(at + 64ull * (b + 1), bones[b]);
}

CharacterAnimSaver::~CharacterAnimSaver() { SetHost(nullptr); }

void CharacterAnimSaver::SetHost(ICharacterAnimSaverHost* host) {
    if (mHost != host && IsSaving()) EndRecording();
    mHost = host;
}

bool CharacterAnimSaver::SaveReplaySkaterAnim(uint32_t startFrame, uint32_t endFrame) {
    const Zadivo::HierarchyData* hierarchy = mHost ? mHost->GetSkaterHierarchy() : nullptr;
    if (!hierarchy || IsSaving()) return false;
    if (endFrame < startFrame) {
        OSReport("CharacterAnimSaver: frames %u to %u run backwards; nothing is recorded\n", startFrame, endFrame);
        return false;
    }
    mNumBones = uint32_t(hierarchy->mNbBones);
    auto session = std::make_unique<CharacterAnimSaveSession>(mNumBones, uint32_t(uint64_t(endFrame) - startFrame + 1));
    if (!session->StartSaving()) {
        OSReport("CharacterAnimSaver: %llu bytes for frames %u to %u refused\n", static_cast<unsigned long long>(session->GetAllocSize()),
                 startFrame, endFrame);
        return false;
    }
    const Util::StoredFastString<30>* names = hierarchy->GetNames();
    for (uint32_t b = 0; b < mNumBones && names; ++b) {
        char upper[32] = {};
        names[b].Get().ToUpperString(upper);
        session->SaveBoneName(b, upper);
    }
    mCharacterAnimSaveSession = std::move(session);
    mStartFrame = mCurrentFrame = startFrame;
    mEndFrame = endFrame;
    mSavedClock = mHost->SwapClock(new CASSTimeController(*this, mHost->GetDataMan(), startFrame, endFrame));
    return true;
}

void CharacterAnimSaver::SavePoseBuffer(const SaverMatrix& root, const SaverMatrix* bones, uint32_t count) {
    if (mCharacterAnimSaveSession) mCharacterAnimSaveSession->SavePose(mCurrentFrame - mStartFrame, root, bones, count);
}

void CharacterAnimSaver::SaveFrameEnd() {
    if (!mCharacterAnimSaveSession) return;
    if (mCurrentFrame == mEndFrame) {
        EndRecording();
        return;
    }
    ++mCurrentFrame;
}

void CharacterAnimSaver::EndRecording() {
    mLastRecording = std::move(mCharacterAnimSaveSession->GetBuffer());
    mCharacterAnimSaveSession.reset();
    OSReport("CharacterAnimSaver: frames %u to %u recorded, %zu bytes\n", mStartFrame, mEndFrame, mLastRecording.size());
    // The presentation's own clock back in place of the recording's (which the swap deletes).
    if (mHost) delete mHost->SwapClock(mSavedClock);
    mSavedClock = nullptr;
}

DataSystem::ITimeController::TimeInfo CASSTimeController::GetCurrentTime() const {
    TimeInfo t;
    t._frame = mCurrentReplayFrame;
    t._delta = mCurrentReplayFrameDelta;
    t._rate = 1.0f;
    t._TimeDirection = DataSystem::kTimeControllerTimeDirection_Advancing;
    return t;
}

void CASSTimeController::Update(float) {
    if (!mStateIsPlay) return;
    if (mCurrentReplayFrame >= mEndFrame || mEndFrame < mStartFrame) {
        mStateIsPlay = false;
        return;
    }
    if (mCAS.IsFrameRecorded(mCurrentReplayFrame))
        mCurrentReplayFrame = mDataMan ? mDataMan->GetNextFrameNumber(mCurrentReplayFrame) : mCurrentReplayFrame + 1;
}

}  // namespace Vyk::Scene
