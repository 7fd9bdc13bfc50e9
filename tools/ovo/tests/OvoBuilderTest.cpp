#include <gtest/gtest.h>

#include <cstring>

#include "tools/ovo/OvoActions.h"
#include "tools/ovo/OvoDump.h"
#include "tools/ovo/OvoMovieBuilder.h"
#include "tools/ovo/tests/OvoTestBytes.h"

namespace corvalo::tools::ovo {
namespace {

using test::CString;
using test::MustBuild;
using test::Word;

// Big-endian bytes written out by hand.
struct Expect {
    Bytes b;
    Expect& U32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        return *this;
    }
    Expect& U16(uint16_t v) { return b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)), *this; }
    Expect& U8(uint8_t v) { return b.push_back(v), *this; }
    Expect& F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Expect& Str(const char* s) {
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    Expect& Raw(const char* s, size_t n) { return b.insert(b.end(), s, s + n), *this; }
    Expect& Zero(size_t n) { return b.insert(b.end(), n, 0), *this; }
};

TEST(OvoMovieBuilder, TinyMovieMatchesHandWrittenBytes) {
    OvoMovieBuilder builder;
    Movie& m = builder.movie;
    m.name = "tiny";
    m.version = 7;
    Control action;
    action.type = kControlDoAction;
    std::vector<Instruction>& code = action.actions.code;
    Instruction push = Instruction::Op(kActionPush);
    push.constants = {Constant::String("hi"), Constant::Float(1.5f)};
    code.push_back(push);
    Instruction dword = Instruction::Op(0xB7);  // PushDWord, at an odd address
    dword.number = 0x01020304;
    code.push_back(dword);
    Instruction branch = Instruction::Op(kActionBranchAlways);
    branch.label = "out";
    code.push_back(branch);
    Instruction function = Instruction::Op(kActionDefineFunction2);
    function.text = "f";
    function.registerCount = 2;
    function.functionFlags = 0x0001;
    function.regParams = {{1, std::string("x")}};
    Instruction pushByte = Instruction::Op(0xB5);
    pushByte.number = 7;
    function.body = {pushByte, Instruction::Op(0x3E)};
    code.push_back(function);
    Instruction tryBlock = Instruction::Op(kActionTry);
    tryBlock.hasCatch = true;
    tryBlock.caughtName = "e";
    tryBlock.body = {Instruction::Op(0x59), Instruction::Op(0x2A)};
    tryBlock.catchBody = {Instruction::Op(0x17)};
    code.push_back(tryBlock);
    code.push_back(Instruction::Label("out"));
    m.frames.push_back({{action}});

    OvoFiles files;
    BuildError error;
    ASSERT_TRUE(builder.Build(files, error)) << error.message;

    Expect image;
    image.Raw("CORVALO UI:7", 12).Zero(4);                    // 0: header, version at 10-11
    image.U32(9).U32(0x09876543).U16(0).U16(0).U32(0);         // 16: root animation header
    image.U32(1).U32(88).U32(0);                               // 32: one frame, labels at run time
    image.U32(1).U32(84).U32(1280).U32(720).U32(33);           // 44: table, stage, frame time
    image.U32(0).U32(0).U32(0).U32(0).U32(0);                  // 64: no imports or exports, counter
    image.U32(16);                                             // 84: the table: the root
    image.U32(1).U32(96);                                      // 88: frame 0
    image.U32(100);                                            // 96: its control
    image.U32(1).U32(108);                                     // 100: DoAction
    image.U8(0x96).Zero(3).U32(2).U32(192);                    // 108: Push, two entries
    image.U8(0xB7).U32(0x01020304);                            // 120: PushDWord at 121
    image.U8(0x99).Zero(2).U32(59);                            // 125: BranchAlways to 191
    image.U8(0x8E).Zero(3).U32(200).U32(1).U16(2).U16(1).U32(204).U32(3).U32(0x98765432).U32(0x12345678);  // 132
    image.U8(0xB5).U8(7).U8(0x3E);                             // 164: the body, 3 bytes
    image.U8(0x8F).U32(2).U32(1).U32(0).U8(1).U8(0).U8(0).U8(0).U32(212);  // 167: Try, catch into "e"
    image.U8(0x59).U8(0x2A).U8(0x17);                          // 188: try block, catch block
    image.U8(0x00);                                            // 191: End, the branch target
    image.U32(0).U32(1);                                       // 192: the Push entries
    image.Str("f").Zero(2);                                    // 200: function name
    image.U32(1).U32(214);                                     // 204: parameter register 1, "x"
    image.Str("e").Str("x");                                   // 212
    EXPECT_EQ(files.ovo, image.b);

    Expect constants;
    constants.Raw("CORVALO UI CONSTANTS", 20).U32(16).U32(2).U32(32);
    constants.U32(1).U32(48).U32(6).F(1.5f).Str("hi").Zero(1);
    EXPECT_EQ(files.constants, constants.b);

    Expect geo;
    geo.Raw("OGEO", 4).U32(0);
    EXPECT_EQ(files.geo, geo.b);
}

// Every Push entry takes the next constant in the order the loader walks: the root's frames
// (their controls, a placement's clip events), then the characters in table order (a button's
// condition blocks, a sprite's frames), each stream in byte order into nested bodies. Each
// value below is the index it must get.
TEST(OvoMovieBuilder, ConstantsAreNumberedInTraversalOrder) {
    const std::string source = R"(movie order
button b
  condition 0x8
    Push 5
  end
  condition 0x1
    Push 6
  end
end
sprite s
  frame
    action
      Push 7
      DefineFunction "f"
        Push 8
      end
      Push 9
    end
  end
  frame
    action
      DefineDictionary 10 11
    end
  end
end
frame
  action
    Push 0 1
  end
  place depth 1 char s
  event 0x1
    Push 2
  end
  event 0x2
    Push 3
  end
end
frame
  initaction s
    Push 4
  end
end
)";
    const OvoFiles files = MustBuild(source);
    ASSERT_EQ(Word(files.constants, 24), 12u);
    for (uint32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(Word(files.constants, 32 + 8 * k), 7u) << k;  // integer kind
        EXPECT_EQ(Word(files.constants, 36 + 8 * k), k);
    }
    // Each stream's entries point at the constant of its own value.
    const DumpResult dump = OvoDump::Movie("order", files.ovo, files.constants, {});
    EXPECT_EQ(dump.problems, 0u) << dump.source;
    for (const char* line : {"Push 0 1\n", "Push 2\n", "Push 3\n", "Push 4\n", "Push 5\n", "Push 6\n", "Push 7\n",
                             "Push 8\n", "Push 9\n", "DefineDictionary 10 11\n"})
        EXPECT_NE(dump.source.find(line), std::string::npos) << line;
}

// The stored form the loader returns an image to after unloading it.
TEST(OvoMovieBuilder, WritesTheCanonicalStoredForm) {
    const OvoFiles files = MustBuild(R"(movie stored version none
import far "other" "Thing"
shape plain
  bounds 0 0 1 1
end
shape pending
  bounds 0 0 1 1
  flags 0x11
end
bitmap pic
empty
sprite s
  frame
    action
      DefineFunction ""
      end
    end
  end
end
export "S" s
frame
  initaction s
  end
end
)");
    const Bytes& b = files.ovo;
    EXPECT_EQ(b[10], 0) << "no version marker";
    const uint32_t root = Word(files.constants, 20);
    const uint32_t table = Word(b, root + 32);
    ASSERT_EQ(Word(b, root + 28), 7u);
    EXPECT_EQ(Word(b, table + 4), 0u) << "imported slot";
    EXPECT_EQ(Word(b, table + 20), 0u) << "empty slot";
    EXPECT_EQ(Word(b, root + 48), 1u);
    EXPECT_EQ(Word(b, Word(b, root + 52) + 8), 1u) << "the import takes slot 1";
    EXPECT_EQ(Word(b, Word(b, root + 52) + 12), 0u) << "run-time file reference";
    EXPECT_EQ(CString(b, Word(b, Word(b, root + 52))), "other");
    EXPECT_EQ(Word(b, Word(b, root + 60) + 4), 6u) << "export id";
    for (uint32_t i = 2; i <= 6; ++i) {
        const uint32_t at = Word(b, table + 4 * i);
        if (i == 5) continue;
        EXPECT_EQ(Word(b, at + 4), 0x09876543u) << i;
        EXPECT_EQ(Word(b, at + 8) >> 16, 0u) << "reference count " << i;
        EXPECT_EQ(Word(b, at + 12), 0u) << "owning file " << i;
    }
    EXPECT_EQ(Word(b, Word(b, table + 8) + 32), 2u) << "shape keeps its own index";
    EXPECT_EQ(Word(b, Word(b, table + 8) + 8) & 0xFFFF, 0u);
    EXPECT_EQ(Word(b, Word(b, table + 12) + 8) & 0xFFFF, 0x8011u) << "pending bit follows the flags";
    EXPECT_EQ(Word(b, Word(b, table + 16) + 16), 4u) << "bitmap keeps its own index";
    const uint32_t sprite = Word(b, table + 24);
    EXPECT_EQ(Word(b, sprite + 24), 0u) << "label table is a run-time field";
    const uint32_t control = Word(b, Word(b, Word(b, sprite + 20) + 4));
    const uint32_t stream = Word(b, control + 4);
    ASSERT_EQ(b[stream], kActionDefineFunction);
    const uint32_t rec = (stream + 4) & ~3u;
    EXPECT_EQ(CString(b, Word(b, rec)), "");
    EXPECT_NE(Word(b, rec), 0u) << "an anonymous function is named by an empty string";
    EXPECT_EQ(Word(b, rec + 12), 0u);
    EXPECT_EQ(Word(b, rec + 16), kPoolCountMarker);
    EXPECT_EQ(Word(b, rec + 20), kPoolPointerMarker);
    const uint32_t init = Word(b, Word(b, Word(b, root + 20) + 4));
    EXPECT_EQ(Word(b, init), uint32_t(kControlDoInitAction));
    EXPECT_EQ(Word(b, init + 4), 6u) << "init action sprite id";
}

TEST(OvoMovieBuilder, SolidMeshesAreCutToTwelveTriangles) {
    std::string source = "geo mesh\ngeometry 3\n  solid 0 1 0 1\n";
    for (int t = 0; t < 13; ++t) source += "    vertex 0 0\n    vertex " + std::to_string(t) + " 1\n    vertex 1 1\n";
    source += "  end\nend\n";
    const OvoFiles files = MustBuild(source);
    EXPECT_TRUE(files.ovo.empty());
    const Bytes& g = files.geo;
    ASSERT_EQ(Word(g, 4), 1u);
    const uint32_t shape = Word(g, 8);
    EXPECT_EQ(Word(g, shape), 3u);
    ASSERT_EQ(Word(g, shape + 4), 2u);
    const uint32_t first = Word(g, shape + 8), second = Word(g, shape + 12);
    EXPECT_EQ(Word(g, first), kGeoSolid);
    EXPECT_EQ(Word(g, first + 48), 12u);
    EXPECT_EQ(Word(g, second + 48), 1u);
    EXPECT_EQ(second, first + 52 + 12 * 6 * 4);
    float x;
    const uint32_t bits = Word(g, second + 52 + 8);  // the 13th triangle's second vertex
    std::memcpy(&x, &bits, 4);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(g.size(), second + 52 + 6 * 4);
}

TEST(OvoMovieBuilder, EveryShapeHasItsGeometryInIdOrder) {
    const OvoFiles files = MustBuild(R"(movie shapes
bitmap tex
shape a
  bounds 0 0 1 1
  clamped 1 1 1 1 texture tex matrix 2 0 0 2 1 1
    vertex 0 0 1 0 1 1
    vertex 0 0 1 1 0 1
  end
end
shape b
  bounds 0 0 1 1
end
geometry 9
end
)");
    const Bytes& g = files.geo;
    ASSERT_EQ(Word(g, 4), 3u);
    EXPECT_EQ(Word(g, Word(g, 8)), 2u);
    EXPECT_EQ(Word(g, Word(g, 12)), 3u);
    EXPECT_EQ(Word(g, Word(g, 12) + 4), 0u);
    EXPECT_EQ(Word(g, Word(g, 16)), 9u);
    const uint32_t e = Word(g, Word(g, 8) + 8);
    EXPECT_EQ(Word(g, e), kGeoTextureClamped);
    EXPECT_EQ(Word(g, e + 20), 1u) << "texture id is the bitmap's index";
    EXPECT_EQ(Word(g, e + 48), 2u);
}

}  // namespace
}  // namespace corvalo::tools::ovo
