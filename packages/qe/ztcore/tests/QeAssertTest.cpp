#include "ztcore/QeAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/TestPlatform.h"

namespace {

struct Seen {
    int calls = 0;
    std::string expression, file, function, message;
    int line = 0;
};
Seen gSeen;

bool Recording(const char* expression, const char* file, int line, const char* function, const char* format,
               va_list args) {
    ++gSeen.calls;
    gSeen.expression = expression;
    gSeen.file = file;
    gSeen.line = line;
    gSeen.function = function;
    char text[128];
    std::vsnprintf(text, sizeof text, format, args);
    gSeen.message = text;
    return false;
}

// Each case starts from the library's own default and gives the test support's handler back.
class QeAssert : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen();
        mPrevious = Qe::Assert::SetFailureCallback(nullptr);
    }
    void TearDown() override { Qe::Assert::SetFailureCallback(mPrevious); }
    Qe::Assert::FailureCallback mPrevious = nullptr;
};

TEST_F(QeAssert, WithoutAHandlerFailuresReachTheEngineAssertionHandler) {
    corvalo::test::ExpectAssertions expect;
    EXPECT_TRUE(Qe::Assert::Failure("x > 0", "File.cpp", 12, "Fn", "value %d", 7));
    EXPECT_EQ(expect.count(), 1);
    EXPECT_EQ(expect.lastMessage().find("value 7") != std::string::npos, true) << expect.lastMessage();
}

TEST_F(QeAssert, AnInstalledHandlerReceivesEveryArgumentAndAnswers) {
    EXPECT_NE(Qe::Assert::SetFailureCallback(Recording), nullptr);
    corvalo::test::ExpectAssertions expect;
    EXPECT_FALSE(Qe::Assert::Failure("p != nullptr", "Thing.cpp", 99, "Load", "%s has %d", "list", 3));
    QE_ASSERT_MSG(1 + 1 == 3, "sum %d", 2);
    QE_ASSERT(2 > 1);
    EXPECT_EQ(expect.count(), 0);  // nothing reached the engine handler
#ifndef NDEBUG
    EXPECT_EQ(gSeen.calls, 2);
    EXPECT_EQ(gSeen.expression, "1 + 1 == 3");
    EXPECT_EQ(gSeen.message, "sum 2");
    EXPECT_NE(gSeen.function.find("TestBody"), std::string::npos);
#endif
    EXPECT_EQ(Qe::Assert::SetFailureCallback(nullptr), &Recording);
}

}  // namespace
