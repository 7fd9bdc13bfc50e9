#include <gtest/gtest.h>

#include <string>

#include "ztcore/TokenFile.h"

namespace {

TEST(TokenFile, HandsOutTokensThenNull) {
    TokenFile f;
    const std::string text = "  12  abc\n";
    ASSERT_TRUE(f.Load(text.data(), uint32_t(text.size())));
    EXPECT_STREQ(f.ReadStr(), "12");
    EXPECT_STREQ(f.ReadStr(), "abc");
    EXPECT_EQ(f.ReadStr(), nullptr);
    EXPECT_EQ(f.ReadStr(), nullptr);
}

TEST(TokenFile, TokensEndAtTheTextsEndWithoutATerminator) {
    TokenFile f;
    const char text[] = {'s', 'h', 'a', 'k', 'e', '\t', '0', '.', '5'};  // no NUL, no final space
    ASSERT_TRUE(f.Load(text, sizeof text));
    EXPECT_STREQ(f.ReadStr(), "shake");
    EXPECT_STREQ(f.ReadStr(), "0.5");
    EXPECT_EQ(f.ReadStr(), nullptr);
}

TEST(TokenFile, ATokenOver255CharactersEndsTheReading) {
    TokenFile f;
    const std::string text = "ok " + std::string(255, 'a') + " " + std::string(256, 'b') + " after";
    ASSERT_TRUE(f.Load(text.data(), uint32_t(text.size())));
    EXPECT_STREQ(f.ReadStr(), "ok");
    EXPECT_EQ(std::string(f.ReadStr()), std::string(255, 'a'));
    EXPECT_EQ(f.ReadStr(), nullptr);
    EXPECT_EQ(f.ReadStr(), nullptr);  // the long token stays unread
}

TEST(TokenFile, ANulByteEndsTheText) {
    TokenFile f;
    const std::string text("one\0two", 7);
    ASSERT_TRUE(f.Load(text.data(), uint32_t(text.size())));
    EXPECT_STREQ(f.ReadStr(), "one");
    EXPECT_EQ(f.ReadStr(), nullptr);
    f.Close();
    EXPECT_EQ(f.ReadStr(), nullptr);
    ASSERT_TRUE(f.Load("", 0));
    EXPECT_EQ(f.ReadStr(), nullptr);
}

}  // namespace
