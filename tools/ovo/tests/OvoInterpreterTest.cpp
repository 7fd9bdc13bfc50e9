// The byte-code interpreter on assembled streams: each case is a movie whose first frame script
// is run through the interpreter, in function mode so that its result stays to be read.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoValueVector.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "tools/ovo/OvoAssembler.h"

namespace {

using corvalo::tools::ovo::BuildError;
using corvalo::tools::ovo::OvoAssembler;
using corvalo::tools::ovo::OvoFiles;

std::vector<std::string> gPrinted;
void Print(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    gPrinted.emplace_back(line);
}

// A value as the tests spell it: kind letter and text.
std::string Describe(const OvoValue* v) {
    if (!v) return "(none)";
    if (!v->getIsDefined() && v->getType() == OvoVFT_None) return "u";
    char buf[64];
    switch (v->getType()) {
    case OvoVFT_Integer: return "i:" + std::to_string(v->toInteger());
    case OvoVFT_Float:
        std::snprintf(buf, sizeof(buf), "f:%.9g", double(v->toFloat()));
        return buf;
    case OvoVFT_Boolean: return v->toBool() ? "b:true" : "b:false";
    case OvoVFT_StringValue: return "s:" + ovotest::TextOf(v);
    default: return "k" + std::to_string(v->getType()) + ":" + ovotest::TextOf(v);
    }
}

class InterpreterTest : public ovotest::OvoRuntimeTest {
protected:
    void SetUp() override {
        ovotest::OvoRuntimeTest::SetUp();
        gPrinted.clear();
        gOvoFuncs.pfnDebugPrint = Print;
        ASSERT_TRUE(gOvoActionInterpreter.initialize(gOvoInitParms));
    }
    void TearDown() override {
        Unload();
        gOvoActionInterpreter.shutdown();
        gOvoFuncs.pfnDebugPrint = nullptr;
        ovotest::OvoRuntimeTest::TearDown();
    }

    // Assembles, checks and resolves a movie; false (with the check's message) when refused.
    bool Load(const std::string& source, std::string* refusal = nullptr) {
        Unload();
        BuildError error;
        if (!OvoAssembler::Build(source, mFiles, error)) {
            ADD_FAILURE() << error.line << ": " << error.message;
            return false;
        }
        const OvoWalkResult check = OvoCheckMovie(mFiles.ovo.data(), uint32_t(mFiles.ovo.size()), mFiles.constants.data(),
                                                  uint32_t(mFiles.constants.size()));
        if (!check.ok) {
            if (refusal) *refusal = check.field;
            return false;
        }
        mSize = uint32_t(mFiles.ovo.size());
        mImage = static_cast<uint8_t*>(gOvoFuncs.pfnMemAlloc(mSize));
        mConst = static_cast<uint8_t*>(gOvoFuncs.pfnMemAlloc(uint32_t(mFiles.constants.size())));
        std::memcpy(mImage, mFiles.ovo.data(), mSize);
        std::memcpy(mConst, mFiles.constants.data(), mFiles.constants.size());
        mRoot = OvoRootOf(mImage, mConst);
        OvoResolveMovie(mImage, mSize, mConst, uint32_t(mFiles.constants.size()));
        return true;
    }
    void Unload() {
        if (!mImage) return;
        OvoUnresolveMovie(mImage, mSize, uint32_t(reinterpret_cast<uint8_t*>(mRoot) - mImage), false);
        mUnresolved.assign(mImage, mImage + mSize);
        gOvoActionInterpreter.constantPool = OvoConstantPool{};
        gOvoFuncs.pfnMemFree(mImage);
        gOvoFuncs.pfnMemFree(mConst);
        mImage = mConst = nullptr;
        Flush();
    }

    // The first DoAction stream of frame `frame` of the root.
    const uint8_t* Stream(int frame = 0) {
        OvoFrame* f = mRoot->movie.aFrames.get() + frame;
        OvoControl* c = f->apControls.get()[0].get();
        return static_cast<OvoControlStream*>(c)->pActions.get();
    }

    // Runs frame 0's script as a body reaching to the image end and reads its result.
    std::string Run(const std::string& actions, int version = 7) {
        const std::string source = "movie t version " + std::to_string(version) + "\nframe\n  action\n" + actions +
                                   "\n  end\nend\n";
        if (!Load(source)) return "(refused)";
        OvoSetSwfVersion(version);
        const uint8_t* code = Stream();
        OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
        gOvoActionInterpreter.runStream(code, nullptr, int32_t(mImage + mSize - code), nullptr);
        std::string r = OvoInterp::Depth() == 1 ? Describe(OvoInterp::Peek(0)) : "depth " + std::to_string(OvoInterp::Depth());
        OvoInterp::Clear();
        gOvoActionInterpreter.CleanupAfterExecution(saved);
        OvoSetSwfVersion(7);
        return r;
    }

    // Runs frame `frame`'s script as a frame script.
    void RunScript(int frame = 0) {
        OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
        gOvoActionInterpreter.runStream(Stream(frame), nullptr, -1, nullptr);
        gOvoActionInterpreter.CleanupAfterExecution(saved);
    }

    OvoFiles mFiles;
    uint8_t* mImage = nullptr;
    uint8_t* mConst = nullptr;
    uint32_t mSize = 0;
    OvoCharacterAnimation* mRoot = nullptr;
    std::vector<uint8_t> mUnresolved;
};

struct Case {
    const char* actions;
    const char* result;
    int version = 7;
};

TEST_F(InterpreterTest, ValueInstructionsGiveTheirResults) {
    const Case cases[] = {
        // Integers wrap; mixed operands are single-precision floats.
        {"PushDWord 2147483647\nPushByte 1\nAdd\nReturn", "i:-2147483648"},
        {"PushDWord 2147483647\nPushByte 1\nAdd2\nReturn", "i:-2147483648"},
        {"PushDWord -2147483648\nPushByte 1\nSubtract\nReturn", "i:2147483647"},
        {"PushDWord 65536\nPushDWord 65537\nMultiply\nReturn", "i:65536"},
        {"PushByte 1\nPushFloat 0.5\nAdd\nReturn", "f:1.5"},
        {"PushByte 1\nPushByte 3\nDivide\nReturn", "f:0.333333343"},
        {"PushByte 1\nPushByte 0\nDivide\nReturn", "u"},
        {"PushByte 7\nPushByte 0\nModulo\nReturn", "u"},
        {"PushByte -7\nPushByte 3\nModulo\nReturn", "f:-1"},
        {"PushFloat 5.5\nIncrement\nReturn", "f:6.5"},
        {"PushDWord 2147483647\nIncrement\nReturn", "i:-2147483648"},
        {"PushByte 0\nDecrement\nReturn", "i:-1"},
        // The version-7 rule, and version 6 taking undefined as 0.
        {"PushUndefined\nPushByte 1\nAdd\nReturn", "u"},
        {"PushUndefined\nPushByte 1\nAdd\nReturn", "f:1", 6},
        {"PushUndefined\nIncrement\nReturn", "u"},
        // Add2: strings concatenate, booleans count as 0 or 1.
        {"PushString \"a\"\nPushByte 1\nAdd2\nReturn", "s:a1"},
        {"PushTrue\nPushString \"x\"\nAdd2\nReturn", "s:truex"},
        {"PushUndefined\nPushString \"x\"\nAdd2\nReturn", "s:undefinedx"},
        {"PushTrue\nPushByte 2\nAdd2\nReturn", "i:3"},
        {"PushTrue\nPushTrue\nAdd2\nReturn", "f:2"},
        {"PushTrue\nPushFloat 0.5\nAdd2\nReturn", "f:1.5"},
        // Equality.
        {"PushString \"3\"\nPushByte 3\nEquals2\nReturn", "b:true"},
        {"PushString \"3.0004\"\nPushByte 3\nEquals2\nReturn", "b:true"},
        {"PushString \"3.01\"\nPushByte 3\nEquals2\nReturn", "b:false"},
        {"PushString \"3abc\"\nPushByte 3\nEquals2\nReturn", "b:false"},
        {"PushString \"abc\"\nPushString \"ABC\"\nEquals2\nReturn", "b:false"},
        {"PushString \"abc\"\nPushString \"ABC\"\nStrictEquals\nReturn", "b:true"},
        {"PushString \"3\"\nPushByte 3\nStrictEquals\nReturn", "b:false"},
        {"PushByte 3\nPushFloat 3.0004\nStrictEquals\nReturn", "b:true"},
        {"PushUndefined\nPushUndefined\nEquals2\nReturn", "b:true"},
        {"PushUndefined\nPushByte 0\nEquals2\nReturn", "b:false"},
        {"PushUndefined\nPushByte 0\nStrictEquals\nReturn", "b:false"},
        {"PushTrue\nPushByte 1\nEquals2\nReturn", "b:true"},
        {"PushFloat 0.1\nPushFloat 0.1005\nEquals\nReturn", "b:true"},
        {"PushString \"a\"\nPushString \"a\"\nStringEquals\nReturn", "b:true"},
        {"PushString \"a\"\nPushString \"A\"\nStringEquals\nReturn", "b:false"},
        {"PushUndefined\nPushString \"a\"\nStringEquals\nReturn", "u"},
        {"PushUndefined\nPushUndefined\nStringEquals\nReturn", "b:true"},
        // Ordering.
        {"PushByte 1\nPushByte 2\nLessThan2\nReturn", "b:true"},
        {"PushString \"b\"\nPushString \"a\"\nLessThan2\nReturn", "b:false"},
        {"PushString \"B\"\nPushString \"a\"\nLessThan2\nReturn", "b:true"},
        {"PushString \"x\"\nPushByte 2\nLessThan2\nReturn", "u"},
        {"PushFloat 1.5\nPushByte 2\nLessThan2\nReturn", "b:true"},
        {"PushString \"x\"\nPushByte 2\nGreater\nReturn", "b:false"},
        {"PushString \"b\"\nPushString \"a\"\nGreater\nReturn", "b:true"},
        {"PushByte 3\nPushFloat 2.5\nGreater\nReturn", "b:true"},
        {"PushString \"a\"\nPushString \"b\"\nStringLessThan\nReturn", "b:true"},
        {"PushString \"\\xC3\\xA9\"\nPushString \"z\"\nStringLessThan\nReturn", "b:false"},
        {"PushByte 1\nPushFloat 1.5\nLessThan\nReturn", "b:true"},
        // Logic and bits.
        {"PushByte 2\nPushByte 0\nAnd\nReturn", "b:false"},
        {"PushFloat 0.5\nPushByte 3\nAnd\nReturn", "b:true"},
        {"PushByte 0\nPushByte 0\nOr\nReturn", "b:false"},
        {"PushString \"\"\nNot\nReturn", "b:true"},
        {"PushByte 12\nPushByte 10\nBitAnd\nReturn", "i:8"},
        {"PushByte 12\nPushByte 10\nBitOr\nReturn", "i:14"},
        {"PushByte 12\nPushByte 10\nBitXor\nReturn", "i:6"},
        {"PushByte 1\nPushByte 31\nBitLShift\nReturn", "i:-2147483648"},
        {"PushByte 1\nPushByte 32\nBitLShift\nReturn", "i:0"},
        {"PushByte 1\nPushByte 63\nBitLShift\nReturn", "i:0"},
        {"PushByte 1\nPushByte 64\nBitLShift\nReturn", "i:1"},
        {"PushByte -8\nPushByte 1\nBitRShift\nReturn", "i:-4"},
        {"PushByte -8\nPushByte 32\nBitRShift\nReturn", "i:-1"},
        {"PushByte 8\nPushByte 63\nBitRShift\nReturn", "i:0"},
        {"PushByte -8\nPushByte 31\nBitURShift\nReturn", "i:1"},
        {"PushByte -8\nPushByte 28\nBitURShift\nReturn", "i:15"},
        {"PushByte -1\nPushByte 32\nBitURShift\nReturn", "i:0"},
        {"PushByte -1\nPushByte 0\nBitURShift\nReturn", "f:4.2949673e+09"},
        // Conversions.
        {"PushFloat -2.75\nToInteger\nReturn", "i:-2"},
        {"PushString \"12\"\nToNumber\nReturn", "i:12"},
        {"PushString \"1.5\"\nToNumber\nReturn", "f:1.5"},
        {"PushString \"12px\"\nToNumber\nReturn", "u"},
        {"PushFloat 2.5\nToNumber\nReturn", "f:2.5"},
        {"PushByte 12\nToString\nReturn", "s:12"},
        {"PushTrue\nToString\nReturn", "s:true"},
        {"PushFloat 1.5\nToString\nReturn", "s:1.500000"},  // "%f" texts
        {"PushByte 1\nPushByte 3\nDivide\nPushString \"\"\nAdd2\nReturn", "s:0.333333"},
        {"PushUndefined\nPushByte 0\nEquals2\nReturn", "b:false", 6},
        {"PushUndefined\nPushUndefined\nEquals2\nReturn", "b:true", 6},
        {"PushUndefined\nPushByte 2\nLessThan2\nReturn", "b:true", 6},
        {"PushByte 1\nTypeOf\nReturn", "s:number"},
        {"PushFloat 1.5\nTypeOf\nReturn", "s:number"},
        {"PushTrue\nTypeOf\nReturn", "s:boolean"},
        {"PushString \"x\"\nTypeOf\nReturn", "s:string"},
        {"PushUndefined\nTypeOf\nReturn", "s:undefined"},
        {"PushNULL\nTypeOf\nReturn", "s:undefined"},
        // Strings: lengths in bytes or, for the MB calls, in UTF-8 characters.
        {"PushString \"ab\"\nPushByte 5\nStringAdd\nReturn", "s:ab5"},
        {"PushString \"h\\xC3\\xA9llo\"\nStringLength\nReturn", "i:6"},
        {"PushString \"h\\xC3\\xA9llo\"\nMBLength\nReturn", "i:5"},
        {"PushString \"h\\xC3\\xA9llo\"\nPushByte 2\nPushByte 2\nSubString\nReturn", "s:\xC3\xA9l"},
        {"PushString \"hello\"\nPushByte 0\nPushByte 2\nSubString\nReturn", "s:he"},
        {"PushString \"hello\"\nPushByte 3\nPushByte -1\nSubString\nReturn", "s:llo"},
        {"PushString \"hello\"\nPushByte 3\nPushByte 0\nSubString\nReturn", "s:"},
        {"PushString \"h\\xC3\\xA9llo\"\nPushByte 2\nPushByte 1\nMBSubString\nReturn", "s:\xC3\xA9"},
        {"PushWord 321\nAsciiToChar\nReturn", "s:A"},
        {"PushUndefined\nAsciiToChar\nReturn", "u"},
        {"PushString \"A\"\nCharToAscii\nReturn", "i:65"},
        {"PushString \"\\xC3\\xA9\"\nCharToAscii\nReturn", "i:195"},
        {"PushString \"\\xC3\\xA9\"\nMBCharToAscii\nReturn", "i:233"},
        {"PushWord 233\nMBAsciiToChar\nReturn", "s:\xC3\xA9"},
        // Pushes and the stack.
        {"PushByte -5\nReturn", "i:-5"},
        {"PushWord -300\nReturn", "i:-300"},
        {"PushDWord 100000\nReturn", "i:100000"},
        {"PushThis\nReturn", "s:this"},
        {"PushGlobal\nReturn", "s:_global"},
        {"Push0\nPush1\nStackSwap\nReturn", "i:0"},
        {"Push1\nPushDuplicate\nAdd\nReturn", "i:2"},
        {"Push 1 \"two\" 1.5 true\nPop\nPop\nReturn", "s:two"},
        {"Push float 0\nTypeOf\nReturn", "s:number"},
        {"Push float 0\nPushByte 1\nAdd\nReturn", "i:1"},
        {"DefineDictionary \"zero\" \"one\"\nPushStringDictByte 1\nReturn", "s:one"},
        {"DefineDictionary \"zero\" \"one\"\nPushStringDictWord 0\nReturn", "s:zero"},
        {"DefineDictionary \"zero\" \"one\"\nPush lookup 1\nReturn", "s:one"},
        {"PushByte 9\nStoreRegister 3\nPop\nPush register 3\nReturn", "i:9"},
        {"PushByte 9\nStoreRegister 2\nPop\nPushRegister 2\nReturn", "i:9"},
        // Branches.
        {"PushByte 1\nBranchAlways skip\nPushByte 2\nskip:\nReturn", "i:1"},
        {"PushTrue\nBranchIfTrue yes\nPushByte 2\nReturn\nyes:\nPushByte 3\nReturn", "i:3"},
        {"PushFalse\nBranchIfFalse no\nPushByte 2\nReturn\nno:\nPushByte 4\nReturn", "i:4"},
        {"PushByte 5\nStoreRegister 1\nPop\nloop:\nPushRegister 1\nDecrement\nStoreRegister 1\nBranchIfTrue loop\n"
         "PushRegister 1\nReturn", "i:0"},
        // A body that runs off its end or ends with End returns undefined; Return leaves only the result.
        {"PushByte 1\nPushByte 2\nEnd", "u"},
        {"PushByte 1\nPushByte 2\nPushByte 3\nReturn", "i:3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.actions, c.version), c.result) << c.actions << " (version " << c.version << ")";
        EXPECT_TRUE(gPrinted.empty()) << c.actions << ": " << (gPrinted.empty() ? "" : gPrinted[0]);
        gPrinted.clear();
    }
}

TEST_F(InterpreterTest, IsNaNFollowsTheNumberGrammar) {
    const struct {
        const char* text;
        bool nan;
    } cases[] = {{"12", false}, {"-3.5", false}, {"1e5", false}, {"0x1F", false}, {"", true},
                 {" 1", true},  {"1.2.3", true}, {"e5", true},   {"12px", true},  {"+", true},
                 {".5", false}, {"1e+5", false}, {"1e", false},  {"1ex", true},   {"0xZZ", true}};
    for (const auto& c : cases) {
        OvoString* s = OvoString::Create(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(OvoIsNaN(s), c.nan) << '"' << c.text << '"';
    }
    OvoInteger* twelve = OvoInteger::Create(12);
    EXPECT_FALSE(OvoIsNaN(twelve));
    OvoSetSwfVersion(6);
    EXPECT_FALSE(OvoIsNaN(gpUndefinedValue));
    OvoSetSwfVersion(7);
    EXPECT_TRUE(OvoIsNaN(gpUndefinedValue));
    EXPECT_TRUE(OvoIsNaN(OvoBoolean::spBooleanTrue));
    Flush();
}

// Hostile streams that load end as one reported script error; the next run goes on normally.
TEST_F(InterpreterTest, ScriptErrorsEndTheRunAndAreReported) {
    const struct {
        const char* actions;
        const char* reason;
    } cases[] = {
        {"Add", "stack underflow"},
        {"PushByte 1\nSubString", "stack underflow"},
        {"Pop\nPop\nReturn", nullptr},  // Pop at the frame base does nothing
        {"PushRegister 100\nPushRegister 127", nullptr},  // inside the 128-register block: undefined
        {"PushRegister 200", "register past the block"},
        {"PushByte 1\nStoreRegister 100000", "register past the block"},
        {"PushStringDictByte 3", "dictionary index out of range"},
        {"DefineDictionary \"a\"\nPush lookup 5", "dictionary index out of range"},
        {"loop:\nBranchAlways loop", "step budget exhausted"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(std::string("movie t\nframe\n  action\n") + c.actions + "\n  end\nend\nframe\n  action\n"
                         "PushByte 1\nStoreRegister 0\n  end\nend\n"))
            << c.actions;
        const uint32_t before = gOvoActionInterpreter.mnScriptErrors;
        RunScript(0);
        EXPECT_EQ(OvoInterp::Depth(), 0) << c.actions;
        EXPECT_EQ(gOvoActionInterpreter.mnStackFrameBase, 0);
        EXPECT_EQ(OvoScriptFunctionBase::snRegBlockCurrentFrameCount, 0) << c.actions;
        if (c.reason) {
            ASSERT_EQ(gPrinted.size(), 1u) << c.actions;
            EXPECT_EQ(gPrinted[0].rfind(std::string("OvoScriptError: ") + c.reason + ", (no movie), 0x", 0), 0u)
                << gPrinted[0];
            EXPECT_EQ(gOvoActionInterpreter.mnScriptErrors, before + 1);
        } else {
            EXPECT_TRUE(gPrinted.empty()) << c.actions << ": " << gPrinted[0];
        }
        gPrinted.clear();
        // The next frame's script runs.
        RunScript(1);
        EXPECT_TRUE(gPrinted.empty());
        EXPECT_FALSE(gOvoActionInterpreter.Stopped());
    }
}

TEST_F(InterpreterTest, TheErrorNamesItsOffsetInTheStream) {
    ASSERT_TRUE(Load("movie t\nframe\n  action\nPushByte 1\nPush0\nAdd\nAdd\n  end\nend\n"));
    RunScript(0);
    ASSERT_EQ(gPrinted.size(), 1u);
    // PushByte (2 bytes), Push0, Add: the failing Add is 4 bytes into the stream.
    EXPECT_EQ(gPrinted[0], "OvoScriptError: stack underflow, (no movie), 0x4\n");
}

TEST_F(InterpreterTest, AScriptLeavesNothingAndCannotPopItsCaller) {
    ASSERT_TRUE(Load("movie t\nframe\n  action\nPushByte 1\nPushByte 2\nPop\nPop\nPop\nPushByte 3\n  end\nend\n"));
    ASSERT_TRUE(OvoInterp::Push(gpExternValue));  // a caller's value below the frame base
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(Stream(), nullptr, -1, nullptr);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
    ASSERT_EQ(OvoInterp::Depth(), 1);
    EXPECT_EQ(OvoInterp::Peek(0), gpExternValue);
    OvoInterp::Clear();
    EXPECT_TRUE(gPrinted.empty());
}

TEST_F(InterpreterTest, RegistersOfAFrameAreClearedWhenItCloses) {
    ASSERT_TRUE(Load("movie t\nframe\n  action\nPushString \"kept\"\nStoreRegister 4\n  end\nend\n"));
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(Stream(), nullptr, -1, nullptr);
    EXPECT_EQ(Describe(OvoScriptFunctionBase::GetRegisterValue(4)), "s:kept");
    EXPECT_EQ(OvoScriptFunctionBase::snRegBlockCurrentFrameCount, 5);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
    EXPECT_EQ(OvoScriptFunctionBase::snRegBlockCurrentFrameCount, 0);
    EXPECT_EQ(OvoScriptFunctionBase::GetRegisterValue(4), gpUndefinedValue);
}

TEST_F(InterpreterTest, StreamsUnresolveByteForByte) {
    const std::string source =
        "movie t\nframe\n  action\nDefineDictionary \"a\" \"b\" 1.5 float 0 7 true undefined\nPush \"c\" lookup 1 register 2\n"
        "PushString \"s\"\nDefineFunction \"f\" \"x\" \"y\"\n  PushByte 1\n  Return\nend\n"
        "DefineFunction2 \"g\" regs 3 flags 0x41 param 1 \"p\" param 0 \"q\"\n  Push \"inner\"\n  Return\nend\n"
        "Try var \"e\"\n  Push 1\ncatch\n  Push 2\nfinally\n  Push 3\nend\nWith\n  Push 4\nend\n  end\nend\n";
    ASSERT_TRUE(Load(source));
    const std::vector<uint8_t> stored = mFiles.ovo;
    Unload();
    EXPECT_EQ(mUnresolved, stored);
}

}  // namespace

namespace {

// Damaged streams are refused by the load check, before anything is written.
TEST_F(InterpreterTest, HostileStreamsAreRefusedAtLoad) {
    const struct {
        const char* actions;
        const char* field;
    } cases[] = {
        {".byte 0x01", "code without a handler"},
        {".byte 0xBA", "code without a handler"},
        {"PushDWord 5\nBranchAlways -6", "branch target"},  // into the operand of PushDWord
        {"BranchAlways 2", "branch target"},                 // past the End
        {"BranchAlways -100000", "branch target"},
        {"DefineFunction \"f\"\n  BranchAlways 1\nend\nPush0", "branch target"},  // out of the body
        {"DefineFunction \"f\"\n  Push0\nend\nBranchAlways -5", "branch target"},   // into the body
        {"Try\n  BranchAlways 1\ncatch\n  Push0\nend", "branch target"},            // from try into catch
        {"DefineFunction \"f\" size 100000", "block size beyond its stream"},
        {"DefineFunction \"f\" size -4", "function body size"},
        {"Try sizes 100000 0 0", "try block sizes"},
        {"Try sizes 0 0 0x7FFFFFFF", "try block sizes"},
        {"With distance 3", "branch target"},
        {"TraceStart distance 2", "branch target"},
        {"DefineFunction \"f\"\n  End\n  PushByte 1\nend", "stream ends inside a block"},
        {"Push index 99", "constant index"},
        {"PushByte 1\n.byte 0x5F\nPush0", "code without a handler"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_FALSE(Load(std::string("movie t\nframe\n  action\n") + c.actions + "\n  end\nend\n", &refusal)) << c.actions;
        EXPECT_NE(refusal.find(c.field), std::string::npos) << c.actions << ": " << refusal;
    }
    // The forms a producer writes load: a branch to its block's end, a with block, nested bodies.
    const char* good[] = {
        "DefineFunction \"f\"\n  BranchAlways e\n  Push0\n  e:\nend",
        "Try\n  BranchIfTrue t\n  Push0\n  t:\ncatch\n  Push1\nfinally\n  Push0\nend",
        "With\n  Push0\nend\nPush1",
        "DefineFunction \"f\"\n  DefineFunction2 \"g\"\n    Push0\n  end\nend",
        "TraceStart\n  Push0\nend",
    };
    for (const char* g : good) EXPECT_TRUE(Load(std::string("movie t\nframe\n  action\n") + g + "\n  end\nend\n")) << g;
}

}  // namespace

namespace {

OvoValue* NoResult(OvoValue*, int) { return gpUndefinedValue; }

// Scripts that name, call and construct things run in the level-0 clip; globals are reached
// through "_global." since clips get their own member tables with the display list.
class ScriptTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        mLevel0 = _OvoGetAnimationAtLevel(0);
        ASSERT_NE(mLevel0, nullptr);
        // A constructor entry, as the global functions install for the built-in classes.
        OvoNativeFunction* array = OvoNativeFunction::Create(NoResult);
        ASSERT_NE(array, nullptr);
        static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.Set("Array", array);
    }
    // Runs each frame's script in order (all but the last as frame scripts), then the last as a
    // body whose result is read.
    std::string RunFrames(const std::vector<std::string>& frames) {
        std::string source = "movie t\n";
        for (const std::string& f : frames) source += "frame\n  action\n" + f + "\n  end\nend\n";
        if (!Load(source)) return "(refused)";
        for (size_t i = 0; i + 1 < frames.size(); ++i) {
            OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
            gOvoActionInterpreter.runStream(Stream(int(i)), mLevel0, -1, nullptr);
            gOvoActionInterpreter.CleanupAfterExecution(saved);
        }
        const uint8_t* code = Stream(int(frames.size() - 1));
        OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
        gOvoActionInterpreter.runStream(code, mLevel0, int32_t(mImage + mSize - code), nullptr);
        std::string r = OvoInterp::Depth() == 1 ? Describe(OvoInterp::Peek(0)) : "depth " + std::to_string(OvoInterp::Depth());
        OvoInterp::Clear();
        gOvoActionInterpreter.CleanupAfterExecution(saved);
        return r;
    }
    std::string Global(const char* name) {
        OvoValue* v = static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.Lookup(name);
        return v ? Describe(v) : "(none)";
    }
    OvoCIH* mLevel0 = nullptr;
};

// Definitions the cases share: f(a, b) = a + b in a global, g(a, b) with register parameters,
// o = {k: 7}, nested objects nest.b.c = 9 (names are case-blind), classes A <- B implementing I.
const char* kDefinitions =
    "PushString \"_global.f\"\nDefineFunction \"\" \"a\" \"b\"\n  PushStringGetVar \"a\"\n  PushStringGetVar \"b\"\n"
    "  Add2\n  Return\nend\nSetVariable\n"
    "PushString \"_global.g\"\nDefineFunction2 \"\" regs 3 param 1 \"a\" param 2 \"b\"\n  PushRegister 1\n  PushRegister 2\n"
    "  Subtract\n  Return\nend\nSetVariable\n"
    "PushString \"_global.t\"\nDefineFunction \"\" \"a\" \"b\"\n  PushThisVariable\n  PushString \"k\"\n  GetMember\n"
    "  PushStringGetVar \"a\"\n  Add2\n  PushStringGetVar \"b\"\n  Add2\n  Return\nend\nSetVariable\n"
    "PushString \"_global.o\"\nPushString \"k\"\nPushByte 7\nPush1\nInitObject\nSetVariable\n"
    "PushString \"_global.nest\"\nPushString \"b\"\nPushString \"c\"\nPushByte 9\nPush1\nInitObject\nPush1\nInitObject\n"
    "SetVariable\n"
    "PushString \"_global.A\"\nDefineFunction \"\"\nend\nSetVariable\n"
    "PushString \"_global.B\"\nDefineFunction \"\"\nend\nSetVariable\n"
    "PushString \"_global.I\"\nDefineFunction \"\"\nend\nSetVariable\n"
    "PushStringGetVar \"B\"\nPushStringGetVar \"A\"\nExtends\n"
    "PushStringGetVar \"I\"\nPush1\nPushStringGetVar \"B\"\nImplementsOp\n";

TEST_F(ScriptTest, VariablesMembersAndCalls) {
    const Case cases[] = {
        {"PushString \"_global.x\"\nPushByte 5\nSetVariable\nPushStringGetVar \"x\"\nReturn", "i:5"},
        {"PushString \"$name\"\nGetVariable\nReturn", "s:$name"},
        {"PushString \"nothing\"\nDelete2\nReturn", "i:1"},
        {"PushStringGetVar \"o\"\nPushString \"k\"\nDelete\nPushStringGetVar \"o\"\nPushString \"k\"\nGetMember\nAdd2\n"
         "Return", "u"},
        {"PushString \"nest.b:c\"\nGetVariable\nReturn", "i:9"},
        {"PushString \"nest.b.c\"\nGetVariable\nReturn", "i:9"},
        {"PushString \"nest.b.\"\nGetVariable\nReturn", "u"},
        {"PushString \"nest.zz.c\"\nGetVariable\nReturn", "u"},
        {"PushString \"/nest\"\nGetVariable\nPushString \"b\"\nGetMember\nPushString \"c\"\nGetMember\nReturn", "i:9"},
        {"PushStringGetVar \"o\"\nPushString \"k\"\nPushByte 8\nSetMember\nPushStringGetVar \"o\"\nPushStringGetMember \"k\"\n"
         "Return", "i:8"},
        // Calls: missing arguments are undefined, extra ones dropped, the stack stays balanced.
        {"PushByte 100\nPushByte 2\nPushByte 1\nPushByte 2\nPushString \"f\"\nCallFunction\nAdd\nReturn", "i:103"},
        {"PushByte 100\nPushByte 3\nPushByte 2\nPushByte 1\nPushByte 3\nPushString \"f\"\nCallFunction\nAdd\nReturn", "i:103"},
        {"PushByte 1\nPush1\nPushString \"f\"\nCallFunction\nReturn", "u"},
        {"PushByte 1\nPushByte 10\nPushByte 2\nPushString \"g\"\nCallFunction\nReturn", "i:9"},
        {"Push0\nPushString \"nofunction\"\nCallFunction\nReturn", "u"},
        // call and apply.
        {"PushByte 2\nPushByte 1\nPushStringGetVar \"o\"\nPushByte 3\nPushStringGetVar \"t\"\nPushString \"call\"\n"
         "CallMethod\nReturn", "i:10"},
        {"PushByte 2\nPushByte 1\nPushByte 2\nInitArray\nPushStringGetVar \"o\"\nPushByte 2\nPushStringGetVar \"t\"\n"
         "PushString \"apply\"\nCallMethod\nReturn", "i:10"},
        // Array(3), Array(3, 4).
        {"PushByte 3\nPush1\nPushString \"Array\"\nNewObject\nPushString \"length\"\nGetMember\nReturn", "i:3"},
        {"PushByte 4\nPushByte 3\nPushByte 2\nPushString \"Array\"\nNewObject\nPush1\nGetMember\nReturn", "i:4"},
        {"PushByte 4\nPushByte 3\nPushByte 2\nPushString \"Array\"\nNewObject\nPush0\nGetMember\nReturn", "i:3"},
        {"PushByte 3\nPushByte 2\nPushByte 1\nPushByte 3\nInitArray\nPushString \"length\"\nGetMember\nReturn", "i:3"},
        // new Date(2008, 1, 2): a date object, its arguments read and not kept.
        {"PushByte 2\nPush1\nPushString \"2008\"\nPushByte 3\nPushString \"Date\"\nNewObject\nPushString \"\"\nAdd2\nReturn",
         "s:[object Date]"},
        {"Push0\nPushString \"Date\"\nNewObject\nTypeOf\nReturn", "s:"},  // typeof names no date
        // Classes: instanceof through extends and implements.
        {"Push0\nPushString \"B\"\nNewObject\nPushStringGetVar \"A\"\nInstanceOf\nReturn", "b:true"},
        {"Push0\nPushString \"B\"\nNewObject\nPushStringGetVar \"B\"\nInstanceOf\nReturn", "b:true"},
        {"Push0\nPushString \"B\"\nNewObject\nPushStringGetVar \"I\"\nInstanceOf\nReturn", "b:true"},
        {"Push0\nPushString \"A\"\nNewObject\nPushStringGetVar \"B\"\nInstanceOf\nReturn", "b:false"},
        {"PushStringGetVar \"A\"\nPush0\nPushString \"B\"\nNewObject\nCastOp\nTypeOf\nReturn", "s:object"},
        {"PushStringGetVar \"B\"\nPush0\nPushString \"A\"\nNewObject\nCastOp\nReturn", "u"},
        {"PushStringGetVar \"f\"\nTypeOf\nReturn", "s:function"},
        // Enumeration pushes the undefined end marker, then the names.
        {"PushStringGetVar \"o\"\nEnumerate2\nReturn", "s:k"},
        {"PushStringGetVar \"o\"\nEnumerate2\nPop\nReturn", "u"},
        // Try, catch and finally.
        {"Try register 1\n  PushString \"boom\"\n  Throw\ncatch\n  PushRegister 1\n  PushString \"!\"\n  Add2\n"
         "  StoreRegister 2\nend\nPushRegister 2\nReturn", "s:boom!"},
        {"PushByte 7\nTry\n  PushByte 1\n  PushByte 2\ncatch\n  Push0\nend\nReturn", "i:7"},
        {"PushByte 7\nTry\n  PushByte 1\n  Throw\ncatch\n  Push0\n  Push0\nend\nReturn", "i:7"},
        {"Try\n  PushByte 5\n  Return\nfinally\n  PushString \"_global.fin\"\n  PushByte 3\n  SetVariable\nend\n"
         "PushByte 9\nReturn", "i:5"},
        {"Try var \"e\"\n  PushString \"oops\"\n  Throw\ncatch\n  PushByte 6\n  Return\nend\nPushByte 9\nReturn", "i:6"},
        {"Try\n  Push0\nfinally\n  PushString \"_global.fin2\"\n  PushByte 4\n  SetVariable\nend\nPushStringGetVar \"fin2\"\n"
         "Return", "i:4"},
        // With: names resolve on the object inside the block, and not after a branch out of it.
        {"PushStringGetVar \"o\"\nWith\n  PushStringGetVar \"k\"\n  StoreRegister 1\nend\nPushRegister 1\nReturn", "i:7"},
        {"PushStringGetVar \"o\"\nWith\n  BranchAlways out\n  Push0\nend\nout:\nPushStringGetVar \"k\"\nTypeOf\nReturn",
         "s:undefined"},
        {"PushUndefined\nWith\n  PushByte 1\n  Return\nend\nPushByte 2\nReturn", "i:2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunFrames({kDefinitions, c.actions}), c.result) << c.actions;
        EXPECT_TRUE(gPrinted.empty()) << c.actions << ": " << (gPrinted.empty() ? "" : gPrinted[0]);
        gPrinted.clear();
    }
    EXPECT_EQ(Global("fin"), "i:3");
}

// A date prints as a date object when traced; Mouse and Stage are no classes here: both read
// undefined, so a listener added to Mouse goes nowhere (and a missing method is no error).
TEST_F(ScriptTest, ADateTracesAsADateAndMouseAndStageReadUndefined) {
    EXPECT_EQ(RunFrames({"PushByte 2\nPush1\nPushString \"2008\"\nPushByte 3\nPushString \"Date\"\nNewObject\nTrace\n"
                         "PushByte 7\nReturn"}),
              "i:7")
        << "the arguments and the object leave the stack";
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0], "OvoTrace: [object Date]\n");
    gPrinted.clear();
    const Case cases[] = {
        {"PushStringGetVar \"Mouse\"\nTypeOf\nReturn", "s:undefined"},
        {"PushStringGetVar \"Stage\"\nTypeOf\nReturn", "s:undefined"},
        {"PushStringGetVar \"o\"\nPush1\nPushStringGetVar \"Mouse\"\nPushString \"addListener\"\nCallMethod\nReturn", "u"},
        {"PushStringGetVar \"Mouse\"\nPushString \"x\"\nGetMember\nReturn", "u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunFrames({kDefinitions, c.actions}), c.result) << c.actions;
        gPrinted.clear();
    }
}

// An object literal is made as `new Object()` is, without the call: it carries the class mark and
// Object's prototype. `new MovieClip()` makes an object of the movie-clip kind, whose typeof is
// empty, and a trace names it as such.
TEST_F(ScriptTest, ObjectLiteralsHaveTheirClassAndNewMovieClipMakesAMovieClipObject) {
    EXPECT_EQ(RunFrames({kDefinitions, "PushByte 1\nReturn"}), "i:1");
    OvoValue* literal = static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.Lookup("o");
    ASSERT_NE(literal, nullptr);
    ASSERT_EQ(literal->getType(), OvoVFT_Object);
    EXPECT_TRUE(literal->GetHasClass()) << "the literal's class mark";
    OvoNativeHash* hash = literal->GetNativeHashVirtual();
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(hash->mp__proto__, gpObjectPrototype) << "the literal's __proto__ is Object's prototype";
    const Case cases[] = {
        {"PushStringGetVar \"o\"\nPushString \"k\"\nGetMember\nReturn", "i:7"},
        {"PushStringGetVar \"o\"\nTypeOf\nReturn", "s:object"},
        {"Push0\nPushString \"MovieClip\"\nNewObject\nTypeOf\nReturn", "s:"},
        {"Push0\nPushString \"movieclip\"\nNewObject\nPushString \"\"\nAdd2\nReturn", "s:[MovieClip]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunFrames({kDefinitions, c.actions}), c.result) << c.actions;
        gPrinted.clear();
    }
}

TEST_F(ScriptTest, ClipNames) {
    QeStringC name;
    OvoActionInterpreter::getName(mLevel0, name);
    EXPECT_STREQ(name.c_str(), "_level0");
    OvoActionInterpreter::getName2(mLevel0, name);
    EXPECT_STREQ(name.c_str(), "/");
    EXPECT_EQ(RunFrames({"PushStringGetVar \"_level0\"\nTargetPath\nReturn"}), "s:_level0");
}

TEST_F(ScriptTest, UncaughtExceptionsAndDeepRecursionAreReported) {
    // A finally block runs, and the exception goes on to the top, where it is reported.
    ASSERT_TRUE(Load("movie t\nframe\n  action\nTry\n  PushString \"bad \\\"%s\\\"\"\n  Throw\nfinally\n"
                     "  PushString \"_global.ran\"\n  Push1\n  SetVariable\nend\nPushString \"_global.after\"\nPush1\n"
                     "SetVariable\n  end\nend\n"));
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(Stream(), mLevel0, -1, nullptr);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
    EXPECT_EQ(Global("ran"), "i:1");
    EXPECT_EQ(Global("after"), "(none)");
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].rfind("OvoScriptError: uncaught exception \"bad \"%s\"\", (no movie), 0x", 0), 0u) << gPrinted[0];
    EXPECT_EQ(gOvoActionInterpreter.mpThrownValue, nullptr);
    gPrinted.clear();

    // Recursion past the call depth ends the run as a script error; the next run is clean.
    const std::string r = RunFrames({"PushString \"_global.r\"\nDefineFunction \"\"\n  Push0\n  PushString \"r\"\n"
                                     "  CallFunction\n  Return\nend\nSetVariable\nPush0\nPushString \"r\"\nCallFunction\n",
                                     "PushByte 4\nReturn"});
    EXPECT_EQ(r, "i:4");
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].rfind("OvoScriptError: call depth exceeded", 0), 0u) << gPrinted[0];
    EXPECT_EQ(gOvoActionInterpreter.mnStackFrameBase, 0);
    EXPECT_EQ(gOvoActionInterpreter.thisStack.nCount, 0);
    EXPECT_EQ(gOvoActionInterpreter.mpCurrentFunction, nullptr);
    gPrinted.clear();

    // call with a count that is no number.
    EXPECT_EQ(RunFrames({kDefinitions, "PushStringGetVar \"o\"\nPushString \"x\"\nPushStringGetVar \"t\"\nPushString \"call\"\n"
                                       "CallMethod\nReturn", "PushByte 1\nReturn"}),
              "i:1");
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].rfind("OvoScriptError: call or apply", 0), 0u) << gPrinted[0];
}

TEST_F(ScriptTest, ADeadFunctionGivesUndefined) {
    ASSERT_TRUE(Load(std::string("movie t\nframe\n  action\n") + kDefinitions + "\n  end\nend\n"));
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(Stream(), mLevel0, -1, nullptr);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
    OvoValue* f = static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.Lookup("f");
    ASSERT_TRUE(f && f->isScriptFunction());
    mLevel0->SetCIHState(3);
    ASSERT_TRUE(OvoInterp::Push(OvoInteger::Create(2)) && OvoInterp::Push(OvoInteger::Create(1)));
    gOvoActionInterpreter.callFunction(mLevel0, f, 2, nullptr, nullptr);
    ASSERT_EQ(OvoInterp::Depth(), 1);
    EXPECT_EQ(OvoInterp::Peek(0), gpUndefinedValue);
    EXPECT_EQ(static_cast<OvoScriptFunctionBase*>(f)->mpCIH, gpUndefinedCIH);
    OvoInterp::Clear();
    mLevel0->SetCIHState(0);
}

TEST_F(ScriptTest, SortCallsScriptComparators) {
    const char* sortWith =
        "PushByte 3\nPushByte 1\nPushByte 2\nPushByte 5\nPushByte 4\nPushByte 5\nInitArray\nStoreRegister 1\nPop\n"
        "PushStringGetVar \"cmp\"\nPush1\nPushRegister 1\nPushString \"sort\"\nCallMethod\nPop\n"
        "PushString \",\"\nPush1\nPushRegister 1\nPushString \"join\"\nCallMethod\nReturn";
    // Descending: the text order of the default sort would be ascending.
    const std::string descending = "PushString \"_global.cmp\"\nDefineFunction \"\" \"a\" \"b\"\n  PushStringGetVar \"b\"\n"
                                   "  PushStringGetVar \"a\"\n  Subtract\n  Return\nend\nSetVariable\n";
    EXPECT_EQ(RunFrames({descending, sortWith}), "s:5,4,3,2,1");
    // A comparator with no order still ends and keeps every element.
    const std::string random =
        "PushString \"_global.n\"\nPush0\nSetVariable\n"
        "PushString \"_global.cmp\"\nDefineFunction \"\" \"a\" \"b\"\n  PushString \"_global.n\"\n  PushStringGetVar \"n\"\n"
        "  PushWord 7919\n  Add\n  PushWord 2003\n  Modulo\n  ToInteger\n  SetVariable\n  PushStringGetVar \"n\"\n"
        "  PushByte 3\n  Modulo\n  ToInteger\n  Decrement\n  Return\nend\nSetVariable\n";
    const std::string r = RunFrames({random, sortWith});
    ASSERT_EQ(r.size(), 11u) << r;
    std::string digits;
    for (char ch : r.substr(2)) if (ch != ',') digits += ch;
    std::sort(digits.begin(), digits.end());
    EXPECT_EQ(digits, "12345") << r;
    EXPECT_TRUE(gPrinted.empty()) << (gPrinted.empty() ? "" : gPrinted[0]);
}

}  // namespace
