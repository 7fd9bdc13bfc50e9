#include "tools/cli/Subcommands.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "tools/abin/AbinTool.h"
#include "tools/arena/ArenaWriter.h"
#include "tools/audio/EmsWriter.h"
#include "tools/audio/MivoAssembler.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/MxbWriter.h"
#include "tools/audio/SampleWriter.h"
#include "tools/big/BigTool.h"
#include "tools/coilpack/CoilpackTool.h"
#include "tools/font/FontWriter.h"
#include "tools/gesture/GestureTool.h"
#include "tools/cac/CACBuilder.h"
#include "tools/character/CharacterBuilder.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/lmc/LmcTool.h"
#include "tools/lua/LuaTool.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "tools/messages/MessagesTool.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "tools/mkdisc/MkDisc.h"
#include "tools/music/MusicWriter.h"
#include "tools/ovo/OvoTool.h"
#include "tools/progression/ProgressionTool.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/replay/ReplayFile.h"
#include "tools/save/SaveTool.h"
#include "tools/scene/SceneTool.h"
#include "tools/lang/LangTool.h"
#include "tools/speech/SpeechWriter.h"
#include "tools/subtitle/SubtitleTool.h"
#include "tools/stategraph/StateGraphTool.h"
#include "tools/tpl/TplWriter.h"
#include "tools/vaz/VazTool.h"
#include "tools/vault/VaultFile.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "tools/worldstream/WorldStreamWriter.h"
#include "tools/xml/XmlTool.h"

namespace corvalo::tools {

namespace {

// One row per subcommand; the count follows the rows, so adding one is a one-line change.
constexpr auto kSubcommands = std::to_array<Subcommand>({
    {"abin", "abin dump FILE: check an animation database and print its chunks and hierarchy", abin::RunAbin},
    {"arena", "arena dump FILE: print the header, sections, dictionary and types of an arena", arena::RunArena},
    {"big", "big create --kind big4|bigf|c0fb|viv4 [--compress] [--bh] OUT.big FILE..., big list ARCHIVE, or big extract ARCHIVE MEMBER OUT: big-file archives", big::RunBig},
    {"cac", "cac build DESC.xml OUTDIR: the create-a-skater catalogue (parts, strings, master recipe); cac dump FILE: print a .parts or .strings file", cac::RunCAC},
    {"character", "character build DESC.xml OUTDIR: a character recipe with its geometry and texture arenas; character pack DESC.xml OUT: its packed form; character dump FILE: print a packed recipe", character::RunCharacter},
    {"coilpack", "compress or decompress a Coilpack stream", coilpack::RunCoilpack},
    {"collision", "collision dump FILE: print a collision arena; collision build IN.obj OUT.arena: write an aggregate", collision::RunCollision},
    {"font", "font build SRC.hex --name NAME [--chars RANGES] [--scale N] OUTDIR: a bitmap font and its glyph atlas from Unifont glyphs (font embed: as a C++ source)", font::RunFont},
    {"gesture", "gesture synth|train|eval: synthetic buttonless gestures, a classifier trained on them, and its rates", gesture::RunGesture},
    {"level", "level build DESC.xml OUTDIR: a level's model arena and texture arena from meshes, textures, materials and instances; level dump LEVEL.arena [LEVEL.rg2]: the built level in the description's form", level::RunLevel},
    {"lmc", "lmc dump FILE, lmc check FILE, or lmc build DESC OUT: a classifier file's envelope, types and objects, or a Gaussian classifier from a description", lmc::RunLmc},
    {"lua", "lua run [--disc DIR] FILE: run a script in a state set up as the game's", lua::RunLua},
    {"messages", "list the message classes: name, id, home queue, size", RunMessages},
    {"mkdisc", "mkdisc SOURCE OUT [--eu] [--schema FILE]: build the demo disc from tools/disc", mkdisc::RunMkDisc},
    {"music", "music map IN.txt OUT.mpf, music bank IN.txt OUT.mus, or music dump FILE: music maps, stream banks and sub-banks", music::RunMusic},
    {"mxb", "mxb build SOURCE.txt OUT.mxb, or mxb dump FILE.mxb: the dynamic mixer's mix maps from and to text", audio::RunMxb},
    {"ovo", "ovo build SOURCE OUTDIR, ovo dump FILE.ovo|FILE.geo, or ovo play DIR NAME --frames N: UI movies from and to source, and their host-call trace", ovo::RunOvo},
    {"progression", "progression build SRC OUT, or progression dump FILE [--table KIND]: the career's progression tables from and to source",
     progression::RunProgression},
    {"render", "render texture IN.png OUT.rg2 --name N --format FMT [--mips], or render dump FILE: render-resource arenas",
     render::RunRender},
    {"replay", "replay dump FILE: print a replay file's range, state, headers and each frame's subframes", replay::RunReplay},
    {"save", "save dump FOLDER [--png DIR] [--disc DIR], save check FOLDER [--disc DIR], or save build OUT DESCRIPTION: a flash folder's save files, the game's checks over them (the banner as a game booted from the disc writes it), and a save file built from a description", save::RunSave},
    {"sample", "sample write --codec p6b0 [...] IN.wav OUT (or --codec ql31 IN.mp3 OUT), sample decode IN OUT.wav, sample info FILE, or sample synth --sine HZ|--noise|--click [...] OUT: engine sample files", audio::RunSample},
    {"csi", "csi build IN.txt OUT.csi, or csi dump FILE: sound interface files", audio::RunCsi},
    {"mivo", "mivo build IN.txt OUT.abk, or mivo dump FILE: module banks from and to text", audio::RunMivo},
    {"ems", "ems build IN.txt OUT.ems, or ems dump FILE: emitter data files (spheres and ellipsoids) from and to text", audio::RunEms},
    {"ptc", "ptc build IN.txt OUT.ptc, or ptc dump FILE: voice patches from and to text", audio::RunPtc},
    {"movie", "movie write [--avi] ... OUT, movie info FILE, or movie frames --disc DIR MOVIE OUTDIR: movies and subtitle files", movie::RunMovie},
    {"movieaudio", "movieaudio write --codec qexa|qel3 IN.wav OUT, or movieaudio info FILE: movie audio tracks", movieaudio::RunMovieAudio},
    {"skatelevel", "skatelevel OUTDIR: the skate test level's collision arena and world arena", level::RunSkateTestLevel},
    {"stategraph", "stategraph compile IN.xml -o OUT, dump FILE, or tree [--disc DIR] FILE: state-graph files",
     stategraph::RunStateGraph},
    {"tpl", "tpl make IN.png OUT.tpl --format FMT, or tpl show IN.tpl OUT.png [--image N]: texture files from and to PNG", tpl::RunTpl},
    {"scene", "scene build SRC OUT, or scene dump FILE: the scene directory from and to a list", scene::RunScene},
    {"lang", "lang build SRC OUT LANGUAGE, or lang dump DIR LANGUAGE: a language's pack files from and to lists", lang::RunLang},
    {"speech", "speech build DESC OUTDIR, or speech dump FILE.evt: voice projects of the speech library", speech::RunSpeech},
    {"subtitle", "subtitle build SRC OUT, or subtitle dump FILE: the cutscenes' subtitle file from and to a list",
     subtitle::RunSubtitle},
    {"vaz", "vaz build DESC.xml OUT, or vaz dump FILE: camera-take files from and to a description", vaz::RunVaz},
    {"vault", "vault build SCHEMA SOURCES... -o OUT.vlt, or vault dump FILE.vlt [-o OUT.txt]: attribute vaults (with -o the handler chunks beside OUT.txt)", vault::Run},
    {"worlddata", "worlddata dump FILE: load a world-data arena and print its objects and references", worlddata::RunWorldData},
    {"worldstream", "worldstream build DESC.txt OUTDIR, or worldstream dump FILE: world stream maps, tables and data", worldstream::RunWorldStream},
    {"xml", "xml events FILE: print the XML reader's events, or where a document breaks", RunXml},
});

// A subcommand's row: its name in a column of 16, its summary wrapped at spaces to lines of at most
// kHelpColumns, the continuation lines under the summary's first column.
void PrintSummary(std::FILE* out, const Subcommand& s) {
    constexpr size_t kIndent = 19;
    std::fprintf(out, "  %-16s ", s.name);
    std::string_view rest = s.summary;
    while (rest.size() > kHelpColumns - kIndent) {
        size_t cut = rest.rfind(' ', kHelpColumns - kIndent);
        if (cut == std::string_view::npos || cut == 0) cut = rest.find(' ');
        if (cut == std::string_view::npos) break;
        std::fprintf(out, "%.*s\n%*s", int(cut), rest.data(), int(kIndent), "");
        rest.remove_prefix(cut + 1);
    }
    std::fprintf(out, "%.*s\n", int(rest.size()), rest.data());
}

void PrintUsage(std::FILE* out) {
    std::fputs("usage: corvalo-tool SUBCOMMAND [arguments]\n", out);
    std::fputs("       corvalo-tool --help\n\nsubcommands:\n", out);
    if (kSubcommands.empty()) std::fputs("  (none yet)\n", out);
    for (const Subcommand& s : kSubcommands) PrintSummary(out, s);
}

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

namespace {
const char* gDemoDisc = "";
}  // namespace

void SetDemoDisc(const char* folder) { gDemoDisc = folder ? folder : ""; }
const char* DemoDisc() { return gDemoDisc; }

int RunTool(int argc, const char* const* argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    for (const Subcommand& s : kSubcommands)
        if (name == s.name) return s.run(argc - 1, argv + 1);
    std::fprintf(stderr, "corvalo-tool: unknown subcommand: %.*s (see --help)\n", int(name.size()), name.data());
    return 2;
}

}  // namespace corvalo::tools
