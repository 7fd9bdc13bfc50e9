#pragma once
// The log book (slot 9) and movable-object (slot 12) back ends.
//
// The log book answers the front end's log-book screen: the completed career challenges of one
// type, each with its title, status and best-score text, and the magazine-coverage status; the
// list is rebuilt on every query and nothing of it is saved.
//
// The movables keep, per level (0-20), the places of the objects the player has moved: a buffer
// of N records (N = the movable-object manager's maximum) and how many of them are valid. The
// saved block is, per level, a big-endian count and the N records (56 bytes each: the id and the
// affine transform as twelve floats). A saved count above N loads as N and a negative one as 0,
// so loading never writes outside a buffer, and the stream is never read past its block.
// Main thread; the save thread streams the block while the game waits for it.

#include <array>
#include <cstdint>
#include <vector>

#include "code/sim/movableobjects/MovableObjectData.h"
#include "code/wii/be/IBackEndModule.h"
#include "code/wii/challenge/ProgressionTables.h"

namespace Vyk {
class ByteStream;
class MovableObjectsManager;
}

namespace Vyk::BE {

enum eLogBookChapters : int32_t {
    eLogBookChapters_None = 0,
    eLogBookChapters_Coverage_QRT = 1,
    eLogBookChapters_Coverage_Mazzo = 2,
    eLogBookChapters_Records = 3,
    eLogBookChapters_ChallengeLog = 4,
    eLogBookChapters_Flashback = 5,
    eLogBookChapters_MAX = 6,
};

enum eCoverageStatus : int32_t {
    eCoverageStatus_NoCoverage = 0,
    eCoverageStatus_OnlySkater = 1,
    eCoverageStatus_OnlyMazzo = 2,
    eCoverageStatus_MoreThanOne = 3,
    eCoverageStatus_Count = 4,
    eCoverageStatus_None = 5,
};

class LogBookBackend : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_LogBook;
    static constexpr int32_t kNoType = 53;
    static constexpr size_t kScoreText = 64;

    LogBookBackend() : IBackEndModule(kSlot) {}
    void Init() override;
    void Purge() override {}

    void RefreshPastMissionList(int32_t type);
    int32_t GetPastMissionCount(int32_t type);
    const char* GetMissionTitle(int32_t type, int32_t index);  // null past the list or without a title
    bool GetMissionStatus(int32_t type, int32_t index);
    const char* GetMissionBestScore(int32_t type, int32_t index);  // the text lives until the next call
    eCoverageStatus GetCoverageStatus() const;

    int32_t mPastMissionType = kNoType;
    std::vector<const Challenge::cImportedChallengeWrapper*> mPastMissionList;
    int32_t mCompletedMissionStartIndex = -1;
    int32_t mCurrentChapter = eLogBookChapters_Coverage_QRT;

private:
    char mScoreText[kScoreText] = {};
};

class MovableBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Movable;
    static constexpr int32_t kNumLevels = 21;
    static constexpr int32_t kMaxObjects = 32;  // the movable-object manager's maximum
    static constexpr uint32_t kRecordBytes = 56;
    static constexpr uint32_t kSaveBlockSize = kNumLevels * (4 + kMaxObjects * kRecordBytes);  // as the profile holds it

    MovableBackEnd() : IBackEndModule(kSlot) {}
    ~MovableBackEnd() override { Purge(); }
    void Init() override;   // a buffer per level, then DefaultData
    void Purge() override;  // the buffers freed
    void DefaultData();     // every count 0 and each buffer's first word 0

    bool LoadData(ByteStream& stream);  // false (stream failed) when the block is not all there
    bool SaveData(ByteStream& stream) const;
    uint32_t GetSaveBlockSize() const { return uint32_t(kNumLevels) * (4 + uint32_t(numMovableObjectsPerMap) * 56u); }

    // The sim world's manager, or the one given.
    void OnLevelStart();
    void OnLevelStart(MovableObjectsManager* objects);
    void CommitMOData();
    void CommitMOData(MovableObjectsManager* objects);
    uint32_t GetCommits() const { return mCommits; }

    int32_t GetValidCount(int32_t level) const { return level >= 0 && level < kNumLevels ? moDataValidObjects[size_t(level)] : 0; }
    int32_t GetValidObjects(int32_t level) const { return GetValidCount(level); }
    // Level `level`'s saved places (tests and tools); false, keeping nothing, for a bad level or
    // count or before Init.
    bool SetLevelData(int32_t level, const MovableObjectData* records, int32_t count);
    const MovableObjectData* GetLevelData(int32_t level) const { return level >= 0 && level < kNumLevels ? moData[size_t(level)] : nullptr; }

    std::array<MovableObjectData*, kNumLevels> moData{};
    std::array<int32_t, kNumLevels> moDataValidObjects{};
    int32_t numMovableObjectsPerMap = 0;
    bool mUseMOInfoFromMemCard = true;

private:
    // The level being played, or -1 (reported once) when the game record names none.
    int32_t PlayedLevel() const;
    void Store(int32_t level, MovableObjectsManager& objects);
    uint32_t mCommits = 0;
};

}  // namespace Vyk::BE
