#include "ztcore/PooledString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/CountingAllocator.h"
#include "thread/Thread.h"
#include "ztcore/StringHash.h"

namespace {

using Util::PooledString;
using Util::SharedString;

// Two texts whose stringhash32 is the same (0x4ABBC24C).
constexpr const char* kCollisionA = "name_56168";
constexpr const char* kCollisionB = "name_133809";

bool IsPooled(const char* text) {
    const uint32_t n = uint32_t(std::strlen(text));
    return PooledString::GetStrings().Find(text, n, stringhash32(text, n)) != nullptr;
}

TEST(PooledString, EqualTextsShareOneRecordUntilTheLastCopyGoes) {
    corvalo::test::CountingAllocator counting;
    corvalo::test::ScopedDefaultAllocator scope(&counting);
    const uint32_t before = PooledString::GetStrings().Size();
    {
        PooledString a("ShareMe");
        PooledString b("ShareMe");
        PooledString c(a);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.c_str(), b.c_str());  // the same interned copy
        EXPECT_EQ(counting.mAllocs, 1);
        EXPECT_STREQ(counting.mLastName, "PooledString");
        EXPECT_EQ(a.GetHash(), stringhash32("ShareMe"));
        EXPECT_EQ(a.GetLength(), 7u);
        EXPECT_EQ(PooledString::GetStrings().Size(), before + 1);
        EXPECT_TRUE(IsPooled("ShareMe"));
    }
    EXPECT_FALSE(IsPooled("ShareMe"));
    EXPECT_EQ(counting.mFrees, 1);
    EXPECT_EQ(PooledString::GetStrings().Size(), before);

    PooledString again("ShareMe");  // a new record
    EXPECT_EQ(counting.mAllocs, 2);
    EXPECT_STREQ(again.c_str(), "ShareMe");
}

TEST(PooledString, DifferentTextsWithTheSameHashStayDifferent) {
    ASSERT_EQ(stringhash32(kCollisionA), stringhash32(kCollisionB));
    PooledString a(kCollisionA);
    PooledString b(kCollisionB);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a.c_str(), kCollisionA);
    EXPECT_STREQ(b.c_str(), kCollisionB);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_NE(a < b, b < a);  // still strictly ordered

    // Dropping one leaves the other pooled and findable.
    a = PooledString();
    EXPECT_FALSE(IsPooled(kCollisionA));
    EXPECT_TRUE(IsPooled(kCollisionB));
    EXPECT_EQ(PooledString(kCollisionB), b);
}

TEST(PooledString, EmptyAndNullTextsAreTheEmptyString) {
    corvalo::test::CountingAllocator counting;
    corvalo::test::ScopedDefaultAllocator scope(&counting);
    const PooledString cases[] = {PooledString(), PooledString(nullptr), PooledString(""), PooledString("abc", 0)};
    for (const PooledString& s : cases) {
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.GetHash(), 0u);
    }
    EXPECT_EQ(counting.mAllocs, 0);
    EXPECT_EQ(PooledString::GetString("abc", 0), nullptr);
}

TEST(PooledString, LengthConstructorInternsOnlyThoseCharacters) {
    PooledString whole("prefix");
    PooledString part("prefix_and_more", 6);
    EXPECT_EQ(whole, part);
    EXPECT_STREQ(part.c_str(), "prefix");
}

TEST(PooledString, AssignmentMovesTheReference) {
    PooledString a("AssignA");
    PooledString b("AssignB");
    b = a;
    EXPECT_FALSE(IsPooled("AssignB"));
    EXPECT_EQ(b, a);
    PooledString& same = b;
    b = same;  // self-assignment keeps the record
    EXPECT_TRUE(IsPooled("AssignA"));
    a = PooledString();
    b = PooledString();
    EXPECT_FALSE(IsPooled("AssignA"));
}

TEST(PooledString, RecordsGoBackToTheAllocatorTheyCameFrom) {
    corvalo::test::CountingAllocator first;
    PooledString s;
    {
        corvalo::test::ScopedDefaultAllocator scope(&first);
        s = PooledString("FromFirst");
    }
    s = PooledString();
    EXPECT_EQ(first.mAllocs, 1);
    EXPECT_EQ(first.mFrees, 1);
}

TEST(PooledString, NoMemoryGivesTheEmptyString) {
    corvalo::test::CountingAllocator refusing;
    refusing.mbRefuse = true;
    corvalo::test::ScopedDefaultAllocator scope(&refusing);
    PooledString s("NeverStored");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(IsPooled("NeverStored"));
}

TEST(PooledString, GetStringPoolsWithoutAReferenceAndRmvStringTakesItOut) {
    corvalo::test::CountingAllocator counting;
    corvalo::test::ScopedDefaultAllocator scope(&counting);
    SharedString* r = PooledString::GetString("Unreferenced", 12);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mRefCount.GetValue(), 0);
    EXPECT_EQ(PooledString::GetString("Unreferenced", 12), r);
    {
        PooledString s("Unreferenced");  // takes the pooled record
        EXPECT_EQ(s.c_str(), r->mString);
        EXPECT_EQ(r->mRefCount.GetValue(), 1);
    }
    EXPECT_FALSE(IsPooled("Unreferenced"));
    EXPECT_EQ(counting.mFrees, 1);

    SharedString* orphan = PooledString::GetString("Orphan", 6);
    EXPECT_TRUE(PooledString::RmvString(orphan));
    EXPECT_FALSE(PooledString::RmvString(orphan));
    counting.Free(orphan, 0);  // nothing refers to it any more
}

int32_t InternAndDropRepeatedly(void*) {
    for (int i = 0; i < 3000; ++i) {
        PooledString a("Contended");
        PooledString b(a);
        if (std::strcmp(b.c_str(), "Contended") != 0) return 1;
    }
    return 0;
}

// Two threads creating and dropping the last reference of one text at once: a lookup must never
// hand out a record that a last release is freeing (the sanitizer build checks the memory).
TEST(PooledString, ConcurrentInternAndReleaseOfOneText) {
    Qe::Thread::Thread first, second;
    ASSERT_NE(first.Begin(InternAndDropRepeatedly), Qe::Thread::kThreadIdInvalid);
    ASSERT_NE(second.Begin(InternAndDropRepeatedly), Qe::Thread::kThreadIdInvalid);
    int32_t r1 = -1, r2 = -1;
    first.WaitForEnd(Qe::Thread::kTimeoutNone, &r1);
    second.WaitForEnd(Qe::Thread::kTimeoutNone, &r2);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_FALSE(IsPooled("Contended"));
}

}  // namespace
