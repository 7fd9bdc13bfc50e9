#include "tools/mkdisc/MkDisc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "assman/AssetID.h"
#include "assman/AssetStreamer.h"
#include "assman/AssetType.h"
#include "didarez/Didarez.h"
#include "tools/font/FontWriter.h"
#include "code/wii/be/GameBackEnd.h"
#include "vykbecore/UnlockablesBackEndCore.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/render/EffectMasks.h"
#include "platform/hbm/HBMLayout.h"
#include "tools/mkdisc/BitmapFont.h"
#include "tools/mkdisc/SpeakerSounds.h"
#include "tools/scoring/TrickTable.h"
#include "tools/shake/ShakeFile.h"
#include "tools/stategraph/StateGraphTool.h"
#include "tools/tpl/TplWriter.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"
#include "tools/audio/GrainWriter.h"
#include "tools/audio/EmsWriter.h"
#include "tools/audio/MivoAssembler.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/MxbWriter.h"
#include "tools/progression/ProgressionTool.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/render/SpriteSheet.h"
#include "tools/scene/SceneTool.h"
#include "tools/big/BigWriter.h"
#include "tools/lang/LangTool.h"
#include "tools/speech/SpeechWriter.h"
#include "tools/subtitle/SubtitleTool.h"
#include "tools/cli/HostFiles.h"
#include "tools/music/MusicWriter.h"
#include "tools/vaz/VazTool.h"
#include "tools/worlddata/LevelArena.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "tools/worldstream/WorldStreamWriter.h"

namespace corvalo::tools::mkdisc {

namespace fs = std::filesystem;

namespace {

constexpr const char kDefaultSchema[] = "../../packages/vyk/vykgenerated/attribsys/codegen/AttribClasses.schema";

bool ReadText(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// A path from the sources must stay inside the disc: relative, without "." or ".." parts.
bool SafeRelative(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(path))
        if (part == "." || part == "..") return false;
    return true;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool ParseColour(const std::string& text, uint32_t& out) {
    if (text.size() != 8) return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end) return false;
    out = uint32_t(value);
    return true;
}

bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < lo || value > hi) return false;
    out = int(value);
    return true;
}

struct Picture {
    std::string path;
    int width = 0, height = 0;
    uint32_t format = 0;
    uint32_t background = 0, foreground = 0xFFFFFFFF;
    int sx = 1, sy = 1;
    std::vector<std::string> lines;
};

// Lines centred as a block; a line too wide for the picture is an error, not cut.
bool Draw(const Picture& p, std::vector<uint8_t>& file, std::string& error) {
    tpl::Image image;
    image.width = uint32_t(p.width);
    image.height = uint32_t(p.height);
    image.rgba.assign(size_t(p.width) * size_t(p.height), p.background);
    const int blockHeight = int(p.lines.size()) * kCellHeight * p.sy - (kCellHeight - kGlyphHeight) * p.sy;
    if (blockHeight > p.height) {
        error = p.path + ": " + std::to_string(p.lines.size()) + " lines do not fit its height";
        return false;
    }
    int y = (p.height - blockHeight) / 2;
    for (const std::string& line : p.lines) {
        const int width = TextWidth(line, p.sx);
        if (width > p.width) {
            error = p.path + ": the line \"" + line + "\" is wider than the picture";
            return false;
        }
        DrawText(image, (p.width - width) / 2, y, line, p.foreground, p.sx, p.sy);
        y += kCellHeight * p.sy;
    }
    tpl::ImageOptions options;
    options.format = p.format;
    file = tpl::WriteTpl({image}, {options}, error);
    if (file.empty()) error = p.path + ": " + error;
    return !file.empty();
}

// Reads "text NAME ... end" blocks and one-line settings; `setting` gets every other line.
template <typename Setting>
bool ForSourceLines(const std::string& file, const std::string& text, std::map<std::string, std::vector<std::string>>& blocks,
                    std::string& error, Setting setting) {
    std::istringstream in(text);
    std::string line, block;
    bool inBlock = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inBlock) {
            if (line == "end") inBlock = false;
            else blocks[block].push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> words = Split(line);
        if (words.empty()) continue;
        if (words[0] == "text" && words.size() == 2) {
            block = words[1];
            blocks[block].clear();
            inBlock = true;
            continue;
        }
        std::string why;
        if (!setting(words, why)) {
            error = file + ":" + std::to_string(number) + ": " + (why.empty() ? "not understood: " + line : why);
            return false;
        }
    }
    if (inBlock) {
        error = file + ": the text " + block + " has no end";
        return false;
    }
    return true;
}

bool MakeStraps(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "strap" / "straps.txt";
    std::string text;
    if (!ReadText(file, text)) {
        error = "cannot read " + file.string();
        return false;
    }
    int width = 0, height = 0, sx = 1, sy = 1, wsx = 1, wsy = 1;
    uint32_t format = 0, foreground = 0xFFFFFFFF;
    std::map<std::string, uint32_t> background;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::map<std::string, std::vector<std::string>> blocks;
    bool ok = ForSourceLines(file.string(), text, blocks, error, [&](const std::vector<std::string>& w, std::string& why) {
        if (w[0] == "size" && w.size() == 3)
            return ParseInt(w[1], 1, 1024, width) && ParseInt(w[2], 1, 1024, height);
        if ((w[0] == "scale" || w[0] == "widescale") && w.size() == 3) {
            int& x = w[0] == "scale" ? sx : wsx;
            int& y = w[0] == "scale" ? sy : wsy;
            return ParseInt(w[1], 1, 64, x) && ParseInt(w[2], 1, 64, y);
        }
        if (w[0] == "format" && w.size() == 2) {
            std::optional<uint32_t> f = tpl::ParseFormat(w[1]);
            if (f) format = *f;
            else why = "unknown format " + w[1];
            return f.has_value();
        }
        if (w[0] == "background" && w.size() == 3) return ParseColour(w[2], background[w[1]]);
        if (w[0] == "foreground" && w.size() == 2) return ParseColour(w[1], foreground);
        if (w[0] == "pair" && w.size() == 3) {
            // Region and language become part of a file name: letters only.
            for (const std::string& part : {w[1], w[2]})
                if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                    return false;
            pairs.emplace_back(w[1], w[2]);
            return true;
        }
        return false;
    });
    if (!ok) return false;
    if (!width || pairs.empty() || !blocks.count("A") || !blocks.count("B")) {
        error = file.string() + ": needs a size, the texts A and B and at least one pair";
        return false;
    }
    for (const auto& [region, language] : pairs) {
        for (const char* letter : {"A", "B"}) {
            for (bool wide : {false, true}) {
                Picture p;
                p.path = "data/strap/" + region + "_strap" + letter + "_" + language + (wide ? "_ws" : "_pd") + ".tpl";
                p.width = width;
                p.height = height;
                p.format = format;
                p.background = background.count(letter) ? background[letter] : 0x000000FF;
                p.foreground = foreground;
                p.sx = wide ? wsx : sx;
                p.sy = wide ? wsy : sy;
                p.lines = blocks[letter];
                std::vector<uint8_t> bytes;
                if (!Draw(p, bytes, error) || !WriteBytes(out / p.path, bytes, error)) return false;
            }
        }
    }
    return true;
}

// The HOME menu's layout archives: for each "text homeBtn....arc" block of strap/home_labels.txt
// the labels of close, back to the console's menu and reset, a line each ("|" starts a new line
// of a label, an empty line leaves the item without one), drawn with the built-in font at one
// pixel a font pixel into data/hbm/HomeButton2/.
bool MakeHomeLabels(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "strap" / "home_labels.txt";
    std::string text;
    if (!ReadText(file, text)) {
        error = "cannot read " + file.string();
        return false;
    }
    std::map<std::string, std::vector<std::string>> blocks;
    if (!ForSourceLines(file.string(), text, blocks, error, [](const std::vector<std::string>&, std::string&) { return false; }))
        return false;
    if (blocks.empty()) {
        error = file.string() + ": no archive";
        return false;
    }
    for (const auto& [name, lines] : blocks) {
        const bool named = name.rfind("homeBtn", 0) == 0 && name.size() >= 11 && name.ends_with(".arc") &&
                           name.find('/') == std::string::npos && SafeRelative(name);
        if (!named || lines.size() != 3) {
            error = file.string() + ": " + name + ": an archive homeBtn....arc with three label lines";
            return false;
        }
        std::vector<uint8_t> bytes = {uint8_t(kHBMLayoutMagic >> 24), uint8_t(kHBMLayoutMagic >> 16),
                                     uint8_t(kHBMLayoutMagic >> 8), uint8_t(kHBMLayoutMagic), 0, uint8_t(kHBMLayoutVersion), 0, 0};
        uint8_t count = 0;
        for (uint8_t item = 0; item < 3; ++item) {
            std::vector<std::string> rows;
            for (size_t at = 0, bar; at <= lines[item].size(); at = bar + 1) {
                bar = std::min(lines[item].find('|', at), lines[item].size());
                rows.push_back(lines[item].substr(at, bar - at));
            }
            int width = 0;
            for (const std::string& row : rows) width = std::max(width, TextWidth(row, 1));
            if (width == 0) continue;  // no label
            const int height = int(rows.size()) * kCellHeight - (kCellHeight - kGlyphHeight);
            if (width > kHBMMaxLabelWidth || height > kHBMMaxLabelHeight) {
                error = file.string() + ": " + name + ": the label \"" + lines[item] + "\" is too large";
                return false;
            }
            tpl::Image image;
            image.width = uint32_t(width);
            image.height = uint32_t(height);
            image.rgba.assign(size_t(width) * size_t(height), 0);
            for (size_t r = 0; r < rows.size(); ++r)
                DrawText(image, (width - TextWidth(rows[r], 1)) / 2, int(r) * kCellHeight, rows[r], 0xFFFFFFFF, 1, 1);
            const uint8_t header[8] = {item, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height), 0, 0};
            bytes.insert(bytes.end(), header, header + 8);
            const uint32_t rowBytes = HBMLabelRowBytes(uint32_t(width));
            for (int y = 0; y < height; ++y) {
                std::vector<uint8_t> row(rowBytes, 0);
                for (int x = 0; x < width; ++x)
                    if (image.rgba[size_t(y) * size_t(width) + size_t(x)] != 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                bytes.insert(bytes.end(), row.begin(), row.end());
            }
            ++count;
        }
        bytes[7] = count;
        if (!WriteBytes(out / "data" / "hbm" / "HomeButton2" / name, bytes, error)) return false;
    }
    return true;
}

bool MakeImages(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "images.txt";
    std::string text;
    if (!ReadText(file, text)) {
        error = "cannot read " + file.string();
        return false;
    }
    std::istringstream in(text);
    std::string line;
    Picture current;
    bool inImage = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = file.string() + ":" + std::to_string(number) + ": ";
        if (inImage) {
            if (line != "end") {
                current.lines.push_back(line);
                continue;
            }
            inImage = false;
            std::vector<uint8_t> bytes;
            if (!Draw(current, bytes, error) || !WriteBytes(out / current.path, bytes, error)) return false;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = Split(line);
        if (w.empty()) continue;
        std::optional<uint32_t> format = w.size() == 9 ? tpl::ParseFormat(w[4]) : std::nullopt;
        current = Picture{};
        if (w.size() != 9 || w[0] != "image" || !SafeRelative(w[1]) || !ParseInt(w[2], 1, 1024, current.width) ||
            !ParseInt(w[3], 1, 1024, current.height) || !format || !ParseColour(w[5], current.background) ||
            !ParseColour(w[6], current.foreground) || !ParseInt(w[7], 1, 64, current.sx) || !ParseInt(w[8], 1, 64, current.sy)) {
            error = where + "not an image line: " + line;
            return false;
        }
        current.path = w[1];
        current.format = *format;
        inImage = true;
    }
    if (inImage) {
        error = file.string() + ": the image " + current.path + " has no end";
        return false;
    }
    return true;
}

bool MakeVault(const fs::path& source, const fs::path& out, const fs::path& schemaPath, std::string& error) {
    namespace vault = corvalo::tools::vault;
    namespace scoring = corvalo::tools::scoring;
    std::string text;
    vault::Schema schema;
    if (!ReadText(schemaPath, text) || !vault::ParseSchema(text, schema, error)) {
        error = schemaPath.string() + ": " + (error.empty() ? "cannot read the schema (give it with --schema)" : error);
        return false;
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(source / "db", ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<vault::SourceCollection> sources;
    for (const fs::path& f : files) {
        std::vector<vault::SourceCollection> more;
        if (!ReadText(f, text) || !vault::ParseSources(text, more, error) ||
            !vault::LoadLuaFiles(more, f.parent_path().string(), error)) {
            error = f.string() + ": " + (error.empty() ? "cannot read" : error);
            return false;
        }
        sources.insert(sources.end(), more.begin(), more.end());
    }
    // The tricks come from a readable table rather than collection sources.
    if (!scoring::LoadTrickTables((source / "db" / "scoring").string(), sources, error)) return false;
    vault::WriteOptions options;
    options.mVaultName = "skater.vlt";
    vault::VaultFiles written;
    if (!vault::WriteVault(schema, sources, options, written, error)) return false;
    const fs::path db = out / "data" / "db";
    if (!WriteBytes(db / options.mVaultName, written.mVault, error)) return false;
    for (size_t i = 0; i < written.mDependencies.size(); ++i) {
        if (!SafeRelative(written.mDependencyNames[i])) {
            error = "the vault names a dependency outside its folder: " + written.mDependencyNames[i];
            return false;
        }
        if (!WriteBytes(db / written.mDependencyNames[i], written.mDependencies[i], error)) return false;
    }
    return true;
}

// Calls `each` with every regular file under `from` (nothing when the folder is absent); links are
// not followed. Stops at the first file `each` refuses.
bool ForEachFile(const fs::path& from, const std::function<bool(const fs::path&)>& each, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink()) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && !each(it->path())) return false;
    }
    if (ec) error = "cannot walk " + from.string() + ": " + ec.message();
    return !ec;
}

bool IsSpeakerSource(const fs::path& file) { return file.filename().string().ends_with(".arc.txt"); }

// Regular files under source/data go to out/data as they are, but for the texts of speaker
// archives, which MakeSpeakerArchives builds.
bool CopyData(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path from = source / "data";
    return ForEachFile(from, [&](const fs::path& file) {
        if (IsSpeakerSource(file)) return true;
        std::error_code ec;
        const fs::path target = out / "data" / fs::relative(file, from);
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
        if (ec) error = "cannot copy " + file.string() + ": " + ec.message();
        return !ec;
    }, error);
}

// Each "NAME.arc.txt" under source/data is a speaker archive's text (tools/mkdisc/SpeakerSounds.h):
// out/data gets NAME.arc beside where the text sits.
bool MakeSpeakerArchives(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path from = source / "data";
    return ForEachFile(from, [&](const fs::path& file) {
        if (!IsSpeakerSource(file)) return true;
        std::string text;
        if (!ReadText(file, text)) {
            error = "cannot read " + file.string();
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!BuildSpeakerArchive(text, bytes, error)) {
            error = file.string() + ": " + error;
            return false;
        }
        fs::path target = out / "data" / fs::relative(file, from);
        target.replace_extension();  // NAME.arc.txt -> NAME.arc
        return WriteBytes(target, bytes, error);
    }, error);
}

// Every state graph under source/state (the skater's) and source/script (the camera graphs) goes
// to the same folder under out/data as it is, with its twin beside it ("X.stategraph" for "X.xml"),
// written afresh each time: the game reads a twin before its XML, so a twin left from older XML
// would win. Includes name the full path the game reads.
bool MakeStateGraphs(const fs::path& source, const fs::path& out, const char* folderName, std::string& error) {
    const fs::path from = source / folderName;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;
    return ForEachFile(from, [&](const fs::path& file) {
        if (file.extension() != ".xml") return true;
        const fs::path relative = fs::relative(file, from);
        const fs::path target = out / "data" / folderName / relative;
        std::string text, compileError;
        std::vector<uint8_t> twin;
        if (!ReadText(file, text)) {
            error = "cannot read " + file.string();
            return false;
        }
        std::string folder = (fs::path("data") / folderName / relative.parent_path()).generic_string();
        if (folder.back() != '/') folder += '/';
        if (!stategraph::Compile(text, folder, twin, compileError)) {
            error = file.string() + ": " + compileError;
            return false;
        }
        return WriteBytes(target, std::vector<uint8_t>(text.begin(), text.end()), error) &&
               WriteBytes(fs::path(target).replace_extension(".stategraph"), twin, error);
    }, error);
}

// data/camera/1.shk: the game camera's hand-held sway, 60 key frames.
bool MakeShake(const fs::path& out, std::string& error) {
    const std::string text = shake::Write(shake::DemoRecording(60));
    return WriteBytes(out / "data" / "camera" / "1.shk", std::vector<uint8_t>(text.begin(), text.end()), error);
}

// ---- The demo level ----
// The back end's name for level 10, the level a new game starts in.
constexpr const char kLevel[] = "DIST_corvalo_London";  // the game's asset name of level 10, as spelled there
// The demo level's movable bench: its unlock name, where it stands (its box's centre, 0.225 m up)
// and its instance's id in the level description (level/demo_level.xml, placed alike). It stands
// in the park's north-west corner, more than 20 m from the lines the rides take: the one ground
// the level paints for movable objects, the 16 m square from kDemoObjectGround, where the
// mode's icon shows. The corner's named place, where the skater can be put down by the bench.
constexpr const char kDemoBench[] = "demo_bench";
constexpr std::array<float, 3> kDemoBenchAt = {-25.0f, 0.225f, 20.0f};
constexpr uint64_t kDemoBenchInstance = 0x4C0D0002;
constexpr std::array<float, 2> kDemoObjectGround = {-32.0f, 16.0f};
constexpr float kDemoObjectGroundSize = 16.0f;
constexpr std::array<float, 3> kDemoBenchCorner = {-20.0f, 0.0f, 24.0f};

namespace wd = corvalo::tools::worlddata;
namespace ws = corvalo::tools::worldstream;
namespace lv = corvalo::tools::level;

// An arena of one version object and, when `instances` are named, an environment instance list;
// its table of contents lists the list (no textures: there is no texture writer for them yet).
std::vector<uint8_t> LevelArena(uint32_t arenaId, const std::string& prefix, const std::vector<std::string>& instances) {
    wd::WorldDataWriter w(arenaId);
    w.AddVersion(1, 0);
    std::vector<wd::TocEntry> toc;
    if (!instances.empty()) {
        std::vector<wd::InstanceRecord> list;
        for (const std::string& name : instances) {
            wd::InstanceRecord r;
            r.guid = assman::cAssetID((prefix + name).c_str());
            r.guidLocal = list.size() + 1;
            r.name = name;
            list.push_back(r);
        }
        const uint32_t env = w.AddInstances(didarez::kAssetType_Instance_Environment, list);
        toc.push_back({prefix + "environment", assman::cAssetID((prefix + "environment").c_str()), didarez::ZTOBJECTTYPE_INSTANCEDATA, env});
    }
    w.AddTableOfContents(toc, {});
    return w.Write();
}

// data/content/textures/common.rg2: the textures every level shares, 32 x 32 RGB5A3: the 3D
// compass's needle "compass_arrow" (a red arrow pointing up the picture, clear around it) and its
// dial "compass_circle" (a white rim round a translucent dark blue face, clear outside); the
// effects' "dust" (a soft white puff), "spark" (a pale yellow streak up the picture), "trix"
// (the board glint's four-pointed white star) and "cameraflash" (a white disc fading at its rim);
// the post effects' and overlays' "vignette" (grey darkness growing towards the corner, RGBA8,
// tools/render/EffectMasks.h), "noise" (light grey grain), "depth_dof" and "depth_colorize" (ramps
// along the picture), "photobg" (a white frame), "battery" (the low-battery icon), "wait" (the
// spinning icon's white notch on a grey ring) and "rec_texture" (the viewfinder's red dot).
// An alpha byte from a coverage, clamped to 0 ... 1.
uint32_t Alpha(float coverage) { return uint32_t(std::clamp(coverage, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool CommonTextures(std::vector<uint8_t>& out, std::string& error) {
    namespace rr = corvalo::tools::render;
    constexpr uint32_t kSize = 32;
    rr::RenderResourceWriter writer(0x4C10);
    std::vector<std::pair<std::string, uint32_t>> table;
    const auto add = [&](const char* name, const std::function<uint32_t(float, float)>& pixel,
                         uint32_t format = renderengine::PIXELFORMAT_RGB5A3) {
        std::vector<uint32_t> rgba(kSize * kSize);
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
                rgba[y * kSize + x] = pixel((float(x) - 15.5f) / 16.0f, (float(y) - 15.5f) / 16.0f);
        rr::TextureRecord texture;
        if (!rr::EncodeTexture(format, kSize, kSize, rgba, false, texture, error)) return false;
        table.emplace_back(name, writer.AddTexture(texture));
        return true;
    };
    // Texture coordinates 0 ... 1 of the texel centres, from the -1 ... 1 the shapes take.
    const auto uv = [](float d) { return 0.5f * (d + 1.0f); };
    const auto grey = [](float level) {
        const uint32_t g = Alpha(level);
        return g << 24 | g << 16 | g << 8 | 0xFFu;
    };
    const bool made = add("compass_arrow",
                          [](float dx, float dy) -> uint32_t {
                              const bool head = dy >= -0.9f && dy < -0.1f && std::fabs(dx) <= 0.5f * (dy + 0.9f);
                              const bool shaft = dy >= -0.1f && dy <= 0.8f && std::fabs(dx) <= 0.14f;
                              return head || shaft ? 0xE02020FFu : 0;
                          }) &&
                      add("compass_circle", [](float dx, float dy) -> uint32_t {
                          const float r = std::sqrt(dx * dx + dy * dy);
                          if (r > 1.0f) return 0;
                          return r > 0.85f ? 0xFFFFFFFFu : 0x203060C0u;
                      }) &&
                      add("dust", [](float dx, float dy) { return 0xFFFFFF00u | Alpha(1.0f - std::sqrt(dx * dx + dy * dy)); }) &&
                      add("spark", [](float dx, float dy) {
                          return 0xFFF0A000u | Alpha((1.0f - 4.0f * std::fabs(dx)) * (1.0f - std::fabs(dy)));
                      }) &&
                      add("trix", [](float dx, float dy) {
                          const float x = std::fabs(dx), y = std::fabs(dy);
                          return 0xFFFFFF00u | Alpha(std::max((1.0f - 6.0f * x) * (1.0f - y), (1.0f - 6.0f * y) * (1.0f - x)));
                      }) &&
                      add("cameraflash", [](float dx, float dy) {
                          return 0xFFFFFF00u | Alpha(2.0f * (1.0f - std::sqrt(dx * dx + dy * dy)));
                      }) &&
                      add("vignette", [&](float dx, float dy) { return grey(rr::VignetteDarkness(uv(dx), uv(dy))); },
                          renderengine::PIXELFORMAT_RGBA8) &&
                      add("noise", [&](float dx, float dy) {
                          // A fixed hash of the texel: grain without a generator's state. The
                          // photo multiplies its picture by grain + clarify (0.12 by default), so
                          // the grain stays near white: 0.8 ... 1 keeps a cover within a few
                          // percent of the screen it was taken from, where 0 ... 1 halved it.
                          const uint32_t x = uint32_t((dx + 1.0f) * 16.0f), y = uint32_t((dy + 1.0f) * 16.0f);
                          const uint32_t h = (x * 73856093u) ^ (y * 19349663u);
                          return grey(0.8f + 0.2f * float(h % 256u) / 255.0f);
                      }) &&
                      add("depth_dof", [&](float dx, float) { return grey(uv(dx)); }) &&
                      add("depth_colorize", [&](float dx, float) { return grey(1.0f - uv(dx)); }) &&
                      add("photobg", [](float dx, float dy) -> uint32_t {
                          return std::max(std::fabs(dx), std::fabs(dy)) > 0.85f ? 0xFFFFFFFFu : 0;
                      }) &&
                      add("battery", [](float dx, float dy) -> uint32_t {
                          const float rim = 1.0f - float(rr::kBatteryRimTexels) / 16.0f;
                          return std::max(std::fabs(dx), std::fabs(dy)) > rim ? rr::kBatteryRim : rr::kBatteryBody;
                      }) &&
                      add("wait", [](float dx, float dy) -> uint32_t {
                          const float r = std::sqrt(dx * dx + dy * dy);
                          if (r > 1.0f || r < 0.55f) return 0;
                          return dy < 0.0f && std::fabs(dx) < 0.25f ? 0xFFFFFFFFu : 0x808080C0u;
                      }) &&
                      add("rec_texture", [](float dx, float dy) { return 0xFF202000u | Alpha(4.0f * (1.0f - std::sqrt(dx * dx + dy * dy))); });
    if (!made) return false;
    writer.AddTextureTable(table);
    out = writer.Write();
    return true;
}

// The level's sprite sheet "demo_sprites": 4 x 2 frames of eight plain colours, 8 pixels each,
// colour-indexed (C8) with its palette "demo_sprites.Palette".
bool WriteSpriteSheet(const fs::path& target, std::string& error) {
    namespace rd = corvalo::tools::render;
    const std::vector<uint8_t> sheet = rd::SpriteSheetArena(0x4C12, "demo_sprites", 4, 2, 8, rd::DemoSpriteColours(), error,
                                                            renderengine::PIXELFORMAT_C8);
    return !sheet.empty() && WriteBytes(target, sheet, error);
}

ws::Asset StreamArena(const std::string& name, std::vector<uint8_t> bytes) {
    ws::Asset a;
    a.id = assman::cAssetID(name.c_str());
    a.type = assman::kAssetType_Arena;
    a.descriptor = *ws::ArenaDescriptor(bytes);
    a.data = std::move(bytes);
    return a;
}

bool WriteFiles(const fs::path& folder, const ws::Output& files, std::string& error) {
    for (const auto& [name, bytes] : files.files)
        if (!WriteBytes(folder / name, bytes, error)) return false;
    return true;
}

// The named places and trigger boxes of a level's simulation world: the freeskate spawn point on
// the ground facing the kicker, the career's sign-up places and its lines' frames; with
// `demoPlaces` (the demo level) also the demo challenges' places, frames and gates.
void AddLevelPlaces(const std::string& level, bool demoPlaces, wd::LevelArenaDesc& d) {
    d.locations = {{lv::kSkateSpawnLocator, lv::kSkateSpawnAt}};
    // The career's sign-up spots on the other levels (db/challenges_career.txt): each level's
    // first one at its spawn, so that a started game begins inside it.
    struct SignUpSpot {
        const char* level;
        const char* name;
        std::array<float, 3> at;
    };
    static const SignUpSpot kCareerSignUps[] = {
        {"DIST_Corvalo_Schoolyard", "schoolyard_contest_start", lv::kSkateSpawnAt},
        {"DIST_Corvalo_Matrix", "matrix_race_start", lv::kSkateSpawnAt},
        {"DIST_Corvalo_Ferro", "ferro_pro_start", lv::kSkateSpawnAt},
        // Where a short push from the spawn comes to rest, out of the pro's spot.
        {"DIST_Corvalo_Ferro", "ferro_film_start", {0.0f, 0.0f, -3.0f}},
        // The same short push on the Matrix, out of the race's start: the start of the line
        // photo's line; and on the demo level the start of the line film's.
        {"DIST_Corvalo_Matrix", "matrix_line_start", {0.0f, 0.0f, -3.0f}},
        {kLevel, "london_linefilm_start", {0.0f, 0.0f, -3.0f}},
        // The spots off to the left of those lines, where a longer push turned a quarter to the
        // left (towards +x) comes to rest: the Matrix spot photo's and London's own-the-spot.
        // Each sign-up needs a place of its own: a player standing in two would get whichever
        // the game picks first.
        {"DIST_Corvalo_Matrix", "matrix_photo_start", {8.5f, 0.0f, -6.0f}},
        {kLevel, "london_ownthespot_start", {8.5f, 0.0f, -6.0f}},
        // The street contests', as far off to the right (towards -x), out of every other one.
        {"DIST_Corvalo_Matrix", "matrix_contest_start", {-8.5f, 0.0f, -6.0f}},
        {kLevel, "london_contest_start", {-8.5f, 0.0f, -6.0f}},
        {"DIST_Corvalo_Schoolyard", "schoolyard_street_start", {-8.5f, 0.0f, -6.0f}},
    };
    for (const SignUpSpot& spot : kCareerSignUps)
        if (level == spot.level) d.locations.push_back({spot.name, spot.at});
    // The Matrix race's gates straight ahead of the spawn, short of the kicker: 4 m wide, 2 m
    // high and 1 m deep, the start line (local id 0x9301) 1.5 m out, then every 3 m the two
    // check points and the finish line (0x9304).
    if (level == "DIST_Corvalo_Matrix") {
        for (uint32_t i = 0; i < 4; ++i) {
            wd::LevelArenaDesc::Trigger gate("matrix_race_gate_" + std::to_string(i));
            const float z = lv::kSkateSpawnAt[2] + 1.5f + 3.0f * float(i);
            gate.min = {lv::kSkateSpawnAt[0] - 2.0f, 0.0f, z - 0.5f};
            gate.max = {lv::kSkateSpawnAt[0] + 2.0f, 2.0f, z + 0.5f};
            gate.guidLocal = 0x9301 + i;
            d.triggers.push_back(gate);
        }
        // The line photo's two frames along the way a push and an ollie from its start carry the
        // skater, off to the right of the kicker: the flat by the start (local id 0x9311), then
        // the run-out beyond it (0x9312).
        const float frames[2][4] = {{-3.0f, 6.0f, -2.0f, 3.0f}, {10.0f, 30.0f, -3.0f, 8.0f}};
        for (uint32_t i = 0; i < 2; ++i) {
            wd::LevelArenaDesc::Trigger frame("matrix_line_frame_" + std::to_string(i));
            frame.min = {frames[i][0], 0.0f, frames[i][2]};
            frame.max = {frames[i][1], 4.0f, frames[i][3]};
            frame.guidLocal = 0x9311 + i;
            d.triggers.push_back(frame);
        }
    }
    // The line film's two frames on the demo level, where the line photo's are on the Matrix:
    // its start by the line's start (local id 0x9321), its end on the run-out (0x9322).
    if (level == kLevel) {
        const float frames[2][4] = {{-3.0f, 6.0f, -2.0f, 3.0f}, {10.0f, 30.0f, -3.0f, 8.0f}};
        for (uint32_t i = 0; i < 2; ++i) {
            wd::LevelArenaDesc::Trigger frame("london_linefilm_frame_" + std::to_string(i));
            frame.min = {frames[i][0], 0.0f, frames[i][2]};
            frame.max = {frames[i][1], 4.0f, frames[i][3]};
            frame.guidLocal = 0x9321 + i;
            d.triggers.push_back(frame);
        }
    }
    if (demoPlaces) {
        d.locations.push_back({"demo_bench_corner", kDemoBenchCorner});
        d.locations.push_back({"demo_contest_start", {10.0f, 0.0f, 10.0f}});
        // Where the level's two placed sprites stand (db/sprites.txt), in view of the start.
        d.locations.push_back({"demo_sprite_left", {4.0f, 0.0f, 4.0f}});
        d.locations.push_back({"demo_sprite_right", {-4.0f, 0.0f, 6.0f}});
        wd::AddDemoSignUpRace(d);
        wd::AddDemoSignUpFilm(d, lv::kSkateSpawnAt);
    }
}

// data/level/<level>: the _Pres stream (raw) and the _Sim stream (compressed), one collection each,
// and the level's texture arena. The rideable pieces are built twice from their sources: their
// collision for the simulation, their models (the level's description, through the level builder)
// for the presentation. Only the demo level carries the demo challenges' places and sprites.
bool MakeOneLevel(const fs::path& source, const fs::path& out, const std::string& level, const fs::path& description,
                  bool demoPlaces, std::string& error) {
    ws::Output streams;
    ws::Stream pres, sim;
    pres.name = level + "_Pres";
    sim.name = level + "_Sim";
    sim.format = assman::kStreamFormat_Compressed;
    ws::Collection presCollection, simCollection;
    presCollection.id = assman::cAssetID((level + "_pres_world").c_str());
    presCollection.file = level + "_pres";
    std::string text;
    if (!ReadText(description, text)) {
        error = description.string() + ": cannot read the level's description";
        return false;
    }
    lv::LevelFiles built;
    if (!lv::BuildLevel(text, (source / "level").string(), built, error)) {
        error = description.string() + ": " + error;
        return false;
    }
    // The level's textures come first, so that its materials find them when the models register.
    presCollection.assets = {StreamArena(level + "_pres_textures.arena", std::move(built.textures)),
                             StreamArena(level + "_pres_world.arena", std::move(built.models))};
    simCollection.id = assman::cAssetID((level + "_sim_world").c_str());
    simCollection.file = level + "_sim";
    // The simulation's world: the pieces to ride and the freeskate spawn point on the ground facing
    // the kicker; on the demo level also the demo score contest's sign-up spot and the sign-up
    // film's at the spawn.
    wd::LevelArenaDesc simWorld;
    simWorld.idBase = assman::cAssetID((level + "_sim_records").c_str());
    if (!lv::AddSkateDemoPieces(simWorld)) {
        error = "the level's collision could not be built";
        return false;
    }
    AddLevelPlaces(level, demoPlaces, simWorld);
    if (demoPlaces) {
        // The movable bench the career grants: its record, unlocked under the name the career's
        // unlock and a profile's unlock list use; its instance (model and collision box) is the
        // level description's "demo_bench", in the presentation's arena that loads first.
        wd::LevelArenaDesc::DMO bench{std::string(kDemoBench)};
        bench.at = kDemoBenchAt;
        bench.guidLocal = Vyk::BE::UnlockablesBackEndCore::GetStringHash(kDemoBench);
        bench.guidInstance = kDemoBenchInstance;
        bench.ownInstance = false;
        simWorld.dmos.push_back(bench);
        // The simulation finds the bench's collision box in the presentation's world arena.
        simWorld.externalArenas.push_back(built.modelArenaId);
    }
    simWorld.painterLayers = wd::CameraAreaLayers(32.0f);  // the 60 m plane and a margin
    // Movable objects only in the demo level's corner: elsewhere the mode's icon stays hidden, so
    // that its first showing (and the tutorial screen it opens) meets only a player who went there.
    if (demoPlaces)
        for (const wd::LevelArenaDesc::PainterLayer& layer : wd::ObjectAreaLayers(kDemoObjectGround, kDemoObjectGroundSize))
            simWorld.painterLayers.push_back(layer);
    const wd::LevelArena simArena = wd::BuildLevelArena(0x4C02, simWorld);
    if (simArena.file.empty()) {
        error = "the level's simulation arena: " + simArena.error;
        return false;
    }
    simCollection.assets = {StreamArena(level + "_sim_world.arena", simArena.file)};
    pres.collections = {presCollection};
    sim.collections = {simCollection};
    ws::Write(pres, streams);
    ws::Write(sim, streams);
    return WriteFiles(out / "data" / "level" / level, streams, error) &&
           WriteBytes(out / "data" / "content" / "textures" / (level + ".rg2"), LevelArena(0x4C11, level + "_", {}), error);
}

// Every level of the back end's table that has a description: the demo level from
// level/demo_level.xml, any other from level/<its asset name>.xml; then what the levels share.
bool MakeLevel(const fs::path& source, const fs::path& out, std::string& error) {
    const std::string level = kLevel;
    if (!MakeOneLevel(source, out, level, source / "level" / "demo_level.xml", true, error)) return false;
    for (const char* name : Vyk::BE::kLevelName) {
        if (!name[0] || level == name) continue;
        const fs::path description = source / "level" / (std::string(name) + ".xml");
        std::error_code ec;
        if (!fs::is_regular_file(description, ec)) continue;
        if (!MakeOneLevel(source, out, name, description, false, error)) return false;
    }
    std::string text;
    const fs::path textures = out / "data" / "content" / "textures";
    const fs::path models = out / "data" / "content" / "world" / "models";
    // The ribbon arenas: the visual-indicator models (level/visual_treatments.xml) and their
    // texture arena.
    const fs::path ribbons = source / "level" / "visual_treatments.xml";
    lv::LevelFiles indicators;
    if (!ReadText(ribbons, text) || !lv::BuildLevel(text, (source / "level").string(), indicators, error)) {
        error = ribbons.string() + ": " + (error.empty() ? "cannot read the indicator models' description" : error);
        return false;
    }
    std::vector<uint8_t> common;
    if (!CommonTextures(common, error)) return false;
    return WriteBytes(textures / "common.rg2", common, error) &&
           WriteSpriteSheet(out / "data" / "content" / "sprites" / (level + "_sprites.rg2"), error) &&
           WriteBytes(models / "visual_treatments_wii_Textures.rg2", indicators.textures, error) &&
           WriteBytes(models / "visual_treatments_wii.rg2", indicators.models, error) &&
           // The sign-up race's hull: a kicker beside its second check point.
           WriteBytes(out / "data" / "content" / "missions" / "demo_race_hull.rg2",
                      wd::BuildDemoRaceHull().file, error);
}

// data/progression: the career, tutorial and unlock tables from their sources in progression/.
bool MakeProgression(const fs::path& source, const fs::path& out, std::string& error) {
    for (const char* name : {"wii_progress", "wii_tutorials", "wii_unlocks"}) {
        const fs::path file = source / "progression" / (std::string(name) + ".txt");
        std::string text;
        if (!ReadText(file, text)) continue;  // a disc without the table has none
        std::vector<uint8_t> bytes;
        std::vector<std::string> warnings;
        if (!progression::Build(text, bytes, warnings, error)) {
            error = file.string() + ": " + error;
            return false;
        }
        for (const std::string& w : warnings) std::fprintf(stderr, "mkdisc: %s: warning: %s\n", file.string().c_str(), w.c_str());
        if (!WriteBytes(out / "data" / "progression" / (std::string(name) + ".sp"), bytes, error)) return false;
    }
    return true;
}

// data/scene/vaz.bin: the camera takes, from scene/vaz.xml.
bool MakeCameraTakes(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "scene" / "vaz.xml";
    std::string text;
    if (!ReadText(file, text)) return true;  // a disc without takes has none
    std::vector<uint8_t> bytes;
    if (!vaz::Build(text, bytes, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return WriteBytes(out / "data" / "scene" / "vaz.bin", bytes, error);
}

// data/scene/scene.bin: the scene directory, from scene/scenes.txt.
bool MakeSceneDirectory(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "scene" / "scenes.txt";
    std::string text;
    if (!ReadText(file, text)) return true;  // a disc without scenes has none
    std::vector<uint8_t> bytes;
    if (!scene::Build(text, bytes, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return WriteBytes(out / "data" / "scene" / "scene.bin", bytes, error);
}

// data/fe/languages/<language>: each folder of fe/languages/ that `languages` names (every one
// when it names none) holds a language's three lists, built into its pack files (named after the
// folder with a capital: "english" gives LANGUAGE_English_*.BIN); data/big/<language>.big, an
// empty archive, tells the game the language is on the disc. The packs and archives of the other
// languages are removed, so that a disc rebuilt with fewer languages does not keep them (the game
// takes Japanese whenever its archive is there). A list may go on in further files
// "<list>.<part>.txt" (lang::ReadSources). `texts` gets every list written, for the fonts to hold
// their characters.
bool MakeLanguages(const fs::path& source, const fs::path& out, const std::vector<std::string>& languages, std::string& texts,
                   std::string& error) {
    const fs::path from = source / "fe" / "languages";
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        if (languages.empty()) return true;
        error = "no language folder " + from.string();
        return false;
    }
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const std::string& named : languages)
        if (!fs::is_directory(from / named, ec)) {
            error = "no language " + named + " in " + from.string();
            return false;
        }
    const auto wanted = [&](const std::string& name) {
        return languages.empty() || std::find(languages.begin(), languages.end(), name) != languages.end();
    };
    for (const fs::path& folder : folders) {
        const std::string name = folder.filename().string();
        if (!wanted(name)) {
            fs::remove_all(out / "data" / "fe" / "languages" / name, ec);
            fs::remove(out / "data" / "big" / (name + ".big"), ec);
            continue;
        }
        std::array<std::string, 3> lists;
        if (!lang::ReadSources(folder.string(), lists, error)) return false;
        for (const std::string& list : lists) texts += list + '\n';
        lang::Pack pack;
        if (!lang::Build(lists, pack, error)) {
            error = folder.string() + ": " + error;
            return false;
        }
        std::string title = name;
        if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = char(title[0] - 32);
        const fs::path into = out / "data" / "fe" / "languages" / name;
        for (int i = 0; i < 4; ++i)
            if (!WriteBytes(into / lang::FileName(title, i), i < 3 ? pack.categories[i] : pack.histogram, error)) return false;
        const std::optional<big::Archive> archive = big::Build(big::Options{}, {}, &error);
        if (!archive || !WriteBytes(out / "data" / "big" / (name + ".big"), archive->bytes, error)) return false;
    }
    return true;
}

// data/fe/subtitles/subtitle.bin: the cutscenes' subtitles, from fe/subtitles.txt.
bool MakeSubtitles(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path file = source / "fe" / "subtitles.txt";
    std::string text;
    if (!ReadText(file, text)) return true;  // a disc without subtitles has none
    std::vector<uint8_t> bytes;
    if (!subtitle::Build(text, bytes, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return WriteBytes(out / "data" / "fe" / "subtitles" / "subtitle.bin", bytes, error);
}

// data/audio/MIVO: interface files from "NAME.csi.txt" and module banks from "NAME.abk.txt" in
// audio/, with our own writers; data/audio: mix maps from "NAME.mxb.txt"; data/audio/VoiceBuilder:
// voice patches from "NAME.ptc.txt"; data/audio/grains and WheelSpins: the recordings of "NAME.rec.txt".
bool MakeAudio(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path from = source / "audio";
    return ForEachFile(from, [&](const fs::path& file) {
        const std::string name = file.filename().string();
        const bool csi = name.size() > 8 && name.compare(name.size() - 8, 8, ".csi.txt") == 0;
        const bool abk = name.size() > 8 && name.compare(name.size() - 8, 8, ".abk.txt") == 0;
        const bool mxb = name.size() > 8 && name.compare(name.size() - 8, 8, ".mxb.txt") == 0;
        const bool ptc = name.size() > 8 && name.compare(name.size() - 8, 8, ".ptc.txt") == 0;
        const bool rec = name.size() > 8 && name.compare(name.size() - 8, 8, ".rec.txt") == 0;
        const bool ems = name.size() > 8 && name.compare(name.size() - 8, 8, ".ems.txt") == 0;
        if (!csi && !abk && !mxb && !ptc && !rec && !ems) return true;
        std::string text;
        if (!ReadText(file, text)) {
            error = "cannot read " + file.string();
            return false;
        }
        if (mxb) {
            // Mix maps sit beside the banks' folder: data/audio/NAME.mxb.
            std::vector<uint8_t> map;
            if (!audio::BuildMxb(text, map, error)) {
                error = file.string() + ": " + error;
                return false;
            }
            return WriteBytes(out / "data" / "audio" / name.substr(0, name.size() - 4), map, error);
        }
        if (rec) {
            // The board's recordings: grains and spin-downs with their seek tables.
            if (!audio::BuildRecordings(text, [&](const std::string& path, const std::vector<uint8_t>& bytes) {
                    return WriteBytes(out / "data" / "audio" / path, bytes, error);
                }, &error)) {
                error = file.string() + ": " + error;
                return false;
            }
            return true;
        }
        if (ems) {
            // Emitter data: data/audio/EmitterData/NAME.ems.
            std::vector<uint8_t> data;
            if (!audio::BuildEms(text, &data, &error)) {
                error = file.string() + ": " + error;
                return false;
            }
            return WriteBytes(out / "data" / "audio" / "EmitterData" / name.substr(0, name.size() - 4), data, error);
        }
        if (ptc) {
            const audio::Assembled patch = audio::BuildPtc(text);
            if (!patch.error.empty()) {
                error = file.string() + ": " + patch.error;
                return false;
            }
            return WriteBytes(out / "data" / "audio" / "VoiceBuilder" / name.substr(0, name.size() - 4), patch.image, error);
        }
        const std::string folder = file.parent_path().string();
        const audio::Assembled a = csi ? audio::BuildCsi(text)
                                       : audio::BuildMivoBank(text, [&](const std::string& path, std::vector<uint8_t>* bytes) {
                                             return audio::LoadBankSample(folder, path, bytes);
                                         });
        if (!a.error.empty()) {
            error = file.string() + ": " + a.error;
            return false;
        }
        return WriteBytes(out / "data" / "audio" / "MIVO" / name.substr(0, name.size() - 4), a.image, error);
    }, error);
}

// data/audio/speech.big: the voice projects of audio/speech/NAME.speech.txt, built by our speech
// writer, their files as members "ENGLISH/NAME/FILE" (the only language of the demo disc).
bool MakeSpeech(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path from = source / "audio" / "speech";
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;  // a disc without speech
    std::vector<big::Member> members;
    const bool walked = ForEachFile(from, [&](const fs::path& file) {
        const std::string name = file.filename().string();
        constexpr const char* kSuffix = ".speech.txt";
        if (name.size() <= std::strlen(kSuffix) || name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0)
            return true;
        std::string text;
        if (!ReadText(file, text)) return error = "cannot read " + file.string(), false;
        std::vector<speech::ProjectFile> files;
        if (!speech::BuildProject(text, file.parent_path().string(), &files, &error)) return error = file.string() + ": " + error, false;
        const std::string project = name.substr(0, name.size() - std::strlen(kSuffix));
        for (speech::ProjectFile& f : files) members.push_back({"ENGLISH/" + project + "/" + f.name, std::move(f.bytes)});
        return true;
    }, error);
    if (!walked) return false;
    const std::optional<big::Archive> archive = big::Build(big::Options{}, members, &error);
    return archive && WriteBytes(out / "data" / "audio" / "speech.big", archive->bytes, error);
}

// data/audio/music/SONG: each song folder's stream banks from "NAME.mus.txt" first, then its music
// map from "FreDozoz.mpf.txt", which reads the banks it names as built.
bool MakeMusic(const fs::path& source, const fs::path& out, std::string& error) {
    const fs::path from = source / "audio" / "music";
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;
    for (const fs::directory_entry& song : fs::directory_iterator(from, ec)) {
        if (!song.is_directory()) continue;
        const fs::path target = out / "data" / "audio" / "music" / song.path().filename();
        std::map<std::string, std::vector<uint8_t>> banks;
        std::vector<fs::path> maps;
        for (const fs::directory_entry& e : fs::directory_iterator(song.path(), ec)) {
            const std::string name = e.path().filename().string();
            const bool bank = name.size() > 8 && name.compare(name.size() - 8, 8, ".mus.txt") == 0;
            const bool map = name.size() > 8 && name.compare(name.size() - 8, 8, ".mpf.txt") == 0;
            if (map) maps.push_back(e.path());
            if (!bank) continue;
            std::string text;
            if (!ReadText(e.path(), text)) return error = "cannot read " + e.path().string(), false;
            std::vector<uint8_t> bytes;
            const auto load = [&](const std::string& n, std::vector<uint8_t>* b) { return ReadHostFile((song.path() / n).string(), *b); };
            if (!music::BuildMusicBank(text, load, bytes, error)) return error = e.path().string() + ": " + error, false;
            banks[name.substr(0, name.size() - 4)] = bytes;
            if (!WriteBytes(target / name.substr(0, name.size() - 4), bytes, error)) return false;
        }
        for (const fs::path& file : maps) {
            std::string text;
            if (!ReadText(file, text)) return error = "cannot read " + file.string(), false;
            const auto load = [&](const std::string& n, std::vector<uint8_t>* b) {
                const auto it = banks.find(n);
                if (it == banks.end()) return false;
                *b = it->second;
                return true;
            };
            std::vector<uint8_t> bytes;
            if (!music::BuildMusicMap(text, load, bytes, error)) return error = file.string() + ": " + error, false;
            const std::string name = file.filename().string();
            if (!WriteBytes(target / name.substr(0, name.size() - 4), bytes, error)) return false;
        }
    }
    return true;
}

}  // namespace

bool MakeDatabase(const std::string& source, const std::string& out, const std::string& schema, std::string& error) {
    return MakeVault(source, out, schema, error);
}

std::vector<LevelPlace> LevelPlaces(const std::string& level) {
    wd::LevelArenaDesc d;
    AddLevelPlaces(level, level == kLevel, d);
    std::vector<LevelPlace> places;
    for (const wd::LevelArenaDesc::Location& l : d.locations) places.push_back({l.name, l.at});
    return places;
}

bool MakeDisc(const Options& options, std::string& error) {
    const fs::path source(options.source), out(options.out);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        error = "no source folder " + options.source;
        return false;
    }
    fs::create_directories(out, ec);
    if (!fs::is_directory(out, ec)) {
        error = "cannot make the disc folder " + options.out;
        return false;
    }
    const fs::path schema = options.schema.empty() ? source / kDefaultSchema : fs::path(options.schema);
    std::string texts;  // the languages' texts, whose characters the fonts must hold
    if (!CopyData(source, out, error) || !MakeSpeakerArchives(source, out, error) || !MakeStateGraphs(source, out, "state", error) ||
        !MakeStateGraphs(source, out, "script", error) || !MakeShake(out, error) || !MakeStraps(source, out, error) || !MakeImages(source, out, error) ||
        !MakeHomeLabels(source, out, error) ||
        !MakeVault(source, out, schema, error) || !MakeProgression(source, out, error) || !MakeCameraTakes(source, out, error) ||
        !MakeSceneDirectory(source, out, error) || !MakeLanguages(source, out, options.languages, texts, error) || !MakeSubtitles(source, out, error) ||
        !MakeLevel(source, out, error) || !MakeAudio(source, out, error) || !MakeSpeech(source, out, error) ||
        !MakeMusic(source, out, error) ||
        !font::WriteGameFonts(font::kUnifontHex, (out / "data" / "fe" / "fonts").string(), texts, error))
        return false;
    const fs::path eu = out / "data" / "buildID.EU";
    if (options.eu) return WriteBytes(eu, {'E', 'U', '\n'}, error);
    fs::remove(eu, ec);  // a disc rebuilt without --eu is not an EU disc
    return true;
}

int RunMkDisc(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--eu")) options.eu = true;
        else if (!std::strcmp(argv[i], "--schema") && i + 1 < argc) options.schema = argv[++i];
        else if (!std::strcmp(argv[i], "--languages") && i + 1 < argc) {
            std::stringstream names(argv[++i]);
            for (std::string name; std::getline(names, name, ',');)
                if (!name.empty()) options.languages.push_back(name);
            if (options.languages.empty()) positional.clear(), positional.resize(3);  // names none: usage
        }
        else if (argv[i][0] == '-') positional.clear(), positional.resize(3);  // unknown option: usage
        else positional.emplace_back(argv[i]);
    }
    if (positional.size() != 2) {
        std::fputs("usage: corvalo-tool mkdisc SOURCE OUT [--eu] [--schema FILE] [--languages NAME,...]\n", stderr);
        return 2;
    }
    options.source = positional[0];
    options.out = positional[1];
    std::string error;
    if (!MakeDisc(options, error)) {
        std::fprintf(stderr, "corvalo-tool mkdisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace corvalo::tools::mkdisc
