#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/TestPlatform.h"
#include "tools/cli/Subcommands.h"
#include "tools/xml/XmlTool.h"

namespace {

struct Output {
    int code;
    std::string out, err;
};

std::string Drain(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
    return s;
}

Output Events(const std::string& document) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = corvalo::tools::PrintXmlEvents(document, "doc.xml", out, err);
    return Output{code, Drain(out), Drain(err)};
}

TEST(XmlTool, PrintsOneEventPerLine) {
    const Output o = Events("<?xml version='1.0'?>\n<state name=\"Root\">\n  <param speed='1.5' note='a\tb'/>\n"
                            "  line one\nline two\n<![CDATA[<raw>]]></state>\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out,
              "start state\nattr name=Root\nstart param\nattr speed=1.5\nattr note=a\\tb\nend param\n"
              "text line one\\nline two\\n\ntext <raw>\nend state\n");
    EXPECT_EQ(o.err, "");
}

TEST(XmlTool, AMalformedDocumentGivesItsLineAndColumn) {
    const Output o = Events("<a>\n  <b>\n  </c>\n</a>\n");
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "start a\nstart b\n");  // the events before the failure still print
    EXPECT_EQ(o.err, "corvalo-tool xml: doc.xml:3:3: malformed document\n");

    EXPECT_EQ(Events("<a>\n<b x='1>\n</a>").err, "corvalo-tool xml: doc.xml:2:1: malformed document\n");
    EXPECT_EQ(Events("<a>").err, "corvalo-tool xml: doc.xml:1:4: malformed document\n");
    EXPECT_EQ(Events(std::string("<a>x\0</a>", 9)).err, "corvalo-tool xml: doc.xml:1:5: NUL byte in the document\n");
    EXPECT_EQ(Events(std::string("<a/>\n\0", 6)).err, "corvalo-tool xml: doc.xml:2:1: NUL byte in the document\n");
}

TEST(XmlTool, RunsAsASubcommandOverAFile) {
    const std::string good = corvalo::test::WriteDiscFile("xml/good.xml", "<a/>").string();
    const std::string bad = corvalo::test::WriteDiscFile("xml/bad.xml", "<a>").string();
    const char* ok[] = {"corvalo-tool", "xml", "events", good.c_str()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(corvalo::tools::RunTool(4, ok), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "start a\nend a\n");
    const char* malformed[] = {"corvalo-tool", "xml", "events", bad.c_str()};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(corvalo::tools::RunTool(4, malformed), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "start a\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "corvalo-tool xml: " + bad + ":1:4: malformed document\n");
    const std::string missing = (corvalo::test::DiscPath() / "xml/missing.xml").string();
    const char* absent[] = {"corvalo-tool", "xml", "events", missing.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, absent), 1);
    const char* usage[] = {"corvalo-tool", "xml", "list", good.c_str()};
    EXPECT_EQ(corvalo::tools::RunTool(4, usage), 2);
}

}  // namespace
