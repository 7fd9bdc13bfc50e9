#include "code/fe/globalcmdtranslators/SignUpPosterCmdTranslator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/LanguageManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "scaffold/GameModule.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/ChallengeTemplate.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

using ChallengeRuntime::cActivity;

namespace {

Challenge::VykChallengeSystem* Challenges() { return Simulation::GetChallengeSystem(); }

const char* TextOr(const ptr32<const char>& text, const char* otherwise) {
    const char* t = text.get();
    return t ? t : otherwise;
}

int32_t TypeOf(const cActivity* activity) { return activity ? activity->GetChallengeType() : 0; }

OvoValue* Text(const char* text) { return OvoValueFactory::CreateString(text ? text : ""); }

// A label or argument text as the objectives keep it: "%s" into 128 bytes.
void CopyLabel(char (&out)[SignUpPosterCmdTranslator::kLabelSize], const ptr32<const char>& text) {
    zt::core::stdc::Snprintf(out, sizeof out, "%s", text.get() ? text.get() : "");
}

template <typename Msg> void Post(Msg& message) {
    if (Challenge::VykChallengeSystem* challenges = Challenges()) challenges->EventBroadcaster.Post(message);
}

}  // namespace

void SignUpPosterCmdTranslator::Initialize() {
    AddMethod("GetTitle", sMethod_GetTitle);
    AddMethod("GetSubTitle", sMethod_GetSubTitle);
    AddMethod("GetBody", sMethod_GetBody);
    AddMethod("GetTime", sMethod_GetTime);
    AddMethod("GetSignUpMissionType", sMethod_GetSignUpMissionType);
    AddMethod("GetSignUpChallengeTypeName", sMethod_GetSignUpChallengeTypeName);
    AddMethod("GetSignUpTitle", sMethod_GetSignUpTitle);
    AddMethod("GetSignUpDescription", sMethod_GetSignUpDescription);
    AddMethod("GetSignUpHasStats", sMethod_GetSignUpHasStats);
    AddMethod("GetSignUpOption", sMethod_GetSignUpOption);
    AddMethod("GetNumSignUpOptions", sMethod_GetNumSignUpOptions);
    AddMethod("GetSignUpTargetScore", sMethod_GetSignUpTargetScore);
    AddMethod("SetSignupSelection", sMethod_SetSignupSelection);
    AddMethod("GetSignUpSkippable", sMethod_GetSignUpSkippable);
    AddMethod("GetSignUpObjectives", sMethod_GetSignUpObjectives);
    AddMethod("GetObjectiveState", sMethod_GetObjectiveState);
    AddMethod("IsChallengeTeleporterType", sMethod_IsChallengeTeleporterType);
}

cActivity* SignUpPosterCmdTranslator::GetSignUpChallenge() {
    Challenge::VykChallengeSystem* challenges = Challenges();
    if (!challenges || !challenges->ActivityManager || !challenges->SignUpManager) return nullptr;
    const cActivity* offered = challenges->SignUpManager->GetSignUpChallenge();
    return offered ? challenges->ActivityManager->GetChallenge(offered->GetUniqueID()) : nullptr;
}

cActivity* SignUpPosterCmdTranslator::GetPosterChallenge(int32_t index) {
    Challenge::VykChallengeSystem* challenges = Challenges();
    if (!challenges || !challenges->ActivityManager) return nullptr;
    Challenge::cActivityManager& activities = *challenges->ActivityManager;
    if (GameModule::sRunning && GameModule::sRunning->mMapActive) {
        // The map's row: one the table does not have describes nothing.
        const auto& all = challenges->GetProgressionManager().GetChallengeInfos();
        if (index < 0 || size_t(index) >= all.size() || !all[size_t(index)].icw) return nullptr;
        return activities.GetChallenge(uint64_t(all[size_t(index)].icw->mKey));
    }
    if (activities.CanStartMainChallenge()) return GetSignUpChallenge();
    return activities.GetMainChallenge();
}

void SignUpPosterCmdTranslator::FormatLabel(const char* label, const char* arguments, char* out, uint32_t size) {
    if (!out || !size) return;
    char packed[2 * kTextChars + 8];
    LanguageManager::FormatStringWithArguments(packed, sizeof packed, label, arguments);
    uint16_t wide[kTextChars + 1] = {};
    Qe::Localizer::LocalizerManager::PackedToUCS2(wide, int(kTextChars + 1), packed);
    // No language loaded: the text as written.
    if (wide[0] == 0 && packed[0]) Qe::Localizer::LocalizerManager::AsciiToUCS2(wide, int(kTextChars + 1), packed);
    wide[kTextChars] = 0;
    LanguageManager::UCS2ToUTF8(wide, kTextChars, out, size);
}

void SignUpPosterCmdTranslator::RaiseDistance(const char* arguments, float best, char* out, uint32_t size) {
    if (!out || !size) return;
    const char* a = arguments ? arguments : "";
    zt::core::stdc::Snprintf(out, size, "%s", a);
    if (a[0] != 'd' || a[1] != ':') return;
    char* end = nullptr;
    const long target = std::strtol(a + 2, &end, 10);
    if (end == a + 2 || !(best >= float(target))) return;
    // best + 1 truncated, kept in range: a score too large for the text keeps the target.
    const double raised = std::floor(double(best) + 1.0);
    if (!(raised < 2147483647.0)) return;
    zt::core::stdc::Snprintf(out, size, "d:%d%s", int(raised), end);
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetTitle(OvoValue*, int) { return Text("#TODO Title"); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetSubTitle(OvoValue*, int) { return Text("#TODO Subtitle"); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetBody(OvoValue*, int) { return Text("#TODO Body"); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetTime(OvoValue*, int) { return Text("#TODO Time"); }

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpMissionType(OvoValue*, int) {
    return OvoValueFactory::CreateInteger(TypeOf(GetPosterChallenge(GetIntParam(0))));
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpChallengeTypeName(OvoValue*, int) {
    // The label itself: the poster's text field looks it up in the packs.
    return Text(Challenge::GetChallengeTemplate(TypeOf(GetPosterChallenge(GetIntParam(0)))).mTitle);
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpTitle(OvoValue*, int) {
    const cActivity* poster = GetPosterChallenge(GetIntParam(0));
    return Text(poster ? TextOr(poster->GlobalData.Title(), "#Missing Title...") : "#Missing Title...");
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpDescription(OvoValue*, int) {
    const cActivity* poster = GetPosterChallenge(GetIntParam(0));
    return Text(poster ? TextOr(poster->GlobalData.Description(), "") : "");
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpHasStats(OvoValue*, int) { return OvoValueFactory::CreateUndefined(); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpOption(OvoValue*, int) { return OvoValueFactory::CreateUndefined(); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetNumSignUpOptions(OvoValue*, int) { return OvoValueFactory::CreateInteger(2); }
OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpTargetScore(OvoValue*, int) {
    return OvoValueFactory::CreateUndefined();
}

OvoValue* SignUpPosterCmdTranslator::sMethod_SetSignupSelection(OvoValue*, int) {
    switch (GetIntParam(0)) {
        case kYes: {
            cMsgHUDYes yes;
            Post(yes);
            break;
        }
        case kNo: {
            Challenge::VykChallengeSystem* challenges = Challenges();
            const cActivity* offered =
                challenges && challenges->SignUpManager ? challenges->SignUpManager->GetSignUpChallenge() : nullptr;
            cMsgHUDNo no(offered ? offered->GetUniqueID() : 0);
            Post(no);
            break;
        }
        case kContinue: {
            cMsgHUDContinue next;
            Post(next);
            break;
        }
        case kOverlay: {
            cMsgHUDOverlay overlay;
            Post(overlay);
            break;
        }
        case kAbandon: {
            cMsgAbandonChallenge abandon(false);
            Post(abandon);
            break;
        }
        default: break;  // no choice: the poster only closes
    }
    if (FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get()) fe->CloseScreenInGame();
    return OvoValueFactory::CreateUndefined();
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpSkippable(OvoValue*, int) {
    static constexpr uint64_t kTutorials[] = {
        Attrib::StringToKey("schoolyard_tutorial01"), Attrib::StringToKey("schoolyard_tutorial02"),
        Attrib::StringToKey("schoolyard_tutorial03"), Attrib::StringToKey("schoolyard_tutorial04")};
    Challenge::VykChallengeSystem* challenges = Challenges();
    const cActivity* offered =
        challenges && challenges->SignUpManager ? challenges->SignUpManager->GetSignUpChallenge() : nullptr;
    bool skippable = false;
    for (uint64_t key : kTutorials) skippable = skippable || (offered && offered->GetUniqueID() == key);
    return OvoValueFactory::CreateBoolean(skippable ? 1 : 0);
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetSignUpObjectives(OvoValue*, int) {
    const cActivity* poster = GetPosterChallenge(GetIntParam(0));
    const Attrib::Gen::challenges* data = poster ? poster->GetChallengeData() : nullptr;
    const uint32_t n = data ? data->Num_Objectives() : 0;
    OvoObject* result = CreateNewOvoObject(int(3 * n + 2));
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "numObjectives", int32_t(n));
    float best = 0.0f;
    if (poster && n > 0) {
        const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
        Challenge::VykChallengeSystem* challenges = Challenges();
        if (profile && challenges)
            best = profile->GetBestScores(challenges->GetProgressionManager().FindIndex(poster->GetUniqueID()));
    }
    int32_t groups = -1;
    char text[4 * kTextChars];
    char name[32];
    for (uint32_t i = 0; i < n; ++i) {
        Attrib::RefSpec entry;
        const bool listed = data->Objectives(entry, i);
        const Attrib::Gen::challenge_objective objective(listed ? entry.GetCollectionKey() : 0, 0);
        // a. The owned text, or "---" without a label.
        char label[kLabelSize], arguments[kLabelSize];
        CopyLabel(label, objective.ObjectiveDefinitionOwned().Title);
        CopyLabel(arguments, objective.ObjectiveDefinitionOwned().TitleArgs);
        if (label[0]) FormatLabel(label, arguments, text, sizeof text);
        else zt::core::stdc::Snprintf(text, sizeof text, "---");
        zt::core::stdc::Snprintf(name, sizeof name, "own%u", i);
        AddReturnParam(result, name, text);
        // b. The kill text; a distance to beat is raised past the best score.
        CopyLabel(label, objective.ObjectiveDefinition().Title);
        CopyLabel(arguments, objective.ObjectiveDefinition().TitleArgs);
        char raised[kLabelSize];
        if (int32_t(objective.TrackingType()) == kKillDistanceType) RaiseDistance(arguments, best, raised, sizeof raised);
        else zt::core::stdc::Snprintf(raised, sizeof raised, "%s", arguments);
        FormatLabel(label, raised, text, sizeof text);
        zt::core::stdc::Snprintf(name, sizeof name, "kill%u", i);
        AddReturnParam(result, name, text);
        // c-d. The group, counted as the groups change.
        const int32_t group = objective.ObjectiveGroupID();
        zt::core::stdc::Snprintf(name, sizeof name, "objectiveGroup%u", i);
        AddReturnParam(result, name, group);
        if (group != groups) ++groups;
    }
    AddReturnParam(result, "numObjectivesGroup", groups + 1);
    return result;
}

OvoValue* SignUpPosterCmdTranslator::sMethod_GetObjectiveState(OvoValue*, int) {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const int32_t state = game ? int32_t(game->GetObjectiveResult(GetIntParam(0), GetIntParam(1))) : 0;
    return OvoValueFactory::CreateInteger(state);
}

OvoValue* SignUpPosterCmdTranslator::sMethod_IsChallengeTeleporterType(OvoValue*, int) {
    const cActivity* offered = GetSignUpChallenge();
    return OvoValueFactory::CreateBoolean(offered && offered->GetChallengeType() == kChallengeType_Goto ? 1 : 0);
}

}  // namespace Vyk::FE
