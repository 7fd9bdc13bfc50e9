#include <gtest/gtest.h>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/ExportManager.h"
#include "AttribFixture.h"

namespace {

// A policy that answers nothing; only its identity matters here.
struct Inert final : Attrib::IExportPolicy {
    bool IsExported(uint64_t) override { return false; }
    void* Initialize(Attrib::Vault&, uint64_t, uint64_t, void*, uint32_t) override { return nullptr; }
    bool AnyReferences(Attrib::Vault&) override { return false; }
    bool IsReferenced(Attrib::Vault&, uint64_t, uint64_t) override { return false; }
    void PrepareToClean(Attrib::Vault&) override {}
    void Clean(Attrib::Vault&, uint64_t, uint64_t) override {}
    void PrepareToDeinitialize(Attrib::Vault&, bool) override { ++mPrepared; }
    void Deinitialize(Attrib::Vault&, uint64_t, uint64_t, bool) override {}
    int mPrepared = 0;
};

TEST(ExportManager, SealedPairsAreFoundByExactKeyAndIndex) {
    attrib_test::AttribMemory();
    const size_t before = Vyk::UserAttribBytesInUse();
    {
        Attrib::ExportManager m(3);
        Inert a, b, c, d;
        // Keys with the top bit set sort after the others: comparisons are unsigned.
        ASSERT_NE(m.AddExportPolicy(0x9000000000000000ull, &a), nullptr);
        ASSERT_NE(m.AddExportPolicy(5, &b), nullptr);
        ASSERT_NE(m.AddExportPolicy(0x7000000000000000ull, &c), nullptr);
        EXPECT_EQ(m.AddExportPolicy(1, &d), nullptr) << "past the reserve";
        m.Seal();
        EXPECT_EQ(m.Count(), 3u);
        EXPECT_EQ(m.GetExportPolicyIndex(5), 0);
        EXPECT_EQ(m.GetExportPolicyIndex(0x7000000000000000ull), 1);
        EXPECT_EQ(m.GetExportPolicyIndex(0x9000000000000000ull), 2);
        EXPECT_EQ(m.GetExportPolicy(0x9000000000000000ull), &a);
        for (uint64_t missing : {0ull, 4ull, 6ull, 0x8000000000000000ull, ~0ull}) {
            EXPECT_EQ(m.GetExportPolicy(missing), nullptr) << missing;
            EXPECT_EQ(m.GetExportPolicyIndex(missing), -1);
        }
        EXPECT_EQ(m.GetExportPolicyByIndex(1), &c);
        EXPECT_EQ(m.GetExportPolicyByIndex(3), nullptr);
        EXPECT_EQ(m.GetExportPolicyTypeByIndex(0), 5u);
        EXPECT_EQ(m.GetExportPolicyTypeByIndex(3), 0u);
        Attrib::Vault v;
        m.PrepareToDeinitialize(v, false);
        EXPECT_EQ(a.mPrepared + b.mPrepared + c.mPrepared, 3);
        EXPECT_EQ(d.mPrepared, 0);
    }
    EXPECT_EQ(Vyk::UserAttribBytesInUse(), before);
}

TEST(ExportManager, TheDatabasesManagerHoldsTheThreePoliciesInKeyOrder) {
    attrib_test::AttribMemory();
    Attrib::ExportManager* m = Attrib::Database::GetExportPolicies();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, Attrib::Database::GetExportPolicies()) << "made once";
    ASSERT_EQ(m->Count(), 3u);
    EXPECT_EQ(m->GetExportPolicyTypeByIndex(0), Attrib::kDatabaseLoadDataType);
    EXPECT_EQ(m->GetExportPolicyTypeByIndex(1), Attrib::kClassLoadDataType);
    EXPECT_EQ(m->GetExportPolicyTypeByIndex(2), Attrib::kCollectionLoadDataType);
    EXPECT_TRUE(m->GetExportPolicyByIndex(0)->IsExported(Attrib::kDatabaseLoadDataType));
    EXPECT_FALSE(m->GetExportPolicyByIndex(1)->IsExported(Attrib::kClassLoadDataType));
    EXPECT_FALSE(m->GetExportPolicyByIndex(2)->IsExported(Attrib::kCollectionLoadDataType));
}

}  // namespace
