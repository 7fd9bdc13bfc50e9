// The "Flow", "SignUpPoster", "Game", "Input", "DPD", "Options", "Profiles", "Replay", "Playlist",
// "FEAudio", "CAS", "BalanceBoard", "Phone", "Credits", "OwnTheLot", "HOM", "PartyPlay", "Stats",
// "Tricks" and "HUDComponents" script globals called as a script could
// call them: the input is a list of calls, each naming a translator, a method by index (any index
// past the methods names none) and up to 12 arguments of any kind, the count passed being any
// value from 0 to the arguments given. Every call must return a value and leave the interpreter's
// stack as it was; "Flow" never marks a tutorial type the profile has no flag for; "Game" keeps
// the game's level a level of the table and the profile's coverage a cover number; "Options"
// keeps every fraction of the settings within 0 to 1 and the profile slot a slot; the phone's
// lists stay within the call table and the party play's event type one of the six. "Game" runs
// over a fake save-data manager whose thread answers every picture load at once. "CAS" runs over a
// create-a-skater manager with a small catalogue and a record: every call leaves the manager on
// that record and the catalogue loaded, the sponsors brand rows or none and the character to load
// one of the table.
//
// Call: [translator byte][method byte][passed count byte][argument count byte] then per argument
// [kind byte] and its payload: 0 integer (4 bytes), 1 float (4 bytes), 2 boolean (1 byte),
// 3 text (length byte and that many bytes), 4 undefined, 5 an empty object, 6 an empty array.
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/BalanceBoardCmdTranslator.h"
#include "code/fe/globalcmdtranslators/CASCmdTranslator.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/globalcmdtranslators/CreditsCmdTranslator.h"
#include "code/fe/fecmdtranslators/HUDComponentsCmdTranslator.h"
#include "code/fe/fecmdtranslators/TrickDisplayCmdTranslator.h"
#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/fe/globalcmdtranslators/HallOfMeatCmdTranslator.h"
#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"
#include "code/fe/globalcmdtranslators/AudioCmdTranslator.h"
#include "code/fe/globalcmdtranslators/OptionsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PlaylistCmdTranslator.h"
#include "code/fe/globalcmdtranslators/ProfilesCmdTranslator.h"
#include "code/fe/globalcmdtranslators/ReplayEditorCmdTranslator.h"
#include "code/fe/globalcmdtranslators/OwnTheLotCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PartyPlayCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PhoneCmdTranslator.h"
#include "code/fe/globalcmdtranslators/StatisticCmdTranslator.h"
#include "code/input/InputManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "scaffold/ByteStream.h"
#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/cac/CACBuilder.h"
#include "vykcac/CACBrands.h"
#include "vykcac/CACManager.h"
#include "vykcac/CACRecord.h"
#include "vykovoint/OvoLoadingIntegration.h"

namespace {

const char* const kTranslators[] = {"Flow",     "SignUpPoster", "Game",     "Input",   "DPD", "Options",
                                    "Profiles", "Replay",       "Playlist", "FEAudio", "CAS", "BalanceBoard",
                                    "Phone",    "Credits",      "OwnTheLot", "HOM",    "PartyPlay", "Stats",
                                    "Tricks",   "HUDComponents"};
constexpr uint8_t kNumTranslators = 20;
const char* const kFlowMethods[] = {"InitialScreen",  "GetScreenBuffer", "RegisterTemplates", "LogCurrentScreen",
                                    "LogCurrentPopup", "Get101TypeAndID", "Set101TypeAndID",   "GetAvailable101List"};
const char* const kPosterMethods[] = {
    "GetTitle",           "GetSubTitle",          "GetBody",
    "GetTime",            "GetSignUpMissionType", "GetSignUpChallengeTypeName",
    "GetSignUpTitle",     "GetSignUpDescription", "GetSignUpHasStats",
    "GetSignUpOption",    "GetNumSignUpOptions",  "GetSignUpTargetScore",
    "SetSignupSelection", "GetSignUpSkippable",   "GetSignUpObjectives",
    "GetObjectiveState",  "IsChallengeTeleporterType"};

struct Methods {
    const char* const* names;
    uint32_t count;
};
const Methods kMethods[kNumTranslators] = {
    {kFlowMethods, uint32_t(std::size(kFlowMethods))},
    {kPosterMethods, uint32_t(std::size(kPosterMethods))},
    {Vyk::FE::GameCmdTranslator::kMethodNames, Vyk::FE::GameCmdTranslator::kNumMethods},
    {Vyk::FE::InputCmdTranslator::kMethodNames, Vyk::FE::InputCmdTranslator::kNumMethods},
    {Vyk::FE::DPDCmdTranslator::kMethodNames, Vyk::FE::DPDCmdTranslator::kNumMethods},
    {Vyk::FE::OptionsCmdTranslator::kMethodNames, Vyk::FE::OptionsCmdTranslator::kNumMethods},
    {Vyk::FE::ProfilesCmdTranslator::kMethodNames, Vyk::FE::ProfilesCmdTranslator::kNumMethods},
    {Vyk::FE::ReplayEditorCmdTranslator::kMethodNames, Vyk::FE::ReplayEditorCmdTranslator::kNumMethods},
    {Vyk::FE::PlaylistCmdTranslator::kMethodNames, Vyk::FE::PlaylistCmdTranslator::kNumMethods},
    {Vyk::FE::AudioCmdTranslator::kMethodNames, Vyk::FE::AudioCmdTranslator::kNumMethods},
    {Vyk::FE::CASCmdTranslator::kMethodNames, Vyk::FE::CASCmdTranslator::kNumMethods},
    {Vyk::FE::BalanceBoardCmdTranslator::kMethodNames, Vyk::FE::BalanceBoardCmdTranslator::kNumMethods},
    {Vyk::FE::PhoneCmdTranslator::kMethodNames, Vyk::FE::PhoneCmdTranslator::kNumMethods},
    {Vyk::FE::CreditsCmdTranslator::kMethodNames, Vyk::FE::CreditsCmdTranslator::kNumMethods},
    {Vyk::FE::OwnTheLotCmdTranslator::kMethodNames, Vyk::FE::OwnTheLotCmdTranslator::kNumMethods},
    {Vyk::FE::HallOfMeatCmdTranslator::kMethodNames, Vyk::FE::HallOfMeatCmdTranslator::kNumMethods},
    {Vyk::FE::PartyPlayCmdTranslator::kMethodNames, Vyk::FE::PartyPlayCmdTranslator::kNumMethods},
    {Vyk::FE::StatisticCmdTranslator::kMethodNames, Vyk::FE::StatisticCmdTranslator::kNumMethods},
    {Vyk::HUD::TrickDisplayCmdTranslator::kMethodNames, Vyk::HUD::TrickDisplayCmdTranslator::kNumMethods},
    {Vyk::HUD::HUDComponentsCmdTranslator::kMethodNames, Vyk::HUD::HUDComponentsCmdTranslator::kNumMethods},
};

// Every fraction "Options" writes stays a fraction; the current profile stays a slot.
bool SettingsInRange(const Vyk::BE::tSettingsData& s) {
    for (float f : {float(s.mSFXVolume), float(s.mDialogueVolume), float(s.mMusicVolume), float(s.mScreenBrightness),
                    float(s.mTruckTightness), float(s.mWheelStiffness), float(s.mBalanceBoardSensivity)})
        if (!(f >= 0.0f && f <= 1.0f)) return false;
    const int32_t slot = s.mProfileNumber;
    return slot >= 0 && slot < Vyk::BE::kNumProfileSlots;
}

// "CAS"'s manager: hats of two brands (one sponsored), a deck and trousers, on a record.
Vyk::CAC::CACRecord gRecord;
Vyk::CAC::CACManager* gCAC = nullptr;
void* CACCopy(const std::vector<uint8_t>& bytes) {
    void* b = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC)->Alloc(bytes.size(), "fuzz", 0, 16);
    if (!b) std::abort();
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}
void StartCAC() {
    using namespace Vyk::CAC;
    auto part = [](PARTSLOT slot, uint64_t model, const char* name, int32_t brand, bool sponsored) {
        CACPart p{};
        p.mSlot = uint8_t(slot);
        p.mModelID = model;
        p.mMaterialVariantID = 0x200;
        p.mMaterialVariantName = uint32_t(CACPartDB::GetStringHash(name));
        p.mManufacturerID = gBrandHalIds[brand];
        p.mIsSponsoredItem = sponsored;
        p.mHatType = 1;
        p.mGender = 2;
        return p;
    };
    const std::vector<CACPart> parts = {part(HAT, 0x902, "hat_a", 0, true), part(HAT, 0x901, "hat_b", 0, false),
                                        part(HAT, 0x900, "hat_c", 38, true), part(DOZOZ_DECK, 0x800, "deck", 1, true),
                                        part(BOTTOM, 0x700, "pants", 0, false)};
    std::map<uint32_t, std::string> texts;
    for (const char* t : {"hat_a", "hat_b", "hat_c", "deck", "pants"}) texts[uint32_t(CACPartDB::GetStringHash(t))] = t;
    gCAC = new (dizov::kMemCategory_CAC, "fuzz CACManager", 0) CACManager;
    if (!gCAC) std::abort();
    const auto p = corvalo::tools::cac::WriteParts(parts), t = corvalo::tools::cac::WriteStrings(texts);
    if (!gCAC->GetPartDB()->AdoptParts(CACCopy(p), uint32_t(p.size())) || !gCAC->GetPartDB()->AdoptStrings(CACCopy(t), uint32_t(t.size())))
        std::abort();
    gCAC->GetPartDB()->SetStatus(eDBStatus_Loaded);
    gCAC->SetRecord(&gRecord);
    Vyk::FE::CASCmdTranslator::sManagerForTest = gCAC;
}

// The fake save-data thread: the picture is "loaded" (a failed read of nothing) before the post
// returns, so the translator's wait ends at once.
bool AnswerAtOnce(Vyk::FE::GameCmdTranslator::ePictureLoad, int32_t) {
    Vyk::BE::ScreenshotBackEnd* shots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>();
    if (!shots) return false;
    Vyk::ByteStream nothing;
    shots->LoadThumbnailData(nothing, 0, 8);
    return true;
}

struct Reader {
    std::span<const uint8_t> data;
    size_t at = 0;
    bool More() const { return at < data.size(); }
    uint8_t Byte() { return at < data.size() ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
        return w;
    }
};

OvoValue* Member(OvoValue* object, const char* name) {
    const QeStringC key(name);
    return object ? object->objectMemberLookup(object, &key) : nullptr;
}

OvoValue* Argument(Reader& in) {
    switch (in.Byte() % 7) {
        case 0: return OvoValueFactory::CreateInteger(int32_t(in.Word()));
        case 1: {
            const uint32_t bits = in.Word();
            float f;
            std::memcpy(&f, &bits, 4);
            return OvoValueFactory::CreateFloat(f);
        }
        case 2: return OvoValueFactory::CreateBoolean(in.Byte() & 1);
        case 3: {
            std::string text;
            for (uint8_t n = in.Byte(); n > 0 && in.More(); --n) text.push_back(char(in.Byte()));
            return OvoValueFactory::CreateString(text.c_str());
        }
        case 4: return OvoValueFactory::CreateUndefined();
        case 5: return OvoObject::Create();
        default: return OvoArray::Create();
    }
}

void Up() {
    static const bool up = [] {
        corvalo::fuzz::Platform();
        dizov::XAllocator::Instance();
        Vyk::BE::BackEndManager::Initialize();
        if (!dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE)) std::abort();
        // An input manager without devices: the pointer methods reach its players' records.
        if (!dizov::SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System)) std::abort();
        Vyk::FE::GameCmdTranslator::SetPicturePoster(&AnswerAtOnce);
        gOvoFuncs.pfnMemAlloc = Vyk::FE::OvoLoadingIntegration::AllocateMemory;
        gOvoFuncs.pfnMemAllocPerm = Vyk::FE::OvoLoadingIntegration::AllocateMemoryPerm;
        gOvoFuncs.pfnMemFree = Vyk::FE::OvoLoadingIntegration::FreeMemory;
        if (!OvoAllocatorInitialize(0x20000, 0x8000, 0x40000, 0x10000)) std::abort();
        const OvoInitParmsT parms = OvoGameInitParms();
        if (!OvoUpdateInitialize(&parms, true) || !OvoRenderInitialize()) std::abort();
        static Vyk::FE::VykCmdTranslatorMan manager;  // the globals live as long as the runtime
        if (manager.GetTranslatorCount() != Vyk::FE::VykCmdTranslatorMan::kNumTranslators) std::abort();
        StartCAC();
        return true;
    }();
    if (!up) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Up();
    Vyk::BE::ProfileBackEnd* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    if (!profile) std::abort();
    auto& progression = profile->mProgressionData;
    std::memset(progression.mChallenge101Done, 0, sizeof progression.mChallenge101Done);
    auto before = progression;  // the bytes after the flags must never change under "Flow"
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    progression.mCoverageIndex = -1;
    profile->SetSettingsToDefaultData();
    profile->mSettingsData.mProfileNumber = 0;
    Reader in{std::span<const uint8_t>(data, size)};
    for (int calls = 0; calls < 64 && in.More(); ++calls) {
        const uint8_t which = in.Byte() % kNumTranslators;
        const uint8_t method = in.Byte();
        const uint8_t passed = in.Byte();
        const uint8_t given = in.Byte() % 13;
        OvoValue* self = Member(gpGlobalGlobalObject, kTranslators[which]);
        if (!self) std::abort();
        const uint32_t methods = kMethods[which].count;
        // Indices past the table ask for a name the translator does not have.
        const char* name = method < methods ? kMethods[which].names[method] : "NoSuchMethod";
        OvoValue* args[12] = {};
        for (uint8_t i = 0; i < given; ++i) args[i] = Argument(in);
        OvoValue* fn = Member(self, name);
        if (method < methods && (!fn || !fn->isNativeFunction())) std::abort();
        if (!fn) continue;
        const bool settingsWereInRange = SettingsInRange(profile->mSettingsData);
        const int depth = OvoInterp::Depth();
        OvoValue* result = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), self, passed % (given + 1), args);
        if (!result) std::abort();
        if (OvoInterp::Depth() != depth) std::abort();
        const int32_t level = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
        if (level < 0 || level >= Vyk::BE::eLevel_Total) std::abort();
        const int32_t coverage = progression.mCoverageIndex;
        if (coverage < -1 || coverage > 5) std::abort();
        if (which >= 5 && settingsWereInRange && !SettingsInRange(profile->mSettingsData)) std::abort();
        if (gCAC->GetRecord() != &gRecord || gCAC->GetPartDB()->GetStatus() != Vyk::CAC::eDBStatus_Loaded) std::abort();
        for (int32_t type = 0; type < Vyk::BE::kNumSponsorTypes; ++type)
            if (int32_t(progression.mSponsor[type]) < -1 || int32_t(progression.mSponsor[type]) >= Vyk::CAC::kNumBrands) std::abort();
        const int32_t character = Vyk::BE::GameBackEnd::sGameInfo.character;
        if (character < Vyk::BE::eCharacter_Invalid || character >= Vyk::BE::eCharacter_Count) std::abort();
        const Vyk::FE::IncomingCallManager* phone = Vyk::FE::GetIncomingCallManager();
        if (!phone || phone->mVisibleListCount < 0 || phone->mVisibleListCount > Vyk::FE::eIncomingCalls_Count) std::abort();
        for (int32_t i = 0; i < phone->mVisibleListCount; ++i)
            if (!Vyk::FE::IsValidCall(phone->mVisibleList[size_t(i)])) std::abort();
        if (const Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()) {
            if (game->mEventType < 0 || game->mEventType >= Vyk::BE::PartyPlayEventType_Total) std::abort();
            if (!std::memchr(game->mChallengeName, 0, sizeof game->mChallengeName)) std::abort();
        }
        if (which >= 2) before = progression;  // the profile is theirs to change
    }
    if (std::memcmp(&progression.mFirstTimeAtParis, &before.mFirstTimeAtParis,
                    sizeof progression - offsetof(Vyk::BE::tProgressionData, mFirstTimeAtParis)) != 0)
        std::abort();
    OvoReleaseDeferredValues();
    return 0;
}
