#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

namespace ovotest {
namespace {

using StringTest = OvoRuntimeTest;

TEST_F(StringTest, BuffersTakeTheirCapacityFromTheRoundedBlock) {
    QeStringC s("hello");
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.GetCapacity(), 7) << "a 16-byte block";
    const int32_t blocks = gpNonGCPoolManager->GetItemsAllocated();
    EXPECT_TRUE(s.Append("abc"));
    EXPECT_EQ(s.GetCapacity(), 11) << "8 bytes ask for 9, a 20-byte block";
    EXPECT_EQ(gpNonGCPoolManager->GetItemsAllocated(), blocks);
    EXPECT_STREQ(s.c_str(), "helloabc");
    EXPECT_TRUE(QeStringC().IsEmpty());
    EXPECT_TRUE(QeStringC("").IsEmpty());
    EXPECT_EQ(QeStringC(20).GetCapacity() >= 20, true);
    EXPECT_STREQ(QeStringC('z', 3).c_str(), "zzz");
}

TEST_F(StringTest, CopiesShareAndEditsCopy) {
    QeStringC a("text");
    QeStringC b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetShareCount(), 2);
    b.Append("!");
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_STREQ(a.c_str(), "text");
    EXPECT_STREQ(b.c_str(), "text!");
    QeStringC empty;
    empty.Append(a);
    EXPECT_EQ(empty.GetData(), a.GetData()) << "appending to an empty string shares";
    EXPECT_EQ(a.GetShareCount(), 2);
    QeStringC& alias = a;
    a = alias;
    EXPECT_STREQ(a.c_str(), "text") << "assignment to itself keeps the text";
    a.Append(a.c_str() + 2);
    EXPECT_STREQ(a.c_str(), "textxt") << "appending its own text";
}

TEST_F(StringTest, AFullShareCountMakesAPrivateCopy) {
    QeStringC original("busy");
    std::vector<QeStringC> copies(65534, original);
    EXPECT_EQ(original.GetShareCount(), 65535);
    QeStringC one_more(original);
    EXPECT_NE(one_more.GetData(), original.GetData());
    EXPECT_STREQ(one_more.c_str(), "busy");
    EXPECT_EQ(original.GetShareCount(), 65535);
}

TEST_F(StringTest, EditsPastTheLengthLimitAreRefused) {
    QeStringC s('a', 65535);
    ASSERT_EQ(s.GetLength(), 65535);
    EXPECT_FALSE(s.Append("b"));
    EXPECT_EQ(s.GetLength(), 65535);
    QeStringC t("x");
    const std::string big(65536, 'c');
    EXPECT_FALSE(t.Append(big.c_str()));
    EXPECT_STREQ(t.c_str(), "x") << "a refused edit keeps the old text";
    QeStringC u;
    EXPECT_FALSE(u.Append(big.c_str()));
    EXPECT_TRUE(u.IsEmpty());
    EXPECT_FALSE(u.Format("%s", big.c_str()));
}

TEST_F(StringTest, FormatUsesTheFormattersLengthAndGrows) {
    QeStringC s;
    const std::string long_text(1000, 'q');
    EXPECT_TRUE(s.Format("<%s>", long_text.c_str()));
    EXPECT_EQ(s.GetLength(), 1002);
    EXPECT_EQ(std::string(s.c_str()), "<" + long_text + ">");
    EXPECT_TRUE(s.Format("%d-%s", 12, "ab"));
    EXPECT_STREQ(s.c_str(), "12-ab");
}

TEST_F(StringTest, DeleteCases) {
    struct Case {
        const char* text;
        int start, count;
        const char* result;
    };
    for (const Case c : {Case{"hello", 2, 0, ""}, {"hello", 1, 2, "hlo"}, {"hello", 0, 2, "llo"}, {"hello", 3, 9, "hel"},
                         {"hello", -2, 3, "ello"}, {"hello", -3, 3, ""}, {"hello", 7, 1, "hello"}}) {
        QeStringC s(c.text);
        QeStringC shared(s);
        EXPECT_EQ(s.Delete(c.start, c.count), int(std::strlen(c.result))) << c.start << "," << c.count;
        EXPECT_STREQ(s.c_str(), c.result) << c.start << "," << c.count;
        EXPECT_STREQ(shared.c_str(), c.text) << "the other handle keeps its text";
    }
}

TEST_F(StringTest, ExtractionAndSearch) {
    const QeStringC ten("0123456789");
    EXPECT_STREQ(ten.Mid(-2, 5).c_str(), "012");
    EXPECT_STREQ(ten.Mid(4, 3).c_str(), "456");
    EXPECT_STREQ(ten.Mid(8, 9).c_str(), "89");
    EXPECT_STREQ(ten.Mid(10, 2).c_str(), "");
    EXPECT_STREQ(ten.Mid(7).c_str(), "789");
    EXPECT_EQ(ten.Mid(0).GetData(), ten.GetData());
    EXPECT_STREQ(ten.Left(3).c_str(), "012");
    EXPECT_EQ(ten.Left(30).GetData(), ten.GetData());
    EXPECT_TRUE(ten.Left(0).IsEmpty());
    const QeStringC abab("abcabcab");
    struct Find {
        const char* pattern;
        int start, first, last;
    };
    for (const Find f : {Find{"ab", 0, 0, 0}, {"ab", 1, 3, 0}, {"ab", 7, -1, 6}, {"cab", 3, 5, 2}, {"zz", 0, -1, -1}}) {
        EXPECT_EQ(abab.Find(f.pattern, f.start), f.first) << f.pattern << "@" << f.start;
        EXPECT_EQ(abab.LastIndexOf(f.pattern, f.start), f.last) << f.pattern << "@" << f.start;
    }
    EXPECT_EQ(abab.Find('c', 3), 5);
    EXPECT_EQ(abab.Find('c', 8), -1);
    EXPECT_EQ(abab.LastIndexOf("ab", 100), 6);
    QeStringC s("name.SWF");
    EXPECT_TRUE(s.EndWithRemoveIgnoreCase(".swf"));
    EXPECT_STREQ(s.c_str(), "name");
    EXPECT_FALSE(s.EndWithRemove("x"));
    QeStringC t("trail  \t");
    t.TrimRight(" \t");
    EXPECT_STREQ(t.c_str(), "trail");
    QeStringC m("MiXeD");
    m.MakeLower();
    EXPECT_STREQ(m.c_str(), "mixed");
    EXPECT_STREQ(("pre" + QeStringC("fix")).c_str(), "prefix");
}

TEST_F(StringTest, HashFoldsCaseAndNeverReadsZero) {
    EXPECT_EQ(QeStringC::CalculateHashValue("_X"), QeStringC::CalculateHashValue("_x"));
    EXPECT_NE(QeStringC::CalculateHashValue("_x"), QeStringC::CalculateHashValue("_y"));
    EXPECT_EQ(QeStringC::CalculateHashValue("dkis"), 0x4567) << "a text whose hash is 0 reads as 0x4567";
    QeStringC a("onLoad");
    QeStringC b("ONLOAD");
    a.UpdateHashValue();
    b.UpdateHashValue();
    EXPECT_TRUE(a.EqualNoCaseHash(b));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.EqualNoCase(b));
    a.Append("x");
    EXPECT_EQ(a.GetHashValue(), 0) << "an edit forgets the hash";
}

TEST_F(StringTest, Utf8IsCountedByCharacters) {
    // "é" and "ü" take two bytes each.
    const QeStringC s("\xC3\xA9t\xC3\xA9 \xC3\xBC" "ber");
    EXPECT_EQ(s.UTF8_Size(), 8);
    EXPECT_EQ(s.UTF8_Find("ber", 0), 5);
    EXPECT_EQ(s.UTF8_Find("ber", 3), 5) << "two-byte characters before the start still count once";
    EXPECT_EQ(s.UTF8_Find("t", 2), -1);
    EXPECT_EQ(s.UTF8_Find("x", 0), -1);
    EXPECT_EQ(s.UTF8_Find("b", 20), -1);
    EXPECT_STREQ(s.UTF8_Mid(4).c_str(), "\xC3\xBC" "ber");
    EXPECT_STREQ(s.UTF8_Mid(2, 2).c_str(), "\xC3\xA9 ");
    EXPECT_STREQ(s.UTF8_Mid(-1, 3).c_str(), "\xC3\xA9t\xC3\xA9 ");
    EXPECT_STREQ(s.UTF8_Mid(6, 10).c_str(), "er");
    EXPECT_TRUE(s.UTF8_Mid(20, 1).IsEmpty());
    EXPECT_EQ(QeStringC::UTF8_GetBuffer(s.c_str(), 10), nullptr);
    QeStringC up(s);
    up.UTF8_MakeUpper();
    EXPECT_STREQ(up.c_str(), "\xC3\x89T\xC3\x89 \xC3\x9C" "BER");
    up.UTF8_MakeLower();
    EXPECT_STREQ(up.c_str(), s.c_str());
    QeStringC keep("\xC3\x97\xC3\xB7\xC3\x9F");  // times, divide and sharp s keep their case
    keep.UTF8_MakeUpper();
    EXPECT_STREQ(keep.c_str(), "\xC3\x97\xC3\xB7\xC3\x9F");
    QeStringC one;
    EXPECT_TRUE(one.UTF8_Initialize(0x20AC));
    EXPECT_STREQ(one.c_str(), "\xE2\x82\xAC");
    QeStringC part;
    part.UTF8_Append(s.c_str(), 3);
    EXPECT_STREQ(part.c_str(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(StringTest, Utf8ReadsStopAtTheTerminator) {
    const char truncated[] = "a\xE2\x82";  // a three-byte lead with one continuation, then the end
    EXPECT_EQ(QeStringC::UTF8_GetSize(truncated), 2);
    uint32_t c = 0;
    const char* next = QeStringC::UTF8_ReadCharacter(truncated + 1, &c);
    EXPECT_EQ(next, truncated + 3) << "the read ends at the terminator, not past it";
    EXPECT_EQ(QeStringC::UTF8_GetBuffer(truncated, 3), nullptr);
    const char lone[] = "\xF0";
    EXPECT_EQ(QeStringC::UTF8_GetSize(lone), 1);
}

TEST_F(StringTest, InterningCountsItsUsers) {
    OvoString* a = StringPool::GetFromPool("gotoAndPlay");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getGCRoot(), 1u);
    EXPECT_EQ(a->getRefCount(), 1u);
    OvoString* b = StringPool::GetFromPool("gotoAndPlay");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getGCRoot(), 2u);
    EXPECT_NE(StringPool::GetFromPool("GOTOANDPLAY"), a) << "interning matches exact text";
    StringPool::RemoveFromPool(a);
    EXPECT_EQ(a->getGCRoot(), 1u);
    StringPool::RemoveFromPool(a);
    Flush();
    OvoString* again = StringPool::GetFromPool("gotoAndPlay");
    EXPECT_EQ(again->getGCRoot(), 1u) << "the entry was unlinked and made anew";
    again->setGCRoot(63);
    StringPool::RemoveFromPool(again);
    EXPECT_EQ(again->getGCRoot(), 63u) << "63 pins an interned string";
}

TEST_F(StringTest, FreeStringValuesKeepOnlySmallBuffers) {
    OvoString* big = OvoString::Create(std::string(40, 'b').c_str());
    OvoString* small = OvoString::Create("twelve bytes");
    ASSERT_GT(big->str.GetCapacity(), OvoString::kKeepCapacity);
    ASSERT_LE(small->str.GetCapacity(), OvoString::kKeepCapacity);
    Flush();
    EXPECT_TRUE(big->str.IsEmpty()) << "a large buffer goes with the value";
    EXPECT_STREQ(small->str.c_str(), "twelve bytes") << "a small one waits for reuse";
    OvoString* reused = OvoString::Create("new");
    EXPECT_TRUE(reused == small || reused == big);
    EXPECT_STREQ(reused->str.c_str(), "new");
    EXPECT_TRUE(OvoString::Create()->str.IsEmpty());
}

TEST_F(StringTest, VocabularyTextsAndLengths) {
    struct Case {
        StringCode code;
        int value;
        const char* text;
    };
    for (const Case c : {Case{SC___proto__, 0, "__proto__"}, {SC__alpha, 1, "_alpha"}, {SC_Array, 31, "array"},
                         {SC_onMouseWheel, 63, "onMouseWheel"}, {SC_XML, 85, "XML"}, {SC__z, 90, "_z"},
                         {SC_BlendNormal, 92, "normal"}, {SC_BlendHardlight, 105, "hardlight"}}) {
        EXPECT_EQ(int(c.code), c.value);
        const QeStringC* s = StringPool::GetString(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->c_str(), c.text);
    }
    EXPECT_EQ(StringPool::GetString(SC___proto__)->GetLength(), 9);
    for (int i = SC_FIRST; i < SC_LAST; ++i) {
        const QeStringC* s = StringPool::GetString(StringCode(i));
        EXPECT_EQ(s->GetLength(), int(std::strlen(s->c_str()))) << i;
        EXPECT_GT(s->GetLength(), 0) << i;
    }
    EXPECT_EQ(StringPool::GetString(SC_LAST), nullptr);
    QeStringC copy(*StringPool::GetString(SC_onLoad));
    copy.Append("ed");
    EXPECT_STREQ(StringPool::GetString(SC_onLoad)->c_str(), "onLoad") << "a constant is never edited in place";
    EXPECT_STREQ(copy.c_str(), "onLoaded");
}

}  // namespace
}  // namespace ovotest
