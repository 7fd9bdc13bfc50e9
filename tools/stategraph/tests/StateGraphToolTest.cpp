#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/stategraph/StateGraphTool.h"
#include "dizov/SingletonHolder.h"
#include "skater/SkaterRegistration.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Nodes.h"

namespace {

namespace sg = corvalo::tools::stategraph;

std::string Nested(const char* tag, int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += std::string("<") + tag + ">";
    for (int i = 0; i < levels; ++i) s += std::string("</") + tag + ">";
    return s;
}

TEST(StateGraphCompiler, RefusesWhatTheLoaderRefuses) {
    std::string many = "<state";
    for (int i = 0; i < 17; ++i) many += " a" + std::to_string(i) + "=\"x\"";
    many += "/>";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"17 attributes", many},
        {"a value of 128 characters", "<state name=\"" + std::string(128, 'v') + "\"/>"},
        {"25 nested elements", "<state>" + Nested("expression", 24) + "</state>"},
        {"a chain of 17 states", Nested("state", 17)},
        {"an XML declaration", "<?xml version=\"1.0\"?>\n<state/>"},
        {"an unfinished document", "<state><state>"},
        {"text after the document", "<state/></stategraph><state/>"},
        {"no state", "<param a=\"1\"/>"},
        {"an include outside the data folder", "<state><include filename=\"../x.xml\"/></state>"},
        {"an include with a device", "<state><include filename=\"c:x.xml\"/></state>"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(sg::Compile(c.text, "data/state/", out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(sg::Compile(Nested("state", 16), "data/state/", out, error)) << error;
}

TEST(StateGraphCompiler, WritesTheTwinLayoutByteForByte) {
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(sg::Compile("<!-- c --><param/><state name=\"A\" v=\"1.5\" b=\"true\" m=\"med\"><x/></state><state/>",
                            "data/", out, error))
        << error;
    const uint8_t expected[] = {
        's', 't', 'a', 't', 'e', 0, 0, 0, 0, 4,                                 // tag, 4 attributes
        'n', 'a', 'm', 'e', 0, 'A', 0, 0, 0, 0, 0, 2,                            // "A": 0.0, not a boolean
        'v', 0, '1', '.', '5', 0, 0x3F, 0xC0, 0, 0, 2,                           // 1.5
        'b', 0, 't', 'r', 'u', 'e', 0, 0, 0, 0, 0, 1,                            // true
        'm', 0, 'm', 'e', 'd', 0, 0, 0, 0, 0, 2,                                 // "med"
        0, 0, 0, 1,                                                              // one child
        'x', 0, 0, 0, 0, 0, 0, 0, 0, 0,                                          // <x/>
    };
    EXPECT_EQ(out, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(sg::BooleanByte("false"), 0);
    EXPECT_EQ(sg::BooleanByte("True"), 2);
}

TEST(StateGraphCompiler, IncludesNameTheirFullPathAndDumpCompilesBack) {
    const std::string text = R"(<state name="R"><include filename="sub\a.xml" speed="2"/><include filename="data/state/b.xml"/></state>)";
    std::vector<uint8_t> twin;
    std::string error;
    ASSERT_TRUE(sg::Compile(text, "data/state/", twin, error)) << error;
    sg::Element root;
    ASSERT_TRUE(sg::ReadBinary(twin, root, error)) << error;
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].attributes[0].second, "data/state/sub/a.xml");
    EXPECT_EQ(root.children[0].attributes[1].second, "2");
    EXPECT_EQ(root.children[1].attributes[0].second, "data/state/b.xml");
    const std::string dumped = sg::WriteXml(root);
    std::vector<uint8_t> again;
    ASSERT_TRUE(sg::Compile(dumped, "data/state/", again, error)) << error;
    EXPECT_EQ(again, twin);
}

TEST(StateGraphCommand, CompileDumpAndTreeRunFromTheCommandLine) {
    const auto xml = corvalo::test::WriteDiscFile("sgtool/data/state/g.xml",
                                                  "<state name=\"G\"><state name=\"H\" interruptable=\"G\"/>"
                                                  "<transition name=\"t\" target=\"H\" priority=\"urgent\"/></state>");
    const std::string twin = (corvalo::test::DiscPath() / "sgtool/data/state/g.stategraph").string();
    const std::string root = (corvalo::test::DiscPath() / "sgtool").string();
    const std::string in = xml.string();
    const char* compile[] = {"corvalo-tool", "stategraph", "compile", in.c_str(), "-o", twin.c_str(), "--root", "data/state/"};
    EXPECT_EQ(corvalo::tools::RunTool(8, compile), 0);
    EXPECT_TRUE(std::filesystem::exists(twin));

    testing::internal::CaptureStdout();
    const char* dump[] = {"corvalo-tool", "stategraph", "dump", twin.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, dump), 0);
    const std::string dumped = testing::internal::GetCapturedStdout();
    EXPECT_NE(dumped.find("<transition name=\"t\" target=\"H\" priority=\"urgent\"/>"), std::string::npos) << dumped;

    for (const char* file : {"data/state/g.xml", "data/state/g.stategraph"}) {
        testing::internal::CaptureStdout();
        const char* tree[] = {"corvalo-tool", "stategraph", "tree", "--disc", root.c_str(), file};
        EXPECT_EQ(corvalo::tools::RunTool(6, tree), 0) << file;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out,
                  "state G interrupt root\n"
                  "  transition t priority 3 -> G.H\n"
                  "  state G.H interrupt state -> G\n")
            << file;
    }
    const char* bad[] = {"corvalo-tool", "stategraph", "frobnicate"};
    EXPECT_EQ(corvalo::tools::RunTool(3, bad), 2);
}

// A test condition that needs its "intent" attribute, and a behaviour, so that "check" has
// registered classes to find beside the misspelt one.
class NeedsIntent : public StateGraph::Condition {
public:
    NeedsIntent(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a) : Condition(parent, a) {}
    bool ActivationFunc(const StateGraph::Context&) const override { return true; }
};
class Idle : public StateGraph::Behaviour {
public:
    Idle(StateGraph::State* parent, const StateGraph::IAttributeMap& a) : Behaviour(parent, a) {}
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
};

TEST(StateGraphCommand, CheckListsUnknownClassesDisabledTransitionsAndMissingAttributes) {
    static const bool registered = [] {
        dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisterNewClass<NeedsIntent>("CheckNeedsIntent");
        dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisterNewClass<Idle>("CheckIdle");
        return Vyk::Skater::AddRequiredAttribute("CheckNeedsIntent", "intent");
    }();
    ASSERT_TRUE(registered);
    corvalo::test::WriteDiscFile("sgcheck/data/state/good.xml",
                                 "<state name=\"G\"><behaviour name=\"checkidle\"/><state name=\"H\">"
                                 "<transition name=\"back\" target=\"G\"><expression op=\"and\">"
                                 "<condition name=\"CheckNeedsIntent\" intent=\"Trick\"/></expression>"
                                 "</transition></state></state>");
    corvalo::test::WriteDiscFile("sgcheck/data/state/bad.xml",
                                 "<state name=\"B\"><behaviour name=\"CheckIdel\"/><state name=\"C\">"
                                 "<transition name=\"away\" target=\"Nowhere\"/>"
                                 "<transition name=\"on\" target=\"B\"><expression op=\"and\">"
                                 "<condition name=\"CheckNeedsIntent\"/></expression></transition></state></state>");
    // The skater library's own table: a filtered physics state it does not know, and one it does.
    corvalo::test::WriteDiscFile("sgcheck/data/state/states.xml",
                                 "<state name=\"S\"><state name=\"T\"><expression>"
                                 "<condition name=\"PhysFilteredState\" state=\"flying\"/>"
                                 "<condition name=\"PhysFilteredState\" state=\"air\"/>"
                                 "<condition name=\"CurrentState\"/></expression>"
                                 "<behaviour name=\"PlayAnimation\" anim=\"RIDE\"><param from=\"intent\" intent=\"Speed\"/>"
                                 "<param from=\"intent\" attribute=\"Lean\"/><param from=\"lastAnim\" attribute=\"Lean\"/>"
                                 "<param from=\"lastAnim\"/><param intent=\"Turn\"/></behaviour></state></state>");
    // Elements of the motion-graph classes without what they must give, and a time tag too long
    // for its buffer.
    corvalo::test::WriteDiscFile("sgcheck/data/state/motion.xml",
                                 "<state name=\"M\"><state name=\"N\"><expression>"
                                 "<condition name=\"WillExpire\" InTimeTag=\"a_tag_of_forty_characters_is_too_long_x\"/>"
                                 "<condition name=\"WillExpire\" InTimeTag=\"Short\"/></expression>"
                                 "<behaviour name=\"FilterMotionGraphIntent\" intent=\"Turn\"/>"
                                 "<behaviour name=\"GrindControlFade\" distBoardToCogAnimAttribute=\"cog\" twistAnimAttribute=\"twist\"/>"
                                 "</state></state>");
    // Augmentations outside the ten, and scoring elements without their names.
    corvalo::test::WriteDiscFile("sgcheck/data/state/scoring.xml",
                                 "<state name=\"A\"><state name=\"G\">"
                                 "<behaviour name=\"SetScoreAugmentation\" augment=\"Landing\" mirrorAugment=\"Switching\"/>"
                                 "<behaviour name=\"SetScoreAugmentation\" augment=\"Landing\"/>"
                                 "<behaviour name=\"SetScoreAugmentation\" augment=\"Grinding\"/>"
                                 "<behaviour name=\"SetScoreAugmentation\" augment=\"NoseManual\" mirrorAugment=\"nosemanual\"/>"
                                 "<behaviour name=\"SetScoreAugmentation\"/>"
                                 "<behaviour name=\"ScoringTrick\"/><behaviour name=\"ScoringGrabs\" left=\"L\"/>"
                                 "<behaviour name=\"SetBumpCoefficients\" X=\"bx\"/></state></state>");
    // A flag behaviour on a state and again on a state inside it: a warning, which alone passes.
    corvalo::test::WriteDiscFile("sgcheck/data/state/flags.xml",
                                 "<state name=\"F\"><behaviour name=\"IsLanding\"/><behaviour name=\"IsManualing\"/>"
                                 "<state name=\"Land\"><state name=\"Deep\"><behaviour name=\"islanding\"/>"
                                 "<behaviour name=\"IsDoingTrick\"/></state></state>"
                                 "<state name=\"Trick\"><behaviour name=\"IsDoingTrick\"/><behaviour name=\"IsDoingTrick\"/>"
                                 "</state></state>");
    const std::string root = (corvalo::test::DiscPath() / "sgcheck").string();
    struct Row {
        std::vector<const char*> files;
        int exit;
        std::string output;
        bool whole = false;  // the output is exactly this
    };
    const Row rows[] = {
        {{"data/state/good.xml"}, 0, ""},
        {{"data/state/bad.xml"}, 1,
         "data/state/bad.xml: B: behaviour \"CheckIdel\": unknown class\n"
         "data/state/bad.xml: B.C: condition \"CheckNeedsIntent\": lacks the attribute \"intent\"\n"
         "data/state/bad.xml: B.C.away: transition disabled for its target \"Nowhere\"\n"},
        {{"data/state/good.xml", "data/state/missing.xml"}, 1, "data/state/missing.xml: cannot be read\n"},
        {{"data/state/states.xml"}, 1,
         "data/state/states.xml: S.T: condition \"PhysFilteredState\": the attribute \"state\" names nothing the "
         "class knows: \"flying\"\n"
         "data/state/states.xml: S.T: condition \"CurrentState\": lacks the attribute \"state\"\n"
         "data/state/states.xml: S.T: param from \"intent\": lacks the attribute \"intent\"\n"
         "data/state/states.xml: S.T: param from \"lastAnim\": lacks the attribute \"attribute\"\n"
         "data/state/states.xml: S.T: param from \"\": lacks the attribute \"filteredIntent\"\n"},
        {{"data/state/motion.xml"}, 1,
         "data/state/motion.xml: M.N: condition \"WillExpire\": the attribute \"InTimeTag\" names nothing the class "
         "knows: \"a_tag_of_forty_characters_is_too_long_x\"\n"
         "data/state/motion.xml: M.N: behaviour \"FilterMotionGraphIntent\": lacks the attribute \"filteredIntent\"\n"
         "data/state/motion.xml: M.N: behaviour \"GrindControlFade\": lacks the attribute \"twistMGIntent\"\n"},
        {{"data/state/scoring.xml"}, 1,
         "data/state/scoring.xml: A.G: behaviour \"SetScoreAugmentation\": the attribute \"augment\" names nothing the "
         "class knows: \"Grinding\"\n"
         "data/state/scoring.xml: A.G: behaviour \"SetScoreAugmentation\": the attribute \"mirrorAugment\" names nothing "
         "the class knows: \"nosemanual\"\n"
         "data/state/scoring.xml: A.G: behaviour \"SetScoreAugmentation\": the attribute \"augment\" names nothing the "
         "class knows: \"\"\n"
         "data/state/scoring.xml: A.G: behaviour \"ScoringTrick\": lacks the attribute \"trick\"\n"
         "data/state/scoring.xml: A.G: behaviour \"ScoringGrabs\": lacks the attribute \"grabName\"\n"
         "data/state/scoring.xml: A.G: behaviour \"SetBumpCoefficients\": lacks the attribute \"Y\"\n"},
        {{"data/state/flags.xml"}, 0,
         "data/state/flags.xml: F.Land.Deep: warning: behaviour \"islanding\" also on the enclosing state F: its flag "
         "clears when this state ends\n",
         true},
    };
    for (const Row& r : rows) {
        std::vector<const char*> argv = {"corvalo-tool", "stategraph", "check", "--disc", root.c_str()};
        argv.insert(argv.end(), r.files.begin(), r.files.end());
        testing::internal::CaptureStdout();
        EXPECT_EQ(corvalo::tools::RunTool(int(argv.size()), argv.data()), r.exit) << r.files.back();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(r.output), std::string::npos) << out;
        if (r.output.empty() || r.whole) {
            EXPECT_EQ(out, r.output);
        }
    }
}

// An element tree as a stream of lines, one an element ("depth tag name=value ..."), with each
// include's file name as the game reads it (the twin holds the full path, the XML the relative one).
void ElementStream(const sg::Element& e, int depth, std::string& out) {
    out += std::to_string(depth) + " " + e.tag;
    for (const auto& [name, value] : e.attributes) {
        const bool relative = e.tag == "include" && name == "filename" && value.rfind("data/", 0) != 0;
        out += " " + name + "=" + (relative ? "data/state/" + value : value);
    }
    out += "\n";
    for (const sg::Element& child : e.children) ElementStream(child, depth + 1, out);
}

std::string ReadDiscFile(const std::string& name) {
    std::string text;
    if (std::FILE* f = std::fopen((std::string(CORVALO_DEMO_DISC) + "/" + name).c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The demo disc's graphs (the skater's, the trick file they include, the camera graph): "check"
// finds nothing in them, the twin the disc holds reads back as the XML's element stream and builds
// the tree the XML builds.
TEST(StateGraphCommand, DemoGraphsCheckCleanAndTheirTwinsMatch) {
    for (const std::string graph :
         {"data/state/ActionGraph_OnBoard", "data/state/MotionGraph_OnBoard", "data/state/tricks/FlipTrick",
          "data/script/camera/Default_cameragraph"}) {
        const std::string xml = graph + ".xml", twin = graph + ".stategraph";
        std::vector<sg::Element> top;
        sg::Element binary;
        std::string error;
        ASSERT_TRUE(sg::ReadXml(ReadDiscFile(xml), top, error)) << graph << ": " << error;
        ASSERT_FALSE(top.empty()) << graph;
        const std::string bytes = ReadDiscFile(twin);
        ASSERT_TRUE(sg::ReadBinary(std::vector<uint8_t>(bytes.begin(), bytes.end()), binary, error)) << graph << ": " << error;
        std::string streams[2];
        ElementStream(top[0], 0, streams[0]);
        ElementStream(binary, 0, streams[1]);
        EXPECT_GT(streams[0].size(), 100u) << graph;
        EXPECT_EQ(streams[0], streams[1]) << graph;
        const char* check[] = {"corvalo-tool", "stategraph", "check", "--disc", CORVALO_DEMO_DISC, xml.c_str()};
        testing::internal::CaptureStdout();
        EXPECT_EQ(corvalo::tools::RunTool(6, check), 0) << graph;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << graph;
        std::string trees[2];
        for (int i = 0; i < 2; ++i) {
            const char* tree[] = {"corvalo-tool", "stategraph", "tree", "--disc", CORVALO_DEMO_DISC, i ? twin.c_str() : xml.c_str()};
            testing::internal::CaptureStdout();
            EXPECT_EQ(corvalo::tools::RunTool(6, tree), 0) << tree[5];
            trees[i] = testing::internal::GetCapturedStdout();
        }
        EXPECT_NE(trees[0].find("state "), std::string::npos) << trees[0];
        EXPECT_EQ(trees[0], trees[1]) << graph;
    }
}

}  // namespace
