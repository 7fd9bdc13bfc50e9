// The "Flow", "SignUpPoster", "Game", "Input", "DPD", "Phone", "Credits", "OwnTheLot", "HOM",
// "PartyPlay" and "Stats" script globals called as a script could call them: the input is a list of calls, each naming a translator, a method by index (any index
// past the methods names none) and up to 12 arguments of any kind, the count passed being any
// value from 0 to the arguments given. Every call must return a value and leave the interpreter's
// stack as it was; "Flow" never marks a tutorial type the profile has no flag for; "Game" keeps
// the game's level a level of the table and the profile's coverage a cover number; the phone's
// lists stay within the call table and the party play's event type one of the six. "Game" runs
// over a fake save-data manager whose thread answers every picture load at once.
//
// Call: [translator byte][method byte][passed count byte][argument count byte] then per argument
// [kind byte] and its payload: 0 integer (4 bytes), 1 float (4 bytes), 2 boolean (1 byte),
// 3 text (length byte and that many bytes), 4 undefined, 5 an empty object, 6 an empty array.
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/globalcmdtranslators/CreditsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/fe/globalcmdtranslators/HallOfMeatCmdTranslator.h"
#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"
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
#include "vykovoint/OvoLoadingIntegration.h"

namespace {

const char* const kTranslators[] = {"Flow", "SignUpPoster", "Game", "Input", "DPD", "Phone", "Credits", "OwnTheLot", "HOM", "PartyPlay", "Stats"};
constexpr uint8_t kNumTranslators = 11;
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
    {Vyk::FE::PhoneCmdTranslator::kMethodNames, Vyk::FE::PhoneCmdTranslator::kNumMethods},
    {Vyk::FE::CreditsCmdTranslator::kMethodNames, Vyk::FE::CreditsCmdTranslator::kNumMethods},
    {Vyk::FE::OwnTheLotCmdTranslator::kMethodNames, Vyk::FE::OwnTheLotCmdTranslator::kNumMethods},
    {Vyk::FE::HallOfMeatCmdTranslator::kMethodNames, Vyk::FE::HallOfMeatCmdTranslator::kNumMethods},
    {Vyk::FE::PartyPlayCmdTranslator::kMethodNames, Vyk::FE::PartyPlayCmdTranslator::kNumMethods},
    {Vyk::FE::StatisticCmdTranslator::kMethodNames, Vyk::FE::StatisticCmdTranslator::kNumMethods},
};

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
        const int depth = OvoInterp::Depth();
        OvoValue* result = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), self, passed % (given + 1), args);
        if (!result) std::abort();
        if (OvoInterp::Depth() != depth) std::abort();
        const int32_t level = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
        if (level < 0 || level >= Vyk::BE::eLevel_Total) std::abort();
        const int32_t coverage = progression.mCoverageIndex;
        if (coverage < -1 || coverage > 5) std::abort();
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
