#include "platform/desktop/Desktop.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ax/AXHost.h"
#include "platform/desktop/EventDevices.h"
#include "platform/desktop/Handover.h"
#include "platform/desktop/LiveInput.h"
#include "platform/desktop/Presenter.h"
#include "platform/desktop/Rumble.h"
#include "platform/os/OSReport.h"
#include "platform/pad/PadHost.h"
#include "platform/vi/VIHost.h"

namespace platform::desktop {

namespace {

constexpr int kAudioRate = 32000;
// A Remote's motor is on or off: a pad rumbles at one strength.
constexpr Uint16 kRumbleStrength = 0xC000;

// Whether SDL_VIDEODRIVER names `driver` (SDL takes a comma-separated list there).
bool AskedVideoDriver(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    const std::string_view list = asked, name = driver;
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(',', at), list.size());
        if (list.substr(at, end - at) == name) return true;
        at = end + 1;
    }
    return false;
}
constexpr uint32_t kRecentBlocks = 2048;  // more than a second's worth of the shortest blocks

// One block handed to the device: the frames handed by its end, and when (host seconds since the
// first block), and how late that was against the frames at the nominal rate.
struct Handed {
    uint64_t frames = 0;
    double seconds = 0;
    double Lateness() const { return seconds - double(frames) / kAudioRate; }
};

struct Host {
    Options options;
    FrameMailbox mailbox;
    AudioRing ring;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};
    std::atomic<bool> everInit{false};
    std::atomic<uint64_t> shown{0};
    std::array<std::atomic<bool>, 4> motor{};  // as the game set each channel's
    std::array<std::atomic<uint32_t>, 4> motorStarts{};  // each channel's motor starts (RumbleSlots)
    bool haveDevice = false;  // set before the start handshake
    // The start handshake: the host thread says whether the window opened.
    std::mutex startLock;
    std::condition_variable started;
    bool startDone = false;
    bool startOk = false;
    std::string startError;
    // Device account, for the report at the end.
    std::atomic<uint64_t> deviceFrames{0};
    std::atomic<bool> underrunSaid{false}, dropSaid{false};
    std::chrono::steady_clock::time_point firstCallback{}, lastCallback{};
    std::mutex callbackTimes;
    // What the audio interface handed over, and when (host time; under the interrupt lock).
    // A block's end is handed over when the host runs the interrupt, which a loaded host does
    // late but never early: the block least late in the first second and the one least late in
    // the last second stand for the console's schedule, and the rate between them is what a
    // late first or last block cannot stretch.
    uint64_t handedFrames = 0;
    std::chrono::steady_clock::time_point firstHanded{};
    Handed startBlock{}, recent[kRecentBlocks]{};
    uint32_t recentCount = 0;  // blocks handed in all (recent holds the newest)
};

Host& H() {
    static Host* const host = new Host;  // never destroyed: the retrace may run at exit
    return *host;
}

// ---- Console side: both run as interrupts and only copy ----

void FrameToMailbox(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma, uint32_t retrace,
                    void*) {
    H().mailbox.Put(frame, width, height, stride, gamma, retrace);
}

void AudioToRing(const int16_t* samples, uint32_t frames, void*) {
    Host& h = H();
    const uint64_t dropped = h.ring.Dropped();
    h.ring.Write(samples, frames);
    const auto now = std::chrono::steady_clock::now();
    if (h.handedFrames == 0) h.firstHanded = now;
    h.handedFrames += frames;
    const Handed block{h.handedFrames, std::chrono::duration<double>(now - h.firstHanded).count()};
    if (block.seconds <= 1.0 && (h.recentCount == 0 || block.Lateness() < h.startBlock.Lateness())) h.startBlock = block;
    h.recent[h.recentCount++ % kRecentBlocks] = block;
    if (h.ring.Dropped() != dropped && !h.dropSaid.exchange(true))
        OSReport("Desktop: the audio device is behind; its oldest samples are dropped (counted at the end)\n");
}

void LiveToPad(int channel, platform::pad::ScriptOp op, uint32_t value, const std::vector<float>& numbers, void*) {
    platform::pad::QueueLiveEvent(channel, op, value, numbers);
}

// ---- Host thread ----

void AudioCallback(void*, Uint8* stream, int len) {
    Host& h = H();
    const uint32_t frames = uint32_t(len) / 4;
    const uint64_t underruns = h.ring.Underruns();
    h.ring.Read(reinterpret_cast<int16_t*>(stream), frames);
    {
        std::lock_guard<std::mutex> lk(h.callbackTimes);
        const auto now = std::chrono::steady_clock::now();
        if (h.deviceFrames.load() == 0) h.firstCallback = now;
        h.lastCallback = now;
    }
    h.deviceFrames.fetch_add(frames);
    // Said once from here (SDL's thread may not report): the host thread notices the flag.
    if (h.ring.Underruns() != underruns) h.underrunSaid.store(true);
}

void Echo(const Options& o, const char* line) {
    if (o.echo) o.echo(line, o.echoContext);
}

constexpr auto kDeviceScan = std::chrono::milliseconds(500);

void Loop(FramePresenter& p, LiveInput* live) {
    Host& h = H();
    const Options& o = h.options;
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> pads;  // by slot
    auto slotOf = [&](SDL_JoystickID id) {
        for (size_t i = 0; i < pads.size(); ++i)
            if (pads[i].first == id) return int(i);
        return -1;
    };
    RumbleSlots rumble;
    bool focused = true;
    std::set<std::string> unopened;  // controllers that could not be opened, said once
    std::array<bool, size_t(kLivePads)> echoedRumble{};  // a start echoed, its renewals not
    auto ask = [&](size_t slot, RumbleSlots::Ask a) {
        SDL_GameController* c = slot < pads.size() ? pads[slot].second : nullptr;
        if (!c || a == RumbleSlots::Ask::None) return;
        const bool start = a == RumbleSlots::Ask::Start;
        if (start)
            SDL_GameControllerRumble(c, kRumbleStrength, kRumbleStrength, RumbleSlots::kAskMs);
        else
            SDL_GameControllerRumble(c, 0, 0, 0);
        if (slot < echoedRumble.size() && echoedRumble[slot] != start) {
            echoedRumble[slot] = start;
            char line[48];
            std::snprintf(line, sizeof line, "desktop pad %d rumble %s", int(slot), start ? "on" : "off");
            Echo(o, line);
        }
    };
    auto updateRumble = [&] {
        RumbleSlots::Inputs in;
        for (size_t slot = 0; slot < size_t(kLivePads); ++slot) {
            in.pad[slot] = slot < pads.size() && pads[slot].second;
            in.motor[slot] = h.motor[slot].load();
            in.starts[slot] = h.motorStarts[slot].load();
        }
        in.focused = focused;
        in.boardHoldsChannel3 = live && live->BoardPlugged();
        const uint64_t now = uint64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
        const RumbleSlots::Asks asks = rumble.Update(now, in);
        for (size_t slot = 0; slot < asks.size(); ++slot) ask(slot, asks[slot]);
    };
    std::unique_ptr<EventDevices> devices;
    std::unique_ptr<LiveDeviceListener> deviceListener;
    std::chrono::steady_clock::time_point scannedAt{};
    if (live && !o.eventDevices.empty()) {
        devices = std::make_unique<EventDevices>(o.eventDevices);
        deviceListener = std::make_unique<LiveDeviceListener>(
            *live, [](const char* line, void* context) { Echo(*static_cast<const Options*>(context), line); },
            [](const char* text, void*) { OSReport("Desktop: %s\n", text); }, const_cast<Options*>(&o));
    }
    bool dirty = true;
    while (!h.quit.load()) {
        if (devices) {
            const auto now = std::chrono::steady_clock::now();
            if (now - scannedAt >= kDeviceScan) {
                devices->Scan(*deviceListener);
                scannedAt = now;
            }
            devices->Read(*deviceListener);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            char line[96];
            switch (e.type) {
            case SDL_QUIT: h.stopRequested.store(true); break;
            case SDL_WINDOWEVENT:
                // SDL also quits on closing its last window, unless told not to (SDL_QUIT_ON_LAST_WINDOW_CLOSE=0).
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) h.stopRequested.store(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && live) {
                    live->FocusLost();
                    Echo(o, "desktop focus lost");
                }
                if (e.window.event == SDL_WINDOWEVENT_LEAVE && live) live->MouseMove(false, 0, 0);  // off the picture
                dirty = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (down && e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                    if (!e.key.repeat) {
                        const bool full = SDL_GetWindowFlags(p.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                        SDL_SetWindowFullscreen(p.Window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    }
                    break;
                }
                if (e.key.repeat || !live) break;
                live->Key(e.key.keysym.scancode, down);
                std::snprintf(line, sizeof line, "desktop %s %s",
                              SourceName({SourceKind::Key, int32_t(e.key.keysym.scancode), 0}).c_str(), down ? "down" : "up");
                Echo(o, line);
                break;
            }
            case SDL_MOUSEMOTION:
                if (live) {
                    const SDL_Rect r = p.Picture();
                    const bool inside = r.w > 0 && r.h > 0 && e.motion.x >= r.x && e.motion.x < r.x + r.w &&
                                        e.motion.y >= r.y && e.motion.y < r.y + r.h;
                    live->MouseMove(inside, float(e.motion.x - r.x) / float(r.w > 0 ? r.w : 1) * 2 - 1,
                                    float(e.motion.y - r.y) / float(r.h > 0 ? r.h : 1) * 2 - 1);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (live) live->MouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                if (!live) break;
                // The first free slot: a pad plugged in after one was pulled takes its channel.
                size_t slot = 0;
                while (slot < pads.size() && pads[slot].second) ++slot;
                if (slot >= size_t(kLivePads)) break;
                SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
                if (!c) {
                    // Said once for each device, however often it is plugged in again.
                    const char* name = SDL_JoystickNameForIndex(e.cdevice.which);
                    const std::string key = std::string(name ? name : "?") + "#" + std::to_string(e.cdevice.which);
                    if (unopened.insert(key).second)
                        OSReport("Desktop: cannot open the game controller \"%s\" (%s)\n", name ? name : "?", SDL_GetError());
                    break;
                }
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (slotOf(id) >= 0) {
                    SDL_GameControllerClose(c);
                    break;
                }
                if (slot == pads.size())
                    pads.push_back({id, c});
                else
                    pads[slot] = {id, c};
                live->PadAdded(int(slot));
                // A controller with an accelerometer swings the Remote itself.
                if (SDL_GameControllerHasSensor(c, SDL_SENSOR_ACCEL))
                    SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_ACCEL, SDL_TRUE);
                std::snprintf(line, sizeof line, "desktop pad %d added", int(slot));
                Echo(o, line);
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                const int slot = slotOf(e.cdevice.which);
                if (slot < 0 || !live) break;
                // The pads after it keep their channels; a later pad takes the free slot.
                live->PadRemoved(slot);
                ask(size_t(slot), rumble.Pulled(slot));
                SDL_GameControllerClose(pads[size_t(slot)].second);
                pads[size_t(slot)] = {-1, nullptr};
                while (!pads.empty() && pads.back().second == nullptr) pads.pop_back();
                std::snprintf(line, sizeof line, "desktop pad %d removed", slot);
                Echo(o, line);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const int slot = slotOf(e.cbutton.which);
                if (!live || slot < 0) break;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                live->PadButton(slot, e.cbutton.button, down);
                // "pad a" named as in a controls file: "desktop pad 0 a down".
                const std::string name = SourceName({SourceKind::PadButton, int32_t(e.cbutton.button), 0});
                std::snprintf(line, sizeof line, "desktop pad %d %s %s", slot, name.c_str() + (name.rfind("pad ", 0) == 0 ? 4 : 0),
                              down ? "down" : "up");
                Echo(o, line);
                break;
            }
            case SDL_CONTROLLERSENSORUPDATE: {
                const int slot = slotOf(e.csensor.which);
                if (!live || slot < 0 || e.csensor.sensor != SDL_SENSOR_ACCEL) break;
                // Without the hardware's own stamp, when the host saw it.
                const uint64_t stamp = e.csensor.timestamp_us
                                           ? e.csensor.timestamp_us
                                           : uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                                          std::chrono::steady_clock::now().time_since_epoch())
                                                          .count());
                float g[3];
                ControllerToRemote(e.csensor.data, g);
                live->Motion(slot, stamp, g[0], g[1], g[2]);
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                if (live) live->PadAxis(slotOf(e.caxis.which), e.caxis.axis, float(e.caxis.value) / 32767.0f);
                break;
            default: break;
            }
        }
        updateRumble();
        if (h.underrunSaid.load() && h.underrunSaid.exchange(false) && !h.dropSaid.load()) {
            static bool said = false;
            if (!said) OSReport("Desktop: the audio device ran short; it plays silence meanwhile (counted at the end)\n");
            said = true;
        }
        if (h.mailbox.Take(p.Frame())) {
            p.Upload();
            dirty = true;
        }
        if (dirty) {
            p.Draw(o.wide);  // waits for the vertical blank where there is one
            h.shown.fetch_add(1, std::memory_order_relaxed);
            dirty = false;
        } else {
            // Nothing new: wait a little for events rather than spin (no vsync under a virtual display).
            SDL_WaitEventTimeout(nullptr, 2);
        }
    }
    // The run ends: no pad goes on shaking.
    const RumbleSlots::Asks last = rumble.End();
    for (size_t slot = 0; slot < last.size(); ++slot) ask(slot, last[slot]);
    for (auto& [id, c] : pads)
        if (c) SDL_GameControllerClose(c);
}

void HostThread() {
    Host& h = H();
    const Options& o = h.options;
    auto finishStart = [&](bool ok, std::string error) {
        std::lock_guard<std::mutex> lk(h.startLock);
        h.startDone = true;
        h.startOk = ok;
        h.startError = std::move(error);
        h.started.notify_all();
    };
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: at the frame's own size pixels are copied as they are
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    h.everInit.store(true);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        finishStart(false, SDL_GetError());
        SDL_Quit();
        return;
    }
    // With no display SDL falls back to drivers that show nothing; a window nobody can see is a
    // failure unless the person asked for such a driver by name.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !AskedVideoDriver(driver) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::string error = std::string("no display (SDL fell back to its ") + driver +
                            " driver; SDL_VIDEODRIVER=" + driver + " asks for it)";
        SDL_Quit();
        finishStart(false, error);
        return;
    }
    FramePresenter p;
    if (std::string error; !p.Open("Corvalo", o.width, o.height, &error)) {
        SDL_Quit();
        finishStart(false, error);
        return;
    }
    if (o.liveInput && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        OSReport("Desktop: no game controllers (%s)\n", SDL_GetError());
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = AudioCallback;
        // No changes allowed: SDL converts to what the device takes.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0)
        OSReport("Desktop: no audio device (%s); the game is silent\n", SDL_GetError());
    else
        OSReport("Desktop: audio device \"%s\" at 32000 Hz, 16-bit stereo\n", SDL_GetCurrentAudioDriver());
    int w = 0, h0 = 0;
    SDL_GetWindowSize(p.Window(), &w, &h0);
    OSReport("Desktop: window %d x %d, video driver %s\n", w, h0, SDL_GetCurrentVideoDriver());
    std::unique_ptr<LiveInput> live;
    if (o.liveInput) {
        live = std::make_unique<LiveInput>(o.controls, o.gestures, LiveToPad, nullptr);
        live->Start();
    }
    p.Draw(o.wide);
    if (device) SDL_PauseAudioDevice(device, 0);
    h.haveDevice = device != 0;
    h.running.store(true);
    finishStart(true, {});
    Loop(p, live.get());
    if (device) SDL_CloseAudioDevice(device);
    p.Close();
    SDL_Quit();
    h.running.store(false);
}

}  // namespace

bool Start(const Options& options, std::string* error) {
    Host& h = H();
    if (h.running.load()) return true;
    h.options = options;
    h.quit.store(false);
    for (auto& motor : h.motor) motor.store(false);
    for (auto& starts : h.motorStarts) starts.store(0);
    h.stopRequested.store(false);
    h.handedFrames = 0;
    h.recentCount = 0;
    h.deviceFrames.store(0);
    h.startDone = false;
    if (options.liveInput) platform::pad::UseLiveSource();
    h.thread = std::thread(HostThread);
    std::unique_lock<std::mutex> lk(h.startLock);
    h.started.wait(lk, [&] { return h.startDone; });
    if (!h.startOk) {
        lk.unlock();
        h.thread.join();
        *error = h.startError;
        return false;
    }
    // Hooked here, on the caller's (console) thread: the host thread never takes the interrupt
    // lock, which would make it a console thread in the kernel's eyes.
    platform::vi::SetFrameSink(FrameToMailbox, nullptr);
    if (h.haveDevice) platform::ax::SetDeviceSink(AudioToRing, nullptr);
    return true;
}

bool StopRequested() { return H().stopRequested.load(); }
void SetMotor(int channel, bool on) {
    if (channel < 0 || channel >= int(H().motor.size())) return;
    Host& h = H();
    if (on && !h.motor[size_t(channel)].exchange(true)) h.motorStarts[size_t(channel)].fetch_add(1);
    if (!on) h.motor[size_t(channel)].store(false);
}
bool Running() { return H().running.load(); }
bool SdlWasInit() { return H().everInit.load(); }
uint64_t FramesShown() { return H().shown.load(std::memory_order_relaxed); }
void HandOver(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma, uint32_t retrace) {
    FrameToMailbox(frame, width, height, stride, gamma, retrace, nullptr);
}

void Stop() {
    Host& h = H();
    if (!h.thread.joinable()) return;
    platform::vi::SetFrameSink(nullptr, nullptr);
    platform::ax::SetDeviceSink(nullptr, nullptr);
    h.quit.store(true);
    h.thread.join();
    double seconds = 0;
    {
        std::lock_guard<std::mutex> lk(h.callbackTimes);
        seconds = std::chrono::duration<double>(h.lastCallback - h.firstCallback).count();
    }
    // The handed count is read after the sink is unhooked (the thread has ended), so no block is
    // half counted.
    const uint64_t handed = h.handedFrames;
    // The end block: the least late of the last second's.
    Handed endBlock = h.startBlock;
    if (h.recentCount > 0) {
        const uint32_t kept = h.recentCount < kRecentBlocks ? h.recentCount : kRecentBlocks;
        const Handed& last = h.recent[(h.recentCount - 1) % kRecentBlocks];
        endBlock = last;
        for (uint32_t i = 1; i <= kept; ++i) {
            const Handed& b = h.recent[(h.recentCount - i) % kRecentBlocks];
            if (last.seconds - b.seconds > 1.0) break;
            if (b.Lateness() < endBlock.Lateness()) endBlock = b;
        }
    }
    const bool timed = endBlock.frames > h.startBlock.frames;
    OSReport("Desktop: the audio interface handed the device %llu frames, %llu of them in %.3f s (from the least late "
             "block of its first second to that of its last)\n",
             static_cast<unsigned long long>(handed),
             static_cast<unsigned long long>(timed ? endBlock.frames - h.startBlock.frames : 0),
             timed ? endBlock.seconds - h.startBlock.seconds : 0.0);
    OSReport(
        "Desktop: the audio device took %llu frames in %.3f s; %llu frames of silence in %llu short reads, %llu frames "
        "dropped; %u frames skipped by the window\n",
        static_cast<unsigned long long>(h.deviceFrames.load()), seconds, static_cast<unsigned long long>(h.ring.Silence()),
        static_cast<unsigned long long>(h.ring.Underruns()), static_cast<unsigned long long>(h.ring.Dropped()),
        h.mailbox.Skipped());
}

}  // namespace platform::desktop
