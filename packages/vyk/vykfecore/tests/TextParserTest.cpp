// The text parser's reading rules and the credits list built with it, from texts in memory and
// from the demo disc's credits source.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vykfecore/CreditsManager.h"
#include "vykfecore/TextParser.h"

namespace {

using Vyk::cTextParser;
using Vyk::FE::cCreditsManager;

// The parser keeps a pointer to the text: each test's text outlives its parser.
cTextParser Parser(const char* text) {
    cTextParser p;
    p.Init(text, int32_t(std::strlen(text)));
    return p;
}

TEST(TextParser, CarriageReturnsAreSkippedAndEachLineCountedOnce) {
    for (const std::string& text : {std::string("one\r\ntwo\r\nthree"), std::string("one\ntwo\nthree")}) {
        cTextParser p;
        p.Init(text.data(), int32_t(text.size()));
        EXPECT_STREQ(p.GetToken(""), "one");
        EXPECT_STREQ(p.GetToken(""), "two");
        EXPECT_STREQ(p.GetToken(""), "three");
        EXPECT_EQ(p.curLineNum, 2);
        EXPECT_TRUE(p.isEOF);
        EXPECT_EQ(p.curChar, 0);
    }
}

TEST(TextParser, TokensStopAtTheirStopsWhileQuotedTextsRunToTheQuote) {
    cTextParser p = Parser(" \"a, (b) c\"  a,b(c)d;e");
    EXPECT_STREQ(p.GetTokenStripQuotes(), "a, (b) c");
    EXPECT_STREQ(p.GetToken(""), "a");
    EXPECT_EQ(p.curChar, ',') << "the stop is not read";
    p.readByte();
    EXPECT_STREQ(p.GetToken(""), "b");
    p.readByte();
    EXPECT_STREQ(p.GetToken(";"), "c") << "nothing is read past ')'";
    EXPECT_EQ(p.curChar, ')');
    p.readByte();
    EXPECT_STREQ(p.GetToken(";"), "d");
    p.readByte();
    EXPECT_STREQ(p.GetToken(nullptr), "e");
}

TEST(TextParser, NumbersReadAsZeroWhenTheTokenHasNone) {
    struct Case {
        const char* text;
        int32_t integer;
        float number;
    };
    const Case cases[] = {{"42", 42, 42.0f}, {"-7", -7, -7.0f}, {"2.5", 2, 2.5f}, {"abc", 0, 0.0f},
                          {"", 0, 0.0f},     {"nan", 0, 0.0f},  {"99999999999", 0, 99999999999.0f}};
    for (const Case& c : cases) {
        cTextParser a = Parser(c.text);
        EXPECT_EQ(a.GetInteger(""), c.integer) << c.text;
        cTextParser b = Parser(c.text);
        EXPECT_EQ(b.GetFloat(""), c.number) << c.text;
    }
}

TEST(TextParser, ALongTokenIsCutAndItsRestSkipped) {
    const std::string text = std::string(300, 'x') + " next \"" + std::string(400, 'q') + "\" after";
    cTextParser p = Parser(text.c_str());
    EXPECT_EQ(std::string(p.GetToken("")), std::string(cTextParser::kMaxToken, 'x'));
    EXPECT_STREQ(p.GetToken(""), "next");
    EXPECT_EQ(std::string(p.GetTokenStripQuotes()), std::string(cTextParser::kMaxToken, 'q'));
    EXPECT_STREQ(p.GetToken(""), "after");
}

TEST(TextParser, LinesAndTokensAreSkipped) {
    cTextParser p = Parser("skip this line\n  abc def\nlast");
    p.SkipLine();
    EXPECT_EQ(p.curChar, ' ');
    p.SkipToken("abc", false);
    EXPECT_STREQ(p.GetToken(""), "def");
    p.SkipLine();
    EXPECT_STREQ(p.GetToken(""), "last");
    p.SkipLine();
    EXPECT_TRUE(p.isEOF);
    EXPECT_FALSE(cTextParser::IsCharInString('a', nullptr));
    EXPECT_TRUE(cTextParser::IsCharInString('b', "abc"));
    cTextParser empty = Parser("");
    EXPECT_TRUE(empty.isEOF);
    EXPECT_STREQ(empty.GetToken(""), "");
    EXPECT_STREQ(empty.GetTokenStripQuotes(), "");
}

TEST(Credits, SettingsThenLinesWithEmptyAndUnknownFontLinesDropped) {
    const std::string text =
        "0 720 0 -2000\r\n1.5 6.0 0.5\r\n"
        "2 40 1.25 \"CORVALO\"\r\n"
        "1 30 1.0 \"\"\r\n"
        "7 30 1.0 \"no such font\"\r\n"
        "3 24 1.0 \"Programming, (and) more\"\r\n"
        "0 20 2 \"last, no line feed\"";
    cCreditsManager credits;
    credits.ParseCreditEntries(text.data(), int32_t(text.size()));
    EXPECT_EQ(credits.m_aStartEndPoints[1], 720);
    EXPECT_EQ(credits.m_aStartEndPoints[3], -2000);
    EXPECT_EQ(credits.m_aCreditSpeeds[0], 1.5f);
    EXPECT_EQ(credits.m_aCreditSpeeds[2], 0.5f);
    ASSERT_EQ(credits.m_vData.size(), 3u);
    EXPECT_STREQ(credits.m_vData[0]->m_strText, "CORVALO");
    EXPECT_STREQ(credits.m_vData[0]->m_strFont, "Flood Std");
    EXPECT_EQ(credits.m_vData[0]->m_nFontSize, 40);
    EXPECT_EQ(credits.m_vData[0]->m_fLineSpacing, 1.25f);
    EXPECT_STREQ(credits.m_vData[1]->m_strText, "Programming, (and) more");
    EXPECT_STREQ(credits.m_vData[1]->m_strFont, "Tempo Std Heavy Condensed");
    EXPECT_STREQ(credits.m_vData[2]->m_strText, "last, no line feed");
    EXPECT_EQ(credits.m_vData[2]->m_nLineOffset, 0);
    EXPECT_EQ(credits.GetDroppedLines(), 1u);
    credits.CleanCreditEntryVector();
    EXPECT_TRUE(credits.m_vData.empty());
}

TEST(Credits, NothingOrTrailingSpaceAddsNoLine) {
    for (const std::string& text : {std::string(), std::string("1 2 3 4 1 2 3\n\n  \n\t"), std::string("1 2")}) {
        cCreditsManager credits;
        credits.ParseCreditEntries(text.data(), int32_t(text.size()));
        EXPECT_TRUE(credits.m_vData.empty()) << text;
    }
    cCreditsManager none;
    none.ParseCreditEntries(nullptr, 0);
    EXPECT_EQ(none.m_aStartEndPoints[0], 0);
    EXPECT_EQ(none.m_aCreditSpeeds[0], 0.0f);
}

TEST(Credits, TheDemoDiscsCreditsParseWhole) {
    std::ifstream in(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/data/fe/credits/credits.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    cCreditsManager credits;
    credits.ParseCreditEntries(text.data(), int32_t(text.size()));
    EXPECT_GE(credits.m_vData.size(), 10u);
    EXPECT_EQ(credits.GetDroppedLines(), 0u);
    EXPECT_GT(credits.m_aCreditSpeeds[1], 0.0f);
}

}  // namespace
