#include "code/wii/be/PlayersBackEnd.h"

#include "Localizer/LocalizerManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "ztcore/Stdc.h"

namespace Vyk::BE {

const PlayersData PlayersBackEnd::kResetRecord{};

void PlayersData::Reset() {
    const int32_t index = mPlayerIndex;
    char longName[kNameSize];
    zt::core::stdc::Snprintf(longName, sizeof(longName), "%s", mLongName);
    *this = PlayersData{};
    mPlayerIndex = index;
    zt::core::stdc::Snprintf(mLongName, sizeof(mLongName), "%s", longName);
}

PlayersBackEnd::PlayersBackEnd() : IBackEndModule(kSlot) {
    for (size_t i = 0; i < mPlayers.size(); ++i) mPlayers[i].mPlayerIndex = int32_t(i);
    ResetPlayers();
}

void PlayersBackEnd::CreatePlayer(int32_t player) {
    if (!ValidPlayer(player) || !CheckIndex(mTotalNumberOfPlayers + 1, 1, kMaxPlayers, "new player's rank")) return;
    UpdatePlayerName(player);
    SetPlayerRank(player, mTotalNumberOfPlayers + 1);
    ++mTotalNumberOfPlayers;
}

void PlayersBackEnd::ResetPlayers() {
    mTotalNumberOfPlayers = 0;
    for (PlayersData& p : mPlayers) p.Reset();
    mPlayerRankMap.fill(0);
}

void PlayersBackEnd::PreparePlayersForChallenge() {
    for (int32_t i = 0; i < kMaxPlayers; ++i) {
        mPlayers[size_t(i)].mRank = i + 1;
        mPlayerRankMap[size_t(i)] = i;
    }
}

void PlayersBackEnd::SetPlayerRank(int32_t player, int32_t rank) {
    PlayersData* p = Player(player);
    if (!p || !CheckIndex(rank, 1, kMaxPlayers, "rank")) return;
    p->mRank = rank;
    mPlayerRankMap[size_t(rank - 1)] = player;
}

int32_t PlayersBackEnd::GetPlayerRank(int32_t player) const { return Read(player).mRank; }

int32_t PlayersBackEnd::GetPlayerWithRank(int32_t rank) const {
    return CheckIndex(rank, 1, kMaxPlayers, "rank") ? mPlayerRankMap[size_t(rank - 1)] : 0;
}

void PlayersBackEnd::SetPlayerName(int32_t player, const char* name) {
    PlayersData* p = Player(player);
    if (!p) return;
    if (!name) name = "";
    char label[32];
    zt::core::stdc::Snprintf(label, sizeof(label), "MUL_PLAYER_NAME_%d", player + 1);
    char formatted[256];
    Qe::Localizer::LocalizerManager::FormatString(formatted, sizeof(formatted), Qe::Localizer::LocalizerManager::StringHash(label),
                                                  {name});
    zt::core::stdc::Snprintf(p->mName, sizeof(p->mName), "%s", name);
    zt::core::stdc::Snprintf(p->mLongName, sizeof(p->mLongName), "%s", formatted);
}

const char* PlayersBackEnd::GetPlayerName(int32_t player) const { return Read(player).mName; }
const char* PlayersBackEnd::GetPlayerLongName(int32_t player) const {
    return Read(player).mLongName;
}

void PlayersBackEnd::UpdatePlayerName(int32_t player) {
    PlayersData* p = Player(player);
    if (!p || GameBackEnd::sGameInfo.gameMode == GM_PartyPlay) return;
    zt::core::stdc::Snprintf(p->mName, sizeof(p->mName), "Profile Name %d", player);
}

void PlayersBackEnd::SetPlayerCharacter(int32_t player, eCharacter character) {
    if (PlayersData* p = Player(player)) p->mCharacter = character;
}
eCharacter PlayersBackEnd::GetPlayerCharacter(int32_t player) const {
    return Read(player).mCharacter;
}

void PlayersBackEnd::SetPlayerProfileNumber(int32_t player, int32_t profile) {
    if (PlayersData* p = Player(player)) p->mProfile = profile;
}
int32_t PlayersBackEnd::GetPlayerProfileNumber(int32_t player) const {
    return Read(player).mProfile;
}

void PlayersBackEnd::SetPlayerScore(int32_t player, int32_t score) {
    if (PlayersData* p = Player(player)) p->mScore = score;
}
int32_t PlayersBackEnd::GetPlayerScore(int32_t player) const { return Read(player).mScore; }

void PlayersBackEnd::SetManualsAreConnectors(int32_t player, bool on) {
    if (PlayersData* p = Player(player)) p->mManualsAreConnectors = on;
}
bool PlayersBackEnd::GetManualsAreConnectors(int32_t player) const {
    return Read(player).mManualsAreConnectors;
}

void PlayersBackEnd::SetResetSequence(int32_t player, bool on) {
    if (PlayersData* p = Player(player)) p->mResetSequence = on;
}

bool PlayersBackEnd::PopResetSequence(int32_t player) {
    PlayersData* p = Player(player);
    if (!p) return kResetRecord.mResetSequence;
    const bool was = p->mResetSequence;
    p->mResetSequence = false;
    return was;
}

bool PlayersBackEnd::PopResetScoring(int32_t player) {
    PlayersData* p = Player(player);
    if (!p) return kResetRecord.mResetScoring;
    const bool was = p->mResetScoring;
    p->mResetScoring = false;
    return was;
}

void PlayersBackEnd::SetMultiplierActive(int32_t player, bool on) {
    if (PlayersData* p = Player(player)) p->mIsMultiplierActive = on;
}
bool PlayersBackEnd::GetMultiplierActive(int32_t player) const {
    return Read(player).mIsMultiplierActive;
}

void PlayersBackEnd::SetPlayerControllerIndex(int32_t player, int32_t controller) {
    if (PlayersData* p = Player(player)) p->mControllerIndex = controller;
}
int32_t PlayersBackEnd::GetPlayerControllerIndex(int32_t player) const {
    return Read(player).mControllerIndex;
}

void PlayersBackEnd::SetPhysicsSetting(int32_t player, int32_t setting, float value) {
    PlayersData* p = Player(player);
    if (p && CheckIndex(setting, 0, kNumPhysicsSettings - 1, "physics setting")) p->mPhysicsSettings[size_t(setting)] = value;
}

float PlayersBackEnd::GetPhysicsSetting(int32_t player, int32_t setting) const {
    const PlayersData* p = Player(player);
    if (!CheckIndex(setting, 0, kNumPhysicsSettings - 1, "physics setting")) return 0.0f;
    return (p ? *p : kResetRecord).mPhysicsSettings[size_t(setting)];
}

void PlayersBackEnd::SetHatType(int32_t player, eHatType hat) {
    if (PlayersData* p = Player(player)) p->mHatType = hat;
}
eHatType PlayersBackEnd::GetHatType(int32_t player) const { return Read(player).mHatType; }

void PlayersBackEnd::SetPlayerStance(int32_t player, bool regular) {
    if (PlayersData* p = Player(player)) p->mIsRegularStance = regular;
}
bool PlayersBackEnd::IsPlayerStanceRegular(int32_t player) const {
    return Read(player).mIsRegularStance;
}

void PlayersBackEnd::SetPlayerGestures(int32_t player, eCACCharacterGestures gestures) {
    if (PlayersData* p = Player(player)) p->mCharacterGestures = gestures;
}
eCACCharacterGestures PlayersBackEnd::GetPlayerGestures(int32_t player) const {
    return Read(player).mCharacterGestures;
}

}  // namespace Vyk::BE
