#include <gtest/gtest.h>

#include "jobs/Job.h"

namespace {

using namespace Qe::Jobs;

void NoWork(uint32_t, uint32_t, uint32_t, uint32_t) {}

TEST(JobEntryPoint, NamesKeepAtMostFifteenCharacters) {
    struct Case {
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"Coilpack", "Coilpack"},
        {"twenty characters!!!", "twenty characte"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        EntryPoint e;
        e.SetName("previous name");
        e.SetName(c.name);
        EXPECT_STREQ(e.mName, c.stored);
    }
}

TEST(JobEntryPoint, DefaultsAndSettingsReset) {
    EntryPoint e(&NoWork);
    EXPECT_EQ(e.mLocalJob, &NoWork);
    EXPECT_EQ(e.mPriority, uint32_t(JOB_PRIORITY_MEDIUM));
    EXPECT_EQ(e.mAffinity, uint32_t(JOB_AFFINITY_ANY));
    EXPECT_EQ(e.mCodeRecycle, CODE_RECYCLE_ON);
    e.SetPriority(JOB_PRIORITY_HIGH);
    e.SetAffinity(JOB_AFFINITY_0);
    e.SetName("x");
    e.SetDefaultSettings();
    EXPECT_EQ(e.mPriority, uint32_t(JOB_PRIORITY_MEDIUM));
    EXPECT_EQ(e.mAffinity, uint32_t(JOB_AFFINITY_ANY));
    EXPECT_STREQ(e.mName, "");
    EXPECT_EQ(e.mLocalJob, nullptr);
}

}  // namespace
