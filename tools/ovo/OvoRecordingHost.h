#pragma once
// A host for the UI runtime's tests: it fills the file, texture and report slots of `gOvoFuncs`,
// reads movies from a folder (or from bytes it was given) into console memory, completes each
// read on a chosen later update and logs every call it receives as one line.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoRenderInfo.h"

struct OvoRenderingContext;

namespace corvalo::tools::ovo {

class OvoRecordingHost {
public:
    explicit OvoRecordingHost(std::string folder = {});
    ~OvoRecordingHost();  // uninstalls and frees whatever the runtime kept
    OvoRecordingHost(const OvoRecordingHost&) = delete;
    OvoRecordingHost& operator=(const OvoRecordingHost&) = delete;

    void Install();  // one host at a time
    // Puts logging in front of the movie, texture and unit slots now in gOvoFuncs (a game's
    // loading integration): each call is logged, then passed on.
    void ForwardLoading();
    // The runtime's own memory callbacks on the host's heap, for players without a test host.
    static void InstallMemory();
    void Provide(const std::string& name, std::vector<uint8_t> ovo, std::vector<uint8_t> constants);

    // Reads asked for are completed on the delay-th Tick after the request (1: the next one).
    int delay = 1;
    bool keepData = false;  // hand the runtime user data 0x12345679
    void Tick();            // counts down and completes the reads that are due
    int Pending() const { return int(mPending.size()); }
    void DropPending() { mPending.clear(); }  // before the loader goes
    int LiveBlocks() const;  // console-memory blocks handed to the runtime and not freed

    std::vector<std::string> log;
    // Extern variables scripts set and read; a name never set reads as undefined.
    std::map<std::string, std::string> externs;

    // Names the host refuses: "..", a root, a drive.
    static bool IsSafeMovieName(const char* name);

private:
    struct Request {
        OvoSharedPtr<OvoFile> file;
        std::string name;
        int due = 0;
    };
    struct Data {
        std::vector<uint8_t> ovo, constants;
    };
    bool Read(const std::string& name, Data& out);
    void* Copy(const std::vector<uint8_t>& bytes);

    std::string mFolder;
    std::map<std::string, Data> mProvided;
    std::vector<Request> mPending;

    OvoUserFunctions mForwarded;  // the slots ForwardLoading passes calls on to
    static void ForwardLoad(const char* name, const OvoSharedPtr<OvoFile>& file);
    static void ForwardFree(void* userData);
    static uint32_t ForwardLoadTexture(void* userData, int32_t id);
    static void ForwardBindTexture(void* userData, int32_t id, uint32_t texture);
    static void ForwardFreeTexture(uint32_t texture);
    static void ForwardCompleted(const char* movie, const char* level);
    static uint32_t ForwardLoadUnit(void* userData, int32_t shapeId);

    static void LoadAnimation(const char* name, const OvoSharedPtr<OvoFile>& file);
    static void FreeAnimation(void* userData);
    static void FreeConstantTable(void* constFile);
    static void DebugPrint(const char* format, ...);
    static uint32_t LoadTexture(void* userData, int32_t id);
    static void BindTexture(void* userData, int32_t id, uint32_t texture);
    static void FreeTexture(uint32_t texture);
    static void LoadCompleted(const char* movie, const char* level);
    static void DestroyCustomControl(uint32_t zid);
    static uint32_t LoadRenderingUnit(void* userData, int32_t shapeId);
    static void FreeRenderingUnit(uint32_t unit);
    static void AddSavedInput(const OvoSavedInputRecord* record, int bytes);
    static void PlaySavedInputsDone(int done, int error);
    // Script requests: commands and sends are logged; a variable load is logged and answered
    // with the empty text, as the game's host does.
    static void Command(const char* command, const char* argument);
    static OvoValue* LoadVariables(const char* url);
    static OvoValue* LoadVariablesNull();
    static void SetExtern(const char* name, const char* value);
    static OvoValue* GetExtern(const char* name);
    static void SendVariables(const char* url, const char* method, const char* target, const char* data, int flags);
    // Text layout at a fixed advance (kTextAdvance a byte, one line of the font height per
    // kLineBytes); an auto-sized box takes the text's width. Host texts are numbered handles.
    static void* AllocateString(const OvoAllocateStringParameters* parameters);
    static void DeallocateString(void* text, unsigned flags);
    static void DrawString(void* text, const OvoRenderInfo& info);
    // Drawing: each call is one line with its level, mask, position, x axis and colour words.
    static void DrawUnit(uint32_t unit, const OvoRenderInfo& info);
    static void DrawControl(const char* type, const char* target, void* unit, const char* properties,
                            const OvoRenderInfo& info);
    static void* CreateEffect(const OvoEffectData& effect, OvoCIH* clip);
    static void DestroyEffect(void* effect);
    static void PushEffect(const OvoRenderInfo& info);
    static void PopEffect(const OvoRenderInfo& info);

public:
    static constexpr float kTextAdvance = 10.0f;
    static constexpr unsigned kLineBytes = 10;
    int textsAllocated = 0;
    int effectsMade = 0;
    bool effects = false;  // fill pfnCreateEffect (set before Install)
    static std::string Describe(const OvoRenderInfo& info);
    // Legacy drawing: each draw line also gives the rendering context (vertex matrix and colour
    // transform) its element was added under during the walk.
    void ShowLegacyContext();
    std::vector<std::string> Drawn() const;  // the drawing and effect lines of the log, in order
    // Every drawing call with what it got, for checks of transforms and masks.
    struct Draw {
        std::string what;  // "unit 0x..", "string 0x..", "control TYPE"
        OvoRenderInfo info;
    };
    std::vector<Draw> draws;

public:
    // What the host keeps per movie behind its user data.
    struct Movie {
        std::string name;
        void* image = nullptr;
        uint32_t imageSize = 0;
    };
    std::vector<Movie*> mMovies;   // handed out, not yet freed
    // The walk's contexts by element (its transform, level and mask), in the order added.
    std::map<std::string, std::deque<std::string>> mContexts;
    bool mShowContext = false;
    static void NoteContext(const OvoRenderInfo& info, const OvoRenderingContext& context);
    static std::string ElementKey(const OvoRenderInfo& info);
    std::vector<void*> mBlocks;    // console-memory blocks live
    std::vector<std::vector<uint8_t>> mSavedInputs;  // records the runtime added, as given
    std::vector<uint8_t> mLastImage;  // bytes of the last image freed, for byte checks
    std::map<std::string, std::vector<uint8_t>> mFreedImages;  // by movie name
};

}  // namespace corvalo::tools::ovo
