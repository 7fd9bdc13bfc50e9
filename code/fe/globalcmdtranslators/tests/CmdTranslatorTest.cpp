// The command translators on a started UI runtime: the twenty globals and their names, the
// argument accessors as a method reads them, and the "Flow" translator's methods.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TranslatorRuntime.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/FlowCmdTranslator.h"
#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoStringObject.h"
#include "scaffold/HashName.h"

namespace {

using namespace translatortest;
using Vyk::FE::OvoBaseCmdTranslator;

// A translator of the test's own that hands back what the accessors read.
class ProbeTranslator : public OvoBaseCmdTranslator {
public:
    ProbeTranslator() : OvoBaseCmdTranslator("Probe") {}
    void Initialize() override {
        AddMethod("TwoTexts", TwoTexts);
        AddMethod("Types", Types);
        AddMethod("Scalars", Scalars);
    }
    // Reads argument 0 and then argument 1 as text, keeping the first pointer.
    static OvoValue* TwoTexts(OvoValue*, int) {
        const char* first = GetStringParam(0);
        sFirstBefore = first;
        const char* second = GetStringParam(1);
        sFirstAfter = first;
        sSecond = second;
        return GetUndefinedValue();
    }
    static OvoValue* Types(OvoValue*, int argCount) {
        sTypes.clear();
        for (int i = 0; i < argCount + 1; ++i) sTypes.push_back(GetParamType(i));
        return GetUndefinedValue();
    }
    // The four accessors on argument 1, which the call may not have.
    static OvoValue* Scalars(OvoValue*, int) {
        sInt = GetIntParam(1);
        sFloat = GetFloatParam(1);
        sBool = GetBoolParam(1);
        sText = GetStringParam(1);
        return GetUndefinedValue();
    }
    static inline std::string sFirstBefore, sFirstAfter, sSecond, sText;
    static inline std::vector<int32_t> sTypes;
    static inline int32_t sInt = -1;
    static inline float sFloat = -1;
    static inline bool sBool = true;
};

class CmdTranslators : public FrontEndSuite {
protected:
    void SetUp() override {
        FrontEndSuite::SetUp();
        if (HasFatalFailure()) return;
        profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
        ASSERT_NE(profile, nullptr);
        std::memset(profile->mProgressionData.mChallenge101Done, 0, sizeof profile->mProgressionData.mChallenge101Done);
    }
    Vyk::BE::ProfileBackEnd* profile = nullptr;
};

TEST_F(CmdTranslators, TheTwentyGlobalsAreRegisteredInOrderUnderTheirNames) {
    const char* const expected[] = {"Input",   "DPD",          "Game",          "HOM",    "Options",     "Profiles",
                                    "OwnTheLot", "PartyPlay",  "Phone",         "Playlist", "Replay",    "Stats",
                                    "Flow",    "Credits",      "FEAudio",       "CAS",    "SignUpPoster", "HUDComponents",
                                    "Tricks",  "BalanceBoard"};
    ASSERT_EQ(std::size(expected), Vyk::FE::VykCmdTranslatorMan::kNumTranslators);
    EXPECT_EQ(RegisteredTranslators(), 20u);
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_STREQ(Vyk::FE::VykCmdTranslatorMan::kTranslatorNames[i], expected[i]) << "registration order";
        OvoValue* global = Global(expected[i]);
        ASSERT_NE(global, nullptr);
        ASSERT_EQ(global->getType(), OvoVFT_Extension);
        auto* translator = static_cast<OvoBaseCmdTranslator*>(global);
        EXPECT_STREQ(translator->GetName(), expected[i]);
        EXPECT_EQ(translator->GetTranslatorHash(), GetHashValue32(expected[i]));
        EXPECT_NE(translator->GetTranslatorHash(), 0u);
    }
    EXPECT_EQ(static_cast<OvoBaseCmdTranslator*>(Global("Flow"))->GetMethodCount(), 8u);
    EXPECT_EQ(static_cast<OvoBaseCmdTranslator*>(Global("HOM"))->GetMethodCount(), 3u);
    EXPECT_EQ(Call("HOM", "GetHOMScore"), nullptr) << "a method not built is no member";
    EXPECT_EQ(Global("flow"), Global("Flow")) << "globals are found as scripts find them";
}

TEST_F(CmdTranslators, AMethodReadsItsArgumentsThroughTheAccessors) {
    auto* probe = new ProbeTranslator();
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(OvoRegisterExtension(probe));
    // The second text replaces the first in the one shared buffer.
    Call("Probe", "TwoTexts", {Str("alpha"), Str("beta")});
    EXPECT_EQ(ProbeTranslator::sFirstBefore, "alpha");
    EXPECT_EQ(ProbeTranslator::sFirstAfter, "beta") << "the first pointer shows the second text";
    EXPECT_EQ(ProbeTranslator::sSecond, "beta");
    Call("Probe", "TwoTexts", {Int(12), Float(2.5f)});
    EXPECT_EQ(ProbeTranslator::sSecond, "2.500000") << "converted by the script rules";

    struct TypeCase {
        const char* what;
        OvoValue* value;
        int32_t type;
    };
    const TypeCase types[] = {
        {"integer 5", Int(5), 0},
        {"float 5.5", Float(5.5f), 1},
        {"true", Bool(true), 2},
        {"a text", Str("five"), 3},
        {"a String object", OvoStringObject::Create(OvoValueFactory::CreateString("five")), 3},
        {"an object", OvoObject::Create(), 4},
        {"an array", OvoArray::Create(), 4},
        {"undefined", OvoValueFactory::CreateUndefined(), 4},
    };
    for (const TypeCase& c : types) {
        ASSERT_NE(c.value, nullptr) << c.what;
        Call("Probe", "Types", {c.value});
        ASSERT_EQ(ProbeTranslator::sTypes.size(), 2u) << c.what;
        EXPECT_EQ(ProbeTranslator::sTypes[0], c.type) << c.what;
        EXPECT_EQ(ProbeTranslator::sTypes[1], 4) << c.what << ": past the arguments";
    }

    // An argument the script did not pass, or passed undefined, reads as the neutral value,
    // never as a value further down the interpreter's stack.
    ASSERT_TRUE(OvoInterp::Push(Str("below")) && OvoInterp::Push(Int(99)));
    struct ScalarCase {
        const char* what;
        std::vector<OvoValue*> args;
        int32_t i;
        float f;
        bool b;
        const char* text;
    };
    const ScalarCase scalars[] = {
        {"one argument", {Int(1)}, 0, 0.0f, false, ""},
        {"undefined", {Int(1), OvoValueFactory::CreateUndefined()}, 0, 0.0f, false, ""},
        {"a number text", {Int(1), Str("7")}, 7, 7.0f, true, "7"},
        {"a float", {Int(1), Float(3.75f)}, 3, 3.75f, true, "3.750000"},
    };
    for (const ScalarCase& c : scalars) {
        OvoValue* self = Global("Probe");
        OvoValue* method = Member(self, "Scalars");
        ASSERT_NE(method, nullptr);
        OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(c.args.size()), c.args.data());
        EXPECT_EQ(ProbeTranslator::sInt, c.i) << c.what;
        EXPECT_FLOAT_EQ(ProbeTranslator::sFloat, c.f) << c.what;
        EXPECT_EQ(ProbeTranslator::sBool, c.b) << c.what;
        EXPECT_EQ(ProbeTranslator::sText, c.text) << c.what;
    }
    OvoInterp::Clear();
}

TEST_F(CmdTranslators, FlowGivesTheInitialScreensMovieWithoutItsExtension) {
    struct Case {
        int32_t state;
        const char* movie;
    };
    const Case cases[] = {
        {30, "fe/main/F01_MainMenu"}, {29, "fe/main/BootScreen"}, {34, "fe/media/F41_MyReplays"},
        {0, ""},  // the row without a movie
        {-1, ""}, {35, ""}, {1000, ""},
    };
    for (const Case& c : cases) {
        fe->mInitialScreen = decltype(fe->mInitialScreen)(c.state);
        OvoValue* v = Call("Flow", "InitialScreen");
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->isString()) << c.state;
        EXPECT_EQ(Text(v), c.movie) << c.state;
    }
    OvoValue* buffer = Call("Flow", "GetScreenBuffer");
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getType(), OvoVFT_Array);
    EXPECT_EQ(static_cast<OvoArray*>(buffer)->mnLength, 1);
    EXPECT_EQ(Text(static_cast<OvoArray*>(buffer)->get(0)), "fe/main/F01_MainMenu.swf");
    for (const char* nothing : {"RegisterTemplates", "LogCurrentScreen", "LogCurrentPopup"})
        EXPECT_EQ(Call("Flow", nothing), OvoValueFactory::CreateUndefined()) << nothing;
}

TEST_F(CmdTranslators, FlowMarksEachTutorialSeenOnceAndRefusesTypesPastTheProfilesFlags) {
    struct Case {
        int32_t type, id;
        bool result;
        int32_t typeAfter, idAfter;  // what Get101TypeAndID reads then
    };
    const Case cases[] = {
        {5, 0, true, 5, 0},     // the first time
        {5, 3, false, 5, 3},    // the second time: seen already, still the one asked for
        {63, 1, true, 63, 1},   // the last flag
        {64, 2, false, 63, 1},  // past the flags: refused whole
        {-1, 2, false, 63, 1},
        {0x7FFFFFFF, 2, false, 63, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OvoValue* r = Call("Flow", "Set101TypeAndID", {Int(c.type), Int(c.id)});
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getType(), OvoVFT_Boolean);
        EXPECT_EQ(r->toBool(), c.result);
        OvoValue* got = Call("Flow", "Get101TypeAndID");
        EXPECT_EQ(Member(got, "iType")->toInteger(), c.typeAfter);
        EXPECT_EQ(Member(got, "iID")->toInteger(), c.idAfter);
    }
    EXPECT_EQ(profile->mProgressionData.mChallenge101Done[5], 1);
    EXPECT_EQ(profile->mProgressionData.mFirstTimeAtParis, 0) << "nothing written past the flags";
    // A missing argument is type 0, the first flag.
    EXPECT_TRUE(Call("Flow", "Set101TypeAndID")->toBool());
    EXPECT_EQ(profile->mProgressionData.mChallenge101Done[0], 1);
}

TEST_F(CmdTranslators, FlowListsTheTutorialsSeenWithTheFirstAlwaysAvailable) {
    profile->mProgressionData.mChallenge101Done[7] = 1;
    profile->mProgressionData.mChallenge101Done[51] = 1;
    profile->mProgressionData.mChallenge101Done[52] = 1;  // past the list
    OvoValue* list = Call("Flow", "GetAvailable101List");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* member;
        const char* value;  // "(null)": no such member
    };
    const Case cases[] = {
        {"available2", "true"},  {"available3", "false"}, {"available7", "true"},   {"available51", "true"},
        {"available50", "false"}, {"available1", "(null)"}, {"available52", "(null)"}, {"available0", "(null)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(Member(list, c.member)), c.value) << c.member;
}

}  // namespace
