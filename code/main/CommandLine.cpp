#include "code/main/CommandLine.h"

#include <atomic>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "platform/vi/VI.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace Vyk {

namespace {

// The game back end's level table without its empty entry 0, and its characters past "none".
constexpr int32_t kFirstLevel = 1;
constexpr int32_t kLastLevel = int32_t(BE::eLevel_Total) - 1;
constexpr int32_t kLastCharacter = int32_t(BE::eCharacter_Count) - 1;

enum class Kind { Text, Frames, PicturesFrom, Clock, Setting, DriveFault, Flag, Level, Character, Profile, GxThreads, Alpha };

struct Option {
    const char* name;
    Kind kind;
    std::string CommandLine::*text;  // for Kind::Text
    bool (*setting)(std::string_view, platform::sc::Settings&) = nullptr;  // for Kind::Setting
    const char* expects = nullptr;                                          // for Kind::Setting
};

constexpr Option kOptions[] = {
    {"--disc", Kind::Text, &CommandLine::disc},
    {"--nand", Kind::Text, &CommandLine::nand},
    {"--frames", Kind::Frames, nullptr},
    {"--clock", Kind::Clock, nullptr},
    {"--input", Kind::Text, &CommandLine::input},
    {"--trace-input", Kind::Text, &CommandLine::traceInput},
    {"--trace-skater", Kind::Text, &CommandLine::traceSkater},
    {"--trace-audio", Kind::Text, &CommandLine::traceAudio},
    {"--start-game", Kind::Flag, nullptr},
    {"--start-editor", Kind::Flag, nullptr},
    {"--window", Kind::Flag, nullptr},
    {"--disc-timing", Kind::Flag, nullptr},
    {"--no-pictures", Kind::Flag, nullptr},
    {"--pictures-from", Kind::PicturesFrom, nullptr},
    {"--controls", Kind::Text, &CommandLine::controls},
    {"--event-devices", Kind::Text, &CommandLine::eventDevices},
    {"--level", Kind::Level, nullptr},
    {"--character", Kind::Character, nullptr},
    {"--profile", Kind::Profile, nullptr},
    {"--movie", Kind::Text, &CommandLine::movie},
    {"--scene", Kind::Text, &CommandLine::scene},
    {"--cutscene", Kind::Text, &CommandLine::cutscene},
    {"--cutscene-alpha", Kind::Alpha, nullptr},
    {"--dump-frames", Kind::Text, &CommandLine::dumpFrames},
    {"--dump-audio", Kind::Text, &CommandLine::dumpAudio},
    {"--dump-speaker", Kind::Text, &CommandLine::dumpSpeaker},
    {"--log", Kind::Text, &CommandLine::log},
    {"--drive-fault", Kind::DriveFault, nullptr},
    {"--gx-threads", Kind::GxThreads, nullptr},
    {"--language", Kind::Setting, nullptr, platform::sc::ParseLanguage, platform::sc::kLanguageExpects},
    {"--aspect", Kind::Setting, nullptr, platform::sc::ParseAspectRatio, platform::sc::kAspectExpects},
    {"--progressive", Kind::Setting, nullptr, platform::sc::ParseProgressive, platform::sc::kOnOffExpects},
    {"--eurgb60", Kind::Setting, nullptr, platform::sc::ParseEuRgb60, platform::sc::kOnOffExpects},
    {"--sound", Kind::Setting, nullptr, platform::sc::ParseSoundMode, platform::sc::kSoundExpects},
};

bool ParseWhole(std::string_view text, int32_t* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseFrames(std::string_view text, uint32_t* frames) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *frames);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// FRAME,STATUS,POLLS: a frame number, a drive status the console can report and a count above 0.
bool ParseDriveFault(std::string_view text, CommandLine::DriveFault* out) {
    int64_t f[3] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(at, end, f[i]);
        if (ec != std::errc() || next == at) return false;
        at = next;
        if (i < 2) {
            if (at == end || *at != ',') return false;
            ++at;
        }
    }
    if (at != end || f[0] < 0 || f[0] > 1000000 || f[2] < 1 || f[2] > 1000000) return false;
    // The statuses of a drive that cannot go on: no disc, wrong disc, motor stopped, retry, fatal.
    if (f[1] != 4 && f[1] != 6 && f[1] != 7 && f[1] != 11 && f[1] != -1) return false;
    *out = {true, uint32_t(f[0]), int32_t(f[1]), int32_t(f[2])};
    return true;
}

}  // namespace

const char* CommandLine::Usage() {
    return "usage: corvalo [options]\n"
           "  --disc DIR            the disc folder (default: the demo disc of the build)\n"
           "  --nand DIR            the flash folder for saves\n"
           "  --frames N            stop after N video retraces of console time (0: run to shutdown)\n"
           "  --clock virtual|real  console clock: virtual (as fast as possible) or real time\n"
           "  --input FILE          replay a controller script\n"
           "  --trace-input FILE    write each change of a player's named actions, of the Balance\n"
           "                        Board popup and each gesture reported to FILE, a line each\n"
           "  --trace-skater FILE   write a line per simulation step per skater to FILE: step, physics\n"
           "                        state, root position, speed, wheels down, motion-graph state and\n"
           "                        the step's scoring messages (docs/skater-trace.md)\n"
           "  --start-game          once the front end runs, load its profiles and start a free-skate\n"
           "                        game; without --input it plays tools/disc/rides/start.txt (a Remote\n"
           "                        with Nunchuk connected at 0 ms, A pressed and released at frame 100\n"
           "                        to end the health-and-safety screen; every ride script starts so)\n"
           "  --start-editor        once the front end runs, open the create-a-skater editor on\n"
           "                        --character N (default 1, the profile's created skater; 2 to\n"
           "                        17 a named character) and log its preview's hips each second\n"
           "  --level N             with --start-game: the level, 1 to 20 of the game back end's table\n"
           "                        (default 10, the demo disc's level)\n"
           "  --character N         with --start-game or --start-editor: the skater, 0 the created\n"
           "                        skater's preset (the game's default) or 1 to 17 (1: the profile's\n"
           "                        created skater, its saved block read first; the editor's default)\n"
           "  --profile N           with --start-game: the profile slot loaded, 0 (default) to 5\n"
           "  --movie NAME          once the front end runs, play the full-screen movie NAME (a bare\n"
           "                        name such as Vyk_GameIntro) before anything else\n"
           "  --scene NAME          with --start-game: once the game runs, load the scene NAME of\n"
           "                        data/scene/scene.bin and play it once at its place (such as\n"
           "                        ViewScene, the trickbook's scene with its character)\n"
           "  --cutscene NAME       with --start-game: once the game runs (after a level intro),\n"
           "                        ask for the cutscene NAME as a level script does; a name the\n"
           "                        scene directory does not hold plays its fallback scene\n"
           "  --cutscene-alpha A    with --cutscene: the skater's opacity while it plays, 0 (hidden,\n"
           "                        as a script hiding the skater asks) to 255 (default)\n"
           "  --window              play in a window: the picture, the speakers, keyboard, mouse and game\n"
           "                        controllers driving the Remote (docs/desktop.md); the clock is real\n"
           "                        unless --clock says otherwise, and --input still drives the Remotes\n"
           "  --controls FILE       with --window: the controls file (default\n"
           "                        $XDG_CONFIG_HOME/corvalo/controls.txt when it exists)\n"
           "  --event-devices DIR   with --window: where to look for a Balance Board and Remote\n"
           "                        accelerometers as event devices (default /dev/input)\n"
           "  --dump-frames DIR     write each presented frame as PNG\n"
           "  --dump-audio FILE     write the mixed audio as a WAV file\n"
           "  --dump-speaker FILE   write what the Remotes' speakers play as a WAV file\n"
           "  --trace-audio FILE    write a line per sound frame: sample clock, listener, the\n"
           "                        skater's changed sound fields, states attached and detached,\n"
           "                        the physics controller's changed inputs, globals set\n"
           "  --log FILE            copy the report channel to FILE\n"
           "  --gx-threads N        host threads that draw and copy frames, 1 to 64 (default: the\n"
           "                        host's cores, at most 8; 1 draws on the graphics thread alone)\n"
           "  --no-pictures         draw nothing: the graphics processor takes every command and\n"
           "                        raises its interrupts at the same console time, but its draws\n"
           "                        and copies are not done (the shown frames and photos stay\n"
           "                        empty); for runs read by their logs and traces alone, much\n"
           "                        faster; not with --dump-frames or --window\n"
           "  --pictures-from F     with --dump-frames: draw nothing until frame F of console time\n"
           "                        (as --no-pictures), then everything, and dump the frames shown\n"
           "                        from then on; a later draw that reads what a copy skipped\n"
           "                        before F would have made is reported in the log\n"
           "  --disc-timing         reads take the modelled drive's seek and transfer time\n"
           "  --drive-fault F,S,P   from frame F of console time the drive reports status S\n"
           "                        (4 no disc, 6 wrong disc, 7 or 11 unreadable, -1 fatal) for P checks\n"
           "  --language NAME       console language: english (default), japanese, german, french,\n"
           "                        spanish, italian, dutch, or its number 0 to 9\n"
           "  --aspect 4:3|16:9     console aspect ratio (default 4:3)\n"
           "  --progressive on|off  progressive scan (default off)\n"
           "  --eurgb60 on|off      60 Hz mode of European sets (default off)\n"
           "  --sound MODE          mono, stereo (default) or surround\n"
           "  --help                show this text\n";
}

CommandLine::Result CommandLine::Parse(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    bool levelGiven = false, characterGiven = false, profileGiven = false, clockGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return Result::Help;
        std::string_view value;
        bool hasInlineValue = false;
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (arg == o.name) option = &o;
        if (!option) {
            error = "unknown option: " + std::string(arg);
            return Result::Error;
        }
        if (option->kind == Kind::Flag) {
            if (hasInlineValue) {
                error = "option " + std::string(arg) + " takes no value";
                return Result::Error;
            }
            if (arg == "--window") out.window = true;
            else if (arg == "--disc-timing") out.discTiming = true;
            else if (arg == "--start-editor") out.startEditor = true;
            else if (arg == "--no-pictures") out.noPictures = true;
            else out.startGame = true;
            continue;
        }
        if (!hasInlineValue) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return Result::Error;
            }
            value = argv[++i];
        }
        switch (option->kind) {
        case Kind::Text:
            if (value.empty()) {
                error = "option " + std::string(arg) + " needs a value";
                return Result::Error;
            }
            out.*(option->text) = std::string(value);
            break;
        case Kind::Frames:
            if (!ParseFrames(value, &out.frames)) {
                error = "--frames wants a whole number, not '" + std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::PicturesFrom:
            if (!ParseFrames(value, &out.picturesFrom) || out.picturesFrom == 0) {
                error = "--pictures-from wants a frame number above 0, not '" + std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::Setting:
            if (!option->setting(value, out.settings)) {
                error = std::string(arg) + " wants " + option->expects + ", not '" + std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::DriveFault:
            if (!ParseDriveFault(value, &out.driveFault)) {
                error = "--drive-fault wants FRAME,STATUS,POLLS (status 4, 6, 7, 11 or -1; polls 1 or more), not '" +
                        std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::GxThreads:
            if (!ParseFrames(value, &out.gxThreads) || out.gxThreads < 1 || out.gxThreads > 64) {
                error = "--gx-threads wants a whole number from 1 to 64, not '" + std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::Flag: break;
        case Kind::Level:
            if (!ParseWhole(value, &out.level) || out.level < kFirstLevel || out.level > kLastLevel) {
                error = "--level wants a level of the game's table, " + std::to_string(kFirstLevel) + " to " +
                        std::to_string(kLastLevel) + ", not '" + std::string(value) + "'";
                return Result::Error;
            }
            levelGiven = true;
            break;
        case Kind::Character:
            if (!ParseWhole(value, &out.character) || out.character < 0 || out.character > kLastCharacter) {
                error = "--character wants 0 to " + std::to_string(kLastCharacter) + ", not '" + std::string(value) + "'";
                return Result::Error;
            }
            characterGiven = true;
            break;
        case Kind::Profile:
            if (!ParseWhole(value, &out.profile) || out.profile < 0 || out.profile > 5) {
                error = "--profile wants a profile slot, 0 to 5, not '" + std::string(value) + "'";
                return Result::Error;
            }
            profileGiven = true;
            break;
        case Kind::Alpha:
            if (!ParseWhole(value, &out.cutsceneAlpha) || out.cutsceneAlpha < 0 || out.cutsceneAlpha > 255) {
                error = "--cutscene-alpha wants 0 to 255, not '" + std::string(value) + "'";
                return Result::Error;
            }
            break;
        case Kind::Clock:
            if (!platform::os::ParseClockMode(value, &out.clock)) {
                error = "--clock wants virtual or real, not '" + std::string(value) + "'";
                return Result::Error;
            }
            clockGiven = true;
            break;
        }
    }
    if (out.startEditor && out.startGame) {
        error = "--start-editor and --start-game exclude each other";
        return Result::Error;
    }
    // The editor opens on the profile's created skater unless told otherwise.
    if (out.startEditor && !characterGiven) out.character = 1;
    if ((levelGiven || profileGiven || (characterGiven && !out.startEditor)) && !out.startGame) {
        error = std::string(levelGiven ? "--level" : characterGiven ? "--character" : "--profile") + " needs --start-game";
        return Result::Error;
    }
    if (out.noPictures && (out.window || !out.dumpFrames.empty())) {
        error = std::string("--no-pictures and ") + (out.window ? "--window" : "--dump-frames") + " exclude each other";
        return Result::Error;
    }
    if (out.picturesFrom && (out.noPictures || out.window)) {
        error = std::string("--pictures-from and ") + (out.window ? "--window" : "--no-pictures") + " exclude each other";
        return Result::Error;
    }
    if (out.picturesFrom && out.dumpFrames.empty()) {
        error = "--pictures-from needs --dump-frames";
        return Result::Error;
    }
    if (!out.controls.empty() && !out.window) {
        error = "--controls needs --window";
        return Result::Error;
    }
    if (!out.eventDevices.empty() && !out.window) {
        error = "--event-devices needs --window";
        return Result::Error;
    }
    // A person plays in real time unless asked otherwise.
    if (out.window && !clockGiven) out.clock = platform::os::ClockMode::Real;
    return Result::Run;
}

namespace {
std::atomic<uint32_t> sFrameLimit{0};
}  // namespace

void CommandLine::SetFrameLimit(uint32_t frames) { sFrameLimit = frames; }
bool CommandLine::FrameLimitReached() {
    const uint32_t limit = sFrameLimit.load();
    return limit != 0 && VIGetRetraceCount() >= limit;
}

}  // namespace Vyk
