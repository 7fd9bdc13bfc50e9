#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/Host.h"
#include "ReportCapture.h"
#include "scaffold/InputMap.h"

namespace {

using namespace Vyk::Input;

using corvalo::test::Reports;

std::string Marked(const std::string& body) { return "# 1 \"t.cfg\"\n" + body; }

struct Parsed {
    Reports reports;
    cInputMapParser* parser;
    explicit Parsed(const std::string& text) : parser(new cInputMapParser(text.data(), text.size())) {}
    ~Parsed() { delete parser; }
};

// A pad whose buttons hold `values`, updated `updates` times.
cInputPad PadWith(std::vector<float> values, int updates = 1) {
    cInputPad pad;
    for (int i = 0; i < updates; ++i) pad.Update(values.data(), int(values.size()), 1);
    return pad;
}

// Compiles each name of `text` into its own action and evaluates against `pad`.
struct Compiled {
    Reports reports;
    cInputMap map;
    int errors = 0;
    Compiled(const std::string& text, const std::vector<const char*>& names) {
        map.Init(int(names.size()));
        map.LoadMapFile(text.data(), text.size());
        for (size_t i = 0; i < names.size(); ++i) map.CompileMap(int(i), names[i]);
        errors = map.Parser()->NumErrors();
        map.PurgeMapFile();
    }
};

TEST(InputMapParser, ConstantsFoldAsTheyAreParsed) {
    const struct {
        const char* text;
        const char* name;
        eNodeType root;
        float constant;  // the root's value, or the constant operand of the root
        int constantOperand;  // -1: the root is the constant
    } cases[] = {
        {"a = 1 + 2 * 3;", "a", kNodeConstant, 7, -1},
        {"a = 1 + 2 * 3; b = a * 2;", "b", kNodeConstant, 14, -1},
        {"b = button3.pressed || 1;", "b", kNodeConstant, 1, -1},
        {"c = button3 && 0;", "c", kNodeConstant, 0, -1},
        {"c = 0 && button3;", "c", kNodeConstant, 0, -1},
        {"d = 1 - button1 + 2;", "d", kNodeSub, 3, 0},
        {"e = button1 - 1 - 2;", "e", kNodeAdd, -3, 1},
        {"f = 2 / button1 * 3;", "f", kNodeDiv, 6, 0},
        {"g = button1 / 4;", "g", kNodeMul, 0.25f, 1},
        {"h = 2 > 1 ? 5 : button1;", "h", kNodeConstant, 5, -1},
        {"i = max(2, 3) + -sqrt(16) + !0;", "i", kNodeConstant, 0, -1},
        {"j = button1 || 0;", "j", kNodeButton, 0, -2},
        {"k = -+button1;", "k", kNodeNeg, 0, -2},
        {"l = --button1;", "l", kNodeNeg, 0, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p(Marked(c.text));
        EXPECT_EQ(p.parser->NumErrors(), 0) << p.reports.Text();
        const tIdentifier* ident = p.parser->LookupIdentifierName(c.name);
        ASSERT_NE(ident, nullptr);
        ASSERT_EQ(ident->Expression->Type, c.root);
        if (c.constantOperand == -1) {
            EXPECT_FLOAT_EQ(ident->Expression->Value, c.constant);
        }
        if (c.constantOperand >= 0) {
            const tParseNode* k = ident->Expression->Operand[c.constantOperand];
            ASSERT_EQ(k->Type, kNodeConstant);
            EXPECT_FLOAT_EQ(k->Value, c.constant);
        }
    }
}

TEST(InputMapParser, ErrorsNameFileAndLineAndParsingGoesOn) {
    const struct {
        const char* body;
        const char* message;
        bool statementFails = true;  // the lexer's reports still return a token
    } cases[] = {
        {"x = x + 1;", "t.cfg(1): Recursive identifier definition."},
        {"button12 = 1;", "t.cfg(1): Button name used as identifier 'button12'"},
        {"padtype = 1;", "t.cfg(1): Config name used as identifier 'padtype'"},
        {"a = 1;\na = 2;", "t.cfg(2): Duplicate identifier name 'a'"},
        {"q = 1 ++ 2;", "t.cfg(1): Operator '++' not defined."},
        {"q = button77;", "t.cfg(1): Button number out of range"},
        {"q = button923.held;", "t.cfg(1): Button number out of range"},
        {"q = button1.bogus;", "t.cfg(1): Illegal modifier on button: bogus."},
        {"q = button1.;", "t.cfg(1): Expected modifier after button."},
        {"a = 1; q = a.bogus;", "t.cfg(1): Illegal modifier on reference: bogus."},
        {"q = nope;", "t.cfg(1): Unexpected identifier: 'nope'"},
        {"q = (1;", "t.cfg(1): Expected ')' in expression"},
        {"q = max(1 2);", "t.cfg(1): Expected ',' in expression"},
        {"q = sin 2;", "t.cfg(1): Expected '(' in expression"},
        {"q = button1 ? 2;", "t.cfg(1): Expected ':' in expression"},
        {"q = ;", "t.cfg(1): Expected term in expression"},
        {"q 1;", "t.cfg(1): Expected '=' in statement."},
        {"1 = 2;", "t.cfg(1): Expected identifier in statement."},
        {"q = 1 2;", "t.cfg(1): Expected ';' to end statement."},
        {"q = 1e;", "t.cfg(1): Malformed floating point constant.", false},
        {"q = $;", "t.cfg(1): Unexpected character in input '$'"},
        {"\n\n# 7 bad\nq = 1;", "t.cfg(3): malformed pre-processor line", false},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij = 1;",
         "t.cfg(1): Identifer exceeds 64 characters."},
        {"q = 1234567890123456789012345678901234567890123456789012345678901234567890;",
         "t.cfg(1): Constant exceeds 64 characters.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Parsed p(Marked(std::string(c.body) + "\nafter = button2;\n"));
        EXPECT_NE(p.reports.Text().find(c.message), std::string::npos) << p.reports.Text();
        EXPECT_GE(p.parser->NumErrors(), 1);
        EXPECT_NE(p.parser->LookupIdentifierName("after"), nullptr) << "the next statement still parses";
        EXPECT_EQ(p.parser->LookupIdentifierName("q") == nullptr, c.statementFails)
            << "a failed statement leaves no identifier";
        int counted = 0;
        for (size_t at = p.reports.Text().find("t.cfg("); at != std::string::npos;
             at = p.reports.Text().find("t.cfg(", at + 1))
            ++counted;
        EXPECT_EQ(counted, p.parser->NumErrors()) << "every diagnostic is counted";
    }
}

TEST(InputMapParser, NamesThatOnlyLookLikeButtonsAreIdentifiers) {
    Parsed p(Marked("button12abc = 1; Button12_x = BUTTON3.HELD; arg4 = 2; last = button12abc + button12_x;\n"
                    "// a final comment without a line end"));
    EXPECT_EQ(p.parser->NumErrors(), 0) << p.reports.Text();
    EXPECT_EQ(p.parser->NumIdentifiers(), 4);
    EXPECT_EQ(cInputMapParser::LookupButtonName("button12abc"), -1);
    EXPECT_EQ(cInputMapParser::LookupButtonName("bUtToN12"), 12);
    EXPECT_EQ(cInputMapParser::LookupConfigName("config22"), 31);
    EXPECT_EQ(cInputMapParser::LookupConfigName("config23"), -1);
    EXPECT_EQ(cInputMapParser::LookupConfigName("garg3"), 8);
}

TEST(InputMapParser, PoolsAndNestingAreBoundedPerStatement) {
    std::string many = "big = button1";
    for (int i = 0; i < 2100; ++i) many += " + button1";
    std::string deep = "deep = ";
    for (int i = 0; i < 300; ++i) deep += "(";
    deep += "1";
    for (int i = 0; i < 300; ++i) deep += ")";
    std::string idents;
    for (int i = 0; i < 513; ++i) idents += "i" + std::to_string(i) + " = button1;\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {many + ";\nafter = button2;", "Out of parse nodes (2048)."},
        {deep + ";\nafter = button2;", "Expression nested too deeply (256 levels)."},
        {std::string(100000, '-') + "button1;\nafter = button2;", "Expected identifier in statement."},
        {"d = " + std::string(100000, '-') + "button1;\nafter = button2;", "Expression nested too deeply"},
        {idents + "after = button2;", "Too many identifiers (512): 'i512'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Parsed p(Marked(c.text));
        EXPECT_NE(p.reports.Text().find(c.message), std::string::npos) << p.reports.Text().substr(0, 300);
        const int used = p.parser->NumIdentifiers();
        if (used < cInputMapParser::kMaxIdentifiers) {
            EXPECT_NE(p.parser->LookupIdentifierName("after"), nullptr);
            EXPECT_EQ(p.parser->FreeNodes(), cInputMapParser::kMaxParseNodes - used) << "the failed statement gave its nodes back";
        }
    }
}

// ---- compilation and evaluation ----

eInputOpCodes OpOf(tInputOpCode w) { return eInputOpCodes(w >> 26); }

TEST(InputMapCompiler, ProgramsHaveTheirShape) {
    Compiled m(Marked("a = button3;\nb = button3.held ? 2 : 0.5;\n"), {"a", "b"});
    ASSERT_EQ(m.errors, 0) << m.reports.Text();
    const tInputOpCode* code = m.map.OpCodes();
    ASSERT_EQ(m.map.MapOffset(0), 0);
    ASSERT_EQ(m.map.MapOffset(1), 2) << "a = button3 is a move and the end";
    EXPECT_EQ(OpOf(code[0]), kInputOpCodeMove);
    EXPECT_EQ((code[0] >> 10) & 1023, uint32_t(kOperandButton + 6 * 3 + kButtonModifierDefault));
    EXPECT_EQ(OpOf(code[1]), kInputOpCodeEnd);
    const tInputOpCode* b = code + 2;
    EXPECT_EQ(m.map.OpCodeTop(), 9);
    EXPECT_EQ(m.map.OpCodeLen(), 9) << "purging shrinks to the words used";
    EXPECT_EQ(OpOf(b[0]), kInputOpCodeBranchFalse);
    EXPECT_EQ((b[0] >> 16) & 1023, uint32_t(kOperandButton + 6 * 3 + kButtonModifierHeld));
    EXPECT_EQ(b[0] & 0xFFFF, 3u);
    EXPECT_EQ(OpOf(b[1]), kInputOpCodeLoad);
    EXPECT_EQ(OpOf(b[3]), kInputOpCodeBranch);
    EXPECT_EQ(b[3] & 0xFFFF, 2u);
    EXPECT_EQ(OpOf(b[4]), kInputOpCodeLoad);
    EXPECT_EQ(OpOf(b[6]), kInputOpCodeEnd);

    cInputPad held = PadWith({0, 0, 0, 0.75f}, 4);
    cInputPad idle = PadWith({0, 0, 0, 0.25f}, 4);
    EXPECT_FLOAT_EQ(m.map.GetValue(&held, 0, 0, 0, 0, 0), 0.75f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&held, 1, 0, 0, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&idle, 1, 0, 0, 0, 0), 0.5f);
}

TEST(InputMapCompiler, ExpressionsEvaluateAgainstThePad) {
    const char* text =
        "sel = max(button1.held ? button2 : button3, 0);\n"
        "pad = padtype;\n"
        "g = garg0 + garg1 * 2 + garg3;\n"
        "p = button0;\n"
        "q = p.pressed;\n"
        "r = p.held && !button1.held;\n"
        "s = abs(button2 - button3) + floor(1.5) + minradian(7);\n"
        "t = button1.held || button4 > 0.5;\n"
        "u = atan2(button2, button3) + pow(button3, 2);\n";
    Compiled m(Marked(text), {"sel", "pad", "g", "p", "q", "r", "s", "t", "u", "missing"});
    EXPECT_EQ(m.errors, 1) << m.reports.Text();
    EXPECT_NE(m.reports.Text().find("unknown identifier 'missing'"), std::string::npos);
    // button0 held down since the pad's start: pressed on the fourth update.
    cInputPad pad = PadWith({1, 0, 0.25f, -0.5f, 0}, 4);
    const float s = 0.75f + 1.0f + 7.0f - 2.0f * 3.14159265f;
    const struct {
        int index;
        float value;
    } cases[] = {{0, 0.0f},  // button1 not held: button3 (-0.5), then max with 0
                 {1, 0.0f}, {2, 1 + 2 * 2 + 4}, {3, 1.0f}, {4, 1.0f}, {5, 1.0f}, {6, s}, {7, 0.0f},
                 {8, float(std::atan2(0.25, -0.5)) + 0.25f}, {9, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(m.map.GetValue(&pad, c.index, 1, 2, 3, 4), c.value, 1e-5) << c.index;
    const float next[5] = {1, 0, 0.25f, 0.5f, 0};
    pad.Update(next, 5, 1);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 0, 0, 0, 0, 0), 0.5f) << "button3 now positive";
    EXPECT_FALSE(m.map.GetState(&pad, 4)) << "pressed only on its update";
    EXPECT_TRUE(m.map.GetState(&pad, 3)) << "a default button reads its value";
    cInputPad empty;
    for (int i = 0; i < 10; ++i) {
        // Action 6 adds constants of its own.
        if (i != 6) {
            EXPECT_FALSE(m.map.GetState(&empty, i)) << i;
        }
    }
    cInput input(&pad, &m.map);
    EXPECT_TRUE(input.IsActive());
    EXPECT_FALSE(cInput(&empty, &m.map).IsActive());
    EXPECT_FLOAT_EQ(input.GetValue(2, 1, 0, 0, 0), 1.0f);
}

TEST(InputMapCompiler, FailuresLeaveOtherActionsWhole) {
    // A reference compiles its identifier in place: four of a 300-word part overflow the buffer.
    std::string big = "part = button1*button2*button3";
    for (int i = 0; i < 100; ++i) big += " + button1*button2*button3";
    big += ";\nbig = part + part + part + part";
    std::string temps = "temps = ";
    for (int i = 0; i < 64; ++i) temps += "button1*button2 + (";
    temps += "button3";
    for (int i = 0; i < 64; ++i) temps += ")";
    const std::string text = Marked("small = button1 + 1;\n" + big + ";\n" + temps + ";\nlast = button2;\n");
    ASSERT_EQ(cInputMapParser(text.data(), text.size()).NumErrors(), 0);
    Compiled m(text, {"small", "big", "temps", "last"});
    EXPECT_NE(m.reports.Text().find("opcode buffer overflow"), std::string::npos) << m.reports.Text();
    EXPECT_NE(m.reports.Text().find("failed to allocate temporary register"), std::string::npos);
    EXPECT_EQ(m.map.MapOffset(1), -1);
    EXPECT_EQ(m.map.MapOffset(2), -1);
    EXPECT_EQ(m.map.MapOffset(3), 4) << "no partial program was kept";
    cInputPad pad = PadWith({0, 1, 0.5f}, 4);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 0, 0, 0, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 1, 0, 0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 2, 0, 0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 3, 0, 0, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(m.map.GetValue(&pad, 99, 0, 0, 0, 0), 0.0f);
}

}  // namespace
