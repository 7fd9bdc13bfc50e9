#pragma once
// The options of the corvalo executable.

#include <cstdint>
#include <string>

#include "platform/os/Host.h"
#include "platform/sc/SCHost.h"

namespace Vyk {

struct CommandLine {
    std::string disc;        // the disc folder
    std::string nand;        // the flash folder
    uint32_t frames = 0;     // retraces of console time to run; 0 until the game shuts down
    platform::os::ClockMode clock = platform::os::ClockMode::Virtual;
    std::string input;       // controller script
    std::string traceInput;  // file for the named actions' changes, the board's popups, the gestures
    std::string traceSkater; // file for a line per simulation step per skater
    std::string traceAudio;  // file for a line per sound frame
    // --start-game: the front end starts a free-skate game on `level` with `character` once it runs.
    bool startGame = false;
    bool startEditor = false;  // --start-editor: the front end opens the editor on `character`
    int32_t level = 10;      // an entry of the game back end's level table (1 to 20)
    int32_t character = 0;   // 0: the created skater's preset; 1 to 17: the back end's characters
    int32_t profile = 0;     // the profile slot loaded, 0 to 5
    std::string movie;       // --movie: a full-screen movie the front end plays first, by its bare name
    std::string scene;       // --scene: a scene of the scene directory the game plays once, by its name
    std::string cutscene;    // --cutscene: a cutscene the game asks for once it runs, by its name
    int32_t cutsceneAlpha = 255;  // --cutscene-alpha: the skater's opacity while it plays (0 hides it)
    bool discTiming = false;  // --disc-timing: the drive's reads take its seek and transfer time
    bool window = false;     // --window: the desktop host shows, plays and takes input
    std::string controls;    // --controls: the controls file for --window
    std::string eventDevices;  // --event-devices: the event-device folder for --window
    std::string dumpFrames;  // folder for presented frames
    std::string dumpAudio;   // WAV file of the mixed output
    std::string dumpSpeaker; // WAV file of the Remotes' speakers
    std::string log;         // report channel copy
    uint32_t gxThreads = 0;  // threads that draw and copy frames; 0: min(8, host cores)
    bool noPictures = false;  // --no-pictures: the graphics processor draws and copies nothing
    // --pictures-from: nothing is drawn (as with --no-pictures) until this many 60 Hz frames of
    // console time; from then on everything is, and dumped; 0: drawn from the start
    uint32_t picturesFrom = 0;
    platform::sc::Settings settings;  // the console's system settings
    // --drive-fault: at `frame` 60 Hz frames of console time the drive starts reporting `status`
    // for `polls` status checks (holding its reads meanwhile), as when the disc is taken out.
    struct DriveFault {
        bool set = false;
        uint32_t frame = 0;
        int32_t status = 0;
        int32_t polls = 0;
    };
    DriveFault driveFault;

    enum class Result { Run, Help, Error };

    // Parses argv into `out` (which holds the defaults on entry). On Error, `error` holds a
    // one-line reason. Nothing is opened or created here.
    static Result Parse(int argc, const char* const* argv, CommandLine& out, std::string& error);
    static const char* Usage();

    // --frames: the run stops once this many video retraces have passed since video started
    // (0: never). Reaching the limit during the boot ends the boot; after it, the application's
    // timer asks the main loop to end; either way the run exits 0.
    static void SetFrameLimit(uint32_t frames);
    static bool FrameLimitReached();
};

}  // namespace Vyk
