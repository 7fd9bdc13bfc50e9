#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ztcore/Xml.h"

namespace {

using zt::core::xml::Attribute;

// Writes every event as one line of text.
class Recorder final : public zt::core::xml::ICallback {
public:
    void StartDocument(const zt::core::xml::detail::Element& root) override {
        events.push_back("doc " + std::string(root.name, root.len));
    }
    void EndDocument() override { events.push_back("enddoc"); }
    void StartElement(const char* name, uint32_t len, const Attribute* attributes, uint32_t count) override {
        events.push_back("start " + std::string(name, len));
        for (uint32_t i = 0; i < count; ++i)
            events.push_back("attr " + std::string(attributes[i].name, attributes[i].nameLen) + "=" +
                             std::string(attributes[i].value, attributes[i].valueLen));
    }
    void EndElement(const char* name, uint32_t len) override { events.push_back("end " + std::string(name, len)); }
    void Characters(const char* text, uint32_t len, char end) override {
        events.push_back("text " + std::string(text, len) + (end ? "|<" : "|NUL"));
    }
    void Cdata(const char* text, uint32_t len) override { events.push_back("cdata " + std::string(text, len)); }
    int GetErrorCount() override { return 0; }

    std::vector<std::string> events;
};

struct Walk {
    std::vector<std::string> events;
    zt::core::xml::ParseResult result;
};

// Parses a copy of exactly the text and its NUL, so that a read past the end is a read past the
// allocation (which the sanitizer build catches).
Walk Parse(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    Recorder r;
    zt::core::xml::Parser parser(&r);
    const zt::core::xml::ParseResult result = parser.Parse(copy.get());
    return Walk{r.events, result};
}

using Events = std::vector<std::string>;

TEST(Xml, ReportsElementsAttributesAndText) {
    const Walk run = Parse("<?xml version='1.0'?><a x='1'><b/>hi</a>");
    EXPECT_EQ(run.events, (Events{"doc a", "start a", "attr x=1", "start b", "end b", "text hi|<", "end a", "enddoc"}));
    EXPECT_TRUE(run.result.ok);
    EXPECT_EQ(run.result.offset, 40u);
}

TEST(Xml, SkipsWhitespaceAndCommentsBetweenElements) {
    EXPECT_EQ(Parse("<!-- c --><a/>").events, (Events{"start a", "end a"}));  // empty: no document
    EXPECT_EQ(Parse("<a>\n  <b k = \"v\" j='w\"x'/> <!-- a -- b -->\n\t<!---->  tail </a>").events,
              (Events{"doc a", "start a", "start b", "attr k=v", "attr j=w\"x", "end b", "text tail |<", "end a",
                      "enddoc"}));
    EXPECT_EQ(Parse("  text at the end").events, (Events{"text text at the end|NUL"}));
}

TEST(Xml, CdataAndNameCharacters) {
    EXPECT_EQ(Parse("<a><![CDATA[x<y>]]]>z</a>").events,
              (Events{"doc a", "start a", "cdata x<y>]", "text z|<", "end a", "enddoc"}));
    EXPECT_EQ(Parse("<n:a-b.c_d x%[]='1'/>").events, (Events{"start n:a-b.c_d", "attr x%[]=1", "end n:a-b.c_d"}));
    // A closing name that is the start of the open one closes it.
    EXPECT_EQ(Parse("<abc></ab>").events, (Events{"doc abc", "start abc", "end abc", "enddoc"}));
}

TEST(Xml, StopsAtTheRootsEnd) {
    const Walk run = Parse("<a></a><b>never seen");
    EXPECT_EQ(run.events, (Events{"doc a", "start a", "end a", "enddoc"}));
    EXPECT_TRUE(run.result.ok);
    EXPECT_EQ(run.result.offset, 7u);
}

struct BadCase {
    const char* document;
    Events events;   // what was reported before the stop
    uint32_t offset; // where it stopped
};

TEST(Xml, MalformedDocumentsStopWhereTheyFail) {
    const BadCase cases[] = {
        {"<a></b>", {"doc a", "start a"}, 3},                   // mismatched close
        {"<a><b></a>", {"doc a", "start a", "start b"}, 6},
        {"</a>", {}, 0},                                          // nothing open
        {"<a>", {"doc a", "start a"}, 3},                         // never closed: no end of document
        {"<a x='1>", {}, 0},                                      // unterminated quote
        {"<a x=1>", {}, 0},                                       // unquoted value
        {"<a x>", {}, 0},
        {"<a><b>x>y</b></a>", {"doc a", "start a", "start b"}, 6},  // '>' inside text
        {"<a></a x='1'>", {"doc a", "start a"}, 3},              // attributes on a closing tag
        {"<a/ >", {}, 0},
        {"<>", {}, 0},
        {"<a></>", {"doc a", "start a"}, 3},                      // a tag needs a name
        {"<!DOCTYPE a><a/>", {}, 0},
        {"<\xE9/>", {}, 0},                                       // bytes from 128 are not name characters
        {"<?xml version='1.0'", {}, 0},                           // unterminated declaration
        {"<a><![CDATA[never closed", {"doc a", "start a"}, 24},  // the content runs to the end
        {"<a", {}, 0},
        {"<a x='1'", {}, 0},
    };
    for (const BadCase& c : cases) {
        const Walk run = Parse(c.document);
        EXPECT_FALSE(run.result.ok) << c.document;
        EXPECT_EQ(run.events, c.events) << c.document;
        EXPECT_EQ(run.result.offset, c.offset) << c.document;
    }
}

std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e" + std::to_string(i) + ">";
    for (int i = depth - 1; i >= 0; --i) s += "</e" + std::to_string(i) + ">";
    return s;
}

std::string WithAttributes(int count) {
    std::string s = "<a";
    for (int i = 0; i < count; ++i) s += " k" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return s + "></a>";
}

TEST(Xml, SixtyFourIsTheLimitOfDepthAndAttributes) {
    const Walk deep = Parse(Nested(64));
    EXPECT_TRUE(deep.result.ok);
    EXPECT_EQ(deep.events.size(), 64u * 2 + 2);
    const Walk tooDeep = Parse(Nested(65));
    EXPECT_FALSE(tooDeep.result.ok);
    EXPECT_EQ(tooDeep.events.size(), 64u + 1);  // the document start and 64 element starts
    EXPECT_EQ(tooDeep.events.back(), "start e63");

    const Walk many = Parse(WithAttributes(64));
    EXPECT_TRUE(many.result.ok);
    EXPECT_EQ(many.events.size(), 1u + 1 + 64 + 1 + 1);
    EXPECT_EQ(many.events[65], "attr k63=63");
    const Walk tooMany = Parse(WithAttributes(65));
    EXPECT_FALSE(tooMany.result.ok);
    EXPECT_TRUE(tooMany.events.empty());
    EXPECT_EQ(tooMany.result.offset, 0u);
}

// A state graph as the game's files lay them out, inside the wrapper the loader adds.
const char* const kStateGraph =
    "<stategraph>\n"
    "<!-- on-board action graph -->\n"
    "<state name=\"OnBoard\" default=\"Riding\">\n"
    "  <state name=\"Riding\">\n"
    "    <behaviour name=\"Push\"><param speed=\"1.5\" boost='0'/></behaviour>\n"
    "    <transition target=\"Airborne\">\n"
    "      <expression op=\"and\">\n"
    "        <condition name=\"IsGrounded\" negate=\"true\"/>\n"
    "      </expression>\n"
    "      <hook name=\"PlaySound\" sound=\"land\"/>\n"
    "    </transition>\n"
    "  </state>\n"
    "  <include filename=\"state\\Airborne_$SKATER$.xml\"/>\n"
    "</state>\n"
    "</stategraph>\n";

TEST(Xml, ReadsAStateGraph) {
    const Walk run = Parse(kStateGraph);
    EXPECT_TRUE(run.result.ok);
    const Events expected = {
        "doc stategraph", "start stategraph",
        "start state", "attr name=OnBoard", "attr default=Riding",
        "start state", "attr name=Riding",
        "start behaviour", "attr name=Push", "start param", "attr speed=1.5", "attr boost=0", "end param",
        "end behaviour",
        "start transition", "attr target=Airborne",
        "start expression", "attr op=and",
        "start condition", "attr name=IsGrounded", "attr negate=true", "end condition",
        "end expression",
        "start hook", "attr name=PlaySound", "attr sound=land", "end hook",
        "end transition",
        "end state",
        "start include", "attr filename=state\\Airborne_$SKATER$.xml", "end include",
        "end state",
        "end stategraph", "enddoc",
    };
    EXPECT_EQ(run.events, expected);
}

TEST(Xml, ACameraGraphWithTextValues) {
    const Walk run = Parse(
        "<cameragraph version='2'>\n"
        "  <camera name='Follow'><fov>55.0</fov><offset x='0' y='1.2' z='-3.5'/></camera>\n"
        "  <camera name='Replay'><![CDATA[track=1;ease=0.25]]></camera>\n"
        "</cameragraph>");
    EXPECT_TRUE(run.result.ok);
    EXPECT_EQ(run.events, (Events{"doc cameragraph", "start cameragraph", "attr version=2", "start camera",
                                  "attr name=Follow", "start fov", "text 55.0|<", "end fov", "start offset",
                                  "attr x=0", "attr y=1.2", "attr z=-3.5", "end offset", "end camera",
                                  "start camera", "attr name=Replay", "cdata track=1;ease=0.25", "end camera",
                                  "end cameragraph", "enddoc"}));
}

// Every cut of a real document, and random damage to it, ends cleanly inside the buffer.
TEST(Xml, TruncatedAndDamagedDocumentsNeverReadPastTheirEnd) {
    const std::string full = kStateGraph;
    for (size_t n = 0; n < full.size(); ++n) {
        const Walk run = Parse(full.substr(0, n));
        EXPECT_LE(run.result.offset, n);
        // Only the empty text and cuts after the closing tag are whole documents.
        EXPECT_EQ(run.result.ok, n == 0 || n >= full.size() - 1) << n;
    }
    std::mt19937 rng(7);
    const char damage[] = "<>/='\"!-[]? \0";
    for (int i = 0; i < 2000; ++i) {
        std::string s = full;
        for (int k = 0; k < 3; ++k) s[rng() % s.size()] = damage[rng() % (sizeof damage - 1)];
        s = s.substr(0, std::strlen(s.c_str()));
        const Walk run = Parse(s);
        EXPECT_LE(run.result.offset, s.size());
    }
}

}  // namespace
