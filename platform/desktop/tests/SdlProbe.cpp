// Preloaded into corvalo by the window's run tests (LD_PRELOAD). It stands in front of a few of
// SDL's entry points and notes the first call of each in the file CORVALO_SDL_PROBE_LOG, so that a
// run without the window can show it made none; at exit it notes what SDL_WasInit(0) says. With
// CORVALO_SDL_PROBE_PAD naming a file, it plugs a virtual game controller in as soon as corvalo
// brings up its game controllers, and moves it as the file's lines say, read as they are added:
//     button a 1          (an SDL game-controller button by name, 1 down, 0 up)
//     axis leftx -32768   (an axis by name, its value)
// Only a process named corvalo is watched: the shell that starts it is left alone.

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <errno.h>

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

// The virtual controller and the thread that follows the command file. The lock keeps a command
// from reaching SDL while it shuts down.
std::mutex gPadLock;
SDL_Joystick* gPad = nullptr;
bool gAttached = false;

void Apply(const std::string& line) {
    std::istringstream in(line);
    std::string kind, name;
    long value = 0;
    if (!(in >> kind >> name >> value)) return;
    std::lock_guard<std::mutex> lk(gPadLock);
    if (!gPad) return;
    if (kind == "button") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) SDL_JoystickSetVirtualButton(gPad, b, Uint8(value != 0));
    } else if (kind == "axis") {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (a != SDL_CONTROLLER_AXIS_INVALID) SDL_JoystickSetVirtualAxis(gPad, a, Sint16(value));
    }
    Note("pad " + line);
}

void Follow(std::string path) {
    std::streamoff done = 0;  // bytes of whole lines applied
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(gPadLock);
            if (!gPad) return;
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
    gPad = corvalo::test::AttachVirtualController("probe controller");
    if (!gPad) {
        Note(std::string("pad not attached: ") + SDL_GetError());
        return;
    }
    Note("pad attached");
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

void SDL_Quit(void) {
    {
        std::lock_guard<std::mutex> lk(gPadLock);
        if (gPad) SDL_JoystickClose(gPad);
        gPad = nullptr;
    }
    Real<void (*)()>("SDL_Quit")();
}

}  // extern "C"
