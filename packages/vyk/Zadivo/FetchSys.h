#pragma once
// The frame fetcher of a pose command system: turns a clip at a time (or a stored pose) into an
// SQT pose of one skeleton. It finds the chunk through the database manager, matches the clip's
// parts to the skeleton's, picks frames (with the truncation offset when not interpolating),
// decodes them with its codec ("RD" raw or "VBR" compressed), fills channel weights and turns the
// trajectory bone into the motion since the previous fetch.
//
// Each part is checked against its chunk's bytes and the skeleton before it is read: offsets and
// sizes, bone counts, the RD stride against its bones and the clip's frames. A part that fails
// writes nothing; a clip whose frame count is below 1 or whose fps is not positive and finite
// gives the clear record. Nothing is allocated per fetch.

#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "ZadivoFormat/DataBase.h"

namespace ANIM_CODEC {
class VBRDecompressor;
}

namespace Zadivo {

enum codec_type : uint8_t { RAW = 0, VBR = 1, All_Codecs = 2 };

// One part to extract (or, with a null header, the clear record). Holds host pointers, so it is
// larger than the console's 64 bytes; InitFetchSysForACS reports this size.
struct ExtractType {
    float deltaQ[4];            // loop rotation delta (x, y, z, w)
    float deltaT[3];            // loop translation delta
    const uint8_t* header;      // the part's first byte; null: clear record
    AnimCmdSys::SQTExt* sqtBuff;
    AnimCmdSys::SQTExt* extraOut;
    uint32_t partBytes;         // bytes readable from header (to the chunk's end)
    uint8_t codecType;
    uint8_t doTraj;
    uint16_t channelAnim;       // the parts carry channel weights
    uint16_t headersize;        // bytes of the part head (16 + weights)
    uint16_t currblend;         // fraction x 65535
    uint16_t prevblend;
    uint16_t totalBones;        // the hierarchy part's bone count
    uint16_t data[2];           // frames A and B
    uint16_t prev[2];           // previous-time frames A and B
    uint16_t sqtSize;           // the skeleton's bone count
    uint16_t sqtOffset;         // the part's first bone
    uint16_t nbFrames;          // frames of the clip (1 for a pose)
};

class FetchSys final : public AnimCmdSys::IFetchFrame {
public:
    static constexpr uint32_t kMaxSyncRecords = 100;

    // The product of the two counts is the number of fetches per set. For VBR the decoder is
    // made through the codec hooks; IsValid() is false when it or the scratch poses are refused.
    FetchSys(DataBaseManager* manager, const HierarchyData* skeleton, void*& jobCode, uint32_t count1,
             uint32_t count2, float truncationOffset, bool hasTrajectoryBone, codec_type codec);
    ~FetchSys() override;
    FetchSys(const FetchSys&) = delete;
    FetchSys& operator=(const FetchSys&) = delete;

    bool IsValid() const { return mValid; }

    void InitFetchSysForACS(uint32_t& maxExtracts, uint32_t& recordSize, uint32_t& maxBytesPerJob, uint32_t& parts,
                            void*& jobCode, bool wantJobCode) override;
    uint32_t FillExtractBuffers(bool isPose, uint32_t id, float prevTime, float currTime, uint32_t loops, bool blend,
                                AnimCmdSys::SQTExt* buffer, void* records, AnimCmdSys::SQTExt* extraOut) override;
    void ExecuteBatchedFetch(void* records, uint32_t count) override;
    void GetSQTsForPose(uint32_t poseId, AnimCmdSys::SQTExt* buffer) override;
    void GetSQTs(uint32_t clipId, float prevTime, float currTime, uint32_t loops, bool blend,
                 AnimCmdSys::SQTExt* buffer) override;

    uint32_t GetAnimGuid(uint32_t clipId);
    uint32_t GetPoseGuid(uint32_t poseId);
    static codec_type GetCodecType(uint32_t compactName);  // "RD", "VBR" from the low byte up

    codec_type CodecType() const { return mCodecType; }
    float TruncationOffset() const { return mTruncationOffset; }

private:
    uint32_t Build(bool isPose, DataHeaderSt* chunk, float prevTime, float currTime, uint32_t loops, bool blend,
                   AnimCmdSys::SQTExt* buffer, ExtractType* out, AnimCmdSys::SQTExt* extraOut) const;
    void ExtractRaw(const ExtractType& r);
    void ExtractVBR(const ExtractType& r);

    const HierarchyData* mSkel;
    float mTruncationOffset;
    uint8_t mHasTrajectoryBone;
    uint32_t mMaxFetches;
    DataBaseManager* mDataBaseManager;
    void*& mJobCode;
    codec_type mCodecType;
    ANIM_CODEC::VBRDecompressor* mDecompressor = nullptr;

    uint32_t mNbBones = 0;
    AnimCmdSys::SQTExt* mScratch = nullptr;  // 3 poses of the skeleton: frame A, previous A, previous B
    uint32_t mScratchBytes = 0;
    ExtractType mRecords[kMaxSyncRecords];
    bool mValid = true;
};

}  // namespace Zadivo
