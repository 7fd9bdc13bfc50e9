// The corvalo executable: parses the options, checks the disc and the controller script, brings
// the platform up and boots the game.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "code/be/cac/CACManager.h"
#include "code/main/AudioTrace.h"
#include "code/main/Boot.h"
#include "code/main/CommandLine.h"
#include "code/main/SpeakerDump.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/scene/sys/SceneManager.h"
#include "code/sim/NISManager.h"
#include "code/main/VykAppMan.h"
#include "scaffold/ExecutionMan.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/Presentation.h"
#include "code/sim/SkaterTrace.h"
#include "code/util/ExceptionManager.h"
#include "platform/ax/AXHost.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/HostLeaks.h"
#include "platform/dvd/DiscHost.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpWorkers.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "platform/pad/PadHost.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"

namespace {

std::string DefaultNandFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/corvalo/nand";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/corvalo/nand";
    return "corvalo-nand";
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The files `--movie NAME` may play from `disc`, one per region and aspect (and language of a
// protected movie), and whether any of them is there; empty when the name itself is refused.
std::vector<std::string> MovieFilesSought(const std::string& disc, const std::string& name, bool& found) {
    std::vector<std::string> files;
    found = false;
    for (int32_t language : {0, 1, 2}) {
        for (bool europe : {false, true}) {
            for (bool wide : {false, true}) {
                char movie[Vyk::GameMoviePlayer::kMoviePathBytes], subtitle[Vyk::GameMoviePlayer::kMoviePathBytes];
                if (!Vyk::GameMoviePlayer::BuildMoviePaths(name.c_str(), {europe, wide, language, false}, movie, subtitle))
                    return {};
                std::string path = movie;
                for (char& c : path)
                    if (c == '\\') c = '/';
                if (std::find(files.begin(), files.end(), path) != files.end()) continue;
                std::error_code ec;
                found = found || std::filesystem::is_regular_file(std::filesystem::path(disc) / path, ec);
                files.push_back(path);
            }
        }
    }
    return files;
}

// The report channel goes to stdout and, with --log, to the log file as well.
void ReportToLog(std::string_view text, void* ctx) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    auto* log = static_cast<std::FILE*>(ctx);
    std::fwrite(text.data(), 1, text.size(), log);
    std::fflush(log);
}

// --trace-input: each line the input manager traces, after the retrace it happened in. Under
// --window the desktop host's thread adds what the person did, so the lines are written one at a time.
std::mutex sTraceLock;
void TraceLine(std::FILE* file, uint32_t frame, const char* line) {
    std::lock_guard<std::mutex> lk(sTraceLock);
    std::fprintf(file, "frame %u %s\n", unsigned(frame), line);
    std::fflush(file);
}
void TraceInput(void* ctx, const char* line) { TraceLine(static_cast<std::FILE*>(ctx), VIGetRetraceCount(), line); }
// The desktop host's thread is no console thread: it reads the count without the interrupt lock.
void TraceDesktopInput(const char* line, void* ctx) {
    TraceLine(static_cast<std::FILE*>(ctx), platform::vi::HostRetraceCount(), line);
}

// The game's rumble commands: a trace line at each change, and the window's controller on that
// channel rumbles.
struct MotorOutputs {
    std::FILE* trace = nullptr;
    bool window = false;
};
MotorOutputs sMotorOutputs;
void MotorChanged(int32_t channel, bool on, void*) {
    if (sMotorOutputs.trace) {
        char line[32];
        std::snprintf(line, sizeof line, "motor %d %s", int(channel), on ? "on" : "off");
        TraceLine(sMotorOutputs.trace, VIGetRetraceCount(), line);
    }
    if (sMotorOutputs.window) platform::desktop::SetMotor(int(channel), on);
}

bool StopAsked() { return Vyk::CommandLine::FrameLimitReached() || platform::desktop::StopRequested(); }

// --window: the default map, the shapes of the disc's gesture classes (for "gesture NAME"), then
// the controls file's lines over them; each bad line is reported and keeps its default.
platform::desktop::Options DesktopOptions(const Vyk::CommandLine& options) {
    platform::desktop::Options o;
    o.wide = options.settings.aspectRatio == SC_ASPECT_RATIO_16x9;
    o.liveInput = options.input.empty();
    o.gestures = platform::desktop::FlickGestures();
    std::ifstream shapes(CORVALO_GESTURE_SHAPES);
    const std::string text{std::istreambuf_iterator<char>(shapes), std::istreambuf_iterator<char>()};
    platform::desktop::AddGestureShapes(text, &o.gestures);
    o.controls = platform::desktop::DefaultControls(o.gestures);
    if (!options.eventDevices.empty()) o.eventDevices = options.eventDevices;
    if (!o.liveInput) return o;
    const bool given = !options.controls.empty();
    const std::string path = given ? options.controls : platform::desktop::DefaultControlsPath();
    std::vector<std::string> problems;
    int applied = path.empty() ? 0 : platform::desktop::LoadControls(path, !given, o.gestures, &o.controls, &problems);
    for (const std::string& p : problems) OSReport("Desktop: %s\n", p.c_str());
    if (applied > 0) OSReport("Desktop: %d controls from %s\n", applied, path.c_str());
    return o;
}

// --trace-skater: each line the skater trace writes.
void TraceSkater(void* ctx, const char* line) {
    auto* file = static_cast<std::FILE*>(ctx);
    std::fputs(line, file);
    std::fputc('\n', file);
}

void ReportArena(const char* name, void* lo, void* hi) {
    auto base = reinterpret_cast<uintptr_t>(platform::os::MemoryBase());
    auto l = reinterpret_cast<uintptr_t>(lo) - base;
    auto h = reinterpret_cast<uintptr_t>(hi) - base;
    OSReport("%s arena 0x%08lx-0x%08lx (%lu KiB)\n", name, static_cast<unsigned long>(l),
             static_cast<unsigned long>(h), static_cast<unsigned long>((h - l) / 1024));
}

// What a run writes besides its frames, completed when the run ends.
struct Outputs {
    bool window = false;
    std::FILE* log = nullptr;
    std::FILE* trace = nullptr;
    std::FILE* audioTrace = nullptr;
    std::FILE* skaterTrace = nullptr;
};
Outputs sOutputs;

void FinishOutputs() {
    // The window goes first, so nothing hands it frames or samples while the outputs complete.
    if (sOutputs.window) platform::desktop::Stop();
    platform::vi::FinishFrameDump();  // the writers' last frames, before the log closes
    platform::ax::StopAudioDump();
    Vyk::SpeakerDump::Stop();
    Vyk::VykAppMan::SetInputTrace(nullptr, nullptr);
    platform::pad::SetMotorSink(nullptr, nullptr);
    sMotorOutputs = {};
    Vyk::SkaterTrace::SetSink(nullptr, nullptr);
    Vyk::AudioTrace::Start(nullptr);
    Vyk::Presentation::SetFrameNoteSink(nullptr, nullptr);
    for (std::FILE* file : {sOutputs.trace, sOutputs.audioTrace, sOutputs.skaterTrace})
        if (file) std::fclose(file);
    // Reports after this (the statics' destructors) go to stdout only.
    platform::os::SetReportSink(nullptr, nullptr);
    if (sOutputs.log) std::fclose(sOutputs.log);
    sOutputs = {};
}

const char* ShutdownName(platform::os::ShutdownKind kind) {
    switch (kind) {
    case platform::os::ShutdownKind::Restart: return "restart";
    case platform::os::ShutdownKind::ReturnToMenu: return "return to the console menu";
    case platform::os::ShutdownKind::Shutdown: return "power off";
    }
    return "end";
}

// The console's restart, return to its menu and power off end the run wherever the game asks for
// them, in the middle of a frame: the timer stops calling into the game, the outputs are completed
// as at the frame limit, and the process ends there, with no more of the game run (the console
// takes over at that point too).
[[noreturn]] void EndRunOnShutdown(platform::os::ShutdownKind kind) {
    OSReport("corvalo: %s\n", ShutdownName(kind));
    if (AppMan* app = AppMan::sTheAppMan; app && app->mExecutionMan) app->mExecutionMan->PurgeTimerThread();
    FinishOutputs();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return platform::desktop::kHostLibraryLeaks; }

int main(int argc, char** argv) {
    Vyk::CommandLine options;
    options.disc = CORVALO_DEFAULT_DISC;
    options.nand = DefaultNandFolder();
    std::string error;
    switch (Vyk::CommandLine::Parse(argc, argv, options, error)) {
    case Vyk::CommandLine::Result::Help:
        std::fputs(Vyk::CommandLine::Usage(), stdout);
        return 0;
    case Vyk::CommandLine::Result::Error:
        std::fprintf(stderr, "corvalo: %s (see --help)\n", error.c_str());
        return 2;
    case Vyk::CommandLine::Result::Run:
        break;
    }
    if (!IsFolder(options.disc)) {
        std::fprintf(stderr, "corvalo: disc folder not found: %s\n", options.disc.c_str());
        return 1;
    }
    if (!options.dumpFrames.empty() && !IsFolder(options.dumpFrames)) {
        std::fprintf(stderr, "corvalo: frame dump folder not found: %s\n", options.dumpFrames.c_str());
        return 1;
    }
    if (!options.movie.empty()) {
        bool found = false;
        const std::vector<std::string> sought = MovieFilesSought(options.disc, options.movie, found);
        if (sought.empty()) {
            std::fprintf(stderr, "corvalo: --movie wants a bare movie name, not '%s'\n", options.movie.c_str());
            return 2;
        }
        if (!found) {
            std::string list;
            for (const std::string& f : sought) list += (list.empty() ? "" : ", ") + f;
            std::fprintf(stderr, "corvalo: the disc has no movie %s (sought %s)\n", options.movie.c_str(), list.c_str());
            return 2;
        }
    }
    if (uint32_t scale = platform::os::MemScaleFromEnvironment(); scale == 0) {
        std::fprintf(stderr, "corvalo: CORVALO_MEM_SCALE must be a whole number from 1 to %u\n",
                     platform::os::kMaxMemScale);
        return 2;
    }
    // A game started from the command line plays the start ride unless a script is given.
    // In a window the person gets past the health-and-safety screen themselves.
    if (options.startGame && options.input.empty() && !options.window) options.input = CORVALO_START_RIDE;
    // A bad controller script stops the run before anything starts or is written.
    platform::pad::ControllerScript script;
    if (!options.input.empty() && !platform::pad::LoadControllerScript(options.input, &script, &error)) {
        std::fprintf(stderr, "corvalo: %s\n", error.c_str());
        return 1;
    }
    std::FILE* log = nullptr;
    if (!options.log.empty()) {
        log = std::fopen(options.log.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "corvalo: cannot write the log file %s\n", options.log.c_str());
            return 1;
        }
        platform::os::SetReportSink(ReportToLog, log);
    }
    std::FILE* trace = nullptr;
    if (!options.traceInput.empty()) {
        trace = std::fopen(options.traceInput.c_str(), "w");
        if (!trace) {
            std::fprintf(stderr, "corvalo: cannot write the input trace %s\n", options.traceInput.c_str());
            if (log) {
                std::fclose(log);
                std::remove(options.log.c_str());
            }
            return 1;
        }
    }
    std::FILE* skaterTrace = nullptr;
    std::FILE* audioTrace = nullptr;
    // Past this point a failure also takes back the log and the traces it began.
    auto fail = [&](const std::string& reason) {
        std::fprintf(stderr, "corvalo: %s\n", reason.c_str());
        if (log) {
            std::fclose(log);
            std::remove(options.log.c_str());
        }
        if (trace) {
            std::fclose(trace);
            std::remove(options.traceInput.c_str());
        }
        if (skaterTrace) {
            std::fclose(skaterTrace);
            std::remove(options.traceSkater.c_str());
        }
        if (audioTrace) {
            std::fclose(audioTrace);
            std::remove(options.traceAudio.c_str());
        }
        return 1;
    };
    if (!options.traceAudio.empty()) {
        audioTrace = std::fopen(options.traceAudio.c_str(), "w");
        if (!audioTrace) return fail("cannot write the audio trace " + options.traceAudio);
    }
    if (!options.traceSkater.empty()) {
        skaterTrace = std::fopen(options.traceSkater.c_str(), "w");
        if (!skaterTrace) return fail("cannot write the skater trace " + options.traceSkater);
    }
    if (!platform::nand::Mount(options.nand)) return fail("cannot use the flash folder " + options.nand);
    if (!platform::os::Init({options.clock, 0})) return fail("the platform could not start");
    if (!options.dumpAudio.empty() && !platform::ax::StartAudioDump(options.dumpAudio))
        return fail("cannot write the audio dump " + options.dumpAudio);
    if (!Vyk::SpeakerDump::Start(options.dumpSpeaker)) return fail("cannot write the speaker dump " + options.dumpSpeaker);
    platform::dvd::SetDiscRoot(options.disc);
    platform::dvd::SetReadTiming(options.discTiming);
    // A drive fault on the console clock, so that a run is the same on any host.
    static Vyk::CommandLine::DriveFault sFault;
    static OSAlarm sFaultAlarm;
    if (options.driveFault.set) {
        sFault = options.driveFault;
        OSCreateAlarm(&sFaultAlarm);
        OSSetAlarm(&sFaultAlarm, OSSecondsToTicks(OSTime(sFault.frame)) / 60, [](OSAlarm*, OSContext*) {
            platform::dvd::InjectDriveStatus(sFault.status, sFault.polls);
        });
    }
    platform::sc::Configure(options.settings);
    if (!options.input.empty()) platform::pad::UseScript(std::move(script));
    platform::vi::SetFrameDumpFolder(options.dumpFrames);
    // With --pictures-from the drawing and the dump start on the console clock, as the drive fault
    // does, so that the frames drawn are the same on any host; the frames shown before are counted,
    // so the files keep the numbers of a whole run's dump.
    static OSAlarm sPicturesAlarm;
    if (options.picturesFrom) {
        platform::vi::HoldFrameDump(true);
        OSCreateAlarm(&sPicturesAlarm);
        OSSetAlarm(&sPicturesAlarm, OSSecondsToTicks(OSTime(options.picturesFrom)) / 60, [](OSAlarm*, OSContext*) {
            platform::gx::SetDrawing(true);
            platform::vi::HoldFrameDump(false);
        });
    }
    // Every frame is drawn by the software rasteriser, so dumped frames show real pictures.
    platform::gx::SetRasterThreads(options.gxThreads);
    // Never destroyed: the detached processor and the rasteriser's workers may still be drawing
    // while the process's statics go away at exit.
    static platform::gx::GpRasteriser* const raster = new platform::gx::GpRasteriser;
    platform::gx::SetBackend(raster);
    platform::gx::SetDrawing(!options.noPictures && !options.picturesFrom);
    ReportArena("MEM1", OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    ReportArena("MEM2", OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
    OSReport("clock %s\n", std::string(platform::os::ClockModeName(platform::os::GetClockMode())).c_str());
    if (options.input.empty() && options.window)
        OSReport("controllers: live, from the window's keyboard, mouse and game controllers\n");
    else if (options.input.empty())
        OSReport("controllers: idle Remotes on every channel\n");
    else OSReport("controllers: script %s\n", options.input.c_str());
    // The one application object. The game makes it before main; here it waits for the options,
    // so that what its constructor reports goes to the log and bad options print nothing else.
    static Vyk::VykAppMan sVykApp;
    Vyk::VykAppMan::ConstructCameraTakeRuntime();
    if (trace) Vyk::VykAppMan::SetInputTrace(TraceInput, trace);
    sMotorOutputs = {trace, options.window};
    if (trace || options.window) platform::pad::SetMotorSink(MotorChanged, nullptr);
    if (skaterTrace) Vyk::SkaterTrace::SetSink(TraceSkater, skaterTrace);
    if (audioTrace) Vyk::AudioTrace::Start(audioTrace);
    // Dumped frames carry the presentation's screen boxes.
    if (!options.dumpFrames.empty())
        Vyk::Presentation::SetFrameNoteSink([](const char* note, void*) { platform::vi::SetFrameNote(note); }, nullptr);
    if (options.startGame) {
        OSReport("start game: level %d, character %d, profile %d\n", int(options.level), int(options.character), int(options.profile));
        Vyk::FE::FrontEndManager::StartGameOnBoot({options.level, options.character, options.profile});
    }
    if (options.startEditor) Vyk::FE::VYKCACManager::StartEditorOnBoot(Vyk::BE::eCharacter(options.character));
    if (!options.movie.empty()) Vyk::GameMoviePlayer::GameMoviePlayer::PlayMovieOnBoot(options.movie.c_str());
    if (!options.scene.empty()) Vyk::Scene::SceneManager::PlaySceneOnBoot(options.scene.c_str());
    if (!options.cutscene.empty()) Vyk::NISManager::AskOnStart(options.cutscene.c_str(), options.cutsceneAlpha);
    if (options.window) {
        platform::desktop::Options desktop = DesktopOptions(options);
        if (trace) {
            desktop.echo = TraceDesktopInput;
            desktop.echoContext = trace;
        }
        std::string why;
        if (!platform::desktop::Start(desktop, &why)) {
            platform::ax::StopAudioDump();
            Vyk::SpeakerDump::Stop();
            return fail("cannot open the window: " + why);
        }
    }
    Vyk::CommandLine::SetFrameLimit(options.frames);
    boot::SetStopCheck(options.window ? &StopAsked : &Vyk::CommandLine::FrameLimitReached);
    Vyk::ExceptionManager::SetLeaveCheck(options.window ? &StopAsked : &Vyk::CommandLine::FrameLimitReached);
    sOutputs = {options.window, log, trace, audioTrace, skaterTrace};
    platform::os::SetShutdownHandler(EndRunOnShutdown);
    int code = boot::Main(argc, argv);
    platform::os::SetShutdownHandler(nullptr);
    // The window goes first, so nothing hands it frames or samples while the outputs complete.
    if (options.window) platform::desktop::Stop();
    sOutputs.window = false;
    Vyk::VykAppMan::PurgeCameraTakeRuntime();
    FinishOutputs();
    return code;
}
