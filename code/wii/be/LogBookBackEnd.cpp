#include "code/wii/be/LogBookBackEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjectsManager.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::BE {

namespace {

constexpr const char* kScoreNA = "ID_LOGBOOK_SCORE_NA";
constexpr std::array<const char*, 6> kDozozTexts = {"ID_LEADERBOARD_DOZOZ_NOLETTERS", "ID_LEADERBOARD_DOZOZ_1LETTER",
                                                    "ID_LEADERBOARD_DOZOZ_2LETTER",   "ID_LEADERBOARD_DOZOZ_3LETTER",
                                                    "ID_LEADERBOARD_DOZOZ_4LETTER",   "ID_LEADERBOARD_DOZOZ_5LETTER"};
constexpr int32_t kTypeDemo = 16, kTypeDOZOZ = 18, kTypePhoto = 20, kTypeFilm = 21, kTypeBestTrick = 22, kTypeJam = 29,
                  kTypeDeathRace = 33, kTypePro = 42;
static_assert(sizeof(MovableObjectData) == MovableBackEnd::kRecordBytes);

// The transform's twelve floats in stored order: the x, y, z and w axes.
template <typename Matrix, typename F> void EachFloat(Matrix& m, F&& f) {
    int32_t k = 0;
    for (auto* axis : {&m.xAxis, &m.yAxis, &m.zAxis, &m.wAxis}) {
        f(k++, axis->x);
        f(k++, axis->y);
        f(k++, axis->z);
    }
}

cProgressionManager* Progression() { return dizov::SingletonHolder<cProgressionManager>::Get(); }

Qe::Allocator::ICoreAllocator* BEAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_BE) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

MovableObjectsManager* SimObjects() {
    Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    SimWorld* world = simulation ? simulation->GetSimWorld() : nullptr;
    return world ? world->GetMovableObjectsManager() : nullptr;
}

}  // namespace

// ---- Log book ----------------------------------------------------------------------------------

void LogBookBackend::Init() {
    mPastMissionType = kNoType;
    mPastMissionList.clear();
    mCompletedMissionStartIndex = -1;
    mCurrentChapter = eLogBookChapters_Coverage_QRT;
}

void LogBookBackend::RefreshPastMissionList(int32_t type) {
    mPastMissionList.clear();
    std::vector<cProgressionManager::ChallengeInfo> completed;
    if (cProgressionManager* progression = Progression()) {
        if (type == Challenge::kCareerType_MegaRamp) {
            progression->GetCompletedChallengesOfType(completed, Challenge::kCareerType_MegaRamp);
            progression->GetCompletedChallengesOfType(completed, Challenge::kCareerType_StreetSkating);
        } else {
            progression->GetCompletedChallengesOfType(completed, type);
        }
    }
    if (type != Challenge::kCareerType_MegaRamp) mCompletedMissionStartIndex = 0;
    for (const cProgressionManager::ChallengeInfo& info : completed) mPastMissionList.push_back(info.icw);
    mPastMissionType = type;
}

int32_t LogBookBackend::GetPastMissionCount(int32_t type) {
    RefreshPastMissionList(type);
    return int32_t(mPastMissionList.size());
}

const char* LogBookBackend::GetMissionTitle(int32_t type, int32_t index) {
    RefreshPastMissionList(type);
    if (index < 0 || size_t(index) >= mPastMissionList.size()) return nullptr;
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    Challenge::cActivityManager* activities = challenges ? challenges->ActivityManager : nullptr;
    const ChallengeRuntime::cActivity* activity = activities ? activities->GetChallenge(mPastMissionList[size_t(index)]->mKey) : nullptr;
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    return data ? data->Title().get() : nullptr;
}

bool LogBookBackend::GetMissionStatus(int32_t type, int32_t index) {
    RefreshPastMissionList(type);
    return index >= 0 && index < int32_t(mPastMissionList.size());
}

const char* LogBookBackend::GetMissionBestScore(int32_t type, int32_t index) {
    std::snprintf(mScoreText, sizeof mScoreText, "%s", kScoreNA);
    if (!GetMissionStatus(type, index)) return mScoreText;
    float first = 0.0f, second = 0.0f, third = 0.0f;
    if (const cProgressionManager* progression = Progression())
        progression->GetBestScore(mPastMissionList[size_t(index)]->mKey, &first, &second, &third);
    switch (type) {
    case kTypeDemo:
    case kTypePhoto:
    case kTypeFilm:
    case kTypeJam:
    case kTypePro: std::snprintf(mScoreText, sizeof mScoreText, "#Score: %d", int32_t(first)); break;
    case kTypeBestTrick: std::snprintf(mScoreText, sizeof mScoreText, "#Score: %d", int32_t(first + second + third)); break;
    case kTypeDeathRace: std::snprintf(mScoreText, sizeof mScoreText, "#Best Time: %f", double(first)); break;
    case kTypeDOZOZ: {
        const int32_t letters = int32_t(first);
        if (letters >= 0 && letters < int32_t(kDozozTexts.size())) std::snprintf(mScoreText, sizeof mScoreText, "%s", kDozozTexts[size_t(letters)]);
        break;
    }
    default: break;
    }
    return mScoreText;
}

eCoverageStatus LogBookBackend::GetCoverageStatus() const {
    const ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>();
    int32_t c = profile ? int32_t(profile->mProgressionData.mCoverageIndex) : 0;
    if (c == 1) {
        const cProgressionManager* progression = Progression();
        const int32_t status = progression ? progression->ChallengeCompletionStatus("ah_u3_follow01") : 3;
        c = status == Challenge::eChallengeFlow_Win || status == Challenge::eChallengeFlow_Kill ? 1 : 0;
    }
    return c != 0 ? eCoverageStatus_OnlyMazzo : eCoverageStatus_NoCoverage;
}

// ---- Movables ----------------------------------------------------------------------------------

void MovableBackEnd::Init() {
    Purge();
    mUseMOInfoFromMemCard = true;
    numMovableObjectsPerMap = int32_t(MovableObjectsManager::GetMaxNumMovableObjects());
    for (int32_t level = 0; level < kNumLevels; ++level) {
        void* memory = BEAllocator()->Alloc(size_t(numMovableObjectsPerMap) * kRecordBytes, "MovableBackEnd::Init()", 0, 8, 0);
        moData[size_t(level)] = memory ? new (memory) MovableObjectData[size_t(numMovableObjectsPerMap)] : nullptr;
        moDataValidObjects[size_t(level)] = 0;
    }
    DefaultData();
}

void MovableBackEnd::Purge() {
    for (int32_t level = 0; level < kNumLevels; ++level) {
        if (moData[size_t(level)]) BEAllocator()->Free(moData[size_t(level)], size_t(numMovableObjectsPerMap) * kRecordBytes);
        moData[size_t(level)] = nullptr;
        moDataValidObjects[size_t(level)] = 0;
    }
}

void MovableBackEnd::DefaultData() {
    for (int32_t level = 0; level < kNumLevels; ++level) {
        moDataValidObjects[size_t(level)] = 0;
        if (moData[size_t(level)]) std::memset(reinterpret_cast<unsigned char*>(moData[size_t(level)]), 0, 4);
    }
}

bool MovableBackEnd::LoadData(ByteStream& stream) {
    const uint32_t n = uint32_t(numMovableObjectsPerMap);
    if (stream.GetRemaining() < GetSaveBlockSize()) {
        stream.Skip(GetSaveBlockSize());
        return false;
    }
    for (int32_t level = 0; level < kNumLevels; ++level) {
        int32_t stored = 0;
        stream.ReadValue(stored);
        const int32_t count = std::clamp(stored, 0, int32_t(n));
        if (count != stored) OSReport("MovableBackEnd: level %d's saved count %d is read as %d\n", level, stored, count);
        MovableObjectData* buffer = moData[size_t(level)];
        moDataValidObjects[size_t(level)] = buffer ? count : 0;
        for (uint32_t i = 0; i < n; ++i) {
            be<uint64_t> guid;
            be<float> m[12];
            stream.ReadBytes(&guid, sizeof guid);
            stream.ReadBytes(m, sizeof m);
            if (!buffer) continue;
            MovableObjectData& record = buffer[i];
            if (int32_t(i) >= count) {
                std::memset(reinterpret_cast<unsigned char*>(&record), 0, sizeof record);
                continue;
            }
            record.mGUID = guid;
            EachFloat(record.mTransform, [&](int32_t k, float& v) { v = m[k]; });
        }
    }
    return !stream.GetError();
}

bool MovableBackEnd::SaveData(ByteStream& stream) const {
    const uint32_t n = uint32_t(numMovableObjectsPerMap);
    if (stream.GetRemaining() < GetSaveBlockSize()) {
        stream.Skip(GetSaveBlockSize());
        return false;
    }
    for (int32_t level = 0; level < kNumLevels; ++level) {
        stream.WriteValue(moDataValidObjects[size_t(level)]);
        // Records past the count are stored as zeros, as a load leaves them, so a block saved again
        // after a load is the same bytes.
        const MovableObjectData* buffer = moData[size_t(level)];
        const uint32_t valid = uint32_t(std::clamp(moDataValidObjects[size_t(level)], 0, int32_t(n)));
        for (uint32_t i = 0; i < n; ++i) {
            const bool stored = buffer && i < valid;
            const be<uint64_t> guid = stored ? buffer[i].mGUID : uint64_t(0);
            be<float> m[12] = {};
            if (stored) EachFloat(buffer[i].mTransform, [&](int32_t k, const float& v) { m[k] = v; });
            stream.WriteBytes(&guid, sizeof guid);
            stream.WriteBytes(m, sizeof m);
        }
    }
    return !stream.GetError();
}

int32_t MovableBackEnd::PlayedLevel() const {
    const int32_t level = GameBackEnd::sGameInfo.gameLevel;
    return CheckIndex(level, 0, kNumLevels - 1, "movables level") ? level : -1;
}

void MovableBackEnd::Store(int32_t level, MovableObjectsManager& objects) {
    MovableObjectDataList list;
    list.reserve(size_t(numMovableObjectsPerMap));
    objects.Serialize(list);
    MovableObjectData* buffer = moData[size_t(level)];
    if (!buffer) return;
    const size_t count = std::min(list.size(), size_t(numMovableObjectsPerMap));
    std::copy(list.begin(), list.begin() + std::ptrdiff_t(count), buffer);
    moDataValidObjects[size_t(level)] = int32_t(count);
}

bool MovableBackEnd::SetLevelData(int32_t level, const MovableObjectData* records, int32_t count) {
    if (level < 0 || level >= kNumLevels || count < 0 || count > numMovableObjectsPerMap || (count && !records)) return false;
    MovableObjectData* buffer = moData[size_t(level)];
    if (!buffer) return false;
    std::copy(records, records + count, buffer);
    moDataValidObjects[size_t(level)] = count;
    return true;
}

void MovableBackEnd::OnLevelStart() { OnLevelStart(SimObjects()); }

void MovableBackEnd::OnLevelStart(MovableObjectsManager* objects) {
    mUseMOInfoFromMemCard = GameBackEnd::sGameInfo.gameMode != GM_PartyPlay;
    const int32_t level = PlayedLevel();
    if (level < 0 || !objects) return;
    const int32_t count = moDataValidObjects[size_t(level)];
    if (count != 0 && mUseMOInfoFromMemCard && moData[size_t(level)]) {
        // A record from a save with a transform that is not finite would put its object nowhere
        // (and the physics with it): that object keeps its place in the level.
        MovableObjectData kept[kMaxObjects];
        size_t n = 0;
        for (int32_t i = 0; i < count && i < kMaxObjects; ++i) {
            const MovableObjectData& record = moData[size_t(level)][i];
            bool finite = true;
            EachFloat(record.mTransform, [&](int32_t, const float& v) { finite = finite && std::isfinite(v); });
            if (finite) kept[n++] = record;
            else OSReport("MovableBackEnd: level %d's saved object %d has a transform that is not finite; it is not restored\n", level, i);
        }
        objects->Deserialize(std::span<const MovableObjectData>(kept, n));
        for (size_t i = 0; i < n; ++i)
            OSReport("MovableBackEnd: level %d's object %016llX back at (%.2f %.2f %.2f)\n", level,
                     (unsigned long long)kept[i].mGUID, kept[i].mTransform.wAxis.x, kept[i].mTransform.wAxis.y,
                     kept[i].mTransform.wAxis.z);
        return;
    }
    if (!mUseMOInfoFromMemCard) return;
    Store(level, *objects);
}

void MovableBackEnd::CommitMOData() { CommitMOData(SimObjects()); }

void MovableBackEnd::CommitMOData(MovableObjectsManager* objects) {
    ++mCommits;
    const int32_t level = PlayedLevel();
    if (level < 0 || !objects) return;
    Store(level, *objects);
}

}  // namespace Vyk::BE
