// `fuzz_seeds DIR` writes each fuzz target's seed corpus into DIR/<target>/, made with our
// writers (and, for the text formats, small documents that use every construct). The build runs
// it; the replay tests and `make fuzz` start from what it writes.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "tests/fuzz/FuzzSupport.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpRegisters.h"
#include "vykbecore/StatsData.h"
#include "tests/fuzz/FuzzTypes.h"
#include "tests/fuzz/KitTypes.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tests/fuzz/AnimInputs.h"
#include "tools/audio/EmsWriter.h"
#include "tools/abin/AbinWriter.h"
#include "tools/audio/GrainWriter.h"
#include "tools/audio/MxbWriter.h"
#include "tools/save/SaveBuilder.h"
#include "tools/abin/SkaterRig.h"
#include "tools/arena/ArenaWriter.h"
#include "tools/big/BigWriter.h"
#include "tools/character/CharacterBuilder.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "tools/collision/AggregateWriter.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "tools/collision/LevelWriter.h"
#include "tools/font/FontWriter.h"
#include "tools/lmc/KitFixtures.h"
#include "tools/cac/CACBuilder.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/save/SaveBuilder.h"
#include "tools/worlddata/LevelArena.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"
#include "motionkit/alphaBetaSegmenter.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoTextures.h"
#include "tools/scoring/TrickTable.h"
#include "tools/shake/ShakeFile.h"
#include "tools/progression/ProgressionTool.h"
#include "tools/scene/SceneTool.h"
#include "tools/lang/LangTool.h"
#include "tools/speech/SpeechWriter.h"
#include "tools/subtitle/SubtitleTool.h"
#include "tools/vault/RecordBuilder.h"
#include "tools/vaz/VazTool.h"
#include "tools/replay/ReplayFile.h"
#include "tools/stategraph/StateGraphTool.h"
#include "tools/vault/VaultFile.h"
#include "ztcore/StringHash.h"
#include "tools/render/RenderSamples.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "tools/worldstream/WorldStreamWriter.h"
#include "assman/AssetType.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "tools/tpl/TplWriter.h"
#include "tools/audio/MivoAssembler.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/SampleWriter.h"
#include "tools/layer3/Layer3Encoder.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Encoder.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "ztarena_base/Arena.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "packages/vyk/dataman/tests/DataManTestSupport.h"
#include "platform/nand/NANDHost.h"
#include "tools/music/MusicWriter.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using Bytes = std::vector<uint8_t>;
using corvalo::tools::arena::ArenaWriter;
using corvalo::tools::arena::BuildAtomTable;

Bytes FromText(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A writer that refuses its seed is a fault of the seeds: stop the build there.
void Require(bool ok, const char* what, const std::string& error) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_seeds: %s: %s\n", what, error.c_str());
    std::exit(1);
}

Bytes Text(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += "grind " + std::to_string(i % 29) + (i % 5 ? " kickflip " : "\n");
    s.resize(n);
    return FromText(s);
}

Bytes NodeBytes(uint32_t value, uint32_t next, uint32_t inner, uint32_t any) {
    Bytes b(16, 0);
    const uint32_t words[4] = {value, next, inner, any};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) b[4 * i + j] = uint8_t(words[i] >> (24 - 8 * j));
    return b;
}

std::vector<Bytes> ArenaSeeds() {
    using namespace corvalo::fuzz;
    using zt::core::arena::kNullObjectId;
    std::vector<Bytes> out;
    {
        ArenaWriter w(0x7000);
        w.AddObject(kPlainType, Bytes(8, 1));
        out.push_back(w.Write());
    }
    {
        // Nodes pointing at each other, into each other and at nothing; payloads in blocks 1
        // and 3; a sub-reference; an unused entry; atoms; a second atom table.
        ArenaWriter w(0x7001);
        const uint32_t n0 = w.AddObject(kNodeType, NodeBytes(1, 1, 4, kNullObjectId));
        const uint32_t n1 = w.AddObjectWithPayloads(kNodeType, NodeBytes(2, 0, 0, kNullObjectId),
                                                    {Bytes(32, 7), {}, Bytes(16)});
        w.PutU32(n1, 12, w.AddSubreference(n0, 8));
        w.AddUnusedEntry();
        w.SetAtomTable(w.AddObject(zt::core::arena::ZTOBJECTTYPE_ARENALOCALATOMTABLE, BuildAtomTable(8, {"kick", "flip"}, 8)));
        w.AddObject(kTaggedType, {0, 1, 0, 0});
        w.AddObject(zt::core::arena::ZTOBJECTTYPE_ARENALOCALATOMTABLE, BuildAtomTable(4, {"ollie"}));
        w.ReserveEntries(2);
        out.push_back(w.Write());
    }
    {
        // Objects at odd offsets and out of dictionary order, and another arena named.
        ArenaWriter w(0x7002, 0x00345600);
        w.AddExternalArena(0x7000);
        const uint32_t raw = w.AddObject(zt::core::arena::ZTOBJECTTYPE_RAW, {1, 2, 3}, 1);
        const uint32_t node = w.AddObject(kNodeType, NodeBytes(3, 1, 0, kNullObjectId));
        const uint32_t plain = w.AddObject(kPlainType, Bytes(8, 2));
        w.SetPlacementOrder({plain, raw, node});
        out.push_back(w.Write());
    }
    return out;
}

std::vector<Bytes> BigSeeds() {
    using namespace corvalo::tools::big;
    std::vector<Bytes> out;
    const std::vector<Member> members = {{"a.txt", Text(300)}, {"data/b.bin", Bytes(40, 9)}, {"c", {}}};
    Options named;
    Options compressed;
    compressed.compress = true;
    Options narrow;
    narrow.width = '4';
    narrow.version = 7;
    Options compact;
    compact.kind = Kind::kCompact;
    Options hashed;
    hashed.kind = Kind::kHashed;
    hashed.compress = true;
    for (const Options& o : {named, compressed, narrow, compact, hashed}) {
        std::string error;
        auto a = Build(o, members, &error);
        Require(a.has_value(), "big", error);
        out.push_back(a->bytes);
    }
    return out;
}

std::vector<Bytes> CoilpackSeeds() {
    using namespace corvalo::tools::coilpack;
    std::vector<Bytes> out;
    for (uint32_t level : {1u, 5u, 9u}) out.push_back(Compress(Text(2000), level));
    out.push_back(Compress(Bytes(5000, 0), 9));
    out.push_back(Compress({}, 9));
    // Every command form, and the header forms the compressor never writes.
    out.push_back(StreamBuilder(12).Run("abcd").Copy(2, 4, 4).Copy(3, 8, 4, "").End().Bytes());
    out.push_back(StreamBuilder(16, 0x90FB).Run("wxyz").Copy(4, 4, 9, "q").End("ab").Bytes());
    out.push_back(StreamBuilder(4, 0x11FB, 99).End("abc").Raw({0x00}).Bytes());
    return out;
}

std::vector<Bytes> WithPieceSizes(const std::vector<Bytes>& streams) {
    std::vector<Bytes> out;
    uint8_t k = 0;
    for (const Bytes& s : streams) {
        Bytes b = {uint8_t(k * 7), uint8_t(k * 13)};
        b.insert(b.end(), s.begin(), s.end());
        out.push_back(b);
        ++k;
    }
    return out;
}

// Font headers from the font writer: a few glyphs at two scales, and one cut short.
std::vector<Bytes> FontHeaderSeeds() {
    namespace font = corvalo::tools::font;
    std::string hex;
    for (uint32_t code : {0x41u, 0x2Eu, 0xFF80u}) {
        char line[8];
        std::snprintf(line, sizeof line, "%04X:", code);
        hex += line;
        for (int row = 0; row < 16; ++row) hex += row % 3 ? "3C" : "81";
        hex += "\n";
    }
    font::HexGlyphs glyphs;
    std::string error;
    Require(font::ParseHex(hex, glyphs, error), "font_header", error);
    std::vector<Bytes> out;
    for (uint32_t scale : {1u, 3u}) {
        font::FontOptions options;
        options.name = "seed";
        options.scale = scale;
        options.ranges = {{0x20, 0x7E}, {0xFF80, 0xFF80}};
        font::FontFiles files;
        Require(font::BuildFont(glyphs, options, files, error), "font_header", error);
        out.emplace_back(files.header.begin(), files.header.end());
    }
    out.emplace_back(out.back().begin(), out.back().begin() + out.back().size() / 2);
    return out;
}

std::vector<Bytes> TplSeeds() {
    using namespace corvalo::tools::tpl;
    std::vector<Bytes> out;
    Image image;
    image.width = 9;
    image.height = 5;
    // Seven colours, few enough for the colour-indexed formats.
    for (uint32_t i = 0; i < image.width * image.height; ++i) image.rgba.push_back(0x10203040u * (i % 7) | 0xFF);
    std::vector<Image> all;
    std::vector<ImageOptions> options;
    for (const char* name : {"I4", "I8", "IA4", "IA8", "RGB565", "RGB5A3", "RGBA8", "CMPR", "C4", "C8"}) {
        ImageOptions o;
        o.format = *ParseFormat(name);
        std::string error;
        Bytes one = WriteTpl({image}, {o}, error);
        Require(!one.empty(), name, error);
        out.push_back(one);
        all.push_back(image);
        options.push_back(o);
    }
    std::string error;
    out.push_back(WriteTpl(all, options, error));
    Require(!out.back().empty(), "tpl, every format", error);
    return out;
}

std::vector<Bytes> XmlSeeds() {
    return {FromText("<?xml version=\"1.0\"?>\n<root a=\"1\" b='two'>\n  <child>text &amp; more</child>\n"
                     "  <!-- a comment -->\n  <empty/>\n  <![CDATA[raw <bytes>]]>\n</root>\n"),
            FromText("<skater name=\"x\"><trick id=\"3\" score=\"1.5\"/><trick id=\"4\"></trick></skater>"),
            FromText("<a><b><c><d><e>deep</e></d></c></b></a>")};
}

std::vector<Bytes> TokenSeeds() {
    return {FromText("shake 0.5 1.25\n  amplitude\t3\r\nfrequency 12 # not a comment\n"),
            FromText(std::string(255, 'k') + " short " + std::string(256, 'l')), FromText("one")};
}

// The demo disc's shake file as mkdisc writes it, a short one, and the broken forms the reader
// refuses (a count past the records, a word for a number).
std::vector<Bytes> ShakeSeeds() {
    namespace shake = corvalo::tools::shake;
    return {FromText(shake::Write(shake::DemoRecording(60))), FromText(shake::Write(shake::DemoRecording(2))),
            FromText("3\n0 0 0 0 0 0 0 0\n"), FromText("1\n0 0 zero 0 0 0 0 0\n"), FromText("0\n")};
}

std::vector<Bytes> ControllerSeeds() {
    return {FromText("0ms 0 connect nunchuk\n+20ms 0 press a b\n30ms 0 acc 0 1 0 0.5 -1 0\n"
                     "1.5s 0 stick -0.5 1\n90f 0 pointer 0.1 -0.2 1.5\n+5ms 0 pointer off\n"
                     "2s 0 horizon 1 0\n2s 0 release all\n2.5ms 1 connect board\n3s 1 board 10 20 30 40\n"
                     "3s 1 temperature -3\n3s 1 battery 2\n3s 0 extension classic\n4s 0 error busy\n"
                     "4s 0 error none\n5s 0 disconnect\n"),
            FromText("0ms gc0 connect\n10ms gc0 press start a\n20ms gc0 stick -128 127\n"
                     "20ms gc0 cstick 5 -5\n30ms gc0 triggers 0 255\n40ms gc0 error not-ready\n"
                     "50ms gc0 release all  # done\r\n60ms gc0 disconnect\n")};
}

// Controls files: every device, target kind and sign, a comment, CRLF ends, a bad line and a
// second binding of one source.
std::vector<Bytes> ControlsSeeds() {
    return {FromText("# mine\nkey Space remote b\nkey f gesture Ollie\npad leftx nunchuk stick-x\n"
                     "pad righty- flick pitch-up\nkey Q remote roll -\nmouse right nunchuk z\n"
                     "key F12 remote home\r\nkey Up nunchuk stick-y +\n"),
            FromText("key Space remote q\nkey Space remote a\nkey Space remote b\npad leftx remote a\n"
                     "key\nwheel up remote a\nkey 1 remote 1 extra\n"),
            FromText(std::string_view("pad a remote b\r\npad a\0 remote a\npad lefttrigger+ gesture flipleft\r\n"
                                      "mouse middle remote plus\nkey Q nunchuk stick-y\n",
                                      114))};
}

// Debug menus: a column that fits, one that scrolls past the display (with special sizes), and no
// items at all, each followed by keys, focus jumps, stack changes and renders.
std::vector<Bytes> MenuSysSeeds() {
    const auto menu = [](int count, uint16_t w, uint16_t h, uint8_t flags, const Bytes& ops) {
        Bytes b = {uint8_t(count)};
        for (int i = 0; i < count; ++i) {
            const uint16_t height = i % 7 == 3 ? uint16_t(0xF000) : i % 11 == 5 ? uint16_t(0xD010) : uint16_t(h + i);
            b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(height), uint8_t(height >> 8), uint8_t(i % 5 == 2 ? 1 : flags)});
        }
        b.insert(b.end(), ops.begin(), ops.end());
        return b;
    };
    // Keys: 0x02 down, 0x01 up, 0x07 select, 0x08 cancel; 0x6x focus, 0x81/0x80 push/pop the other
    // menu, 0xA2/0xA1/0xA0 hide/show/push, 0xCx offset, 0xEx render at a height.
    const Bytes ops = {0xE8, 0x02, 0x02, 0xE8, 0x01, 0x07, 0x63, 0xE2, 0x7F, 0xFF, 0x81, 0x02, 0xE8, 0x80, 0xA2,
                       0xE8, 0xA1, 0xC9, 0xE0, 0x02, 0x08, 0xA0, 0xE8, 0x08, 0xE8};
    return {menu(5, 120, 24, 3, ops), menu(90, 300, 30, 3, ops), menu(0, 0, 0, 0, ops), menu(12, 0xC001, 0xE000, 2, ops)};
}

// State graphs: a main file that uses every element, an include with a variable and a nested
// include; the twin seeds are the main file compiled, with the same include files.
const char* const kStateGraphMain = R"(<!-- main -->
<state name="Root" interruptable="Idle">
  <include filename="inc1.xml" speed="2.5" side="left"/>
  <behaviour name="Act"><param value="1.5" text="a"/></behaviour>
  <expression op="and"><condition name="Cond" mask="always" result="true"/>
    <expression op="not"><condition name="Compare" greater="0.5" abs="true"/></expression></expression>
  <transition name="t" target="Moves.Fast" priority="urgent"><hook name="Hook"/>
    <expression op="or"><condition name="Cond" mask="sustain" result="false"/></expression></transition>
  <transition target="Missing"/>
  <unknown><state name="Lost"/></unknown>
  <state name="Idle" active="false" enabled="true"/>
</state>
<state name="Second"/>
)";
const char* const kStateGraphInc1 = R"(<state name="Moves"><state name="Fast"><behaviour name="Act"><param value="$speed$" text="$side$"/></behaviour></state>
<include filename="inc2.xml" speed="$speed$"/></state>
)";
const char* const kStateGraphInc2 = R"(<state name="Deep"><transition target="Root.Idle"/></state>)";
// A graph whose conditions answer step by step, so that a run takes its transitions.
const char* const kStateGraphRun = R"(<state name="Root"><behaviour name="Act"/>
  <state name="A" interruptable="false"><behaviour name="Act"/>
    <expression><condition name="Cond" mask="always" script="1101"/></expression>
    <transition target="B" priority="high"><expression><condition name="Cond" script="001"/></expression><hook name="Hook"/></transition></state>
  <state name="B" interruptable="Root"><behaviour name="Act"/><transition target="Root"><expression>
    <condition name="Cond" script="0001"/></expression></transition></state>
</state>)";

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// The demo disc's two graphs, the motion graph's trick include renamed to the first include part,
// so the targets run the finished graphs on their harness skaters with the whole library.
std::vector<Bytes> DemoGraphParts(bool twin) {
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "state";
    const auto read = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Require(!body.empty(), "demo graph", name);
        return body;
    };
    std::string motion = read("MotionGraph_OnBoard.xml");
    for (size_t at = motion.find("tricks/FlipTrick.xml"); at != std::string::npos; at = motion.find("tricks/FlipTrick.xml"))
        motion.replace(at, std::strlen("tricks/FlipTrick.xml"), "inc1.xml");
    const std::string action = read("ActionGraph_OnBoard.xml"), trick = read("tricks/FlipTrick.xml");
    using corvalo::fuzz::JoinParts;
    if (!twin) return {JoinParts({FromText(action)}), JoinParts({FromText(motion), FromText(trick)})};
    std::vector<Bytes> out;
    const std::string* const graphs[] = {&action, &motion};
    for (const std::string* xml : graphs) {
        Bytes bytes;
        std::string error;
        Require(corvalo::tools::stategraph::Compile(*xml, "data/sg/", bytes, error), "demo graph twin", error);
        out.push_back(JoinParts({bytes, FromText(trick)}));
    }
    return out;
}

std::vector<Bytes> StateGraphXmlSeeds() {
    using corvalo::fuzz::JoinParts;
    std::vector<Bytes> demo = DemoGraphParts(false);
    std::vector<Bytes> out = {JoinParts({Text(kStateGraphMain), Text(kStateGraphInc1), Text(kStateGraphInc2)}),
            JoinParts({Text(kStateGraphMain)}),
            JoinParts({Text(kStateGraphRun)}),
            JoinParts({Text("<state name=\"A\"><include filename=\"inc1.xml\" speed=\"$x\"/></state>"),
                       Text("<state name=\"$speed$\"><include filename=\"inc1.xml\"/></state>")})};
    out.insert(out.end(), demo.begin(), demo.end());
    return out;
}

std::vector<Bytes> StateGraphTwinSeeds() {
    using corvalo::fuzz::JoinParts;
    Bytes twin;
    std::string error;
    Require(corvalo::tools::stategraph::Compile(kStateGraphMain, "data/sg/", twin, error), "state graph", error);
    Bytes cut = twin;
    cut.resize(cut.size() / 2);
    std::vector<Bytes> out = {JoinParts({twin, Text(kStateGraphInc1), Text(kStateGraphInc2)}), JoinParts({twin}), JoinParts({cut})};
    std::vector<Bytes> demo = DemoGraphParts(true);
    out.insert(out.end(), demo.begin(), demo.end());
    return out;
}

// The demo disc's mix map and small maps over every kind of object, each with byte 0 giving one,
// two and three instances of the states.
std::vector<Bytes> MixMapSeeds() {
    std::ifstream in(std::filesystem::path(CORVALO_DEMO_DISC) / "audio" / "MixMapVYK.mxb.txt", std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Require(!demo.empty(), "mix map", "MixMapVYK.mxb.txt");
    const std::string sources[] = {
        demo,
        "state 0\nmix a input=obj:1:0 shape=DWN_EQPWR swing=-900 scale=b\nevent e type=ADSR trigger=obj:1:1 attack=3 decay=4 "
        "sustain=5 release=6:UP_LINEAR level=16000 gated retrigger\nmaster m target=obj:2 inputs=a,e type=level\n out slot=7 "
        "offset=-100\nstate 1\nmix b input=ctl:3:0 shape=UP_LINEAR swing=300\n3d p input=ctl:3\n set cam=1 dist=1 azim=1 "
        "doppler=200 q0=0:0 q1=5:50\n set cam=0\nsub s upper=100 lower=-5000 inputs=a,b,p\nmaster n target=ctl:3 inputs=p,s "
        "type=lowpass\n out slot=29 3d=0\n out slot=1 3d=0 azimuth\n",
    };
    std::vector<Bytes> out;
    for (const std::string& source : sources) {
        Bytes map;
        std::string error;
        Require(corvalo::tools::audio::BuildMxb(source, map, error), "mix map", error.c_str());
        for (uint8_t counts : {uint8_t(0x55), uint8_t(0xAA), uint8_t(0xFF)}) {
            Bytes seed{counts};
            seed.insert(seed.end(), map.begin(), map.end());
            out.push_back(seed);
        }
    }
    return out;
}

// The demo map merged as the pre-processor merges it, cut and flipped, and texts that reach the
// parser's limits.
std::vector<Bytes> InputMapSeeds() {
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "config";
    std::string merged;
    for (const char* name : {"input_common.cfg", "input_skate.cfg", "input_board.cfg", "input_menu.cfg",
                             "input_camera.cfg", "input_movable.cfg", "input_debug.cfg"}) {
        std::ifstream in(folder / name, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Require(!body.empty(), "input map", name);
        merged += std::string("# 1 \"config/") + name + "\"\n" + body;
    }
    std::vector<Bytes> out = {FromText(merged), FromText(merged.substr(0, merged.size() / 2)),
                              FromText(merged.substr(0, merged.size() / 3 + 7))};
    std::string flipped = merged;
    for (size_t i = 0; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x21);
    out.push_back(FromText(flipped));
    // Every token and construct, generated.
    const char* tokens[] = {"a", "=", "button3", ".held", "?", "2", ":", "0.5e1f", "||", "&&", "!", "-", "+", "*",
                            "/", "(", ")", ",", "max", "atan2", "minradian", "padtype", "garg2", "config22",
                            ";", "<=", ">=", "==", "!=", "<", ">", "//c\n", "\n# 9 \"x.cfg\"\n"};
    std::string stream;
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        stream += tokens[(state >> 16) % (sizeof tokens / sizeof tokens[0])];
        stream += ' ';
    }
    out.push_back(FromText(stream));
    out.push_back(FromText("deep = " + std::string(400, '(') + "1" + std::string(400, ')') + ";\nafter = button1;"));
    out.push_back(FromText("n = -" + std::string(600, '-') + "button1;\n" + std::string(100, 'x') + " = " +
                           std::string(100, '9') + ".5e+;"));
    std::string chain = "c0 = button1 + button2;\n";
    for (int i = 1; i < 40; ++i)
        chain += "c" + std::to_string(i) + " = c" + std::to_string(i - 1) + " * c" + std::to_string(i - 1) + ".pressed;\n";
    out.push_back(FromText(chain));
    return out;
}

std::vector<Bytes> KitSeeds() {
    using namespace corvalo::fuzz;
    OpenKit();
    std::vector<Bytes> out;
    for (KitFormat format : {KitFormat::Binary, KitFormat::Block}) {
        auto* root = RuRode::kitNew<kitNode>();
        root->value = 1;
        root->child = RuRode::kitNew<kitNode>();
        root->child->value = 2;
        root->child->link = root;
        root->shared = RuRode::aptr<kitLeaf>(RuRode::kitNew<kitLeaf>());
        root->child->shared = root->shared;
        root->list = RuRode::kitNew<RuRode::consolePersistList<RuRode::kitString>>();
        root->list->items.push_back(RuRode::kitString("ollie"));
        root->list->items.push_back(RuRode::kitString(""));
        root->matrix = RuRode::kitNew<RuRode::matrixDynamic<float>>();
        root->matrix->setRowColCount(2, 3);
        for (int i = 0; i < 6; ++i) root->matrix->at(i / 3, i % 3) = float(i) * 0.5f;
        out.push_back(SaveKit(format, root));
        Require(!out.back().empty(), "motion kit", "the archive did not fit");
        RuRode::kitDelete(root);
    }
    return out;
}

// Motion, motion-set and classifier files at the current revision and at older ones.
std::vector<Bytes> LmcSeeds() {
    namespace lmc = corvalo::tools::lmc;
    std::vector<Bytes> out;
    lmc::MotionDesc motion;
    motion.raw = {{0.5f, -1.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 9.0f}, {1.5f, 0.25f, -2.0f}, {4.0f, 4.0f, 4.0f}};
    motion.processed = {{0.75f, 0.5f, 2.5f}};
    motion.proc2Raw = {3};
    motion.md.name = "kick";
    motion.md.ints = {{"take", 2}};
    motion.md.texts = {{"who", "tester"}};
    lmc::MotionDesc embedded = motion;
    embedded.embedded = true;
    embedded.motionStart = 1;
    embedded.motionEnd = 4;
    embedded.background = {{0, 2}};
    lmc::MotionSetDesc set;
    set.motions = {motion, embedded};
    set.raw.className = "flips";
    set.raw.classGestIndices = {0, 1};
    set.raw.lgs = {lmc::GroupDesc{2.0f, 1.0f, 5.0f, 3.0f, 4, 12, 2}};
    set.raw.non0Orient = {2};
    set.raw.non0Motions = {1};
    set.raw.groups = {{1, 0}};
    set.md.name = "session";
    set.controllerType = 1;
    for (uint32_t revision : {45639u, 39084u, 38308u, 38000u, 35397u}) {
        lmc::LmcBytes one(revision);
        one.envelope().motion(revision == 45639u ? motion : embedded);
        out.push_back(one.Finish());
        lmc::LmcBytes many(revision);
        many.envelope().motionSet(set);
        out.push_back(many.Finish());
    }
    // A classifier with its common fields and a segmenter.
    for (uint32_t revision : {45639u, 38041u, 35000u}) {
        lmc::LmcBytes classifier(revision);
        classifier.envelope().newObject("motionClassifier");
        if (revision >= 38041u) classifier.newObject("metadata").metadataBody(motion.md);
        classifier.newObject("nameMap").i32(2).str("left").str("right").u8(1);
        if (revision >= 35352u) classifier.i32(1);
        if (revision > 38490u) {
            classifier.newObject("segmenter").i32(3).null();  // serves no Gaussian classifier
            classifier.i32(2).newObject("lmLeafFeature").f32(0.5f).newObject("lmNodeFeature").f32(2.0f);
            classifier.i32(2).f32(0.5f).f32(2.0f);
        }
        out.push_back(classifier.Finish());
    }
    // Gaussian classifiers of both policies and a pair of them, whole, cut short and with bytes
    // flipped (the target checksums each again, so the damage reaches the reader).
    lmc::GaussianDesc value;
    value.classNames = {"up", "down"};
    lmc::ArrayDesc up;
    up.validScore = up.scaledValidScore = 0.6f;
    up.processed = {{0, 0, 1}, {0.5f, 0, 1}, {1, 0, 1}, {1.5f, 0, 1}};
    lmc::ArrayDesc down = up;
    down.classId = 1;
    down.processed = {{1.5f, 0, 1}, {1, 0, 1}, {0.5f, 0, 1}, {0, 0, 1}};
    value.arrays = {up, down, up};
    value.nonUserArrayCount = 2;
    value.userArrays = {{2}, {}};
    value.meanClusterDiameter = {{0, 0.3f}, {1, 0.4f}};
    lmc::GaussianDesc fancy = value;
    fancy.policy = "fancyGaussianScore";
    fancy.allowRejection = true;
    fancy.arrays[0].table = {{0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}};
    fancy.arrays[1].table = {{0, 0, 0}, {0, 0, 0}, {-0.5f, 0, 0}, {-0.5f, 0, 0}};
    std::vector<Bytes> gaussian;
    for (uint32_t revision : {45639u, 39945u}) {
        for (const lmc::GaussianDesc* desc : {&value, &fancy}) {
            lmc::LmcBytes b(revision);
            b.envelope().gaussianClassifier(*desc);
            gaussian.push_back(b.Finish());
        }
    }
    lmc::LmcBytes pair;
    pair.envelope().newObject("gaussianXMotionClassifierPair").newObject("metadata").metadataBody(motion.md);
    pair.newObject("nameMap").i32(2).str("up").str("down").u8(1).i32(-1).null();
    pair.i32(2).gaussianClassifier(fancy).gaussianClassifier(value);
    gaussian.push_back(pair.Finish());
    // The value classifier again, with a buttonless segmenter as its prototype.
    corvalo::fuzz::OpenKit();
    if (RuRode::persistent* root = lmc::ReadLmc(gaussian[0])) {
        auto* c = static_cast<lm::gaussianXMotionClassifier*>(root);
        auto* seg = RuRode::kitNew<lm::alphaBetaSegmenter>();
        seg->declareClassifier(c);
        seg->makeBaseFeatures();
        seg->makeStartPredictor(0.2f);
        seg->makeStopPredictor();
        seg->setParams({{0.3f, 5.0f, 40.0f}, {0.2f, 4.0f, 60.0f}});
        seg->reset();
        c->baseSeg = seg;
        Require(c->validate(), "segmenter seed", "does not validate");
        gaussian.push_back(lmc::WriteLmc(c));
        RuRode::kitDelete(c);
    }
    for (const Bytes& whole : gaussian) {
        out.push_back(whole);
        for (size_t cut : {whole.size() / 3, whole.size() * 2 / 3, whole.size() - 3}) {
            out.push_back(Bytes(whole.begin(), whole.begin() + long(cut)));
        }
        for (size_t at = 60; at < whole.size(); at += whole.size() / 7) {
            Bytes flipped = whole;
            flipped[at] ^= 0x41;
            out.push_back(flipped);
        }
    }
    return out;
}

// The kit interface's fixtures whole, cut and flipped (checksummed again), and hostile graphs:
// counts beyond the data, references of the wrong type, one object owned twice, a cycle, pairs
// with null members, segmenters missing nodes.
std::vector<Bytes> LmInterfaceSeeds() {
    namespace lmc = corvalo::tools::lmc;
    std::vector<Bytes> out;
    const std::vector<Bytes> fixtures = {lmc::ButtonlessClassifierFile(), lmc::PlainClassifierFile(),
                                         lmc::PairClassifierFile(), lmc::MotionSetFile()};
    for (const Bytes& whole : fixtures) {
        Require(!whole.empty(), "lm_interface fixture", "not built");
        out.push_back(whole);
        for (size_t cut : {size_t(7), whole.size() / 4, whole.size() / 2, whole.size() - 1}) {
            Bytes part(whole.begin(), whole.begin() + long(cut));
            lmc::PatchHeader(part);
            out.push_back(part);
        }
        for (size_t at = 40; at < whole.size(); at += whole.size() / 9) {
            Bytes flipped = whole;
            flipped[at] ^= 0x5a;
            lmc::PatchHeader(flipped);
            out.push_back(flipped);
        }
    }
    lmc::GaussianDesc member;
    member.classNames = {"x", "y"};
    lmc::ArrayDesc a;
    a.processed = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    lmc::ArrayDesc b = a;
    b.classId = 1;
    b.processed = {{2, 0, 1}, {1, 0, 1}, {0, 0, 1}};
    member.arrays = {a, b};
    // The pair is object 0, its metadata 1, its names 2, its first member 3.
    auto pair = [](int32_t members) {
        lmc::LmcBytes p;
        p.envelope().newObject("gaussianXMotionClassifierPair").newObject("metadata").metadataBody({"pair", {}, {}});
        p.newObject("nameMap").i32(2).str("x").str("y").u8(1).i32(-1).null();
        p.i32(members);
        return p;
    };
    out.push_back(pair(100000).gaussianClassifier(member).Finish());
    out.push_back(pair(2).gaussianClassifier(member).reference(1).Finish());
    out.push_back(pair(2).gaussianClassifier(member).reference(3).Finish());
    out.push_back(pair(2).reference(0).gaussianClassifier(member).Finish());
    out.push_back(pair(2).null().null().Finish());
    out.push_back(pair(2).null().gaussianClassifier(member).Finish());
    out.push_back(pair(2).gaussianClassifier(member).null().Finish());
    out.push_back(pair(1).gaussianClassifier(member).Finish());
    lmc::GaussianDesc shared = member;
    shared.arrays.push_back(a);
    shared.lastArrayRepeatsFirst = true;
    lmc::LmcBytes sharedArrays;
    sharedArrays.envelope().gaussianClassifier(shared);
    out.push_back(sharedArrays.Finish());
    lmc::GaussianDesc tooMany = member;
    tooMany.nonUserArrayCount = 7;
    lmc::LmcBytes counts;
    counts.envelope().gaussianClassifier(tooMany);
    out.push_back(counts.Finish());
    // Segmenters with parts of their graph missing, written through the kit.
    corvalo::fuzz::OpenKit();
    for (int damage = 0; damage < 2; ++damage) {
        RuRode::persistent* root = lmc::ReadLmc(fixtures[0]);
        Require(root != nullptr, "lm_interface segmenter seed", "does not read");
        auto* c = static_cast<lm::gaussianXMotionClassifier*>(root);
        auto* seg = static_cast<lm::alphaBetaSegmenter*>(c->baseSeg);
        if (damage == 0) {
            seg->mip = nullptr;
        } else {
            auto* bare = RuRode::kitNew<lm::alphaBetaSegmenter>();
            bare->declareClassifier(c);
            bare->makeBaseFeatures();
            RuRode::kitDelete(seg);
            c->baseSeg = bare;
        }
        out.push_back(lmc::WriteLmc(c));
        Require(!out.back().empty(), "lm_interface segmenter seed", "not written");
        RuRode::kitDelete(c);
    }
    return out;
}

// Joined as the vault targets read them, the image then each dependency file: the vault as
// written, with its classes after its collections, and with a second database and an unloaded
// dependency.
std::vector<Bytes> JoinedVaults(const corvalo::tools::vault::Schema& schema,
                                const std::vector<corvalo::tools::vault::SourceCollection>& sources) {
    namespace vault = corvalo::tools::vault;
    vault::WriteOptions after;
    after.mClassesAfterCollections = true;
    vault::WriteOptions two;
    two.mTwoDatabases = true;
    two.mUnloadedDependency = true;
    std::vector<Bytes> out;
    for (const vault::WriteOptions& o : {vault::WriteOptions{}, after, two}) {
        vault::VaultFiles files;
        std::string error;
        Require(vault::WriteVault(schema, sources, o, files, error), "vault", error);
        std::vector<Bytes> parts = {files.mVault};
        parts.insert(parts.end(), files.mDependencies.begin(), files.mDependencies.end());
        out.push_back(corvalo::fuzz::JoinParts(parts));
    }
    return out;
}

// The vault target's vaults: decks and riders, one inheriting through two parents.
std::vector<Bytes> VaultSeeds() {
    namespace vault = corvalo::tools::vault;
    vault::Schema schema;
    std::string error;
    Require(vault::ParseSchema(corvalo::fuzz::kVaultSchema, schema, error), "vault schema", error);
    std::vector<vault::SourceCollection> sources;
    Require(vault::ParseSources(R"(
collection decks street
  width = 8.5
  maker = "Kerb"
end
collection rider base
  speed = 1.25
  name = "Base"
  board = ref decks street
end
collection rider pro parent base
  speed = 3.5
  tricks = [7, 0, -2]
  scores = [40, 50, 60]
end
collection rider nobody parent pro
end
)", sources, error), "vault sources", error);
    return JoinedVaults(schema, sources);
}

// The Lua-attribute target's vaults: every field set in one collection, a child overriding some
// and inheriting the rest, one with nothing of its own, and the two collections the references
// name.
std::vector<Bytes> LuaAttributeSeeds() {
    namespace vault = corvalo::tools::vault;
    vault::Schema schema;
    std::string error;
    Require(vault::ParseSchema(corvalo::fuzz::kLuaAttribSchema, schema, error), "lua_attributes schema", error);
    std::vector<vault::SourceCollection> sources;
    // The race gate's record is a reference: the class key, the collection key, the cache word.
    std::string gate = "bytes";
    for (const uint64_t key : {Attrib::StringToKey("luatarget"), Attrib::StringToKey("other"), uint64_t(0)})
        for (int b = 7; b >= 0; --b) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", unsigned(key >> (8 * b)) & 0xFFu);
            gate += hex;
        }
    std::string text = R"(
collection luatarget target
  name = "target-name"
  speed = 4.5
  marks = [7, 8, 9]
end
collection luatarget other
  name = "other-name"
end
collection luatypes all
  laid = 99
  wide = -3.5
  wide64 = -4096
  f = 2.5
  d = 1.25
  i64 = -5
  i32 = -100000
  i16 = -300
  i8 = -7
  u64 = 16777217
  u32 = 4000000000
  u16 = 65535
  u8 = 200
  c = 65
  b = true
  t = "hello"
  r = ref luatarget target
  vol = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03
  loc = bytes 00 00 00 07
  race = 2
  gate = @GATE@
  ints = [10, 20, 30]
  doubles = [0.5, -1.5]
  texts = ["first", "second"]
  refs = [ref luatarget target, ref luatarget other]
end
collection luatypes child parent all
  d = -2.5
  ints = [1]
  t = "child"
end
collection luatypes nobody parent child
end
)";
    text.replace(text.find("@GATE@"), 6, gate);
    Require(vault::ParseSources(text, sources, error), "lua_attributes sources", error);
    return JoinedVaults(schema, sources);
}

// Display lists as the processor reads them, for the vertex format GxListFuzz sets (position
// three floats, colour RGBA8, direct): a triangle; a triangle and a texture copy with a clear; an
// external-frame-buffer copy; a strip with every command kind the decoder knows between draws.
namespace gxlist {

void Be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void Bp(Bytes& b, uint8_t reg, uint32_t value) {
    b.push_back(platform::gx::op::kLoadBp);
    Be(b, uint32_t(reg) << 24 | (value & 0xFFFFFF), 4);
}
void Vertex(Bytes& b, float x, float y, float z, uint32_t rgba) {
    Be(b, std::bit_cast<uint32_t>(x), 4), Be(b, std::bit_cast<uint32_t>(y), 4), Be(b, std::bit_cast<uint32_t>(z), 4);
    Be(b, rgba, 4);
}
void Triangle(Bytes& b, float z) {
    b.push_back(GX_TRIANGLES);
    Be(b, 3, 2);
    Vertex(b, 10, 10, z, 0xFF0000FF), Vertex(b, 200, 20, z, 0x00FF00FF), Vertex(b, 40, 180, z, 0x0000FFFF);
}
// A copy of the top-left 16 x 8 pixels to console address `dest`: RGBA8 texels, or the frame
// buffer's YCbCr (stride 32 bytes a line).
void Copy(Bytes& b, uint32_t dest, bool toXfb, bool clear) {
    namespace bp = platform::gx::bp;
    Bp(b, bp::kCopySrcTL, 0);
    Bp(b, bp::kCopySrcWH, bp::kCopyWMinus1.Put(15) | bp::kCopyHMinus1.Put(7));
    Bp(b, bp::kCopyDstAddr, dest >> 5);
    Bp(b, bp::kCopyDstStride, 1);
    Bp(b, bp::kCopyExecute, toXfb ? bp::kCopyToXfb.Put(1) : bp::kCopyTexFmt.Put(GX_TF_RGBA8) | bp::kCopyClear.Put(clear));
}

}  // namespace gxlist

// Input maps as the disc holds them: the demo's input.cfg and the files it includes, in the
// order InputPreFuzz names its parts; the same with an include of itself (depth), a path out of
// the folder and an unterminated comment.
std::vector<Bytes> InputPreSeeds() {
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "config";
    auto read = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<Bytes> parts = {read("input.cfg")};
    for (const char* name : {"input_common.cfg", "input_skate.cfg", "input_board.cfg", "input_menu.cfg",
                             "input_camera.cfg", "input_movable.cfg", "input_debug.cfg"})
        parts.push_back(read(name));
    Require(!parts[0].empty(), "demo input map", "config/input.cfg is empty");
    std::vector<Bytes> out = {corvalo::fuzz::JoinParts(parts)};
    std::vector<Bytes> hostile = parts;
    const std::string extra = "#include \"input_common.cfg\"\n#include \"../../outside.cfg\"\n#include \"input.cfg\"\n/* open";
    hostile[1].insert(hostile[1].end(), extra.begin(), extra.end());
    out.push_back(corvalo::fuzz::JoinParts(hostile));
    return out;
}

// The demo disc's characters through our character builder: their recipe descriptions and
// packed forms whole, cut short, and with a component name that is no folder; a packed form
// whose first count claims every part there could be.
std::vector<corvalo::tools::character::CharacterFiles> DemoCharacters() {
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "character";
    std::vector<corvalo::tools::character::CharacterFiles> out;
    for (const char* name : {"preset5.xml", "tutorial_skater.xml"}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        corvalo::tools::character::CharacterFiles files;
        std::string error;
        Require(corvalo::tools::character::BuildCharacter(text, folder.string(), files, error), "demo character", error);
        out.push_back(std::move(files));
    }
    return out;
}

std::vector<Bytes> RecipeDescriptionSeeds() {
    std::vector<Bytes> out;
    for (const auto& c : DemoCharacters()) {
        out.push_back(Bytes(c.recipe.begin(), c.recipe.end()));
        out.push_back(Bytes(c.recipe.begin(), c.recipe.begin() + c.recipe.size() / 2));
        std::string odd = c.recipe;
        if (const size_t at = odd.find("<comp name=\""); at != std::string::npos) odd.insert(at + 12, "../");
        out.push_back(Bytes(odd.begin(), odd.end()));
    }
    return out;
}

std::vector<Bytes> RecipeUnpackSeeds() {
    std::vector<Bytes> out;
    for (const auto& c : DemoCharacters()) {
        out.push_back(c.packed);
        out.push_back(Bytes(c.packed.begin(), c.packed.begin() + c.packed.size() / 2));
    }
    // After the schema name, its category, memory and clone type: the count of components.
    Bytes many = out.front();
    const std::string_view schema = "big_cac_wii_5";
    const auto at = std::search(many.begin(), many.end(), schema.begin(), schema.end());
    Require(at != many.end(), "demo character", "no schema name in the packed form");
    const size_t count = size_t(at - many.begin()) + schema.size() + 12;
    for (size_t i = count; i < count + 4 && i < many.size(); ++i) many[i] = 0xFF;
    out.push_back(many);
    return out;
}

// The create-a-skater catalogue as the target takes it: the parts file's length (4 bytes,
// big-endian), the parts file, then the strings file. The demo catalogue whole, cut, with a count
// past the end and with a slot's records out of order.
std::vector<Bytes> CACPartsSeeds() {
    std::ifstream in(std::filesystem::path(CORVALO_DEMO_DISC) / "cac" / "catalogue.xml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    corvalo::tools::cac::Catalogue catalogue;
    std::string error;
    Require(corvalo::tools::cac::ReadCatalogue(text, catalogue, error), "demo catalogue", error);
    const Bytes parts = corvalo::tools::cac::WriteParts(catalogue.parts), strings = corvalo::tools::cac::WriteStrings(catalogue.texts);
    auto join = [](const Bytes& p, const Bytes& s) {
        Bytes b = {uint8_t(p.size() >> 24), uint8_t(p.size() >> 16), uint8_t(p.size() >> 8), uint8_t(p.size())};
        b.insert(b.end(), p.begin(), p.end());
        b.insert(b.end(), s.begin(), s.end());
        return b;
    };
    std::vector<Bytes> out = {join(parts, strings), join(Bytes(parts.begin(), parts.end() - 40), Bytes(strings.begin(), strings.end() - 3))};
    Bytes counted = parts;
    counted[4 + 4 * 5 + 3] = 0x40;  // the hats: more than the file holds
    out.push_back(join(counted, strings));
    Bytes unsorted = parts;
    std::swap_ranges(unsorted.begin() + 128, unsorted.begin() + 208, unsorted.begin() + 208);
    out.push_back(join(unsorted, strings));
    return out;
}

// Created-skater blocks by the save builder: a fresh record's, preset5 packed with parts worn and
// owned, the same with a shape no body has, and cut short.
std::vector<Bytes> CACBlockSeeds() {
    namespace save = corvalo::tools::save;
    std::vector<Bytes> out = {save::BuildCACBlock({})};
    save::CACBlockDesc worn;
    worn.recipe = DemoCharacters().front().packed;
    worn.installed = {{8, 0x5000000000000300, 0x5000000000000200}, {12, 0x5000000000000302, 0x5000000000000202}};
    worn.owned = {{12, 0x5000000000000302, 0x5000000000000206}, {5, 0x5000000000000305, 0x5000000000000203}};
    out.push_back(save::BuildCACBlock(worn));
    worn.shape = 7;
    out.push_back(save::BuildCACBlock(worn));
    const Bytes whole = out[1];
    out.push_back(Bytes(whole.begin(), whole.begin() + 9000));
    return out;
}

// Skeleton rigs: the skater rig of tools/abin (hierarchy and "phys_Tpose" payloads, bind pose as
// big-endian floats); the same with a NaN in the pose of a part's bone; and with its chunk cut
// short of the last record (refused).
std::vector<Bytes> RigSeeds() {
    namespace abin = corvalo::tools::abin;
    const abin::SkaterRig rig = abin::MakeSkaterRig();
    auto pose = [](const abin::SkaterRig& r) {
        Bytes b;
        for (const auto& m : r.bindPose)
            for (float f : m)
                for (int i = 3; i >= 0; --i) b.push_back(uint8_t(std::bit_cast<uint32_t>(f) >> (8 * i)));
        return b;
    };
    std::vector<Bytes> out;
    out.push_back(corvalo::fuzz::JoinParts({abin::AbinWriter::HierarchyPayload(rig.hierarchy),
                                            abin::AbinWriter::PhysicsPayload(rig.physics), pose(rig)}));
    abin::SkaterRig nan = rig;
    for (auto& m : nan.bindPose) m[9] = std::nanf("");
    out.push_back(corvalo::fuzz::JoinParts({abin::AbinWriter::HierarchyPayload(nan.hierarchy),
                                            abin::AbinWriter::PhysicsPayload(nan.physics), pose(nan)}));
    Bytes cut = abin::AbinWriter::PhysicsPayload(rig.physics);
    cut.resize(cut.size() > 64 ? cut.size() - 64 : 0);
    out.push_back(corvalo::fuzz::JoinParts({abin::AbinWriter::HierarchyPayload(rig.hierarchy), cut, pose(rig)}));
    return out;
}

// Save files described against the fresh ones (SaveBootFuzz): all four fresh; each cut to 16 bytes
// (its header kept); the profiles file of version 51; the replay file with one context damaged;
// the screenshots file with a thumbnail damaged. The damage is the save builder's: its header of
// version 51 as the patch.
std::vector<Bytes> SaveBootSeeds() {
    auto part = [](uint32_t length, std::vector<std::pair<uint32_t, Bytes>> patches) {
        Bytes b;
        for (int i = 3; i >= 0; --i) b.push_back(uint8_t(length >> (8 * i)));
        for (const auto& [offset, bytes] : patches) {
            for (int i = 3; i >= 0; --i) b.push_back(uint8_t(offset >> (8 * i)));
            b.push_back(uint8_t(bytes.size() >> 8)), b.push_back(uint8_t(bytes.size()));
            b.insert(b.end(), bytes.begin(), bytes.end());
        }
        return b;
    };
    const Bytes keep = part(0xFFFFFFFFu, {});
    std::vector<Bytes> out = {corvalo::fuzz::JoinParts({keep, keep, keep, keep})};
    for (size_t i = 0; i < 4; ++i) {
        std::vector<Bytes> files = {keep, keep, keep, keep};
        files[i] = part(16, {});
        out.push_back(corvalo::fuzz::JoinParts(files));
    }
    Bytes older;
    std::string error;
    Require(corvalo::tools::save::BuildFromText("profiles\nversion 51\n", older, error), "save file", error);
    older.resize(16);
    out.push_back(corvalo::fuzz::JoinParts({part(0xFFFFFFFFu, {{0, older}}), keep, keep, keep}));
    out.push_back(corvalo::fuzz::JoinParts({keep, part(0xFFFFFFFFu, {{8 + 40 * 2 + 12, Bytes(4, 0xA5)}}), keep, keep}));
    out.push_back(corvalo::fuzz::JoinParts({keep, keep, part(0xFFFFFFFFu, {{0x3000, Bytes(8, 0x5A)}}), keep}));
    return out;
}

std::vector<Bytes> GxListSeeds() {
    using namespace gxlist;
    std::vector<Bytes> out(4);
    Triangle(out[0], -0.5f);
    Triangle(out[1], -0.25f), Copy(out[1], 0x200000, false, true);
    Triangle(out[2], -0.75f), Copy(out[2], 0x300000, true, false);
    Bytes& mixed = out[3];
    namespace op = platform::gx::op;
    mixed.push_back(op::kNop);
    mixed.push_back(op::kInvalidateVtx);
    Bp(mixed, platform::gx::bp::kZMode, 0x17);
    mixed.push_back(op::kLoadCp), mixed.push_back(0x50), Be(mixed, 0, 4);
    mixed.push_back(GX_TRIANGLESTRIP), Be(mixed, 4, 2);
    for (int i = 0; i < 4; ++i) Vertex(mixed, float(20 * i), float(40 * (i & 1)), -0.5f, 0x808080FF);
    mixed.push_back(op::kCallList), Be(mixed, 0x200000, 4), Be(mixed, 64, 4);  // a list calling a list: refused
    return out;
}

// Challenge collections over the game's schema: the demo score contest, and a graph with a
// "global" state, a state change, an erroring handler, a chunk that does not load and arrays of
// the spawn records.
std::vector<Bytes> ChallengeSeeds() {
    namespace vault = corvalo::tools::vault;
    std::ifstream schemaFile(CORVALO_ATTRIB_SCHEMA);
    const std::string schemaText((std::istreambuf_iterator<char>(schemaFile)), std::istreambuf_iterator<char>());
    vault::Schema schema;
    std::string error;
    Require(vault::ParseSchema(schemaText, schema, error), "challenge schema", error);
    std::ifstream demoFile(std::string(CORVALO_DEMO_DISC) + "/db/challenges.txt");
    const std::string demoText((std::istreambuf_iterator<char>(demoFile)), std::istreambuf_iterator<char>());
    std::vector<vault::SourceCollection> sources;
    Require(vault::ParseSources(demoText, sources, error) &&
                vault::LoadLuaFiles(sources, std::string(CORVALO_DEMO_DISC) + "/db", error),
            "demo challenges", error);
    const std::string wipeout = std::to_string(stringhash32("cMsgWipeout"));
    const std::string enter = std::to_string(stringhash32("cMsgStateEnter"));
    const struct {
        const char* name;
        const std::string& id;
        const char* body;
    } handlers[] = {
        {"fz_enter", enter, "vars.log = (vars.log or '') .. msg.StateName"},
        {"fz_wipe", wipeout, "vars.n = (vars.n or 0) + 1 if msg.PlayerID == 1 then ChangeState('s2') end"},
        {"fz_global", wipeout, "vars.g = act.ChallengeName"},
        {"fz_error", wipeout, "error('boom')"},
        {"fz_syntax", enter, "this is not lua"},
    };
    std::string text;
    for (const auto& h : handlers) {
        text += std::string("collection challenge_messagehandlers ") + h.name + "\n  LuaBlob = lua \"" + h.name +
                ".lua\"\n  ChunkName = \"" + h.name + ".lua\"\n  MessageId = " + h.id + "\nend\n";
    }
    text += "collection challenge_states fz_initial\n  StateName = \"initial\"\n  MessageHandlers = [ref "
            "challenge_messagehandlers fz_enter, ref challenge_messagehandlers fz_wipe]\nend\n"
            "collection challenge_states fz_global\n  StateName = \"global\"\n  MessageHandlers = [ref "
            "challenge_messagehandlers fz_global, ref challenge_messagehandlers fz_error]\nend\n"
            "collection challenge_states fz_s2\n  StateName = \"s2\"\n  MessageHandlers = [ref "
            "challenge_messagehandlers fz_syntax, ref challenge_messagehandlers fz_enter]\nend\n"
            "collection challenge_global_data fz_global_data\n  LocationName = \"nowhere\"\n  ActivityKind = 2\n"
            "  ExclusionFlag = 0\nend\n"
            "collection challenges fz_graph\n  ChallengeName = \"fz_graph\"\n  Persistent = true\n"
            "  GlobalData = ref challenge_global_data fz_global_data\n"
            "  StateNodes = [ref challenge_states fz_initial, ref challenge_states fz_global, ref challenge_states fz_s2]\n";
    // Spawn records of 36 and 44 bytes, three of each: every other one lies 4 bytes off an 8-byte
    // boundary, each a reference (to a collection that exists, then one that does not) and words.
    const auto spawns = [](const char* field, int words) {
        std::string line = std::string("  ") + field + " = [";
        for (int e = 0; e < 3; ++e) {
            std::vector<uint8_t> bytes = corvalo::tools::vault::RefSpecBytes(
                Attrib::StringToKey(e == 1 ? "challenge_states" : "challenge_global_data"),
                Attrib::StringToKey(e == 1 ? "fz_missing" : "fz_global_data"));
            for (int w = 0; w < words; ++w) {
                const std::vector<uint8_t> word = corvalo::tools::vault::BE32(uint32_t(e * 16 + w));
                bytes.insert(bytes.end(), word.begin(), word.end());
            }
            line += e ? ", bytes" : "bytes";
            for (uint8_t b : bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", b);
                line += hex;
            }
        }
        return line + "]\n";
    };
    text += spawns("GlobalLivingWorldEntity", 3) + spawns("GlobalPathedLivingWorldEntity", 5) + "end\n";
    std::vector<vault::SourceCollection> more;
    Require(vault::ParseSources(text, more, error), "challenge sources", error);
    for (vault::SourceCollection& c : more)
        for (vault::SourceValue& v : c.mValues)
            for (const auto& h : handlers)
                if (v.mField == "LuaBlob" && c.mName == h.name) v.mItems[0] = vault::LuaItem(c.mName + ".lua", h.body);
    std::vector<Bytes> out;
    for (const auto* set : {&sources, &more}) {
        std::vector<vault::SourceCollection> all = *set;
        if (set == &more) all.insert(all.end(), sources.begin(), sources.end());
        vault::VaultFiles files;
        Require(vault::WriteVault(schema, all, {}, files, error), "challenge vault", error);
        std::vector<Bytes> parts = {files.mVault};
        parts.insert(parts.end(), files.mDependencies.begin(), files.mDependencies.end());
        out.push_back(corvalo::fuzz::JoinParts(parts));
    }
    return out;
}

// The score module: the demo disc's skater vault (its tuning and tricks) and the same with broken
// tuning (negative and infinite rates, a NaN tier, cyclic doubling bone links), each behind a
// step stream of a busy line: rolling, an air with a flip and a grab, a grind, a manual, a bail.
std::vector<Bytes> ScoreSeeds() {
    namespace vault = corvalo::tools::vault;
    std::ifstream schemaFile(CORVALO_ATTRIB_SCHEMA);
    const std::string schemaText((std::istreambuf_iterator<char>(schemaFile)), std::istreambuf_iterator<char>());
    std::ifstream skaterFile(std::string(CORVALO_DEMO_DISC) + "/db/skater.txt");
    const std::string skater((std::istreambuf_iterator<char>(skaterFile)), std::istreambuf_iterator<char>());
    vault::Schema schema;
    std::string error;
    Require(vault::ParseSchema(schemaText, schema, error), "score schema", error);
    std::string broken = skater;
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"LineTimerPointsPerSecond = 200", "LineTimerPointsPerSecond = -200"},
                                   {"MomentumPointsPerSecond = 100", "MomentumPointsPerSecond = inf"},
                                   {"MomentumTier1Multiplier = 2", "MomentumTier1Multiplier = nan"},
                                   {"Bones = words 0 2 0.5", "Bones = words 0 2 2.0"},
                                   {"0 1 0.5 3 0.5", "0 1 2.0 3 2.0"}}) {
        const size_t at = broken.find(from);
        Require(at != std::string::npos, "score tuning line", from);
        broken.replace(at, std::strlen(from), to);
    }
    Bytes steps;
    for (int t = 0; t < 300; ++t) {
        uint8_t b[16] = {};
        const bool air = t >= 20 && t < 70, grind = t >= 70 && t < 130, manual = t >= 140 && t < 190, bail = t >= 220;
        b[0] = bail ? 4 : (air ? 2 : (grind ? 3 : 1));
        b[1] = air || grind || bail ? 0 : 4;
        b[2] = air ? (t < 40 ? 1 : 2) : (manual ? 3 : 0);
        b[3] = uint8_t(air ? (t < 40 ? 1 : 2) : (manual ? 4 : 0));
        b[4] = uint8_t(t);
        b[5] = air ? 10 : 0;
        b[7] = 90;
        b[9] = bail ? 40 : 0;
        b[10] = uint8_t(t % 23 + 1);
        b[11] = 0x40;
        b[12] = grind ? 2 + 30 : 1;  // fs_50_50's neighbourhood of ids
        b[13] = uint8_t(bail ? (t % 20) * 4 : 8);
        b[14] = 90;
        steps.insert(steps.end(), b, b + 16);
    }
    std::vector<Bytes> out;
    for (const std::string& tuning : {skater, broken}) {
        std::vector<vault::SourceCollection> sources;
        Require(vault::ParseSources(tuning, sources, error), "score sources", error);
        Require(corvalo::tools::scoring::LoadTrickTables(std::string(CORVALO_DEMO_DISC) + "/db/scoring", sources, error),
                "score tricks", error);
        vault::VaultFiles files;
        Require(vault::WriteVault(schema, sources, {}, files, error), "score vault", error);
        std::vector<Bytes> parts = {steps, files.mVault};
        parts.insert(parts.end(), files.mDependencies.begin(), files.mDependencies.end());
        out.push_back(corvalo::fuzz::JoinParts(parts));
    }
    return out;
}

// Trick collections over the game's schema: the tests' ten tricks (a type and an id out of
// range among them), the same with wilder numbers, and the demo disc's whole table.
std::vector<Bytes> TrickDataSeeds() {
    namespace vault = corvalo::tools::vault;
    namespace scoring = corvalo::tools::scoring;
    std::ifstream schemaFile(CORVALO_ATTRIB_SCHEMA);
    const std::string schemaText((std::istreambuf_iterator<char>(schemaFile)), std::istreambuf_iterator<char>());
    vault::Schema schema;
    std::string error;
    Require(vault::ParseSchema(schemaText, schema, error), "trick schema", error);
    std::vector<scoring::TrickRow> wild = scoring::FixtureTricks();
    wild[0].mTrickType = -1;
    wild[1].mScorableID = -7;
    wild[2].mFakieVariantID = 253;
    wild[3].mTutorialType = 99;
    std::vector<std::vector<vault::SourceCollection>> sets(3);
    Require(vault::ParseSources(scoring::TrickSources(scoring::FixtureTricks()), sets[0], error), "fixture tricks", error);
    Require(vault::ParseSources(scoring::TrickSources(wild), sets[1], error), "wild tricks", error);
    Require(scoring::LoadTrickTables(std::string(CORVALO_DEMO_DISC) + "/db/scoring", sets[2], error), "demo tricks", error);
    std::vector<Bytes> out;
    for (const auto& set : sets) {
        vault::VaultFiles files;
        Require(vault::WriteVault(schema, set, {}, files, error), "trick vault", error);
        std::vector<Bytes> parts = {files.mVault};
        parts.insert(parts.end(), files.mDependencies.begin(), files.mDependencies.end());
        out.push_back(corvalo::fuzz::JoinParts(parts));
    }
    return out;
}

// World data objects of every kind over three arenas, references between them included.
std::vector<Bytes> WorldSeeds() {
    using namespace corvalo::tools::worlddata;
    using namespace didarez;
    using zt::core::arena::kNullObjectId;
    std::vector<Bytes> out;
    {
        // Render and collision data.
        WorldDataWriter w(0x6301);
        const uint32_t vd = w.Arena().AddObject(kVertexDescriptorType, Bytes(16, 0x11));
        const uint32_t mh = w.Arena().AddObject(kMeshHelperType, Bytes(16, 0x55));
        const uint32_t ib = w.Arena().AddObject(kIndexBufferType, Bytes(16, 0x22));
        const uint32_t vb = w.Arena().AddObject(kVertexBufferType, Bytes(16, 0x33));
        const uint32_t volume = w.Arena().AddObject(kCollisionVolumeType, Bytes(16, 0x44));
        MaterialRecord mat;
        mat.channels = {{"diffuse", 0, 0, 0x51, "deck.tex", {}, 0},
                        {"shine", tRMaterial::tChannel::kFlagConstants, 0, 0, "", {0.5f, 1.0f, 2.0f, 4.0f}, 0}};
        mat.materials = {{0, 0, 2}};
        const uint32_t materials = w.AddMaterials(mat);
        MeshRecord m;
        m.vertexDescriptor = vd;
        m.meshHelper = mh;
        m.indexBuffer = ib;
        m.vertexBuffer = vb;
        m.remapTable = ib;
        m.indexed = true;
        m.numVerts = 4;
        m.draw = {0, 6, 0x90};
        const uint32_t mesh = w.AddMesh(m);
        const uint32_t blend = w.AddBlendShape({vd, mh, {mesh}, {0.5f}});
        MeshRecord bare = m;
        bare.indexBuffer = kNullObjectId;
        bare.blendShapes = {{blend, "grin", 0x77}};
        const uint32_t mesh2 = w.AddMesh(bare);
        const uint32_t model = w.AddModel({{{mesh, w.Element(materials, 0)}, {mesh2, w.Element(materials, 0)}}, {"hips"}, 2});
        const uint32_t tri = w.AddTriMesh({{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 1}}, {0, 1, 2}});
        const uint32_t cmodel = w.AddCollisionModel({tri, {{volume, 0x99}, {tri, 0}}});
        w.AddCollisionMaterials({{{1, "wood"}}, {{0, "soft"}}, {{0, 0, "all"}}});
        tCollisionBezier patch{};
        patch.m_SurfaceID = 4;
        w.AddCollisionBezier(patch);
        w.AddInstances(kAssetType_Instance_Environment, {{1, 2, model, cmodel, kNullObjectId, "rail", "a rail", "c", "k"}});
        w.AddRollers({{model, kNullObjectId, "wheel", ""}});
        w.AddDepthMap({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 4}, {1, 2, 3, 4, 5, 6}});
        w.AddDictionary({{"model", ZTOBJECTTYPE_RENDERMODELDATA, model}}, 0, 0x1234);
        out.push_back(w.Write());
    }
    {
        // Paths, points and the data that names them.
        WorldDataWriter w(0x6302);
        SplineRecord spline;
        spline.headers = {{1, 2, 0x40, 0, 1}};
        spline.segments = {{1.0f, 0.0f, 0, -1, 1}, {3.0f, 1.0f, 0, 0, -1}};
        const uint32_t splines = w.AddSplines(spline);
        const uint32_t typed = w.AddTypedSplines(kAssetType_Spline_Path, spline);
        const uint32_t points = w.AddWayPoints({{{2, 0, 2, "line", ""}}, {{1, 0, "start", "s"}, {2, -1, "", ""}}});
        tHotPoint hp[2]{};
        hp[0].m_eType = 3;
        hp[1].m_eType = 1;
        const uint32_t hot = w.AddHotPoints({hp[0], hp[1]});
        EmbeddedRecord e;
        e.lists[0] = {{3, w.Element(hot, 1)}};
        e.lists[1] = {{4, w.Element(splines, 0)}};
        e.lists[3] = {{5, w.Element(typed, 0)}};
        e.lists[4] = {{6, w.Element(points, 0)}};
        const uint32_t embedded = w.AddEmbedded(1, e);
        w.AddInstances(kAssetType_Instance_Environment, {{3, 4, kNullObjectId, kNullObjectId, embedded, "box", "", "", ""}});
        w.AddDMOs(kAssetType_Instance_DMO, {{5, 6, 3, 0x1C, "gate"}});
        tMassiveData::tEntity entity{};
        entity.m_uiGuid = 12;
        w.AddMassive({entity});
        w.AddAIPaths({{{{true, true}, {1}, false}}});
        w.AddLocations({{{0, 1, "park", ""}}, {{"east", "e"}}});
        w.AddTriggers(3, {{40, kNullObjectId, "drop"}});
        out.push_back(w.Write());
    }
    {
        // Painted layers, navigation, roads, and the tables over them.
        WorldDataWriter w(0x6303);
        const uint32_t version = w.AddVersion(0x0BADF00D, 3);
        std::vector<tWorldPainterQuadTreeData::tNode> nodes(5);
        nodes[0].m_Children[1] = 2;
        const uint32_t tree = w.AddQuadTree(nodes);
        const uint32_t dict = w.AddPainterDictionary({3, {{1, 2}, {}, {9}}});
        w.AddPainterDictionary({1, {}});
        w.AddPainterLayer(tree, dict, 7);
        w.AddNavMesh({2, 16, tree, dict});
        RoadsRecord roads;
        RoadsRecord::Intersection x;
        x.passages = {{{0.f, 1.f}}};
        x.pins[0].lanes = 1;
        x.pins[0].passages[0] = {0};
        roads.intersections = {x};
        RoadsRecord::Road road;
        road.segments = {{{0.f, 0.5f}}};
        road.origin.lanes = 1;
        road.origin.passages[0] = {0};
        roads.roads = {road};
        roads.superRoads = 1;
        const uint32_t r = w.AddRoads(roads);
        const uint32_t stats = w.AddStats({4, 0, -4});
        const uint32_t lion = w.AddLion(8);
        w.AddDictionary({{"roads", ZTOBJECTTYPE_RAINDATA, r}}, 1);
        w.AddTableOfContents({{"version", 1, 0, version}, {"", 0, 0, stats}, {"lion", 2, 0, lion}},
                             {{ZTOBJECTTYPE_INSTANCEDATA, 15}});
        out.push_back(w.Write());
    }
    return out;
}

std::vector<Bytes> CollisionSeeds() {
    using namespace zt::collision;
    using corvalo::tools::collision::CollisionArenaWriter;
    std::vector<Bytes> out;
    for (uint32_t id : {0x00C02001u, 0x00C02002u}) {
        CollisionArenaWriter w(id);
        const std::vector<Volume> members = {Volume(VOLUMETYPESPHERE), Volume(VOLUMETYPEBOX)};
        const uint32_t aggId = w.Arena().AddObject(ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY,
                                                   corvalo::tools::collision::SimpleMappedArrayBytes(members));
        for (uint32_t t = VOLUMETYPESPHERE; t <= VOLUMETYPECYLINDER; ++t) {
            if (id == 0x00C02002u && t % 2) continue;
            Volume v{VolumeType(t)};
            v.radius = 0.25f * float(t + 1);
            v.groupID = t;
            v.SetRow(3, {0, float(t), 0});
            for (int k = 0; k < 3; ++k) v.reserved[k] = std::bit_cast<uint32_t>(float(k + 1) * 0.5f);
            w.AddVolume(v);
        }
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), aggId);
        w.AddBox(AABBox(-1, -1, -1, 3, 2, 1));
        out.push_back(w.Write());
    }
    // Each aggregate layout the writer makes, over a small soup: a floor, a ramp and a ledge.
    namespace cw = corvalo::tools::collision;
    cw::TriangleSoup soup;
    soup.vertices = {{-4, 0, -4}, {4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {0, 0, 0}, {2, 1.5f, 0}, {0, 0, 2},
                     {2, 1.5f, 2}, {-3, 2, -3}, {-1, 2, -3}, {-3, 2, -1}};
    soup.triangles = {{{0, 2, 1}, 1, 3}, {{1, 2, 3}, 1, 3}, {{4, 6, 5}, 2, 300}, {{5, 6, 7}, 2, 300},
                      {{8, 10, 9}, 0, 0}};
    auto add = [&](uint32_t type, Bytes object) {
        CollisionArenaWriter w(0x00C02010u + uint32_t(out.size()));
        const uint32_t id = w.Arena().AddObject(type, std::move(object), 16);
        w.AddAggregateVolume(Volume(VOLUMETYPEAGGREGATE), id);
        out.push_back(w.Write());
    };
    add(ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, cw::KDTreeMappedArrayBytes(cw::TriangleVolumes(soup), 2));
    add(ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, cw::TriangleKDTreeBytes(soup, {1, 2, 3, 4, 5}, 2));
    for (uint32_t mode : {0u, 1u, 2u}) {
        cw::MeshOptions o;
        o.compressionMode = mode;
        o.granularity = 0.25f;
        o.leafSize = 2;
        Bytes mesh;
        std::string error;
        Require(cw::ClusteredMeshBytes(soup, o, mesh, error), "collision", error);
        add(ZTCOBJECTTYPE_CLUSTEREDMESH, mesh);
    }
    return out;
}

// The physics world's test level, stored plainly and on a 16-bit grid.
// Level arenas with trigger lists: types 0, 1 and 2, with and without a box model, identities
// sharing a float form, a repeated local id.
std::vector<Bytes> TriggerSeeds() {
    using corvalo::tools::worlddata::BuildLevelArena;
    using corvalo::tools::worlddata::LevelArenaDesc;
    std::vector<Bytes> out;
    for (uint32_t variant = 0; variant < 3; ++variant) {
        LevelArenaDesc desc;
        for (uint32_t i = 0; i < 6; ++i) {
            LevelArenaDesc::Trigger t("trigger");
            t.type = (i + variant) % 3;
            const float x = -10.0f + 3.0f * float(i);
            t.min = {x, 0, -2};
            t.max = {x + 2, 2, 2};
            t.guid = (1ull << 40) + i % 2;
            if (i == 4) t.guidLocal = 0x77;
            if (i == 5) t.guidLocal = 0x77;
            t.volume = (i + variant) % 2 == 0;
            t.box = {{0.5f, 1, 0.5f}, {1, 1, 0}};
            t.origin = {x, 0, 0};
            desc.triggers.push_back(t);
        }
        out.push_back(BuildLevelArena(0x6A00 + variant, desc).file);
    }
    return out;
}

// Level arenas with location lists (sub-locations, safe respawn points, an unnamed location) and
// painter layers (a root leaf and a two-level tree over dictionary words 5 to 8).
std::vector<Bytes> LocationSeeds() {
    using corvalo::tools::worlddata::BuildLevelArena;
    using corvalo::tools::worlddata::LevelArenaDesc;
    std::vector<Bytes> out;
    for (uint32_t variant = 0; variant < 2; ++variant) {
        LevelArenaDesc desc;
        desc.locations = {{"plaza", {10, 0, 20}, {{3, 0, 4}, {6, 0, 8}}},
                          {"saferespawn_x", {50, 0, 50}},
                          {"", {1, 1, 1}},
                          {"SAFERESPAWN_B", {-50, 0, -50}, {{0, 0, 0}}},
                          {variant ? "SeedLocation6" : "bowl", {1, 2, 3}}};
        LevelArenaDesc::PainterLayer camera;
        camera.layerGuid = 0x0000000303e38830;
        camera.words = {7};
        LevelArenaDesc::PainterLayer object;
        object.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 1},
                        {{-1, -1, -1, -1}, 2}, {{-1, -1, -1, -1}, 3}};
        object.words = {5, 6, 7, 8};
        object.centre = {64.0f + 128.0f * float(variant), 64};
        desc.painterLayers = {camera, object};
        out.push_back(BuildLevelArena(0x6B00 + variant, desc).file);
    }
    return out;
}

// Level arenas with movable objects (one and two collision meshes, one without collision, one
// whose instance id names nothing) over an object-layer painter tile, beside a static block.
std::vector<Bytes> MovableObjectSeeds() {
    using corvalo::tools::worlddata::BuildLevelArena;
    using corvalo::tools::worlddata::LevelArenaDesc;
    std::vector<Bytes> out;
    for (uint32_t variant = 0; variant < 2; ++variant) {
        LevelArenaDesc desc;
        desc.boxes = {{{1, 0.5f, 1}}, {{0.5f, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f}}, {{1, 0.5f, 1}, {20, 0.5f, 40}}};
        desc.instances = {{"block", {3}}};
        LevelArenaDesc::DMO crate("crate"), pair("pair"), decal("decal"), stray("stray");
        crate.boxes = {0}, crate.at = {20, 0.5f, 20};
        pair.boxes = {1, 2}, pair.at = {variant ? 40.0f : 62.5f, 0.5f, 20};
        decal.at = {30, 0, 30};
        stray.guidInstance = 0xBAD;
        crate.rails = {{{-1, 0.5f, 1}, {1, 0.5f, 1}}, {{-1, 0.5f, -1}, {0, 0.5f, -1}, {1, 0.6f, -1}}};
        desc.dmos = {crate, pair, decal, stray};
        LevelArenaDesc::PainterLayer object;
        object.nodes = {{{1, 2, 3, 4}, 0}, {{-1, -1, -1, -1}, 0}, {{-1, -1, -1, -1}, 0},
                        {{-1, -1, -1, -1}, 1}, {{-1, -1, -1, -1}, 2}};
        object.words = {8, 6, 10};
        desc.painterLayers = {object};
        out.push_back(BuildLevelArena(0x6C00 + variant, desc).file);
    }
    return out;
}

// Statistics blocks as a profile saves them: the built-in block, one with records and names that
// fill their fields and stray name words, and a block one byte short.
std::vector<Bytes> StatsBlockSeeds() {
    Vyk::BE::tStatsData block;
    Vyk::BE::BuildInitialStatsData(block);
    Bytes plain(sizeof(block));
    std::memcpy(plain.data(), &block, sizeof(block));
    block.StatsInfoTable[Vyk::BE::eStatistic_Time_Played].mStatisticValue = 3725.5f;
    block.PersonalBestsInfoTable[1].mStatisticValue = 1e30f;
    block.HallOfMeatInfoTable[17].mStatisticValue = 0xFFFFFFFFu;
    std::memset(block.MilestoneInfoTable[3].mName, 'M', sizeof(block.MilestoneInfoTable[3].mName));
    std::memset(block.StatsInfoTable[300].mNameHAL, 'S', sizeof(block.StatsInfoTable[300].mNameHAL));
    block.OwnTheLotStatsInfoTable[4][2].mNameHAL = 0xDEADBEEFu;
    block.OwnTheLotStatsInfoTable[4][2].mStatisticValue = 0xFFFFFFF0u;
    Bytes filled(sizeof(block));
    std::memcpy(filled.data(), &block, sizeof(block));
    Bytes truncated(plain.begin(), plain.end() - 1);
    return {plain, filled, truncated};
}

// Rail sets and objects embedding grind splines: a doubled rail, a steep piece, a bent rail, a
// rail of no length; the skate test level with its rail and ledge edge.
std::vector<Bytes> GrindSeeds() {
    using corvalo::tools::worlddata::BuildLevelArena;
    using corvalo::tools::worlddata::LevelArenaDesc;
    LevelArenaDesc desc;
    desc.idBase = 0x7A00;
    desc.rails = {{{0, 1, 0}, {4, 1, 0}},
                  {{0, 1, 0.05f}, {4, 1, 0.05f}},
                  {{6, 0, 0}, {6.1f, 3, 0}},
                  {{0, 0.5f, 3}, {1, 0.5f, 3}, {2, 0.7f, 3.5f}, {3, 0.7f, 5}},
                  {{8, 1, 8}, {8, 1, 8}}};
    LevelArenaDesc::DMO bench("bench"), bare("bare");
    bench.at = {2, 0, 2};
    bench.rails = {{{-1, 0.45f, 0.2f}, {1, 0.45f, 0.2f}}, {{-1, 0.45f, -0.2f}, {1, 0.45f, -0.2f}}};
    desc.dmos = {bench, bare};
    return {BuildLevelArena(0x6D00, desc).file, corvalo::tools::level::SkateTestWorldArena(0x6D01)};
}

// Spline paths: the two-path block with its follower, the same with both paths under one local id
// (each is matched twice), and the demo level's model arena (its paths, mover and world).
std::vector<Bytes> SplineBlockSeeds() {
    namespace wd = corvalo::tools::worlddata;
    Bytes block = wd::BuildSplinePathArena(0x5B01, 0x5B00, 0x71, 0x72);
    std::vector<Bytes> seeds = {block};
    seeds.push_back(wd::BuildSplinePathArena(0x5B02, 0x5B10, 0x73, 0x73));
    corvalo::tools::level::LevelFiles built;
    std::string text, error;
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/level/demo_level.xml", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!text.empty() && corvalo::tools::level::BuildLevel(text, std::string(CORVALO_DEMO_DISC) + "/level", built, error))
        seeds.push_back(built.models);
    return seeds;
}

// A profiles file the game writes (defaults in every slot, one slot filled), as flags byte 0
// (as stored) and 1 (re-signed before use), whole and cut short.
std::vector<Bytes> ProfilesFileSeeds() {
    corvalo::fuzz::Platform();
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    std::string folder = (std::filesystem::temp_directory_path() / "corvalo-seeds-profiles-XXXXXX").string();
    if (!mkdtemp(folder.data()) || !platform::nand::Mount(folder)) return {};
    Bytes image;
    {
        Vyk::MemCard::FileProfiles file;
        if (!file.Create() || !file.WriteDefaultDataToDisk()) return {};
        auto* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
        auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
        profile->mSettingsData.mProfileNumber = 2;
        profile->SetProfileName("SEED", 2);
        profile->SetHeroPoints(321);
        for (uint64_t id = 1; id <= 20; ++id) unlocks->Unlock(Vyk::BE::eUNLOCK_CHALLENGES, id);
        if (!file.WriteToDisk()) return {};
        std::ifstream in(folder + std::string(platform::nand::kHomeDir) + "/profiles", std::ios::binary);
        image.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    platform::nand::Unmount();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    Bytes plain{0}, signed_{1};
    plain.insert(plain.end(), image.begin(), image.end());
    signed_.insert(signed_.end(), image.begin(), image.end());
    Bytes cut(plain.begin(), plain.begin() + 444 + 103092 + 17);
    return {plain, signed_, cut};
}

// A replay file the game writes (one slot saved from a store of 256 frame slots, as the target's
// store), in the target's compact form {flags, header and contexts, the slot's frame area}: as
// stored, re-signed, cut short, and an empty slot.
std::vector<Bytes> ReplayFileSeeds() {
    using Vyk::MemCard::FileReplay;
    corvalo::fuzz::Platform();
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    DataSystem::test::UseDataManCategory();
    DataSystem::DataManInitialization init;
    init.numframes = 256;
    DataSystem::DataMan store(init);
    store.Ready();
    DataSystem::test::SizedProvideable provider(store, 2, 120, 1024);
    for (int i = 0; i < 40; ++i) store.GatherAllData();
    std::string folder = (std::filesystem::temp_directory_path() / "corvalo-seeds-replay-XXXXXX").string();
    if (!mkdtemp(folder.data()) || !platform::nand::Mount(folder)) return {};
    constexpr int32_t kSlot = 2;
    Bytes image;
    {
        FileReplay file;
        if (!file.Create() || !file.WriteDefaultDataToDisk()) return {};
        static FileReplay::Snapshot snapshot;
        snapshot.slot = kSlot;
        std::snprintf(snapshot.context.name, sizeof snapshot.context.name, "SEED");
        snapshot.context.level = 3;
        snapshot.context.character = 1;
        snapshot.context.startMarkerFrame = 5;
        snapshot.context.endMarkerFrame = 35;
        for (uint32_t i = 0; i < FileReplay::kThumbnailBytes; ++i) snapshot.thumbnail[i] = uint8_t(i);
        for (uint32_t i = 0; i < 64; ++i) snapshot.cac[i] = uint8_t(i * 3);
        snapshot.start = 5;
        snapshot.end = 35;
        snapshot.store = &store;
        if (!file.WriteToDisk(snapshot)) return {};
        std::ifstream in(folder + std::string(platform::nand::kHomeDir) + "/replay0", std::ios::binary);
        image.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    platform::nand::Unmount();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    auto be32 = [&](size_t at) { return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 | image[at + 3]; };
    size_t end = FileReplay::FramesOffset(kSlot);
    while (be32(end + 4) != 0) end += 8 + be32(end + 4);
    end += 8;
    auto compact = [&](uint8_t flags, size_t areaEnd) {
        Bytes out{flags};
        out.insert(out.end(), image.begin(), image.begin() + FileReplay::kThumbnailOffset);
        out.insert(out.end(), image.begin() + std::ptrdiff_t(FileReplay::FramesOffset(kSlot)), image.begin() + std::ptrdiff_t(areaEnd));
        return out;
    };
    const uint8_t slotBits = uint8_t(kSlot << 1);
    const size_t middle = FileReplay::FramesOffset(kSlot) + (end - FileReplay::FramesOffset(kSlot)) / 2;
    Bytes emptySlot{0};
    emptySlot.insert(emptySlot.end(), image.begin(), image.begin() + FileReplay::kThumbnailOffset);
    emptySlot.insert(emptySlot.end(), 8, 0);
    return {compact(slotBits, end), compact(slotBits | 1, end), compact(slotBits | 0x10, middle), emptySlot};
}

// Changes to the valid screenshots file the target builds (flags byte, optional length, patches
// {offset, length, bytes}): none, re-signed, names without their terminators, a flipped thumbnail
// and picture byte, another version, and cuts inside the pictures and inside the header.
std::vector<Bytes> ScreenshotsFileSeeds() {
    auto patch = [](Bytes& b, uint32_t offset, const Bytes& with) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(offset >> shift));
        b.push_back(uint8_t(with.size() >> 8));
        b.push_back(uint8_t(with.size()));
        b.insert(b.end(), with.begin(), with.end());
    };
    Bytes plain{0}, resigned{1}, names{1}, thumbnail{0}, picture{0}, version{0};
    patch(names, 12 + 3 * 24, Bytes(48, 'N'));
    patch(thumbnail, 1836 + 3460 * 3 + 100, {0x5A});
    patch(picture, 264796 + 38404 * 41 + 9, {0xA5, 0x5A});
    patch(version, 0, {0, 0, 0, 51});
    Bytes cutPictures{2, 0, 0x1E, 0x84, 0x80}, cutHeader{2, 0, 0, 0, 7};
    return {plain, resigned, names, thumbnail, picture, version, cutPictures, cutHeader};
}

std::vector<Bytes> PhysicsWorldSeeds() {
    namespace cw = corvalo::tools::collision;
    cw::MeshOptions grid;
    grid.compressionMode = 1;
    grid.granularity = 0.01f;
    grid.wideReferences = true;
    return {cw::LevelArena(), cw::LevelArena(0x00C05001u, grid)};
}

// Objective condition sources: sound ones, the demo's, and ones that fail, loop or reach out.
std::vector<Bytes> ObjectiveSourceSeeds() {
    const char* const sources[] = {
        "return true",
        "return ObjectivePoints.GetObjectiveCounter() > 3",
        ("ObjectivePoints.SetObjectiveCounter(ObjectivePoints.GetAccumulatedPoints())\n"
         "return ObjectivePoints.GetAccumulatedPoints() >= ObjectivePoints.GetGroupPointsRequirement()"),
        "return ObjectiveGrind.GetTotalGrindLength() >= 10 and ObjectiveTricks.DidSpecificTrickGroup('tg1')",
        "while true do end",
        "error('broken')",
        "return os.execute('true')",
        "end function escape() return (",
        "",
    };
    std::vector<Bytes> out;
    for (const char* source : sources) out.emplace_back(source, source + std::strlen(source));
    return out;
}

// One byte for the pointer option, then the stream SerializeTable writes.
std::vector<Bytes> LuaTableSeeds() {
    Vyk::cNoLuaBinding binding;
    Vyk::cLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binding);
    Require(manager.Init(&binding), "lua_table", "the state does not start");
    lua_State* L = manager.GetLuaState();
    Vyk::LuaBindUtil::LoadMetatable(L, "SeedMeta");
    lua_pop(L, 1);
    const char* const tables[] = {
        "{}",
        "{score = 5, Name = 'deck', [1] = 127, [2] = -128, [3] = 2.5, flag = true, off = false}",
        "{list = {1, 2, {deep = {deeper = 'x'}}}, f = function(a) return a + 1 end, n = print, key9 = 1e30}",
        "{[true] = 'yes', [function() end] = 0, my_long_identifier_name = 'packed'}",
    };
    std::vector<Bytes> out;
    for (const char* table : tables) {
        const std::string chunk = std::string("return ") + table;
        Require(luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0, "lua_table", table);
        for (bool allowPointers : {false, true}) {
            if (allowPointers) {
                lua_pushlightuserdata(L, &manager);
                lua_setfield(L, -2, "ptr");
                *static_cast<uint32_t*>(lua_newuserdata(L, 4)) = 0x01020304;
                luaL_getmetatable(L, "SeedMeta");
                lua_setmetatable(L, -2);
                lua_setfield(L, -2, "ud");
            }
            Bytes b(1 + Vyk::LuaBindUtil::SerializeTable(L, nullptr, allowPointers));
            b[0] = allowPointers ? 1 : 0;
            Vyk::LuaBindUtil::SerializeTable(L, b.data() + 1, allowPointers);
            out.push_back(b);
        }
        lua_pop(L, 1);
    }
    return out;
}

// Replay files of a recorded store: one block, several small blocks, a short range.
std::vector<Bytes> ReplaySeeds() {
    namespace replay = corvalo::tools::replay;
    corvalo::fuzz::Platform();  // the store's memory and clock
    corvalo::fuzz::ReplayStore recorded;
    recorded.Steps(40);
    return {replay::PackFile(replay::WriteBlocks(recorded.store(), 5, 39)),
            replay::PackFile(replay::WriteBlocks(recorded.store(), 0, 39, 1024)),
            replay::PackFile(replay::WriteBlocks(recorded.store(), 30, 32, 256))};
}

// A database of every chunk kind, one without a file header, and a hierarchy alone.
std::vector<Bytes> AbinSeeds() {
    namespace abin = corvalo::tools::abin;
    abin::Hierarchy h;
    h.parents = {-1, 0, 1, 1};
    h.mirrors = {0, 1, 3, 2};
    h.parts = {{"Body", 2, 0, true}, {"Arms", 2, 2, true}};
    h.boneNames = {"root", "spine", "arm_l", "arm_r"};
    abin::Clip clip;
    clip.name = "ride";
    clip.loops = true;
    clip.parts = {{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}};
    clip.attributes = {{"speed", -1.0f, 0.0f, 0, {2.0f}, ""}, {"foot", 0.1f, 0.5f, 3, {1.0f}, "arm_l"},
                       {"dir", 0.0f, 1.0f, 1, {1, 0, 0, 0}, ""}};
    clip.blendPoseParts = {{"lean", "lean_m", {{0, 0}, {4000, 12}, {8191, 127}}}};
    std::vector<Bytes> out;
    for (bool header : {true, false}) {
        abin::AbinWriter w;
        if (header) w.SetName("Gameplay");
        else w.NoFileHeader();
        w.Add(h);
        w.Add(clip);
        abin::Clip other = clip;
        other.name = "push";
        other.attributes.clear();
        w.Add(other);
        w.Add(abin::Pose{"stand", {{1, {9, 9, 9, 9}}}});
        w.Add(abin::PhysicsParams{"ragdoll", {{"spine", 4.0f}, {"arm_l", 1.0f}}});
        w.Add(abin::Node{abin::NodeKind::Sequence, "seq", {"ride", "push"}, {}, {}, true});
        w.Add(abin::Node{abin::NodeKind::Switch, "sw", {"ride", "push"}, {"on", "off"}, "mode", false});
        w.Add(abin::Node{abin::NodeKind::PhaseBlend, "phase", {"ride", "seq"}, {}, "speed", false});
        abin::BlendVolume line;
        line.anims = {0, 1}, line.heights = {1.0f, 1.0f}, line.normals = {{-1.0f, 0.0f}, {1.0f, 0.0f}};
        line.rows = {{0.0f, 1.0f}, {1.0f, 1.0f}};
        w.Add(abin::Node{abin::NodeKind::BlendSpace, "space", {"ride", "push"}, {}, {}, false}, {{"set", {"lean"}, {line}}});
        w.Add(abin::Node{abin::NodeKind::Sequence, "loop", {"phase", "loop"}, {}, {}, false});
        out.push_back(w.Build());
    }
    abin::AbinWriter alone;
    alone.SetName("Skeleton");
    alone.Add(h);
    out.push_back(alone.Build());
    return out;
}

// World streams as {map, table, data file}: every format, arenas, a parent link, and records
// that do not hold together.
std::vector<Bytes> WorldStreamSeeds() {
    namespace ws = corvalo::tools::worldstream;
    auto plain = [](uint64_t id, uint32_t size) {
        ws::Asset a;
        a.id = id;
        a.type = 0x1234;
        a.data.assign(size, uint8_t(id));
        a.descriptor = ws::PlainDescriptor(size, 16);
        return a;
    };
    auto arena = [](uint64_t id, uint32_t arenaId) {
        corvalo::tools::arena::ArenaWriter w(arenaId);
        w.AddObject(0x200E8, Bytes(32, uint8_t(arenaId)));
        ws::Asset a;
        a.id = id;
        a.type = assman::kAssetType_Arena;
        a.data = w.Write();
        a.descriptor = *ws::ArenaDescriptor(a.data);
        return a;
    };
    std::vector<Bytes> out;
    for (uint32_t format = 0; format < 3; ++format)
        for (int broken = 0; broken < 2; ++broken) {
            ws::Stream s;
            s.name = "w";
            s.format = format;
            ws::Collection parent, child;
            parent.id = 10 + format;
            parent.file = "d";
            parent.assets = {plain(100, 40), arena(101, 0x40 + format)};
            child.id = 20 + format;
            child.file = "d";
            child.parent = parent.id;
            child.assets = {plain(200, 300), plain(201, 8)};
            if (broken) child.assets[1].stride = 16;
            s.collections = {parent, child};
            ws::Output o;
            ws::Write(s, o);
            out.push_back(corvalo::fuzz::JoinParts({o.files["w.wsm"], o.files["w.wst"], o.files["d.wsf"]}));
        }
    return out;
}

}  // namespace

// A database of raw and compressed clips, whole, cut and with bytes flipped through its parts.
std::vector<Bytes> AnimFetchSeeds() {
    const Bytes db = corvalo::fuzz::AnimFetchSeedDatabase();
    std::vector<Bytes> out = {db, Bytes(db.begin(), db.begin() + db.size() * 3 / 4)};
    for (size_t step : {61u, 113u, 251u}) {
        Bytes flipped = db;
        for (size_t i = 400; i < flipped.size(); i += step) flipped[i] ^= 0x5A;
        out.push_back(flipped);
    }
    // A clip chunk that is only its header, then the end of the chain: the clip's part count lies
    // past the block and must not be read before the payload is checked.
    Bytes bare(88, 0);
    bare[3] = 48, bare[7] = 2;
    out.push_back(bare);
    return out;
}

// A recorded set's memory image, whole, cut and with bytes flipped.
std::vector<Bytes> AnimImageSeeds() {
    corvalo::fuzz::RecordedSystem recorded;
    const Bytes image = recorded.Image();
    std::vector<Bytes> out = {image, Bytes(image.begin(), image.begin() + image.size() / 2)};
    for (size_t step : {5u, 13u, 29u}) {
        Bytes flipped = image;
        for (size_t i = 4; i < flipped.size(); i += step) flipped[i] ^= 0x11;
        out.push_back(flipped);
    }
    return out;
}

// The sample of every render type, and copies with one object's first words flipped.
std::vector<Bytes> RenderSeeds() {
    corvalo::tools::render::RenderResourceWriter w(0x6701);
    corvalo::tools::render::WriteEveryType(w);
    corvalo::tools::arena::ArenaWriter::Layout layout;
    std::vector<Bytes> out{w.Write(&layout)};
    for (size_t i = 0; i < layout.objectOffsets.size(); i += 4) {
        Bytes b = out[0];
        for (uint32_t k = 0; k < 8 && layout.objectOffsets[i] + k < layout.block0Size; ++k)
            b[layout.objectOffsets[i] + k] ^= 0x40;
        out.push_back(std::move(b));
    }
    return out;
}

// The UI movie fixture's three files, whole, cut and with bytes flipped in each part.
std::vector<Bytes> OvoDumpSeeds() {
    std::ifstream in(CORVALO_OVO_FIXTURE, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    Require(corvalo::tools::ovo::OvoAssembler::Build(source, files, error), "ovo fixture", error.message);
    const std::vector<Bytes> whole = {files.ovo, files.constants, files.geo};
    std::vector<Bytes> out = {corvalo::fuzz::JoinParts(whole)};
    for (size_t part = 0; part < whole.size(); ++part) {
        std::vector<Bytes> cut = whole, flipped = whole;
        cut[part].resize(cut[part].size() * 2 / 3);
        for (size_t i = 8; i < flipped[part].size(); i += 37) flipped[part][i] ^= 0x24;
        out.push_back(corvalo::fuzz::JoinParts(cut));
        out.push_back(corvalo::fuzz::JoinParts(flipped));
    }
    return out;
}

// The demo disc's title movie with its texture arena, whole, without the arena, and with each of
// the four files cut short, emptied or with bytes flipped.
std::vector<Bytes> OvoMovieLoadSeeds() {
    const std::string dir = std::string(CORVALO_DEMO_DISC) + "/fe/";
    std::ifstream in(dir + "main.ovs", std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    corvalo::tools::ovo::Movie movie;
    corvalo::tools::ovo::BuildError error;
    const corvalo::tools::ovo::IncludeReader includes = corvalo::tools::ovo::HostIncludeReader(dir + "main.ovs");
    Require(corvalo::tools::ovo::OvoAssembler::Parse(source, movie, error, includes), "the title movie", error.message);
    corvalo::tools::ovo::OvoFiles files;
    Require(corvalo::tools::ovo::OvoAssembler::Build(source, files, error, includes), "the title movie", error.message);
    corvalo::tools::ovo::OvoTexturePicture wheel;
    std::string why;
    Require(corvalo::tools::tpl::ReadPng(dir + "wheel.png", wheel.image, why), "the wheel picture", why);
    for (size_t c = 0; c < movie.characters.size(); ++c)
        if (movie.characters[c].name == "wheel") wheel.id = int32_t(c + 1);
    Bytes arena;
    Require(corvalo::tools::ovo::BuildOvoTextureArena(movie.name, {wheel}, arena, why), "the title's arena", why);
    const std::vector<Bytes> whole = {files.ovo, files.constants, files.geo, arena};
    std::vector<Bytes> out = {corvalo::fuzz::JoinParts(whole),
                              corvalo::fuzz::JoinParts({files.ovo, files.constants, files.geo})};
    for (size_t part = 0; part < whole.size(); ++part) {
        std::vector<Bytes> cut = whole, empty = whole, flipped = whole;
        cut[part].resize(cut[part].size() * 2 / 3);
        empty[part].clear();
        for (size_t i = 8; i < flipped[part].size(); i += 53) flipped[part][i] ^= 0x24;
        out.push_back(corvalo::fuzz::JoinParts(cut));
        out.push_back(corvalo::fuzz::JoinParts(empty));
        out.push_back(corvalo::fuzz::JoinParts(flipped));
    }
    return out;
}

// Movies whose frame scripts use values, loops, functions, calls, try blocks, with blocks and
// recursion; then damaged copies of each.
std::vector<Bytes> OvoInterpSeeds() {
    const char* scripts[] = {
        "PushDWord 2147483647\nPushByte 1\nAdd\nPushString \"a\"\nAdd2\nPushFloat 1.5\nLessThan2\nPop\n"
        "PushString \"h\\xC3\\xA9llo\"\nPushByte 2\nPushByte 2\nSubString\nTypeOf\nPop",
        "PushByte 50\nStoreRegister 1\nPop\nloop:\nPushRegister 1\nDecrement\nStoreRegister 1\nBranchIfTrue loop",
        "PushString \"_global.f\"\nDefineFunction \"\" \"a\" \"b\"\n  PushStringGetVar \"a\"\n  PushStringGetVar \"b\"\n"
        "  Add2\n  Return\nend\nSetVariable\nPushByte 2\nPushByte 1\nPushByte 2\nPushString \"f\"\nCallFunction\nPop",
        "Try register 1\n  PushString \"boom\"\n  Throw\ncatch\n  PushRegister 1\n  Pop\nfinally\n  Push0\nend",
        "PushString \"_global.o\"\nPushString \"k\"\nPushByte 7\nPush1\nInitObject\nSetVariable\n"
        "PushStringGetVar \"o\"\nWith\n  PushStringGetVar \"k\"\n  Pop\nend\nPushStringGetVar \"o\"\nEnumerate2\n",
        "PushString \"_global.r\"\nDefineFunction2 \"\" regs 2 flags 0x41\n  Push0\n  PushString \"r\"\n  CallFunction\n"
        "  Return\nend\nSetVariable\nPush0\nPushString \"r\"\nCallFunction",
        "DefineDictionary \"x\" \"call\" 3 1.5\nPush lookup 0 lookup 2\nSetVariable\nPushStringDictByte 0\nGetVariable\nPop",
        "PushString \"_root\"\nPushString \"k2\"\nPushByte 3\nCloneSprite\nPushFalse\nPushTrue\nPushString \"_root\"\n"
        "StartDragMovie\nStopDragMovie\nPushString \"x\"\nTraceStart\n  Push0\n  Pop\nend\nPush0\nCallFrame\nWaitForFrame",
        "PushByte 2\nPushString \"e\"\nPushByte 2\nPushStringGetVar \"_root\"\nPushString \"createEmptyMovieClip\"\n"
        "CallMethod\nStoreRegister 1\nPop\nPushByte 0\nPushString \"n\"\nPushString \"Thing\"\nPushByte 3\n"
        "PushRegister 1\nPushString \"attachMovie\"\nCallMethod\nPop\nPushByte 5\nPush1\nPushRegister 1\n"
        "PushString \"swapDepths\"\nCallMethod\nPop\nPush0\nPushRegister 1\nPushString \"getBounds\"\nCallMethod\nPop",
        "PushString \"bad\"\nPush1\nPushString \"Error\"\nNewObject\nPop\nPushString \"a.txt\"\nPush1\nPush0\n"
        "PushString \"LoadVars\"\nNewObject\nPushString \"load\"\nCallMethod\nPop\nPushString \"Sans\"\nPush1\n"
        "PushString \"TextFormat\"\nNewObject\nPushString \"bold\"\nPushTrue\nSetMember\nPush0\nPushString \"XML\"\n"
        "NewObject\nPop",
    };
    std::vector<Bytes> out;
    for (const char* script : scripts) {
        const std::string source = std::string("movie s\nframe\n  action\n") + script + "\n  end\nend\n";
        corvalo::tools::ovo::OvoFiles files;
        corvalo::tools::ovo::BuildError error;
        Require(corvalo::tools::ovo::OvoAssembler::Build(source, files, error), "ovo interpreter seed", error.message);
        out.push_back(corvalo::fuzz::JoinParts({files.ovo, files.constants}));
        Bytes flipped = files.ovo;
        for (size_t i = 64; i < flipped.size(); i += 29) flipped[i] ^= 0x11;
        out.push_back(corvalo::fuzz::JoinParts({flipped, files.constants}));
    }
    return out;
}

// Movies that play: nested sprites placed, moved and removed over several frames, a button, a
// label, init actions, frame scripts and clip events; each also with bytes flipped.
std::vector<Bytes> OvoPlaySeeds() {
    const char* const movies[] = {
        "movie p\nsprite box\n  frame\n  end\n  frame\n    place depth 1 char 0\n  end\nend\nshape sq\nend\n"
        "frame\n  background 0xFF102030\n  initaction box\n    Push0\n    Pop\n  end\n"
        "  place depth 1 char box name \"a\"\n  event 0x5\n    Push1\n    Pop\n  end\n  place depth 2 char sq\n"
        "  action\n    Push0\n    Pop\n  end\nend\n"
        "frame\n  label \"two\"\n  place depth 1 move matrix 1 0 0 1 5 5\n  remove 2\n  place depth 3 char sq\nend\n"
        "frame\n  remove 3\n  place depth 2 char box\nend\n",
        "movie q\nshape su\nend\nbutton b\n  record up su\n  record over su depth 2\nend\n"
        "sprite self\n  frame\n    place depth 1 char 3\n  end\nend\n"
        "frame\n  place depth 1 char b\n  place depth 2 char self\nend\nframe\n  remove 1\nend\n",
        "movie r\nsprite box\n  frame\n  end\nend\nexport \"Box\" box\n"
        "frame\n  place depth 1 char box name \"a\"\n  action\n    PushByte 0\n    PushString \"n\"\n    PushString \"box\"\n"
        "    PushByte 3\n    PushStringGetVar \"_root\"\n    PushString \"attachMovie\"\n    CallMethod\n    Pop\n"
        "    PushStringGetVar \"n\"\n    Push1\n    PushStringGetVar \"a\"\n    PushString \"setMask\"\n    CallMethod\n"
        "    Pop\n  end\nend\nframe\n  remove 1\nend\n",
        // Text fields: a bound one, one made by script, members written.
        "movie s\nfont f\n  name \"Sans\"\nend\ntext t\n  bounds 0 0 80 20\n  font f\n  initial \"hi\"\n"
        "  variable \"score\"\nend\n"
        "frame\n  place depth 1 char t name \"shown\"\n  action\n    PushByte 20\n    PushByte 50\n    PushByte 0\n"
        "    PushByte 0\n    PushByte 1\n    PushString \"made\"\n    PushByte 6\n    PushStringGetVar \"_root\"\n"
        "    PushString \"createTextField\"\n    CallMethod\n    Pop\n    PushStringGetVar \"made\"\n"
        "    PushString \"autoSize\"\n    PushString \"center\"\n    SetMember\n    PushStringGetVar \"shown\"\n"
        "    PushString \"text\"\n    PushString \"longer text\"\n    SetMember\n  end\nend\nframe\n  remove 1\nend\n",
    };
    std::vector<Bytes> out;
    for (const char* source : movies) {
        corvalo::tools::ovo::OvoFiles files;
        corvalo::tools::ovo::BuildError error;
        Require(corvalo::tools::ovo::OvoAssembler::Build(source, files, error), "ovo play seed", error.message);
        out.push_back(corvalo::fuzz::JoinParts({files.ovo, files.constants}));
        Bytes flipped = files.ovo;
        for (size_t i = 64; i < flipped.size(); i += 23) flipped[i] ^= 0x01;
        out.push_back(corvalo::fuzz::JoinParts({flipped, files.constants}));
    }
    return out;
}

// The menu and button fixtures with pointer and key words over their buttons and a recorded
// stream of the same; then copies with the movie, the words and the stream damaged.
// Calls of "Flow", "SignUpPoster", "Game", "Input", "DPD", "Options", "Profiles", "Replay",
// "Playlist", "FEAudio", "CAS", "BalanceBoard", "Phone", "Credits", "OwnTheLot", "HOM", "PartyPlay",
// "Stats", "Tricks" and "HUDComponents": [translator][method][passed][given]
// then the arguments.
std::vector<Bytes> TranslatorSeeds() {
    auto word = [](Bytes& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto call = [](Bytes& out, uint8_t translator, uint8_t method, uint8_t passed, uint8_t given) {
        out.insert(out.end(), {translator, method, passed, given});
    };
    Bytes flow;
    for (uint8_t m = 0; m < 8; ++m) call(flow, 0, m, 0, 0);
    call(flow, 0, 6, 2, 2);  // Set101TypeAndID (5, 0)
    flow.push_back(0), word(flow, 5), flow.push_back(0), word(flow, 0);
    call(flow, 0, 6, 2, 2);  // and past the profile's flags
    flow.push_back(0), word(flow, 64), flow.push_back(0), word(flow, 1);
    call(flow, 0, 6, 1, 1);  // a text type
    flow.insert(flow.end(), {3, 3, '6', '3', 'x'});
    Bytes poster;
    for (uint8_t m = 0; m < 17; ++m) call(poster, 1, m, 0, 0);
    call(poster, 1, 12, 1, 1);  // SetSignupSelection (3)
    poster.push_back(0), word(poster, 3);
    call(poster, 1, 15, 2, 2);  // GetObjectiveState (-1, 99)
    poster.push_back(0), word(poster, 0xFFFFFFFFu), poster.push_back(0), word(poster, 99);
    call(poster, 1, 14, 3, 3);  // GetSignUpObjectives with a float, an object and an array
    poster.push_back(1), word(poster, 0x7FC00000u), poster.push_back(5), poster.push_back(6);
    Bytes mixed;
    call(mixed, 0, 200, 4, 4);  // no such method
    mixed.insert(mixed.end(), {4, 2, 1, 3, 0, 6});
    call(mixed, 1, 6, 0, 12);  // twelve arguments given, none passed
    for (int i = 0; i < 12; ++i) mixed.push_back(4);
    // "Game": every method without arguments, then the numbered ones just past their records.
    // (At most 64 calls are read from an input: the methods in two halves.)
    Bytes firstHalf, game;
    for (uint8_t m = 0; m < 54; ++m)
        if (m != 2) call(firstHalf, 2, m, 0, 0);  // SetLanguage reads the disc's packs
    for (uint8_t m = 54; m < 108; ++m) call(game, 2, m, 0, 0);
    call(game, 2, 34, 4, 4);  // GetFormattedString ("X", 2, "12", "7")
    game.insert(game.end(), {3, 1, 'X', 0});
    word(game, 2);
    game.insert(game.end(), {3, 2, '1', '2', 3, 1, '7'});
    call(game, 2, 31, 2, 2);  // SetPlayerControllerIndex ("x", 9)
    game.insert(game.end(), {3, 1, 'x', 0});
    word(game, 9);
    Bytes input;
    for (uint8_t m = 0; m < 19; ++m) call(input, 3, m, 0, 0);
    call(input, 3, 0, 2, 2);  // SetControllerEnable (-1, false)
    input.push_back(0), word(input, 0xFFFFFFFFu), input.insert(input.end(), {2, 0});
    Bytes dpd;
    for (uint8_t m = 0; m < 8; ++m) call(dpd, 4, m, 0, 0);
    call(dpd, 4, 2, 3, 3);  // SetEnableWiiCursor (7, false, false)
    dpd.push_back(0), word(dpd, 7), dpd.insert(dpd.end(), {2, 0, 2, 0});
    call(dpd, 4, 0, 1, 1);  // GetWiiDPDPosition (3)
    dpd.push_back(0), word(dpd, 3);
    Bytes numbered;
    for (uint8_t m : {uint8_t(6), uint8_t(8), uint8_t(49), uint8_t(50), uint8_t(53), uint8_t(55), uint8_t(59), uint8_t(78)}) {
        call(numbered, 2, m, 1, 1);
        numbered.push_back(0), word(numbered, m == 8 ? 0xFFFFFFFFu : 76);
    }
    // "Options", "Profiles", "Replay", "Playlist", "FEAudio": every method without arguments,
    // then setters with numbers beyond their ranges and the replay bracket opened and closed.
    Bytes options, profiles, replay, audio;
    for (uint8_t m = 0; m < 25; ++m) call(options, 5, m, 0, 0);
    for (uint8_t m : {uint8_t(1), uint8_t(9), uint8_t(13)}) {
        call(options, 5, m, 1, 1);
        options.push_back(0), word(options, m == 9 ? 0xFFFFFFFFu : 0x7FFFFFFFu);
    }
    for (uint8_t m = 0; m < 15; ++m) call(profiles, 6, m, 0, 0);
    for (uint8_t m : {uint8_t(0), uint8_t(4), uint8_t(6), uint8_t(8), uint8_t(9), uint8_t(13)}) {
        call(profiles, 6, m, 1, 1);
        profiles.push_back(0), word(profiles, m == 9 ? 0xFFFFFFFFu : 6);
    }
    call(replay, 7, 0, 0, 0);  // EnterReplayEditor
    for (uint8_t m = 2; m < 11; ++m) call(replay, 7, m, 0, 0);
    call(replay, 7, 8, 1, 1);  // SetReplaySpeed ("x")
    replay.insert(replay.end(), {3, 1, 'x'});
    call(replay, 7, 4, 1, 1);  // SetReplayFrameFromStart (-1)
    replay.push_back(0), word(replay, 0xFFFFFFFFu);
    call(replay, 7, 1, 0, 0);  // LeaveReplayEditor
    for (uint8_t m = 0; m < 3; ++m) call(replay, 8, m, 0, 0);
    call(replay, 8, 1, 2, 2);  // SetSongEnabled (24, false)
    replay.push_back(0), word(replay, 24), replay.insert(replay.end(), {2, 0});
    for (uint8_t m = 0; m < 19; ++m) call(audio, 9, m, 0, 0);
    call(audio, 9, 7, 1, 1);  // PlaySingleSound ("ui_x")
    audio.insert(audio.end(), {3, 4, 'u', 'i', '_', 'x'});
    // "CAS": every method without arguments, then the lists, ids and sponsors with arguments.
    Bytes cas;
    for (uint8_t m = 0; m < 45; ++m) call(cas, 10, m, 0, 0);
    Bytes casArgs;
    for (uint32_t category : {0u, 6u, 7u, 0xFFFFFFFFu}) {
        call(casArgs, 10, 7, 3, 3);  // GetItemsByCategoryAndBrand (category, 0, true)
        casArgs.push_back(0), word(casArgs, category), casArgs.push_back(0), word(casArgs, 0), casArgs.insert(casArgs.end(), {2, 1});
        call(casArgs, 10, 8, 2, 2);  // GetBrandsByCategory (category, false)
        casArgs.push_back(0), word(casArgs, category), casArgs.insert(casArgs.end(), {2, 0});
    }
    call(casArgs, 10, 7, 3, 3);  // a brand past the table
    casArgs.push_back(0), word(casArgs, 0), casArgs.push_back(0), word(casArgs, 39), casArgs.insert(casArgs.end(), {2, 0});
    call(casArgs, 10, 9, 4, 4);  // SetItem (0x902, 0, 0x200, 0)
    for (uint32_t w : {0x902u, 0u, 0x200u, 0u}) casArgs.push_back(0), word(casArgs, w);
    call(casArgs, 10, 35, 2, 2);  // SetSponsor (0, 99)
    casArgs.push_back(0), word(casArgs, 0), casArgs.push_back(0), word(casArgs, 99);
    call(casArgs, 10, 22, 2, 2);  // SetTruckAndWheelAdjustments (1000, -1000)
    casArgs.push_back(0), word(casArgs, 1000), casArgs.push_back(0), word(casArgs, 0xFFFFFC18u);
    call(casArgs, 10, 41, 1, 1);  // UseProCharacter (99)
    casArgs.push_back(0), word(casArgs, 99);
    Bytes board;
    for (uint8_t m = 0; m < 6; ++m) call(board, 11, m, 0, 0);
    call(board, 11, 2, 2, 2);  // GetWeightOnBoard with arguments it does not read
    board.push_back(1), word(board, 0x7F800000u), board.push_back(3), board.push_back(0);
    // The phone, credits, career-screen, party-play and statistics globals: every method bare,
    // then ids and levels past their tables.
    std::vector<Bytes> out = {flow, poster, mixed, firstHalf, game, numbered, input, dpd, options, profiles, replay, audio, cas, casArgs, board};
    for (uint8_t t = 12; t <= 17; ++t) {
        Bytes bare;
        for (uint8_t m = 0; m < 23; ++m) call(bare, t, m, 0, 0);
        out.push_back(bare);
    }
    Bytes bounds;
    for (uint32_t v : {0xFFFFFFFFu, 0u, 94u, 95u, 96u, 21u, 22u, 0x7FFFFFFFu}) {
        call(bounds, 12, 1, 1, 1);  // MarkCallComplete
        bounds.push_back(0), word(bounds, v);
        call(bounds, 12, 2, 1, 1);  // StartPlayingCall
        bounds.push_back(0), word(bounds, v);
        call(bounds, 14, 0, 1, 1);  // GetAllCareerChallenges
        bounds.push_back(0), word(bounds, v);
        call(bounds, 16, 3, 1, 1);  // SetEventType
        bounds.push_back(0), word(bounds, v);
        call(bounds, 17, 16, 2, 2);  // IsCoverageUnlocked
        bounds.push_back(0), word(bounds, v), bounds.push_back(0), word(bounds, v);
    }
    call(bounds, 16, 1, 4, 4);  // CreatePlayer (9, "x", 99, 9)
    bounds.push_back(0), word(bounds, 9), bounds.insert(bounds.end(), {3, 1, 'x', 0}), word(bounds, 99), bounds.push_back(0), word(bounds, 9);
    out.push_back(bounds);
    // "Tricks": every method, then the gesture of indices past the database and below zero.
    Bytes tricks;
    for (uint8_t m = 0; m < 17; ++m) call(tricks, 18, m, 0, 0);
    for (uint32_t index : {0u, 252u, 100000u, 0xFFFFFFFFu, 0x80000000u}) {
        call(tricks, 18, 6, 1, 1);  // GetGestureString (index)
        tricks.push_back(0), word(tricks, index);
    }
    // "HUDComponents": every method, then objective indices and wipeout frames at and past their
    // tables' ends (the lowest int among them).
    Bytes components;
    for (uint8_t m = 0; m < 20; ++m) call(components, 19, m, 0, 0);
    for (uint32_t value : {3u, 4u, 9u, 10u, 0xFFFFFFF7u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu})
        for (uint8_t method : {uint8_t(8), uint8_t(9), uint8_t(10), uint8_t(19)}) {
            call(components, 19, method, 1, 1);
            components.push_back(0), word(components, value);
        }
    out.push_back(tricks);
    out.push_back(components);
    return out;
}

std::vector<Bytes> OvoInputSeeds() {
    auto le = [](Bytes& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto be = [](Bytes& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto pointer = [](int32_t x, int32_t y) { return (10u << 2) | (uint32_t(y) & 0x7FF) << 10 | (uint32_t(x) & 0x7FF) << 21; };
    auto button = [](uint32_t type, uint32_t state, uint32_t c) { return 1u | c << 2 | state << 10 | type << 17; };
    const uint32_t sequence[] = {pointer(150, 120), pointer(25, 25), button(0, 0, 10), pointer(75, 25), button(0, 1, 10),
                                 pointer(150, 180), button(0, 0, 10), button(0, 1, 10), button('a', 0, 0), button(13, 0, 0),
                                 button(3, 3, 10), button(2, 4, 10), button(501, 0, 2), button(308, 0, 2), pointer(-1, -1)};
    Bytes words, stream;
    uint32_t tick = 0;
    for (uint32_t w : sequence) {
        le(words, w);
        be(stream, tick);
        le(stream, w);
        tick += 40;
    }
    be(stream, tick);
    stream.insert(stream.end(), {2, 'm', 'e', 'n', 'u', 0, 0, 0});
    be(stream, tick + 1);
    stream.insert(stream.end(), {3, 0, 0, 0});
    std::vector<Bytes> out;
    for (const char* name : {"menu.ovs", "buttons.ovs"}) {
        std::ifstream in(std::string(CORVALO_OVO_FIXTURES) + "/" + name, std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        corvalo::tools::ovo::OvoFiles files;
        corvalo::tools::ovo::BuildError error;
        Require(corvalo::tools::ovo::OvoAssembler::Build(source, files, error), name, error.message);
        out.push_back(corvalo::fuzz::JoinParts({files.ovo, files.constants, words, stream}));
        Bytes movie = files.ovo, w = words, s = stream;
        for (size_t i = 64; i < movie.size(); i += 29) movie[i] ^= 0x10;
        for (size_t i = 1; i < w.size(); i += 7) w[i] ^= 0x5A;
        for (size_t i = 4; i < s.size(); i += 11) s[i] ^= 0x03;
        out.push_back(corvalo::fuzz::JoinParts({movie, files.constants, words, stream}));
        out.push_back(corvalo::fuzz::JoinParts({files.ovo, files.constants, w, s}));
    }
    return out;
}

// Sample files of both chunk formats, looping or not, with an unused chunk; seek tables plain and
// packed; and a sample cut short.
std::vector<Bytes> SampleFileSeeds() {
    namespace audio = corvalo::tools::audio;
    audio::SampleSource tone;
    tone.channels = 2;
    for (int k = 0; k < 700; ++k) tone.interleaved.insert(tone.interleaved.end(), {float(k % 50) / 64.0f, -0.25f});
    std::vector<Bytes> out;
    for (uint8_t format : {0, 1}) {
        audio::SampleHeaderDesc h;
        h.formatVersion = format;
        out.push_back(audio::WriteSample(h, tone, 256, format == 1).memory);
        h.loop = true;
        h.loopStart = 300;
        h.prefix = true;
        out.push_back(audio::WriteSample(h, tone, 200).memory);
    }
    out.push_back(Bytes(out[0].begin(), out[0].end() - 9));
    const std::vector<audio::SeekChunk> chunks = {{2008, 4, 1000, 1}, {2008, 4, 1000, 0}, {2008, 0, 1000, 1}};
    for (bool packed : {false, true})
        for (uint8_t version : {0, 1}) out.push_back(audio::WriteSeekTable(version, packed, 1000, chunks, Bytes(8, 7), {1, 2}));
    return out;
}

// Layer-3 requests: a selector byte (decoder and channels), a skip/seek byte, eight bytes of seek
// data, then one stream from our encoder in the decoder's framing.
std::vector<Bytes> Layer3Seeds() {
    namespace l3 = corvalo::tools::layer3;
    std::vector<Bytes> out;
    for (int32_t channels : {1, 2}) {
        l3::EncoderConfig config;
        config.sampleRate = 32000;
        config.channels = channels;
        config.kbps = 64;
        l3::Layer3Encoder encoder(config);
        std::vector<float> tone;
        for (int32_t k = 0; k < 3000; ++k)
            for (int32_t c = 0; c < channels; ++c) tone.push_back(float(0.4 * std::sin(0.05 * k + c)));
        const std::vector<l3::Granule> granules = encoder.EncodeGranules(tone);
        std::vector<size_t> sizes;
        const Bytes streams[5] = {l3::RepackQl30(granules, 2), l3::RepackQl31(granules, &sizes), l3::RepackL32(granules),
                                  l3::RepackL32(granules), encoder.EncodeFrames(tone)};
        const Bytes seek = l3::WriteSeekEntries(sizes, 1);
        for (uint8_t which = 0; which < 5; ++which) {
            Bytes seed = {uint8_t(which | (channels - 1) << 3), uint8_t(which == 1 ? 0x80 | 40 : 0)};
            for (size_t i = 0; i < 8; ++i) seed.push_back(i < seek.size() ? seek[i] : 0);
            seed.insert(seed.end(), streams[which].begin(), streams[which].end());
            out.push_back(seed);
        }
    }
    return out;
}

std::vector<Bytes> GcAdpcmSeeds() {
    namespace audio = corvalo::tools::audio;
    std::vector<Bytes> out;
    for (uint8_t channels : {1, 2, 5}) {
        audio::SampleSource tone;
        tone.channels = channels;
        tone.sampleRate = 22050;
        for (int k = 0; k < 300; ++k)
            for (uint8_t c = 0; c < channels; ++c) tone.interleaved.push_back(float((k * (c + 3)) % 40) / 50.0f - 0.4f);
        audio::SampleHeaderDesc h;
        h.codec = audio::kCodecGcAdpcm;
        h.loop = channels != 1;
        h.loopStart = 100;
        out.push_back(audio::WriteSample(h, tone, 0).memory);
    }
    out.push_back(Bytes(out[1].begin(), out[1].end() - 40));  // cut inside the data
    return out;
}

// Grain data: four steering bytes, then a block from our writer (whole, cut, with its offset
// moved into the seek table and past the end).
std::vector<Bytes> GrainDataSeeds() {
    namespace audio = corvalo::tools::audio;
    std::vector<Bytes> out;
    const Bytes block = audio::WriteGrainData(audio::SweptNoise(400, 2000, 1.5, 0.5, 8000, 3), 512);
    for (const Bytes& steer : {Bytes{0, 32, 128, 51}, Bytes{255, 64, 10, 0}, Bytes{128, 1, 255, 255}}) {
        Bytes seed = steer;
        seed.insert(seed.end(), block.begin(), block.end());
        out.push_back(seed);
    }
    Bytes cut = out[0];
    cut.resize(cut.size() / 2);
    out.push_back(cut);
    Bytes moved = out[1];
    moved[4 + 3] = 12;  // the sample's offset inside the seek table
    out.push_back(moved);
    return out;
}

// Movies: a selector byte (and two watermark bytes for the containers), then a chunked movie
// with audio, data, an unknown chunk and a track-coded copy; an AVI with audio; a subtitle file;
// VP6 key frames of small pictures.
Bytes SmallKeyFrame(uint32_t w, uint32_t h, uint32_t shift) {
    return corvalo::tools::movie::EncodeVp6KeyFrame(
        corvalo::tools::movie::RgbToYuv(corvalo::tools::movie::ColourBars(w, h, shift)), 20);
}

std::vector<Bytes> MovieChunkSeeds() {
    namespace mv = corvalo::tools::movie;
    namespace mw = corvalo::tools::movieaudio;
    corvalo::tools::audio::SampleSource s;
    s.sampleRate = 8000;
    for (int k = 0; k < 2000; ++k) s.interleaved.push_back(float(0.3 * std::sin(0.07 * k)));
    mv::MovieLayout l;
    l.header.width = 32;
    l.header.height = 16;
    l.header.frames = 4;
    for (uint32_t i = 0; i < 4; ++i) l.frames.push_back(SmallKeyFrame(32, 16, i));
    l.audioTrack = mw::WriteMovieAudio(s, {});
    l.audioSampleRate = 8000;
    l.extra = {{{'D', 'A', 'T', '0'}, {1, 2, 3}, 1}, {{'J', 'U', 'N', 'K'}, {4}, 2}, {{'S', 'T', '0', '0'}, Bytes(40, 65), 3}};
    std::vector<Bytes> out;
    for (uint8_t mode : {0x0C, 0x16, 0x6C}) {
        mv::MovieLayout m = l;
        if (mode & 2) std::memcpy(m.audioTrackCode, "en", 2);
        Bytes seed = {mode, 1, 4};
        const Bytes file = mv::WriteMovie(m);
        seed.insert(seed.end(), file.begin(), file.end());
        out.push_back(seed);
    }
    Bytes audioOnly = {0x01, 0, 0};
    audioOnly.insert(audioOnly.end(), l.audioTrack.begin(), l.audioTrack.end());
    out.push_back(audioOnly);
    return out;
}

std::vector<Bytes> AviSeeds() {
    namespace mv = corvalo::tools::movie;
    mv::AviLayout l;
    l.width = 32;
    l.height = 16;
    for (uint32_t i = 0; i < 3; ++i) l.frames.push_back(SmallKeyFrame(32, 16, i));
    l.audioChannels = 2;
    l.audioRate = 900;
    l.pcm.assign(180, 500);
    std::vector<Bytes> out;
    for (uint8_t mode : {0, 3}) {
        Bytes seed = {mode, 2, 8};
        const Bytes file = mv::WriteAvi(l);
        seed.insert(seed.end(), file.begin(), file.end());
        out.push_back(seed);
    }
    return out;
}

// Whole movie files for the player: a selector byte for the file's name (0 .vp6, 1 .avi, 2 no
// extension, 3 .flv), then the file: a chunked movie with audio, the same cut short, an AVI.
std::vector<Bytes> MoviePlaySeeds() {
    const std::vector<Bytes> chunked = MovieChunkSeeds();
    const std::vector<Bytes> avi = AviSeeds();
    auto file = [](const Bytes& seed) { return Bytes(seed.begin() + 3, seed.end()); };
    std::vector<Bytes> out;
    for (uint8_t selector : {0, 2, 3}) {
        Bytes seed = {selector};
        const Bytes f = file(chunked[0]);
        seed.insert(seed.end(), f.begin(), f.end());
        out.push_back(seed);
    }
    Bytes cut = out[0];
    cut.resize(cut.size() * 2 / 3);
    out.push_back(cut);
    Bytes a = {1};
    const Bytes f = file(avi[0]);
    a.insert(a.end(), f.begin(), f.end());
    out.push_back(a);
    return out;
}

// Subtitle texts as the decoder holds them: a y-position byte, then the 8-bit text.
std::vector<Bytes> SubtitleRenderSeeds() {
    std::vector<Bytes> out;
    for (const char* text : {"Corvalo", "Push to ride\nA to ollie", "1\n2\n3\n4\n5\n6\n7\n8",
                             "\\x00dcber\n99 \\x20ac", "caf\xc3\xa9", "\\x00d"}) {
        Bytes seed = {2};
        seed.insert(seed.end(), text, text + std::strlen(text));
        out.push_back(seed);
    }
    return out;
}

// The demo disc's two sound maps and texts at the parser's edges.
std::vector<Bytes> SoundMapSeeds() {
    std::vector<Bytes> out;
    for (const char* name : {"fe_single_map.txt", "fe_persistent_map.txt"}) {
        std::ifstream in(std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "audio" / "fe" / name, std::ios::binary);
        out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string overflow;
    for (int i = 0; i < 120; ++i) overflow += "s" + std::to_string(i) + " " + std::to_string(i) + "\r\n";
    for (const std::string& text : {std::string("ui_a 3\r\nui_b 7 two more\r\n\n"), std::string("ui_a(5)\nui_a\nui_b,-9\n"),
                                    std::string(70, 'x') + " 1\n", overflow})
        out.emplace_back(text.begin(), text.end());
    return out;
}

// The demo level's emitter data and files at the reader's edges: a count past the file, a NaN
// size, more volumes than the capacity.
std::vector<Bytes> EmitterDataSeeds() {
    std::vector<Bytes> out;
    std::ifstream in(std::filesystem::path(CORVALO_DEMO_DISC) / "audio" / "DIST_corvalo_London.ems.txt", std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string many, error;
    for (int i = 0; i < 520; ++i) many += "sphere pos=" + std::to_string(i % 40) + ",0," + std::to_string(i / 40) + " radius=2 inner=0.5 key=0x20\n";
    for (const std::string& text : {demo, many, std::string("ellipsoid pos=0,0,0 size=4,2,1 forward=0,1,0 key=0x20\nsphere pos=1,0,0 radius=3 states=5 key=0\n")}) {
        Bytes bytes;
        Require(corvalo::tools::audio::BuildEms(text, &bytes, &error), "emitter data", error.c_str());
        out.push_back(bytes);
    }
    Bytes cut = out[0];
    cut[3] = 9;  // nine volumes in the bytes of two
    out.push_back(cut);
    Bytes nan = out[2];
    nan[4 + 20] = 0x7F, nan[4 + 21] = 0xC0;
    out.push_back(nan);
    return out;
}

std::vector<Bytes> SubtitleSeeds() {
    namespace mv = corvalo::tools::movie;
    std::vector<mv::SubtitleEntry> entries(4);
    entries[0].end = 10;
    entries[0].text = u"one\\ntwo";
    entries[1].first = 10;
    entries[1].end = 30;
    entries[1].text = u"caf\u00e9 \u20ac \\x";
    entries[2].first = 50;
    entries[2].end = 40;
    entries[2].text = std::u16string(1100, u'w');
    entries[3].first = 60;
    entries[3].text = u"last";
    Bytes seed = {3};
    const Bytes file = mv::WriteSubtitleFile(entries);
    seed.insert(seed.end(), file.begin(), file.end());
    const Bytes other = mv::WriteSubtitleFile({entries[3]}, "ST01");
    seed.insert(seed.end(), other.begin(), other.end());
    return {seed};
}

std::vector<Bytes> Vp6Seeds() {
    std::vector<Bytes> out;
    for (uint32_t w : {8u, 24u, 40u}) {
        const uint32_t h = w == 24 ? 16 : w;
        Bytes seed = {uint8_t(w / 8 - 1), uint8_t(h / 8 - 1), uint8_t(w == 40 ? 3 : 0)};
        const Bytes frame = SmallKeyFrame(w, h, 3);
        seed.insert(seed.end(), frame.begin(), frame.end());
        out.push_back(seed);
    }
    // A key frame and inter frames of a moving square, each after its size.
    namespace mv = corvalo::tools::movie;
    std::vector<mv::YuvPicture> pictures;
    for (uint32_t n = 0; n < 5; ++n) pictures.push_back(mv::RgbToYuv(mv::MovingSquare(48, 32, n, 4)));
    Bytes run = {uint8_t(48 / 8 - 1), uint8_t(32 / 8 - 1), 4};
    for (const Bytes& frame : mv::EncodeVp6Movie(pictures, 20, 0).frames) {
        run.push_back(uint8_t(frame.size() >> 8));
        run.push_back(uint8_t(frame.size()));
        run.insert(run.end(), frame.begin(), frame.end());
    }
    out.push_back(run);
    return out;
}

// Sound interface files: the demo disc's two, the interface of the module-bank target, and cut
// and empty ones.
std::vector<Bytes> CsiSeeds() {
    namespace audio = corvalo::tools::audio;
    std::vector<Bytes> out;
    const std::filesystem::path folder(CORVALO_INTERFACE_SOURCES);
    for (const char* name : {"CORVALO_FE.csi.txt", "InGameSFX.csi.txt"}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const audio::Assembled a = audio::BuildCsi(text);
        Require(a.error.empty() && !a.image.empty(), "interface file", name);
        out.push_back(a.image);
    }
    const audio::Assembled own =
        audio::BuildCsi("system T 77\nclass C 11\nclass D 12\nfunction Sink 13\nglobal G 14\nglobal H 15\n");
    Require(own.error.empty(), "interface file", own.error);
    out.push_back(own.image);
    out.push_back(Bytes(own.image.begin(), own.image.begin() + long(own.image.size() / 2)));
    out.push_back(Bytes(40, 0));
    return out;
}

// Voice patches: the demo disc's thirteen, one with snapshots of every type and curve, and cut ones.
// The demo disc's two songs: their banks and maps from our writers, and a map of every node kind
// and action.
// The bank test's sub-banks, and one cut inside its records.
std::vector<Bytes> SubBankSeeds() {
    std::vector<Bytes> out;
    for (const char* bank : {"track0.mus", "track1.mus", "track2.mus"}) {
        std::ifstream in(std::filesystem::path(CORVALO_DEMO_DISC) / "audio" / "music" / "bank_test" / (std::string(bank) + ".txt"), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        Bytes bytes;
        Require(corvalo::tools::music::BuildMusicBank(text, {}, bytes, error), "sub-bank", error);
        out.push_back(bytes);
    }
    out.push_back(Bytes(out[0].begin(), out[0].begin() + 40 + 28 + 10));
    return out;
}

std::vector<Bytes> MusicSeeds(bool maps) {
    namespace music = corvalo::tools::music;
    std::vector<Bytes> out;
    for (const char* song : {"demo_fe", "demo_dozoz"}) {
        const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "audio" / "music" / song;
        std::map<std::string, Bytes> banks;
        for (const char* bank : {"track.mus", "ram.mus"}) {
            std::ifstream in(folder / (std::string(bank) + ".txt"), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string error;
            Require(music::BuildMusicBank(text, {}, banks[bank], error), "music bank", error);
            if (!maps) out.push_back(banks[bank]);
        }
        if (!maps) continue;
        std::ifstream in(folder / "FreDozoz.mpf.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        Bytes map;
        const auto load = [&](const std::string& name, std::vector<uint8_t>* b) { return banks.count(name) ? (*b = banks[name], true) : false; };
        Require(music::BuildMusicMap(text, load, map, error), "music map", error);
        out.push_back(map);
    }
    if (maps) {
        Bytes map;
        std::string error;
        Require(music::BuildMusicMap("track\ntrack\nsample 1 1000\nsample 2 2000\nnode entry part 0 controller\n  branch 0 127 1\n"
                                     "node play 0 part 0 beats 4 bars 1 router 1\n  branch 0 63 2\n  branch 64 127 3\n"
                                     "node repeat 3 part 0\n  branch 0 127 1\nnode random part 0\n  branch 0 63 1\n  branch 64 127 4\n"
                                     "node event 9 part 0\n  branch 0 127 5\nnode play 1 part 0 beats 4 bars 2 synch 1 playbeats\n  branch 0 127 5\n"
                                     "router 2>3 3>1\nvar v 3\nevent 8 expiry 900 priority 2\n  while $0 > 0\n  calc $0 sub 1\n  end\n"
                                     "  if @1 == 0\n  setval @1 70\n  elseif $0 < 0\n  post 9\n  else\n  pause 100 on\n  end\n"
                                     "  branch 0\n  waitbeat 1 2 0\n  wait @22\n  callback 4 1\n  raw 5 0x7f000064\n"
                                     "event 9\n  calc $0 div 0\n  pause 0 off\n  branch 5 immediate\n",
                                     {}, map, error),
                "music map", error);
        out.push_back(map);
    }
    return out;
}

std::vector<Bytes> PatchSeeds() {
    namespace audio = corvalo::tools::audio;
    std::vector<Bytes> out;
    const std::filesystem::path folder = std::filesystem::path(CORVALO_DEMO_DISC) / "audio" / "VoiceBuilder";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const audio::Assembled a = audio::BuildPtc(text);
        Require(a.error.empty() && !a.image.empty(), "voice patch", entry.path().string());
        out.push_back(a.image);
    }
    Require(out.size() == 13, "voice patches", folder.string());
    const audio::Assembled snapshots = audio::BuildPtc(
        "patch \"S\"\nparam s \"Sel\" \"A\"\nparam f \"T\" 1\nparam f \"F\" 0\nparam d \"D\" 0\nparam i \"I\" 0\n"
        "param p \"P\" 0\nparam s \"Str\" \"x\"\nparam f \"Gain\" 1\n"
        "voice \"V\" priority 2 \"F\"\n  plugin Sub0 1\n  plugin Gai0 keep\n    input \"Gain\" 0\n  plugin Sen0 keep\n    send \"V\"\n"
        "snapshots \"Sel\" max 5\n  snapshot \"A\"\n    map f 0 \"Gain\" \"F\"\n"
        "  snapshot \"B\" \"T\"\n    map f 1 \"T\" \"Gain\"\n    map d 2 \"F\" \"D\"\n    map i 0 \"I\" \"I\"\n"
        "    map s 0 \"Str\" \"Sel\"\n    map p 9 \"P\" \"P\"\n");
    Require(snapshots.error.empty(), "voice patch", snapshots.error);
    out.push_back(snapshots.image);
    out.push_back(Bytes(snapshots.image.begin(), snapshots.image.begin() + long(snapshots.image.size() / 2)));
    out.push_back(Bytes(out[0].begin(), out[0].end() - 4));
    out.push_back(Bytes(64, 0));
    return out;
}

// Module banks over the module-bank target's interface: every kind of component, players over
// a synthesized sample, tables, shuffles and a bank cut short.
std::vector<Bytes> MivoBankSeeds() {
    namespace audio = corvalo::tools::audio;
    const std::string head =
        "interface class C 77 11\ninterface class D 77 12\ninterface function Sink 77 13\ninterface global G 77 14\n"
        "sample s synth:sine:440:0.05:0.5\ngroup g\nentry sample=s priority=10 azimuth=32\n"
        "table tab entry=1 min=0 max=4 resolution=0.5 values=0,10,20\ntable pct entry=1 min=0 max=1 values=30,30\n";
    const auto module = [](const char* cls, const std::string& body) {
        return std::string("module M") + cls + " class=" + cls + " max=2\n  gone classdestructor\n" + body +
               "\n  done destroy\n  route gone -> done.triggered\nend\n";
    };
    const std::string bodies[] = {
        "  n counter low=0 high=5 current=5 step=1 advance=1 override=-1\n  t table table=tab prev=-1\n  route n -> t.value\n"
        "  out callfunction handle=Sink count=1 triggered=1\n  route t -> out.param0",
        "  pc globalvariable handle=G\n  p player group=g count=2 type0=0 in0=8192 type1=2 in1=40000 updateoutputs=1\n"
        "  route pc -> p.playcontrol",
        "  e envelope count=2 initial=0 release=-1 duration0=48 target0=96 duration1=48 target1=0 control=1\n"
        "  r ramp current=0 target=4096 time=96 rate=4096\n  o oscillator waveform=1 period=96 amplitude=100\n"
        "  m mux count=2 select=2 in0=5 in1=6\n  d divide a=-2147483648 b=-1\n  q modulo a=-7 b=3\n  c scale2 factor=0.5 a=3 b=-1",
        "  s shuffle entry=1 range=4 min=0 set0=0 set1=1 set2=2 set3=3 trigger=1\n  w weighted table=pct min=10 range=2 out=99 triggered=1\n"
        "  x random min=9 range=0 triggered=1\n  l delayline count=4 delay=1000\n  k delaytrig elapsed=-1 start=1 delay=48\n"
        "  route s -> l.value",
    };
    std::vector<Bytes> out;
    for (const std::string& body : bodies) {
        const audio::Assembled a = audio::BuildMivoBank(head + module("C", body) + module("D", body),
                                                        [](const std::string& name, std::vector<uint8_t>* bytes) {
                                                            return audio::LoadBankSample("", name, bytes);
                                                        });
        Require(a.error.empty(), "module bank", a.error);
        out.push_back(a.image);
    }
    out.push_back(Bytes(out[1].begin(), out[1].begin() + long(out[1].size() / 3)));
    return out;
}

// Movie audio: a selector byte (reader and channels), then a header's tag stream or one audio
// chunk's payload from our writer (QEXA with a raw packet, QEL3 with a PCM block).
std::vector<Bytes> MovieAudioSeeds() {
    namespace mw = corvalo::tools::movieaudio;
    std::vector<Bytes> out;
    for (bool padding : {false, true}) {
        Bytes seed = {0};
        const Bytes h = mw::WriteAudioHeaderPayload({mw::ValueTag(0x82, 2, 1), mw::ValueTag(0x84, 32000, 4),
                                                     mw::ValueTag(0xA0, 10, 1), {0x14, Bytes(300, 5)}},
                                                    padding);
        seed.insert(seed.end(), h.begin(), h.end());
        out.push_back(seed);
    }
    for (uint32_t channels : {1u, 2u}) {
        corvalo::tools::audio::SampleSource s;
        s.channels = uint8_t(channels);
        s.sampleRate = 32000;
        for (int k = 0; k < 3000; ++k)
            for (uint32_t c = 0; c < channels; ++c) s.interleaved.push_back(float(0.4 * std::sin(0.05 * k + c)));
        for (mw::MovieCodec codec : {mw::MovieCodec::Qexa, mw::MovieCodec::QeLayer3}) {
            mw::MovieAudioOptions o;
            o.codec = codec;
            o.chunkSamples = 1700;
            o.rawPackets = {1};
            o.pcmGranules = {2};
            const Bytes file = mw::WriteMovieAudio(s, o);
            // The second audio chunk (the first QEL3 one holds only the start-up granules).
            size_t at = 0, seen = 0;
            while (at + 8 <= file.size()) {
                const uint32_t n = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | file[at + 7] << 24);
                if (file[at + 2] == 'D' && ++seen == 2) {
                    const bool qexa = codec == mw::MovieCodec::Qexa;
                    Bytes seed = {uint8_t(qexa ? 1 | (channels - 1) << 2 : 2)};
                    const long table = qexa ? 0 : long(4 * channels);  // QEL3: one offset, the pair's stream
                    seed.insert(seed.end(), file.begin() + long(at) + 8, file.begin() + long(at) + 12);
                    if (!qexa) seed.insert(seed.end(), {0, 0, 0, 0});
                    seed.insert(seed.end(), file.begin() + long(at) + 12 + (qexa ? 0 : table), file.begin() + long(at) + n);
                    out.push_back(seed);
                }
                at += n;
            }
        }
    }
    return out;
}

// The demo disc's three progression tables, each behind its reader's byte, whole and cut short.
std::vector<Bytes> ProgressionSeeds() {
    std::vector<Bytes> out;
    const char* files[] = {"wii_progress.txt", "wii_tutorials.txt", "wii_unlocks.txt"};
    for (uint8_t kind = 0; kind < 3; ++kind) {
        std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/progression/" + files[kind], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes table;
        std::vector<std::string> warnings;
        std::string error;
        Require(corvalo::tools::progression::Build(text, table, warnings, error), files[kind], error);
        Bytes seed{kind};
        seed.insert(seed.end(), table.begin(), table.end());
        out.push_back(seed);
        seed.resize(seed.size() / 2);
        out.push_back(seed);
    }
    return out;
}

// The demo disc's camera takes, whole and cut short, and a scene assembly of two sub-takes.
// One per restoreable: slot 0 a block of the record's size (a 0x3F pattern), slot 1 a shorter one.
std::vector<Bytes> FrameRestoreSeeds() {
    std::vector<Bytes> seeds;
    const uint32_t sizes[5] = {24, 140, 332, 440, 4 + 56 * 3};
    for (uint8_t which = 0; which < 5; ++which) {
        const uint32_t n = sizes[which];
        Bytes b = {which, 0x40, uint8_t(n >> 8), uint8_t(n)};
        b.resize(4 + n, 0x3F);
        b.resize(4 + n + n / 2, 0);
        seeds.push_back(b);
    }
    // Two skater blocks as the provider writes them: hand programs in both streams, then the
    // identity pose of the demo rig's 27 rotated and 2 translated bones.
    Vyk::SkaterProvideable::Record r;
    auto& hands = r.pose;
    hands.mNbStreams = 2;
    hands.mPartName[0][0] = "LeftHand", hands.mPartName[0][1] = "RightHand";
    hands.mPartName[1][0] = "RightHand", hands.mPartName[1][1] = "LeftHand";
    const uint32_t left[] = {Zadivo::BlendPoseBuffer::PoseToken(3), Zadivo::BlendPoseBuffer::PoseToken(9),
                             Zadivo::BlendPoseBuffer::CoefToken(0.5f), Zadivo::BlendPoseBuffer::CommandToken(2)};
    const uint32_t right[] = {Zadivo::BlendPoseBuffer::PoseToken(5)};
    hands.mTop[0] = 3, hands.mTop[1] = 0;
    r.leftHandOffset = Vyk::SkaterProvideable::kSkaterDataSize;
    r.rightHandOffset = r.leftHandOffset + sizeof left;
    r.poseOffset = r.rightHandOffset + sizeof right;
    uint8_t record[Vyk::SkaterProvideable::kSkaterDataSize];
    Vyk::SkaterProvideable::WriteSkaterData(r, record);
    uint8_t rotated[27], translated[2] = {26, 27};
    for (uint8_t i = 0; i < 27; ++i) rotated[i] = uint8_t(i + 1);
    uint8_t pose[27 * 8 + 2 * 6];
    const uint32_t poseBytes = Vyk::SkaterProvideable::WritePose(nullptr, 0, rotated, translated, pose);
    Bytes block(record, record + sizeof record);
    for (const uint32_t* words : {left, right})
        for (size_t i = 0; i < (words == left ? 4u : 1u); ++i)
            for (int k = 3; k >= 0; --k) block.push_back(uint8_t(words[i] >> (8 * k)));
    block.insert(block.end(), pose, pose + poseBytes);
    Bytes b = {2, 0x40, uint8_t(block.size() >> 8), uint8_t(block.size())};
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), block.begin(), block.end());
    seeds.push_back(b);
    return seeds;
}

std::vector<Bytes> VazTakeSeeds() {
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/scene/vaz.xml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string take = "<take length=\"2\"><channel name=\"MAIN\"><interval/><interval start=\"0.5\"/>"
                             "<key EYE_X=\"1\"/><key/><key EYE_Y=\"3\"/></channel></take>";
    const std::string assembly =
        "<vaz><context name=\"NIS_Vyk\"><group name=\"scene\">" + take + take +
        "<take length=\"4\"><channel name=\"ASSEMBLY\"><interval TAKE_NUMBER=\"1\" CONTAINS_SUBTAKE=\"Yes\"/>"
        "<interval start=\"0.5\" TAKE_NUMBER=\"0\" TAKE_START=\"0.25\" CONTAINS_SUBTAKE=\"Yes\"/><interval start=\"0.8\"/>"
        "<key/><key/><key/><key/></channel></take></group></context></vaz>";
    std::vector<Bytes> out;
    for (const std::string* source : {&text, &assembly}) {
        Bytes file;
        std::string error;
        Require(corvalo::tools::vaz::Build(*source, file, error), "camera takes", error);
        out.push_back(file);
        file.resize(file.size() / 2);
        out.push_back(file);
    }
    return out;
}

// The scene camera's input: the scene directory's size (4 bytes, little-endian), the directory,
// then the take file; the demo disc's pair, a photo and overlay take, and a pair cut short.
std::vector<Bytes> SceneCameraSeeds() {
    const auto read = [](const char* name) {
        std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/scene/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string small =
        "<vaz><context name=\"NIS_Flythrough\"><group name=\"fly\"><take length=\"1\"><channel name=\"MAIN\">"
        "<interval SPACE_EYE=\"Player\" SPACE_LOOK=\"Scene\"/><key EYE_X=\"3\"/><key LENS_LENGTH=\"500\"/></channel>"
        "<channel name=\"LENS\"><interval LENS_OVERRIDE=\"Yes\"/><key/><key LENS_LENGTH_AUX=\"10\"/></channel>"
        "<channel name=\"OVERLAY\"><interval OVERLAY=\"3\"/><interval start=\"0.5\" OVERLAY=\"15\"/><key/><key/><key/></channel>"
        "<channel name=\"FREEZE\"><interval FREEZE_ACTIVE=\"4\" FREEZE_FRAME=\"5\"/><interval start=\"0.5\" FREEZE_ACTIVE=\"7\" FREEZE_FRAME=\"900\"/>"
        "<key/><key/><key/></channel></take></group></context></vaz>";
    const std::pair<std::string, std::string> pairs[] = {{read("scenes.txt"), read("vaz.xml")},
                                                         {"scene fly type=Flythrough length=1\n", small}};
    std::vector<Bytes> out;
    for (const auto& [list, takes] : pairs) {
        Bytes directory, file;
        std::string error;
        Require(corvalo::tools::scene::Build(list, directory, error), "scene directory", error);
        Require(corvalo::tools::vaz::Build(takes, file, error), "camera takes", error);
        Bytes input;
        for (int i = 0; i < 4; ++i) input.push_back(uint8_t(directory.size() >> (8 * i)));
        input.insert(input.end(), directory.begin(), directory.end());
        input.insert(input.end(), file.begin(), file.end());
        out.push_back(input);
        input.resize(4 + directory.size() + file.size() / 2);
        out.push_back(input);
    }
    return out;
}

std::vector<Bytes> SceneBinSeeds() {
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/scene/scenes.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string shared = "scene a type=Story hash=0x10\n  character c db=scene/c.abin anim=c_0\nscene b hash=0x10 replay=1\n";
    std::vector<Bytes> out;
    for (const std::string* source : {&text, &shared}) {
        Bytes file;
        std::string error;
        Require(corvalo::tools::scene::Build(*source, file, error), "scene directory", error);
        out.push_back(file);
        file.resize(file.size() - 7);
        out.push_back(file);
    }
    return out;
}

// A string category and the histogram, each behind the 4-byte length the target splits at: the
// demo disc's English and French Global lists, and cut and swapped forms.
std::vector<Bytes> LanguagePackSeeds() {
    std::vector<Bytes> out;
    for (const char* language : {"english", "french"}) {
        std::array<std::string, 3> lists;
        for (int i = 0; i < 3; ++i) {
            std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/fe/languages/" + language + "/" +
                                 corvalo::tools::lang::kCategories[i] + ".txt",
                             std::ios::binary);
            lists[i].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        corvalo::tools::lang::Pack pack;
        std::string error;
        Require(corvalo::tools::lang::Build(lists, pack, error), "language pack", error);
        const auto joined = [](const Bytes& a, const Bytes& b) {
            Bytes file = {uint8_t(a.size()), uint8_t(a.size() >> 8), uint8_t(a.size() >> 16), uint8_t(a.size() >> 24)};
            file.insert(file.end(), a.begin(), a.end());
            file.insert(file.end(), b.begin(), b.end());
            return file;
        };
        out.push_back(joined(pack.categories[0], pack.histogram));
        Bytes cut = pack.categories[0];
        cut.resize(cut.size() / 2);
        out.push_back(joined(cut, pack.histogram));
        out.push_back(joined(pack.histogram, pack.categories[2]));
    }
    return out;
}

// Texts for the parser: the demo disc's credits as written and with CR LF ends, a quoted text
// with commas and parentheses, a token past 255 characters and an unterminated quote.
std::vector<Bytes> TextParserSeeds() {
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/data/fe/credits/credits.txt", std::ios::binary);
    const std::string credits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Require(!credits.empty(), "credits file", "the demo disc has no credits");
    std::string crlf;
    for (char c : credits) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::vector<Bytes> out;
    for (const std::string& text : {credits, crlf, std::string("0 0 0 0 1 2 3\n2 40 1.5 \"a, (b) c\"\n9 10 1 \"no font\""),
                                    std::string(300, 'x') + " 12 \"" + std::string(300, 'q'), std::string("1 2 \"open")})
        out.push_back(Bytes(text.begin(), text.end()));
    return out;
}

std::vector<Bytes> SubtitleFileSeeds() {
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/fe/subtitles.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string other = "cutscene Intro\n  0 A\n  0.5 B\n  0.5 NULL\ncutscene 0x00000010\n  1 C\n";
    std::vector<Bytes> out;
    for (const std::string* source : {&text, &other}) {
        Bytes file;
        std::string error;
        Require(corvalo::tools::subtitle::Build(*source, file, error), "subtitle file", error);
        out.push_back(file);
        file.resize(file.size() - 8);  // the last list without its end
        out.push_back(file);
    }
    return out;
}

template <typename T>
void AppendParticleSeedField(Bytes& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Descriptions laid out in ParticleDescFuzz's field order: a sane dust, a spark, one whose
// life, fades and rate are 0, one with values beyond any sane range and a rewinding one.
std::vector<Bytes> ParticleDescSeeds() {
    struct Desc {
        uint8_t type, stepCode;
        uint16_t duration;
        int16_t rate, rateRange;
        float floats[8 + 4 + 12];
        int16_t fadeIn, fadeOut;
        uint32_t blend;
    };
    const Desc descs[] = {
        {2, 0, 0, 20, 5, {0.6f, 0.2f, 0.1f, 0.05f, 0.3f, 0, 1, 0.2f}, 20, 40, 1},
        {12, 1, 2, 40, 0, {0.3f, 0.1f, 0.05f, 0, 0, 1, 2, 1.5f, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0, 1, 0, 1, 1, 1}, 0, 50, 0},
        {0, 0, 0, 0, 0, {}, 0, 0, 2},
        {5, 3, 1, 32767, -32768, {3e38f, -3e38f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f}, 32767, -32768, 7},
        {1, 0x85, 0, 30, 0, {1, 0, 0.2f, 0, 0.1f}, 10, 10, 0},
    };
    std::vector<Bytes> out;
    for (const Desc& d : descs) {
        Bytes b;
        AppendParticleSeedField(b, d.type);
        AppendParticleSeedField(b, d.stepCode);
        AppendParticleSeedField(b, d.duration);
        AppendParticleSeedField(b, d.rate);
        AppendParticleSeedField(b, d.rateRange);
        for (float f : d.floats) AppendParticleSeedField(b, f);
        AppendParticleSeedField(b, d.fadeIn);
        AppendParticleSeedField(b, d.fadeOut);
        AppendParticleSeedField(b, d.blend);
        out.push_back(b);
    }
    return out;
}

// Zone meshes: the stride byte, then vertices (position, texture pair in 1/512ths).
// HUD manager sequences: which components load at once, then (op, argument) pairs: groups made of
// several components, activated, shown, deleted while loading, load reports and updates.
std::vector<Bytes> HUDManagerSeeds() {
    return {
        {0x3F, 0x3C, 0x00, 0x02, 0x00, 0xF0, 0x01, 0x02, 0x01, 0x07, 0x80, 0x08, 0x00, 0x03, 0x01, 0x01, 0x00, 0x08, 0x00},
        {0x05, 0x3C, 0x07, 0x02, 0x07, 0x05, 0x08, 0x01, 0x07, 0x05, 0x08, 0x06, 0x08, 0x04, 0x0A, 0xC8, 0x02, 0x09, 0x00},
        {0x00, 0xC8, 0x00, 0x01, 0x00, 0xC8, 0x01, 0x05, 0x08, 0x06, 0x08, 0x05, 0x28, 0x02, 0x01, 0x08, 0x00},
    };
}

std::vector<Bytes> FlashZoneSeeds() {
    struct V {
        float x, y, z;
        int16_t u, v;
    };
    const std::vector<V> quad = {{0, 0, 5, 0, 0}, {2, 0, 5, 512, 0}, {0, 1, 5, 0, 512}, {2, 1, 5, 512, 512}};
    std::vector<V> missing = quad;
    missing[2].u = 256;
    std::vector<Bytes> out;
    for (const auto& [stride, mesh] : std::vector<std::pair<uint8_t, std::vector<V>>>{{16, quad}, {16, missing}, {20, quad}, {16, {quad[0], quad[1]}}}) {
        Bytes b{stride};
        for (const V& v : mesh) {
            AppendParticleSeedField(b, v.x);
            AppendParticleSeedField(b, v.y);
            AppendParticleSeedField(b, v.z);
            AppendParticleSeedField(b, v.u);
            AppendParticleSeedField(b, v.v);
        }
        out.push_back(b);
    }
    return out;
}

// Speech: the demo disc's voice project's database, and writer-made ones with every area (rules,
// contexts, exact match, a follow group, a sound-interface table); bank headers (plain, cycle,
// ring, array) each with a stream-header entry, split by byte 0.
std::vector<Bytes> SpchDatabaseSeeds() {
    namespace sw = corvalo::tools::speech;
    std::vector<Bytes> out;
    std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/audio/speech/Main.speech.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<sw::ProjectFile> files;
    std::string error;
    if (sw::BuildProject(text, std::string(CORVALO_DEMO_DISC) + "/audio/speech", &files, &error))
        for (const sw::ProjectFile& f : files)
            if (f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, ".evt") == 0) out.push_back(f.bytes);
    sw::Database db;
    db.numGlobalMatchParms = 2;
    for (uint16_t id = 0; id < 3; ++id) {
        sw::Event e;
        e.id = id;
        e.numParms = 3;
        e.flags = uint8_t(id == 0 ? 0x18 : id == 1 ? 0x25 : 0x02);
        e.follow = {1, 2};
        e.exactTypes = 0x2A;
        e.rules = {{1, 1, 0}, {2, 0, 3}};
        e.contextRows = {2};
        e.repeatLimit = 2;
        sw::Sentence s;
        s.numMatchParms = 1;
        s.contexts = {0xFF};
        s.ruleMask = 0x80000000u;
        s.phrases = {{uint16_t(id), 1, uint8_t(id), {{0xFF, 1, 0, 0x80}, {0xFF, 254, 1, 0}}},
                     {3, 2, 2, {{0xFF, 255, 0xFF, 0x80}, {0xFF, 255, 0xFF, 1}}}};
        e.sentences = {s, s};
        e.sentences[1].expWeight = 0x21;
        db.events.push_back(e);
    }
    out.push_back(sw::WriteDatabase(db));
    db.interfaceNames = {"SpeechOne", "SpeechTwo", "SpeechThree"};
    out.push_back(sw::WriteDatabase(db));
    return out;
}

std::vector<Bytes> SpchBankSeeds() {
    namespace sw = corvalo::tools::speech;
    std::vector<Bytes> out;
    for (int kind = 0; kind < 4; ++kind) {
        sw::Bank b;
        b.type = 7;
        b.subID = uint32_t(kind);
        b.numParms = 2;
        b.cycle = kind == 1, b.cycleCount = 3;
        b.sampleRepeat = kind == 2 ? 3 : 0;
        b.numSubBanks = kind == 3 ? 2 : 0xFFFF;
        b.arrayBits = {0xAB};
        for (uint16_t s = 0; s < 5; ++s) b.samples.push_back({uint16_t(s * 2), {uint8_t(s), 1}});
        b.bankBlocks = 10;
        const Bytes header = sw::WriteBankHeader(b);
        Bytes sth(64, 0);
        for (uint32_t s = 0; s < 5; ++s) sth[s * 2 * 1 + 3] = uint8_t(s);  // stream offsets; headers of zeros
        const size_t total = header.size() + sth.size();
        Bytes seed(1, uint8_t((256 * header.size() + total - 1) / total));  // the target's split gives the header back
        seed.insert(seed.end(), header.begin(), header.end());
        seed.insert(seed.end(), sth.begin(), sth.end());
        out.push_back(seed);
    }
    return out;
}

// Speech line calls (tests/fuzz/SpeechLinesFuzz.cpp): every function in turn with three small
// numbers, in and out of a challenge; then byte strings of a fixed generator.
std::vector<Bytes> SpeechLinesSeeds() {
    std::vector<Bytes> seeds;
    for (uint8_t game : {uint8_t(0x00), uint8_t(0x09), uint8_t(0xA3), uint8_t(0x37)}) {
        Bytes b = {game, uint8_t(game & 7)};
        for (uint8_t f = 0; f < 64; ++f) {
            const uint8_t draws[4] = {uint8_t(f * 3), uint8_t(f * 7), uint8_t(f * 11), uint8_t(f * 13)};
            b.insert(b.end(), {f, 3, draws[0], draws[1], draws[2], draws[3], uint8_t(f * 5), 3, uint8_t(f % 12), 3, 2, 1, 1});
        }
        seeds.push_back(b);
    }
    uint32_t x = 0x5EEDu;
    for (int s = 0; s < 4; ++s) {
        Bytes b(700);
        for (uint8_t& v : b) x = x * 1664525u + 1013904223u, v = uint8_t(x >> 24);
        seeds.push_back(b);
    }
    return seeds;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::vector<Bytes> coilpack = CoilpackSeeds();
    const std::vector<std::pair<const char*, std::function<std::vector<Bytes>()>>> targets = {
        {"arena", ArenaSeeds},
        {"activation", ArenaSeeds},
        {"big", BigSeeds},
        {"coilpack_buf", [&] { return coilpack; }},
        {"coilpack_stream", [&] { return WithPieceSizes(coilpack); }},
        {"tpl", TplSeeds},
        {"particle_desc", ParticleDescSeeds},
        {"flash_zone", FlashZoneSeeds},
        {"xml", XmlSeeds},
        {"token_file", TokenSeeds},
        {"shake_file", ShakeSeeds},
        {"motion_kit", KitSeeds},
        {"lmc_file", LmcSeeds},
        {"lm_interface", LmInterfaceSeeds},
        {"controller_script", ControllerSeeds},
        {"controls_file", ControlsSeeds},
        {"menu_sys", MenuSysSeeds},
        {"vault", VaultSeeds},
        {"lua_attributes", LuaAttributeSeeds},
        {"challenge", ChallengeSeeds},
        {"hud_manager", HUDManagerSeeds},
        {"trick_data", TrickDataSeeds},
        {"score", ScoreSeeds},
        {"world_data", WorldSeeds},
        {"render_arena", RenderSeeds},
        {"world_stream", WorldStreamSeeds},
        {"collision", CollisionSeeds},
        {"trigger", TriggerSeeds},
        {"locations", LocationSeeds},
        {"movable_objects", MovableObjectSeeds},
        {"grind_data", GrindSeeds},
        {"spline_block", SplineBlockSeeds},
        {"progression", ProgressionSeeds},
        {"vaz_take", VazTakeSeeds},
        {"scene_bin", SceneBinSeeds},
        {"scene_camera", SceneCameraSeeds},
        {"language_pack", LanguagePackSeeds},
        {"subtitle_file", SubtitleFileSeeds},
        {"physics_world", PhysicsWorldSeeds},
        {"replay", ReplaySeeds},
        {"input_map", InputMapSeeds},
        {"gx_list", GxListSeeds},
        {"save_boot", SaveBootSeeds},
        {"rig", RigSeeds},
        {"recipe_description", RecipeDescriptionSeeds},
        {"recipe_unpack", RecipeUnpackSeeds},
        {"cac_parts", CACPartsSeeds},
        {"cac_block", CACBlockSeeds},
        {"input_pre", InputPreSeeds},
        {"lua_table", LuaTableSeeds},
        {"objective_source", ObjectiveSourceSeeds},
        {"abin", AbinSeeds},
        {"anim_fetch", AnimFetchSeeds},
        {"anim_image", AnimImageSeeds},
        {"ovo_dump", OvoDumpSeeds},
        {"ovo_load", OvoDumpSeeds},
        {"ovo_geo", OvoDumpSeeds},
        {"ovo_movie_load", OvoMovieLoadSeeds},
        {"ovo_interp", OvoInterpSeeds},
        {"ovo_play", OvoPlaySeeds},
        {"ovo_input", OvoInputSeeds},
        {"translator", TranslatorSeeds},
        {"text_parser", TextParserSeeds},
        {"stategraph_twin", StateGraphTwinSeeds},
        {"stategraph_xml", StateGraphXmlSeeds},
        {"sample_file", SampleFileSeeds},
        {"layer3", Layer3Seeds},
        {"gc_adpcm", GcAdpcmSeeds},
        {"grain_data", GrainDataSeeds},
        {"csi", CsiSeeds},
        {"sound_map", SoundMapSeeds},
        {"emitter_data", EmitterDataSeeds},
        {"mivo_bank", MivoBankSeeds},
        {"patch", PatchSeeds},
        {"melvane_map", [] { return MusicSeeds(true); }},
        {"melvane_mus", [] { return MusicSeeds(false); }},
        {"melvane_subbank", SubBankSeeds},
        {"movie_audio", MovieAudioSeeds},
        {"movie_chunk", MovieChunkSeeds},
        {"avi", AviSeeds},
        {"subtitle", SubtitleSeeds},
        {"spch_database", SpchDatabaseSeeds},
        {"spch_bank", SpchBankSeeds},
        {"movie_play", MoviePlaySeeds},
        {"subtitle_render", SubtitleRenderSeeds},
        {"vp6", Vp6Seeds},
        {"font_header", FontHeaderSeeds},
        {"frame_restore", FrameRestoreSeeds},
        {"mix_map", MixMapSeeds},
        {"stats_block", StatsBlockSeeds},
        {"profiles_file", ProfilesFileSeeds},
        {"replay_file", ReplayFileSeeds},
        {"screenshots_file", ScreenshotsFileSeeds},
        {"speech_lines", SpeechLinesSeeds},
    };
    for (const auto& [name, make] : targets) {
        const std::filesystem::path folder = dir / name;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder);
        const std::vector<Bytes> seeds = make();
        if (seeds.empty()) {
            std::fprintf(stderr, "fuzz_seeds: no seeds for %s\n", name);
            return 1;
        }
        for (size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
            if (!out) {
                std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / std::to_string(i)).c_str());
                return 1;
            }
        }
    }
    return 0;
}
