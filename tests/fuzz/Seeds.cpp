// `fuzz_seeds DIR` writes each fuzz target's seed corpus into DIR/<target>/, made with our
// writers (and, for the text formats, small documents that use every construct). The build runs
// it; the replay tests and `make fuzz` start from what it writes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzTypes.h"
#include "tests/fuzz/KitTypes.h"
#include "tools/abin/AbinWriter.h"
#include "tools/arena/ArenaWriter.h"
#include "tools/big/BigWriter.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "tools/tpl/TplWriter.h"
#include "ztarena_base/Arena.h"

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
        w.Add(abin::Node{abin::NodeKind::BlendSpace, "space", {"ride", "push"}, {}, {}, false});
        w.Add(abin::Node{abin::NodeKind::Sequence, "loop", {"phase", "loop"}, {}, {}, false});
        out.push_back(w.Build());
    }
    abin::AbinWriter alone;
    alone.SetName("Skeleton");
    alone.Add(h);
    out.push_back(alone.Build());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::vector<Bytes> coilpack = CoilpackSeeds();
    const std::vector<std::pair<const char*, std::function<std::vector<Bytes>()>>> targets = {
        {"arena", ArenaSeeds},
        {"big", BigSeeds},
        {"coilpack_buf", [&] { return coilpack; }},
        {"coilpack_stream", [&] { return WithPieceSizes(coilpack); }},
        {"tpl", TplSeeds},
        {"xml", XmlSeeds},
        {"token_file", TokenSeeds},
        {"motion_kit", KitSeeds},
        {"controller_script", ControllerSeeds},
        {"abin", AbinSeeds},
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
