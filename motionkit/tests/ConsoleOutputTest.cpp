#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "motionkit/cleanupObject.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmInterface.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/persistContainers.h"
#include "motionkit/stringToIntMap.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using namespace RuRode;
using Msg = consoleExceptionUtil::consoleMsgClass;

std::string gOut;
int Capture(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gOut += buffer;
    return 0;
}

class KitMessages : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ikPrintF;
        ikPrintF = &Capture;
        gOut.clear();
    }
    void TearDown() override {
        ikPrintF = saved;
        consoleExceptionUtil::setVerbose(0);
        consoleExceptionUtil::prolix = false;
    }
    printFunction saved;
};

TEST_F(KitMessages, InformationNeedsVerbosityAndThePrefixNeedsProlix) {
    struct Case {
        int32_t verbose;
        bool prolix;
        const char* expected;
    } cases[] = {
        {0, false, ""},
        {2, false, "hello 7\n"},
        {2, true, "RuRode: hello 7\n"},
        {-1, false, "RuRode: hello 7\n"},
    };
    for (const Case& c : cases) {
        gOut.clear();
        consoleExceptionUtil::setVerbose(c.verbose);
        consoleExceptionUtil::prolix = c.prolix;
        {
            Msg msg(false, false, __FILE__, __LINE__);
            msg("hello %d", 7);
        }
        EXPECT_EQ(gOut, c.expected) << "verbose " << c.verbose;
        EXPECT_EQ(consoleExceptionUtil::getVerbose(), c.verbose);
    }
}

TEST_F(KitMessages, WarningsPrintWithThePrefixAndRestoreTheVerbosity) {
    {
        Msg msg(false, true, __FILE__, __LINE__);
        msg("careful");
        EXPECT_EQ(consoleExceptionUtil::getVerbose(), -1);
    }
    EXPECT_EQ(gOut, "RuRode: careful\n");
    EXPECT_EQ(consoleExceptionUtil::getVerbose(), 0);
}

TEST_F(KitMessages, LongMessagesAreCutToTheBuffer) {
    std::string longText(3000, 'x');
    consoleExceptionUtil::setVerbose(2);
    {
        Msg msg(false, false, __FILE__, __LINE__);
        msg("%s", longText.c_str());
    }
    EXPECT_EQ(gOut, std::string(2047, 'x') + "\n");
}

TEST_F(KitMessages, SilentSinkDiscards) {
    consoleExceptionUtil::ignoref("Error loading %s", "buffer");
    EXPECT_EQ(gOut, "");
}

TEST(KitMessagesDeathTest, AnErrorPrintsItsMessageThenHalts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ikPrintF = &kittest::PrintToStderr;
            Msg msg(true, false, __FILE__, __LINE__);
            msg.printBacktrace(1);
            // An empty format, through a pointer that carries no format check for either compiler.
            void (Msg::*print)(const char*, ...) = &Msg::operator();
            (msg.*print)("");
        },
        ::testing::ExitedWithCode(1), "^RuRode: Machine halt.\n$");
}

TEST(KitMessagesDeathTest, OpeningTheKitTwiceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ikPrintF = &kittest::PrintToStderr;
            lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
            ikPrintF = &kittest::PrintToStderr;
            lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
        },
        ::testing::ExitedWithCode(1), "RuRode: Internal error: Heap already set\nMachine halt.\n");
}

class KitTables : public kittest::KitTest {};

TEST_F(KitTables, NamesGetIndexesInOrderAndEqualTextsAreOneName) {
    stringToIntMap table;
    char first[] = "alpha";
    char same[] = "alpha";
    EXPECT_EQ(table.add(first), 0);
    EXPECT_EQ(table.add("beta"), 1);
    EXPECT_EQ(table.add(same), 0);
    EXPECT_EQ(table.getSize(), 2);
    EXPECT_EQ(table.getIndex("gamma"), -1);
    EXPECT_EQ(table.getSize(), 2);
    EXPECT_EQ(table.find("gamma", false), -1);
    EXPECT_EQ(table.find("gamma", true), 2);
    EXPECT_STREQ(table.getName(1), "beta");
    EXPECT_EQ(table.getName(3), nullptr);
    EXPECT_EQ(table.getName(-1), nullptr);
}

TEST_F(KitTables, TypeNamesAreComposedOnceAndNest) {
    struct Case {
        const char* got;
        const char* expected;
    } cases[] = {
        {matrixDynamic<float>::getTypeNameStatic(), "matrixDynamic<float>"},
        {matrixDynamic<int>::getTypeNameStatic(), "matrixDynamic<int32>"},
        {consolePersistList<int32_t>::getTypeNameStatic(), "consolePersistList<int32>"},
        {consolePersistList<int16_t>::getTypeNameStatic(), "consolePersistList<int16>"},
        {consolePersistList<float>::getTypeNameStatic(), "consolePersistList<float>"},
        {consolePersistList<kitString>::getTypeNameStatic(), "consolePersistList<string>"},
        {consolePersistList<consolePersistList<int32_t>>::getTypeNameStatic(),
         "consolePersistList<consolePersistList<int32>>"},
        {persistPair<int32_t, float>::getTypeNameStatic(), "persistPair<int32:float>"},
        {consolePersistMap<kitString, int32_t>::getTypeNameStatic(), "consolePersistMap<string:int32>"},
        {consolePersistMap<kitString, kitString>::getTypeNameStatic(), "consolePersistMap<string:string>"},
        {propertyMap::getTypeNameStatic(), "propertyMap"},
        {version::getTypeNameStatic(), "version"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.got, c.expected);
    // Asking again does not append the parts again.
    EXPECT_STREQ(matrixDynamic<float>::getTypeNameStatic(), "matrixDynamic<float>");
    matrixDynamic<float> m;
    EXPECT_STREQ(m.getTypeName(), "matrixDynamic<float>");
    EXPECT_STREQ(m._r1_()->getName(), "matrixDynamic<float>");
    EXPECT_NE(m._r1_(), matrixDynamic<float>::getR2());
}

TEST_F(KitTables, RegistryFindsTypesByNameAndTheFirstDescriptorOfANameStays) {
    EXPECT_EQ(typeManager::getTypeTraits("matrixDynamic<int32>"), matrixDynamic<int>::getR2());
    EXPECT_EQ(typeManager::getTypeTraits("consolePersistMap<string:int32>"),
              (consolePersistMap<kitString, int32_t>::getR2()));
    EXPECT_EQ(typeManager::getTypeTraits("noSuchType"), nullptr);
    // A second descriptor under a known name does not replace the first.
    auto* impostor = kitNew<persistentTypeTraits<kittest::testLeaf>>("testNode");
    EXPECT_EQ(typeManager::getTypeTraits("testNode"), kittest::testNode::getR2());
    kitDelete(impostor);
}

TEST_F(KitTables, DescriptorsKnowTheirBaseTypes) {
    const typeTraitsBase* heavy = kittest::testHeavyLeaf::getR2();
    EXPECT_TRUE(heavy->isKindOf(kittest::testLeaf::getR2()));
    EXPECT_TRUE(heavy->isKindOf(persistent::getR2()));
    EXPECT_FALSE(kittest::testLeaf::getR2()->isKindOf(heavy));
    EXPECT_FALSE(heavy->isKindOf(kittest::testNode::getR2()));
}

TEST(KitReopen, ClosingFreesEveryStaticAndOpeningBuildsThemAgain) {
    kittest::Counters() = {};
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    const typeTraitsBase* first = matrixDynamic<float>::getR2();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName(), "matrixDynamic<float>");
    lmClose();
    EXPECT_EQ(kittest::Counters().outstanding, 0);
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    const typeTraitsBase* again = matrixDynamic<float>::getR2();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->getName(), "matrixDynamic<float>");
    EXPECT_EQ(typeManager::getTypeTraits("matrixDynamic<float>"), again);
    EXPECT_EQ(version::runtimeVersion, 45639u);
    lmClose();
    EXPECT_EQ(kittest::Counters().outstanding, 0);
}

}  // namespace
