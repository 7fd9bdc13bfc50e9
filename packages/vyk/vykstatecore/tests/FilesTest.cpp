#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestNodes.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/HashName.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "tools/stategraph/StateGraphTool.h"
#include "vykstatecore/Cache.h"
#include "vykstatecore/Parser.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace StateGraph;
using corvalo::tools::stategraph::Element;

constexpr char kDisc[] = "sgdisc";

std::vector<std::pair<std::string, bool>> gReads;
void RecordRead(const char* path, bool found) { gReads.emplace_back(path, found); }

void MakeDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/.keep", "");
        return corvalo::test::MountTestDisc(kDisc);
    }();
    ASSERT_TRUE(made);
}

[[maybe_unused]] ::testing::Environment* const gEnv = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// A file written on the disc shows once the drive's file table is built again.
void Put(const std::string& path, const std::string& text) {
    corvalo::test::WriteDiscFile(std::string(kDisc) + "/" + path, text);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / kDisc).string());
}
void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    corvalo::test::WriteDiscFile(std::string(kDisc) + "/" + path, std::span<const uint8_t>(bytes));
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / kDisc).string());
}

class StateGraphFiles : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDisc();
        sgtest::RegisterTestClasses();
        gReads.clear();
        SetFileReadListener(RecordRead);
    }
    void TearDown() override { SetFileReadListener(nullptr); }
};

// The tree as the tool prints it, and every recorded param, in tree order.
void Collect(const State& s, std::string& out) {
    for (const auto& b : s.GetBehaviours())
        if (auto* r = dynamic_cast<const sgtest::RecordingBehaviour*>(b.Get()))
            for (const std::string& p : r->mParams) out += std::string(s.GetPath()) + " param " + p + "\n";
    for (const auto& child : s.GetChildren()) Collect(*child, out);
}
std::string Describe(const Ref<State>& root) {
    if (!root) return "(null)";
    std::string out = corvalo::tools::stategraph::PrintTree(*root);
    Collect(*root, out);
    return out;
}

constexpr char kMain[] = R"(<!-- the fixture graph -->
<state name="Root" interruptable="Idle">
  <include filename="inc\moves.xml" speed="4.5"/>
  <behaviour name="playanimation" anim="idle">
    <param key="clip" value="idle_a"/>
  </behaviour>
  <mystery foo="1"><state name="Orphan"/></mystery>
  <transition name="go" target="Moves.Fast" priority="high">
    <expression op="or">
      <condition name="TestValue" comparison="GreaterThan" value="2" v="3" mask="always"/>
      <condition name="NoSuchCondition"/>
    </expression>
    <hook name="TestHook"/>
  </transition>
  <transition name="broken" target="Nowhere"/>
  <state name="Idle" active="false"/>
</state>
<state name="Second"/>
)";

constexpr char kMoves[] = R"(<state name="Moves">
  <state name="Fast">
    <behaviour name="PlayAnimation"><param key="speed" value="$speed$"/></behaviour>
    <expression><condition name="TestValue" comparison="LessThan" value="$speed$" v="1"/></expression>
  </state>
  <include filename="inc/deep.xml" speed="$speed$x" depth="2"/>
</state>
)";

constexpr char kDeep[] = R"(<state name="Deep"><behaviour name="PlayAnimation"><param key="deep" value="$speed$/$depth$"/></behaviour></state>)";

void WriteFixture(const std::string& folder) {
    Put(folder + "/main.xml", kMain);
    Put(folder + "/inc/moves.xml", kMoves);
    Put(folder + "/inc/deep.xml", kDeep);
}

TEST_F(StateGraphFiles, IncludesSubstituteAndBothFormsBuildTheSameTree) {
    WriteFixture("data/fx");
    Parser xml(nullptr, nullptr);
    Ref<State> fromXml = xml.Parse("data\\fx\\main.xml", nullptr);
    ASSERT_TRUE(fromXml);
    const std::string tree = Describe(fromXml);
    EXPECT_NE(tree.find("state Root.Moves.Fast"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Root.Moves.Fast param speed=4.5"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Root.Moves.Deep param deep=4.5x/2"), std::string::npos) << tree;
    EXPECT_NE(tree.find("transition go priority 2 -> Root.Moves.Fast"), std::string::npos) << tree;
    EXPECT_NE(tree.find("transition broken priority 0 -> (none) disabled"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Root param clip=idle_a"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Orphan"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Second"), std::string::npos) << tree;
    EXPECT_EQ(fromXml->GetInterruptable().mTargetState, fromXml->Find("Idle", false));
    const State* fast = fromXml->Find("Moves.Fast", false);
    ASSERT_NE(fast, nullptr);
    const auto* cond = static_cast<const sgtest::ValueComparison*>(fast->GetExpression()->GetChildren()[0]);
    EXPECT_FLOAT_EQ(cond->GetReferenceValue(), 4.5f);

    std::vector<uint8_t> twin;
    std::string error;
    ASSERT_TRUE(corvalo::tools::stategraph::Compile(kMain, "data/fx/", twin, error)) << error;
    PutBytes("data/fx/main.stategraph", twin);
    Parser binary(nullptr, nullptr);
    Ref<State> fromTwin = binary.ParseBinary("data/fx/main.xml");
    ASSERT_TRUE(fromTwin);
    EXPECT_EQ(Describe(fromTwin), tree);

    // Dump, then compile: the same bytes.
    Element back;
    ASSERT_TRUE(corvalo::tools::stategraph::ReadBinary(twin, back, error)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(corvalo::tools::stategraph::Compile(corvalo::tools::stategraph::WriteXml(back), "data/fx/", again, error))
        << error;
    EXPECT_EQ(again, twin);
}

TEST_F(StateGraphFiles, BooleansAndNumbersAnswerAlikeInBothForms) {
    const std::string text = R"(<state name="B" active="yes" enabled="false"><state name="C" active="True"/></state>)";
    Put("data/bools/b.xml", text);
    std::vector<uint8_t> twin;
    std::string error;
    ASSERT_TRUE(corvalo::tools::stategraph::Compile(text, "data/bools/", twin, error)) << error;
    PutBytes("data/bools/b.stategraph", twin);
    Parser xml(nullptr, nullptr), binary(nullptr, nullptr);
    Ref<State> a = xml.Parse("data/bools/b.xml", nullptr);
    Ref<State> b = binary.ParseBinary("data/bools/b.xml");
    ASSERT_TRUE(a && b);
    for (const Ref<State>& s : {a, b}) {
        EXPECT_TRUE(s->IsActive());
        EXPECT_FALSE(s->IsEnabled());
        EXPECT_TRUE(s->GetChildren()[0]->IsActive());
    }
}

TEST(StateGraphNumbers, ConvertLikeTheCLibraryInEveryLocale) {
    struct Case {
        const char* text;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{"1.5", 1.5f},   {" \t-2e3", -2000.0f}, {"+.5", 0.5f},  {"12abc", 12.0f},
                          {"abc", 0.0f},   {"", 0.0f},            {"0x10", 16.0f}, {"-0x1p-2", -0.25f},
                          {"inf", inf},    {"-Infinity", -inf},   {"1e400", inf},  {"1e-400", 0.0f},
                          {"3.5e38", inf}, {"1e", 1.0f},          {"0.000001", 1e-6f}};
    for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isnan(TextToNumber("nan")));
    EXPECT_EQ(TextToNumber("1.25", 2), 1.0f);  // only the bytes given
}

std::string Nested(const char* tag, int levels, const char* inner = "") {
    std::string s;
    for (int i = 0; i < levels; ++i) s += std::string("<") + tag + " name=\"n" + std::to_string(i) + "\">";
    s += inner;
    for (int i = 0; i < levels; ++i) s += std::string("</") + tag + ">";
    return s;
}

std::string ManyAttributes(int n) {
    std::string s = "<state";
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=\"1\"";
    return s + "/>";
}

TEST_F(StateGraphFiles, HostileXmlFilesAreRefusedWhole) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"16 attributes", ManyAttributes(16), true},
        {"17 attributes", ManyAttributes(17), false},
        {"a value of 127 characters", "<state name=\"" + std::string(127, 'v') + "\"/>", true},
        {"a value of 128 characters", "<state name=\"" + std::string(128, 'v') + "\"/>", false},
        {"24 nested elements", Nested("state", 16, Nested("expression", 8).c_str()), true},
        {"25 nested elements", Nested("state", 16, Nested("expression", 9).c_str()), false},
        {"a chain of 16 states", Nested("state", 16), true},
        {"a chain of 17 states", Nested("state", 17), false},
        {"an XML declaration", "<?xml version=\"1.0\"?><state/>", false},
        {"an unfinished document", "<state name=\"a\"><state>", false},
        {"a stray closing tag", "<state/></stategraph><state/>", false},
        {"no state at all", "<transition target=\"x\"/>", false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "data/hostile/x" + std::to_string(i++) + ".xml";
        Put(path, c.text);
        Parser parser(nullptr, nullptr);
        EXPECT_EQ(bool(parser.Parse(path.c_str(), nullptr)), c.loads) << c.what;
    }
}

TEST_F(StateGraphFiles, RefusedIncludesMakeNoNodeAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::string include;  // the include element
    };
    Put("data/inc/ok.xml", "<state name=\"Inner\"/>");
    Put("data/inc/self.xml", "<state name=\"Self\"><include filename=\"self.xml\"/></state>");
    Put("data/inc/ping.xml", "<state name=\"Ping\"><include filename=\"pong.xml\"/></state>");
    Put("data/inc/pong.xml", "<state name=\"Pong\"><include filename=\"ping.xml\"/></state>");
    Put("data/inc/unpaired.xml", "<state name=\"U\" v=\"$speed\"/>");
    Put("data/inc/undefined.xml", "<state name=\"U\" v=\"$other$\"/>");
    Put("data/inc/longvar.xml", "<state name=\"U\" v=\"$" + std::string(44, 'n') + "$\"/>");
    Put("data/inc/deepchain.xml", Nested("state", 16));
    for (int d = 0; d < 9; ++d)
        Put("data/inc/chain" + std::to_string(d) + ".xml",
            "<state name=\"C" + std::to_string(d) + "\"><include filename=\"chain" + std::to_string(d + 1) + ".xml\"/></state>");
    Put("data/inc/chain9.xml", "<state name=\"C9\"/>");
    const Case cases[] = {
        {"no filename", "<include speed=\"1\"/>"},
        {"a parent folder", "<include filename=\"../inc/ok.xml\"/>"},
        {"a root", "<include filename=\"/data/inc/ok.xml\"/>"},
        {"a device", "<include filename=\"dvd:ok.xml\"/>"},
        {"a missing file", "<include filename=\"missing.xml\"/>"},
        {"an unpaired $", "<include filename=\"unpaired.xml\" speed=\"1\"/>"},
        {"an undefined variable", "<include filename=\"undefined.xml\" speed=\"1\"/>"},
        {"a variable name of 44 characters", "<include filename=\"longvar.xml\" speed=\"1\"/>"},
        {"a chain of states too long through an include", "<include filename=\"deepchain.xml\"/>"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "data/inc/host" + std::to_string(i++) + ".xml";
        Put(path, "<state name=\"Top\">" + c.include + "<state name=\"After\"/></state>");
        Parser parser(nullptr, nullptr);
        Ref<State> root = parser.Parse(path.c_str(), nullptr);
        ASSERT_TRUE(root) << c.what;
        ASSERT_EQ(root->GetChildren().Size(), 1u) << c.what;
        EXPECT_STREQ(root->GetChildren()[0]->GetName(), "After") << c.what;
    }
    {
        // The top file's folder and the include's name together reach 256 characters.
        const std::string folder = "data/" + std::string(130, 'f') + "/";
        Put(folder + "top.xml", "<state name=\"Top\"><include filename=\"" + std::string(120, 'p') + ".xml\"/></state>");
        Parser parser(nullptr, nullptr);
        Ref<State> root = parser.Parse((folder + "top.xml").c_str(), nullptr);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetChildren().Size(), 0u);
    }
    {
        Parser parser(nullptr, nullptr);
        Ref<State> self = parser.Parse("data/inc/self.xml", nullptr);
        ASSERT_TRUE(self);
        EXPECT_EQ(self->GetChildren().Size(), 0u);
    }
    {
        Parser parser(nullptr, nullptr);
        Ref<State> ping = parser.Parse("data/inc/ping.xml", nullptr);
        ASSERT_TRUE(ping);
        ASSERT_EQ(ping->GetChildren().Size(), 1u);
        EXPECT_EQ(ping->GetChildren()[0]->GetChildren().Size(), 0u);  // pong's include of ping refused
    }
    {
        // chain0 includes chain1 ... : eight nested includes load, the ninth is refused.
        Parser parser(nullptr, nullptr);
        Ref<State> chain = parser.Parse("data/inc/chain0.xml", nullptr);
        ASSERT_TRUE(chain);
        int depth = 0;
        for (const State* s = chain.Get(); s->GetChildren().Size() > 0; s = s->GetChildren()[0]) ++depth;
        EXPECT_EQ(depth, 8);
    }
    {
        Put("data/inc/plain.xml", "<state name=\"P\" v=\"$kept$\"/>");
        Put("data/inc/onlyname.xml", "<state name=\"Top\"><include filename=\"plain.xml\"/></state>");
        Parser parser(nullptr, nullptr);
        Ref<State> root = parser.Parse("data/inc/onlyname.xml", nullptr);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetChildren().Size(), 1u);  // no substitution with "filename" alone
    }
}

Element E(const char* tag, std::vector<std::pair<std::string, std::string>> attributes = {},
          std::vector<Element> children = {}) {
    return Element{tag, std::move(attributes), std::move(children)};
}

TEST_F(StateGraphFiles, HostileTwinsAreRefusedWholeAndTheXmlIsRead) {
    const Element good = E("state", {{"name", "R"}}, {E("state", {{"name", "S"}}), E("transition", {{"target", "S"}})});
    const std::vector<uint8_t> bytes = corvalo::tools::stategraph::WriteBinary(good);
    auto cut = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)); };
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = bytes;
        std::copy(with.begin(), with.end(), b.begin() + long(at));
        return b;
    };
    // Offsets in `bytes`: "state\0" 0-5, count 6-9, "name\0" 10-14, "R\0" 15-16, f32 17-20, bool 21,
    // child count 22-25, first child from 26.
    std::vector<uint8_t> trailing = bytes;
    trailing.insert(trailing.end(), {'x', 'y', 0, 0xFF});
    Element deep = E("state");
    for (int i = 0; i < 24; ++i) deep = E("expression", {}, {deep});
    deep = E("state", {}, {deep});
    Element manyAttributes = E("state");
    for (int i = 0; i < 17; ++i) manyAttributes.attributes.emplace_back("a" + std::to_string(i), "1");
    std::vector<uint8_t> childless = corvalo::tools::stategraph::WriteBinary(E("state", {{"name", "Solo"}}));
    childless.resize(childless.size() - 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool loads;
    };
    const Case cases[] = {
        {"the whole image", bytes, true},
        {"bytes after the root", trailing, true},
        {"a child count cut by the end of the image", childless, true},
        {"a tag without its NUL", cut(3), false},
        {"a cut attribute count", cut(8), false},
        {"a cut attribute record", cut(19), false},
        {"a value without its NUL", cut(16), false},
        {"an attribute count over the bytes left", patched(6, {0, 0, 0, 9}), false},
        {"a child count over the bytes left", patched(22, {0x7F, 0xFF, 0xFF, 0xFF}), false},
        {"a counted child that cannot be read", cut(bytes.size() - 12), false},
        {"the last child count cut short", cut(bytes.size() - 3), true},
        {"17 attributes", corvalo::tools::stategraph::WriteBinary(manyAttributes), false},
        {"a value of 128 characters", corvalo::tools::stategraph::WriteBinary(E("state", {{"name", std::string(128, 'v')}})), false},
        {"25 nested elements", corvalo::tools::stategraph::WriteBinary(deep), false},
        {"an empty image", {}, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string base = "data/twins/t" + std::to_string(i++);
        PutBytes(base + ".stategraph", c.image);
        Parser parser(nullptr, nullptr);
        EXPECT_EQ(bool(parser.ParseBinary((base + ".xml").c_str())), c.loads) << c.what;
        Element tree;
        std::string error;
        EXPECT_EQ(corvalo::tools::stategraph::ReadBinary(c.image, tree, error), c.loads) << c.what << ": the tool";
    }
    // The cache falls back to the XML file when the twin is refused.
    PutBytes("data/twins/fallback.stategraph", cut(19));
    Put("data/twins/fallback.xml", "<state name=\"FromXml\"/>");
    Cache cache;
    Ref<State> root = cache.Load("twins/fallback.xml", false);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetName(), "FromXml");
}

TEST_F(StateGraphFiles, CacheReadsEachNameOnceAndKeepsNulls) {
    Put("data/cache/one.xml", "<state name=\"One\"/>");
    Cache cache;
    Ref<State> first = cache.Load("cache/one.xml", false);
    ASSERT_TRUE(first);
    ASSERT_EQ(gReads.size(), 2u);  // the missing twin, then the XML file
    EXPECT_EQ(gReads[0], (std::pair<std::string, bool>{"data/cache/one.stategraph", false}));
    EXPECT_EQ(gReads[1], (std::pair<std::string, bool>{"data/cache/one.xml", true}));
    EXPECT_EQ(cache.Load("cache/one.xml", false), first);
    EXPECT_EQ(gReads.size(), 2u);

    // "data\" anywhere keeps the name; "Data\" does not count. Either way a new entry.
    gReads.clear();
    EXPECT_TRUE(cache.Load("data\\cache\\one.xml", false));
    EXPECT_EQ(gReads.back().first, "data/cache/one.xml");
    EXPECT_FALSE(cache.Load("Data\\cache\\one.xml", false));
    EXPECT_EQ(gReads.back().first, "data/Data/cache/one.xml");
    EXPECT_EQ(cache.GetCount(), 3u);

    // Neither file: the null is kept and not read again.
    gReads.clear();
    EXPECT_FALSE(cache.Load("cache/none.xml", false));
    const size_t reads = gReads.size();
    EXPECT_EQ(reads, 2u);
    EXPECT_FALSE(cache.Load("cache/none.xml", false));
    EXPECT_EQ(gReads.size(), reads);
}

TEST_F(StateGraphFiles, CacheTakesTheTwinFirstAndForceReplaces) {
    Put("data/cache/two.xml", "<state name=\"Xml\"/>");
    PutBytes("data/cache/two.stategraph", corvalo::tools::stategraph::WriteBinary(E("state", {{"name", "Twin"}})));
    Put("data/cache/two.xml", "<state name=\"NewerXml\"/>");
    Cache cache;
    Ref<State> old = cache.Load("cache/two.xml", false);
    ASSERT_TRUE(old);
    EXPECT_STREQ(old->GetName(), "Twin");
    EXPECT_EQ(gReads.size(), 1u);
    PutBytes("data/cache/two.stategraph", corvalo::tools::stategraph::WriteBinary(E("state", {{"name", "Twin2"}})));
    Ref<State> fresh = cache.Load("cache/two.xml", true);
    ASSERT_TRUE(fresh);
    EXPECT_STREQ(fresh->GetName(), "Twin2");
    EXPECT_STREQ(old->GetName(), "Twin");
    EXPECT_EQ(cache.Load("cache/two.xml", false), fresh);
}

TEST_F(StateGraphFiles, CacheKeepsCollidingNamesApartAndLoadsTheThirtyThirdUncached) {
    ASSERT_EQ(GetHashValue32("ab"), GetHashValue32("bR"));
    Put("data/ab", "<state name=\"AB\"/>");
    Put("data/bR", "<state name=\"BR\"/>");
    Cache cache;
    Ref<State> ab = cache.Load("ab", false);
    Ref<State> br = cache.Load("bR", false);
    ASSERT_TRUE(ab && br);
    EXPECT_STREQ(ab->GetName(), "AB");
    EXPECT_STREQ(br->GetName(), "BR");
    EXPECT_EQ(cache.Load("ab", false), ab);

    for (int i = 2; i < 32; ++i) cache.Load(("cache/absent" + std::to_string(i) + ".xml").c_str(), false);
    EXPECT_EQ(cache.GetCount(), 32u);
    Put("data/cache/late.xml", "<state name=\"Late\"/>");
    gReads.clear();
    Ref<State> late = cache.Load("cache/late.xml", false);
    ASSERT_TRUE(late);
    const size_t reads = gReads.size();
    EXPECT_NE(cache.Load("cache/late.xml", false), late);  // built again: it has no entry
    EXPECT_EQ(gReads.size(), 2 * reads);
}

}  // namespace

namespace {

TEST_F(StateGraphFiles, ReadFileFramesTheBytesInZeroedStateGraphMemory) {
    Put("data/read/r.txt", "abc");
    uint32_t size = 0;
    char* text = ReadFile("data/read/r.txt", "<p>", "</s>", &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 3u + 3u + 4u + 256u);
    EXPECT_EQ(std::string(text, 10), "<p>abc</s>");
    bool zero = true;
    for (uint32_t i = 10; i < size; ++i) zero = zero && text[i] == 0;
    EXPECT_TRUE(zero);
    StateGraphFree(text);
    EXPECT_EQ(ReadFile("data/read/none.txt", "", "", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(StateGraphAttributes, RepeatedNamesKeepTheFirstAndNamesMatchExactly) {
    const sgtest::Attrs a{{"name", "first"}, {"name", "second"}, {"Value", "2"}};
    const IAttributeMap& map = a;
    EXPECT_STREQ(map.GetString("name"), "first");
    EXPECT_EQ(map.GetSize(), 2u);
    EXPECT_FALSE(map.HasAttribute("value"));
    EXPECT_FLOAT_EQ(map.GetFloat("Value"), 2.0f);
    EXPECT_FLOAT_EQ(map.GetFloat("missing", 7.0f), 7.0f);
    EXPECT_STREQ(map.GetString("missing", "dflt"), "dflt");
}

}  // namespace
