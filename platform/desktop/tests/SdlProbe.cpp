// Preloaded into corvalo by the window's run tests (LD_PRELOAD). It stands in front of a few of
// SDL's entry points and notes the first call of each in the file CORVALO_SDL_PROBE_LOG, so that a
// run without the window can show it made none; at exit it notes what SDL_WasInit(0) says. With
// CORVALO_SDL_PROBE_PAD naming a file, it plugs virtual game controllers in as soon as corvalo
// brings up its game controllers (CORVALO_SDL_PROBE_PADS of them, 1 to 4; one unless it says), and
// moves them as the file's lines say, read as they are added, each for controller 0 or for the
// controller its first word numbers:
//     button a 1          (an SDL game-controller button by name, 1 down, 0 up)
//     axis leftx -32768   (an axis by name, its value)
//     3 button a 1        (the same on controller 3)
//     sensor accel X Y Z MICROSECONDS
//                         (an accelerometer sample in m/s^2 and its stamp, pushed as a controller
//                         sensor event: SDL has no virtual sensors)
// Every rumble corvalo asks of them is noted, "rumble PAD LOW HIGH MILLISECONDS".
// Only a process named corvalo is watched: the shell that starts it is left alone.

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <errno.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/desktop/tests/VirtualController.h"

namespace {

bool Watched() { return std::strcmp(program_invocation_short_name, "corvalo") == 0; }

void Note(const std::string& line) {
    const char* path = std::getenv("CORVALO_SDL_PROBE_LOG");
    if (!path || !Watched()) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> lk(lock);
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void NoteOnce(std::atomic<bool>& said, const char* name) {
    if (!said.exchange(true)) Note(name);
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The virtual controllers and the thread that follows the command file. The lock keeps a
// command from reaching SDL while it shuts down.
constexpr int kMaxPads = 4;
std::mutex gPadLock;
SDL_Joystick* gPads[kMaxPads] = {};
int gPadCount = 0;
bool gAttached = false;

void Apply(const std::string& line) {
    std::istringstream in(line);
    std::string kind, name;
    int pad = 0;
    if (!(in >> kind)) return;
    if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '9') {
        pad = kind[0] - '0';
        if (!(in >> kind)) return;
    }
    std::lock_guard<std::mutex> lk(gPadLock);
    if (pad >= gPadCount || !gPads[pad]) return;
    SDL_Joystick* joystick = gPads[pad];
    if (kind == "sensor") {
        float v[3];
        unsigned long long stamp = 0;
        if (!(in >> name >> v[0] >> v[1] >> v[2] >> stamp) || name != "accel") return;
        SDL_Event e{};
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.which = SDL_JoystickInstanceID(joystick);
        e.csensor.sensor = SDL_SENSOR_ACCEL;
        std::copy(v, v + 3, e.csensor.data);
        e.csensor.timestamp_us = stamp;
        SDL_PushEvent(&e);
        return;  // too many to note
    }
    long value = 0;
    if (!(in >> name >> value)) return;
    if (kind == "button") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) SDL_JoystickSetVirtualButton(joystick, b, Uint8(value != 0));
    } else if (kind == "axis") {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (a != SDL_CONTROLLER_AXIS_INVALID) SDL_JoystickSetVirtualAxis(joystick, a, Sint16(value));
    }
    Note("pad " + line);
}

void Follow(std::string path) {
    std::streamoff done = 0;  // bytes of whole lines applied
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(gPadLock);
            if (!gPads[0]) return;
        }
        std::ifstream in(path, std::ios::binary);
        if (in && in.seekg(done)) {
            std::string line;
            while (std::getline(in, line) && !in.eof()) {  // a line without its end is still being written
                done += std::streamoff(line.size() + 1);
                Apply(line);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void MaybeAttach(Uint32 flags) {
    const char* path = std::getenv("CORVALO_SDL_PROBE_PAD");
    if (!path || !Watched() || !(flags & SDL_INIT_GAMECONTROLLER)) return;
    std::lock_guard<std::mutex> lk(gPadLock);
    if (gAttached) return;
    gAttached = true;
    const char* count = std::getenv("CORVALO_SDL_PROBE_PADS");
    const int wanted = count ? std::clamp(std::atoi(count), 1, kMaxPads) : 1;
    for (int i = 0; i < wanted; ++i) {
        gPads[i] = corvalo::test::AttachVirtualController(("probe controller " + std::to_string(i)).c_str());
        if (!gPads[i]) {
            Note(std::string("pad not attached: ") + SDL_GetError());
            break;
        }
        gPadCount = i + 1;
    }
    if (gPadCount == 0) return;
    Note(gPadCount == 1 ? "pad attached" : std::to_string(gPadCount) + " pads attached");
    std::thread(Follow, std::string(path)).detach();
}

std::atomic<bool> gInit, gInitSub, gHint, gWindow, gAudio, gPoll;

__attribute__((constructor)) void Loaded() { Note("loaded"); }

__attribute__((destructor)) void Unloaded() {
    if (!Watched() || !std::getenv("CORVALO_SDL_PROBE_LOG")) return;
    Note("exit SDL_WasInit " + std::to_string(Real<Uint32 (*)(Uint32)>("SDL_WasInit")(0)));
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
    NoteOnce(gInit, "SDL_Init");
    const int r = Real<int (*)(Uint32)>("SDL_Init")(flags);
    if (r == 0) MaybeAttach(flags);
    return r;
}

int SDL_InitSubSystem(Uint32 flags) {
    NoteOnce(gInitSub, "SDL_InitSubSystem");
    const int r = Real<int (*)(Uint32)>("SDL_InitSubSystem")(flags);
    if (r == 0) MaybeAttach(flags);
    return r;
}

SDL_bool SDL_SetHint(const char* name, const char* value) {
    NoteOnce(gHint, "SDL_SetHint");
    return Real<SDL_bool (*)(const char*, const char*)>("SDL_SetHint")(name, value);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    NoteOnce(gWindow, "SDL_CreateWindow");
    return Real<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow")(title, x, y, w, h, flags);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int changes) {
    NoteOnce(gAudio, "SDL_OpenAudioDevice");
    return Real<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>("SDL_OpenAudioDevice")(
        device, capture, desired, obtained, changes);
}

int SDL_PollEvent(SDL_Event* event) {
    NoteOnce(gPoll, "SDL_PollEvent");
    return Real<int (*)(SDL_Event*)>("SDL_PollEvent")(event);
}

int SDL_GameControllerRumble(SDL_GameController* controller, Uint16 low, Uint16 high, Uint32 ms) {
    int pad = -1;
    {
        std::lock_guard<std::mutex> lk(gPadLock);
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        for (int i = 0; i < gPadCount; ++i)
            if (gPads[i] && SDL_JoystickInstanceID(gPads[i]) == id) pad = i;
    }
    Note("rumble " + std::to_string(pad) + " " + std::to_string(low) + " " + std::to_string(high) + " " + std::to_string(ms));
    return Real<int (*)(SDL_GameController*, Uint16, Uint16, Uint32)>("SDL_GameControllerRumble")(controller, low, high, ms);
}

void SDL_Quit(void) {
    {
        std::lock_guard<std::mutex> lk(gPadLock);
        for (SDL_Joystick*& pad : gPads) {
            if (pad) SDL_JoystickClose(pad);
            pad = nullptr;
        }
    }
    Real<void (*)()>("SDL_Quit")();
}

}  // extern "C"
